/*
 * Builds the pairs of a batch from a list file or two folders, then runs them on several threads.
 * A list is checked as a whole before ReadPairList returns, so a refused list starts no pair. In
 * RunPairs the threads draw indexes from one shared counter, and each thread computes with a
 * worker of its own. Result lines pass through OrderedLines, which holds a line back until those
 * of all earlier pairs are settled; errors and notes are printed at once, in whatever order they
 * occur.
 */
#include "cli/Batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/ProgressBar.h"
#include "cli/ToolMessage.h"
#include "core/FileReading.h"
#include "core/FolderPairs.h"
#include "core/IoError.h"
#include "core/TextConversion.h"

namespace tkv::tool {

namespace fs = std::filesystem;

namespace {

// Whether a comment line reads as a pair whose IMAGE1 begins with '#': three
// names, the first an existing file.
bool LooksLikeAPair(const std::vector<std::string>& names) {
  struct stat info {};
  // The length test leaves out a lone '#': "# a b" splits into three names too, yet is an ordinary
  // comment, while "#1.tkv b.tkv out.tkv" counts as a pair if #1.tkv is a regular file.
  return names.size() == 3 && names[0].size() > 1 && ::stat(names[0].c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}

// Prints the result lines in the order of the pairs, however the workers
// finish them.
class OrderedLines {
 public:
  OrderedLines(std::size_t count, ProgressBar& progress, std::ostream& out)
      : finished_(count, false), lines_(count), progress_(progress), out_(out) {}

  void Finish(std::size_t index, std::optional<std::string> line) {
    // Held while printing as well, so that two threads finishing together cannot swap their lines.
    std::lock_guard lock(mutex_);
    finished_[index] = true;
    if (line) lines_[index] = std::move(*line);
    for (; next_ < finished_.size() && finished_[next_]; ++next_) {
      if (!lines_[next_].empty()) progress_.Print(out_, lines_[next_]);
      // Swapping with a temporary gives the memory back, which clear() need not do.
      std::string().swap(lines_[next_]);
    }
  }

 private:
  std::mutex mutex_;
  // Packed bits: neighbouring pairs share a word, so even writes to different indexes need the
  // mutex.
  std::vector<bool> finished_;
  std::vector<std::string> lines_;
  // The first pair whose line is not settled; all pairs below it are finished.
  std::size_t next_ = 0;
  ProgressBar& progress_;
  std::ostream& out_;
};

}  // namespace

BatchPlan ReadPairList(const std::string& listFile) {
  std::error_code error;
  // On Linux a directory can be opened for reading and fails only at the first read, so it is
  // refused here by name.
  if (fs::is_directory(listFile, error)) ThrowIoErrorFromErrno(EISDIR, listFile);
  std::ifstream in(listFile);
  if (!in) ThrowIoErrorFromErrno(errno, listFile);

  BatchPlan plan;
  std::vector<std::int64_t> lineOf;  // the line of each pair
  std::string line;
  // Blank and comment lines are counted too, so that messages give the line number an editor
  // shows.
  for (std::int64_t number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    std::vector<std::string> names;
    for (std::string name; fields >> name;) names.push_back(name);
    if (names.empty()) continue;
    const std::string at = PrintableName(listFile) + ":" + IntToStr(number) + ": ";
    if (names[0][0] == '#') {
      if (LooksLikeAPair(names))
        plan.Notes.push_back(ToolMessage({}, at + "skipped as a comment, but '" + names[0] +
                                                 "' is a file; write ./" + names[0] +
                                                 " to use it"));
      continue;
    }
    if (names.size() != 3) throw PairListError(at + "expected three names: IMAGE1 IMAGE2 OUTPUT");
    // The system would end the name at the NUL and use another file.
    for (const std::string& name : names)
      if (name.find('\0') != std::string::npos) throw PairListError(at + "a name holds a NUL byte");
    plan.Pairs.push_back({names[0], names[1], names[2]});
    // Grows in step with plan.Pairs: lineOf[i] is the line of Pairs[i], which lets the conflict
    // message below turn pair indexes into lines.
    lineOf.push_back(number);
  }
  // getline also stops on a read error; without this test a list read in part would run as if it
  // were whole.
  if (in.bad()) ThrowIoErrorFromErrno(errno, listFile);

  if (const auto conflict = FindPairConflict(plan.Pairs))
    throw PairListError(PrintableName(listFile) + ": " +
                        PairConflictMessage(*conflict, plan.Pairs, [&](std::size_t i) {
                          return "line " + IntToStr(lineOf[i]);
                        }));
  return plan;
}

BatchPlan PlanFolders(const std::string& folder1, const std::string& folder2,
                      const std::string& outputFolder) {
  FolderPairing pairing = PairFolders(folder1, folder2, outputFolder);
  // Made after the pairing, so that a pairing that throws leaves no new folder behind.
  MakeOutputFolder(outputFolder);
  BatchPlan plan;
  plan.Pairs = std::move(pairing.Pairs);
  for (const UnpairedFile& file : pairing.Unpaired)
    plan.Failures.push_back(ToolMessage(file.Path, file.Message));
  return plan;
}

std::int64_t RunPairs(const std::vector<ImagePair>& pairs, PairOperation operation,
                      std::int32_t distance, int jobs, std::ostream& out, std::ostream& err,
                      bool showProgress) {
  ProgressBar progress(err, showProgress, static_cast<std::int64_t>(pairs.size()));
  OrderedLines lines(pairs.size(), progress, out);
  std::atomic<std::size_t> next{0};
  std::atomic<std::int64_t> failures{0};

  auto work = [&] {
    PairWorker worker(operation, distance,
                      [&](const std::string& note) { progress.Print(err, note); });
    ScanFunction onScan;
    // With several pairs onScan stays empty, and progress moves by whole pairs through PairDone.
    if (pairs.size() == 1) onScan = [&](std::int32_t s, std::int32_t n) { progress.Scan(s, n); };
    // The atomic increment returns the old value, so no two threads get the same pair, and a
    // thread stops once its index reaches the number of pairs.
    for (std::size_t i; (i = next++) < pairs.size();) {
      std::optional<std::string> line;
      try {
        line = worker.Run(pairs[i], onScan) + " " + PrintableName(pairs[i].Output);
      } catch (const std::exception& e) {
        progress.Print(err, ErrorMessage(e, pairs[i].Output));
      }
      if (!line) ++failures;
      lines.Finish(i, std::move(line));
      progress.PairDone();
    }
  };

  const auto threads = static_cast<std::size_t>(std::max(1, jobs));
  std::vector<std::jthread> helpers;
  // Starts at 1 because the calling thread works too: 4 jobs and 2 pairs start one helper. A job
  // count below 1 is taken as 1.
  for (std::size_t t = 1; t < std::min(threads, pairs.size()); ++t) helpers.emplace_back(work);
  work();
  // Must come before the return: the helpers use this function's locals by reference, and the
  // failure count is final only when they have ended.
  helpers.clear();  // joins
  return failures;
}

}  // namespace tkv::tool
