/*
 * Draws the DAT window from a hand-filled App and reads back the labels and rectangles that the UI
 * harness recorded. A test fills the library, the checksum index and the collection list first and
 * then draws a frame; the statistics are computed inside the draw function, so a change to the App
 * shows only after another frame. Clicks end up in the action list, which is compared as a whole.
 * The expected texts depend on the language guard set at the start of each test.
 */
#include "app/windows/dat_window.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/detail/fixture.h"
#include "app/shell/frame.h"
#include "core/text.h"
#include "ui/harness.h"

namespace orvel {
namespace {

using test::LangGuard;

// The DAT window body drawn each frame from an App, as the frame loop does.
struct DatHarness {
  test::UiHarness ui{ImVec2(1160, 2000)};
  App app;
  ActionList actions;
  // The lambda captures this, so a harness has to stay where it was constructed.
  std::function<void()> draw = [this] {
    ui.window([this] {
      const std::vector<DatSystemStat> stats = dat_system_stats(app);
      dat_window(actions, dat_window_figures(app, stats), stats, app.dat_collections);
    });
  };

  // The checksum is stored as text while the index is keyed by number: "22222222" here is matched
  // by inserting 0x22222222.
  void add_rom(uint64_t id, System system, std::string crc) {
    Rom r;
    r.id = id;
    r.name = fmt("Game {}", id);
    r.system = system;
    r.crc32 = std::move(crc);
    app.db.roms.push_back(std::move(r));
  }
  const RecordedItem* containing(std::string_view text) const {
    for (const RecordedItem& i : ui.items())
      if (i.label.find(text) != std::string::npos) return &i;
    return nullptr;
  }
  // Compares whole labels, unlike containing(), so "1/2" is not counted inside a longer text.
  size_t count(std::string_view label) const {
    size_t n = 0;
    for (const RecordedItem& i : ui.items()) n += i.label == label;
    return n;
  }
};

TEST(DatWindow, FiguresAndSystemRowsInTheFixedOrder) {
  LangGuard german(false);
  DatHarness h;
  // PlayStation first in the library: the rows still start with SNES.
  h.add_rom(1, System::Ps1, "11111111");
  h.add_rom(2, System::Snes, "22222222");
  h.add_rom(3, System::Ps1, "33333333");
  h.add_rom(4, System::Snes, "44444444");
  h.app.dat_index.insert(0x11111111, "Disc Game");
  h.app.dat_index.insert(0x22222222, "Cart Game");
  // No ROM has this checksum: it raises the loaded count to 3 but leaves 2 of 4 verified.
  h.app.dat_index.insert(0x99999999, "Other");
  h.ui.frame(h.draw);

  EXPECT_TRUE(h.containing("3 Prüfsummen geladen"));
  EXPECT_TRUE(h.containing("2 von 4 ROMs verifiziert"));
  const RecordedItem* snes = h.ui.find("SNES");
  const RecordedItem* ps1 = h.ui.find("PS1");
  ASSERT_TRUE(snes && ps1);
  EXPECT_LT(snes->min.y, ps1->min.y);
  // SNES matches 22222222 but not 44444444, PS1 matches 11111111 but not 33333333, so both rows
  // read 1/2.
  EXPECT_EQ(h.count("1/2"), 2u);
  for (std::string_view other : {"N64", "NES", "GB", "GBA", "MD", "SMS", "NDS", "PSP"})
    EXPECT_FALSE(h.ui.find(other)) << other;
}

TEST(DatWindow, SystemWithoutMatchesShowsZeroRow) {
  LangGuard english(true);
  DatHarness h;
  h.add_rom(1, System::Gba, "ABCDEF01");
  h.add_rom(2, System::Nes, "12345678");
  h.app.dat_index.insert(0x12345678, "Known");
  h.ui.frame(h.draw);
  EXPECT_TRUE(h.containing("1 of 2 ROMs verified"));
  const RecordedItem* nes = h.ui.find("NES");
  const RecordedItem* gba = h.ui.find("GBA");
  ASSERT_TRUE(nes && gba);
  EXPECT_LT(nes->min.y, gba->min.y);
  // The GBA checksum is missing from the index, yet its row stays because the library holds a ROM
  // of that system.
  EXPECT_TRUE(h.ui.find("0/1"));
  EXPECT_TRUE(h.ui.find("1/1"));
}

TEST(DatWindow, EmptyStates) {
  LangGuard german(false);
  {
    // ROMs but no DAT: summary only, no grid, the empty text in the list area.
    DatHarness h;
    h.add_rom(1, System::Snes, "22222222");
    h.ui.frame(h.draw);
    EXPECT_TRUE(h.containing("0 Prüfsummen geladen"));
    EXPECT_TRUE(h.containing("0 von 1 ROMs verifiziert"));
    EXPECT_FALSE(h.ui.find("SNES"));
    EXPECT_TRUE(h.containing("Noch keine DAT-Sammlung geladen."));
    EXPECT_FALSE(h.containing("Geladene Sammlungen"));
  }
  {
    // A DAT but no ROM: 0 of 0 and no grid.
    DatHarness h;
    h.app.dat_index.insert(0x22222222, "Cart Game");
    // The list is drawn from dat_collections, which is separate from the index, so the test has to
    // fill both by hand.
    h.app.dat_collections.push_back({"a.dat", "Set", 1});
    h.ui.frame(h.draw);
    EXPECT_TRUE(h.containing("0 von 0 ROMs verifiziert"));
    EXPECT_FALSE(h.ui.find("0/0"));
    EXPECT_TRUE(h.containing("Geladene Sammlungen"));
    EXPECT_FALSE(h.containing("Noch keine DAT-Sammlung geladen."));
  }
}

TEST(DatWindow, ButtonsQueueTheirActions) {
  LangGuard german(false);
  DatHarness h;
  // Same name twice: each line removes only its own file; names are shown as text only.
  h.app.dat_collections.push_back({"Nintendo.dat", "Nintendo - SNES %s %n", 10});
  h.app.dat_collections.push_back({"Nintendo-1.dat", "Nintendo - SNES %s %n", 12});
  h.ui.frame(h.draw);
  // A name used as a printf format would not come out with its %s and %n intact, so the exact
  // match proves plain output.
  EXPECT_EQ(h.count("Nintendo - SNES %s %n"), 2u);
  EXPECT_TRUE(h.containing("12 Einträge · Nintendo-1.dat"));
  EXPECT_EQ(h.count("Entfernen"), 2u);

  // The loop has no break, so it ends on the last match, the button of Nintendo-1.dat.
  const RecordedItem* second = nullptr;
  for (const RecordedItem& i : h.ui.items())
    if (i.label == "Entfernen") second = &i;
  ASSERT_TRUE(second);
  h.ui.click_at(ImVec2((second->min.x + second->max.x) / 2, (second->min.y + second->max.y) / 2),
                h.draw);
  ASSERT_TRUE(h.ui.click("DAT-Datei laden …", h.draw));
  EXPECT_EQ(h.actions,
            (ActionList{Action::RemoveDatCollection{"Nintendo-1.dat"}, Action::LoadDatFiles{}}));
}

TEST(DatWindow, LongCollectionTextsStopBeforeTheRemoveButton) {
  LangGuard german(false);
  DatHarness h;
  h.app.dat_collections.push_back(DatCollection{
      .file = std::string(200, 'f') + ".dat", .name = std::string(200, 'N'), .count = 3});
  h.ui.frame(h.draw);
  const RecordedItem* remove = h.containing("Entfernen");
  // A short run is searched because the drawn label may be cut and would then not contain all 200
  // letters.
  const RecordedItem* name = h.containing("NNNN");
  const RecordedItem* file = h.containing("ffff");
  ASSERT_TRUE(remove && name && file);
  EXPECT_TRUE(name->label.ends_with("…"));
  EXPECT_LE(name->max.x, remove->min.x);
  EXPECT_LE(file->max.x, remove->min.x);
}

}  // namespace
}  // namespace orvel
