/*
 * Ties a work's images to files on disk by their SHA-256. DescribeWorkImage takes the path and
 * digest of a file, and CheckWorkImage later hashes the file again and compares. The first throws
 * IoError for a file it cannot read; the second records that in its result, which
 * WorkImageStateMessage puts into words.
 */
#include "core/WorkImageCheck.h"

#include <filesystem>
#include <optional>

#include "core/IoError.h"
#include "core/Sha256.h"

namespace tkv {

std::string ResolveWorkPath(const std::string& path, const std::string& workFileName) {
  const std::filesystem::path given(path);
  if (given.is_absolute() || workFileName.empty()) return path;
  // "img/a.tkv" named in "/data/w.json" gives "/data/img/a.tkv".
  return (std::filesystem::path(workFileName).parent_path() / given).string();
}

WorkImageCheck CheckWorkImage(const WorkImage& image, const std::string& workFileName) {
  // State starts as Same, so a matching digest needs no branch below.
  WorkImageCheck check;
  check.FileName = ResolveWorkPath(image.Path, workFileName);
  try {
    const std::optional<std::string> digest = FileSha256Hex(check.FileName, MaxCheckedImageBytes);
    if (!digest) {
      check.State = WorkImageState::Unreadable;
      check.Why = "larger than " + std::to_string(MaxCheckedImageBytes) + " bytes";
    } else if (*digest != image.Sha256) {
      check.State = WorkImageState::Changed;
    }
  } catch (const IoError& error) {
    check.State =
        error.Code() == FileNotFound ? WorkImageState::Missing : WorkImageState::Unreadable;
    check.Why = error.what();
  }
  return check;
}

std::string WorkImageStateMessage(const WorkImageCheck& check) {
  switch (check.State) {
    case WorkImageState::Same:
      return {};
    case WorkImageState::Missing:
      return "missing";
    case WorkImageState::Changed:
      return "changed since the work was saved";
    case WorkImageState::Unreadable:
      return "cannot be read: " + check.Why;
  }
  return {};
}

WorkImage DescribeWorkImage(const std::string& fileName) {
  const std::optional<std::string> digest = FileSha256Hex(fileName, MaxCheckedImageBytes);
  if (!digest) throw IoError(FileAccessDenied, fileName);
  // An absolute path keeps its meaning when the work file is moved, since ResolveWorkPath returns
  // it as it is.
  return {std::filesystem::absolute(fileName).lexically_normal().string(), *digest};
}

}  // namespace tkv
