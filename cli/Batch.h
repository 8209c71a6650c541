#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/PairWorker.h"

namespace tkv::tool {

// A pair list that cannot run: a line that does not name three files, a name
// holding a NUL byte, or pairs that write one file twice or write a file that
// a pair reads. The message names the list and its line or lines.
class PairListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The work of a batch, from a list or two folders: the pairs, and what the
// user is told before they run.
struct BatchPlan {
  std::vector<ImagePair> Pairs;
  std::vector<std::string> Notes;     // worth knowing, not failures
  std::vector<std::string> Failures;  // files that make no pair, each a failure
};

// The pairs of a list file: one pair a line, "IMAGE1 IMAGE2 OUTPUT" separated
// by spaces or tabs. Empty lines are skipped, and so are comments: lines whose
// first non-blank character is '#' (a file whose name begins with '#' is
// written "./#..."). A comment line that would name an existing file as its
// IMAGE1 is noted, as it may have been meant as a pair.
// The whole list is checked before any work: throws IoError if the file cannot
// be read, PairListError (naming the file and the line or lines) for a line
// that does not hold exactly three names, a name holding a NUL byte, an output
// written by two lines or an output that a line reads (files compared as the
// system resolves them, not as spelled).
BatchPlan ReadPairList(const std::string& listFile);

// The pairs of two folders by the folder-pairing rule (core/FolderPairs.h),
// the output folder made once they are known. Throws PairingError or IoError.
BatchPlan PlanFolders(const std::string& folder1, const std::string& folder2,
                      const std::string& outputFolder);

// Runs every pair on `jobs` threads, each with its own worker. Prints each
// result line followed by a space and the output file (PrintableName) to
// `out`, in the order of the pairs; a pair that fails is reported on `err`
// with its file and the others go on. Returns the number of failed pairs.
std::int64_t RunPairs(const std::vector<ImagePair>& pairs, PairOperation operation,
                      std::int32_t distance, int jobs, std::ostream& out, std::ostream& err,
                      bool showProgress);

}  // namespace tkv::tool
