#pragma once

#include <cstdint>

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

}  // namespace tkv
