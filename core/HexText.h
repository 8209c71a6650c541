#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tkv {

// Hexadecimal text, lower case, as every part of the program writes it (a
// byte in a message, a kept header, a random name).

// The digit of a value 0..15: '0'..'9', 'a'..'f'.
char HexDigit(unsigned value);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// A byte as two digits: "0a".
std::string HexByte(std::uint8_t byte);

// Bytes as two digits each, in order.
std::string HexOfBytes(std::span<const std::uint8_t> bytes);

// The bytes of text that is exactly two hexadecimal digits (either case) per
// byte; none for anything else.
std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view text);

}  // namespace tkv
