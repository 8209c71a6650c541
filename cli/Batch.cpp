#include "cli/Batch.h"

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
#include "core/IoError.h"
#include "core/TextConversion.h"

namespace tkv::tool {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void FailOn(const std::string& path, int error) {
  throw IoError(IoErrorCodeFromErrno(error, path), path);
}

bool IsTkvName(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tkv";
}

// Prints the result lines in the order of the pairs, however the workers
// finish them.
class OrderedLines {
 public:
  OrderedLines(std::size_t count, ProgressBar& progress, std::ostream& out)
      : finished_(count, false), lines_(count), progress_(progress), out_(out) {}

  void Finish(std::size_t index, std::optional<std::string> line) {
    std::lock_guard lock(mutex_);
    finished_[index] = true;
    if (line) lines_[index] = std::move(*line);
    for (; next_ < finished_.size() && finished_[next_]; ++next_) {
      if (!lines_[next_].empty()) progress_.Print(out_, lines_[next_]);
      std::string().swap(lines_[next_]);
    }
  }

 private:
  std::mutex mutex_;
  std::vector<bool> finished_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  ProgressBar& progress_;
  std::ostream& out_;
};

}  // namespace

std::vector<ImagePair> ReadPairList(const std::string& listFile) {
  std::error_code error;
  if (fs::is_directory(listFile, error)) FailOn(listFile, EISDIR);
  std::ifstream in(listFile);
  if (!in) FailOn(listFile, errno);

  std::vector<ImagePair> pairs;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    std::vector<std::string> names;
    for (std::string name; fields >> name;) names.push_back(name);
    if (names.empty() || names[0][0] == '#') continue;
    if (names.size() != 3)
      throw PairListError(listFile + ":" + IntToStr(number) +
                          ": expected three names: IMAGE1 IMAGE2 OUTPUT");
    pairs.push_back({names[0], names[1], names[2]});
  }
  if (in.bad()) FailOn(listFile, errno);
  return pairs;
}

std::vector<ImagePair> PairFolders(const std::string& folder1, const std::string& folder2,
                                   const std::string& outputFolder) {
  std::error_code error;
  fs::create_directories(outputFolder, error);
  if (error) FailOn(outputFolder, error.value());

  std::vector<fs::path> names;
  fs::directory_iterator entries(folder1, error);
  if (error) FailOn(folder1, error.value());
  for (const fs::directory_entry& entry : entries) {
    if (entry.is_regular_file(error) && IsTkvName(entry.path()))
      names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());

  std::vector<ImagePair> pairs;
  for (const fs::path& name : names)
    pairs.push_back({(fs::path(folder1) / name).string(), (fs::path(folder2) / name).string(),
                     (fs::path(outputFolder) / name).string()});
  return pairs;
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
    if (pairs.size() == 1) onScan = [&](std::int32_t s, std::int32_t n) { progress.Scan(s, n); };
    for (std::size_t i; (i = next++) < pairs.size();) {
      std::optional<std::string> line;
      try {
        line = worker.Run(pairs[i], onScan) + " " + pairs[i].Output;
      } catch (const IoError& e) {
        progress.Print(err, "tkvtool: " + e.FileName() + ": " + e.what());
      } catch (const std::exception& e) {
        progress.Print(err, "tkvtool: " + pairs[i].Output + ": " + e.what());
      }
      if (!line) ++failures;
      lines.Finish(i, std::move(line));
      progress.PairDone();
    }
  };

  const auto threads = static_cast<std::size_t>(std::max(1, jobs));
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < std::min(threads, pairs.size()); ++t) helpers.emplace_back(work);
  work();
  helpers.clear();  // joins
  return failures;
}

}  // namespace tkv::tool
