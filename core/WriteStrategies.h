#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

#include "core/FileDescriptor.h"
#include "core/SaveLocation.h"

namespace tkv {

// The three ways a save writes its bytes; WriteFileContents (core/SafeWrite.h)
// chooses one. Each throws FileWriteError naming `path`.

// A new file at `at`: written in full under a temporary name beside it, then
// renamed to its name, so that it appears only once complete. It gets the
// umask's permissions and the folder's default ACL, as any new file.
void WriteNewFile(const FileInFolder& at, std::span<const std::uint8_t> bytes,
                  const std::string& path);

// Replaces the existing regular file `existing` (open, with status `info`) at
// `at` by a complete new file renamed over it, with the group, permissions,
// ACL and extended attributes of the old one. Gives false, having changed
// nothing, where that cannot be done: the folder takes no new file, or
// something of the old file's rights cannot be given to the new one.
bool ReplaceByRenaming(const FileInFolder& at, const FileDescriptor& existing,
                       const struct stat& info, std::span<const std::uint8_t> bytes,
                       const std::string& path);

// Overwrites the open regular file from its start and cuts it to the size,
// keeping everything but its contents. Its full size is reserved before the
// old bytes are touched, so that a full disk or a file-size limit fails first
// wherever the file system can tell.
void WriteInPlace(FileDescriptor& file, std::span<const std::uint8_t> bytes,
                  const std::string& path);

// A pipe, a device or a descriptor the caller opened: the bytes are written at
// its position as they are. Closes `file`.
void WriteStream(FileDescriptor& file, std::span<const std::uint8_t> bytes,
                 const std::string& path);

}  // namespace tkv
