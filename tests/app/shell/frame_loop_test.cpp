/*
 * Drives the shell's frame step without a real window and checks what it leaves behind in App, the
 * action list, the fake backends and the files on disk. A test sets fields of App, draws through
 * the harness or calls one step directly, and reads the fields back. frame_update with an action
 * list only collects the actions there, while the form without one runs them at the end of the
 * frame. Decoding and file checks happen on worker threads, so the tests call wait_idle between
 * two steps to make the result of the first visible to the second. Steps that depend on time
 * mostly take it as an argument, which lets a test pass a one-second rest without sleeping.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/exit.h"
#include "app/shell/frame.h"
#include "app/shell/frame_caches.h"
#include "app/views/view_covers.h"
#include "core/image.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/fake_platform.h"
#include "helpers/pe_builder.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "library/store.h"
#include "ui/harness.h"
#include "ui/style.h"

namespace orvel {
namespace {

Rom rom(uint64_t id, std::string name, System sys = System::Snes) {
  Rom r;
  r.id = id;
  r.system = sys;
  r.name = std::move(name);
  return r;
}

// The member initialiser runs before the constructor body, so `saved` takes the old language
// before it is overwritten. Keep it that way round, or the destructor would restore the test's own
// value.
struct LangGuard {
  bool saved = lang_english;
  explicit LangGuard(bool english) { lang_english = english; }
  ~LangGuard() { lang_english = saved; }
};

// A data folder on disk with its folders, for the steps that read covers or save db.json.
struct Library {
  // Declared before `app` and so destroyed after it: the folder is still there while App's members
  // go.
  test::TempDir dir{"frame"};
  App app;
  // Makes the folders but no db.json, so a test can take the existence of that file as proof that
  // a save happened.
  Library() {
    app.paths = make_data_paths(dir / "RomDatenbank");
    for (const auto& p : {app.paths.roms_dir, app.paths.covers_dir})
      std::filesystem::create_directories(p);
  }
  // The name is the one a record holds in `cover`. The string is built from a pair of iterators,
  // so zero bytes inside the image survive.
  void write_cover(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::write_text(app.paths.covers_dir / path_from_utf8(name),
                     std::string(bytes.begin(), bytes.end()));
  }
};

// The close button in the title bar of the window whose id ends in `id`.
bool click_close_button(test::UiHarness& ui, const char* title_and_id,
                        const std::function<void()>& draw) {
  // ImGui hashes a name with ### from that mark on, so the id finds the window whatever title
  // stands before it. The window must have been drawn before; otherwise this is null and the
  // caller gets false.
  ImGuiWindow* w = ImGui::FindWindowByName(title_and_id);
  if (!w) return false;
  const ImGuiStyle& s = ImGui::GetStyle();
  const float size = ImGui::GetFontSize();
  // Aims at the middle of a square of the font's size, one frame padding in from the top right
  // corner. With a window at x 100, 400 wide, padding 4 and font size 13, x is 100 + 400 - 4 - 6.5
  // = 489.5.
  ui.click_at(ImVec2(w->Pos.x + w->Size.x - s.FramePadding.x - size * 0.5f,
                     w->Pos.y + s.FramePadding.y + size * 0.5f),
              draw);
  // True means that the click was sent. Whether the window closed is for the caller to check.
  return true;
}

// Brings a drop and a button click into the same frame. The drop has to come first in the list,
// although the click belongs to a widget drawn in that frame.
TEST(FrameLoop, DroppedPathsQueueBeforeTheFramesWidgets) {
  test::UiHarness ui;
  App app;
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };
  // The button's rectangle is known only after a frame has drawn it.
  ui.frame(draw);
  const RecordedItem* import = ui.find("ROM importieren");
  ASSERT_NE(import, nullptr);
  ui.move_mouse(ImVec2((import->min.x + import->max.x) / 2, (import->min.y + import->max.y) / 2));
  ui.frame(draw);
  // The press gets a frame of its own, because a button reports its click on release, after it was
  // held in an earlier frame.
  ui.set_mouse_down(true);
  ui.frame(draw);
  ui.set_mouse_down(false);
  frame.dropped = {"/r/game.sfc", "", "/p/fix.bps"};  // dropped in the frame of the click
  ui.frame(draw);
  ASSERT_EQ(actions.size(), 2u);
  // The empty path is left out, and the other two travel in one action in the order they were
  // dropped.
  EXPECT_EQ(actions[0], Action(Action::ImportPaths{{"/r/game.sfc", "/p/fix.bps"}}));
  EXPECT_EQ(actions[1], Action(Action::ImportRoms{}));
  EXPECT_TRUE(frame.dropped.empty());
  // The list is not cleared here, so an unchanged size shows that this frame added nothing.
  ui.frame(draw);
  EXPECT_EQ(actions.size(), 2u) << "a drop is queued once";
}

// `notes_buf` holds the text being edited and `notes_rom` says whose it is. The commit has to go
// by `notes_rom`, as `selected` already names the next ROM when the frame sees the change.
TEST(FrameLoop, ASelectionChangeCommitsDirtyNotesOnce) {
  Library lib;
  App& app = lib.app;
  Rom a = rom(1, "A");
  a.notes = "old";
  Rom b = rom(2, "B");
  b.notes = "notes of B";
  app.db.roms = {a, b};
  test::UiHarness ui;
  Frame frame;
  auto draw = [&] { frame_update(app, frame); };

  app.selected = 1;
  ui.frame(draw);
  EXPECT_EQ(app.notes_buf, "old");
  EXPECT_EQ(app.notes_rom, 1u);
  EXPECT_FALSE(std::filesystem::exists(app.paths.db_json)) << "nothing to store yet";

  // The state typing would leave, with the selection moved before the next frame. The text must
  // land in ROM 1, and only then may the buffer take the notes of ROM 2.
  app.notes_buf = "edited";
  app.notes_dirty = true;
  app.selected = 2;
  ui.frame(draw);
  EXPECT_EQ(app.db.roms[0].notes, "edited");
  ASSERT_TRUE(std::filesystem::exists(app.paths.db_json));
  EXPECT_NE(test::read_text(app.paths.db_json).find("\"edited\""), std::string::npos);
  EXPECT_EQ(app.notes_buf, "notes of B");
  EXPECT_EQ(app.notes_rom, 2u);
  EXPECT_FALSE(app.notes_dirty);

  // With the file gone, a second save would show itself by creating it again.
  std::filesystem::remove(app.paths.db_json);
  ui.frame(draw);
  EXPECT_FALSE(std::filesystem::exists(app.paths.db_json)) << "committed once only";
}

// Calls follow_selection directly, without drawing. It acts when `selected` differs from
// `prev_selected`, so a choice made by hand lasts as long as the same ROM stays selected.
TEST(FrameLoop, ASelectionChangeResetsThePerRomState) {
  App app;
  Rom a = rom(1, "A");
  a.has_copier_header = true;
  app.db.roms = {a, rom(2, "B")};

  app.selected = 1;
  follow_selection(app);
  EXPECT_TRUE(app.strip_copier_header);
  app.strip_copier_header = false;  // unticked by hand
  follow_selection(app);            // same ROM: no change
  EXPECT_FALSE(app.strip_copier_header);

  // Fills the state of half-finished edits. The ids need not exist, since the test only looks at
  // whether the fields are emptied.
  app.renaming_title = app.editing_category = true;
  app.editing_hack = app.renaming_set = app.renaming_attachment = app.editing_save = 9;
  app.confirm_delete_set = std::pair<uint64_t, uint64_t>{1, 3};
  app.confirm_delete = 4;
  app.confirm_delete_rom = 1;
  app.expected_crc_buf = app.expected_result_crc_buf = "1234ABCD";
  app.result_crc = std::pair<uint64_t, std::string>{1, "1234ABCD"};
  app.hack_name_buf = "kept";
  app.selected = 2;
  follow_selection(app);
  EXPECT_FALSE(app.strip_copier_header);
  EXPECT_FALSE(app.renaming_title || app.editing_category);
  EXPECT_FALSE(app.editing_hack || app.renaming_set || app.renaming_attachment ||
               app.editing_save || app.confirm_delete_set || app.result_crc);
  EXPECT_TRUE(app.expected_crc_buf.empty() && app.expected_result_crc_buf.empty());
  // These three outlive the change of selection, unlike `confirm_delete_set`, which is cleared
  // with the open edits.
  EXPECT_EQ(app.confirm_delete, 4u);
  EXPECT_EQ(app.confirm_delete_rom, 1u);
  EXPECT_EQ(app.hack_name_buf, "kept");

  app.selected = 1;
  follow_selection(app);
  EXPECT_TRUE(app.strip_copier_header) << "ticked again on the way back";

  // An id that names no ROM loads nothing; the notes stay.
  app.notes_buf = "buffer";
  app.notes_dirty = true;
  app.selected = 77;
  follow_selection(app);
  EXPECT_EQ(app.notes_buf, "buffer");
  EXPECT_EQ(app.notes_rom, 1u);
  EXPECT_FALSE(app.notes_dirty);
  // The unknown id is recorded all the same, while `notes_rom` goes on naming ROM 1 as the owner
  // of the buffer.
  EXPECT_EQ(app.prev_selected, 77u);

  // No selection differs from an unknown id: here the buffer is emptied and loses its owner.
  app.selected.reset();
  follow_selection(app);
  EXPECT_TRUE(app.notes_buf.empty());
  EXPECT_FALSE(app.notes_rom || app.prev_selected || app.notes_dirty);
}

// update_detail_cover does not wait for the decoder. One call asks for the picture and a later one
// picks it up, so a single call after a change is not enough to see the new cover.
TEST(FrameLoop, DetailCoverFollowsTheSelectionAndRetriesBrokenFilesSlowly) {
  Library lib;
  App& app = lib.app;
  test::UiHarness ui;  // provides the stand-in texture backend
  Rom a = rom(5, "A");
  a.cover = "5.png";
  app.db.roms = {a, rom(6, "B"), rom(7, "C")};
  app.db.roms[2].cover = "7.png";
  lib.write_cover("5.png", test::png_rgba(4, 2, 200, 10, 10));
  lib.write_cover("7.png", test::png_rgba(3000, 1500, 1, 2, 3));
  const auto t0 = FrameClock::now();
  // Two frames with the decoder's work done in between.
  auto frames = [&](FrameClock::time_point at) {
    update_detail_cover(app, at);
    detail_covers(app).decoder().wait_idle();
    update_detail_cover(app, at);
  };

  app.selected = 5;
  update_detail_cover(app, t0);
  EXPECT_FALSE(app.detail_cover) << "decoded off the frame";
  detail_covers(app).decoder().wait_idle();
  update_detail_cover(app, t0);
  ASSERT_TRUE(app.detail_cover);
  EXPECT_EQ(app.detail_cover->rom_id, 5u);
  EXPECT_EQ(app.detail_cover->texture->name(), "cover-5");
  EXPECT_EQ(app.detail_cover->texture->width(), 4u) << "a small cover is not scaled";
  const Texture first = app.detail_cover->texture;
  frames(t0);
  EXPECT_EQ(app.detail_cover->texture, first) << "made once per ROM and cover file";

  app.selected = 99;  // names no ROM: unchanged
  frames(t0);
  EXPECT_TRUE(app.detail_cover);
  app.selected = 6;  // no cover
  frames(t0);
  EXPECT_FALSE(app.detail_cover);
  app.selected = 7;  // scaled to what the panel shows at most
  frames(t0);
  ASSERT_TRUE(app.detail_cover);
  // The 3000 by 1500 picture is cut to a width of 1024 and keeps its shape: 1500 * 1024 / 3000 =
  // 512.
  EXPECT_EQ(app.detail_cover->texture->width(), 1024u);
  EXPECT_EQ(app.detail_cover->texture->height(), 512u);

  // A cover file that is gone gives no texture, and is looked for again a second later.
  app.selected = 5;
  app.db.roms[0].cover = "missing.png";
  frames(t0);
  // The panel showed ROM 7 just before, so this picture comes from what is remembered for ROM 5,
  // not from what was last on screen.
  EXPECT_EQ(app.detail_cover->file, "5.png") << "the older picture stands in";
  lib.write_cover("missing.png", test::png_rgba(2, 2, 1, 2, 3));
  // The file exists by now, but the failure at t0 is only 500 ms old, so the old picture stays. At
  // 1100 ms the rest is over and the file is read.
  frames(t0 + std::chrono::milliseconds(500));
  EXPECT_EQ(app.detail_cover->file, "5.png");
  frames(t0 + std::chrono::milliseconds(1100));
  ASSERT_TRUE(app.detail_cover);
  EXPECT_EQ(app.detail_cover->file, "missing.png");

  app.selected.reset();
  frames(t0);
  EXPECT_FALSE(app.detail_cover);
}

TEST(FrameLoop, ThumbnailsOfListedRows) {
  Library lib;
  App& app = lib.app;
  test::UiHarness ui;
  Rom a = rom(1, "A");
  a.cover = "1.png";
  app.db.roms = {a};
  lib.write_cover("1.png", test::png_rgba(32, 16, 9, 9, 9));
  const auto t0 = FrameClock::now();
  // Two list frames with the decoder's work done in between.
  auto thumbnail = [&](FrameClock::time_point at) {
    // A row asks for its thumbnail between begin_frame and end_frame. The wait comes after
    // end_frame, so the second pass finds the work of the first done, and its pointer is the one
    // returned.
    ViewCovers& covers = list_covers(app);
    const Texture* t = nullptr;
    for (int i = 0; i < 2; ++i) {
      covers.begin_frame(app, at);
      t = row_thumbnail(app, app.db.roms[0], at);
      covers.end_frame(app);
      covers.decoder().wait_idle();
    }
    return t;
  };

  const Texture* t = thumbnail(t0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ((*t)->name(), "thumb-1");
  // Thumbnails are scaled up as well as down: 32 by 16 becomes 96 by 48, three times the size. The
  // detail cover leaves a small picture as it is.
  EXPECT_EQ((*t)->width(), 96u);
  EXPECT_EQ((*t)->height(), 48u);
  // The fake backend records uploads, so an unchanged count after two more list frames means that
  // no texture was made again.
  const size_t uploads = test::fake_textures().uploaded.size();
  thumbnail(t0);
  EXPECT_EQ(test::fake_textures().uploaded.size(), uploads) << "decoded once";

  // Another cover file that cannot be read keeps the old thumbnail for now.
  app.db.roms[0].cover = "broken.png";
  // The file exists but its three bytes are no image, so it is the decoding that fails.
  lib.write_cover("broken.png", {1, 2, 3});
  t = thumbnail(t0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(app.thumb_textures.at(1).file, "1.png");

  // A removed cover loses its thumbnail in the next frame the row is listed.
  app.db.roms[0].cover.clear();
  // Pruning looks at the rows it is given. ROM 1 has no cover any more, yet its thumbnail stays
  // until its own row is in the list.
  ListEntry other = ListEntry::row(7);
  prune_thumbnails(app, std::span<const ListEntry>(&other, 1));
  EXPECT_TRUE(app.thumb_textures.contains(1)) << "not listed: kept";
  ListEntry row = ListEntry::row(1);
  prune_thumbnails(app, std::span<const ListEntry>(&row, 1));
  EXPECT_FALSE(app.thumb_textures.contains(1));
}

// Covers are stored under the ROM's id, so a new cover often has the old, broken file's name.
// The frame after it was set must show it: an idle window draws no frame once the broken
// file's rest is over.
TEST(FrameLoop, ACoverSetOverABrokenOneShowsInTheNextFrame) {
  // Goes through the real cover action and whole frames, because the failure is remembered in two
  // places, the detail cover and the list, and both have to forget it.
  Library lib;
  App& app = lib.app;
  test::UiHarness ui;
  test::FakePlatform platform;
  Rom a = rom(5, "A");
  a.cover = "5.png";
  app.db.roms = {a};
  lib.write_cover("5.png", {1, 2, 3});
  app.selected = 5;
  Frame frame;
  frame.platform = &platform;
  // A frame, and another once the decoders are done.
  auto draw = [&] {
    ui.frame([&] { frame_update(app, frame); });
    detail_covers(app).decoder().wait_idle();
    list_covers(app).decoder().wait_idle();
    ui.frame([&] { frame_update(app, frame); });
  };
  // Lets both decoders fail on the three bytes, which starts the rest of 5.png. The two assertions
  // make sure that the test begins from there.
  draw();
  ASSERT_FALSE(app.detail_cover);
  ASSERT_FALSE(app.thumb_textures.contains(5));

  const std::filesystem::path chosen = lib.dir / "new.png";
  test::write_text(chosen, [] {
    const std::vector<uint8_t> png = test::png_rgba(8, 8, 1, 2, 3);
    return std::string(png.begin(), png.end());
  }());
  // The answer the fake platform gives when the action asks for a file.
  platform.choose({chosen});
  ActionList actions = {Action::SetCoverFromFile{.rom_id = 5}};
  run_frame_actions(app, actions, platform);
  // The new picture has taken the broken file's name, so a comparison of names cannot tell that
  // the cover changed.
  ASSERT_EQ(app.db.roms[0].cover, "5.png");

  draw();
  ASSERT_TRUE(app.detail_cover) << "the detail cover waited for the broken file's rest";
  EXPECT_EQ(app.detail_cover->texture->width(), 8u);
  EXPECT_TRUE(app.thumb_textures.contains(5)) << "the list thumbnail waited likewise";
}

// linked_file_present answers at once from the last known result and leaves the disk to the
// checker's thread. A change on disk therefore shows one call after the query that found it.
TEST(FrameLoop, LinkedFilesAreCheckedOncePerSecondOffTheFrame) {
  Library lib;
  App& app = lib.app;
  FileCheckCache& checks = frame_caches(app).links;
  const std::filesystem::path file = lib.dir / "linked.sfc";
  test::write_text(file, "x");
  Rom a = rom(1, "A");
  a.link = utf8_from_path(file);
  const auto t0 = FrameClock::now();
  const auto ms = [&](int n) { return t0 + std::chrono::milliseconds(n); };

  EXPECT_TRUE(linked_file_present(app, a, t0));
  checks.wait_idle();
  EXPECT_TRUE(linked_file_present(app, a, t0));
  std::filesystem::remove(file);
  EXPECT_TRUE(linked_file_present(app, a, ms(900))) << "the answer is trusted for a second";
  // Had the call at 900 ms queued a query, it would be finished after this wait and the next
  // answer would be false.
  checks.wait_idle();
  EXPECT_TRUE(linked_file_present(app, a, ms(900)));
  // The limit itself counts as over: 900 ms keeps the answer, 1000 ms asks again. This call still
  // returns the old true, and the one after the wait returns false.
  EXPECT_TRUE(linked_file_present(app, a, ms(1000))) << "asked again; the old answer meanwhile";
  checks.wait_idle();
  EXPECT_FALSE(linked_file_present(app, a, ms(1000)));

  Rom b = rom(2, "B");
  b.link = utf8_from_path(lib.dir / "gone.sfc");
  EXPECT_TRUE(linked_file_present(app, b, t0)) << "present until the first answer";
  checks.wait_idle();
  EXPECT_FALSE(linked_file_present(app, b, t0));
  test::write_text(lib.dir / "other.sfc", "y");
  b.link = utf8_from_path(lib.dir / "other.sfc");  // another path is asked at once
  // One millisecond is far inside the rest, so it is the changed path that brings on the new
  // query.
  linked_file_present(app, b, ms(1));
  checks.wait_idle();
  EXPECT_TRUE(linked_file_present(app, b, ms(2)));
}

// A query that never returns (a hung network mount) stops neither the caller nor the
// destruction of the cache.
TEST(FrameLoop, AHangingFileCheckDoesNotStopTheFrame) {
  // Shared, because the query keeps its own copy: its thread may still be reading the flag after
  // the cache is gone.
  auto release = std::make_shared<std::atomic<bool>>(false);
  {
    // The inner block destroys the cache while the query still hangs. A destructor that waited for
    // the thread would block here, as the flag is set only after the block.
    FileCheckCache checks;
    const auto t0 = FrameClock::now();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(checks.present(1, "/net/hung.sfc", t0, [release] {
      while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    }));
    // Five seconds is well past the rest, so only the unfinished first query keeps this one from
    // being asked.
    EXPECT_TRUE(checks.present(1, "/net/hung.sfc", t0 + std::chrono::seconds(5), [] {
      return false;
    })) << "no second query while the first hangs";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  }
  // Lets the hanging thread leave its loop.
  release->store(true);
}

// Holds the checker's thread in a query until released.
struct HeldChecker {
  // The held query owns a copy of this pointer, so the use count also tells whether that query has
  // been destroyed.
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  void hold(FileCheckCache& checks, FrameClock::time_point now) {
    // The id 999 stays clear of the ROM ids in these tests. Queries run one after another on the
    // checker's thread, so whatever is queued after this one waits until `release` is set.
    checks.present(999, "/held", now, [r = release] {
      while (!r->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    });
  }
};

// A row's check runs later on the checker's thread; meanwhile an import grows the ROM list,
// which moves every record and frees the old ones. The check must not read the record.
TEST(FrameLoop, ALinkCheckQueuedBeforeTheRomListGrowsReadsNoFreedRecord) {
  Library lib;
  App& app = lib.app;
  FileCheckCache& checks = frame_caches(app).links;
  const auto t0 = FrameClock::now();
  Rom a = rom(1, "A");
  a.link = utf8_from_path(lib.dir / "gone.sfc");
  app.db.roms = {a};
  HeldChecker held;
  held.hold(checks, t0);
  // Passes the record inside the vector, not the local copy, since that is the one the growth
  // below moves away.
  EXPECT_TRUE(linked_file_present(app, app.db.roms[0], t0));  // queued behind the held query
  // Adds ROMs until the capacity changes, the sign that the vector has moved to new storage. With
  // a capacity of 1, the first push, ROM 2, is enough.
  for (const size_t cap = app.db.roms.capacity(); app.db.roms.capacity() == cap;)
    app.db.roms.push_back(rom(app.db.roms.size() + 1, "B"));
  // Released only after the growth; earlier, the queued check could run while the old record was
  // still alive.
  held.release->store(true);
  checks.wait_idle();
  EXPECT_FALSE(linked_file_present(app, app.db.roms[0], t0));
}

// The exit hook stops the checker: queries not yet asked go with what they own, the one under
// way is waited for, and nothing is asked afterwards.
TEST(FrameLoop, TheExitHookStopsAndJoinsTheFileChecker) {
  App app;
  FileCheckCache& checks = frame_caches(app).links;
  const auto t0 = FrameClock::now();
  HeldChecker held;
  held.hold(checks, t0);
  // Counts owners: the queued query holds the second reference, so a count of 1 means that the
  // query is gone.
  auto owned = std::make_shared<int>(0);
  checks.present(1, "/a", t0, [owned] { return true; });
  // The hook blocks until the held query ends, so the release has to come from another thread. The
  // delay gives the hook time to start waiting first.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held.release->store(true);
  });
  exit_cleanup(app, nullptr);
  releaser.join();
  EXPECT_EQ(owned.use_count(), 1) << "the waiting query was dropped";
  EXPECT_EQ(held.release.use_count(), 1) << "the running query finished before the hook returned";
  // The callable passed in dies with this statement, so a count of 1 shows that the stopped
  // checker kept no copy.
  checks.present(2, "/b", t0, [owned] { return true; });
  EXPECT_EQ(owned.use_count(), 1) << "nothing is queued after the stop";
  checks.wait_idle();
}

// The ROMs go in as Ps1, Md, Md, Snes and come out in the window's order. A system without ROMs,
// such as Gb here, gets no entry.
TEST(FrameLoop, DatStatisticsPerSystemInWindowOrder) {
  App app;
  Rom a = rom(1, "a", System::Ps1);
  a.crc32 = "11111111";
  Rom b = rom(2, "b", System::Md);
  b.crc32 = "22222222";
  Rom c = rom(3, "c", System::Md);
  c.crc32 = "33333333";
  c.raw_crc32 = "44444444";
  Rom d = rom(4, "d", System::Snes);
  app.db.roms = {a, b, c, d};
  // The index is keyed by number and the records hold hex text: "22222222" matches 0x22222222. ROM
  // c is found through `raw_crc32` alone, so Md has 2 matches of 2. ROM d has no checksum and
  // still counts towards the total for Snes.
  app.dat_index.insert(0x22222222, "Game B");
  app.dat_index.insert(0x44444444, "Game C");
  EXPECT_EQ(
      dat_system_stats(app),
      (std::vector<DatSystemStat>{{System::Snes, 1, 0}, {System::Md, 2, 2}, {System::Ps1, 1, 0}}));
}

TEST(FrameLoop, DropOverlayWhileFilesHover) {
  struct Case {
    bool english;
    bool selected;
    const char* text;
  };
  const Case cases[] = {
      {false, false, "ROMs oder DATs hier ablegen"},
      {false, true, "ROMs, Patches, Cover oder DATs hier ablegen"},
      {true, false, "Drop ROMs or DATs here"},
      {true, true, "Drop ROMs, patches, covers or DATs here"},
  };
  for (const Case& c : cases) {
    // One guard per pass, so the language is back before the next case and before the frames drawn
    // below.
    LangGuard lang(c.english);
    App app;
    // The library is empty: the text depends on an id being selected, not on a ROM with that id.
    if (c.selected) app.selected = 3;
    EXPECT_EQ(drop_overlay_text(app), c.text);
  }

  test::UiHarness ui;
  App app;
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  // The overlay goes on the foreground list, above the windows. No vertices there before the hover
  // means that what appears afterwards is the overlay.
  EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
  frame.files_hovering = true;
  ui.frame([&] { frame_update(app, frame); });
  EXPECT_GT(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
}

// Two kinds of window close differently. The emulator and DAT windows clear their flag within the
// frame, while the restore and cover windows only queue an action and stay open until it runs.
TEST(FrameLoop, ClosingWindowsWithTheirTitleBarButton) {
  test::UiHarness ui;
  App app;
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };

  app.show_emulators = true;
  app.emulator_edit = EmulatorEdit{3, "name", "1.0", "{rom}", "notes"};
  // Two frames before the click: the first creates the window, the second draws it at the size its
  // content needs, which the button's position depends on.
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(click_close_button(ui, "Emulatoren verwalten###emulators", draw));
  EXPECT_FALSE(app.show_emulators);
  EXPECT_FALSE(app.emulator_edit) << "the open form's texts are discarded";

  app.show_dat = true;
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(click_close_button(ui, "ROMs verifizieren (No-Intro / Redump)###dat", draw));
  EXPECT_FALSE(app.show_dat);

  app.pending_restore = "/b/x.zip";
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(click_close_button(ui, "Backup einspielen###restore", draw));
  EXPECT_EQ(actions, ActionList{Action::CancelRestore{}});
  // The queued action is not run in this test, so the restore window is closed by hand before the
  // next one opens.
  app.pending_restore.reset();
  actions.clear();

  app.cover_browser.emplace();
  app.cover_browser->rom_id = 4;
  app.cover_browser->search = "Mario";
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(click_close_button(ui, "Cover aus Datenbank wählen###covers", draw));
  EXPECT_EQ(actions, ActionList{Action::CloseCoverBrowser{}});
  ASSERT_TRUE(app.cover_browser) << "the action releases the picker, not the frame";
  EXPECT_EQ(app.cover_browser->search, "Mario");
}

TEST(FrameLoop, TheFramesActionsRunAfterItInTheirOrder) {
  Library lib;
  App& app = lib.app;
  app.db.roms = {rom(1, "A"), rom(5, "E", System::Gb)};
  test::FakePlatform platform;

  // A system switch clears the selection, so only this order leaves ROM 5 selected.
  ActionList actions = {Action::ToggleGroup{.name = "zelda"},
                        Action::SelectSystem{.system = System::Gb}, Action::SelectRom{.rom_id = 5}};
  run_frame_actions(app, actions, platform);
  EXPECT_TRUE(actions.empty());
  EXPECT_TRUE(app.toggled_groups.contains("zelda"));
  EXPECT_EQ(app.system, System::Gb);
  EXPECT_EQ(app.selected, 5u);

  // What an action changed in the library shows in the next frame's list.
  app.favorites_only = true;
  // This call also lets the cache build the empty list, so the check after the action fails if the
  // cache is not renewed.
  EXPECT_TRUE(list_cache(app).list(app).hits.empty());
  actions = {Action::ToggleFavorite{.rom_id = 5}};
  run_frame_actions(app, actions, platform);
  EXPECT_EQ(list_cache(app).list(app).hits, (std::vector<RomHit>{{5, 0}}));

  // A click runs its action at the end of the same frame.
  test::UiHarness ui;
  Frame frame;
  frame.platform = &platform;
  // The form without an action list: the click has to reach the platform within the frame, with no
  // call to run_frame_actions here.
  auto draw = [&] { frame_update(app, frame); };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("ROM importieren", draw));
  ASSERT_EQ(platform.requests.size(), 1u) << "the import asked for files";
}

}  // namespace
}  // namespace orvel
