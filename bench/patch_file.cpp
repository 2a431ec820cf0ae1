// patch_file ROM PATCH OUT: reads both files, applies the patch and writes the result, so that
// the whole process can be timed beside other patch tools on the same files. The output is
// written plainly (no flush to disk), as those tools do.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/fileio.h"
#include "core/patch.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ROM PATCH OUT\n", argv[0]);
    return 2;
  }
  auto rom = orvel::read_file(argv[1]);
  if (!rom) {
    std::fprintf(stderr, "%s: %s\n", argv[1], rom.error().c_str());
    return 1;
  }
  auto patch = orvel::read_file(argv[2]);
  if (!patch) {
    std::fprintf(stderr, "%s: %s\n", argv[2], patch.error().c_str());
    return 1;
  }
  auto result = orvel::apply_patch(*rom, *patch);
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
