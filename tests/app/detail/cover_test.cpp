/*
 * Checks the cover block, the framing gestures on the cover and the info grid of the detail panel.
 * CoverPanel holds a panel with one ROM and a temporary data folder; tests change the ROM or the
 * app state, draw frames and then look at the recorded texts, the queued actions or the ROM in the
 * library. Framing is tested by calling cover_framing with ready-made gestures and again with
 * mouse input on the drawn square. These tests watch db_dirty, set while a change waits to be
 * saved, and db.json, whose existence shows that a save took place.
 */
#include "app/detail/cover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/detail/fixture.h"
#include "app/detail/info.h"
#include "core/utf8path.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "ui/glyphs.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using test::LangGuard;
using test::PanelHarness;

// A panel over a library in a temporary data folder, so that saves land in a db.json there.
struct CoverPanel : PanelHarness {
  test::TempDir dir{"detail_cover"};
  // The data folder has to exist before a save can write db.json into it. The ROM's id 7 is
  // repeated in give_cover and in the expected actions.
  CoverPanel() {
    app.paths = make_data_paths(dir / "RomDatenbank");
    fs::create_directories(app.paths.data_dir);
    add_rom(7, "Game");
  }
  // Tells only that a save happened since the start or the last forget_save, as the file stays in
  // place. Call forget_save before checking for a further save or for none.
  bool saved() const { return fs::exists(app.paths.db_json); }
  void forget_save() { fs::remove(app.paths.db_json); }
  // A cover texture of w x h pixels for the ROM, as the frame loop would have made it.
  void give_cover(uint32_t w, uint32_t h) {
    const std::vector<uint8_t> pixels(size_t{w} * h * 4, 0x80);
    rom().cover = "7.png";
    app.detail_cover = DetailCover{"7.png", 7, make_texture("cover-7", pixels, w, h)};
  }
  // Needs a frame drawn first, because the square is looked up among the recorded items and the
  // result is dereferenced at once.
  ImVec2 square_centre() const { return centre(*ui.find("##cover")); }
};

TEST(CoverBlock, ButtonsQueueTheirActionsWithTheRomId) {
  LangGuard german(false);
  struct Case {
    const char* label;
    Action expected;
    // Gives the ROM a link to a file that does not exist; with it both the copy and the relink
    // button are shown.
    bool linked_missing = false;
  };
  const Case cases[] = {
      {"Automatisch laden", Action::AutoFindCover{7}},
      {"Aus Datenbank wählen …", Action::OpenCoverBrowser{7}},
      {"Cover aus Datei …", Action::SetCoverFromFile{7}},
      {"Original-ROM exportieren", Action::ExportOriginalRom{7}},
      {"In Datenbank kopieren", Action::CopyLinkedRomIntoDatabase{7}, true},
      {"Verknüpfung neu zuweisen", Action::RelinkRom{7}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CoverPanel p;
    if (c.linked_missing) p.rom().link = utf8_from_path(p.dir / "gone.sfc");
    p.frame();
    ASSERT_TRUE(p.click(c.label));
    EXPECT_EQ(p.actions, ActionList{c.expected});
  }
}

// The button is still drawn, so the click itself succeeds; that it is disabled shows only in the
// empty queue. The search belongs to ROM 99 while the panel shows ROM 7.
TEST(CoverBlock, ARunningSearchDisablesAutomaticLoadingOnEveryRom) {
  LangGuard german(false);
  CoverPanel p;
  p.app.cover_search_rom = 99;  // another ROM's search
  p.frame();
  ASSERT_TRUE(p.click("Automatisch laden"));
  EXPECT_TRUE(p.actions.empty());
}

TEST(CoverBlock, SourceRowsFollowTheLinkAndTheFile) {
  LangGuard german(false);
  struct Case {
    const char* name;
    int link;  // 0 none, 1 existing file, 2 missing file, 3 a folder
    std::vector<const char*> shown, hidden;
  };
  // A folder counts as a missing link although its path exists, since the link has to lead to a
  // file. Copying is expected for an existing and for a missing file, relinking only where the
  // link fails.
  const Case cases[] = {
      {"stored",
       0,
       {"In Datenbank"},
       {"Verknüpft", "Verknüpfung fehlt", "In Datenbank kopieren", "Verknüpfung neu zuweisen"}},
      {"linked",
       1,
       {"Verknüpft", "In Datenbank kopieren"},
       {"In Datenbank", "Verknüpfung fehlt", "Verknüpfung neu zuweisen"}},
      {"missing",
       2,
       {"Verknüpfung fehlt", "In Datenbank kopieren", "Verknüpfung neu zuweisen"},
       {"In Datenbank", "Verknüpft"}},
      {"folder", 3, {"Verknüpfung fehlt", "Verknüpfung neu zuweisen"}, {"Verknüpft"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverPanel p;
    const fs::path file = p.dir / "linked.sfc";
    std::ofstream(file) << "rom";
    if (c.link == 1) p.rom().link = utf8_from_path(file);
    if (c.link == 2) p.rom().link = utf8_from_path(p.dir / "gone.sfc");
    if (c.link == 3) p.rom().link = utf8_from_path(p.dir.path());
    p.frame();
    for (const char* s : c.shown) EXPECT_NE(p.ui.find(s), nullptr) << s;
    for (const char* s : c.hidden) EXPECT_EQ(p.ui.find(s), nullptr) << s;
    if (c.link) {
      EXPECT_NE(p.ui.find(*p.rom().link), nullptr) << "the path as stored";
    }
  }
}

TEST(CoverBlock, ExpectedCrcVerdict) {
  LangGuard german(false);
  // The stored checksum is 1A2B3C4D. Letter case and a 0x prefix do not matter, and 1A2B3C4E fails
  // on its last digit. An empty entry and the seven digits of 1A2B3C4 give no verdict at all, not
  // a mismatch.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},        {"1a2b3c4d", "passt"}, {"0x1A2B3C4D", "passt"}, {"1A2B3C4E", "passt nicht"},
      {"1A2B3C4", ""},
  };
  for (const auto& [typed, verdict] : cases) {
    SCOPED_TRACE(typed);
    CoverPanel p;
    p.rom().crc32 = "1A2B3C4D";
    p.app.expected_crc_buf = typed;
    p.frame();
    // Relies on find comparing whole labels: by parts, "passt nicht" would also be found as
    // "passt" and the mismatch case would fail.
    EXPECT_EQ(p.ui.find("passt") != nullptr, std::string(verdict) == "passt");
    EXPECT_EQ(p.ui.find("passt nicht") != nullptr, std::string(verdict) == "passt nicht");
  }
}

// The framing gestures as the square reports them, frame by frame.
TEST(CoverFraming, ZoomIsWrittenClampedAndSavedInTheSameFrame) {
  CoverPanel p;
  // The gesture is handed a copy, and the result lands in the library's ROM, which p.rom() reads.
  // The copy is taken anew before the next gesture so that it carries the values last written.
  Rom copy = p.rom();
  // The return value tells whether the square used the wheel. Here 100 points take the zoom from 1
  // to 1.15; the huge values further down stop at the limits 5 and 1.
  EXPECT_TRUE(cover_framing(p.app, copy, {.hovered = true, .wheel_points = 100}));
  EXPECT_FLOAT_EQ(p.rom().cover_zoom, 1.15f);
  EXPECT_TRUE(p.saved());
  EXPECT_FALSE(p.app.db_dirty);

  copy = p.rom();
  cover_framing(p.app, copy, {.hovered = true, .wheel_points = 100000});
  EXPECT_FLOAT_EQ(p.rom().cover_zoom, 5.0f);
  copy = p.rom();
  cover_framing(p.app, copy, {.hovered = true, .wheel_points = -100000});
  EXPECT_FLOAT_EQ(p.rom().cover_zoom, 1.0f);

  // The wheel outside the square zooms nothing, is left to the panel and saves nothing.
  p.forget_save();
  copy = p.rom();
  EXPECT_FALSE(cover_framing(p.app, copy, {.hovered = false, .wheel_points = 50}));
  EXPECT_FLOAT_EQ(p.rom().cover_zoom, 1.0f);
  EXPECT_FALSE(p.saved());
}

// Unlike the wheel, a drag only changes the ROM and sets db_dirty while it lasts. The first frame
// with neither drag nor wheel writes the file and clears the flag, so a long drag costs one save.
TEST(CoverFraming, ADragMovesClampsAndSavesOnceWhenItEnds) {
  CoverPanel p;
  p.rom().cover_zoom = 0.5f;  // stored below the limit: written as 1 by the next gesture
  auto drag = [&](float dx, float dy) {
    const Rom copy = p.rom();
    cover_framing(p.app, copy, {.hovered = true, .dragged = true, .drag_points = ImVec2(dx, dy)});
  };
  // The square is thus 288 points wide, and at zoom 1 an offset of 1 stands for 144 points against
  // the movement: 72 / 144 = 0.5 and -36 / 144 = -0.25.
  drag(-72, 36);  // a quarter of the square to the left, an eighth down
  EXPECT_FLOAT_EQ(p.rom().cover_off_x, 0.5f);
  EXPECT_FLOAT_EQ(p.rom().cover_off_y, -0.25f);
  EXPECT_FLOAT_EQ(p.rom().cover_zoom, 1.0f);
  EXPECT_TRUE(p.app.db_dirty);
  drag(0, 0);  // held without moving
  // Unclamped, this would lead from 0.5 and -0.25 to about 7.4 and -7.2.
  drag(-1000, 1000);
  EXPECT_FLOAT_EQ(p.rom().cover_off_x, 1.0f);
  EXPECT_FLOAT_EQ(p.rom().cover_off_y, -1.0f);
  EXPECT_FALSE(p.saved()) << "nothing is written while the drag goes on";

  // Released, but the panel is being scrolled with the pointer elsewhere: still waiting.
  Rom copy = p.rom();
  cover_framing(p.app, copy, {.hovered = false, .wheel_points = 30});
  EXPECT_FALSE(p.saved());
  EXPECT_TRUE(p.app.db_dirty);

  copy = p.rom();
  cover_framing(p.app, copy, {});
  EXPECT_TRUE(p.saved());
  EXPECT_FALSE(p.app.db_dirty);
  p.forget_save();
  cover_framing(p.app, copy, {});
  EXPECT_FALSE(p.saved()) << "saved once";
}

TEST(CoverFraming, ARomNoLongerInTheLibraryGetsNothingButTheGestureIsMarked) {
  CoverPanel p;
  // The library holds no ROM 42, so the lookup by id finds nothing to write to and ROM 7 keeps its
  // offset.
  Rom stale = p.rom();
  stale.id = 42;
  cover_framing(p.app, stale, {.hovered = true, .dragged = true, .drag_points = ImVec2(10, 10)});
  EXPECT_TRUE(p.app.db_dirty);
  EXPECT_FLOAT_EQ(p.rom().cover_off_x, 0.0f);
}

// The gestures through the toolkit: the wheel over the cover and a mouse drag.
TEST(CoverFraming, WheelAndDragOnTheDrawnCover) {
  LangGuard german(false);
  CoverPanel p;
  p.give_cover(400, 200);
  p.frame();
  EXPECT_EQ(p.ui.find("Zurücksetzen"), nullptr);
  ASSERT_NE(p.ui.find("Ziehen zum Verschieben · Scrollen zum Zoomen"), nullptr);

  p.ui.move_mouse(p.square_centre());
  p.frame();
  ImGui::GetIO().MouseWheel = 1.0f;
  p.frame();
  EXPECT_GT(p.rom().cover_zoom, 1.0f);
  EXPECT_TRUE(p.saved());
  EXPECT_FALSE(p.app.db_dirty);
  // The reset button is there only while the framing differs from the default, so a frame with the
  // new zoom is drawn before it is clicked.
  p.frame();
  ASSERT_TRUE(p.click("Zurücksetzen"));
  EXPECT_FLOAT_EQ(p.rom().cover_zoom, 1.0f);
  EXPECT_EQ(p.ui.find("Zurücksetzen"), nullptr);

  p.forget_save();
  const ImVec2 c = p.square_centre();
  p.ui.move_mouse(c);
  p.frame();
  // Press, four steps of 10 points and release each get a frame of their own, as the toolkit works
  // out mouse movement from one frame to the next.
  p.ui.set_mouse_down(true);
  p.frame();
  for (int i = 1; i <= 4; ++i) {
    p.ui.move_mouse(ImVec2(c.x + 10.0f * i, c.y));
    p.frame();
  }
  EXPECT_LT(p.rom().cover_off_x, 0.0f) << "the image follows the pointer";
  EXPECT_TRUE(p.app.db_dirty);
  EXPECT_FALSE(p.saved());
  p.ui.set_mouse_down(false);
  p.frame();
  EXPECT_TRUE(p.saved());
  EXPECT_FALSE(p.app.db_dirty);
  EXPECT_NE(p.ui.find("Zurücksetzen"), nullptr);
}

TEST(CoverFraming, WithoutACoverTheSquareIgnoresGestures) {
  CoverPanel p;
  p.frame();
  p.ui.move_mouse(p.square_centre());
  p.frame();
  ImGui::GetIO().MouseWheel = 1.0f;
  p.frame();
  EXPECT_FLOAT_EQ(p.rom().cover_zoom, 1.0f);
  EXPECT_FALSE(p.app.db_dirty);
  EXPECT_FALSE(p.saved());
}

// The grid's texts in drawing order, glyphs included.
std::vector<std::string> grid_texts(const Rom& rom, std::optional<std::string_view> dat_name,
                                    bool dat_loaded, ActionList& actions) {
  test::UiHarness ui;
  ui.frame([&] {
    ui.window([&] {
      // info_grid adds its rows to a table that the caller has opened, and EndTable may follow
      // only a BeginTable that returned true.
      if (ImGui::BeginTable("##grid", 2)) {
        info_grid(rom, dat_name, dat_loaded, actions);
        ImGui::EndTable();
      }
    });
  });
  std::vector<std::string> out;
  for (const RecordedItem& i : ui.items()) out.push_back(i.label);
  return out;
}

// An empty dat_name means that the DAT gave no name for the ROM; dat_loaded then decides between
// "not found in the DAT" and "no DAT loaded".
struct GridCase {
  const char* name;
  bool english;
  System system;
  const char* title;
  const char* region;
  const char* map_mode;
  bool checksum_ok;
  bool copier;
  std::optional<std::string_view> dat_name;
  bool dat_loaded;
  std::vector<std::string> texts;
};

TEST(InfoGrid, RowsAndTexts) {
  const std::string check = utf8_of(glyph::CHECK);
  // Whole lists are compared, so an extra row or a wrong order fails too. Only the SNES cases have
  // the copier header row, and NES shows a dash for the checksum although checksum_ok is true. In
  // English the region "Europa" becomes "Europe", while the title "Europa Spiel" is shown as
  // stored.
  const GridCase cases[] = {
      {"snes verified, copier header",
       false,
       System::Snes,
       "SUPER GAME",
       "Europa",
       "LoROM",
       true,
       true,
       "Super Game (Europe)",
       true,
       {"Interner Titel", "SUPER GAME", "Region", "Europa", "Map-Mode", "LoROM", "Größe",
        "1.00 MB  (8 Mbit)", "CRC32", "1A2B3C4D", "Verifikation", check, "verifiziert",
        "Interne Prüfsumme", check, "gültig", "Kopierheader (512 B)", "ja"}},
      {"snes without copier header, old spelling mended",
       false,
       System::Snes,
       "",
       "Daenemark",
       "HiROM",
       false,
       false,
       std::nullopt,
       true,
       {"Interner Titel", "—", "Region", "Dänemark", "Map-Mode", "HiROM", "Größe",
        "1.00 MB  (8 Mbit)", "CRC32", "1A2B3C4D", "Verifikation", "nicht in DAT gefunden",
        "Interne Prüfsumme", "ungültig / unbekannt", "Kopierheader (512 B)", "nein"}},
      {"nes in English, no DAT loaded",
       true,
       System::Nes,
       "",
       "Unbekannt",
       "Sonstiger Mapper",
       true,
       false,
       std::nullopt,
       false,
       {"Internal title", "—", "Region", "Unknown", "Format / mapper", "Other mapper", "Size",
        "1.00 MB  (8 Mbit)", "CRC32", "1A2B3C4D", "Verification", "no DAT loaded",
        "Internal checksum", "—"}},
      {"mega drive in English, title untranslated",
       true,
       System::Md,
       "Europa Spiel",
       "Europa",
       "Prüfsumme",
       true,
       false,
       "Game",
       true,
       {"Internal title", "Europa Spiel", "Region", "Europe", "System / checksum", "checksum",
        "Size", "1.00 MB  (8 Mbit)", "CRC32", "1A2B3C4D", "Verification", check, "verified",
        "Internal checksum", check, "valid"}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    LangGuard lang(c.english);
    Rom rom;
    rom.id = 3;
    rom.system = c.system;
    rom.internal_title = c.title;
    rom.region = c.region;
    rom.map_mode = c.map_mode;
    // 1048576 bytes are shown as 1.00 MB and, times 8 bits, as 8 Mbit.
    rom.size = 1024 * 1024;
    rom.crc32 = "1A2B3C4D";
    rom.checksum_ok = c.checksum_ok;
    rom.has_copier_header = c.copier;
    ActionList actions;
    EXPECT_EQ(grid_texts(rom, c.dat_name, c.dat_loaded, actions), c.texts);
  }
}

TEST(InfoGrid, FormatRowLabelsAndChecksumSystems) {
  LangGuard german(false);
  const std::pair<System, const char*> labels[] = {
      {System::Snes, "Map-Mode"},
      {System::N64, "Byte-Reihenfolge"},
      {System::Nes, "Format / Mapper"},
      {System::Gb, "Modell / Mapper"},
      {System::Gba, "Modell / Code"},
      {System::Ps1, "Disc / Serial"},
      {System::Psp, "UMD / Disc-ID"},
      {System::Md, "System / Prüfsumme"},
      {System::Sms, "Hardware / Prüfsumme"},
      {System::Nds, "Einheit / Code"},
  };
  for (const auto& [system, text] : labels) EXPECT_EQ(format_row_label(system), text);
  // Walks all systems, so one added later is expected to have a checksum test unless it is named
  // here as an exception.
  for (System s : ALL_SYSTEMS)
    EXPECT_EQ(has_checksum_test(s), s != System::Nes && s != System::Ps1 && s != System::Psp)
        << system_name(s);
}

}  // namespace
}  // namespace orvel
