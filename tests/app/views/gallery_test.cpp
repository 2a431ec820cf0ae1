#include "app/views/gallery.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/handlers/dats.h"
#include "app/views/list_order.h"
#include "app/views/view_covers.h"
#include "core/image.h"
#include "core/text.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "ui/harness.h"

namespace orvel {
namespace {

TEST(GalleryLayout, ColumnsForWidth) {
  struct Case {
    float width;
    // The widths fit tiles of 158 points with gaps of 14: two need 2 * 158 + 14 = 330 and three
    // need 3 * 158 + 2 * 14 = 502. One point less drops a column, but never below one.
    size_t columns;
  } cases[] = {{330, 2}, {329, 1}, {100, 1}, {0, 1}, {158, 1}, {502, 3}, {501, 2}};
  for (const Case& c : cases) EXPECT_EQ(gallery_columns(c.width), c.columns) << c.width;
}

TEST(GalleryLayout, VisibleRowsKeepTheirCountAtTheEnd) {
  using Range = std::pair<size_t, size_t>;
  // With rows 230 high, 0 to 500 touches rows 0 to 2, and the range holds one more. The end is
  // exclusive, so {0, 4} means rows 0 to 3.
  EXPECT_EQ(gallery_row_range(0, 500, 230, 10), (Range{0, 4}));
  EXPECT_EQ(gallery_row_range(460, 960, 230, 10), (Range{2, 6}));
  // Past the end: the range keeps its length and ends at the row count.
  EXPECT_EQ(gallery_row_range(2000, 2500, 230, 10), (Range{6, 10}));
  // With fewer rows than the view has room for, the range shrinks to what exists instead of
  // starting below zero.
  EXPECT_EQ(gallery_row_range(0, 500, 230, 3), (Range{0, 3}));
  EXPECT_EQ(gallery_row_range(0, 500, 230, 0), (Range{0, 0}));
}

Rom make_rom(uint64_t id, std::string name) {
  Rom r;
  r.id = id;
  r.name = std::move(name);
  r.system = System::Snes;
  r.region = "Europa";
  r.file = fmt("{}__rom.sfc", id);
  return r;
}

std::string png_bytes(uint32_t w, uint32_t h) {
  Image img;
  img.width = w;
  img.height = h;
  // Four bytes per pixel; the cast comes first so that the product is computed in size_t and not
  // in 32 bits.
  img.pixels.assign(static_cast<size_t>(w) * h * 4, 200);
  auto png = encode_png(img);
  return std::string(png->begin(), png->end());
}

struct Gallery {
  test::TempDir dir{"gallery"};
  test::UiHarness ui{ImVec2(600, 700)};
  App app;
  ActionList actions;

  Gallery() { app.paths = make_data_paths(dir.path()); }
  ~Gallery() {
    app.gallery_textures.clear();
    delete_released_textures();
  }
  std::function<void()> drawer() {
    return [this] {
      ui.window([&] {
        const std::vector<uint64_t> ids = view_order(app, filter_roms(app));
        gallery_view(app, ids, system_rom_count(app), actions);
      });
    };
  }
  // Frames until the decoder has handed over what it was asked for.
  void settle() {
    ui.frame(drawer());
    for (int i = 0; i < 10 && gallery_covers(app).busy(); ++i) {
      gallery_covers(app).decoder().wait_idle();
      ui.frame(drawer());
    }
  }
  bool has_text(std::string_view text) const {
    for (const RecordedItem& i : ui.items())
      if (i.label.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(GalleryView, ClickingATileSelectsItAndReturnsToTheList) {
  Gallery g;
  // Names run against the ids: id 1 is "Game 5" and id 4 is "Game 2". A click that passed on a
  // tile position instead of the ROM's id would therefore be caught.
  for (uint64_t id = 1; id <= 5; ++id)
    g.app.db.roms.push_back(make_rom(id, fmt("Game {}", 6 - id)));
  g.app.view_mode = ViewMode::Gallery;
  g.app.selected = 3;
  auto draw = g.drawer();
  g.ui.frame(draw);
  // 600 - 2 * window padding wide: 3 columns, tiles in name order.
  const RecordedItem* first = g.ui.find("Game 1");
  const RecordedItem* third = g.ui.find("Game 3");
  const RecordedItem* fourth = g.ui.find("Game 4");
  ASSERT_TRUE(first && third && fourth);
  EXPECT_FLOAT_EQ(first->min.y, third->min.y);
  EXPECT_GT(fourth->min.y, first->min.y);
  EXPECT_FLOAT_EQ(fourth->min.x, first->min.x);
  // One column step is a tile plus its gap, 158 + 14 = 172, and the third tile is two steps from
  // the first.
  EXPECT_FLOAT_EQ(third->min.x - first->min.x, 2 * 172);

  ASSERT_TRUE(g.ui.click("Game 2", draw));
  EXPECT_EQ(g.actions, ActionList{Action::SelectRom{.rom_id = 4}});
  EXPECT_EQ(g.app.view_mode, ViewMode::List);

  // The selected tile reacts the same way.
  g.actions.clear();
  // The first click left the view mode on the list, so it is set back or the check below would
  // prove nothing.
  g.app.view_mode = ViewMode::Gallery;
  ASSERT_TRUE(g.ui.click("Game 3", draw));
  EXPECT_EQ(g.actions, ActionList{Action::SelectRom{.rom_id = 3}});
  EXPECT_EQ(g.app.view_mode, ViewMode::List);
}

// A tile cuts a long name with "…"; the whole name is the tile's hover text then.
TEST(GalleryView, ALongNameIsTheHoverTextOfItsTile) {
  Gallery g;
  const std::string long_name = "Super Metroid – Redesign Complete Edition (Japan, USA)";
  g.app.db.roms = {make_rom(1, long_name), make_rom(2, "Short")};
  g.app.view_mode = ViewMode::Gallery;
  auto draw = g.drawer();
  g.ui.frame(draw);
  for (const auto& [name, shown] :
       {std::pair{long_name, true}, std::pair{std::string("Short"), false}}) {
    const RecordedItem* tile = g.ui.find(name);
    ASSERT_NE(tile, nullptr) << name;
    g.ui.move_mouse(ImVec2((tile->min.x + tile->max.x) * 0.5f, (tile->min.y + tile->max.y) * 0.5f));
    // The hover text appears only in a frame drawn after the mouse has moved.
    g.ui.frame(draw);
    EXPECT_EQ(g.ui.find("tooltip: " + name) != nullptr, shown) << name;
  }
}

// The grid's scroll area among the toolkit's windows.
ImGuiWindow* gallery_grid() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find("##gallery_grid") != std::string_view::npos) return w;
  return nullptr;
}

// "Game 007": names that sort as their numbers.
std::string tile_name(size_t i) {
  std::string n = std::to_string(i);
  return "Game " + std::string(3 - n.size(), '0') + n;
}

// 200 tiles in 3 columns, scrolled to the middle and to the end: every row in view sits at its
// place below the grid's top less the scroll, whole and apart from the others, and the scroll
// area keeps the height of all rows.
TEST(GalleryView, RowsKeepTheirPlaceWhenScrolled) {
  Gallery g;
  constexpr size_t count = 200, columns = 3, rows = (count + columns - 1) / columns;
  for (uint64_t id = 1; id <= count; ++id) g.app.db.roms.push_back(make_rom(id, tile_name(id - 1)));
  g.app.view_mode = ViewMode::Gallery;
  auto draw = g.drawer();
  g.ui.frame(draw);
  ImGuiWindow* grid = gallery_grid();
  ASSERT_NE(grid, nullptr);
  const float pitch = GALLERY_ROW + ImGui::GetStyle().ItemSpacing.y;
  const float extent = static_cast<float>(rows) * pitch - ImGui::GetStyle().ItemSpacing.y;
  const float scroll_max = extent - grid->InnerRect.GetHeight();
  ASSERT_GT(scroll_max, 0);

  for (const float wanted : {scroll_max * 0.5f, extent * 2}) {
    ImGui::SetScrollY(grid, wanted);
    // Two frames: the second lays out with the extent the scrolled one reported.
    g.ui.frame(draw);
    g.ui.frame(draw);
    const float scroll = grid->Scroll.y;
    SCOPED_TRACE(scroll);
    EXPECT_FLOAT_EQ(grid->ScrollMax.y, scroll_max);
    EXPECT_FLOAT_EQ(scroll, std::min(wanted, scroll_max));

    const ImRect view = grid->InnerRect;
    std::vector<const RecordedItem*> tiles;
    for (size_t i = 0; i < count; ++i) {
      const size_t r = i / columns, c = i % columns;
      const float y = view.Min.y + static_cast<float>(r) * pitch - scroll;
      const RecordedItem* tile = g.ui.find(tile_name(i));
      const bool in_view = y + GALLERY_TILE_H > view.Min.y && y < view.Max.y;
      if (!in_view) {
        // Off screen only the one spare row below the view may be laid out.
        EXPECT_TRUE(!tile || y < view.Max.y + pitch) << i;
        continue;
      }
      ASSERT_NE(tile, nullptr) << "tile " << i << " of row " << r << " in view";
      EXPECT_FLOAT_EQ(tile->min.x, view.Min.x + static_cast<float>(c) * GALLERY_COLUMN) << i;
      EXPECT_FLOAT_EQ(tile->min.y, y) << i;
      EXPECT_FLOAT_EQ(tile->max.x - tile->min.x, GALLERY_TILE_W) << i;
      EXPECT_FLOAT_EQ(tile->max.y - tile->min.y, GALLERY_TILE_H) << i;
      tiles.push_back(tile);
    }
    for (size_t a = 0; a < tiles.size(); ++a)
      for (size_t b = a + 1; b < tiles.size(); ++b)
        EXPECT_FALSE(tiles[a]->min.x < tiles[b]->max.x && tiles[b]->min.x < tiles[a]->max.x &&
                     tiles[a]->min.y < tiles[b]->max.y && tiles[b]->min.y < tiles[a]->max.y)
            << tiles[a]->label << " overlaps " << tiles[b]->label;
    if (wanted > scroll_max) {
      // The last row, two tiles at the left, ends one gap above the bottom of the extent.
      const RecordedItem* last = g.ui.find(tile_name(count - 1));
      ASSERT_NE(last, nullptr);
      EXPECT_FLOAT_EQ(last->min.x, view.Min.x + GALLERY_COLUMN);
      EXPECT_FLOAT_EQ(last->max.y + GALLERY_GAP, view.Max.y);
    }
  }
}

TEST(GalleryView, EmptyTexts) {
  Gallery g;
  g.ui.frame(g.drawer());
  EXPECT_TRUE(g.has_text(tr("Noch keine ROMs in diesem System", "No ROMs for this system yet")));
  g.app.db.roms.push_back(make_rom(1, "Game"));
  g.app.search_query = "zzzzqqqq";
  g.ui.frame(g.drawer());
  EXPECT_TRUE(g.has_text(tr("Keine Treffer", "No matches")));
  // The system has a ROM now, so the message for an empty system must give way to the one for no
  // matches.
  EXPECT_FALSE(g.has_text(tr("Noch keine ROMs", "No ROMs for")));
}

TEST(GalleryView, CoverTexturesFollowTheCoverFile) {
  Gallery g;
  std::filesystem::create_directories(g.app.paths.covers_dir);
  test::write_text(g.app.paths.covers_dir / "1.png", png_bytes(400, 200));
  Rom r = make_rom(1, "Game");
  r.cover = "1.png";
  g.app.db.roms.push_back(r);
  // Decoded off the frame: the first frame shows the placeholder.
  g.ui.frame(g.drawer());
  EXPECT_FALSE(g.app.gallery_textures.count(1));
  g.settle();
  ASSERT_TRUE(g.app.gallery_textures.count(1));
  EXPECT_EQ(g.app.gallery_textures[1].file, "1.png");
  EXPECT_EQ(g.app.gallery_textures[1].texture->name(), "gal-1");
  EXPECT_EQ(g.app.gallery_textures[1].texture->width(), 256u);
  EXPECT_EQ(g.app.gallery_textures[1].texture->height(), 128u);
  const size_t uploads = test::fake_textures().uploaded.size();

  // The file deleted, the name unchanged: the cached texture stays, nothing is reloaded.
  std::filesystem::remove(g.app.paths.covers_dir / "1.png");
  g.settle();
  EXPECT_EQ(test::fake_textures().uploaded.size(), uploads);
  ASSERT_TRUE(g.app.gallery_textures.count(1));

  // A new cover name that cannot be read keeps the old texture and rests before it is read
  // again; once there, it is loaded.
  g.app.db.roms[0].cover = "1.jpg";
  g.settle();
  EXPECT_EQ(g.app.gallery_textures[1].file, "1.png");
  test::write_text(g.app.paths.covers_dir / "1.jpg", png_bytes(10, 20));
  g.settle();
  EXPECT_EQ(g.app.gallery_textures[1].file, "1.png") << "read again before its rest";
  forget_cover_textures(g.app, 1);  // what setting a cover does
  g.settle();
  EXPECT_EQ(g.app.gallery_textures[1].file, "1.jpg");
  EXPECT_EQ(test::fake_textures().uploaded.size(), uploads + 1);

  // No cover any more: the entry goes. A stored name with a folder in it is not read.
  g.app.db.roms[0].cover.clear();
  g.settle();
  EXPECT_FALSE(g.app.gallery_textures.count(1));
  g.app.db.roms[0].cover = "../1.jpg";
  test::write_text(g.app.paths.data_dir / "1.jpg", png_bytes(10, 20));
  g.settle();
  EXPECT_FALSE(g.app.gallery_textures.count(1));
}

}  // namespace
}  // namespace orvel
