/*
 * Registers two subcommands and runs each from its CLI11 callback. Parsed options land in a
 * PairCommand; Run checks their combination and then sends the work to a batch or to a single
 * pair. A single pair goes through one PairWorker, and its result line to the stream that
 * ResultStream picks. A batch is planned and its output names are vetted before RunPairs computes
 * anything.
 */
#include "cli/PairCommands.h"

#include <memory>

#include "cli/Batch.h"
#include "cli/NumberOption.h"
#include "cli/OutputFile.h"
#include "cli/PairOptions.h"
#include "cli/PairWorker.h"
#include "cli/ProgressBar.h"
#include "cli/ToolMessage.h"
#include "core/SearchDistance.h"

namespace tkv::tool {

namespace {

// CLI11 writes parsed values through references to these fields, so an instance must stay at one
// address from registration until its callback has run.
struct PairCommand {
  PairOptions Pairs;
  std::int32_t Distance = DefaultSearchDistance;
};

// Photon subtraction of one pair to completion, with a bar of its scans on a
// terminal.
void Diff(const PairOptions& pairs, std::int32_t distance, const CommandContext& context) {
  // With a total of 1 the bar switches from pairs to scans as soon as the first scan is reported.
  ProgressBar progress(context.Err, ProgressBar::StandardErrorIsTerminal(), 1);
  // Notes go through the bar's Print, because writing them straight to the error stream would
  // leave them mixed with a drawn bar.
  PairWorker worker(PairOperation::Diff, distance,
                    [&](const std::string& note) { progress.Print(context.Err, note); });
  const std::string line = worker.Run({pairs.image1, pairs.image2, pairs.output},
                                      [&](std::int32_t s, std::int32_t n) { progress.Scan(s, n); });
  // Printed through the bar even when the line goes to another stream, since both streams may show
  // on the same terminal.
  progress.Print(ResultStream(context, pairs.output), line);
}

void Sum(const PairOptions& pairs, const CommandContext& context) {
  // A sum builds no subtraction engine, so the distance 0 is not used.
  PairWorker worker(PairOperation::Sum, 0, NoteTo(context.Err));
  ResultStream(context, pairs.output)
      << worker.Run({pairs.image1, pairs.image2, pairs.output}) << '\n';
}

// A file that makes no pair (a name found in one folder only) counts as a
// failed pair.
int RunBatch(const PairOptions& options, PairOperation operation, std::int32_t distance,
             const CommandContext& context) {
  std::ostream& err = context.Err;
  // Standard output holds one file; a batch writes many.
  if (IsStandardOutput(options.output)) {
    err << ToolMessage({}, "the output folder of a batch cannot be standard output ('-')") << '\n';
    return Failure;
  }
  // Planning two folders makes the output folder, which is why '-' is refused before this step.
  const BatchPlan plan = options.Plan();
  // One such name in the plan stops the whole batch before any pair is computed, so no outputs are
  // left half done.
  for (const ImagePair& pair : plan.Pairs) {
    if (!IsStandardOutput(pair.Output)) continue;
    err << ToolMessage(options.pairList,
                       "an output of a batch cannot be standard output ('-'); "
                       "write ./- for a file named -")
        << '\n';
    return Failure;
  }
  for (const std::string& note : plan.Notes) err << note << '\n';
  for (const std::string& failure : plan.Failures) err << failure << '\n';
  // Names that made no pair count in the total and as failures: 3 planned pairs and 1 unmatched
  // name, with every computation succeeding, end as "1 of 4 pairs failed".
  const std::size_t total = plan.Pairs.size() + plan.Failures.size();
  // This is only a message; the exit status still follows from the failure count below.
  if (total == 0) err << ToolMessage({}, "no pairs to compute") << '\n';
  const std::int64_t failures = static_cast<std::int64_t>(plan.Failures.size()) +
                                RunPairs(plan.Pairs, operation, distance, options.jobs, context.Out,
                                         err, ProgressBar::StandardErrorIsTerminal());
  if (failures == 0) return Success;
  err << ToolMessage({},
                     std::to_string(failures) + " of " + std::to_string(total) + " pairs failed")
      << '\n';
  return Failure;
}

void Run(const std::string& name, PairOperation operation, const PairCommand& command,
         CommandContext& context) {
  command.Pairs.Check(name);  // a usage error, before any work
  RunCommand(context, {}, [&] {
    if (command.Pairs.IsBatch())
      return RunBatch(command.Pairs, operation, command.Distance, context);
    const PairOptions& pairs = command.Pairs;
    RefuseOutputThatIsAnInput(pairs.output, {{"IMAGE1", pairs.image1}, {"IMAGE2", pairs.image2}});
    if (operation == PairOperation::Diff)
      Diff(command.Pairs, command.Distance, context);
    else
      Sum(command.Pairs, context);
    return Success;
  });
}

}  // namespace

void AddPairCommands(CLI::App& app, CommandContext& context) {
  // The callback holds a share of this object, which keeps the options alive after this function
  // returns; `context` is held by reference and must outlive the parse.
  auto diff = std::make_shared<PairCommand>();
  CLI::App* diffCommand = app.add_subcommand(
      "diff", "Subtract IMAGE2's photons from IMAGE1, nearest first (one pair or a batch)");
  diff->Pairs.AddTo(*diffCommand);
  // WholeNumber rewrites the text, so it is added with transform; check would judge the text but
  // drop the rewriting, and CLI11 would then convert what the user typed.
  diffCommand->add_option("--distance", diff->Distance, "search distance in pixels")
      ->capture_default_str()
      ->transform(WholeNumber(0, MaxSearchDistance));
  diffCommand->callback([diff, &context] { Run("diff", PairOperation::Diff, *diff, context); });

  auto sum = std::make_shared<PairCommand>();
  CLI::App* sumCommand =
      app.add_subcommand("sum", "Add IMAGE1 and IMAGE2 pixel by pixel (one pair or a batch)");
  sum->Pairs.AddTo(*sumCommand);
  sumCommand->callback([sum, &context] { Run("sum", PairOperation::Sum, *sum, context); });
}

}  // namespace tkv::tool
