// LZMA secondary decompression: an .xz stream whose headers are read here and whose LZMA2
// payload goes to liblzma's raw decoder. The stream of a section kind continues from window
// to window: the payloads of that kind, one after the other, form one LZMA2 stream, and each
// window takes the next bytes it declares.
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/text.h"
#include "core/xdelta/vcdiff.h"

namespace orvel::xdelta {

struct LzmaStream {
  lzma_stream s = LZMA_STREAM_INIT;
  bool ended = false;  // the end marker was reached: a later section starts a new stream
  // Input the decoder has not taken yet, from `carry_pos` on. A later section is appended to
  // it, and the taken front is dropped only once it is the larger part: a stream that takes a
  // few bytes of each of many large sections then costs time in proportion to its bytes,
  // rather than copying what is left over again for every window.
  std::vector<uint8_t> carry;
  size_t carry_pos = 0;
  uint32_t dict_size = 0;
  ~LzmaStream() { lzma_end(&s); }
};

void LzmaStreamDeleter::operator()(LzmaStream* s) const { delete s; }

uint32_t lzma_dictionary_size(const LzmaStream& stream) { return stream.dict_size; }

namespace {

constexpr uint8_t kXzMagic[6] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};
// Dictionary when the block header does not say, and the most ever set up.
constexpr uint32_t kDefaultDict = 8u << 20;
constexpr uint32_t kMaxDict = uint32_t(MAX_WINDOW);

// The LZMA2 dictionary size named in an .xz block header, or 0 when it cannot be read. Later
// windows may refer back as far as the encoder's dictionary reaches.
uint32_t block_dictionary(std::span<const uint8_t> header) {
  lzma_filter filters[LZMA_FILTERS_MAX + 1];
  lzma_block block{};
  block.version = 0;
  block.check = LZMA_CHECK_NONE;
  block.filters = filters;
  block.header_size = uint32_t(header.size());
  if (lzma_block_header_decode(&block, nullptr, header.data()) != LZMA_OK) return 0;
  uint32_t dict = 0;
  for (size_t i = 0; filters[i].id != LZMA_VLI_UNKNOWN; ++i) {
    if (filters[i].id == LZMA_FILTER_LZMA2 && filters[i].options)
      dict = static_cast<const lzma_options_lzma*>(filters[i].options)->dict_size;
    std::free(filters[i].options);
  }
  return dict;
}

}  // namespace

// The decoder's failure as Corrupt "LZMA2: {}".
std::unexpected<XdeltaError> lzma_error_text(lzma_ret ret) {
  std::string text;
  switch (ret) {
    case LZMA_DATA_ERROR:
      text = "Daten beschädigt";
      break;
    case LZMA_MEM_ERROR:
      text = "zu wenig Speicher";
      break;
    case LZMA_OPTIONS_ERROR:
      text = "nicht unterstützte Optionen";
      break;
    case LZMA_BUF_ERROR:
      text = "unerwartetes Ende der Daten";
      break;
    default:
      text = fmt("Fehler {}", int(ret));
      break;
  }
  return corrupt(fmt("LZMA2: {}", text));
}

XResult<std::vector<uint8_t>> decode_lzma(std::span<const uint8_t> payload, uint64_t size,
                                          LzmaStreamPtr& stream, uint64_t stream_bytes) {
  std::span<const uint8_t> input = payload;
  // A section that begins with the .xz magic starts a stream of its own; xdelta3's
  // continuing data never does, as its encoder resets the dictionary only at the start.
  const bool fresh = payload.size() >= 6 && std::memcmp(payload.data(), kXzMagic, 6) == 0;
  if (!stream || stream->ended || fresh) {
    if (payload.size() < 13 || std::memcmp(payload.data(), kXzMagic, 6) != 0)
      return corrupt("kein gültiger .xz-Kopf");
    const uint64_t header_size = (uint64_t(payload[12]) + 1) * 4;
    if (payload.size() < 12 + header_size) return corrupt("xz-Block abgeschnitten");
    // The dictionary is allocated whole when the decoder starts: no larger than the encoder
    // used, nor than everything the stream can decode, which no match reaches beyond.
    uint64_t dict = block_dictionary(payload.subspan(12, header_size));
    if (dict == 0) dict = kDefaultDict;
    dict = std::clamp<uint64_t>(std::min({dict, stream_bytes, uint64_t{kMaxDict}}),
                                LZMA_DICT_SIZE_MIN, kMaxDict);
    input = payload.subspan(12 + header_size);

    try {
      stream.reset(new LzmaStream);
    } catch (const std::exception&) {
      return xdelta_out_of_memory();
    }
    lzma_options_lzma options{};
    options.dict_size = stream->dict_size = uint32_t(dict);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_ret ret = lzma_raw_decoder(&stream->s, filters); ret != LZMA_OK)
      return lzma_error_text(ret);
  }
  LzmaStream& ls = *stream;
  lzma_stream& strm = ls.s;

  // The output grows with what is decoded, up to the declared size.
  auto alloc = alloc_secondary_output(0);
  if (!alloc) return std::unexpected(alloc.error());
  std::vector<uint8_t> out = std::move(*alloc);
  size_t produced = 0;
  const bool on_carry = ls.carry_pos < ls.carry.size();
  bool fed_end = false;  // the end marker was given after the input ran out
  strm.next_out = nullptr;
  strm.avail_out = 0;
  try {
    // What earlier sections left over comes first; this one continues it.
    if (on_carry) ls.carry.insert(ls.carry.end(), input.begin(), input.end());
    strm.next_in = on_carry ? ls.carry.data() + ls.carry_pos : input.data();
    strm.avail_in = on_carry ? ls.carry.size() - ls.carry_pos : input.size();
    while (produced < size) {
      if (strm.avail_out == 0) {
        size_t grown = std::min<uint64_t>(
            size,
            std::max<uint64_t>({uint64_t(1) << 16, uint64_t(produced) * 2, input.size() * 4}));
        out.resize(grown);
        strm.next_out = out.data() + produced;
        strm.avail_out = grown - produced;
      }
      size_t in_before = strm.avail_in, out_before = strm.avail_out;
      lzma_ret ret = lzma_code(&strm, LZMA_RUN);
      produced += out_before - strm.avail_out;
      if (ret == LZMA_STREAM_END) {
        ls.ended = true;
        break;
      }
      if (ret != LZMA_OK && ret != LZMA_BUF_ERROR) return lzma_error_text(ret);
      if (strm.avail_in == in_before && strm.avail_out == out_before) {
        // Everything there is has been decoded, short of the declared size. A zero byte,
        // the end marker, ends a stream that stops at a chunk boundary (a short result
        // then fails on its size); a stream cut inside a chunk cannot end.
        if (strm.avail_in == 0 && !fed_end) {
          static constexpr uint8_t kEndMarker = 0;
          strm.next_in = &kEndMarker;
          strm.avail_in = 1;
          fed_end = true;
          continue;
        }
        if (fed_end) return lzma_error_text(LZMA_BUF_ERROR);
        break;
      }
    }
    if (fed_end && !ls.ended) return lzma_error_text(LZMA_BUF_ERROR);
    // Input the decoder left for the next window of this kind.
    if (ls.ended || strm.avail_in == 0) {
      ls.carry.clear();
      ls.carry_pos = 0;
    } else if (on_carry) {
      ls.carry_pos = static_cast<size_t>(strm.next_in - ls.carry.data());
      if (ls.carry_pos > ls.carry.size() / 2) {
        ls.carry.erase(ls.carry.begin(), ls.carry.begin() + static_cast<ptrdiff_t>(ls.carry_pos));
        ls.carry_pos = 0;
      }
    } else {
      ls.carry.assign(strm.next_in, strm.next_in + strm.avail_in);
      ls.carry_pos = 0;
    }
  } catch (const std::exception&) {
    return xdelta_out_of_memory();
  }
  strm.next_in = nullptr;
  strm.avail_in = 0;
  out.resize(produced);
  return out;
}

}  // namespace orvel::xdelta
