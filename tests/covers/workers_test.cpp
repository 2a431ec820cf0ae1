/*
 * Runs the cover workers against a scripted loopback server and checks the message each one sends,
 * the requests it made and how long it took. In the fixture tests, routes_ maps request targets to
 * replies, a helper runs one worker on its own thread, and the message comes back through a
 * channel. The CoverJobs tests build their own slow servers to exercise the deadline and the
 * stopping of background jobs. Hosts, language and job limits are shared by the whole process, so
 * tests that change them in this process put them back.
 */
#include "covers/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "core/text.h"
#include "covers/http.h"
#include "helpers/http_server.h"
#include "helpers/system_calls.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using test::HttpServer;
using test::Reply;
using test::Request;

// The body is 208 bytes: the eight-byte PNG signature and 200 letters, so it starts like an image
// but cannot be decoded as one.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p');

// The error text of a result, or a marker when it holds a value.
template <class T>
std::string error_of(const Result<T>& r) {
  // The error is read only when there is no value, so an unexpected success shows up as a text
  // mismatch.
  return r ? std::string("<no error>") : r.error();
}

// The object id of entry `i` of a listing.
std::string sha(size_t i) { return std::string(38, '0') + "a" + std::to_string(i % 10); }

// Names are pasted in without escaping, so a caller writes JSON escapes itself: "Tab\\t.png" in
// C++ reaches the reader as \t and becomes a tab. Each entry's id has 40 characters and follows
// from its position, repeating after ten entries.
std::string listing(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = R"({"sha":"x","truncated":false,"tree":[)";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    out += R"({"path":")" + entries[i].first + R"(","mode":"100644","type":")" + entries[i].second +
           R"(","sha":")" + sha(i) + R"(","size":12,"url":"u"})";
  }
  return out + "]}";
}

// A loopback thumbnail service: listings and images by path, everything else 404; the three
// hosts point at it while the test runs.
class Service : public ::testing::Test {
 protected:
  // The server is a member, so it is already listening when its origin is read here. English is
  // forced because the tests compare whole messages.
  void SetUp() override {
    saved_hosts_ = cover_hosts();
    saved_lang_ = lang_english;
    lang_english = true;
    set_cover_hosts({server_.origin(), server_.origin(), server_.origin()});
  }
  // GoogleTest calls this even after a failed ASSERT, so the next test does not inherit this
  // server's address.
  void TearDown() override {
    set_cover_hosts(saved_hosts_);
    lang_english = saved_lang_;
  }

  // The paths of a repository's top listing and its box-art listing.
  static std::string top(const std::string& repo) {
    // A folder's own listing has the same path with the folder's object id in place of "master",
    // which the tests put together by hand.
    return "/repos/libretro-thumbnails/" + repo + "/git/trees/master";
  }
  // The server compares the target as sent, so `encoded` must already be percent-encoded.
  static std::string image(const std::string& repo, const std::string& folder,
                           const std::string& encoded) {
    return "/libretro-thumbnails/" + repo + "/master/" + folder + "/" + encoded + ".png";
  }

  // Msg cannot be deduced from the arguments, so callers name it. The worker gets the only sender
  // and is joined before the channel is read, so a message that was sent is already waiting and
  // try_receive needs no timeout. Success and failure alike must give one message and one repaint.
  template <class Msg, class Start>
  Msg run(Start start) {
    auto [tx, rx] = make_channel<Msg>();
    std::atomic<int> repaints{0};
    std::thread t([&, tx = std::move(tx)]() mutable { start(std::move(tx), [&] { ++repaints; }); });
    t.join();
    EXPECT_EQ(repaints.load(), 1);
    std::optional<Msg> m = rx.try_receive();
    EXPECT_TRUE(m);
    EXPECT_FALSE(rx.try_receive());  // exactly one
    // With no message the expectation above has already failed; a default Msg lets the caller go
    // on.
    return m ? std::move(*m) : Msg{};
  }

  CoverNamesMessage names(System system) {
    return run<CoverNamesMessage>([&](Sender<CoverNamesMessage> tx, RepaintRequest r) {
      load_cover_names_worker(std::move(tx), system, std::move(r));
    });
  }
  CoverPreviewMessage preview(std::string name, CoverKind kind, System system) {
    return run<CoverPreviewMessage>([&](Sender<CoverPreviewMessage> tx, RepaintRequest r) {
      download_cover_worker(std::move(tx), name, kind, system, std::move(r));
    });
  }
  // The id 42 is fixed here and must come back in the message.
  AutoCoverMessage search(std::string name, std::string region, System system) {
    return run<AutoCoverMessage>([&](Sender<AutoCoverMessage> tx, RepaintRequest r) {
      auto_cover_search_worker(std::move(tx), name, region, 42, system, std::move(r));
    });
  }

  // Declared before server_, so it is destroyed after the server has joined its threads. Those
  // threads read it without a lock, so tests change it only between worker runs.
  std::map<std::string, Reply> routes_;
  HttpServer server_{[this](const Request& r) {
    auto it = routes_.find(r.target);
    return it == routes_.end() ? Reply{404} : it->second;
  }};
  CoverHosts saved_hosts_;
  bool saved_lang_ = false;
};

const std::string COLOR = "Nintendo_-_Game_Boy_Color", MONO = "Nintendo_-_Game_Boy";

TEST_F(Service, NameListsOfBothRepositoriesSortedOnce) {
  // Named_Boxarts is entry 0, so its id is sha(0), the one the next route answers.
  routes_[top(COLOR)] = Reply{200, listing({{"Named_Boxarts", "tree"}, {"Named_Snaps", "tree"}})};
  routes_["/repos/libretro-thumbnails/" + COLOR + "/git/trees/" + sha(0)] =
      Reply{200, listing({{"b.png", "blob"},
                          {"Tetris.png", "blob"},
                          {"A.png", "blob"},
                          {"x.jpg", "blob"},
                          {"Sub.png", "tree"}})};
  routes_[top(MONO)] = Reply{200, listing({{"Named_Boxarts", "tree"}})};
  routes_["/repos/libretro-thumbnails/" + MONO + "/git/trees/" + sha(0)] =
      Reply{200, listing({{"Tetris.png", "blob"}, {"B.png", "blob"}})};
  // From the first listing x.jpg is dropped for its ending and Sub.png for being a folder. Tetris
  // is in both repositories and appears once; the order is by byte, so "b" comes after "Tetris".
  CoverNamesMessage m = names(System::Gb);
  EXPECT_EQ(m.system, System::Gb);
  ASSERT_TRUE(m.result) << m.result.error();
  EXPECT_EQ(*m.result, (std::vector<std::string>{"A", "B", "Tetris", "b"}));
  EXPECT_EQ(server_.requests().front().header("Accept"), "application/vnd.github+json");
}

TEST_F(Service, NameListFailures) {
  const std::string limit =
      "GitHub request limit reached (about 60/hour without sign-in). Please try again a little "
      "later.";
  // The first repository refuses: the second one's names are enough.
  routes_[top(COLOR)] = Reply{403};
  routes_[top(MONO)] = Reply{200, listing({{"Named_Boxarts", "tree"}})};
  routes_["/repos/libretro-thumbnails/" + MONO + "/git/trees/" + sha(0)] =
      Reply{200, listing({{"Tetris.png", "blob"}})};
  CoverNamesMessage m = names(System::Gb);
  ASSERT_TRUE(m.result);
  EXPECT_EQ(*m.result, std::vector<std::string>{"Tetris"});

  // The 403 of the first repository is still in place, so now both refuse and the limit message
  // comes through.
  routes_[top(MONO)] = Reply{429};
  EXPECT_EQ(error_of(names(System::Gb).result), limit);

  // Listings that work but hold no names; a failed sub-listing leaves no trace.
  routes_[top(COLOR)] = Reply{200, listing({{"Named_Boxarts", "blob"}})};
  routes_[top(MONO)] = Reply{200, listing({{"Named_Boxarts", "tree"}})};
  // The route left from the first step has to go, so that the folder's listing answers 404.
  routes_.erase("/repos/libretro-thumbnails/" + MONO + "/git/trees/" + sha(0));
  EXPECT_EQ(error_of(names(System::Gb).result), "The database returned no entries.");

  // A folder id that is no object id never goes into a URL; nor are names that cannot be
  // file names taken from a listing.
  routes_.clear();
  routes_[top(COLOR)] =
      Reply{200, R"({"tree":[{"path":"Named_Boxarts","type":"tree","sha":".."}]})"};
  routes_[top(MONO)] = Reply{200, listing({{"Named_Boxarts", "tree"}})};
  // The first name is 251 + 4 = 255 bytes and is kept. The second is 252 + 8 = 260 bytes, and
  // still 256 without its last ".png", so it is dropped. A backslash is allowed, while the tab,
  // bell and delete characters are not.
  routes_["/repos/libretro-thumbnails/" + MONO + "/git/trees/" + sha(0)] = Reply{
      200, listing({{std::string(251, 'n') + ".png", "blob"},  // 255 bytes
                    {std::string(252, 'l') + ".png.png", "blob"},
                    {"Tab\\t.png", "blob"},
                    {"Back\\\\slash.png", "blob"},
                    {"Bell\\u0007.png", "blob"},
                    {"Del\\u007f.png", "blob"}})};
  m = names(System::Gb);
  ASSERT_TRUE(m.result) << m.result.error();
  EXPECT_EQ(*m.result, (std::vector<std::string>{"Back\\slash", std::string(251, 'n')}));
  // The server keeps every request since the fixture was made, so this covers the earlier steps
  // too.
  for (const Request& r : server_.requests())
    EXPECT_EQ(r.target.find(".."), std::string::npos) << r.target;

  // A hostile listing: the reader's text.
  routes_.clear();
  routes_[top("Nintendo_-_Nintendo_64")] = Reply{200, "{\"tree\":[{\"path\":1}]}"};
  EXPECT_TRUE(
      error_of(names(System::N64).result)
          .starts_with("Response not readable: invalid type: integer `1`, expected a string"));
}

TEST_F(Service, PreviewOfATrimmedNameKeepsTheRequestedName) {
  const std::string repo = "Nintendo_-_Super_Nintendo_Entertainment_System";
  // Only the trimmed name has a route; a request that kept the outer spaces would get a 404.
  routes_[image(repo, "Named_Boxarts", "Chrono%20Trigger%20(USA)")] = Reply{200, PNG};
  CoverPreviewMessage m = preview("  Chrono Trigger (USA) ", CoverKind::Boxart, System::Snes);
  EXPECT_EQ(m.name, "  Chrono Trigger (USA) ");
  ASSERT_TRUE(m.result) << m.result.error();
  EXPECT_EQ(std::string(m.result->begin(), m.result->end()), PNG);

  m = preview("Chrono Trigger (USA)", CoverKind::Screenshot, System::Snes);
  EXPECT_EQ(error_of(m.result),
            "There is no image for “Chrono Trigger (USA)” in this category (Screenshot).");

  // Counting requests before and after shows that a blank name is turned down without asking the
  // server.
  const size_t asked = server_.requests().size();
  EXPECT_EQ(error_of(preview(" \t", CoverKind::Boxart, System::Snes).result), "No name given.");
  EXPECT_EQ(server_.requests().size(), asked);

  // A 404 means the image does not exist, as in the screenshot case above; another failing status
  // is reported as a network error.
  routes_[image(repo, "Named_Titles", "X")] = Reply{502};
  EXPECT_EQ(error_of(preview("X", CoverKind::TitleScreen, System::Snes).result),
            "Network error: HTTP 502");
}

TEST_F(Service, AutomaticSearchTriesTheCandidatesInOrder) {
  const std::string repo = "Nintendo_-_Super_Nintendo_Entertainment_System";
  routes_[image(repo, "Named_Boxarts", "Super%20Mario%20World%20(USA)%20(World)")] =
      Reply{200, PNG};
  AutoCoverMessage m = search("Super Mario World (USA)", "USA", System::Snes);
  EXPECT_EQ(m.rom_id, 42u);
  ASSERT_TRUE(m.result) << m.result.error();
  // The message carries the candidate that matched, not the name that was searched for.
  EXPECT_EQ(m.name, "Super Mario World (USA) (World)");
  // The three candidates before it were asked first; nothing after it.
  EXPECT_EQ(server_.requests().size(), 4u);

  routes_.clear();
  // Nothing has a route, so every candidate gets a 404. The tip quotes the name untouched, with
  // its two trailing spaces.
  m = search("Zelda: A Link  ", "", System::Snes);
  EXPECT_EQ(error_of(m.result),
            "No matching cover found automatically. Tip: open “Choose from database” and search "
            "for “Zelda: A Link  ”.");

  // The colon becomes an underscore before the name is encoded. A 500 must not be reported as "no
  // match".
  routes_[image(repo, "Named_Boxarts", "Zelda_%20A%20Link")] = Reply{500};
  m = search("Zelda: A Link", "", System::Snes);
  EXPECT_EQ(error_of(m.result), "Network error while downloading the cover: HTTP 500");

  const size_t asked = server_.requests().size();
  EXPECT_EQ(error_of(search("   ", "USA", System::Snes).result), "No name to search for.");
  EXPECT_EQ(server_.requests().size(), asked);
}

TEST(CoverJobs, AnAutomaticSearchEndsByItsDeadlineAndSaysWhy) {
  const CoverJobLimits saved_limits = cover_job_limits();
  const CoverHosts saved_hosts = cover_hosts();
  const bool saved_lang = lang_english;
  lang_english = true;
  // The 1500 ms given here is the 1.5 s in the expected message.
  set_cover_job_limits({std::chrono::milliseconds(1500), 100, std::chrono::seconds(1)});
  // Every candidate's image drips in: each transfer ends at the low-speed limit, and the
  // search as a whole at its deadline, long before twenty candidates in two repositories.
  HttpServer server{[](const Request&) {
    Reply drip{200, PNG};
    // One byte every 200 ms is about 5 bytes a second, so 100000 bytes would take over five hours:
    // no transfer can complete within the test.
    drip.filler = 100000;
    drip.drip = 200ms;
    return drip;
  }};
  set_cover_hosts({server.origin(), server.origin(), server.origin()});
  auto [tx, rx] = make_channel<AutoCoverMessage>();
  const auto start = std::chrono::steady_clock::now();
  // Called directly on the test's thread, so the worker has finished when the elapsed time is
  // measured.
  auto_cover_search_worker(std::move(tx), "Tetris DX (World) (Rev 1)", "USA", 42, System::Gb, {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  std::optional<AutoCoverMessage> m = rx.try_receive();
  ASSERT_TRUE(m);
  EXPECT_EQ(error_of(m->result), "Cover search ended: the time limit of 1.5 s was reached.");
  EXPECT_LE(server.requests().size(), 3u);
  set_cover_hosts(saved_hosts);
  set_cover_job_limits(saved_limits);
  lang_english = saved_lang;
}

TEST(CoverJobs, StoppingCancelsTheRequestsAndWaitsForTheJobs) {
  // The 20 s delay is longer than the 5 s given to stop_cover_jobs, so the job cannot end in time
  // by simply getting its reply.
  HttpServer slow([](const Request&) {
    Reply r{200, PNG};
    r.delay = 20s;
    return r;
  });
  const CoverHosts saved = cover_hosts();
  set_cover_hosts({slow.origin(), slow.origin(), slow.origin()});
  auto [tx, rx] = make_channel<CoverPreviewMessage>();
  start_cover_job([tx = std::move(tx)]() mutable {
    download_cover_worker(std::move(tx), "X", CoverKind::Boxart, System::Snes, {});
  });
  // The count is read right after the start, so a job must be registered before start_cover_job
  // returns.
  EXPECT_EQ(running_cover_jobs(), 1u);
  while (slow.requests().empty()) std::this_thread::sleep_for(5ms);
  // The server records a request before it delays the reply, so from here on the job is known to
  // be waiting on the network.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(stop_cover_jobs(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(running_cover_jobs(), 0u);
  // Cancelling does not swallow the message: the receiver still gets one, holding an error.
  std::optional<CoverPreviewMessage> m = rx.try_receive();
  ASSERT_TRUE(m);  // it still answered
  EXPECT_FALSE(m->result);
  allow_http_requests();
  set_cover_hosts(saved);
}

TEST(CoverJobs, AProcessQuitsPromptlyAndCleanlyWhileAJobWaitsForTheNetwork) {
  // The quitting process is a fresh run of this test program, not a fork of this one: the child
  // of a process with threads can inherit a lock that one of them held (the sanitizers'
  // allocator, say) and wait for it for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only defined here; the body runs in the child process, and its exit code tells the parent what
  // went wrong.
  const auto quit = [] {
    HttpServer slow([](const Request&) {
      Reply r{200, PNG};
      r.delay = 30s;
      return r;
    });
    // As the program quits: the job is still waiting when the window has closed.
    set_cover_hosts({slow.origin(), slow.origin(), slow.origin()});
    auto [tx, rx] = make_channel<AutoCoverMessage>();
    start_cover_job([tx = std::move(tx)]() mutable {
      auto_cover_search_worker(std::move(tx), "Super Metroid", "USA", 1, System::Snes, {});
    });
    // The wait is bounded at 100 times 20 ms, about 2 s, so a job that never asks ends in exit
    // code 4 and not in a hang.
    for (int i = 0; i < 100 && slow.requests().empty(); ++i) std::this_thread::sleep_for(20ms);
    const bool asked = !slow.requests().empty();
    const auto start = std::chrono::steady_clock::now();
    const bool stopped = stop_cover_jobs(5s);
    const bool prompt = std::chrono::steady_clock::now() - start < 2s;
    // The first failure decides the code: 4 no request arrived, 3 the jobs did not stop within 5
    // s, 5 stopping took 2 s or more. std::exit does not destroy local objects, so the server is
    // still holding its reply back while the static destructors run.
    std::exit(!asked ? 4 : !stopped ? 3 : !prompt ? 5 : 0);  // static destructors run
  };
  // Stays in scope to the end of the test, so it is in place when EXPECT_EXIT starts the child.
  const test::AnsiReachableTemp reachable;
  EXPECT_EXIT(quit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvel
