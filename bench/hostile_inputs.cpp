// hostile_inputs CASE: builds one crafted input, runs the operation that reads it, and prints
// the outcome, the wall time of the operation and the peak resident memory it added. One case
// per process, so that the peak belongs to that case alone; run each case several times,
// alternating with the build it is compared with, and take the medians.
//
//   vcdiff-sections   one 117 KB window of w = 1 whose three LZMA sections declare 256 MiB
//   vcdiff-ceiling    17 windows of 256 MiB of RUN, past 4 GiB (a patch of about 300 bytes)
//   vcdiff-2g         9 windows of 256 MiB of RUN, past 2 GiB
//   vcdiff-carry      1000 windows of one byte, each taking it from one LZMA stream that
//                     every window's 64 KiB data section lengthens (a 65 MB patch)
//   exe-icon          1 MB executable: 65535 icon groups each pointing back at their directory
//   jpeg-tiny         150-byte progressive JPEG declaring 13000 x 13000, as an image file
//   jpeg-padded       progressive JPEG of 9000 x 9000 with 80 KB of comments, as an image file
//   cover-jpeg        tiny progressive JPEG of 8000 x 8000 decoded for the screen
//   icon-png          a 0.5 MB PNG of 16384 x 8192 chosen as an emulator icon
#include <lzma.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/core/vcdiff_helpers.h"
#include "../tests/helpers/image_builder.h"
#include "../tests/helpers/pe_builder.h"
#include "core/image.h"
#include "core/patch.h"
#include "library/emulators.h"
#include "library/exe_icon.h"
#include "library/paths.h"
#include "ui/images.h"

namespace {

using Bytes = std::vector<uint8_t>;

long peak_kib() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

using orvel::test::append;
using orvel::test::put_varint;
using orvel::test::Window;

// A section declaring `size` bytes: an .xz stream of ADD 1 followed by zeros, compressed in
// pieces so that the plain bytes are never held.
Bytes xz_section(uint64_t size) {
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_easy_encoder(&s, 0, LZMA_CHECK_NONE) != LZMA_OK) return {};
  Bytes xz, chunk(1 << 20, 0), out(1 << 16);
  chunk[0] = 0x02;
  uint64_t left = size;
  lzma_action action = LZMA_RUN;
  bool first = true;
  while (true) {
    if (s.avail_in == 0 && action == LZMA_RUN) {
      size_t n = std::min<uint64_t>(left, chunk.size());
      if (!first) chunk[0] = 0;
      first = false;
      s.next_in = chunk.data();
      s.avail_in = n;
      left -= n;
      if (left == 0) action = LZMA_FINISH;
    }
    s.next_out = out.data();
    s.avail_out = out.size();
    lzma_ret r = lzma_code(&s, action);
    xz.insert(xz.end(), out.data(), out.data() + (out.size() - s.avail_out));
    if (r == LZMA_STREAM_END) break;
  }
  lzma_end(&s);
  Bytes b;
  put_varint(b, size);
  append(b, xz);
  return b;
}

Bytes run_windows(int count) {
  Bytes p = {0xD6, 0xC3, 0xC4, 0x00, 0x00};
  Bytes inst = {0};  // RUN, size follows
  put_varint(inst, 256ull << 20);
  for (int i = 0; i < count; ++i)
    append(p, Window{}.len(256ull << 20).dat({'x'}).ins(inst).bytes());
  return p;
}

// `count` windows of one target byte each taking it from the data stream; the first section
// holds an .xz stream of 64 KiB of noise, the others 64 KiB of filler behind it.
Bytes carry_windows(int count) {
  constexpr size_t SIZE = 64 << 10;
  Bytes noise(SIZE), xz(SIZE + 4096);
  uint32_t seed = 1;
  for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  size_t used = 0;
  if (lzma_easy_buffer_encode(0, LZMA_CHECK_NONE, nullptr, noise.data(), noise.size(), xz.data(),
                              &used, xz.size()) != LZMA_OK)
    return {};
  xz.resize(used);
  Bytes p = {0xD6, 0xC3, 0xC4, 0x00, 0x01, 0x02};
  for (int i = 0; i < count; ++i) {
    Bytes section = {1};  // declares one byte
    append(section, i == 0 ? xz : Bytes(SIZE, 0x55));
    append(p, Window{}.len(1).del(1).dat(section).ins({orvel::test::op_add(1)}).bytes());
  }
  return p;
}

int run(std::string_view name) {
  std::function<std::string()> op;
  std::string input;
  if (name.starts_with("vcdiff")) {
    auto patch = std::make_shared<Bytes>(Bytes{0xD6, 0xC3, 0xC4, 0x00, 0x01, 0x02});
    if (name == "vcdiff-sections") {
      Bytes s = xz_section(256ull << 20);
      append(*patch, Window{}.len(1).del(7).dat(s).ins(s).adr(s).bytes());
    } else if (name == "vcdiff-carry") {
      *patch = carry_windows(1000);
    } else {
      *patch = run_windows(name == "vcdiff-ceiling" ? 17 : 9);
    }
    input = std::to_string(patch->size()) + " bytes";
    op = [patch] {
      const Bytes rom(16, 'r');
      auto r = orvel::apply_patch(rom, *patch);
      return r ? std::to_string(r->data.size()) + " bytes out"
               : orvel::patch_error_message(r.error());
    };
  } else if (name == "exe-icon") {
    auto exe = std::make_shared<Bytes>(orvel::test::exe_with_looping_groups(0, 65535, 0));
    input = std::to_string(exe->size()) + " bytes";
    op = [exe] { return orvel::icon_from_exe(*exe) ? "icon" : "no icon"; };
  } else if (name == "jpeg-tiny" || name == "jpeg-padded") {
    auto jpg = std::make_shared<Bytes>(name == "jpeg-tiny"
                                           ? orvel::test::jpeg_frame(13000, 13000, 3, true)
                                           : orvel::test::jpeg_frame(9000, 9000, 3, true, 80000));
    input = std::to_string(jpg->size()) + " bytes";
    op = [jpg] {
      auto r = orvel::decode_image(*jpg);
      return r ? std::to_string(r->width) + "x" + std::to_string(r->height) : r.error();
    };
  } else if (name == "cover-jpeg") {
    auto jpg = std::make_shared<Bytes>(orvel::test::jpeg_frame(8000, 8000, 3, true));
    input = std::to_string(jpg->size()) + " bytes";
    op = [jpg] { return orvel::decode_rgba_image(*jpg) ? "decoded" : "refused"; };
  } else if (name == "icon-png") {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("hostile_inputs_" + std::to_string(getpid()));
    auto paths = std::make_shared<orvel::DataPaths>(orvel::make_data_paths(dir / "RomDatenbank"));
    orvel::create_data_folders(*paths);
    Bytes png = orvel::test::flat_png(16384, 8192, 2);
    std::ofstream(dir / "big.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    input = std::to_string(png.size()) + " bytes";
    op = [paths, dir] {
      orvel::Database db;
      db.emulators.push_back(orvel::Emulator{});
      db.emulators.back().id = 1;
      auto r = orvel::set_emulator_icon_from_image(db, *paths, 1, dir / "big.png");
      std::error_code ec;
      auto stored = fs::file_size(paths->emulators_dir / "1.png", ec);
      fs::remove_all(dir, ec);
      return (r ? std::string("stored ") : r.error() + " ") + std::to_string(stored) + " bytes";
    };
  } else {
    std::fprintf(stderr, "unknown case %.*s\n", int(name.size()), name.data());
    return 2;
  }
  reset_peak();
  long before = peak_kib();
  auto t0 = std::chrono::steady_clock::now();
  std::string outcome = op();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  long peak = peak_kib();
  std::printf("%-16s input %s  ->  %s   %.3f s   peak +%.1f MB\n", std::string(name).c_str(),
              input.c_str(), outcome.c_str(), s, double(peak - before) / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostile_inputs CASE (see the source for the cases)\n");
    return 2;
  }
  return run(argv[1]);
}
