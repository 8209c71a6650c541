#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tkv {

// SHA-256 digests (Nettle's), as 64 lowercase hexadecimal digits: how a work
// file tells whether an image is still the one it was saved with.

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// The digest of a file's whole contents, read in pieces as every reader of
// the program opens a file (OpenForReading); nothing when the file holds more
// than `maxBytes` (so that an endless device is not read for ever). Throws
// IoError (2 missing, 5 a folder or not readable, ...).
std::optional<std::string> FileSha256Hex(const std::string& fileName, std::uint64_t maxBytes);

}  // namespace tkv
