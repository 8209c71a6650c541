/*
 * Declares the options shared by the pair commands and works out from them what was asked for.
 * AddTo binds the fields before parsing; afterwards Check has to pass before Plan is called,
 * because Plan looks only at whether a list was given.
 */
#include "cli/PairOptions.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "cli/NumberOption.h"
#include "core/FolderPairs.h"

namespace tkv::tool {

namespace {

// With an error_code a missing or unreadable path does not throw; it counts as no folder, and so
// does an empty name.
bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace

int DefaultJobs() {
  // hardware_concurrency may return 0 for an unknown count, which becomes 1; 300 becomes 256.
  return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, MaxJobs));
}

void PairOptions::AddTo(CLI::App& command) {
  command.add_option("IMAGE1", image1, "TKV file (its header goes into OUT), or a folder");
  command.add_option("IMAGE2", image2, "TKV file, or a folder of files named as in IMAGE1");
  command.add_option("--output", output,
                     "TKV file to write ('-': standard output), or the folder for a batch");
  // excludes looks the other options up by name, so they must be registered before this one.
  command
      .add_option("--pairs", pairList,
                  "file of lines 'IMAGE1 IMAGE2 OUTPUT', each pair computed and written; "
                  "a line whose first non-blank character is '#' is a comment (a file whose "
                  "name begins with '#' is written ./#...)")
      ->excludes("IMAGE1")
      ->excludes("IMAGE2")
      ->excludes("--output");
  // default_str changes only the help text; the value itself comes from the field's initialiser.
  command.add_option("--jobs", jobs, "pairs computed at once in a batch")
      ->transform(WholeNumber(1, MaxJobs))
      ->default_str(std::to_string(DefaultJobs()) + ", the number of cores");
}

bool PairOptions::IsBatch() const {
  return !pairList.empty() || (IsFolder(image1) && IsFolder(image2));
}

void PairOptions::Check(const std::string& command) const {
  // A list names its own outputs, and CLI11 has already refused it beside the other three options.
  if (!pairList.empty()) return;
  if (image1.empty() || image2.empty())
    throw CLI::ValidationError(command + ": give IMAGE1 and IMAGE2, or --pairs LIST");
  if (output.empty()) throw CLI::ValidationError(command + ": --output is required");
  // A path that does not exist passes as a file here.
  if (IsFolder(image1) != IsFolder(image2))
    throw CLI::ValidationError(command + ": IMAGE1 and IMAGE2 must both be files or both folders");
  if (IsBatch() && IsAnInputFolder(output, image1, image2))
    throw CLI::ValidationError(command + ": the output folder must not be an input folder");
}

BatchPlan PairOptions::Plan() const {
  return pairList.empty() ? PlanFolders(image1, image2, output) : ReadPairList(pairList);
}

}  // namespace tkv::tool
