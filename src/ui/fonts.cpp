#include "ui/fonts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <string>

#include "ui/assets.h"
#include "ui/glyphs.h"

namespace orvel {
namespace {

// Sizes are kept in hundredths of a point so that 12.5 and 13.5 are exact keys.
struct FontKey {
  FontFamily family;
  int centi;
  auto operator<=>(const FontKey&) const = default;
};

int to_centi(float size) { return static_cast<int>(std::lround(size * 100.0f)); }

struct FontState {
  std::set<FontKey> wanted;
  std::map<FontKey, ImFont*> baked;
  std::set<ImWchar> icon_glyphs;
  std::set<ImWchar> baked_icon_glyphs;
  ImVector<ImWchar> icon_ranges;
  const ImFontAtlas* atlas = nullptr;  // the atlas `baked` points into
  bool dirty = true;
  bool seeded = false;
};

FontState& state() {
  static FontState s;
  if (!s.seeded) {
    s.seeded = true;
    // What the shell, the views and the dialogs draw with, so that the first frame needs no
    // second bake. Any other size is added when it is first asked for.
    const std::pair<FontFamily, float> seed[] = {
        {FontFamily::Proportional, 15},    {FontFamily::Proportional, 12.5f},
        {FontFamily::Proportional, 12},    {FontFamily::Proportional, 13},
        {FontFamily::Proportional, 11.5f}, {FontFamily::Proportional, 10.5f},
        {FontFamily::Monospace, 13.5f},    {FontFamily::SemiBold, 22},
        {FontFamily::SemiBold, 21},        {FontFamily::SemiBold, 17},
        {FontFamily::SemiBold, 26},        {FontFamily::Marke, 24},
        {FontFamily::Marke, 19},           {FontFamily::Icons, 15},
        {FontFamily::Icons, 16},           {FontFamily::Icons, 13},
        {FontFamily::Icons, 44},           {FontFamily::Italic, 11.5f},
    };
    for (auto [f, size] : seed) s.wanted.insert({f, to_centi(size)});
    for (ImWchar g : PROGRAM_GLYPHS) s.icon_glyphs.insert(g);
  }
  return s;
}

const ImWchar TEXT_RANGES[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1 Supplement
    0x0100, 0x017F,  // Latin Extended-A
    0x2000, 0x206F,  // General Punctuation
    0x2190, 0x21FF,  // Arrows
    0xFFFD, 0xFFFD,  // replacement character of texts that were not valid UTF-8
    0,
};
// Behind the icon font only the plain letters are needed.
const ImWchar ICON_FALLBACK_RANGES[] = {0x0020, 0x007E, 0};

struct Face {
  std::span<const uint8_t> data;
  const char* name;
};

std::vector<Face> faces_of(FontFamily f) {
  const Face regular{inter_regular_font(), "Inter-Regular"};
  switch (f) {
    case FontFamily::Proportional:
      return {regular};
    case FontFamily::Monospace:
      return {{mono_font(), "DejaVuSansMono"}};
    case FontFamily::Icons:
      return {{lucide_font(), "Lucide"}, regular};
    case FontFamily::Marke:
      return {{inter_semibold_font(), "Inter-SemiBold"}};
    // Inter Medium, SemiBold and Italic hold every glyph of Inter Regular: a fallback face
    // behind them would add nothing but baking time.
    case FontFamily::Medium:
      return {{inter_medium_font(), "Inter-Medium"}};
    case FontFamily::SemiBold:
      return {{inter_semibold_font(), "Inter-SemiBold"}};
    case FontFamily::Italic:
      return {{inter_italic_font(), "Inter-Italic"}};
  }
  return {regular};
}

}  // namespace

const ImWchar* text_glyph_ranges() { return TEXT_RANGES; }

ImFont* font(FontFamily family, float size) {
  FontState& s = state();
  // Fonts of an atlas other than the current context's (or of one already gone) are not handed
  // out.
  if (!ImGui::GetCurrentContext() || ImGui::GetIO().Fonts != s.atlas) return nullptr;
  FontKey key{family, to_centi(size)};
  if (auto it = s.baked.find(key); it != s.baked.end()) return it->second;
  if (s.wanted.insert(key).second) s.dirty = true;
  ImFont* best = nullptr;
  int best_diff = 0;
  for (auto& [k, f] : s.baked) {
    if (k.family != family) continue;
    int diff = std::abs(k.centi - key.centi);
    if (!best || diff < best_diff) best = f, best_diff = diff;
  }
  if (best) return best;
  if (auto it = s.baked.find({FontFamily::Proportional, 1500}); it != s.baked.end())
    return it->second;
  return ImGui::GetFont();
}

void require_icon_glyph(ImWchar cp) {
  FontState& s = state();
  if (s.icon_glyphs.insert(cp).second) s.dirty = true;
}

bool fonts_need_rebuild() {
  FontState& s = state();
  return s.dirty;
}

std::vector<ImWchar> noted_icon_glyphs() {
  FontState& s = state();
  return {s.icon_glyphs.begin(), s.icon_glyphs.end()};
}

bool build_font_atlas(ImFontAtlas& atlas, float pixel_scale) {
  FontState& s = state();
  if (!(pixel_scale > 0.0f)) pixel_scale = 1.0f;
  atlas.Clear();
  s.baked.clear();
  s.atlas = &atlas;

  s.icon_ranges.clear();
  for (ImWchar g : s.icon_glyphs) {
    s.icon_ranges.push_back(g);
    s.icon_ranges.push_back(g);
  }
  s.icon_ranges.push_back(0);
  s.baked_icon_glyphs = s.icon_glyphs;

  for (const FontKey& key : s.wanted) {
    const float pixels = static_cast<float>(key.centi) / 100.0f * pixel_scale;
    ImFont* first = nullptr;
    bool primary = true;
    for (const Face& face : faces_of(key.family)) {
      ImFontConfig cfg;
      cfg.FontDataOwnedByAtlas = false;  // the bytes live in the program image
      cfg.MergeMode = !primary;          // later faces only fill glyphs the first one lacks
      cfg.OversampleH = 1;
      cfg.OversampleV = 1;
      std::snprintf(cfg.Name, sizeof(cfg.Name), "%s %.1f", face.name, key.centi / 100.0);
      const ImWchar* ranges = TEXT_RANGES;
      if (key.family == FontFamily::Icons)
        ranges = primary ? s.icon_ranges.Data : ICON_FALLBACK_RANGES;
      ImFont* f =
          atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(face.data.data()),
                                     static_cast<int>(face.data.size()), pixels, &cfg, ranges);
      if (primary) first = f;
      primary = false;
    }
    if (first) s.baked[key] = first;
  }
  const bool ok = atlas.Build();
  s.dirty = !ok;
  return ok;
}

}  // namespace orvel
