/*
 * Checks how a ROM is started in an emulator, either as its original file or, with its ticked
 * hacks, as a patched copy in tmp_dir that is deleted once the emulator has ended. The emulator is
 * a small recording program that writes down its arguments, which the tests read back to see what
 * was started. The number in the name of a copy comes from test_counter, which keeps counting
 * across starts, so the tests read it first and compare relative to that value.
 */
#include "app/handlers/test_start.h"

#include <gtest/gtest.h>

#include "app/handlers/handlers_fixture.h"
#include "core/utf8path.h"
#include "helpers/recording_emulator.h"
#include "library/patch_builders.h"

namespace orvel::testing {
namespace {

// The name comes from the ROM's title and the extension from its stored file, so "a/b:c" with
// number 3 and "x.SFC" gives "a_b_c__test3.SFC". Only the part after the last dot is an extension:
// "a.tar.gz" gives ".gz". The é in "Pokémon" takes two bytes in UTF-8 but becomes a single
// underscore.
TEST(TestCopyName, Table) {
  struct Case {
    const char* rom_name;
    uint64_t n;
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {"Zelda", 0, "7__zelda.sfc", "Zelda__test0.sfc"},
      {"a/b:c", 3, "x.SFC", "a_b_c__test3.SFC"},  // case of the extension kept
      {"Mario", 1, "5__mario.v64", "Mario__test1.v64"},
      {"NoExt", 2, "rom", "NoExt__test2"},
      {"Dot", 2, ".hidden", "Dot__test2"},  // a leading dot starts no extension
      {"Two", 4, "a.tar.gz", "Two__test4.gz"},
      {"Pokémon", 5, "p.gb", "Pok_mon__test5.gb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test_copy_name(c.rom_name, c.n, test_copy_extension(c.file)), c.expected) << c.file;
  // The byte 0xff occurs in no valid UTF-8, so this name yields no extension at all.
  EXPECT_FALSE(test_copy_extension("bad.\xff"));
}

class TestStart : public HandlersTest {
 protected:
  // Members are destroyed only after TearDown has finished, which would be too late here, hence
  // the explicit reset.
  void TearDown() override {
    emulator_.reset();  // ended before its folder goes
    HandlersTest::TearDown();
  }
  // A recording emulator in the library.
  Emulator& add_recording_emulator(std::string args = "--fullscreen {rom}",
                                   test::RecordingEmulator::Options options = {}) {
    // Replaces any earlier recording emulator, so a test has one at a time. The returned entry is
    // a reference into the list and holds only until another emulator is added.
    emulator_.emplace(root_ / "emu", options);
    Emulator e;
    e.id = draw_id(app_.db);
    e.name = "Snes9x";
    e.path = utf8_from_path(emulator_->program());
    e.args = std::move(args);
    app_.db.emulators.push_back(e);
    return app_.db.emulators.back();
  }
  // The arguments the emulator was started with, once it has written them.
  std::vector<std::string> recorded_args() {
    // Without a record the result is empty, so a test fails on the number of arguments; it must
    // check that number before it indexes them.
    auto record = emulator_->take_record();
    return record ? record->args : std::vector<std::string>{};
  }
  // Empty until add_recording_emulator() is called. recorded_args() and the tests dereference it,
  // so that call has to come first.
  std::optional<test::RecordingEmulator> emulator_;
};

TEST_F(TestStart, WithHacksStartsATemporaryCopyThatGoesAwayAfterwards) {
  std::string image(1024, 'x');
  Rom& r = add_rom("Super: Game", System::Snes, image, "3__game.sfc");
  add_hack(r, "One", make_ips({Edit{0, bytes_of("PATCHED")}}));
  Emulator& e = add_recording_emulator();

  // Read before the start, because the request advances the counter and the copy carries the value
  // from before.
  uint64_t n = test_counter.load();
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_EQ(app_.status, "Test start (with hack) in Snes9x …");
  EXPECT_FALSE(app_.status_is_error);
  // The colon becomes an underscore and the blank stays, while the extension comes from
  // "3__game.sfc".
  fs::path copy = app_.paths.tmp_dir / ("Super_ Game__test" + std::to_string(n) + ".sfc");
  // Waits for the emulator's record, so the check for the deleted copy below comes after a real
  // start and cannot pass merely because no copy was made yet.
  auto args = recorded_args();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "--fullscreen");
  EXPECT_EQ(args[1], utf8_from_path(fs::absolute(copy)));
  // The copy held the patched bytes and is deleted once the emulator has ended.
  EXPECT_TRUE(eventually([&] { return !fs::exists(copy); }));
  EXPECT_EQ(test_counter.load(), n + 1);

  // The next start takes the next number.
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});
  args = recorded_args();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_TRUE(args[1].ends_with("Super_ Game__test" + std::to_string(n + 1) + ".sfc"));
  EXPECT_EQ(test_counter.load(), n + 2);
}

TEST_F(TestStart, TheCopyHoldsThePatchedBytes) {
  // An emulator that keeps a copy of the file it is given.
  Emulator& e = add_recording_emulator("{rom}", {.keep = true});
  std::string image(1024, 'x');
  Rom& r = add_rom("G", System::Snes, image);
  add_hack(r, "One", make_ips({Edit{4, bytes_of("ZZ")}}));
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});
  // The edit replaces bytes 4 and 5 in place, so the length stays 1024 and the rest is unchanged.
  std::string expected = image;
  expected.replace(4, 2, "ZZ");
  EXPECT_EQ(emulator_->kept(), expected);
}

TEST_F(TestStart, TheCounterAdvancesOnlyAfterASuccessfulApply) {
  Rom& r = add_rom("Game", System::Snes, std::string(1024, 'x'));
  Emulator& e = add_recording_emulator();
  uint64_t n = test_counter.load();
  // The ROM has no hack at all, so the request ends with an error before a number is used up or a
  // file is written.
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});  // no ticked hack
  EXPECT_EQ(app_.status, "No hack selected. Tick at least one hack.");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(test_counter.load(), n);
  EXPECT_TRUE(fs::is_empty(app_.paths.tmp_dir));
}

TEST_F(TestStart, OriginalStartsTheRomFile) {
  Rom& r = add_rom("Game", System::Snes, std::string(64, 'x'), "4__game.sfc");
  Emulator& e = add_recording_emulator("{rom}");
  run(Action::LaunchOriginal{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_EQ(app_.status, "Original started in Snes9x.");
  // The original is started straight from roms_dir under its stored name, with no copy in between.
  EXPECT_EQ(recorded_args(), (std::vector<std::string>{utf8_from_path(
                                 fs::absolute(app_.paths.roms_dir / "4__game.sfc"))}));
}

TEST_F(TestStart, AMissingLinkedFile) {
  Rom& r = add_rom("Game", System::Snes, std::string(64, 'x'), "gone.sfc", true);
  add_hack(r, "One", make_ips({Edit{0, bytes_of("A")}}));
  // The entry keeps its link but the file behind it is gone. The two ways to start report this
  // with different texts.
  fs::remove(path_from_utf8(*r.link));
  Emulator& e = add_recording_emulator();
  run(Action::LaunchOriginal{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_EQ(app_.status, "Original ROM/link not found.");
  EXPECT_TRUE(app_.status_is_error);
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_TRUE(app_.status.starts_with("Linked ROM not found: ")) << app_.status;

  // A folder in place of the file is no ROM either.
  fs::create_directories(path_from_utf8(*r.link));
  run(Action::LaunchOriginal{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_EQ(app_.status, "Original ROM/link not found.");
}

TEST_F(TestStart, AMissingEmulatorOrRomDoesNothing) {
  Rom& r = add_rom("Game", System::Snes, std::string(64, 'x'));
  // With a hack in place, the second request can be stopped only by the missing ROM, not by the
  // lack of a ticked hack.
  add_hack(r, "One", make_ips({Edit{0, bytes_of("A")}}));
  Emulator& e = add_recording_emulator();
  uint64_t n = test_counter.load();
  // Compared as a whole, so the test notices a change anywhere in what the snapshot covers.
  Snapshot before = snapshot();
  run(Action::LaunchOriginal{.emulator_id = e.id + 100, .rom_id = r.id});
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id + 100});
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(test_counter.load(), n);
}

TEST_F(TestStart, AnEmulatorFileThatIsGoneIsReported) {
  Rom& r = add_rom("Game", System::Snes, std::string(64, 'x'));
  add_hack(r, "One", make_ips({Edit{0, bytes_of("A")}}));
  Emulator& e = add_recording_emulator();
  // Only the file goes; the entry in the library stays and still points to it.
  fs::remove(emulator_->program());
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_EQ(app_.status, "The linked emulator file is missing.");
  EXPECT_TRUE(app_.status_is_error);
}

// Neither a missing program nor one that cannot be started leaves a patched copy in "tmp".
TEST_F(TestStart, AFailedStartLeavesNoTestCopy) {
  Rom& r = add_rom("Game", System::Snes, std::string(64, 'x'));
  add_hack(r, "One", make_ips({Edit{0, bytes_of("A")}}));
  Emulator& e = add_recording_emulator();
  // Iterating over a missing directory throws, so the folder must exist even if no start ever
  // creates it.
  fs::create_directories(app_.paths.tmp_dir);
  auto tmp_entries = [&] {
    return std::distance(fs::directory_iterator(app_.paths.tmp_dir), fs::directory_iterator());
  };

  // The file still exists, so the check for a missing program passes and the failure comes from
  // the start itself. The message therefore ends with the system's reason.
  emulator_->make_unstartable();  // there, but no program the system starts
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_EQ(app_.status, "Could not start the emulator: " + test::unstartable_program_reason(emulator_->file_name()));
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(tmp_entries(), 0);

  fs::remove(emulator_->program());
  // Read only now, so the count does not depend on whether the failed start above used up a
  // number.
  const uint64_t n = test_counter.load();
  run(Action::LaunchWithHacks{.emulator_id = e.id, .rom_id = r.id});
  EXPECT_EQ(app_.status, "The linked emulator file is missing.");
  EXPECT_EQ(tmp_entries(), 0);
  EXPECT_EQ(test_counter.load(), n);  // nothing was patched for it
}

}  // namespace
}  // namespace orvel::testing
