#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tkv {

enum class Background : std::uint8_t { White = 0, Black = 1 };
enum class ColorMode : std::uint8_t { BW = 0, Blue = 1 };

inline constexpr int MinShifter = 1;
inline constexpr int MaxShifter = 16;
inline constexpr int DefaultShifter = 8;

// How one view shows its plane.
struct ViewSettings {
  tkv::Background Background = Background::White;
  tkv::ColorMode ColorMode = ColorMode::BW;
  std::int32_t Shifter = DefaultShifter;  // 1..16

  friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

// The settings' names where they are given as words (tkvtool, Python), each
// list indexed by the setting's code.
inline constexpr std::array<std::string_view, 2> BackgroundNames = {"white", "black"};
inline constexpr std::array<std::string_view, 2> ColorModeNames = {"bw", "blue"};

// The setting a word names; nothing for any other word.
inline std::optional<tkv::Background> BackgroundNamed(std::string_view name) {
  for (std::size_t code = 0; code < BackgroundNames.size(); ++code)
    if (BackgroundNames[code] == name) return static_cast<tkv::Background>(code);
  return std::nullopt;
}
inline std::optional<tkv::ColorMode> ColorModeNamed(std::string_view name) {
  for (std::size_t code = 0; code < ColorModeNames.size(); ++code)
    if (ColorModeNames[code] == name) return static_cast<tkv::ColorMode>(code);
  return std::nullopt;
}

}  // namespace tkv
