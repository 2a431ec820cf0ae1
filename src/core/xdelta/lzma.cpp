// LZMA secondary decompression: an .xz stream whose headers are read here and whose LZMA2
// payload goes to liblzma's raw decoder.
#include <lzma.h>

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "core/xdelta/vcdiff.h"

namespace orvel::xdelta {

namespace {

constexpr uint8_t kXzMagic[6] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};

struct StreamGuard {
  lzma_stream s = LZMA_STREAM_INIT;
  ~StreamGuard() { lzma_end(&s); }
};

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

XResult<std::vector<uint8_t>> decode_lzma(std::span<const uint8_t> payload, uint64_t size) {
  if (payload.size() < 13 || std::memcmp(payload.data(), kXzMagic, 6) != 0)
    return corrupt("kein gültiger .xz-Kopf");
  const uint64_t block_header = (uint64_t(payload[12]) + 1) * 4;
  if (payload.size() < 12 + block_header) return corrupt("xz-Block abgeschnitten");
  std::span<const uint8_t> data = payload.subspan(12 + block_header);

  // A dictionary as large as the output always holds every match distance.
  lzma_options_lzma options{};
  options.dict_size = uint32_t(std::max<uint64_t>(size, LZMA_DICT_SIZE_MIN));
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  StreamGuard guard;
  lzma_stream& strm = guard.s;
  if (lzma_ret ret = lzma_raw_decoder(&strm, filters); ret != LZMA_OK) return lzma_error_text(ret);

  // The output grows with what is decoded, up to the declared size; decoded bytes past it
  // are dropped.
  auto alloc = alloc_secondary_output(0);
  if (!alloc) return std::unexpected(alloc.error());
  std::vector<uint8_t> out = std::move(*alloc);
  size_t produced = 0;
  // One zero byte after the data ends a stream that stops at a chunk boundary.
  static const uint8_t kEnd = 0;
  strm.next_in = data.data();
  strm.avail_in = data.size();
  bool end_fed = false;
  try {
    for (;;) {
      if (strm.avail_out == 0) {
        if (produced == size) break;
        size_t grown = std::min<uint64_t>(
            size, std::max<uint64_t>({uint64_t(1) << 16, uint64_t(produced) * 2, data.size() * 4}));
        out.resize(grown);
        strm.next_out = out.data() + produced;
        strm.avail_out = grown - produced;
      }
      if (strm.avail_in == 0 && !end_fed) {
        strm.next_in = &kEnd;
        strm.avail_in = 1;
        end_fed = true;
      }
      size_t before = strm.avail_out;
      lzma_ret ret = lzma_code(&strm, LZMA_RUN);
      produced += before - strm.avail_out;
      if (ret == LZMA_STREAM_END) break;
      if (ret != LZMA_OK) return lzma_error_text(ret);
    }
  } catch (const std::exception&) {
    return xdelta_out_of_memory();
  }
  out.resize(produced);
  return out;
}

}  // namespace orvel::xdelta
