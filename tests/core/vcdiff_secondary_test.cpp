// Secondary decompression of VCDIFF sections: hand-made DJW bit streams and LZMA2 streams
// from liblzma's encoder in an .xz wrapper.
#include <gtest/gtest.h>
#include <lzma.h>

#include "core/patch.h"
#include "core/vcdiff_helpers.h"
#include "core/xdelta/vcdiff.h"

namespace orvel {
namespace {

using test::Bytes;
using test::bytes;
using test::op_add;
using test::Window;
using K = PatchError::Kind;

const Bytes kRom = bytes("source");

// Bits are stored from the least significant bit of each byte on; a value goes most
// significant bit first.
struct BitWriter {
  Bytes out;
  int used = 8;
  void put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used == 8) out.push_back(0), used = 0;
      if ((value >> i) & 1) out.back() |= uint8_t(1 << used);
      ++used;
    }
  }
};

// A patch of one window whose data section (compressed with `compressor`) is `section`
// and is added whole to the target.
Bytes patch_with_data(const Bytes& section, uint64_t target_len, uint8_t compressor) {
  Window w = Window().len(target_len).del(1).dat(section).ins(Bytes{op_add()});
  test::put_varint(w.inst, target_len);
  Bytes header = {0xD6, 0xC3, 0xC4, 0x00};
  if (compressor) {
    header.push_back(0x01);
    header.push_back(compressor);
  } else {
    header.push_back(0x00);
  }
  return test::vcdiff({w}, header);
}

Bytes section(uint64_t size, const Bytes& payload) {
  Bytes b;
  test::put_varint(b, size);
  test::append(b, payload);
  return b;
}

std::string error_of(const Bytes& patch) {
  auto r = apply_patch(kRom, patch);
  EXPECT_FALSE(r.has_value());
  return r ? "" : patch_error_message(r.error());
}

// ---- DJW ----

// One table in which every byte has an 8-bit code (its own value): the code-length code has
// symbol 0 (a run) as "0" and symbol 6 (the entry at move-to-front position 5, length 8) as
// "1".
void flat_table_header(BitWriter& w, unsigned groups_minus_one) {
  w.put(groups_minus_one, 3);
  if (groups_minus_one) w.put(0, 5);  // sectors of 5 bytes
  w.put(0, 4);                        // 7 code-length-code lengths follow
  for (int s = 0; s < 7; ++s) w.put(s == 0 || s == 6 ? 1 : 0, 4);
}

TEST(Djw, SingleTable) {
  BitWriter w;
  flat_table_header(w, 0);
  w.put(1, 1);                              // length 8, moved to the front
  for (int i = 0; i < 8; ++i) w.put(0, 1);  // runs of 1, 2, ... 128: 255 more lengths of 8
  const Bytes text = bytes("DJW decoded!");
  for (uint8_t c : text) w.put(c, 8);
  auto r = apply_patch(kRom, patch_with_data(section(text.size(), w.out), text.size(), 1));
  ASSERT_TRUE(r.has_value()) << patch_error_message(r.error());
  EXPECT_EQ(r->data, text);

  // A section not marked compressed is taken as it is, whatever the compressor.
  Window plain = Window().len(3).dat(bytes("raw")).ins(Bytes{op_add(3)});
  auto p = apply_patch(kRom, test::vcdiff({plain}, {0xD6, 0xC3, 0xC4, 0, 1, 1}));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->data, bytes("raw"));

  // Declaring more bytes than the bits hold runs out of bits.
  EXPECT_EQ(apply_patch(kRom, patch_with_data(section(text.size() + 5, w.out), text.size() + 5, 1))
                .error()
                .kind,
            K::Truncated);
}

TEST(Djw, TwoTablesWithSelectorsAndInheritedAbsentBytes) {
  // Code-length code: symbols 0, 1, 2 and 6, each two bits long (00, 01, 10, 11).
  BitWriter w;
  w.put(1, 3);  // two tables
  w.put(0, 5);  // sectors of 5 bytes
  w.put(0, 4);
  for (int s = 0; s < 7; ++s) w.put(s <= 2 || s == 6 ? 2 : 0, 4);
  auto sym = [&](int s) { w.put(s == 6 ? 3 : s, 2); };
  // Table 0: 255 lengths of 8 and byte 0xFF absent (0). Run symbols in a row add up
  // (1 or 2 times 1, 2, 4, ...) until a move-to-front symbol comes between.
  sym(6);                              // 8 (position 5) to the front
  for (int i = 0; i < 7; ++i) sym(1);  // 2 + 4 + ... + 128 = 254 repeats
  sym(2);                              // 0 (position 1) to the front
  // Table 1: byte 0xFF is absent again without a bit; the other 255 lengths are 8.
  sym(2);                              // 8 back to the front
  for (int i = 0; i < 7; ++i) sym(1);  // 254 repeats
  // Selector code: symbol 0 as "0", symbol 2 as "1" (symbol 1 unused).
  for (int l : {1, 0, 1}) w.put(l, 3);
  w.put(1, 1);  // sector 0: position 1 (table 1) to the front
  w.put(1, 1);  // sector 1: position 1 (table 0) to the front
  const Bytes text = bytes("BCDEFxyz!~");
  for (uint8_t c : text) w.put(c, 8);
  auto r = apply_patch(kRom, patch_with_data(section(text.size(), w.out), text.size(), 1));
  ASSERT_TRUE(r.has_value()) << patch_error_message(r.error());
  EXPECT_EQ(r->data, text);
}

TEST(Djw, DamagedStreams) {
  {  // Runs adding up past the 256 lengths: two values, then 1 + 2 + ... + 128.
    BitWriter w;
    flat_table_header(w, 0);
    w.put(1, 1);
    w.put(1, 1);
    for (int i = 0; i < 8; ++i) w.put(0, 1);
    w.put(0, 16);
    EXPECT_EQ(error_of(patch_with_data(section(2, w.out), 2, 1)),
              "xdelta beschädigt: zu viele Wiederhol-Codes");
  }
  {  // A code-length code with only "0": the bit sequence "1" is no code.
    BitWriter w;
    w.put(0, 3);
    w.put(0, 4);
    for (int s = 0; s < 7; ++s) w.put(s == 0 ? 1 : 0, 4);
    w.put(1, 1);
    w.put(0, 8);
    EXPECT_EQ(error_of(patch_with_data(section(2, w.out), 2, 1)),
              "xdelta beschädigt: ungültiger Huffman-Code");
  }
}

TEST(Secondary, SectionsAreBoundedBeforeAnyIsDecoded) {
  // The data section would fail to decode, but the address section runs past the end of the
  // file, which is found first.
  Window w = Window().len(2).del(1).dat(section(0, bytes("xx"))).ins(Bytes{op_add(2)});
  w.addr = Bytes{0};
  Bytes cut = test::vcdiff({w}, {0xD6, 0xC3, 0xC4, 0x00, 0x01, 0x01});
  cut.pop_back();
  EXPECT_EQ(apply_patch(kRom, cut).error().kind, K::Truncated);
}

TEST(Secondary, DeclaredSizes) {
  EXPECT_EQ(error_of(patch_with_data(section(0, bytes("xx")), 2, 1)),
            "xdelta beschädigt: Sekundärgröße unplausibel");
  EXPECT_EQ(error_of(patch_with_data(section(268435457, bytes("xx")), 2, 2)),
            "xdelta beschädigt: Sekundärgröße unplausibel");
  // Marked compressed in a file that names no compressor.
  EXPECT_EQ(error_of(patch_with_data(section(2, bytes("xx")), 2, 0)),
            "xdelta: Sekundäre Kompression nicht unterstützt.");
}

// ---- LZMA ----

// A raw LZMA2 stream of `data`, ending with its end marker.
Bytes lzma2(const Bytes& data) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 0);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&s, filters), LZMA_OK);
  Bytes out(data.size() + 1024);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  return out;
}

// The .xz stream header and a 12-byte block header in front of an LZMA2 stream.
Bytes xz(const Bytes& raw) {
  Bytes b = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00, 0x00, 0x00};
  test::put_le(b, lzma_crc32(b.data() + 6, 2, 0), 4);
  Bytes block = {0x02, 0x00, 0x21, 0x01, 0x08, 0x00, 0x00, 0x00};
  test::put_le(block, lzma_crc32(block.data(), block.size(), 0), 4);
  test::append(b, block);
  test::append(b, raw);
  return b;
}

TEST(Lzma, SectionInAnXzStream) {
  Bytes text;
  for (int i = 0; i < 200; ++i) test::append(text, "lzma section ");
  const Bytes raw = lzma2(text);
  ASSERT_EQ(raw.back(), 0x00);  // the end marker
  auto r = apply_patch(kRom, patch_with_data(section(text.size(), xz(raw)), text.size(), 2));
  ASSERT_TRUE(r.has_value()) << patch_error_message(r.error());
  EXPECT_EQ(r->data, text);

  // Without its end marker the stream ends at the chunk boundary all the same.
  Bytes unended(raw.begin(), raw.end() - 1);
  auto u = apply_patch(kRom, patch_with_data(section(text.size(), xz(unended)), text.size(), 2));
  ASSERT_TRUE(u.has_value()) << patch_error_message(u.error());
  EXPECT_EQ(u->data, text);

  // Decoding to more than declared keeps the declared bytes.
  auto cut = apply_patch(kRom, patch_with_data(section(100, xz(raw)), 100, 2));
  ASSERT_TRUE(cut.has_value()) << patch_error_message(cut.error());
  EXPECT_EQ(cut->data, Bytes(text.begin(), text.begin() + 100));

  // Cut inside a chunk, the stream cannot end: the decoder fails.
  Bytes mid_chunk(raw.begin(), raw.end() - 6);
  EXPECT_EQ(error_of(patch_with_data(section(text.size(), xz(mid_chunk)), text.size(), 2)),
            "xdelta beschädigt: LZMA2: unerwartetes Ende der Daten");

  // Decoding to fewer is a wrong size.
  EXPECT_EQ(error_of(patch_with_data(section(text.size() + 1, xz(raw)), text.size() + 1, 2)),
            "xdelta beschädigt: Sekundär-Ausgabe falsche Größe");
}

TEST(Lzma, EveryWindowWithAStreamOfItsOwn) {
  // Each window's data section a whole .xz stream, end marker included, some decoding to
  // more than the window declares.
  Bytes first, second;
  for (int i = 0; i < 300; ++i) test::append(first, "first window ");
  for (int i = 0; i < 300; ++i) test::append(second, "second window ");
  struct Case {
    uint64_t first_len, second_len;
  } cases[] = {{first.size(), second.size()}, {100, second.size()}, {first.size(), 50}};
  for (const auto& c : cases) {
    Window a = Window().len(c.first_len).del(1).dat(section(c.first_len, xz(lzma2(first))));
    Window b = Window().len(c.second_len).del(1).dat(section(c.second_len, xz(lzma2(second))));
    a.inst = Bytes{op_add()};
    test::put_varint(a.inst, c.first_len);
    b.inst = Bytes{op_add()};
    test::put_varint(b.inst, c.second_len);
    auto r = apply_patch(kRom, test::vcdiff({a, b}, {0xD6, 0xC3, 0xC4, 0x00, 0x01, 0x02}));
    ASSERT_TRUE(r.has_value()) << c.first_len << " " << patch_error_message(r.error());
    Bytes want(first.begin(), first.begin() + c.first_len);
    want.insert(want.end(), second.begin(), second.begin() + c.second_len);
    EXPECT_EQ(r->data, want) << c.first_len;
  }
}

TEST(Lzma, OneStreamTakenAPieceByEachOfManyWindows) {
  // The first window's section holds the whole stream and each window takes the next 100
  // bytes of it; the later sections add a few bytes behind it that it never reaches. What a
  // window leaves over is carried on to the next, joined by each new section.
  Bytes text(6400);
  uint32_t seed = 1;
  for (uint8_t& b : text) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  constexpr uint64_t W = 100;
  Bytes patch = {0xD6, 0xC3, 0xC4, 0x00, 0x01, 0x02};
  for (size_t i = 0; i < text.size() / W; ++i) {
    Window w = Window().len(W).del(1).dat(section(W, i == 0 ? xz(lzma2(text)) : Bytes(16, 0xEE)));
    w.inst = Bytes{op_add()};
    test::put_varint(w.inst, W);
    test::append(patch, w.bytes());
  }
  auto r = apply_patch(kRom, patch);
  ASSERT_TRUE(r.has_value()) << patch_error_message(r.error());
  EXPECT_EQ(r->data, text);
}

// A one-window patch of `w` target bytes whose section of `kind` is an LZMA section declaring
// `declared` bytes (an ADD of one byte, then zeros, at most 4 KiB of them held); the other
// sections plain.
Bytes patch_declaring(int kind, uint64_t w, uint64_t declared) {
  Bytes plain(std::min<uint64_t>(declared, 4096), 0);
  plain[0] = kind == 1 ? op_add(1) : 'x';
  Window win = Window().len(w).del(uint8_t(1 << kind));
  win.data = kind == 0 ? section(declared, xz(lzma2(plain))) : Bytes(w, 'x');
  win.inst = kind == 1 ? section(declared, xz(lzma2(plain))) : Bytes(w, op_add(1));
  if (kind == 2) win.addr = section(declared, xz(lzma2(plain)));
  return test::vcdiff({win}, {0xD6, 0xC3, 0xC4, 0x00, 0x01, 0x02});
}

TEST(Secondary, SectionsAreBoundedByWhatTheirWindowCanUse) {
  // Per target byte at most one data byte, an instruction with a ten-byte size, or a ten-byte
  // address: more is refused before it is decoded.
  struct Case {
    int kind;
    uint64_t w, declared;
    bool accepted;
  } cases[] = {
      {0, 4, 4, true},  {0, 4, 5, false},  {0, 1, 256u << 20, false},
      {1, 1, 11, true}, {1, 1, 12, false}, {1, 3, 256u << 20, false},
      {2, 1, 10, true}, {2, 1, 11, false}, {2, 3, 256u << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", w " << c.w << ", " << c.declared);
    auto r = apply_patch(kRom, patch_declaring(c.kind, c.w, c.declared));
    if (c.accepted) {
      ASSERT_TRUE(r.has_value()) << patch_error_message(r.error());
      EXPECT_EQ(r->data.size(), c.w);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(patch_error_message(r.error()), "xdelta beschädigt: Sekundärgröße unplausibel");
    }
  }
}

TEST(Lzma, DictionaryComesFromTheBlockHeader) {
  // The test's block header names a 64 KiB dictionary; the section is 16 MiB of zeros.
  const uint64_t size = 16u << 20;
  const Bytes sec = section(size, xz(lzma2(Bytes(size, 0))));
  xdelta::SecondaryState state;
  auto r = xdelta::decode_secondary(sec, true, 2, state, 0, size);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->bytes.size(), size);
  ASSERT_TRUE(state.lzma[0]);
  EXPECT_EQ(xdelta::lzma_dictionary_size(*state.lzma[0]), 64u << 10);

  // Nor more than all the stream's sections can decode to.
  xdelta::SecondaryState small;
  small.stream_bytes[0] = 5000;
  const Bytes five = section(5000, xz(lzma2(Bytes(5000, 7))));
  ASSERT_TRUE(xdelta::decode_secondary(five, true, 2, small, 0, 5000).has_value());
  EXPECT_EQ(xdelta::lzma_dictionary_size(*small.lzma[0]), 5000u);
}

TEST(Lzma, DamagedContainers) {
  const Bytes good = xz(lzma2(bytes("some bytes to pack")));
  Bytes wrong_magic = good;
  wrong_magic[1] = 0x38;
  Bytes twelve(good.begin(), good.begin() + 12);
  Bytes cut_block(good.begin(), good.begin() + 20);
  Bytes broken = good;
  broken[24] ^= 0xFF;  // the first chunk header of the LZMA2 data
  struct Case {
    Bytes payload;
    std::string want;
  } cases[] = {
      {wrong_magic, "xdelta beschädigt: kein gültiger .xz-Kopf"},
      {twelve, "xdelta beschädigt: kein gültiger .xz-Kopf"},
      {cut_block, "xdelta beschädigt: xz-Block abgeschnitten"},
      {broken, "xdelta beschädigt: LZMA2: Daten beschädigt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(patch_with_data(section(18, c.payload), 18, 2)), c.want);
}

}  // namespace
}  // namespace orvel
