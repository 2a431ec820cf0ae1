// VCDIFF decoding (the generic differencing format with the xdelta3 extensions: secondary
// compression of the window sections, application header, window checksum). Internal to the
// patch engine; apply_patch turns its errors into PatchError values. Its texts are German.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/patch.h"

namespace orvel::xdelta {

struct XdeltaError {
  enum class Kind : uint8_t { NotVcdiff, Incomplete, Unsupported, Corrupt };
  Kind kind = Kind::Corrupt;
  std::string text;  // for Unsupported and Corrupt

  friend bool operator==(const XdeltaError&, const XdeltaError&) = default;
};

template <class T>
using XResult = std::expected<T, XdeltaError>;

inline std::unexpected<XdeltaError> incomplete() {
  return std::unexpected(XdeltaError{XdeltaError::Kind::Incomplete, {}});
}
inline std::unexpected<XdeltaError> corrupt(std::string text) {
  return std::unexpected(XdeltaError{XdeltaError::Kind::Corrupt, std::move(text)});
}
inline std::unexpected<XdeltaError> unsupported(std::string text) {
  return std::unexpected(XdeltaError{XdeltaError::Kind::Unsupported, std::move(text)});
}
// Corrupt "zu wenig Speicher": no memory for a window or a section.
inline std::unexpected<XdeltaError> xdelta_out_of_memory() { return corrupt("zu wenig Speicher"); }

// NotVcdiff -> BadSignature, Incomplete -> Truncated, the texts -> Message.
PatchError to_patch_error(const XdeltaError& error);

// Largest target window, and largest decoded secondary section.
inline constexpr uint64_t MAX_WINDOW = 256ull << 20;
// Largest whole target. xdelta patches are what disc-image hacks come as, so the ceiling is
// above the largest disc image of a supported system (a dual-layer UMD image is 1.8 GB, a
// CD image about 0.9 GB) rather than at the 512 MiB of the formats that name their size.
inline constexpr uint64_t MAX_TARGET = 2ull << 30;

// The most bytes a section of kind 0 (data), 1 (instructions) or 2 (addresses) can supply to a
// window of `w` target bytes, counting only instructions that produce something: each target
// byte takes at most one data byte, one instruction byte with a size of up to ten bytes, or an
// address of up to ten bytes. Never more than MAX_WINDOW.
uint64_t section_limit(int kind, uint64_t w);

// A position in a byte string being read.
struct Reader {
  const uint8_t* pos;
  const uint8_t* end;

  explicit Reader(std::span<const uint8_t> s) : pos(s.data()), end(s.data() + s.size()) {}
  size_t left() const { return size_t(end - pos); }
};

// The VCDIFF integer: big-endian base 128, at most 10 bytes.
XResult<uint64_t> read_vcdiff_varint(Reader& r);

struct AddressCache {
  std::array<uint64_t, 4> near{};
  size_t next = 0;
  std::array<uint64_t, 768> same{};
};

inline AddressCache new_address_cache() { return AddressCache{}; }

// The address of a COPY in mode 0-8 at position `here`, read from the address section.
XResult<uint64_t> decode_address(AddressCache& cache, unsigned mode, uint64_t here, Reader& addr);

struct Decoded {
  std::vector<uint8_t> target;
  bool checksum_mismatch = false;  // a window's Adler-32 differs from the bytes produced
};

XResult<Decoded> decode_vcdiff(std::span<const uint8_t> source, std::span<const uint8_t> patch);

// A window section after secondary decompression: either the bytes in the patch or a decoded
// copy.
struct Section {
  std::vector<uint8_t> owned;
  std::span<const uint8_t> bytes;
};

// An LZMA stream of one section kind. xdelta3 runs one stream per kind through the whole file:
// the first compressed section of a kind starts it with the .xz headers, later windows
// continue it (flushed at each window end), so it has to outlive the window.
struct LzmaStream;
struct LzmaStreamDeleter {
  void operator()(LzmaStream* s) const;
};
using LzmaStreamPtr = std::unique_ptr<LzmaStream, LzmaStreamDeleter>;
// The dictionary size the stream's decoder was set up with (allocated when it starts).
uint32_t lzma_dictionary_size(const LzmaStream& stream);

// What secondary decompression carries from window to window: one LZMA stream for each of
// the data, instruction and address sections, and for each kind the most its streams can
// decode over the whole patch (the sum of its sections' bounded sizes), which bounds the
// dictionary a stream needs.
struct SecondaryState {
  LzmaStreamPtr lzma[3];
  uint64_t stream_bytes[3] = {MAX_WINDOW, MAX_WINDOW, MAX_WINDOW};
};

// Undoes the secondary compression of one section of kind 0 (data), 1 (instructions) or 2
// (addresses); returns it as it is when not compressed. A compressed section that declares
// more than `limit` bytes, what its window can use, is refused before it is decoded.
XResult<Section> decode_secondary(std::span<const uint8_t> section, bool compressed,
                                  uint8_t compressor, SecondaryState& state, int kind,
                                  uint64_t limit = MAX_WINDOW);

// Room for `size` bytes, or Corrupt "zu wenig Speicher".
XResult<std::vector<uint8_t>> alloc_secondary_output(uint64_t size);

XResult<std::vector<uint8_t>> decode_djw(std::span<const uint8_t> payload, uint64_t size);
// The next `size` bytes of the stream in `stream`, which this payload starts (when empty or
// ended) or continues. A new stream's dictionary is the one its block header names, never
// more than the `stream_bytes` the stream can produce in all.
XResult<std::vector<uint8_t>> decode_lzma(std::span<const uint8_t> payload, uint64_t size,
                                          LzmaStreamPtr& stream,
                                          uint64_t stream_bytes = MAX_WINDOW);

}  // namespace orvel::xdelta
