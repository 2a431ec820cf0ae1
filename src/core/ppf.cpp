// PPF 1.0, 2.0 and 3.0: records of (offset, count, data) written over a copy of the image,
// up to an optional "@BEGIN_FILE_ID.DIZ" text part.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/patch_formats.h"
#include "core/text.h"

namespace orvel::patch_detail {

namespace {

constexpr size_t kHeader = 60;           // signature, description and version fields
constexpr size_t kBlockCheckEnd = 1084;  // header plus the 1024-byte block-check area
constexpr uint64_t kMaxGrowth = 16u << 20;
constexpr uint64_t kMaxBase = 4278190080ull;

uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

}  // namespace

PatchResult apply_ppf(std::span<const uint8_t> rom, std::span<const uint8_t> patch) {
  using K = PatchError::Kind;
  const size_t n = patch.size();
  const uint8_t* d = patch.data();
  if (n <= 5) return fail_with(K::Truncated);

  int version;
  if (std::memcmp(d, "PPF10", 5) == 0)
    version = 1;
  else if (std::memcmp(d, "PPF20", 5) == 0)
    version = 2;
  else if (std::memcmp(d, "PPF30", 5) == 0)
    version = 3;
  else
    return fail_with(K::BadSignature);

  // The record area ends where the text part begins.
  std::string_view whole(reinterpret_cast<const char*>(d), n);
  size_t marker = whole.find("@BEGIN_FILE_ID.DIZ");
  const size_t E = marker == std::string_view::npos ? n : marker;

  std::vector<std::string> warnings;
  size_t p;
  bool undo = false;
  size_t record_header = 5;
  switch (version) {
    case 1:
      if (n < 56) return fail_with(K::Truncated);
      p = 56;
      break;
    case 2: {
      if (n < kBlockCheckEnd) return fail_with(K::Truncated);
      uint32_t made_for = le32(d + 56);
      if (rom.size() != made_for)
        warnings.push_back(fmt(tr("Die Quelldatei ist {} Byte groß, der Patch wurde für {} Byte "
                                  "erstellt.",
                                  "The source file is {} bytes, the patch was made for {} bytes."),
                               uint64_t(rom.size()), made_for));
      p = kBlockCheckEnd;
      break;
    }
    default:
      if (n < kHeader) return fail_with(K::Truncated);
      p = d[57] == 1 ? kBlockCheckEnd : kHeader;
      if (p > n) return fail_with(K::Truncated);
      undo = d[58] == 1;
      record_header = 9;
      break;
  }

  std::vector<uint8_t> out;
  try {
    reserve_output(out, rom.size());
    out.assign(rom.begin(), rom.end());
  } catch (const std::exception&) {
    return fail_with(K::TooLarge);
  }
  const uint64_t limit = std::min<uint64_t>(rom.size(), kMaxBase) + kMaxGrowth;

  while (p + record_header <= E) {
    uint64_t offset = version == 3 ? le64(d + p) : le32(d + p);
    size_t count = d[p + record_header - 1];
    // The undo bytes are skipped unread, so only the data must lie within the file.
    if (count > n - p - record_header) return fail_with(K::Truncated);
    if (offset > std::numeric_limits<uint64_t>::max() - count) return fail_with(K::OutOfBounds);
    uint64_t end = offset + count;
    if (end > out.size() && end > limit) return fail_with(K::TooLarge);
    if (!write_at(out, offset, d + p + record_header, count)) return fail_with(K::TooLarge);
    p += record_header + count + (undo ? count : 0);
  }
  // A file that ends inside a record header was cut off; bytes too few for a header before
  // the text part are not a record.
  if (p < E && E == n) return fail_with(K::Truncated);
  return PatchOutput{std::move(out), std::move(warnings)};
}

}  // namespace orvel::patch_detail
