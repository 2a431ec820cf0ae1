// Builds small Windows executables with a resource section, and the icon images that go in
// them, for the tests of the icon reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/image.h"

namespace orvel::test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void add16(Bytes& b, uint32_t v) { put16(b, b.size(), v); }
inline void add32(Bytes& b, uint32_t v) { put32(b, b.size(), v); }

// One resource: type id, name (id, or a string when `str_name` is set), language, data.
struct Resource {
  uint32_t type = 0;
  uint32_t id = 0;
  std::u16string str_name;
  bool named = false;
  uint32_t lang = 0x409;
  Bytes data;
};

constexpr uint32_t SECTION_RVA = 0x1000;
constexpr uint32_t SECTION_FILE = 0x200;

// The resource section: root (types), name tables, language tables, data entries, strings,
// data, each table with named entries first and ids ascending as linkers write them.
inline Bytes build_rsrc(std::vector<Resource> res);

// A whole executable with `rsrc` as its only section (PE32+ unless `pe32`).
inline Bytes build_pe(const Bytes& rsrc, bool pe32 = false);

// Group icon data for the given entries: width, height (0 = 256), bit count, image size, id.
struct GroupEntry {
  uint8_t width, height;
  uint16_t bits;
  uint32_t bytes;
  uint16_t id;
};
inline Bytes group_data(const std::vector<GroupEntry>& entries, uint16_t type = 1);

// An icon bitmap (BITMAPINFOHEADER with doubled height, BGRA rows bottom-up, AND mask) of
// one colour; mask bits set where `transparent(x, y)`.
inline Bytes icon_bitmap32(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b,
                           bool (*transparent)(uint32_t, uint32_t) = nullptr);
// An 8-bit palette bitmap of one colour.
inline Bytes icon_bitmap8(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b);
// An RGBA PNG of one colour.
inline Bytes png_rgba(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255,
                      uint32_t channels = 4);

// An executable whose icon group `group` (id 1) uses RT_ICON images 1..n.
inline Bytes exe_with_icons(const std::vector<GroupEntry>& entries,
                            const std::vector<Bytes>& images, bool pe32 = false);

inline Bytes build_rsrc(std::vector<Resource> res) {
  auto order = [](const Resource& a, const Resource& b) {
    if (a.type != b.type) return a.type < b.type;
    if (a.named != b.named) return a.named;  // named first
    if (a.named) return a.str_name < b.str_name;
    if (a.id != b.id) return a.id < b.id;
    return a.lang < b.lang;
  };
  std::stable_sort(res.begin(), res.end(), order);
  // Group: type -> list of (name key) -> list of resources.
  std::vector<uint32_t> types;
  for (auto& r : res)
    if (types.empty() || types.back() != r.type) types.push_back(r.type);
  struct Name {
    uint32_t type;
    bool named;
    uint32_t id;
    std::u16string s;
    std::vector<size_t> items;
  };
  std::vector<Name> names;
  for (size_t i = 0; i < res.size(); ++i) {
    auto& r = res[i];
    if (names.empty() || names.back().type != r.type || names.back().named != r.named ||
        names.back().id != r.id || names.back().s != r.str_name)
      names.push_back({r.type, r.named, r.id, r.str_name, {}});
    names.back().items.push_back(i);
  }
  // Sizes of the tables.
  size_t root_size = 16 + 8 * types.size();
  std::vector<size_t> type_off(types.size()), name_off(names.size()), data_entry(res.size());
  size_t at = root_size;
  for (size_t t = 0; t < types.size(); ++t) {
    type_off[t] = at;
    size_t n = 0;
    for (auto& nm : names) n += nm.type == types[t];
    at += 16 + 8 * n;
  }
  for (size_t n = 0; n < names.size(); ++n) {
    name_off[n] = at;
    at += 16 + 8 * names[n].items.size();
  }
  for (size_t i = 0; i < res.size(); ++i) {
    data_entry[i] = at;
    at += 16;
  }
  std::vector<size_t> str_off(names.size());
  for (size_t n = 0; n < names.size(); ++n)
    if (names[n].named) {
      str_off[n] = at;
      at += 2 + 2 * names[n].s.size();
    }
  std::vector<size_t> data_off(res.size());
  for (size_t i = 0; i < res.size(); ++i) {
    at = (at + 7) & ~size_t{7};
    data_off[i] = at;
    at += res[i].data.size();
  }
  Bytes b(at, 0);
  auto table = [&](size_t off, size_t named, size_t ids) {
    put16(b, off + 12, uint32_t(named));
    put16(b, off + 14, uint32_t(ids));
  };
  table(0, 0, types.size());
  for (size_t t = 0; t < types.size(); ++t) {
    put32(b, 16 + 8 * t, types[t]);
    put32(b, 16 + 8 * t + 4, 0x80000000u | uint32_t(type_off[t]));
    size_t named = 0, ids = 0, k = 0;
    for (size_t n = 0; n < names.size(); ++n) {
      if (names[n].type != types[t]) continue;
      (names[n].named ? named : ids)++;
      size_t e = type_off[t] + 16 + 8 * k++;
      put32(b, e, names[n].named ? 0x80000000u | uint32_t(str_off[n]) : names[n].id);
      put32(b, e + 4, 0x80000000u | uint32_t(name_off[n]));
    }
    table(type_off[t], named, ids);
  }
  for (size_t n = 0; n < names.size(); ++n) {
    table(name_off[n], 0, names[n].items.size());
    for (size_t k = 0; k < names[n].items.size(); ++k) {
      size_t i = names[n].items[k];
      put32(b, name_off[n] + 16 + 8 * k, res[i].lang);
      put32(b, name_off[n] + 16 + 8 * k + 4, uint32_t(data_entry[i]));
    }
    if (names[n].named) {
      put16(b, str_off[n], uint32_t(names[n].s.size()));
      for (size_t c = 0; c < names[n].s.size(); ++c)
        put16(b, str_off[n] + 2 + 2 * c, names[n].s[c]);
    }
  }
  for (size_t i = 0; i < res.size(); ++i) {
    put32(b, data_entry[i], SECTION_RVA + uint32_t(data_off[i]));
    put32(b, data_entry[i] + 4, uint32_t(res[i].data.size()));
    std::copy(res[i].data.begin(), res[i].data.end(), b.begin() + data_off[i]);
  }
  return b;
}

inline Bytes build_pe(const Bytes& rsrc, bool pe32) {
  Bytes b(0x40, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, 0x40);
  size_t nt = 0x40;
  put32(b, nt, 0x00004550);  // "PE\0\0"
  size_t coff = nt + 4;
  put16(b, coff, pe32 ? 0x14C : 0x8664);
  put16(b, coff + 2, 1);
  uint32_t opt_size = pe32 ? 224 : 240;
  put16(b, coff + 16, opt_size);
  put16(b, coff + 18, 0x22);
  size_t opt = coff + 20;
  b.resize(opt + opt_size, 0);
  put16(b, opt, pe32 ? 0x10B : 0x20B);
  size_t count_at = pe32 ? 92 : 108, dirs_at = pe32 ? 96 : 112;
  put32(b, opt + count_at, 16);
  put32(b, opt + dirs_at + 16, SECTION_RVA);
  put32(b, opt + dirs_at + 20, uint32_t(rsrc.size()));
  size_t sec = opt + opt_size;
  b.resize(sec + 40, 0);
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  std::copy(name, name + 8, b.begin() + sec);
  uint32_t raw = uint32_t((rsrc.size() + 0x1FF) & ~size_t{0x1FF});
  put32(b, sec + 8, uint32_t(rsrc.size()));
  put32(b, sec + 12, SECTION_RVA);
  put32(b, sec + 16, raw);
  put32(b, sec + 20, SECTION_FILE);
  b.resize(SECTION_FILE, 0);
  b.insert(b.end(), rsrc.begin(), rsrc.end());
  b.resize(SECTION_FILE + raw, 0);
  return b;
}

inline Bytes group_data(const std::vector<GroupEntry>& entries, uint16_t type) {
  Bytes b;
  add16(b, 0);
  add16(b, type);
  add16(b, uint32_t(entries.size()));
  for (auto& e : entries) {
    b.push_back(e.width);
    b.push_back(e.height);
    b.push_back(0);
    b.push_back(0);
    add16(b, 1);
    add16(b, e.bits);
    add32(b, e.bytes);
    add16(b, e.id);
  }
  return b;
}

inline Bytes dib_header(uint32_t w, uint32_t h, uint16_t bits, uint32_t colors = 0) {
  Bytes b;
  add32(b, 40);
  add32(b, w);
  add32(b, h * 2);
  add16(b, 1);
  add16(b, bits);
  add32(b, 0);
  add32(b, 0);
  add32(b, 0);
  add32(b, 0);
  add32(b, colors);
  add32(b, 0);
  return b;
}

inline void add_mask(Bytes& b, uint32_t w, uint32_t h, bool (*transparent)(uint32_t, uint32_t)) {
  size_t row = ((w + 31) / 32) * 4;
  for (uint32_t y = 0; y < h; ++y) {  // bottom-up
    Bytes r(row, 0);
    uint32_t top_y = h - 1 - y;
    for (uint32_t x = 0; x < w; ++x)
      if (transparent && transparent(x, top_y)) r[x / 8] |= uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), r.begin(), r.end());
  }
}

inline Bytes icon_bitmap32(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t bl,
                           bool (*transparent)(uint32_t, uint32_t)) {
  Bytes b = dib_header(w, h, 32);
  for (uint32_t i = 0; i < w * h; ++i) {
    b.push_back(bl);
    b.push_back(g);
    b.push_back(r);
    b.push_back(255);
  }
  add_mask(b, w, h, transparent);
  return b;
}

inline Bytes icon_bitmap8(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t bl) {
  Bytes b = dib_header(w, h, 8, 2);
  b.insert(b.end(), {0, 0, 0, 0, bl, g, r, 0});
  size_t row = (w + 3) & ~3u;
  for (uint32_t y = 0; y < h; ++y)
    for (size_t x = 0; x < row; ++x) b.push_back(x < w ? 1 : 0);
  add_mask(b, w, h, nullptr);
  return b;
}

inline Bytes png_rgba(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t bl, uint8_t a,
                      uint32_t channels) {
  Image img;
  img.width = w;
  img.height = h;
  img.channels = channels;
  const uint8_t px[4] = {r, g, bl, a};
  for (uint32_t i = 0; i < w * h; ++i)
    for (uint32_t c = 0; c < channels; ++c) img.pixels.push_back(px[c]);
  return *encode_png(img);
}

inline Bytes exe_with_icons(const std::vector<GroupEntry>& entries,
                            const std::vector<Bytes>& images, bool pe32) {
  std::vector<Resource> res;
  res.push_back({14, 1, {}, false, 0x409, group_data(entries)});
  for (size_t i = 0; i < images.size(); ++i)
    res.push_back({3, uint32_t(i + 1), {}, false, 0x409, images[i]});
  return build_pe(build_rsrc(res), pe32);
}

// An executable whose icon-group directory holds `named` entries (all named by one valid
// string of `name_len` characters) and `ids` numbered ones, every one of them pointing back
// at the group directory itself as its language table. No group is usable, and a reader that
// reads each entry's whole language table, or checks every name, does quadratic work.
inline Bytes exe_with_looping_groups(uint32_t named, uint32_t ids, uint32_t name_len) {
  const size_t groups = 16 + 8;  // after the root table and its one entry
  const size_t name_at = groups + 16 + 8 * (size_t{named} + ids);
  Bytes b(name_at + 2 + 2 * size_t{name_len}, 0);
  put16(b, 14, 1);
  put32(b, 16, 14);
  put32(b, 20, 0x80000000u | uint32_t(groups));
  put16(b, groups + 12, named);
  put16(b, groups + 14, ids);
  for (uint32_t i = 0; i < named + ids; ++i) {
    size_t e = groups + 16 + 8 * size_t{i};
    put32(b, e, i < named ? 0x80000000u | uint32_t(name_at) : i - named + 1);
    put32(b, e + 4, 0x80000000u | uint32_t(groups));
  }
  put16(b, name_at, name_len);
  for (uint32_t c = 0; c < name_len; ++c) put16(b, name_at + 2 + 2 * size_t{c}, 'A');
  return build_pe(b);
}

}  // namespace orvel::test
