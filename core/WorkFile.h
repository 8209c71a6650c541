#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/DisplayScale.h"
#include "core/ImageWorkspace.h"
#include "core/NumberedRegions.h"
#include "core/SearchDistance.h"
#include "core/ViewSettings.h"

namespace tkv {

// A work file: one JSON file that holds what a measurement was made from, so
// that it can be looked at and made again. The window writes and reads it
// ("作業保存…", "作業読込…"); `tkvtool measure --work` measures what it
// names.
//
//   {
//     "format": "tkvimageviewer-work",
//     "version": 1,
//     "images": [
//       {"image": 1, "path": "/data/a.tkv", "sha256": "9f86d0…"},
//       {"image": 2, "path": "/data/b.tkv", "sha256": "60303a…"}
//     ],
//     "views": [
//       {"image": 1, "background": "white", "colour": "bw", "shifter": 8,
//        "scale": {"kind": "sqrt", "map": "viridis", "limits": "typed",
//                  "low": 1, "high": 40}},
//       …
//     ],
//     "search_distance": 10,
//     "confidence": 0.6827,
//     "next_region_number": 4,
//     "regions": [
//       {"number": 1, "region": "circle(100,100,20) # text={spot}"},
//       {"number": 3, "region": "box(300,200,40,40,0) # background",
//        "hidden": true}
//     ]
//   }
//
// - "images": the files of Image 1 and Image 2 with the SHA-256 of their
//   bytes when the work was saved. A relative path is relative to the work
//   file's folder.
// - "views": the background ("white", "black"), colour ("bw", "blue"),
//   shifter (1..16) and display scale of Image 1, 2 and 3. The scale's kind
//   is "shifter" (the view's own rule), "linear", "sqrt", "log" or "asinh";
//   its map "grey", "heat" or "viridis"; its limits "full", "percentile",
//   "typed" or "single-photon", with the typed "low" < "high" counts.
// - "search_distance": the difference's, 0..200. "confidence": the level of
//   the Poisson intervals, above 0 and below 1.
// - "regions": in order, each with its number (1..MaxRegionNumber, each once)
//   and one line of a DS9 region file ("text={...}" its name, "background"),
//   hidden when "hidden" is true. "next_region_number" is the number the next
//   new region takes.
//
// Every field but "format" and "version" may be left out (the program's
// start state stands for it), fields this program does not know are ignored,
// and a file of a later version is refused rather than half understood.

inline constexpr std::string_view WorkFileFormat = "tkvimageviewer-work";
inline constexpr int WorkFileVersion = 1;
inline constexpr std::size_t MaxWorkFileBytes = 64 * 1024 * 1024;

// An image a work names: its file and the SHA-256 of its bytes (64 lowercase
// hexadecimal digits).
struct WorkImage {
  std::string Path;
  std::string Sha256;

  friend bool operator==(const WorkImage&, const WorkImage&) = default;
};

// How a view shows its image.
struct WorkView {
  ViewSettings Settings;
  DisplayScale Scale;

  friend bool operator==(const WorkView&, const WorkView&) = default;
};

struct WorkFile {
  std::array<std::optional<WorkImage>, 2> Images;  // Image 1 and Image 2
  std::array<WorkView, ViewCount> Views{};         // indexed by ViewId - 1
  std::int32_t SearchDistance = DefaultSearchDistance;
  std::optional<double> Confidence;  // none: the front end's own default
  std::vector<NumberedRegion> Regions;
  std::size_t NextRegionNumber = 1;  // above every number of Regions

  friend bool operator==(const WorkFile&, const WorkFile&) = default;
};

enum class WorkFileErrorCode {
  TooLarge = 1,  // more than MaxWorkFileBytes
  NotJson,       // not JSON text (detail: where and why)
  NotAWorkFile,  // JSON, but no "format" of a work file
  NewerVersion,  // a version this program does not read yet (detail: the version)
  BadField,      // a field of the wrong kind or out of range (detail: which)
  BadRegion,     // a region line that does not give one region (detail: which and why)
  NotUtf8,       // text to write that is not UTF-8, such as a file name (detail: which)
};

// The message of an error; `detail` is what it is about.
std::string WorkFileErrorMessage(WorkFileErrorCode code, std::string_view detail);

// A work file that cannot be read or written. what() is the message.
class WorkFileError : public std::runtime_error {
 public:
  WorkFileError(WorkFileErrorCode code, std::string detail, std::string fileName = {});

  WorkFileErrorCode Code() const { return code_; }
  const std::string& Detail() const { return detail_; }
  const std::string& FileName() const { return fileName_; }

 private:
  WorkFileErrorCode code_;
  std::string detail_;
  std::string fileName_;
};

// The work as the text of a work file (JSON, two spaces of indent). Throws
// WorkFileError (NotUtf8) for a path that is not UTF-8 and RegionFileError
// for a region that cannot be written.
std::string FormatWorkFile(const WorkFile& work);

// The work a work file's text holds. Throws WorkFileError.
WorkFile ParseWorkFile(std::string_view text);

// Reads a work file: IoError when it cannot be read, WorkFileError (naming
// the file) for its contents.
WorkFile ReadWorkFile(const std::string& fileName);

// Writes FormatWorkFile(work) through WriteFileContents: a failure leaves a
// former file as it was, and nothing is written when the work cannot be
// formatted.
void WriteWorkFile(const std::string& fileName, const WorkFile& work);

}  // namespace tkv
