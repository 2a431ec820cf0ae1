// What the frame loop does with the replies of the cover jobs, and both roads to a cover
// (automatic search, the picker) through the dispatcher against a loopback thumbnail service.
#include <gtest/gtest.h>

#include <map>

#include "app/handlers/cover_jobs.h"
#include "app/handlers/handlers_fixture.h"
#include "core/image.h"
#include "core/utf8path.h"
#include "covers/index_cache.h"
#include "helpers/http_server.h"
#include "ui/texture.h"

namespace orvel::testing {
namespace {

using test::HttpServer;
using test::Reply;
using test::Request;

std::vector<uint8_t> png(uint32_t w, uint32_t h) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h * 4, 200);
  return *encode_png(img);
}

// Texture uploads succeed and are counted.
struct CountingTextures {
  static inline int uploads = 0;
  CountingTextures() {
    uploads = 0;
    set_texture_backend({[](const uint8_t*, uint32_t, uint32_t) -> uint32_t { return ++uploads; },
                         [](uint32_t) {}});
  }
  ~CountingTextures() { set_texture_backend({}); }
};

class CoverReceipt : public HandlersTest {
 protected:
  void SetUp() override {
    HandlersTest::SetUp();
    snes = add_rom("Chrono Trigger (USA)", System::Snes, "snes").id;
    gb = add_rom("Tetris", System::Gb, "gb").id;
  }
  void receive() { receive_cover_messages(app_, 1700000000); }

  template <class Msg>
  static Receiver<Msg> answered(Msg m) {
    auto [tx, rx] = make_channel<Msg>();
    tx.send(std::move(m));
    return std::move(rx);
  }

  uint64_t snes = 0, gb = 0;
  CountingTextures textures;
};

TEST_F(CoverReceipt, AutomaticSearchStoresTheCoverForItsRom) {
  const std::vector<uint8_t> image = png(4, 4);
  app_.selected = gb;  // another ROM is selected meanwhile
  app_.cover_search_rom = snes;
  app_.thumb_textures[snes] = CachedTexture{"old", nullptr};
  app_.cover_search_rx = answered(AutoCoverMessage{image, "Chrono Trigger (USA)", snes});
  receive();
  EXPECT_FALSE(app_.cover_search_rx);
  EXPECT_FALSE(app_.cover_search_rom);
  EXPECT_EQ(app_.status, "Cover loaded: Chrono Trigger (USA)");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(rom(0).cover, std::to_string(snes) + ".png");
  EXPECT_EQ(rom(1).cover, "");
  EXPECT_FALSE(app_.thumb_textures.contains(snes));
  EXPECT_EQ(read_file(app_.paths.covers_dir / path_from_utf8(rom(0).cover)), image);

  // A failure text, and a store that fails: the status with the error flag, no cover.
  app_.cover_search_rx = answered(AutoCoverMessage{fail("No name to search for."), {}, gb});
  receive();
  EXPECT_EQ(app_.status, "No name to search for.");
  EXPECT_TRUE(app_.status_is_error);
  // The search's ROM was deleted while it ran: no file is left in the covers folder.
  app_.cover_search_rx = answered(AutoCoverMessage{image, "X", 999});
  receive();
  EXPECT_EQ(app_.status, "ROM not found.");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_FALSE(std::filesystem::exists(app_.paths.covers_dir / "999.png"));

  // A job still running (or gone without a reply) changes nothing and stays busy.
  auto [tx, rx] = make_channel<AutoCoverMessage>();
  app_.cover_search_rx = std::move(rx);
  app_.cover_search_rom = snes;
  set_status(app_, "kept", false);
  receive();
  { auto gone = std::move(tx); }
  receive();
  EXPECT_TRUE(app_.cover_search_rx);
  EXPECT_TRUE(cover_jobs_busy(app_));
  EXPECT_EQ(app_.status, "kept");
}

TEST_F(CoverReceipt, NameListsAreCachedAndShownOnlyForThePickersSystem) {
  const fs::path snes_file = app_.paths.data_dir / "cover_index_snes.json";
  const fs::path gb_file = app_.paths.data_dir / "cover_index_gb.json";

  // Picker closed: written and announced, the shown list stays.
  app_.cover_names = std::vector<std::string>{"old"};
  app_.cover_names_loading = true;
  app_.cover_names_rx = answered(CoverNamesMessage{System::Snes, std::vector<std::string>{"A"}});
  receive();
  EXPECT_FALSE(app_.cover_names_loading);
  EXPECT_FALSE(app_.cover_names_rx);
  EXPECT_EQ(read_text(snes_file), R"({"fetched_at":1700000000,"names":["A"]})");
  EXPECT_EQ(app_.status, "Database loaded: 1 entries.");
  EXPECT_EQ(app_.cover_names, std::vector<std::string>{"old"});

  // Picker open on a Super Nintendo ROM: a Game Boy list is written, not shown.
  run(Action::OpenCoverBrowser{.rom_id = snes});
  app_.cover_names_rx =
      answered(CoverNamesMessage{System::Gb, std::vector<std::string>{"Tetris", "Zelda"}});
  receive();
  EXPECT_EQ(read_text(gb_file), R"({"fetched_at":1700000000,"names":["Tetris","Zelda"]})");
  EXPECT_EQ(app_.cover_names, std::vector<std::string>{"A"});
  EXPECT_EQ(app_.status, "Database loaded: 2 entries.");

  app_.cover_names_rx = answered(CoverNamesMessage{System::Snes, std::vector<std::string>{"B"}});
  receive();
  EXPECT_EQ(app_.cover_names, std::vector<std::string>{"B"});

  // The picker's ROM was deleted: the current system tab decides.
  app_.cover_browser->rom_id = 999;
  app_.system = System::Gb;
  app_.cover_names_rx = answered(CoverNamesMessage{System::Gb, std::vector<std::string>{"G"}});
  receive();
  EXPECT_EQ(app_.cover_names, std::vector<std::string>{"G"});

  // A failure: status only, no file, the list stays; a failed write is ignored.
  app_.cover_names_rx = answered(CoverNamesMessage{System::Gb, fail("Network error: HTTP 500")});
  receive();
  EXPECT_EQ(app_.status, "Network error: HTTP 500");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(app_.cover_names, std::vector<std::string>{"G"});
  fs::remove(gb_file);
  fs::create_directories(gb_file / "blocked");
  app_.cover_names_rx = answered(CoverNamesMessage{System::Gb, std::vector<std::string>{"H"}});
  receive();
  EXPECT_EQ(app_.status, "Database loaded: 1 entries.");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(app_.cover_names, std::vector<std::string>{"H"});
}

TEST_F(CoverReceipt, PreviewsOfTheSelectedNameOnly) {
  run(Action::OpenCoverBrowser{.rom_id = snes});
  CoverBrowser& picker = *app_.cover_browser;
  const std::vector<uint8_t> image = png(100, 50);
  Image picture;  // as the job decoded it
  picture.width = 100;
  picture.height = 50;
  picture.pixels.assign(100 * 50 * 4, 200);

  // An answer for a name that is no longer selected is dropped; the spinner stays.
  picker.selected = "B";
  picker.pending = "B";
  app_.cover_preview_rx = answered(CoverPreviewMessage{image, "A", picture});
  receive();
  EXPECT_FALSE(app_.cover_preview_rx);
  EXPECT_EQ(picker.pending, "B");
  EXPECT_FALSE(picker.preview);

  app_.cover_preview_rx = answered(CoverPreviewMessage{image, "B", picture});
  receive();
  EXPECT_FALSE(picker.pending);
  ASSERT_TRUE(picker.preview);
  EXPECT_EQ(picker.preview->name, "B");
  EXPECT_EQ(picker.preview->texture->name(), "preview-B");
  EXPECT_EQ(picker.preview->texture->width(), 100u);
  ASSERT_TRUE(picker.downloaded);
  EXPECT_EQ(picker.downloaded->bytes, image);
  EXPECT_FALSE(cover_jobs_busy(app_));

  // Bytes that pass the download check but did not decode (WebP): the old preview stays.
  std::vector<uint8_t> webp = bytes_of(std::string("RIFF\x10\0\0\0WEBP", 12) + std::string(99, 0));
  picker.pending = "B";
  app_.cover_preview_rx = answered(CoverPreviewMessage{webp, "B"});
  receive();
  EXPECT_EQ(app_.status, "Could not read the preview image.");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_FALSE(picker.pending);
  EXPECT_EQ(picker.downloaded->bytes, image);

  picker.pending = "B";
  app_.cover_preview_rx = answered(CoverPreviewMessage{fail("Network error: HTTP 500"), "B"});
  receive();
  EXPECT_EQ(app_.status, "Network error: HTTP 500");
  EXPECT_FALSE(picker.pending);
  EXPECT_EQ(picker.preview_error, "Network error: HTTP 500");  // for the preview column

  // With the picker closed a reply is dropped without a word.
  run(Action::CloseCoverBrowser{});
  set_status(app_, "kept", false);
  app_.cover_preview_rx = answered(CoverPreviewMessage{image, "B"});
  receive();
  EXPECT_EQ(app_.status, "kept");
}

// A loopback thumbnail service with one Super Nintendo box art and its listing.
class CoverRoads : public CoverReceipt {
 protected:
  void SetUp() override {
    CoverReceipt::SetUp();
    saved_hosts_ = cover_hosts();
    set_cover_hosts({server_.origin(), server_.origin(), server_.origin()});
  }
  void TearDown() override {
    EXPECT_TRUE(eventually([] { return running_cover_jobs() == 0; }));
    set_cover_hosts(saved_hosts_);
    CoverReceipt::TearDown();
  }
  // Runs the frame loop's receipt until `done`.
  template <class F>
  bool frames_until(F&& done) {
    return eventually([&] {
      receive();
      return done();
    });
  }

  const std::string repo_ = "Nintendo_-_Super_Nintendo_Entertainment_System";
  static constexpr const char* BOXARTS = "b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1";  // folder id
  const std::vector<uint8_t> box_ = png(40, 56);
  const std::vector<uint8_t> big_ = png(3000, 1500);
  HttpServer server_{[this](const Request& r) {
    const std::string trees = "/repos/libretro-thumbnails/" + repo_ + "/git/trees/";
    if (r.target == trees + "master")
      return Reply{200, R"({"tree":[{"path":"Named_Boxarts","type":"tree","sha":")" + std::string(BOXARTS) +
                            R"("}]})"};
    if (r.target == trees + BOXARTS)
      return Reply{200, R"({"truncated":false,"tree":[)"
                        R"({"path":"Chrono Trigger (USA).png","type":"blob","sha":"1"},)"
                        R"({"path":"Actraiser (USA).png","type":"blob","sha":"2"}]})"};
    if (r.target ==
        "/libretro-thumbnails/" + repo_ + "/master/Named_Boxarts/Chrono%20Trigger%20(USA).png")
      return Reply{200, std::string(box_.begin(), box_.end())};
    if (r.target == "/libretro-thumbnails/" + repo_ + "/master/Named_Boxarts/Big%20Scan.png")
      return Reply{200, std::string(big_.begin(), big_.end())};
    // Box art of "Late …" names comes late, so that an earlier job answers after a later one.
    if (r.target.starts_with("/libretro-thumbnails/" + repo_ + "/master/Named_Boxarts/Late")) {
      Reply late{200, std::string(box_.begin(), box_.end())};
      late.delay = std::chrono::milliseconds(400);
      return late;
    }
    return Reply{404};
  }};
  CoverHosts saved_hosts_;
};

TEST_F(CoverRoads, AutomaticSearchSetsTheCover) {
  run(Action::AutoFindCover{.rom_id = snes});
  EXPECT_TRUE(cover_jobs_busy(app_));
  ASSERT_TRUE(frames_until([&] { return !app_.cover_search_rom; }));
  EXPECT_EQ(app_.status, "Cover loaded: Chrono Trigger (USA)");
  EXPECT_EQ(read_file(app_.paths.covers_dir / rom(0).cover), box_);
}

TEST_F(CoverRoads, ABlankNameIsSearchedUnderTheInternalTitle) {
  rom(0).name = " \t";
  rom(0).internal_title = "CHRONO TRIGGER";
  run(Action::AutoFindCover{.rom_id = snes});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_search_rom; }));
  EXPECT_EQ(server_.targets().front(),
            "/libretro-thumbnails/" + repo_ + "/master/Named_Boxarts/CHRONO%20TRIGGER%20(USA).png");
  EXPECT_EQ(app_.status,
            "No matching cover found automatically. Tip: open “Choose from database” and search "
            "for “CHRONO TRIGGER”.");

  rom(0).internal_title = "";
  const size_t asked = server_.requests().size();
  run(Action::AutoFindCover{.rom_id = snes});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_search_rom; }));
  EXPECT_EQ(app_.status, "No name to search for.");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(server_.requests().size(), asked);
}

TEST_F(CoverRoads, ASearchStartedAgainEndsTheOneBefore) {
  const uint64_t late = add_rom("Late Game", System::Snes, "late").id;
  run(Action::AutoFindCover{.rom_id = late});
  const std::shared_ptr<std::atomic<bool>> first = app_.cover_search_cancel;
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->load());
  run(Action::AutoFindCover{.rom_id = late});
  EXPECT_TRUE(first->load()) << "the first search runs on";
  ASSERT_TRUE(app_.cover_search_cancel);
  EXPECT_FALSE(app_.cover_search_cancel->load());
  ASSERT_TRUE(frames_until([&] { return !app_.cover_search_rom; }));
  EXPECT_EQ(read_file(app_.paths.covers_dir / rom(2).cover), box_);
}

// A job that is replaced by a later one of its kind is never heard of, even when it answers
// last.
TEST_F(CoverRoads, RepliesOfReplacedJobsAreLost) {
  // Runs `start` and waits until the service has been asked once more for a path with `part`.
  auto asked_for = [&](std::string_view part, auto start) {
    auto count = [&] {
      size_t n = 0;
      for (const std::string& t : server_.targets()) n += t.find(part) != std::string::npos;
      return n;
    };
    const size_t before = count();
    start();
    return eventually([&] { return count() > before; });
  };
  auto all_answered = [&] {
    EXPECT_TRUE(eventually([] { return running_cover_jobs() == 0; }));
    receive();
  };

  // Automatic search for one ROM, then for another before the first answers.
  const uint64_t late = add_rom("Late Game", System::Snes, "late").id;
  ASSERT_TRUE(asked_for("/Late%20Game", [&] { run(Action::AutoFindCover{.rom_id = late}); }));
  run(Action::AutoFindCover{.rom_id = snes});
  EXPECT_EQ(app_.cover_search_rom, snes);
  ASSERT_TRUE(frames_until([&] { return !app_.cover_search_rom; }));
  all_answered();
  EXPECT_EQ(app_.status, "Cover loaded: Chrono Trigger (USA)");
  EXPECT_EQ(rom(2).cover, "");

  // Two names picked one after the other: only the second one's preview shows.
  run(Action::OpenCoverBrowser{.rom_id = snes});
  ASSERT_TRUE(asked_for("/Late%20Game%20(USA).png",
                        [&] { run(Action::PreviewCover{.name = "Late Game (USA)"}); }));
  run(Action::PreviewCover{.name = "Chrono Trigger (USA)"});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_browser->pending; }));
  all_answered();
  ASSERT_TRUE(app_.cover_browser->preview);
  EXPECT_EQ(app_.cover_browser->preview->name, "Chrono Trigger (USA)");
  EXPECT_EQ(app_.cover_browser->downloaded->name, "Chrono Trigger (USA)");

  // The kind changes while a preview downloads: the same name asked again in the new kind;
  // the box art that comes later is not taken for the title screen.
  ASSERT_TRUE(asked_for("/Named_Boxarts/Late%20Game%20(USA).png",
                        [&] { run(Action::PreviewCover{.name = "Late Game (USA)"}); }));
  app_.cover_browser->kind = CoverKind::TitleScreen;
  run(Action::PreviewCover{.name = "Late Game (USA)"});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_browser->pending; }));
  all_answered();
  EXPECT_EQ(app_.status,
            "There is no image for “Late Game (USA)” in this category (Title screen).");
  EXPECT_FALSE(app_.cover_browser->preview);
  EXPECT_FALSE(app_.cover_browser->downloaded);
}

TEST_F(CoverRoads, PickerLoadsTheListPreviewsAndApplies) {
  run(Action::OpenCoverBrowser{.rom_id = snes});
  EXPECT_FALSE(app_.cover_names);
  run(Action::LoadCoverNames{});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_names_loading; }));
  EXPECT_EQ(app_.status, "Database loaded: 2 entries.");
  EXPECT_EQ(app_.cover_names,
            (std::vector<std::string>{"Actraiser (USA)", "Chrono Trigger (USA)"}));
  // Opening again (for another ROM of the system) reads the cache file.
  run(Action::OpenCoverBrowser{.rom_id = snes});
  EXPECT_EQ(app_.cover_names->size(), 2u);

  // The preview is decoded by the job at the size the picker shows it (260 points).
  run(Action::PreviewCover{.name = "Big Scan"});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_browser->pending; }));
  ASSERT_TRUE(app_.cover_browser->preview) << app_.status;
  EXPECT_EQ(app_.cover_browser->preview->texture->width(), 260u);
  EXPECT_EQ(app_.cover_browser->preview->texture->height(), 130u);
  EXPECT_EQ(app_.cover_browser->downloaded->bytes, big_);

  run(Action::PreviewCover{.name = "Chrono Trigger (USA)"});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_browser->pending; }));
  ASSERT_TRUE(app_.cover_browser->downloaded) << app_.status;
  EXPECT_EQ(app_.cover_browser->preview->texture->width(), 40u) << "not enlarged";
  run(Action::ApplyCoverPreview{});
  EXPECT_EQ(app_.status, "Cover set: Chrono Trigger (USA)");
  EXPECT_FALSE(app_.cover_browser);
  EXPECT_EQ(read_file(app_.paths.covers_dir / rom(0).cover), box_);

  // A name without an image in the chosen kind.
  run(Action::OpenCoverBrowser{.rom_id = snes});
  app_.cover_browser->kind = CoverKind::Screenshot;
  run(Action::PreviewCover{.name = "Chrono Trigger (USA)"});
  ASSERT_TRUE(frames_until([&] { return !app_.cover_browser->pending; }));
  EXPECT_EQ(app_.status,
            "There is no image for “Chrono Trigger (USA)” in this category (Screenshot).");
  EXPECT_FALSE(app_.cover_browser->downloaded);
}

}  // namespace
}  // namespace orvel::testing
