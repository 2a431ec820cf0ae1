/*
 * Checks the way from a system to a cover image: reading GitHub tree listings, building the URLs,
 * and fetching listings and images. The fetches run against a loopback server that answers by
 * path, and its log shows which repositories were asked and in what order. The hosts are a setting
 * of the whole process, so tests that build or fetch cover URLs on their own server set them
 * through a guard that restores them. Many error texts are compared word for word, since they are
 * what the caller gets to show.
 */
#include "covers/repositories.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/text.h"
#include "covers/git_tree.h"
#include "covers/http.h"
#include "helpers/http_server.h"

namespace orvel {
namespace {

using test::HttpServer;
using test::Reply;
using test::Request;

// Only a view: the string behind it has to stay alive as long as the span is used.
std::span<const uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string testdata(const char* name) {
  // Opened as binary so that the bytes arrive unchanged. A file that cannot be opened gives an
  // empty string, which then fails in the parser.
  std::ifstream in(std::string(ORVEL_SOURCE_DIR) + "/../shared/testdata/covers/" + name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The 8 signature bytes and 200 of filler, 208 in all. That is enough to pass as an image, while
// the first 100 bytes alone are turned down in the download test.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p');

// Points the three hosts at a loopback server for one test.
struct HostsGuard {
  // Initialised before the constructor body runs, so it holds the hosts from before the change.
  CoverHosts saved = cover_hosts();
  explicit HostsGuard(const std::string& origin) { set_cover_hosts({origin, origin, origin}); }
  ~HostsGuard() { set_cover_hosts(saved); }
};

// Fixes the language while error texts are compared, and restores it afterwards.
struct English {
  bool saved = lang_english;
  English() { lang_english = true; }
  ~English() { lang_english = saved; }
};

TEST(GitTree, ReadsRealListingsSkippingTheirOtherKeys) {
  const std::string top = testdata("odyssey2-top.json");
  auto tree = parse_git_tree(bytes(top));
  ASSERT_TRUE(tree) << tree.error();
  const GitTreeEntry* boxarts = nullptr;
  for (const GitTreeEntry& e : tree->tree)
    if (e.path == "Named_Boxarts") boxarts = &e;
  ASSERT_NE(boxarts, nullptr);
  EXPECT_EQ(boxarts->type, "tree");
  // A SHA-1 written in hex has 40 digits.
  EXPECT_EQ(boxarts->sha.size(), 40u);

  const std::string sub = testdata("odyssey2-named-boxarts.json");
  auto names = parse_git_tree(bytes(sub));
  ASSERT_TRUE(names) << names.error();
  // next_png_name takes this view by reference and moves its start past what it has looked at, so
  // repeated calls walk the list once and end with an empty optional. The entries themselves stay
  // in names.
  std::span<const GitTreeEntry> rest = names->tree;
  std::vector<std::string> got;
  while (auto n = next_png_name(rest)) got.emplace_back(*n);
  EXPECT_GT(got.size(), 100u);
  // The names come without their ".png" ending.
  EXPECT_EQ(got.front(), "128-in-1 Multicart (USA)");
}

TEST(GitTree, ReadingErrorsNameTheRecord) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A record may also be an array with its fields in order, so [[["a","blob"]]] is a tree with one
  // entry of path a and type blob. The missing sha is accepted there, while a missing type is an
  // error. A null error marks a text that has to parse.
  const Case cases[] = {
      {"[]", "invalid length 0, expected struct GitTree with 1 element at line 1 column 2"},
      {R"([[["a","blob"]]])", nullptr},
      {R"([[["a"]]])", "invalid length 1, expected struct GitTreeEntry with 3 elements"},
      {R"({"tree":[{"path":"a","type":"blob","sha":"1","sha":"2"}]})", "duplicate field `sha`"},
      {R"({"tree":[{"path":"a"}]})", "missing field `type`"},
      {R"({"sha":"x"})", "missing field `tree`"},
      {R"("tree")", "invalid type: string \"tree\", expected struct GitTree"},
      {R"({"tree":[5]})", "invalid type: integer `5`, expected struct GitTreeEntry"},
      {R"({"tree":[]} x)", "trailing characters"},
      {"{\"tree\":[{\"path\":\"a\",", "EOF while parsing"},
      {"<html>rate limited</html>", "expected value"},
  };
  for (const Case& c : cases) {
    auto r = parse_git_tree(bytes(c.text));
    if (!c.error) {
      EXPECT_TRUE(r) << c.text << ": " << r.error();
      continue;
    }
    ASSERT_FALSE(r) << c.text;
    // Only a part of the message is compared, because the position in the text follows it. The
    // next check makes sure that a position is there at all.
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.text << " -> " << r.error();
    EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
  }
}

TEST(GitTree, CoverNamesAreLowerCasePngBlobs) {
  const std::vector<GitTreeEntry> entries = {
      {"A.png", "blob", ""},     {"B.PNG", "blob", ""},  {"Folder.png", "tree", ""},
      {"c.png.png", "blob", ""}, {".png", "blob", ""},   {"readme.txt", "blob", ""},
      {"d.jpg.png", "blob", ""}, {"e.pngx", "blob", ""}, {"F.png", "commit", ""},
  };
  std::span<const GitTreeEntry> rest = entries;
  std::vector<std::string> got;
  while (auto n = next_png_name(rest)) got.emplace_back(*n);
  // Every ".png" at the end goes, so "c.png.png" gives "c", while "d.jpg.png" keeps "d.jpg". The
  // entry ".png" gives an empty name that still counts as found, so a loop has to test the
  // optional and not the text.
  EXPECT_EQ(got, (std::vector<std::string>{"A", "c", "", "d.jpg"}));
}

TEST(Repositories, NamesArePercentEncodedByteByByte) {
  // The UTF-8 letter é is two bytes and becomes %C3%A9. A slash is encoded too, so a name cannot
  // add a path segment. Parentheses stay as they are, but an apostrophe does not.
  const std::pair<const char*, const char*> cases[] = {
      {"Super Mario World (USA)", "Super%20Mario%20World%20(USA)"},
      {"Tom & Jerry", "Tom%20%26%20Jerry"},
      {"Kirby's Dream Land", "Kirby%27s%20Dream%20Land"},
      {"Pokémon", "Pok%C3%A9mon"},
      {"a-b.c_d~e", "a-b.c_d~e"},
      {"50%/100#?+", "50%25%2F100%23%3F%2B"},
  };
  for (auto [name, want] : cases) EXPECT_EQ(encode_cover_name(name), want);
}

TEST(Repositories, UrlsOnTheConfiguredHosts) {
  // Only strings are built here, so nothing has to listen at this address.
  HostsGuard hosts("http://127.0.0.1:9");
  EXPECT_EQ(git_tree_url("Nintendo_-_Game_Boy", "master"),
            "http://127.0.0.1:9/repos/libretro-thumbnails/Nintendo_-_Game_Boy/git/trees/master");
  // A sha from a listing adds no path segment, query or fragment.
  EXPECT_EQ(git_tree_url("Nintendo_-_Game_Boy", "../../x?y#z"),
            "http://127.0.0.1:9/repos/libretro-thumbnails/Nintendo_-_Game_Boy/git/trees/"
            "..%2F..%2Fx%3Fy%23z");
  EXPECT_EQ(cover_image_url("Sony_-_PlayStation", CoverKind::Screenshot, "A & B"),
            "http://127.0.0.1:9/libretro-thumbnails/Sony_-_PlayStation/master/Named_Snaps/"
            "A%20%26%20B.png");
  EXPECT_EQ(cover_site_url(System::Sms),
            "http://127.0.0.1:9/libretro-thumbnails/Sega_-_Master_System_-_Mark_III/find/master");
  // Empty hosts stand for the defaults, so the public address comes back.
  set_cover_hosts({});
  EXPECT_EQ(cover_site_url(System::Snes),
            "https://github.com/libretro-thumbnails/"
            "Nintendo_-_Super_Nintendo_Entertainment_System/find/master");
}

TEST(Repositories, ListingReplies) {
  English en;
  const std::string real = testdata("odyssey2-top.json");
  HttpServer server([&](const Request& r) {
    if (r.target == "/ok") return Reply{200, real};
    if (r.target == "/403") return Reply{403, "{}"};
    if (r.target == "/429") return Reply{429, "{}"};
    if (r.target == "/500") return Reply{500, "{}"};
    if (r.target == "/html") return Reply{200, "<html></html>"};
    // A complete HTTP reply whose JSON stops halfway, so the error has to come from the parser and
    // not from the network.
    if (r.target == "/cut") return Reply{200, real.substr(0, real.size() / 2)};
    // The answer for every other path. The opening text is 9 bytes long, so together with the
    // filler the body is just past the listing limit.
    Reply huge{200, "{\"tree\":["};
    huge.filler = MAX_LISTING_BYTES;
    return huge;
  });
  HttpAgent agent = make_http_agent();
  auto ok = fetch_git_tree(agent, server.origin() + "/ok");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_FALSE(ok->tree.empty());
  EXPECT_EQ(server.requests()[0].header("Accept"), "application/vnd.github+json");

  const std::string limit =
      "GitHub request limit reached (about 60/hour without sign-in). Please try again a little "
      "later.";
  // 403 and 429 both give the text about the request limit, while another status such as 500 is
  // reported by its number.
  EXPECT_EQ(fetch_git_tree(agent, server.origin() + "/403").error(), limit);
  EXPECT_EQ(fetch_git_tree(agent, server.origin() + "/429").error(), limit);
  EXPECT_EQ(fetch_git_tree(agent, server.origin() + "/500").error(), "Network error: HTTP 500");
  EXPECT_TRUE(fetch_git_tree(agent, server.origin() + "/html")
                  .error()
                  .starts_with("Response not readable: expected value at line 1 column 1"));
  EXPECT_TRUE(fetch_git_tree(agent, server.origin() + "/cut")
                  .error()
                  .starts_with("Response not readable: EOF while parsing"));
  EXPECT_EQ(fetch_git_tree(agent, server.origin() + "/huge").error(),
            "Network error: Reply larger than 32 MiB");
  EXPECT_TRUE(
      fetch_git_tree(agent, "http://127.0.0.1:" + std::to_string(HttpServer::free_port()) + "/x")
          .error()
          .starts_with("Network error: "));
}

TEST(Repositories, DownloadTriesTheRepositoriesInOrder) {
  // What each repository answers for the one name asked, by a key in the path.
  std::map<std::string, Reply> script;
  // The handler refers to script, so each case changes the answers by assigning to it and the
  // server keeps running.
  HttpServer server([&](const Request& r) {
    for (auto& [key, reply] : script)
      if (r.target.find(key) != std::string::npos) return reply;
    return Reply{404};
  });
  HostsGuard hosts(server.origin());
  HttpAgent agent = make_http_agent();
  // The slashes at both ends matter: without the last one the key for Game Boy would also be found
  // in the path of Game Boy Color.
  const std::string color = "/Nintendo_-_Game_Boy_Color/", mono = "/Nintendo_-_Game_Boy/";

  struct Case {
    const char* what;
    std::map<std::string, Reply> script;
    std::optional<std::string> image;  // else the error
    CoverFetchError::Kind kind = CoverFetchError::Kind::NotFound;
    std::string text;
    size_t requests;
  };
  // The length is given because the header contains zero bytes; without it the string would end at
  // the first of them, after 5 bytes instead of 12.
  const std::string webp = std::string("RIFF\x10\0\0\0WEBP", 12) + std::string(200, 'w');
  Reply cut_404{404};  // its declared body never comes
  cut_404.declare_length = false;
  cut_404.headers = {"Content-Length: 100"};
  // A 404, a body that is too short and one that is no image all count as not found, and the next
  // repository is asked. A server error is remembered: 500 followed by 404 still reports HTTP 500,
  // and a later error replaces an earlier one, so 500 followed by 503 reports HTTP 503.
  const Case cases[] = {
      {"first has it", {{color, Reply{200, PNG}}, {mono, Reply{200, "other"}}}, PNG, {}, {}, 1},
      {"second has it", {{mono, Reply{200, PNG}}}, PNG, {}, {}, 2},
      {"WebP passes", {{color, Reply{200, webp}}}, webp, {}, {}, 1},
      {"two 404", {}, std::nullopt, CoverFetchError::Kind::NotFound, "", 2},
      {"404 cut short", {{color, cut_404}}, std::nullopt, CoverFetchError::Kind::NotFound, "", 2},
      {"100 bytes",
       {{color, Reply{200, PNG.substr(0, 100)}}},
       std::nullopt,
       CoverFetchError::Kind::NotFound,
       "",
       2},
      {"no image",
       {{color, Reply{200, std::string(500, 't')}}},
       std::nullopt,
       CoverFetchError::Kind::NotFound,
       "",
       2},
      {"500 then 404",
       {{color, Reply{500}}},
       std::nullopt,
       CoverFetchError::Kind::Failed,
       "HTTP 500",
       2},
      {"500 then 503",
       {{color, Reply{500}}, {mono, Reply{503}}},
       std::nullopt,
       CoverFetchError::Kind::Failed,
       "HTTP 503",
       2},
  };
  for (const Case& c : cases) {
    script = c.script;
    // The log grows over all cases, so the requests of one case are the difference between two
    // sizes.
    const size_t before = server.requests().size();
    auto r = download_cover(agent, System::Gb, CoverKind::Boxart, "Tetris (World)");
    EXPECT_EQ(server.requests().size() - before, c.requests) << c.what;
    if (c.image) {
      ASSERT_TRUE(r) << c.what;
      EXPECT_EQ(std::string(r->begin(), r->end()), *c.image) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().kind, c.kind) << c.what;
      EXPECT_EQ(r.error().text, c.text) << c.what;
    }
  }
  // The very first request of the first case: the Color repository comes before the plain Game Boy
  // one.
  EXPECT_EQ(server.targets().front(),
            "/libretro-thumbnails/Nintendo_-_Game_Boy_Color/master/Named_Boxarts/"
            "Tetris%20(World).png");

  // A body past the limit ends the whole download at once.
  Reply huge{200, PNG};
  // The 208 bytes of PNG come on top of the filler, which puts the body past the limit by that
  // much. Unlike after an HTTP 500, the second repository is not asked, hence the single request
  // below.
  huge.filler = MAX_COVER_IMAGE_BYTES;
  script = {{color, huge}};
  const size_t before = server.requests().size();
  auto r = download_cover(agent, System::Gb, CoverKind::Boxart, "Tetris");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, CoverFetchError::Kind::Failed);
  EXPECT_EQ(server.requests().size() - before, 1u);
}

TEST(Repositories, AConnectionFailureAfterA404IsTheError) {
  HttpServer server([](const Request&) { return Reply{404}; });
  HostsGuard hosts(server.origin());
  HttpAgent agent = make_http_agent();
  auto found = download_cover(agent, System::Snes, CoverKind::TitleScreen, "X");
  EXPECT_EQ(found.error().kind, CoverFetchError::Kind::NotFound);
  EXPECT_EQ(server.targets().back(),
            "/libretro-thumbnails/Nintendo_-_Super_Nintendo_Entertainment_System/master/"
            "Named_Titles/X.png");
  // Only the middle host, from which images are loaded, points to a port without a listener; the
  // empty ones mean the defaults. The guard above still restores the hosts from before the test.
  set_cover_hosts({"", "http://127.0.0.1:" + std::to_string(HttpServer::free_port()), ""});
  auto failed = download_cover(agent, System::Snes, CoverKind::Boxart, "X");
  ASSERT_FALSE(failed);
  // No status ever came, so this must not be reported as a missing cover.
  EXPECT_EQ(failed.error().kind, CoverFetchError::Kind::Failed);
  EXPECT_NE(failed.error().text.find("127.0.0.1"), std::string::npos) << failed.error().text;
}

}  // namespace
}  // namespace orvel
