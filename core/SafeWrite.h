#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/FileWriteError.h"

namespace tkv {

// Writes `bytes` as the whole contents of the file `path`; every save of the
// programs goes through here.
//
// - A regular file that the saver owns, with one name, in a folder that takes
//   new files, is replaced by a complete new file renamed over it, with its
//   group, permissions, ACL and extended attributes; a failure leaves the
//   former file as it was.
// - Any other existing regular file (another user's, hard-linked, in a folder
//   that takes no new file, or one whose rights the saver cannot give to a new
//   file) is written in place, keeping its owner, group, permissions, ACL,
//   attributes and links: its full size is reserved before the old bytes are
//   touched, so a full disk or a file-size limit fails first wherever the
//   file system can tell.
// - A new file gets the umask's permissions and appears only once complete.
// - A symbolic link stays a link: the file it leads to gets the contents.
// - Pipes and devices (/dev/stdout when it is a pipe or a terminal included)
//   are written directly, without waiting for a reader that is not there or
//   has stalled.
//
// A save never grants anyone more than the former file did, and a file the
// saver may not write is never touched. A pipe whose reader went away and a
// file-size limit give errors, never a signal that ends the program. Throws
// FileWriteError naming `path` as given: 5 when the file may not be written or
// is a folder, 2 or 3 for a missing folder, 101 when the disk, the quota or
// the file-size limit is full.
void WriteFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes `bytes` at the position of the descriptor `fd`, which stays open (for
// standard output): as WriteFileContents writes a pipe. Throws FileWriteError
// naming `name`.
void WriteToDescriptor(int fd, std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace tkv
