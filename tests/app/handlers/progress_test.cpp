// Long actions with the window shell's progress frames standing in: what the frames are shown.
#include "app/handlers/progress.h"

#include <gtest/gtest.h>

#include "app/handlers/handlers_fixture.h"
#include "app/views/status_bar.h"

namespace orvel::testing {
namespace {

// Copy of one reported step that owns its texts, so it can still be read after the draw callback
// has returned.
struct Shown {
  std::string task, item;
  uint64_t done, total, index, count;
};

// Records each reported step in shown_ and counts the done calls, so a test can look at the whole
// run once the action has returned.
class ProgressFrames : public HandlersTest {
 protected:
  void SetUp() override {
    HandlersTest::SetUp();
    ProgressFrameHooks hooks;
    hooks.interval = std::chrono::milliseconds(0);  // every report becomes a frame
    hooks.draw = [this](const ProgressStep& s) {
      shown_.push_back(
          {std::string(s.task), std::string(s.item), s.done, s.total, s.item_index, s.item_count});
    };
    hooks.done = [this] { ++done_; };
    set_progress_frame_hooks(std::move(hooks));
  }
  void TearDown() override {
    // The hooks capture this fixture, so they are taken out before it is destroyed; otherwise a
    // later long action would call into a dead object.
    set_progress_frame_hooks({});
    HandlersTest::TearDown();
  }
  // Suits tests that run one long action: done never falls, total stays fixed from the first step,
  // the last step is full, and the done hook has fired exactly once.
  void expect_monotone_to_the_end() {
    ASSERT_FALSE(shown_.empty());
    for (size_t i = 1; i < shown_.size(); ++i) {
      EXPECT_GE(shown_[i].done, shown_[i - 1].done) << i;
      EXPECT_EQ(shown_[i].total, shown_[0].total) << i;
    }
    EXPECT_EQ(shown_.back().done, shown_.back().total);
    EXPECT_EQ(done_, 1);  // the shell goes back to normal frames once
  }
  bool shown_item(std::string_view item) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [&](const Shown& s) { return s.item == item; });
  }

  std::vector<Shown> shown_;
  int done_ = 0;
};

TEST_F(ProgressFrames, BackupCountsItsFilesUpToTheEnd) {
  add_rom("Secret of Mana", System::Snes, std::string(3 << 20, 'm'), "1__mana.sfc");
  // The save puts db.json on disk, one of the two files counted below.
  ASSERT_TRUE(save_database(app_.paths.db_json, app_.db));
  platform_.choose({out_ / "b.zip"});
  run(Action::CreateBackup{.full = false});
  EXPECT_EQ(app_.status, "Backup created.");
  expect_monotone_to_the_end();
  EXPECT_EQ(shown_.back().task, "Creating the backup");
  EXPECT_EQ(shown_.back().count, 2u);  // db.json and the ROM
  EXPECT_EQ(shown_.back().index, 2u);
}

// Both files share one total: done must not drop back when B.sfc begins, while the index moves
// from 1 to 2.
TEST_F(ProgressFrames, LinkingSeveralFilesCountsThemAndFillsTheBarOnce) {
  const fs::path a = put(src_ / "A.sfc", std::string(2 << 20, 'a'));
  const fs::path b = put(src_ / "B.sfc", std::string(1 << 20, 'b'));
  platform_.choose({a, b});
  run(Action::LinkRoms{});
  EXPECT_EQ(app_.db.roms.size(), 2u);
  expect_monotone_to_the_end();
  EXPECT_EQ(shown_.front().index, 1u);
  EXPECT_EQ(shown_.back().index, 2u);
  EXPECT_EQ(shown_.back().count, 2u);
  EXPECT_TRUE(shown_item("A.sfc"));
  EXPECT_TRUE(shown_item("B.sfc"));
}

TEST_F(ProgressFrames, CopyingALinkedRomInReadsThenWrites) {
  const uint64_t id = add_rom("Linked", System::Snes, std::string(3 << 20, 'l'), "L.sfc", true).id;
  run(Action::CopyLinkedRomIntoDatabase{.rom_id = id});
  EXPECT_FALSE(app_.status_is_error) << app_.status;
  expect_monotone_to_the_end();
  // Half way when the reading ends, the writing follows.
  EXPECT_TRUE(std::any_of(shown_.begin(), shown_.end(),
                          [](const Shown& s) { return s.done * 2 == s.total; }));
}

// Without hooks BusyWork hands out empty callbacks, which test as false, both for plain progress
// and for item 1 of 2.
TEST_F(ProgressFrames, NoShellNoFramesAndNoCallback) {
  set_progress_frame_hooks({});
  BusyWork busy;
  EXPECT_FALSE(busy.progress());
  EXPECT_FALSE(busy.item(1, 2));
}

TEST(ProgressText, NamesTheTaskTheFileTheCountAndTheShare) {
  struct Case {
    bool english;
    ProgressStep step;
    bool closing;
    const char* text;
  };
  // The share is a whole percentage held at 100: 50 of 200 gives 25 %, 1 of 3 gives 33 %, 5 of 4
  // gives 100 %. A total of 0 leaves the share out, an empty item leaves its colon out, and the
  // count is missing for 1 of 1 and 0 of 0.
  const Case cases[] = {
      {false,
       {"Backup wird erstellt", "roms/1__a.sfc", 50, 200, 3, 12},
       false,
       "Backup wird erstellt: roms/1__a.sfc (3 von 12) – 25 %"},
      {true,
       {"Creating the backup", "roms/1__a.sfc", 200, 200, 12, 12},
       false,
       "Creating the backup: roms/1__a.sfc (12 of 12) – 100 %"},
      {true, {"Linking the ROM", "A.sfc", 0, 0, 1, 1}, false, "Linking the ROM: A.sfc"},
      {false,
       {"Hacks werden angewendet", "", 1, 3, 0, 0},
       true,
       "Hacks werden angewendet – 33 %  •  Orvel wird beendet, sobald das fertig ist."},
      {true,
       {"Restoring the backup", "", 5, 4, 0, 0},
       true,
       "Restoring the backup – 100 %  •  Orvel closes once this is done."},
  };
  for (const Case& c : cases) {
    lang_english = c.english;
    EXPECT_EQ(progress_text(c.step, c.closing), c.text);
  }
  lang_english = false;
}

}  // namespace
}  // namespace orvel::testing
