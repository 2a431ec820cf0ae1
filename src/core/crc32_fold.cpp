/*
 * Advances a CRC-32 state over a buffer by carry-less multiplication, narrowing the data from 2048
 * to 512 to 128 and finally 32 bits. The kernel runs its AVX-512 instructions without testing for
 * them, so a caller must first get true from the availability check, as crc32() does. On other
 * architectures the check returns false and the kernel is a stub that leaves the state as it is.
 */
#include "core/crc32_fold.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Folds four 512-bit accumulators over 256 bytes per step, then reduces to 32 bits. The
// constants are x^(D+32) and x^(D-32) mod P, bit-reflected and shifted left by one, for the
// folding distances D used (2048, 512, 384, 256 and 128 bits).
#define TARGET __attribute__((target("avx512f,avx512vl,avx512bw,vpclmulqdq,pclmul,sse4.1")))

namespace orvel::detail {

bool crc32_fold_available() {
  static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                         __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
  return ok;
}

namespace {
// Per 128-bit lane, multiplies low half by low half and high half by high half of `k`; 0x96 is the
// truth table of a three-way XOR, here with a zero third operand.
TARGET inline __m512i fold512(__m512i x, __m512i k) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), _mm512_setzero_si512(),
                                   0x96);
}
TARGET inline __m128i fold128(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}
}  // namespace

TARGET uint32_t crc32_fold(const uint8_t* p, size_t len, uint32_t state) {
  const __m512i k2048 = _mm512_set_epi64(0x1322d1430, 0x11542778a, 0x1322d1430, 0x11542778a,
                                         0x1322d1430, 0x11542778a, 0x1322d1430, 0x11542778a);
  const __m512i k512 = _mm512_set_epi64(0x1c6e41596, 0x154442bd4, 0x1c6e41596, 0x154442bd4,
                                        0x1c6e41596, 0x154442bd4, 0x1c6e41596, 0x154442bd4);
  // XORing the state into the first four message bytes has the same effect as starting the CRC
  // from it.
  __m512i a0 = _mm512_xor_si512(_mm512_loadu_si512(p),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(state))));
  __m512i a1 = _mm512_loadu_si512(p + 64);
  __m512i a2 = _mm512_loadu_si512(p + 128);
  __m512i a3 = _mm512_loadu_si512(p + 192);
  p += 256;
  // With `len` below 256 this would wrap around and the loop would read past the buffer.
  len -= 256;
  // For 1088 bytes, 832 remain here: three rounds take 768 and the 64-byte loop below takes the
  // last 64.
  while (len >= 256) {
    a0 = _mm512_xor_si512(fold512(a0, k2048), _mm512_loadu_si512(p));
    a1 = _mm512_xor_si512(fold512(a1, k2048), _mm512_loadu_si512(p + 64));
    a2 = _mm512_xor_si512(fold512(a2, k2048), _mm512_loadu_si512(p + 128));
    a3 = _mm512_xor_si512(fold512(a3, k2048), _mm512_loadu_si512(p + 192));
    p += 256;
    len -= 256;
  }
  // Each accumulator lies 64 bytes before the next, so the merge must run from a0 to a3.
  __m512i a = _mm512_xor_si512(fold512(a0, k512), a1);
  a = _mm512_xor_si512(fold512(a, k512), a2);
  a = _mm512_xor_si512(fold512(a, k512), a3);
  while (len >= 64) {
    a = _mm512_xor_si512(fold512(a, k512), _mm512_loadu_si512(p));
    p += 64;
    len -= 64;
  }
  // The four 128-bit lanes, earliest data first. (Stored rather than extracted: GCC 12's
  // extract and shuffle intrinsics warn about their undefined pass-through operand.)
  alignas(64) uint8_t lanes[64];
  _mm512_store_si512(lanes, a);
  __m128i l0 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)),
          l1 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16)),
          l2 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 32)),
          l3 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 48));
  const __m128i k384 = _mm_set_epi64x(0x174359406, 0x3db1ecdc);
  const __m128i k256 = _mm_set_epi64x(0x15a546366, 0xf1da05aa);
  const __m128i k128 = _mm_set_epi64x(0xccaa009e, 0x1751997d0);
  // l0, l1 and l2 lie 384, 256 and 128 bits before l3; folding by those distances lines them up.
  __m128i x = _mm_xor_si128(_mm_xor_si128(fold128(l0, k384), fold128(l1, k256)),
                            _mm_xor_si128(fold128(l2, k128), l3));
  // 128 -> 64 -> 32 bits (Barrett reduction).
  __m128i x0 = k128;
  __m128i x2 = _mm_clmulepi64_si128(x, x0, 0x10);
  const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
  x = _mm_srli_si128(x, 8);
  x = _mm_xor_si128(x, x2);
  x0 = _mm_set_epi64x(0, 0x163cd6124);
  x2 = _mm_srli_si128(x, 4);
  x = _mm_and_si128(x, mask);
  x = _mm_clmulepi64_si128(x, x0, 0x00);
  x = _mm_xor_si128(x, x2);
  // The high half gives the quotient estimate, the low half is the bit-reflected polynomial it is
  // multiplied by.
  x0 = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  x2 = _mm_and_si128(x, mask);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
  x2 = _mm_and_si128(x2, mask);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
  x = _mm_xor_si128(x, x2);
  // The remainder sits in the second 32-bit word, still inverted; crc32() complements it.
  return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

}  // namespace orvel::detail

#else

namespace orvel::detail {
bool crc32_fold_available() { return false; }
uint32_t crc32_fold(const uint8_t*, size_t, uint32_t state) { return state; }
}  // namespace orvel::detail

#endif
