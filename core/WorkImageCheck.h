#pragma once

#include <cstdint>
#include <string>

#include "core/WorkFile.h"

namespace tkv {

// Whether the images a work file names are still the ones it was saved with.

// The most bytes of an image file that are read to check it.
inline constexpr std::uint64_t MaxCheckedImageBytes = std::uint64_t{1} << 30;

enum class WorkImageState {
  Same,        // the file holds the bytes the work was saved with
  Missing,     // there is no such file
  Changed,     // the file's bytes differ (its SHA-256 is another)
  Unreadable,  // the file cannot be read (a folder, no permission, too large, ...)
};

struct WorkImageCheck {
  std::string FileName;  // the file looked at (ResolveWorkPath)
  WorkImageState State = WorkImageState::Same;
  std::string Why;  // for Unreadable: the reading error's message
};

// The file a work's path names: the path itself when absolute, and otherwise
// the path taken from the folder the work file `workFileName` is in.
std::string ResolveWorkPath(const std::string& path, const std::string& workFileName);

// Looks at the file of `image` now.
WorkImageCheck CheckWorkImage(const WorkImage& image, const std::string& workFileName);

// "missing", "changed since the work was saved", or "cannot be read: <why>";
// empty for Same.
std::string WorkImageStateMessage(const WorkImageCheck& check);

// How a work names the image in `fileName` now: its absolute path and the
// SHA-256 of its bytes. Throws IoError when it cannot be read, FileAccessDenied
// for a file larger than MaxCheckedImageBytes.
WorkImage DescribeWorkImage(const std::string& fileName);

}  // namespace tkv
