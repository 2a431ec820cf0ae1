/*
 * Drives the export actions through the dispatcher with scripted save dialogs, then compares the
 * written files, proposed names, opened folders and status texts with expected values. The shared
 * fixture supplies a plain ROM image, a builder for small IPS patches and a helper that works out
 * the patched bytes independently of the code under test. A dialog answer has to be queued before
 * the action that asks for it. Further tests cover the result CRC, which must disappear once the
 * inputs it was computed from change, and the status bar's colours. Missing records and cancelled
 * dialogs must leave library and files untouched.
 */
#include "app/handlers/exports.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/handlers/dispatch.h"
#include "app/handlers/handlers_fixture.h"
#include "app/views/status_bar.h"
#include "core/checksum.h"
#include "core/utf8path.h"
#include "library/attachments.h"
#include "library/patch_builders.h"
#include "ui/harness.h"

namespace orvel::testing {
namespace {

// Pairs of a title and the file name made from it. The long row covers nine characters replaced
// one for one by underscores. " / / " loses its outer spaces and keeps the inner one, giving "_
// _". A title that is empty after trimming falls back to "rom", so the proposal is never a bare
// extension.
TEST(SanitizeExportName, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Zelda: Link?", "Zelda_ Link_"},
      {R"(a\b/c:d*e?f"g<h>i|j)", "a_b_c_d_e_f_g_h_i_j"},
      {" / / ", "_ _"},
      {"   ", "rom"},
      {"", "rom"},
      {"\u3000Pokémon Grün\u00a0", "Pokémon Grün"},  // Unicode white space trimmed
      {"tab\there", "tab\there"},                    // inner control characters stay
      {"ドラゴン", "ドラゴン"},
  };
  // The input is printed on failure, since the loop's line number would not tell which row broke.
  for (const Case& c : cases) EXPECT_EQ(sanitize_export_name(c.in), c.out) << c.in;
}

// Order matters within a filter: the first extension is the one added to the proposed file name,
// as the export tests below show with .sfc and .z64.
TEST(RomExportFilter, FirstExtensionIsProposed) {
  EXPECT_EQ(rom_export_filter(System::N64), (FileFilter{"N64-ROM", {"z64", "v64", "n64"}}));
  EXPECT_EQ(rom_export_filter(System::Sms).name, "Master System / GG ROM");
  EXPECT_EQ(rom_export_filter(System::Md).extensions.front(), "md");
  EXPECT_EQ(rom_export_filter(System::Ps1).extensions.front(), "bin");
}

class ExportsTest : public HandlersTest {
 protected:
  // A uniform image makes each edit stand out, and any byte that is not 'x' in a result comes from
  // a patch.
  std::string image = std::string(1024, 'x');
  // One IPS patch with a single edit: `text` written at `offset`.
  std::vector<uint8_t> patch(uint32_t offset, std::string_view text) {
    return make_ips({Edit{offset, bytes_of(text)}});
  }
  // The expected image after the given edits. Each one overwrites as many bytes as it is long, so
  // the size stays 1024 while the edit lies within the image: {{0, "AB"}} gives "AB" followed by
  // 1022 times 'x'. An offset beyond the end would throw.
  std::string patched(std::initializer_list<std::pair<size_t, std::string_view>> edits) {
    std::string s = image;
    for (auto [at, text] : edits) s.replace(at, text.size(), text);
    return s;
  }
};

TEST_F(ExportsTest, PatchedRomWithOneHack) {
  Rom& r = add_rom("Zelda: Link?", System::Snes, image);
  add_hack(r, "Hard: Mode", patch(0, "AB"));
  platform_.choose({out_ / "chosen.sfc"});
  run(Action::ExportPatchedRom{.rom_id = r.id, .set_id = r.active_set});

  ASSERT_EQ(platform_.requests.size(), 1u);
  const DialogRequest& req = platform_.requests[0];
  EXPECT_EQ(req.kind, DialogKind::SaveFile);
  // Title and hack name are cleaned separately and then joined: "Zelda: Link?" becomes "Zelda_
  // Link_", "Hard: Mode" becomes "Hard_ Mode". The status text further down keeps the hack's real
  // name.
  EXPECT_EQ(req.proposed_name, "Zelda_ Link_ [Hard_ Mode].sfc");
  EXPECT_EQ(req.filters, (std::vector<FileFilter>{{"SNES-ROM", {"sfc", "smc"}}}));
  EXPECT_EQ(read_text(out_ / "chosen.sfc"), patched({{0, "AB"}}));
  // The folder holding the export is opened, not the exported file.
  EXPECT_EQ(platform_.opened, (std::vector<std::string>{utf8_from_path(out_)}));
  EXPECT_EQ(app_.status, "Patched ROM exported (1 hack(s): Hard: Mode).");
  EXPECT_FALSE(app_.status_is_error);
}

TEST_F(ExportsTest, PatchedRomWithThreeHacksAndAWarning) {
  Rom& r = add_rom("Game", System::Snes, image);
  add_hack(r, "One", patch(0, "1"));
  add_hack(r, "Two", patch(1, "2"));
  // A UPS patch made for another source applies with a warning.
  std::string before = patched({{0, "1"}, {1, "2"}});
  // Hacks apply one on the result of the other, so the third patch is built from the image that
  // already carries "1" and "2". Its stated source checksum is deliberately a different one, which
  // gives the warning while the bytes still come out right.
  std::string after = patched({{0, "1"}, {1, "2"}, {2, "3"}});
  add_hack(r, "Three", make_ups(bytes_of(before), bytes_of(after), 0x12345678), "UPS");
  platform_.choose({out_ / "three.sfc"});
  run(Action::ExportPatchedRom{.rom_id = r.id, .set_id = r.active_set});

  // With several hacks the proposal gives their number in place of their names; the status lists
  // them in the order applied.
  EXPECT_EQ(platform_.requests.at(0).proposed_name, "Game [3 Hacks].sfc");
  EXPECT_EQ(read_text(out_ / "three.sfc"), after);
  EXPECT_TRUE(
      app_.status.starts_with("Patched ROM exported (3 hack(s): One → Two → Three). Note: Three: "))
      << app_.status;
  EXPECT_FALSE(app_.status_is_error);
}

TEST_F(ExportsTest, PatchedRomNeverOverwritesTheRomItself) {
  // A ROM can live in the data folder or be a link to a file elsewhere. Both rounds choose the
  // ROM's own file as the target.
  for (bool link : {false, true}) {
    app_.db.roms.clear();
    Rom& r = add_rom("Game", System::Snes, image, link ? "linked.sfc" : "", link);
    add_hack(r, "One", patch(0, "1"));
    // `own` is resolved the same way as the record: through `link` for a linked ROM, otherwise
    // below the roms folder.
    fs::path own = link ? path_from_utf8(*r.link) : app_.paths.roms_dir / path_from_utf8(r.file);
    platform_.opened.clear();
    platform_.choose({own});
    run(Action::ExportPatchedRom{.rom_id = r.id, .set_id = r.active_set});
    // The refusal must come before the file is opened for writing, or the only copy of the ROM
    // would already be cut short.
    EXPECT_EQ(read_text(own), image) << link;
    EXPECT_EQ(app_.status, same_file_text());
    EXPECT_TRUE(app_.status_is_error);
    EXPECT_TRUE(platform_.opened.empty());
  }
}

TEST_F(ExportsTest, PatchedRomFailuresAreReported) {
  Rom& r = add_rom("Game", System::Snes, image);
  // No ticked hack: the apply error, and no dialog.
  run(Action::ExportPatchedRom{.rom_id = r.id, .set_id = r.active_set});
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(app_.status, "No hack selected. Tick at least one hack.");
  // Patching happens before the dialog, so the user is not asked for a file name when there is
  // nothing to write.
  EXPECT_TRUE(platform_.requests.empty());

  add_hack(r, "One", patch(0, "1"));
  // The parent folders do not exist and the export does not create them, so writing fails after
  // the dialog.
  platform_.choose({out_ / "no" / "such" / "folder.sfc"});
  run(Action::ExportPatchedRom{.rom_id = r.id, .set_id = r.active_set});
  EXPECT_TRUE(app_.status.starts_with("Writing failed: ")) << app_.status;
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(platform_.opened.empty());
}

TEST_F(ExportsTest, OriginalRomKeepsItsBytesAndProposesTheFirstExtension) {
  // A byte-swapped N64 image stored as .v64 is exported as it is, proposed as .z64.
  std::string swapped = "\x37\x80\x40\x12" + std::string(60, 'q');
  Rom& r = add_rom("Mario / 64", System::N64, swapped, "5__mario.v64");
  platform_.choose({out_ / "m.z64"});
  run(Action::ExportOriginalRom{.rom_id = r.id});
  // The stored name ends in .v64, yet the proposal takes the first extension of the filter. "/" in
  // the title turns into "_".
  EXPECT_EQ(platform_.requests.at(0).proposed_name, "Mario _ 64.z64");
  EXPECT_EQ(platform_.requests.at(0).filters.at(0).name, "N64-ROM");
  EXPECT_EQ(read_text(out_ / "m.z64"), swapped);
  EXPECT_EQ(app_.status, "Original ROM exported.");
  EXPECT_EQ(platform_.opened, (std::vector<std::string>{utf8_from_path(out_)}));

  // Onto its own file: refused by the copy.
  platform_.choose({app_.paths.roms_dir / path_from_utf8(r.file)});
  // The bytes are compared again afterwards, because a copy onto itself could empty the file.
  run(Action::ExportOriginalRom{.rom_id = r.id});
  EXPECT_EQ(app_.status, same_file_text());
  EXPECT_EQ(read_text(app_.paths.roms_dir / path_from_utf8(r.file)), swapped);
}

TEST_F(ExportsTest, HackFileOffersOnlyItsFormat) {
  Rom& r = add_rom("Game", System::Snes, image);
  // The content is no valid patch. Exporting a hack copies the stored bytes without parsing them.
  Hack& h = add_hack(r, "Big: Patch", bytes_of("VCD-bytes"), "xdelta");
  platform_.choose({out_ / "p.xdelta"});
  run(Action::ExportHackFile{.rom_id = r.id, .set_id = r.active_set, .hack_id = h.id});
  const DialogRequest& req = platform_.requests.at(0);
  EXPECT_EQ(req.proposed_name, "Big_ Patch.xdelta");
  EXPECT_EQ(req.filters, (std::vector<FileFilter>{{"Patch", {"xdelta"}}}));
  EXPECT_EQ(read_text(out_ / "p.xdelta"), "VCD-bytes");
  EXPECT_EQ(app_.status, "Hack file exported.");

  // A hack id of another set counts as missing: nothing happens.
  run(Action::ExportHackFile{.rom_id = r.id, .set_id = r.active_set + 100, .hack_id = h.id});
  EXPECT_EQ(platform_.requests.size(), 1u);
}

TEST_F(ExportsTest, SaveProposesItsImportedNameAndNeverOverwritesItsSources) {
  Rom& r = add_rom("Game", System::Snes, image);
  SaveGame& s = add_save(r, "Game (USA).srm", "SRAM");
  platform_.choose({out_ / "x.srm"});
  run(Action::ExportSave{.rom_id = r.id, .save_id = s.id});
  const DialogRequest& req = platform_.requests.at(0);
  // The stored file is called "<id>__save.srm"; the proposal uses the name the save was imported
  // under.
  EXPECT_EQ(req.proposed_name, "Game (USA).srm");
  EXPECT_TRUE(req.filters.empty());
  EXPECT_EQ(read_text(out_ / "x.srm"), "SRAM");
  EXPECT_EQ(app_.status, "Save exported.");
  EXPECT_EQ(platform_.opened.size(), 1u);

  // Onto the save's own stored file, or onto the ROM's file: refused, nothing changes.
  for (fs::path target : {app_.paths.saves_dir / path_from_utf8(s.file),
                          app_.paths.roms_dir / path_from_utf8(r.file)}) {
    // Read before the action, so that either target can be compared with its own earlier content.
    std::string before = read_text(target);
    platform_.choose({target});
    run(Action::ExportSave{.rom_id = r.id, .save_id = s.id});
    EXPECT_EQ(app_.status, same_file_text()) << target;
    EXPECT_TRUE(app_.status_is_error);
    EXPECT_EQ(read_text(target), before);
  }
  EXPECT_EQ(platform_.opened.size(), 1u);
}

TEST_F(ExportsTest, ResultCrcIsClearedWhenTheNextComputationFails) {
  Rom& r = add_rom("Game", System::Snes, image);
  Hack& h = add_hack(r, "One", patch(0, "AB"));
  run(Action::ComputeResultCrc{.rom_id = r.id, .set_id = r.active_set});
  // Worked out from the expected bytes, not from the exporter's output, so a wrong patch result
  // cannot confirm itself.
  std::string crc = crc_hex(crc32(bytes_of(patched({{0, "AB"}}))));
  ASSERT_TRUE(app_.result_crc);
  EXPECT_EQ(*app_.result_crc, std::make_pair(r.id, crc));
  EXPECT_EQ(app_.status, "Result CRC calculated: " + crc);
  EXPECT_FALSE(app_.status_is_error);

  // The reference is still valid: no hack was added to the set since. Unticking the sole hack
  // makes the next computation fail.
  h.enabled = false;
  run(Action::ComputeResultCrc{.rom_id = r.id, .set_id = r.active_set});
  EXPECT_EQ(app_.status, "No hack selected. Tick at least one hack.");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_FALSE(app_.result_crc);  // the old value belongs to another choice of hacks
}

// A result computed for one choice of hacks is not shown for another one.
TEST_F(ExportsTest, ResultCrcGoesWhenItsInputsChange) {
  // One change made after the CRC was computed, and whether it must drop the value.
  struct Case {
    const char* what;
    std::function<void(App&, Rom&)> change;
    bool stale;
  };
  // Name and level do not affect the resulting bytes, so they keep the CRC. Swapping the two hacks
  // counts as a change although they touch separate bytes, 0 to 1 and 4 to 5, and would give the
  // same image: the order itself is compared, not the result.
  const Case cases[] = {
      {"nothing", [](App&, Rom&) {}, false},
      {"a hack's name", [](App&, Rom& r) { r.hack_sets[0].hacks[0].name = "Renamed"; }, false},
      {"a hack's level", [](App&, Rom& r) { r.hack_sets[0].hacks[1].level = 2; }, false},
      {"a hack unticked", [](App&, Rom& r) { r.hack_sets[0].hacks[1].enabled = false; }, true},
      {"a hack hidden", [](App&, Rom& r) { r.hack_sets[0].hacks[0].hidden = true; }, true},
      {"the order",
       [](App&, Rom& r) { std::swap(r.hack_sets[0].hacks[0], r.hack_sets[0].hacks[1]); }, true},
      {"the ROM relinked", [](App&, Rom& r) { r.link = "/elsewhere/game.sfc"; }, true},
      {"the copier header choice", [](App& a, Rom&) { a.strip_copier_header = true; }, true},
      {"the ROM removed", [](App& a, Rom&) { a.db.roms.clear(); }, true},
  };
  for (const Case& c : cases) {
    // Rows alter the library and the header option, so both are reset before each round.
    app_.db.roms.clear();
    app_.strip_copier_header = false;
    Rom& r = add_rom("Game", System::Snes, image);
    add_hack(r, "One", patch(0, "AB"));
    add_hack(r, "Two", patch(4, "CD"));
    run(Action::ComputeResultCrc{.rom_id = r.id, .set_id = r.active_set});
    // Without a value to begin with, the rows that expect a drop would pass for no reason.
    ASSERT_TRUE(app_.result_crc) << c.what;
    c.change(app_, r);
    // `r` must not be used from here on, since the last row empties the vector it points into.
    drop_stale_result_crc(app_);
    EXPECT_EQ(!app_.result_crc, c.stale) << c.what;
  }
}

TEST_F(ExportsTest, ResultCrcWithWarnings) {
  Rom& r = add_rom("Game", System::Snes, image);
  std::string after = patched({{5, "Z"}});
  add_hack(r, "U", make_ups(bytes_of(image), bytes_of(after), 1), "UPS");
  run(Action::ComputeResultCrc{.rom_id = r.id, .set_id = r.active_set});
  std::string crc = crc_hex(crc32(bytes_of(after)));
  // The warning is appended to the CRC, not put in its place, and the separate flag marks it while
  // the error flag stays off.
  EXPECT_TRUE(app_.status.starts_with("Result CRC: " + crc + "  (note: U: ")) << app_.status;
  EXPECT_TRUE(app_.status.ends_with(")"));
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_TRUE(app_.status_has_warnings);
}

// The status bar after an export: a success that carries a patch warning in the warning
// colour with the warning mark, a failure in the danger colour, a plain success muted.
TEST_F(ExportsTest, StatusBarColoursAWarningApartFromAnError) {
  // Ids are kept instead of references, because each further add_rom can move the records.
  const uint64_t warned = add_rom("Warned", System::Snes, image).id;
  add_hack(rom(0), "U", make_ups(bytes_of(image), bytes_of(patched({{5, "Z"}})), 1), "UPS");
  const uint64_t plain = add_rom("Plain", System::Snes, image).id;
  add_hack(rom(1), "One", patch(0, "1"));
  const uint64_t failing = add_rom("Nothing ticked", System::Snes, image).id;
  const std::string warning_mark = "\xEE\x86\x93", info_mark = "\xEE\x83\xB9";
  test::UiHarness ui(ImVec2(2400, 100));
  for (bool dark : {true, false}) {
    const Palette& p = palette_for(dark);
    struct Case {
      uint64_t rom_id;
      bool error, warnings;
      std::string mark;
      Color32 colour;
    };
    for (const Case& c :
         {Case{warned, false, true, warning_mark, dark ? WARNING_TEXT_DARK : WARNING_TEXT_LIGHT},
          Case{failing, true, false, warning_mark, p.danger},
          Case{plain, false, false, info_mark, p.text_muted}}) {
      const Rom* r = find_rom(app_.db, c.rom_id);
      // The failing row stops before the dialog, so no answer is queued for it; the other two need
      // one.
      if (!c.error) platform_.choose({out_ / "export.sfc"});
      run(Action::ExportPatchedRom{.rom_id = r->id, .set_id = r->active_set});
      ASSERT_EQ(app_.status_is_error, c.error) << app_.status;
      ASSERT_EQ(app_.status_has_warnings, c.warnings) << app_.status;
      // The theme is global. It is set just before drawing and reset after the frame, so it cannot
      // leak into other tests.
      dark_theme = dark;
      bool coloured = false;
      ui.frame([&] {
        ui.window([&] {
          ImDrawList* dl = ImGui::GetWindowDrawList();
          // Remembering the vertex count limits the colour search to what status_bar itself draws,
          // leaving out the window around it.
          const int from = dl->VtxBuffer.Size;
          status_bar(app_.status, app_.status_is_error, app_.status_has_warnings);
          for (int i = from; i < dl->VtxBuffer.Size; ++i)
            coloured |= dl->VtxBuffer[i].col == to_imgui(c.colour);
        });
      });
      dark_theme = false;
      EXPECT_NE(ui.find(c.mark + app_.status), nullptr) << app_.status;
      EXPECT_TRUE(coloured) << app_.status << " dark " << dark;
    }
  }
}

TEST_F(ExportsTest, MissingRecordsOrACancelChangeNothing) {
  Rom& r = add_rom("Game", System::Snes, image);
  Hack& h = add_hack(r, "One", patch(0, "1"));
  SaveGame& s = add_save(r, "a.srm", "S");
  // Each of these names one id that does not exist, so they must end before a dialog opens.
  const Action missing[] = {
      Action::ExportPatchedRom{.rom_id = 999, .set_id = r.active_set},
      Action::ExportOriginalRom{.rom_id = 999},
      Action::ExportHackFile{.rom_id = r.id, .set_id = r.active_set, .hack_id = 999},
      Action::ExportSave{.rom_id = r.id, .save_id = 999},
      Action::ComputeResultCrc{.rom_id = 999, .set_id = r.active_set},
  };
  // Four requests with valid ids. The CRC computation is left out because it asks for no file.
  const Action cancelled[] = {
      Action::ExportPatchedRom{.rom_id = r.id, .set_id = r.active_set},
      Action::ExportOriginalRom{.rom_id = r.id},
      Action::ExportHackFile{.rom_id = r.id, .set_id = r.active_set, .hack_id = h.id},
      Action::ExportSave{.rom_id = r.id, .save_id = s.id},
  };
  // Taken after the records are added and before the first action. It holds file contents too, so
  // a stray or altered file below the test's root shows up in the comparison.
  Snapshot before = snapshot();
  for (const Action& a : missing) run(a);
  EXPECT_TRUE(platform_.requests.empty());
  for (const Action& a : cancelled) {
    platform_.cancel();
    run(a);
  }
  // One dialog per cancelled action proves that each got as far as asking, and that nothing
  // changed because of the cancel.
  EXPECT_EQ(platform_.requests.size(), 4u);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_TRUE(platform_.opened.empty());
}

}  // namespace
}  // namespace orvel::testing
