#include "core/xdelta/vcdiff.h"

#include <algorithm>
#include <cstring>

#include "core/checksum.h"
#include "core/patch_formats.h"
#include "core/text.h"

namespace orvel::xdelta {

namespace {

enum InstType : uint8_t { NOOP = 0, ADD = 1, RUN = 2, COPY = 3 };

struct Half {
  uint8_t type;
  uint8_t size;
  uint8_t mode;
};
struct CodeEntry {
  Half half[2];
};
using CodeTable = std::array<CodeEntry, 256>;

// The default instruction code table: RUN, ADD sizes 0-17, COPY sizes 0 and 4-18 in each of
// the nine modes, then the ADD+COPY and COPY+ADD pairs.
CodeTable build_default_code_table() {
  CodeTable t{};
  size_t i = 0;
  t[i++] = {{{RUN, 0, 0}, {NOOP, 0, 0}}};
  for (uint8_t size = 0; size <= 17; ++size) t[i++] = {{{ADD, size, 0}, {NOOP, 0, 0}}};
  for (uint8_t mode = 0; mode <= 8; ++mode) {
    t[i++] = {{{COPY, 0, mode}, {NOOP, 0, 0}}};
    for (uint8_t size = 4; size <= 18; ++size) t[i++] = {{{COPY, size, mode}, {NOOP, 0, 0}}};
  }
  for (uint8_t mode = 0; mode <= 5; ++mode)
    for (uint8_t add = 1; add <= 4; ++add)
      for (uint8_t copy = 4; copy <= 6; ++copy) t[i++] = {{{ADD, add, 0}, {COPY, copy, mode}}};
  for (uint8_t mode = 6; mode <= 8; ++mode)
    for (uint8_t add = 1; add <= 4; ++add) t[i++] = {{{ADD, add, 0}, {COPY, 4, mode}}};
  for (uint8_t mode = 0; mode <= 8; ++mode) t[i++] = {{{COPY, 4, mode}, {ADD, 1, 0}}};
  return t;
}

// Failures of the inner loop, turned into an XdeltaError once, outside it.
enum Fail : uint8_t {
  kOk,
  kIncomplete,
  kTooLong,
  kAddressNegative,
  kAddressTooLarge,
  kPastWindowEnd,
  kCopyOutside,
  kNoMemory,
};

XdeltaError fail_error(Fail f) {
  switch (f) {
    case kIncomplete:
      return {XdeltaError::Kind::Incomplete, {}};
    case kTooLong:
      return {XdeltaError::Kind::Corrupt, "Integer zu lang"};
    case kAddressNegative:
      return {XdeltaError::Kind::Corrupt, "Adresse negativ"};
    case kAddressTooLarge:
      return {XdeltaError::Kind::Corrupt, "Adresse zu groß"};
    case kPastWindowEnd:
      return {XdeltaError::Kind::Corrupt, "Instruktion über Fensterende"};
    case kCopyOutside:
      return {XdeltaError::Kind::Corrupt, "COPY-Quelle außerhalb"};
    case kNoMemory:
      return {XdeltaError::Kind::Corrupt, "zu wenig Speicher"};
    case kOk:
      break;
  }
  return {XdeltaError::Kind::Corrupt, {}};
}

inline Fail varint(const uint8_t*& p, const uint8_t* end, uint64_t& value) {
  uint64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (p == end) return kIncomplete;
    uint8_t b = *p++;
    v = (v << 7) | (b & 0x7Fu);
    if (!(b & 0x80u)) {
      value = v;
      return kOk;
    }
  }
  return kTooLong;
}

inline Fail address(AddressCache& c, unsigned mode, uint64_t here, const uint8_t*& p,
                    const uint8_t* end, uint64_t& out) {
  uint64_t a;
  if (mode <= 5) {
    uint64_t v;
    if (Fail f = varint(p, end, v)) return f;
    if (mode == 0) {
      a = v;
    } else if (mode == 1) {
      if (v > here) return kAddressNegative;
      a = here - v;
    } else {
      uint64_t base = c.near[mode - 2];
      if (__builtin_add_overflow(base, v, &a)) return kAddressTooLarge;
    }
  } else {
    if (p == end) return kIncomplete;
    a = c.same[(mode - 6) * 256 + *p++];
  }
  c.near[c.next] = a;
  c.next = (c.next + 1) & 3;
  c.same[a % 768] = a;
  out = a;
  return kOk;
}

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What one window copies from: the ROM, or an earlier part of the target.
struct Segment {
  uint64_t size = 0;
  const uint8_t* source = nullptr;  // set for a ROM segment
  uint64_t target_pos = 0;          // start in the target for a target segment
};

// Runs the instructions of one window, appending exactly `w` bytes to `target`, whose
// capacity already holds them.
Fail run_window(const CodeTable& table, std::vector<uint8_t>& target, const Segment& seg,
                uint64_t w, std::span<const uint8_t> data, std::span<const uint8_t> inst,
                std::span<const uint8_t> addr) {
  const size_t B = target.size();
  const size_t limit = B + w;
  // The zero-filled part of the target grows geometrically with what the window produces,
  // so a window that claims more than it delivers costs nothing. Capacity for `limit` bytes
  // is already reserved, so the buffer does not move.
  size_t committed = B;
  uint8_t* t = target.data();
  size_t out = B;
  auto commit = [&](size_t need) {
    size_t want = std::max(out + need, std::min(limit, out + (out - B) + (size_t(1) << 16)));
    target.resize(want);
    t = target.data();
    committed = want;
  };

  const uint8_t *dp = data.data(), *de = dp + data.size();
  const uint8_t *ip = inst.data(), *ie = ip + inst.size();
  const uint8_t *ap = addr.data(), *ae = ap + addr.size();
  AddressCache cache = new_address_cache();
  const uint64_t s = seg.size;

  Fail result = kOk;
  while (out < limit) {
    if (ip == ie) {
      result = kIncomplete;
      break;
    }
    const CodeEntry& e = table[*ip++];
    for (const Half& h : e.half) {
      if (h.type == NOOP) continue;
      uint64_t size = h.size;
      if (size == 0) {
        if (Fail f = varint(ip, ie, size)) return f;
      }
      if (size > limit - out) return kPastWindowEnd;
      if (out + size > committed) commit(size);
      if (h.type == ADD) {
        if (size > size_t(de - dp)) return kIncomplete;
        if (size) std::memcpy(t + out, dp, size);
        dp += size;
        out += size;
      } else if (h.type == RUN) {
        if (dp == de) return kIncomplete;
        uint8_t fill = *dp++;
        if (size) std::memset(t + out, fill, size);
        out += size;
      } else {
        uint64_t a;
        if (Fail f = address(cache, h.mode, s + (out - B), ap, ae, a)) return f;
        uint64_t rest = size;
        if (rest && a < s) {
          uint64_t c = std::min(rest, s - a);
          const uint8_t* from = seg.source ? seg.source + a : t + seg.target_pos + a;
          std::memcpy(t + out, from, c);
          out += c;
          rest -= c;
          a += c;
        }
        if (rest) {
          // From the part of this window already produced; an overlap repeats bytes.
          uint64_t rel = a - s;
          if (rel >= out - B) return kCopyOutside;
          patch_detail::repeat_copy(t, B + rel, out, rest);
          out += rest;
        }
      }
    }
  }
  target.resize(out);
  return result;
}

// Makes room for `w` more bytes; growth at least doubles, and the first window reserves for
// the ROM's length too, the size a patched image usually has.
bool reserve_window(std::vector<uint8_t>& target, uint64_t w, uint64_t hint) {
  uint64_t need = target.size() + w;
  if (need <= target.capacity()) return true;
  uint64_t cap = std::max<uint64_t>(need, uint64_t(target.capacity()) * 2);
  if (target.capacity() == 0) cap = std::max(cap, hint);
  cap = std::min(cap, std::max(need, MAX_TARGET));
  try {
    patch_detail::reserve_output(target, cap);
  } catch (const std::exception&) {
    try {
      patch_detail::reserve_output(target, need);
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

// One window's header and its three sections, every length checked against the file and the
// segment against what it copies from (`target_size` bytes of target so far); the sections
// are not decoded yet.
struct WindowParts {
  Segment seg;
  uint64_t w = 0;
  uint8_t delta = 0;  // which sections are compressed
  bool has_checksum = false;
  uint32_t checksum = 0;
  std::span<const uint8_t> raw[3];
};

XResult<WindowParts> read_window(Reader& r, std::span<const uint8_t> source, uint64_t target_size) {
  WindowParts win;
  const uint8_t indicator = *r.pos++;
  if (indicator & 3) {
    auto size = read_vcdiff_varint(r);
    if (!size) return std::unexpected(size.error());
    auto pos = read_vcdiff_varint(r);
    if (!pos) return std::unexpected(pos.error());
    uint64_t end;
    if (__builtin_add_overflow(*pos, *size, &end)) return corrupt("Segment außerhalb");
    if (indicator & 1) {
      if (end > source.size()) return corrupt("Quell-Segment außerhalb");
      win.seg.source = source.data() + *pos;
    } else {
      if (end > target_size) return corrupt("Ziel-Segment außerhalb");
      win.seg.target_pos = *pos;
    }
    win.seg.size = *size;
  }
  if (auto enc = read_vcdiff_varint(r); !enc) return std::unexpected(enc.error());
  auto w = read_vcdiff_varint(r);
  if (!w) return std::unexpected(w.error());
  if (*w > MAX_WINDOW) return corrupt("Fenster zu groß");
  win.w = *w;
  if (!r.left()) return incomplete();
  win.delta = *r.pos++;
  uint64_t len[3];
  for (uint64_t& l : len) {
    auto v = read_vcdiff_varint(r);
    if (!v) return std::unexpected(v.error());
    l = *v;
  }
  win.has_checksum = indicator & 4;
  if (win.has_checksum) {
    if (r.left() < 4) return incomplete();
    win.checksum = be32(r.pos);
    r.pos += 4;
  }
  // All three sections must lie in the file before any of them is decoded.
  for (int i = 0; i < 3; ++i) {
    if (len[i] > r.left()) return incomplete();
    win.raw[i] = std::span<const uint8_t>(r.pos, len[i]);
    r.pos += len[i];
  }
  return win;
}

// What the windows of a patch add up to, read from their headers alone: the whole target
// length, and for each section kind the bytes its compressed sections may decode to. The walk
// stops at the first window it cannot read; decoding then reports that window's fault in turn.
struct WindowTotals {
  uint64_t target = 0;
  uint64_t stream_bytes[3] = {0, 0, 0};
};

WindowTotals add_up_windows(Reader r, std::span<const uint8_t> source) {
  WindowTotals t;
  while (r.left()) {
    auto win = read_window(r, source, t.target);
    if (!win) break;
    for (int i = 0; i < 3; ++i) {
      Reader section(win->raw[i]);
      uint64_t declared;
      if (((win->delta >> i) & 1) && varint(section.pos, section.end, declared) == kOk)
        t.stream_bytes[i] += std::min(declared, section_limit(i, win->w));
    }
    t.target += win->w;  // at most MAX_WINDOW per window of at least eight bytes: no overflow
  }
  return t;
}

}  // namespace

PatchError to_patch_error(const XdeltaError& error) {
  switch (error.kind) {
    case XdeltaError::Kind::NotVcdiff:
      return PatchError::of(PatchError::Kind::BadSignature);
    case XdeltaError::Kind::Incomplete:
      return PatchError::of(PatchError::Kind::Truncated);
    case XdeltaError::Kind::Unsupported:
      return PatchError{PatchError::Kind::Message, fmt("xdelta: {}", error.text)};
    case XdeltaError::Kind::Corrupt:
      return PatchError{PatchError::Kind::Message, fmt("xdelta beschädigt: {}", error.text)};
  }
  return PatchError::of(PatchError::Kind::Truncated);
}

XResult<uint64_t> read_vcdiff_varint(Reader& r) {
  uint64_t v = 0;
  if (Fail f = varint(r.pos, r.end, v)) return std::unexpected(fail_error(f));
  return v;
}

XResult<uint64_t> decode_address(AddressCache& cache, unsigned mode, uint64_t here, Reader& addr) {
  uint64_t a = 0;
  if (Fail f = address(cache, mode, here, addr.pos, addr.end, a))
    return std::unexpected(fail_error(f));
  return a;
}

XResult<Decoded> decode_vcdiff(std::span<const uint8_t> source, std::span<const uint8_t> patch) {
  const size_t n = patch.size();
  if (n < 4 || patch[0] != 0xD6 || patch[1] != 0xC3 || patch[2] != 0xC4)
    return std::unexpected(XdeltaError{XdeltaError::Kind::NotVcdiff, {}});
  if (n < 5) return incomplete();
  Reader r(patch);
  r.pos += 4;
  const uint8_t hdr = *r.pos++;
  uint8_t compressor = 0;
  if (hdr & 1) {
    if (!r.left()) return incomplete();
    compressor = *r.pos++;
    if (compressor == 16)
      return unsupported("Dieser Patch nutzt FGK-Kompression, die (noch) nicht unterstützt wird.");
    if (compressor != 1 && compressor != 2)
      return unsupported(fmt("Unbekannte sekundäre Kompression (ID {}).", compressor));
  }
  if (hdr & 2) return unsupported("Patch mit eigener Code-Tabelle wird nicht unterstützt.");
  if (hdr & 4) {
    auto len = read_vcdiff_varint(r);
    if (!len) return std::unexpected(len.error());
    if (*len > r.left()) return incomplete();
    r.pos += *len;
  }

  // A patch whose windows add up past the ceiling is refused before any of them is decoded.
  const WindowTotals totals = add_up_windows(r, source);
  if (totals.target > MAX_TARGET) return corrupt("Ziel zu groß");

  static const CodeTable table = build_default_code_table();
  Decoded result;
  std::vector<uint8_t>& T = result.target;
  SecondaryState secondary;
  for (int i = 0; i < 3; ++i) secondary.stream_bytes[i] = totals.stream_bytes[i];

  while (r.left()) {
    auto win = read_window(r, source, T.size());
    if (!win) return std::unexpected(win.error());
    const uint64_t w = win->w;
    if (T.size() + w > MAX_TARGET) return corrupt("Ziel zu groß");
    Section sec[3];
    for (int i = 0; i < 3; ++i) {
      auto decoded = decode_secondary(win->raw[i], (win->delta >> i) & 1, compressor, secondary, i,
                                      section_limit(i, w));
      if (!decoded) return std::unexpected(decoded.error());
      sec[i] = std::move(*decoded);
    }

    if (!reserve_window(T, w, std::min<uint64_t>(source.size(), MAX_TARGET)))
      return xdelta_out_of_memory();
    const size_t B = T.size();
    Fail f = kOk;
    try {
      f = run_window(table, T, win->seg, w, sec[0].bytes, sec[1].bytes, sec[2].bytes);
    } catch (const std::exception&) {
      f = kNoMemory;
    }
    if (f != kOk) return std::unexpected(fail_error(f));
    if (win->has_checksum &&
        adler32(std::span<const uint8_t>(T.data() + B, T.size() - B)) != win->checksum)
      result.checksum_mismatch = true;
  }
  // A target much smaller than the room reserved for it (the ROM's length) gives the rest back.
  if (T.capacity() / 4 > T.size()) {
    try {
      T.shrink_to_fit();
    } catch (const std::exception&) {
    }
  }
  return result;
}

}  // namespace orvel::xdelta
