#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/Batch.h"

namespace tkv::tool {

inline constexpr int MaxJobs = 256;

// The number of cores, the default number of jobs of a batch.
int DefaultJobs();

// The options of diff and sum: one pair (IMAGE1 IMAGE2 --output OUT), a list
// of pairs (--pairs LIST) or two folders paired by file name (FOLDER1 FOLDER2
// --output FOLDER), and the jobs of a batch.
struct PairOptions {
  std::string image1, image2, output, pairList;
  int jobs = DefaultJobs();

  void AddTo(CLI::App& command);

  bool IsBatch() const;

  // Throws CLI::ValidationError for a combination that names no work, or
  // would write into an input folder.
  void Check(const std::string& command) const;

  // The work of a batch; for two folders the output folder is made. Throws
  // IoError, PairListError or PairingError.
  BatchPlan Plan() const;
};

}  // namespace tkv::tool
