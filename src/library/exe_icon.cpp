#include "library/exe_icon.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "core/ico.h"
#include "core/image.h"

namespace orvel {

namespace {

constexpr uint32_t RT_CURSOR = 1;
constexpr uint32_t RT_ICON = 3;
constexpr uint32_t RT_GROUP_ICON = 14;
// Real icon groups are a few hundred KiB; this bounds what a group repeating one large image
// id many times could make us allocate.
constexpr uint64_t MAX_ASSEMBLED = 64ull * 1024 * 1024;
// Icon groups looked at before the search gives up.
constexpr size_t MAX_GROUPS_EXAMINED = 256;

uint16_t le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
bool fits(std::span<const uint8_t> b, uint64_t at, uint64_t len) {
  return at <= b.size() && len <= b.size() - at;
}

// The resource section as seen from the resource directory: `tree` starts at the root
// directory; data entries give RVAs that must fall inside the same section.
struct Resources {
  std::span<const uint8_t> tree;
  uint64_t section_rva = 0;
  std::span<const uint8_t> section;  // the section's raw bytes present in the file

  std::optional<std::span<const uint8_t>> data_at(uint32_t rva, uint32_t size) const {
    if (rva < section_rva) return std::nullopt;
    uint64_t off = rva - section_rva;
    if (!fits(section, off, size)) return std::nullopt;
    return section.subspan(off, size);
  }
};

std::optional<Resources> find_resources(std::span<const uint8_t> pe) {
  if (!fits(pe, 0, 64) || pe[0] != 'M' || pe[1] != 'Z') return std::nullopt;
  uint32_t nt = le32(pe, 0x3C);
  if (!fits(pe, nt, 24)) return std::nullopt;
  if (pe[nt] != 'P' || pe[nt + 1] != 'E' || pe[nt + 2] != 0 || pe[nt + 3] != 0) return std::nullopt;
  size_t coff = size_t{nt} + 4;
  uint16_t sections = le16(pe, coff + 2);
  uint16_t opt_size = le16(pe, coff + 16);
  size_t opt = coff + 20;
  if (!fits(pe, opt, opt_size) || opt_size < 2) return std::nullopt;
  uint16_t magic = le16(pe, opt);
  size_t count_at, dirs_at;
  if (magic == 0x10B) {
    count_at = 92;
    dirs_at = 96;
  } else if (magic == 0x20B) {
    count_at = 108;
    dirs_at = 112;
  } else {
    return std::nullopt;
  }
  if (opt_size < dirs_at + 3 * 8) return std::nullopt;
  if (le32(pe, opt + count_at) < 3) return std::nullopt;
  uint32_t res_rva = le32(pe, opt + dirs_at + 2 * 8);
  uint32_t res_size = le32(pe, opt + dirs_at + 2 * 8 + 4);
  if (res_rva == 0 || res_size == 0) return std::nullopt;

  size_t table = opt + opt_size;
  if (!fits(pe, table, uint64_t{sections} * 40)) return std::nullopt;
  for (size_t i = 0; i < sections; ++i) {
    size_t s = table + i * 40;
    uint32_t vsize = le32(pe, s + 8), va = le32(pe, s + 12);
    uint32_t raw_size = le32(pe, s + 16), raw_ptr = le32(pe, s + 20);
    uint64_t extent = vsize > raw_size ? vsize : raw_size;
    if (res_rva < va || res_rva >= uint64_t{va} + extent) continue;
    if (raw_ptr >= pe.size()) return std::nullopt;
    uint64_t avail = pe.size() - raw_ptr;
    Resources r;
    r.section = pe.subspan(raw_ptr, raw_size < avail ? raw_size : avail);
    r.section_rva = va;
    uint64_t off = res_rva - va;
    if (off >= r.section.size()) return std::nullopt;
    r.tree = r.section.subspan(off);
    return r;
  }
  return std::nullopt;
}

struct DirEntry {
  uint32_t name;    // id, or name-string offset when named
  uint32_t target;  // offset of a subdirectory or a data entry, flag bit removed
  bool named;
  bool subdir;
};

// One directory table of the tree, named entries first, as stored. Entries are read one at a
// time where they are used, so a table of 131,070 entries costs nothing until it is walked.
// The tree is walked to a fixed depth (type, name, language), so a table pointing back at
// itself cannot loop.
struct DirTable {
  std::span<const uint8_t> tree;
  size_t at = 0;
  size_t count = 0;

  DirEntry entry(size_t i) const {
    size_t e = at + 16 + i * 8;
    uint32_t name = le32(tree, e), off = le32(tree, e + 4);
    return {name & 0x7FFFFFFFu, off & 0x7FFFFFFFu, (name & 0x80000000u) != 0,
            (off & 0x80000000u) != 0};
  }
};

// The table at `at` whose entries all lie in the tree.
std::optional<DirTable> read_dir(const Resources& r, uint32_t at) {
  if (!fits(r.tree, at, 16)) return std::nullopt;
  size_t n = size_t{le16(r.tree, at + 12)} + le16(r.tree, at + 14);
  if (!fits(r.tree, uint64_t{at} + 16, uint64_t{n} * 8)) return std::nullopt;
  return DirTable{r.tree, at, n};
}

bool name_readable(const Resources& r, const DirEntry& e) {
  if (!e.named) return true;
  if (!fits(r.tree, e.name, 2)) return false;
  uint16_t len = le16(r.tree, e.name);
  if (!fits(r.tree, uint64_t{e.name} + 2, uint64_t{len} * 2)) return false;
  // Valid UTF-16: surrogates come in pairs.
  for (size_t i = 0; i < len; ++i) {
    uint16_t c = le16(r.tree, size_t{e.name} + 2 + i * 2);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= len) return false;
      uint16_t d = le16(r.tree, size_t{e.name} + 2 + (i + 1) * 2);
      if (d < 0xDC00 || d > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// The data of the first language of a name entry; only that one language entry is read.
std::optional<std::span<const uint8_t>> first_language_data(const Resources& r, const DirEntry& e) {
  if (!e.subdir || !fits(r.tree, e.target, 16)) return std::nullopt;
  size_t n = size_t{le16(r.tree, e.target + 12)} + le16(r.tree, e.target + 14);
  if (n == 0 || !fits(r.tree, uint64_t{e.target} + 16, 8)) return std::nullopt;
  DirEntry first = DirTable{r.tree, e.target, 1}.entry(0);
  if (first.subdir || !fits(r.tree, first.target, 16)) return std::nullopt;
  return r.data_at(le32(r.tree, first.target), le32(r.tree, size_t{first.target} + 4));
}

std::optional<DirEntry> find_type(const Resources& r, uint32_t type) {
  auto root = read_dir(r, 0);
  if (!root) return std::nullopt;
  for (size_t i = 0; i < root->count; ++i) {
    DirEntry e = root->entry(i);
    if (!e.named && e.name == type) {
      if (!e.subdir) return std::nullopt;
      return e;
    }
  }
  return std::nullopt;
}

// The numbered entries of the image directory by id, the first of each id kept, built once
// for all the entries of a group.
std::unordered_map<uint16_t, DirEntry> images_by_id(const Resources& r, uint32_t type) {
  std::unordered_map<uint16_t, DirEntry> out;
  auto images_type = find_type(r, type);
  if (!images_type) return out;
  auto table = read_dir(r, images_type->target);
  if (!table) return out;
  out.reserve(table->count);
  for (size_t i = 0; i < table->count; ++i) {
    DirEntry e = table->entry(i);
    if (!e.named && e.name <= 0xFFFF) out.emplace(static_cast<uint16_t>(e.name), e);
  }
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> icon_file_from_exe(std::span<const uint8_t> exe) {
  auto res = find_resources(exe);
  if (!res) return std::nullopt;
  auto groups_type = find_type(*res, RT_GROUP_ICON);
  if (!groups_type) return std::nullopt;
  auto groups = read_dir(*res, groups_type->target);
  if (!groups) return std::nullopt;

  std::span<const uint8_t> group;
  bool found = false;
  // Real programs carry their usable group first; a directory of unusable ones is given up
  // after a bounded number, as each costs a name check of up to 65,535 characters.
  const size_t examined = std::min(groups->count, MAX_GROUPS_EXAMINED);
  for (size_t i = 0; i < examined; ++i) {
    DirEntry e = groups->entry(i);
    if (!name_readable(*res, e)) continue;
    auto data = first_language_data(*res, e);
    if (!data || data->size() < 6) continue;
    uint16_t reserved = le16(*data, 0), type = le16(*data, 2), count = le16(*data, 4);
    if (reserved != 0 || (type != 1 && type != 2)) continue;
    if (data->size() != 6 + 14 * size_t{count}) continue;
    group = *data;
    found = true;
    break;
  }
  if (!found) return std::nullopt;

  const uint16_t type = le16(group, 2);
  const size_t count = le16(group, 4);
  const auto images_dir = images_by_id(*res, type == 2 ? RT_CURSOR : RT_ICON);
  std::vector<std::span<const uint8_t>> images(count);
  uint64_t total = 6 + 16 * uint64_t{count};
  uint64_t declared = total;
  for (size_t i = 0; i < count; ++i) {
    size_t g = 6 + 14 * i;
    if (auto it = images_dir.find(le16(group, g + 12)); it != images_dir.end())
      if (auto img = first_language_data(*res, it->second)) images[i] = *img;
    total += images[i].size();
    declared += le32(group, g + 8);
  }
  // Offsets are 32-bit fields.
  if (total > MAX_ASSEMBLED || declared > 0xFFFFFFFFull) return std::nullopt;

  std::vector<uint8_t> ico;
  try {
    ico.reserve(total);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  ico.insert(ico.end(), group.begin(), group.begin() + 6);
  uint32_t offset = static_cast<uint32_t>(6 + 16 * count);
  for (size_t i = 0; i < count; ++i) {
    size_t g = 6 + 14 * i;
    ico.insert(ico.end(), group.begin() + g, group.begin() + g + 12);
    for (int k = 0; k < 4; ++k) ico.push_back(static_cast<uint8_t>(offset >> (8 * k)));
    offset += le32(group, g + 8);
  }
  for (auto img : images) ico.insert(ico.end(), img.begin(), img.end());
  return ico;
}

std::optional<std::vector<uint8_t>> icon_from_exe(std::span<const uint8_t> exe) {
  auto ico = icon_file_from_exe(exe);
  if (!ico) return std::nullopt;
  auto img = decode_ico(*ico);
  if (!img) return std::nullopt;
  return encode_png(*img);
}

}  // namespace orvel
