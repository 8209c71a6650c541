/*
 * Registers the synth subcommand, which makes an image from a kind, a seed and a mean, writes it
 * as TKV and then prints its statistics. The parse fills a shared SynthOptions, and the callback
 * runs Synth on it.
 */
#include "cli/SynthCommand.h"

#include <limits>
#include <memory>

#include "cli/NumberOption.h"
#include "cli/OutputFile.h"
#include "cli/ResultLine.h"
#include "cli/WordOption.h"
#include "core/DecimalText.h"
#include "core/PlaneStats.h"
#include "core/SyntheticImage.h"

namespace tkv::tool {

namespace {

struct SynthOptions {
  std::string Kind, Mean, Output;
  std::int32_t Seed = 1;
  // Not owned: the CLI11 app holds the option. It is kept because its count tells whether --mean
  // was given at all.
  CLI::Option* MeanOption = nullptr;
};

void Synth(const SynthOptions& options, const CommandContext& context) {
  const SyntheticKind kind = *SyntheticKindNamed(options.Kind);  // checked as the option was read
  // The default depends on the kind, so it can only be chosen here. Mean is read only when the
  // option was given, since it is empty otherwise.
  const double mean =
      options.MeanOption->count() ? *StrToDecimal(options.Mean) : DefaultSyntheticMean(kind);
  // The cast wraps negative seeds: -1 becomes 4294967295. Different seeds on the command line
  // therefore stay different.
  auto plane = std::make_unique<CountPlane>(
      MakeSyntheticImage(kind, mean, static_cast<std::uint32_t>(options.Seed)));
  WriteTkvOutput(options.Output, HeaderBlock{}, *plane);
  ResultStream(context, options.Output) << StatsLine(ComputePlaneStats(*plane)) << '\n';
}

}  // namespace

void AddSynthCommand(CLI::App& app, CommandContext& context) {
  auto options = std::make_shared<SynthOptions>();
  CLI::App* command = app.add_subcommand(
      "synth", "A synthetic photon-counting image (Poisson counts), the same for the same seed");
  command
      ->add_option("--kind", options->Kind, "the kind of image (signal: the background and spots)")
      ->required()
      ->check(OneOfWords(SyntheticKindNames));
  command->add_option("--seed", options->Seed, "random seed")
      ->required()
      ->transform(WholeNumber(std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));
  // Must be set before the callback runs, because Synth dereferences it unconditionally.
  options->MeanOption =
      command->add_option("--mean", options->Mean, "background photons per pixel (default by kind)")
          ->transform(DecimalNumber(0.0, MaxSyntheticMean));
  command->add_option("--output", options->Output, "TKV file to write ('-': standard output)")
      ->required();
  command->callback([options, &context] {
    RunCommand(context, {}, [&] {
      Synth(*options, context);
      return Success;
    });
  });
}

}  // namespace tkv::tool
