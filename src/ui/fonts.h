// The embedded typefaces, grouped into the families the interface draws with, baked into the
// toolkit's font atlas once per (family, size) that is used.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace orvel {

enum class FontFamily : uint8_t {
  Proportional,  // Inter Regular: every text without a family of its own
  Monospace,     // DejaVu Sans Mono: CRC-32 values and other fixed-width texts
  Icons,         // Lucide (glyphs at private-use code points), Inter Regular behind it
  Marke,         // the brand lettering: Inter SemiBold
  Medium,        // Inter Medium
  SemiBold,      // Inter SemiBold
  Italic,        // Inter Italic: the notes line of an emulator card
};

// The font of `family` at `size` points for drawing in this frame. A pair that is not baked
// yet is noted and baked before the next frame (fonts_need_rebuild turns true); until then the
// nearest baked size of the family stands in. Nothing when the current toolkit context's atlas
// is not the one last built. Font pointers are valid for the current frame only: a rebuild
// replaces them.
ImFont* font(FontFamily family, float size);

// Notes an icon glyph that must be in the atlas. Glyphs drawn through icon_glyph / icon_text
// are noted automatically; a glyph noted for the first time is baked before the next frame.
void require_icon_glyph(ImWchar code_point);

// True when a font or glyph was asked for that the atlas does not hold.
bool fonts_need_rebuild();

// Empties `atlas` and bakes every noted (family, size) at size x `pixel_scale` pixels, the
// five text styles and the icon glyphs of the program always among them. The embedded font
// data stays owned by the program. Returns false when the toolkit could not build the atlas.
bool build_font_atlas(ImFontAtlas& atlas, float pixel_scale);

// The code points baked for text families: Basic Latin, Latin-1, Latin Extended-A, General
// Punctuation („ “ – — … •), Arrows (→) and the replacement character. Zero-terminated pairs.
const ImWchar* text_glyph_ranges();

// The icon glyphs currently noted, ascending.
std::vector<ImWchar> noted_icon_glyphs();

}  // namespace orvel
