// patch_file ROM PATCH OUT: reads both files, applies the patch and writes the result, so that
// the whole process can be timed beside other patch tools on the same files. The inputs are
// mapped (apply_patch only reads them), the output is written plainly (no flush to disk), as
// those tools do. With --copy the inputs are read into memory with read_file instead.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/fileio.h"
#include "core/patch.h"

namespace {

// A read-only view of a whole file, mapped or copied.
struct Input {
  std::span<const uint8_t> bytes;
  std::vector<uint8_t> copy;
};

std::optional<Input> open_input(const char* path, bool copy) {
  Input in;
  if (copy) {
    auto r = orvel::read_file(path);
    if (!r) {
      std::fprintf(stderr, "%s: %s\n", path, r.error().c_str());
      return std::nullopt;
    }
    in.copy = std::move(*r);
    in.bytes = in.copy;
    return in;
  }
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
    return std::nullopt;
  }
  if (st.st_size > 0) {
    void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) {
      std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
      ::close(fd);
      return std::nullopt;
    }
    in.bytes = {static_cast<const uint8_t*>(p), size_t(st.st_size)};
  }
  ::close(fd);
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  bool copy = argc == 5 && std::string_view(argv[1]) == "--copy";
  if (copy) ++argv, --argc;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s [--copy] ROM PATCH OUT\n", argv[0]);
    return 2;
  }
  auto rom = open_input(argv[1], copy);
  if (!rom) return 1;
  auto patch = open_input(argv[2], copy);
  if (!patch) return 1;
  auto result = orvel::apply_patch(rom->bytes, patch->bytes);
  if (!result) {
    std::fprintf(stderr, "%s\n", orvel::patch_error_message(result.error()).c_str());
    return 1;
  }
  for (const auto& w : result->warnings) std::fprintf(stderr, "%s\n", w.c_str());

  int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s\n", argv[3], std::strerror(errno));
    return 1;
  }
  const uint8_t* p = result->data.data();
  size_t left = result->data.size();
  while (left) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "%s: %s\n", argv[3], std::strerror(errno));
      ::close(fd);
      return 1;
    }
    p += n;
    left -= size_t(n);
  }
  return ::close(fd) == 0 ? 0 : 1;
}
