#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/PairWorker.h"

namespace tkv::tool {

// A line of a pair list that does not name three files.
class PairListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pairs of a list file: one pair a line, "IMAGE1 IMAGE2 OUTPUT" separated
// by spaces or tabs; empty lines and lines starting with '#' are skipped.
// Throws IoError if the file cannot be read, PairListError (naming the file
// and line) for a line that does not hold exactly three names.
std::vector<ImagePair> ReadPairList(const std::string& listFile);

// The pairs of two folders matched by name: every .tkv file of `folder1`
// (sorted by name) with the file of the same name in `folder2`, written under
// the same name into `outputFolder`, which is made if missing. Throws IoError
// if a folder cannot be read or made.
std::vector<ImagePair> PairFolders(const std::string& folder1, const std::string& folder2,
                                   const std::string& outputFolder);

// Runs every pair on `jobs` threads, each with its own worker. Prints each
// result line followed by a space and the output file to `out`, in the order
// of the pairs; a pair that fails is reported on `err` with its file and the
// others go on. Returns the number of failed pairs.
std::int64_t RunPairs(const std::vector<ImagePair>& pairs, PairOperation operation,
                      std::int32_t distance, int jobs, std::ostream& out, std::ostream& err,
                      bool showProgress);

}  // namespace tkv::tool
