// Colours as the interface defines them: four bytes red, green, blue, alpha, where an alpha
// below 255 means the colour channels are already multiplied by it. The toolkit blends with
// straight alpha, so every colour crosses over through `to_imgui` / `to_imgui_vec4` only.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace orvel {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;

  friend constexpr bool operator==(const Color32&, const Color32&) = default;

  // All four channels times `factor`, each rounded to nearest and kept within 0..255 (the way a
  // premultiplied colour fades).
  constexpr Color32 scaled(float factor) const {
    auto ch = [factor](uint8_t v) {
      float x = static_cast<float>(v) * factor + 0.5f;
      if (x <= 0.0f) return uint8_t{0};
      if (x >= 255.0f) return uint8_t{255};
      return static_cast<uint8_t>(x);
    };
    return Color32{ch(r), ch(g), ch(b), ch(a)};
  }
};

// #RRGGBBAA written as one number, e.g. rgba(0xE8E3D8FF).
constexpr Color32 rgba(uint32_t rrggbbaa) {
  return Color32{static_cast<uint8_t>(rrggbbaa >> 24), static_cast<uint8_t>(rrggbbaa >> 16),
                 static_cast<uint8_t>(rrggbbaa >> 8), static_cast<uint8_t>(rrggbbaa)};
}

// The premultiplied colour as straight alpha, each channel rounded to nearest. A fully
// transparent colour has no colour left and becomes transparent black.
constexpr Color32 straight_alpha(Color32 c) {
  if (c.a == 255) return c;
  if (c.a == 0) return Color32{};
  auto un = [a = c.a](uint8_t v) {
    unsigned x = (static_cast<unsigned>(v) * 255u + a / 2u) / a;
    return static_cast<uint8_t>(x > 255u ? 255u : x);
  };
  return Color32{un(c.r), un(c.g), un(c.b), c.a};
}

// The toolkit's packed colour (straight alpha).
inline ImU32 to_imgui(Color32 c) {
  Color32 s = straight_alpha(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}
inline ImVec4 to_imgui_vec4(Color32 c) {
  Color32 s = straight_alpha(c);
  return ImVec4(s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f);
}

}  // namespace orvel
