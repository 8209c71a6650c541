/*
 * Computes SHA-256 digests of bytes in memory or of a file. Both ways fill a Nettle context and
 * end in Finish, which takes the digest out and spells it in hexadecimal. A file is fed in pieces
 * of 256 KiB, so its size does not set the memory used.
 */
#include "core/Sha256.h"

#include <nettle/sha2.h>

#include <array>
#include <vector>

#include "core/FileDescriptor.h"
#include "core/FileReading.h"

namespace tkv {

namespace {

std::string Hex(const std::array<std::uint8_t, SHA256_DIGEST_SIZE>& digest) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    hex.push_back(Digits[byte >> 4]);
    hex.push_back(Digits[byte & 15]);
  }
  return hex;
}

std::string Finish(sha256_ctx& context) {
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return Hex(digest);
}

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  return Finish(context);
}

std::optional<std::string> FileSha256Hex(const std::string& fileName, std::uint64_t maxBytes) {
  FileDescriptor file = OpenForReading(fileName);
  sha256_ctx context;
  sha256_init(&context);
  std::vector<std::uint8_t> piece(256 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    int error = 0;
    const std::size_t got = ReadUpTo(file.Get(), piece.data(), piece.size(), error);
    if (error != 0) ThrowIoErrorFromErrno(error, fileName);
    total += got;
    // Tested before the piece is hashed: a file of exactly maxBytes still gets its digest.
    if (total > maxBytes) return std::nullopt;
    sha256_update(&context, got, piece.data());
    // A piece that is not full ends the file; a file of exactly 256 KiB takes a second, empty one.
    if (got < piece.size()) break;
  }
  if (const int error = file.Close()) ThrowIoErrorFromErrno(error, fileName);
  return Finish(context);
}

}  // namespace tkv
