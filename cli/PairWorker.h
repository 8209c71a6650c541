#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "arith/PhotonSubtraction.h"
#include "cli/ImageInput.h"
#include "core/FolderPairs.h"
#include "core/ImageWorkspace.h"

namespace tkv::tool {

// Whether pairs are subtracted or added.
enum class PairOperation { Diff, Sum };

// Called after every scan of a difference with the scans done and the number
// of scans the run will make.
using ScanFunction = std::function<void(std::int32_t done, std::int32_t total)>;

// Works through pairs one after the other, keeping one workspace and one
// subtraction engine for all of them, so that a batch allocates its image
// memory once per worker, not once per pair. Not shared between threads.
class PairWorker {
 public:
  PairWorker(PairOperation operation, std::int32_t distance, NoteFunction note);

  // Reads both images (a file that ends early is read as far as it goes, the
  // missing counts 0, and noted), computes, writes the output as TKV with
  // Image 1's header and returns the result line:
  //   diff: "scans=S unsubtracted=U nonzero=NZ total=T"
  //   sum:  "nonzero=NZ total=T"
  // Throws IoError when a file cannot be read or written.
  std::string Run(const ImagePair& pair, const ScanFunction& onScan = {});

 private:
  void Load(const std::string& file, CountPlane& plane, HeaderChoice header);

  PairOperation operation_;
  NoteFunction note_;
  std::unique_ptr<ImageWorkspace> workspace_ = std::make_unique<ImageWorkspace>();
  std::optional<PhotonSubtraction> subtraction_;
};

}  // namespace tkv::tool
