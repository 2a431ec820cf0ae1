/*
 * Builds an ordered list of names without duplicates from a ROM name and a region text. The name
 * is cleaned first, then stripped of its bracketed parts, and further base forms are derived from
 * that title. Each base is joined with the region's tags in turn and then stands alone. Both the
 * bases and the results pass through the same trimming duplicate check, so the position in the
 * list is the order of trial.
 */
#include "covers/candidates.h"

#include <cstring>

#include "core/text.h"
#include "core/unicode.h"

namespace orvel {

namespace {

constexpr size_t MAX_CANDIDATES = 20;

constexpr std::string_view USA_TAGS[] = {"(USA)", "(USA, Europe)", "(World)", "(USA) (En)"};
constexpr std::string_view EUROPE_TAGS[] = {"(Europe)", "(USA, Europe)", "(World)",
                                            "(Europe) (En)"};
constexpr std::string_view JAPAN_TAGS[] = {"(Japan)", "(Japan, USA)", "(World)"};
constexpr std::string_view GERMANY_TAGS[] = {"(Germany)", "(Europe)", "(World)"};
constexpr std::string_view OTHER_TAGS[] = {"(USA)", "(Europe)", "(Japan)", "(World)"};

// Every run of blanks as one blank (tabs stay), then trimmed.
std::string collapse_and_trim(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return std::string(trim_white_space(out));
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  // The search goes on behind each hit, so inserted text is not searched again. `from` must not be
  // empty, or the position would never advance.
  for (size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  out.append(s, pos);
  return out;
}

// The name without the characters file names cannot hold.
std::string cleaned_name(std::string_view name) {
  std::string out(name);
  // strchr also finds the terminating zero of its list, so a zero byte needs the extra test to
  // stay as it is.
  for (char& c : out)
    if (c != 0 && std::strchr("&*/:<>?\\|`", c)) c = '_';
  return collapse_and_trim(out);
}

// The name without its (...) and [...] parts.
std::string bare_title(std::string_view b0) {
  std::string out;
  // One counter serves both bracket kinds, so "]" can close "(". A stray closer is dropped, and an
  // opener without a closer swallows the rest: "Foo (USA" gives "Foo".
  int depth = 0;
  for (char c : b0) {
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out += c;
    }
  }
  return collapse_and_trim(out);
}

}  // namespace

void push_unique_candidate(std::vector<std::string>& list, std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty()) return;
  // Compared byte for byte, so spellings that differ only in case both stay.
  for (const std::string& have : list)
    if (have == t) return;
  list.emplace_back(t);
}

std::span<const std::string_view> region_tags(std::string_view region) {
  const std::string lower = ascii_lower(region);
  auto has = [&](std::string_view w) { return lower.find(w) != std::string::npos; };
  // The order of the tests decides for mixed texts: "Europa, USA" gets USA_TAGS. An empty text
  // falls through to OTHER_TAGS.
  if (has("usa") || has("kanada")) return USA_TAGS;
  if (has("europa") || has("australien")) return EUROPE_TAGS;
  if (has("japan")) return JAPAN_TAGS;
  if (has("deutschland")) return GERMANY_TAGS;
  return OTHER_TAGS;
}

std::vector<std::string> cover_candidates(std::string_view name, std::string_view region) {
  const std::string b0 = cleaned_name(name);
  const std::string b1 = bare_title(b0);
  std::vector<std::string> bases;
  push_unique_candidate(bases, b0);
  push_unique_candidate(bases, b1);
  if (size_t dash = b1.find(" - "); dash != std::string::npos)
    push_unique_candidate(bases, std::string_view(b1).substr(0, dash));
  push_unique_candidate(bases, replace_all(b1, " & ", " and "));
  push_unique_candidate(bases, replace_all(b1, " and ", " & "));

  std::vector<std::string> out;
  // A name that brings its own brackets is tried first. "Foo (Japan)" with region "Japan" starts
  // with itself, and "Foo (Japan, USA)", "Foo (World)" and "Foo" come last.
  if (b0.find('(') != std::string::npos) push_unique_candidate(out, b0);
  const auto tags = region_tags(region);
  for (const std::string& base : bases) {
    for (std::string_view tag : tags) push_unique_candidate(out, base + " " + std::string(tag));
    push_unique_candidate(out, base);
  }
  if (out.size() > MAX_CANDIDATES) out.resize(MAX_CANDIDATES);
  return out;
}

}  // namespace orvel
