// Reads a db.json whose `next_id` is a string of the given size, as a damaged or crafted file
// may hold, and reports the time, the length of the reading error and the peak memory. The
// reference in the same run is a file of the same size whose long string sits under a key
// that is skipped, so the same bytes are read without an error.
// Usage: json_error [MiB=500]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <span>
#include <string>

#include "library/store.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

long peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::stoull(argv[1]) : 500;
  // Made in place, so that the peak before reading is the two inputs alone.
  const auto made = [&](const char* head, const char* tail) {
    std::string s(head);
    s.reserve(s.size() + (mib << 20) + 16);
    s.append(mib << 20, 'x');
    s += tail;
    return s;
  };
  const std::string skipped = made("{\"x\":\"", "\",\"next_id\":1}");
  const std::string wrong = made("{\"next_id\":\"", "\"}");
  std::printf("input %zu MiB each, peak RSS with both inputs %ld MiB\n", mib, peak_rss_mib());

  auto t = std::chrono::steady_clock::now();
  auto ok = orvel::parse_database(bytes(skipped));
  std::printf("reference (value skipped): %.3f s, %s, peak RSS %ld MiB\n", seconds_since(t),
              ok ? "read" : "failed", peak_rss_mib());

  t = std::chrono::steady_clock::now();
  auto bad = orvel::parse_database(bytes(wrong));
  const double s = seconds_since(t);
  const size_t len = bad ? 0 : bad.error().size();
  std::printf("string where a number belongs: %.3f s, error text %zu bytes, peak RSS %ld MiB\n", s,
              len, peak_rss_mib());
  if (!bad && len <= 200) std::printf("error: %s\n", bad.error().c_str());
  return 0;
}
