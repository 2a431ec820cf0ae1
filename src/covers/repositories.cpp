/*
 * Builds the URLs of cover listings, images and web pages, and runs the requests for the first
 * two. The hosts lie in one mutex-guarded slot; each URL takes a fresh copy, so set_cover_hosts
 * affects only URLs built afterwards. The repository tables fix the order in which download_cover
 * tries a system's repositories, and cover_site_url links to the first. Both requests run on the
 * caller's HttpAgent and turn its replies and failures into results with a text or an error kind.
 */
#include "covers/repositories.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "core/text.h"
#include "covers/http.h"
#include "library/roms.h"

namespace orvel {

namespace {

constexpr std::string_view SNES[] = {"Nintendo_-_Super_Nintendo_Entertainment_System"};
constexpr std::string_view N64[] = {"Nintendo_-_Nintendo_64"};
constexpr std::string_view NES[] = {"Nintendo_-_Nintendo_Entertainment_System"};
// The order counts: a cover found in the first repository hides one of the same name in the
// second.
constexpr std::string_view GB[] = {"Nintendo_-_Game_Boy_Color", "Nintendo_-_Game_Boy"};
constexpr std::string_view GBA[] = {"Nintendo_-_Game_Boy_Advance"};
constexpr std::string_view PS1[] = {"Sony_-_PlayStation"};
constexpr std::string_view PSP[] = {"Sony_-_PlayStation_Portable"};
constexpr std::string_view MD[] = {"Sega_-_Mega_Drive_-_Genesis"};
constexpr std::string_view SMS[] = {"Sega_-_Master_System_-_Mark_III", "Sega_-_Game_Gear"};
constexpr std::string_view NDS[] = {"Nintendo_-_Nintendo_DS"};

// The mutex and the slot are function-local statics, created on first use, so they are ready even
// when called during static initialisation.
std::mutex& hosts_mutex() {
  static std::mutex m;
  return m;
}
CoverHosts& hosts_slot() {
  static CoverHosts h;
  return h;
}

}  // namespace

CoverHosts cover_hosts() {
  // The copy is made before the lock is released, so a caller never holds a reference into the
  // slot while another thread replaces it.
  std::lock_guard lock(hosts_mutex());
  return hosts_slot();
}

void set_cover_hosts(CoverHosts hosts) {
  std::lock_guard lock(hosts_mutex());
  hosts_slot() = std::move(hosts);
}

CoverHosts cover_hosts_from_environment() {
  CoverHosts h;
  auto take = [](const char* name, std::string& slot) {
    const char* v = std::getenv(name);
    if (!v || !*v) return;
    slot = v;
    if (slot.find("://") == std::string::npos) slot = "https://" + slot;
    while (slot.ends_with('/')) slot.pop_back();
  };
  take("ORVEL_COVER_API", h.api);
  take("ORVEL_COVER_RAW", h.raw);
  take("ORVEL_COVER_WEB", h.web);
  return h;
}

std::span<const std::string_view> thumbnail_repositories(System system) {
  switch (system) {
    case System::Snes:
      return SNES;
    case System::N64:
      return N64;
    case System::Nes:
      return NES;
    case System::Gb:
      return GB;
    case System::Gba:
      return GBA;
    case System::Ps1:
      return PS1;
    case System::Psp:
      return PSP;
    case System::Md:
      return MD;
    case System::Sms:
      return SMS;
    case System::Nds:
      return NDS;
  }
  // Reached only by a value outside the enum. Returning a filled table keeps front() in
  // cover_site_url valid.
  return SNES;
}

std::string_view cover_kind_folder(CoverKind kind) {
  switch (kind) {
    case CoverKind::Boxart:
      return "Named_Boxarts";
    case CoverKind::TitleScreen:
      return "Named_Titles";
    case CoverKind::Screenshot:
      return "Named_Snaps";
  }
  return "Named_Boxarts";
}

std::string cover_kind_label(CoverKind kind) {
  switch (kind) {
    case CoverKind::Boxart:
      return tr("Boxart", "Boxart");
    case CoverKind::TitleScreen:
      return tr("Titelbild", "Title screen");
    case CoverKind::Screenshot:
      return tr("Screenshot", "Screenshot");
  }
  return tr("Boxart", "Boxart");
}

std::string cover_site_url(System system) {
  std::string url = cover_hosts().web;
  url += "/libretro-thumbnails/";
  url += thumbnail_repositories(system).front();
  url += "/find/master";
  return url;
}

std::string git_tree_url(std::string_view repository, std::string_view tree) {
  std::string url = cover_hosts().api;
  url += "/repos/libretro-thumbnails/";
  url += repository;
  url += "/git/trees/";
  // Hexadecimal ids and "master" pass unchanged, while a '/' or '?' would become %2F or %3F, so
  // the value stays a single path segment.
  url += encode_cover_name(tree);  // a folder's sha comes from a downloaded listing
  return url;
}

// Expects the name without its ending, as next_png_name returns it, since ".png" is added here.
// "Foo (USA)" ends the URL as "Foo%20(USA).png".
std::string cover_image_url(std::string_view repository, CoverKind kind, std::string_view name) {
  std::string url = cover_hosts().raw;
  url += "/libretro-thumbnails/";
  url += repository;
  url += "/master/";
  url += cover_kind_folder(kind);
  url += '/';
  url += encode_cover_name(name);
  url += ".png";
  return url;
}

std::string encode_cover_name(std::string_view name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  // Unsigned, so that bytes above 127 give table indexes from 0 to 15 below. The byte 0xC3 gives
  // 12 and 3, hence "%C3".
  for (unsigned char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      std::strchr("()-._~", c) != nullptr;
    // strchr also matches the terminator of its string, so a zero byte sets keep; the second test
    // sends it to the escape as %00.
    if (keep && c != 0) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

Result<GitTree> fetch_git_tree(HttpAgent& agent, const std::string& url) {
  static const std::vector<std::string> HEADERS = {"Accept: application/vnd.github+json"};
  auto reply = agent.get(url, HEADERS, MAX_LISTING_BYTES);
  if (!reply) return fail(fmt(tr("Netzwerkfehler: {}", "Network error: {}"), reply.error().text));
  // Both statuses are reported as the request limit, before the general status message, so that
  // the user learns that waiting helps.
  if (reply->status == 403 || reply->status == 429)
    return fail(
        tr("GitHub-Anfragelimit erreicht (max. ~60/Stunde ohne Anmeldung). Bitte etwas "
           "später erneut versuchen.",
           "GitHub request limit reached (about 60/hour without sign-in). Please try "
           "again a little later."));
  if (reply->status != 200)
    return fail(fmt(tr("Netzwerkfehler: HTTP {}", "Network error: HTTP {}"), reply->status));
  auto tree = parse_git_tree(reply->body);
  if (!tree)
    return fail(fmt(tr("Antwort nicht lesbar: {}", "Response not readable: {}"), tree.error()));
  return tree;
}

std::expected<std::vector<uint8_t>, CoverFetchError> download_cover(HttpAgent& agent, System system,
                                                                    CoverKind kind,
                                                                    std::string_view name) {
  static const std::vector<std::string> NO_HEADERS;
  std::optional<std::string> last_error;
  // Tries the repositories one after the other and returns the first usable image. A failure is
  // remembered while the rest are tried, because a later one may still have the cover.
  for (std::string_view repo : thumbnail_repositories(system)) {
    auto reply = agent.get(cover_image_url(repo, kind, name), NO_HEADERS, MAX_COVER_IMAGE_BYTES);
    if (!reply) {
      // Ends the search at once: either a 200 reply broke off or grew past its limit, or the job's
      // deadline or cancellation would stop the next request as well.
      if (reply.error().reading_body || reply.error().job_end != HttpFailure::JobEnd::No)
        return std::unexpected(CoverFetchError{CoverFetchError::Kind::Failed, reply.error().text,
                                               reply.error().job_end});
      last_error = reply.error().text;
      continue;
    }
    // A missing file is an ordinary answer and leaves last_error alone. If the first repository
    // replies 500 and the second 404, the result is Failed with "HTTP 500".
    if (reply->status == 404) continue;
    if (reply->status != 200) {
      last_error = fmt("HTTP {}", reply->status);
      continue;
    }
    // A 200 reply of 100 bytes or fewer, or without an image signature, is passed over like a 404
    // and records no error.
    if (reply->body.size() > 100 && has_image_signature(reply->body)) return std::move(reply->body);
  }
  // An error outranks the misses, since the repository that failed might have had the cover.
  // NotFound therefore means that each repository answered and none gave a usable image.
  if (last_error)
    return std::unexpected(CoverFetchError{CoverFetchError::Kind::Failed, std::move(*last_error)});
  return std::unexpected(CoverFetchError{CoverFetchError::Kind::NotFound, {}});
}

}  // namespace orvel
