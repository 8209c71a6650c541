/*
 * Writes bytes as lower-case hexadecimal text and reads such text back, one byte per pair of
 * digits.
 */
#include "core/HexText.h"

namespace tkv {

char HexDigit(unsigned value) {
  // The mask keeps the low four bits, so HexByte can pass a whole byte for its second digit: 0xa5
  // gives 'a', then '5'.
  return "0123456789abcdef"[value & 15];
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexByte(std::uint8_t byte) {
  return {HexDigit(byte >> 4), HexDigit(byte)};
}

std::string HexOfBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (const std::uint8_t byte : bytes) text += HexByte(byte);
  return text;
}

std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view text) {
  // Empty text passes and gives an empty vector, not nullopt.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]), low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "3f" gives 3 * 16 + 15 = 63.
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace tkv
