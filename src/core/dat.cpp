// DAT parsing: a tolerant one-pass scanner that looks only for the few tags, keys and
// attributes it needs. Game names are views into the text wherever no entity needs decoding,
// so the scan allocates nothing per tag or line beyond the index itself.
#include "core/dat.h"

#include <chrono>
#include <limits>
#include <random>

#include "core/text.h"
#include "core/unicode.h"

namespace orvel {

// ---------------------------------------------------------------------------------------------
// DatIndex

namespace {

// One random key per process: the slot of a CRC cannot be predicted from outside, so a DAT
// cannot be made of CRCs that all land in one run of slots. std::random_device may be
// deterministic on some platforms; the clock and an address vary the key there too.
uint64_t process_seed() {
  static const uint64_t seed = [] {
    std::random_device rd;
    uint64_t s = (uint64_t{rd()} << 32) ^ rd();
    s ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    s ^= reinterpret_cast<uintptr_t>(&s) * 0x9E3779B97F4A7C15ull;
    return s;
  }();
  return seed;
}

// The keyed CRC through a full-avalanche 64-bit finaliser: every bit of the slot depends on
// every bit of the key and of the CRC.
size_t slot_hash(uint32_t crc, uint64_t seed, size_t mask) {
  uint64_t x = crc ^ seed;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return static_cast<size_t>(x & mask);
}

}  // namespace

DatIndex::DatIndex() : seed_(process_seed()) {}

const DatIndex::Entry* DatIndex::slot_of(uint32_t crc) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = slot_hash(crc, seed_, mask);; i = (i + 1) & mask) {
    uint32_t s = slots_[i];
    if (s == 0) return nullptr;
    const Entry& e = entries_[s - 1];
    if (e.crc == crc) return &e;
  }
}

size_t DatIndex::probe_length(uint32_t crc) const {
  if (slots_.empty()) return 0;
  size_t mask = slots_.size() - 1;
  size_t n = 1;
  for (size_t i = slot_hash(crc, seed_, mask);; i = (i + 1) & mask, ++n) {
    uint32_t s = slots_[i];
    if (s == 0 || entries_[s - 1].crc == crc) return n;
  }
}

void DatIndex::grow() {
  size_t n = slots_.empty() ? 64 : slots_.size() * 2;
  slots_.assign(n, 0);
  size_t mask = n - 1;
  for (size_t k = 0; k < entries_.size(); ++k) {
    size_t i = slot_hash(entries_[k].crc, seed_, mask);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(k + 1);
  }
}

bool DatIndex::insert(uint32_t crc, std::string_view name) {
  // Keep the table at most half full so that probes stay short.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  size_t i = slot_hash(crc, seed_, mask);
  for (; slots_[i] != 0; i = (i + 1) & mask)
    if (entries_[slots_[i] - 1].crc == crc) return false;

  if (name.size() > std::numeric_limits<uint32_t>::max())
    name = name.substr(0, std::numeric_limits<uint32_t>::max());
  // Games with several files give runs of the same name; store it once.
  if (!(entries_.size() > 0 && std::string_view(names_.data() + last_off_, last_len_) == name)) {
    last_off_ = names_.size();
    last_len_ = static_cast<uint32_t>(name.size());
    names_.append(name);
  }
  entries_.push_back(Entry{crc, last_len_, last_off_});
  slots_[i] = static_cast<uint32_t>(entries_.size());
  return true;
}

std::optional<std::string_view> DatIndex::find(uint32_t crc) const {
  const Entry* e = slot_of(crc);
  if (!e) return std::nullopt;
  return name_of(*e);
}

std::optional<std::string_view> DatIndex::find(std::string_view key) const {
  if (key.size() != 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : key) {
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else
      return std::nullopt;
    v = (v << 4) | d;
  }
  return find(v);
}

void DatIndex::merge(const DatIndex& other) {
  other.for_each([this](uint32_t crc, std::string_view name) { insert(crc, name); });
}

void DatIndex::clear() {
  entries_.clear();
  slots_.clear();
  names_.clear();
  last_off_ = 0;
  last_len_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Scanner helpers

namespace {

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Byte length of the White_Space character starting at s[i], 0 when there is none. Only the
// lead bytes C2, E1, E2 and E3 begin a non-ASCII White_Space character; none of them can be a
// continuation byte, so testing at any byte agrees with decoding from the start.
size_t white_space_at(std::string_view s, size_t i) {
  auto c = static_cast<uint8_t>(s[i]);
  if (c < 0x80) return ((c >= 0x09 && c <= 0x0D) || c == 0x20) ? 1 : 0;
  if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3) return 0;
  size_t p = i;
  char32_t cp = next_code_point(s, p);
  return is_white_space(cp) ? p - i : 0;
}

size_t skip_white_space(std::string_view s, size_t i) {
  while (i < s.size()) {
    size_t n = white_space_at(s, i);
    if (n == 0) break;
    i += n;
  }
  return i;
}

// Trims White_Space at both ends, looking only at the ends.
std::string_view trim(std::string_view s) {
  size_t b = skip_white_space(s, 0);
  size_t e = s.size();
  while (e > b) {
    auto c = static_cast<uint8_t>(s[e - 1]);
    if (c < 0x80) {
      if ((c >= 0x09 && c <= 0x0D) || c == 0x20) {
        --e;
        continue;
      }
      break;
    }
    // Back up to the lead byte of the last character (at most three continuation bytes).
    size_t j = e - 1;
    while (j > b && e - j < 4 && (static_cast<uint8_t>(s[j]) & 0xC0) == 0x80) --j;
    size_t n = white_space_at(s, j);
    if (n == 0 || j + n != e) break;
    e = j;
  }
  return s.substr(b, e - b);
}

bool starts_with_ascii_ci(std::string_view s, std::string_view lower_prefix) {
  if (s.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

// Entity decoding into a reused buffer; returns `text` itself when there is nothing to decode.
std::string_view decode_entities_into(std::string_view text, std::string& out) {
  size_t amp = text.find('&');
  if (amp == std::string_view::npos) return text;
  out.clear();
  size_t from = 0;
  while (amp != std::string_view::npos) {
    out.append(text.substr(from, amp - from));
    std::string_view rest = text.substr(amp + 1);
    struct Ref {
      std::string_view name;
      char ch;
    };
    static constexpr Ref refs[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    size_t used = 0;
    for (const Ref& r : refs) {
      if (rest.starts_with(r.name)) {
        out += r.ch;
        used = r.name.size();
        break;
      }
    }
    if (used == 0) out += '&';
    from = amp + 1 + used;
    amp = text.find('&', from);
  }
  out.append(text.substr(from));
  return out;
}

std::string no_checksums_text() {
  return tr("Keine Prüfsummen in der DAT-Datei gefunden.", "No checksums found in the DAT file.");
}

}  // namespace

std::optional<uint32_t> dat_crc_value(std::string_view text) {
  std::string_view s = trim(text);
  while (s.starts_with("0x")) s.remove_prefix(2);
  while (s.starts_with("0X")) s.remove_prefix(2);
  if (s.empty() || s.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else
      return std::nullopt;
    v = (v << 4) | d;
  }
  return v;
}

std::optional<std::string> normalize_crc_text(std::string_view text) {
  auto v = dat_crc_value(text);
  if (!v) return std::nullopt;
  return crc_hex(*v);
}

std::string decode_xml_entities(std::string_view text) {
  std::string buf;
  std::string_view r = decode_entities_into(text, buf);
  if (r.data() != buf.data()) return std::string(r);
  return buf;
}

std::optional<std::string_view> xml_attribute(std::string_view tag, std::string_view name) {
  if (name.empty()) return std::nullopt;
  constexpr size_t npos = std::string_view::npos;
  for (size_t p = tag.find(name); p != npos; p = tag.find(name, p + 1)) {
    if (p > 0 && is_word_char(tag[p - 1])) continue;
    size_t i = skip_white_space(tag, p + name.size());
    if (i >= tag.size() || tag[i] != '=') continue;
    i = skip_white_space(tag, i + 1);
    if (i >= tag.size()) return std::nullopt;
    char q = tag[i];
    if (q != '"' && q != '\'') continue;
    // Only the last quote of its kind lacks a closing one, so this stays linear.
    size_t close = tag.find(q, i + 1);
    if (close == npos) continue;
    return tag.substr(i + 1, close - i - 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> text_between_markers(std::string_view text, std::string_view start,
                                                     std::string_view end) {
  size_t a = text.find(start);
  if (a == std::string_view::npos) return std::nullopt;
  a += start.size();
  size_t b = text.find(end, a);
  if (b == std::string_view::npos) return std::nullopt;
  return text.substr(a, b - a);
}

std::string_view dat_token(std::string_view text) {
  size_t i = skip_white_space(text, 0);
  if (i >= text.size()) return {};
  if (text[i] == '"') {
    size_t close = text.find('"', i + 1);
    if (close == std::string_view::npos) return text.substr(i + 1);
    return text.substr(i + 1, close - i - 1);
  }
  size_t j = i;
  while (j < text.size() && white_space_at(text, j) == 0) ++j;
  return text.substr(i, j - i);
}

std::optional<std::string_view> dat_line_value(std::string_view line, std::string_view key) {
  for (size_t p = line.find(key); p != std::string_view::npos; p = line.find(key, p + 1)) {
    if (p == 0 || !is_word_char(line[p - 1])) return dat_token(line.substr(p + key.size()));
    if (key.empty()) break;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The two readers

namespace {

std::string xml_dat_name(std::string_view text, std::string_view fallback) {
  if (auto h = text_between_markers(text, "<header", "</header>")) {
    if (auto n = text_between_markers(*h, "<name>", "</name>")) {
      std::string name = decode_xml_entities(trim(*n));
      if (!name.empty()) return name;
    }
  }
  return std::string(fallback);
}

void read_xml(std::string_view text, DatIndex& index) {
  constexpr size_t npos = std::string_view::npos;
  std::string game_buf, rom_buf;
  std::string_view game;  // the current game name; a view into the text or into game_buf
  size_t pos = 0;
  while (true) {
    size_t lt = text.find('<', pos);
    if (lt == npos) break;
    size_t gt = text.find('>', lt + 1);
    if (gt == npos) break;
    std::string_view tag = text.substr(lt, gt - lt + 1);
    pos = gt + 1;
    if (starts_with_ascii_ci(tag, "<game") || starts_with_ascii_ci(tag, "<machine")) {
      auto v = xml_attribute(tag, "name");
      game = v ? decode_entities_into(*v, game_buf) : std::string_view();
    } else if (starts_with_ascii_ci(tag, "<rom")) {
      auto c = xml_attribute(tag, "crc");
      if (!c) continue;
      auto key = dat_crc_value(*c);
      if (!key || index.contains(*key)) continue;
      if (!game.empty()) {
        index.insert(*key, game);
      } else {
        auto n = xml_attribute(tag, "name");
        index.insert(*key, n ? decode_entities_into(*n, rom_buf) : std::string_view());
      }
    }
  }
}

std::string clrmamepro_dat_name(std::string_view text, std::string_view fallback) {
  if (auto b = text_between_markers(text, "clrmamepro", ")")) {
    auto v = dat_line_value(*b, "name");
    if (v && !v->empty()) return std::string(*v);
  }
  return std::string(fallback);
}

void read_clrmamepro(std::string_view text, DatIndex& index) {
  std::string_view game;  // a view into the text
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    // The carriage return of a CRLF line end is White_Space and goes with the trim.
    std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.size() >= 5) {
      if (line.starts_with("game ") || line.starts_with("game(")) {
        game = dat_line_value(line, "name").value_or(std::string_view());
      } else if (line.starts_with("name ") && game.empty()) {
        game = dat_token(line.substr(5));
      }
    }
    if (line.find("rom ") != std::string_view::npos) {
      auto c = dat_line_value(line, "crc");
      if (!c) continue;
      if (auto key = dat_crc_value(*c)) index.insert(*key, game);
    }
  }
}

}  // namespace

Result<ParsedDat> parse_dat(std::string_view text, std::string_view fallback_name) {
  ParsedDat out;
  size_t first = skip_white_space(text, 0);
  bool xml = (first < text.size() && text[first] == '<') ||
             text.find("<datafile") != std::string_view::npos;
  if (xml) {
    out.name = xml_dat_name(text, fallback_name);
    read_xml(text, out.index);
  } else {
    out.name = clrmamepro_dat_name(text, fallback_name);
    read_clrmamepro(text, out.index);
  }
  if (out.index.empty()) return fail(no_checksums_text());
  return out;
}

}  // namespace orvel
