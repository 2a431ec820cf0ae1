/*
 * Checks create_backup by building a small library in a temporary folder, packing it and reading
 * the archive back. The central directory gives the names and entry options, libzip gives the
 * contents, and unzip, where installed, serves as an independent judge. Further tests cover links,
 * files that vanish or cannot be named, progress reports, and the splitting of work into pieces
 * and threads. The message texts depend on the global lang_english, so tests that compare them set
 * it first.
 */
#include "library/backup.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/links.h"
#include "helpers/programs.h"
#include "helpers/temp_dir.h"
#include "helpers/zip_builder.h"
#include "library/paths.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Creates all eight folders, also those left empty, and four files. A slim backup of it therefore
// has twelve entries, and tests that count files start from four.
DataPaths make_library(const fs::path& data) {
  DataPaths p = make_data_paths(data);
  for (const fs::path& d : {p.roms_dir, p.hacks_dir, p.covers_dir, p.attachments_dir, p.saves_dir,
                            p.emulators_dir, p.tmp_dir, p.dats_dir})
    fs::create_directories(d);
  test::write_text(p.db_json, "{}");
  test::write_text(p.roms_dir / "12__Super Game.sfc", std::string(5000, 'R'));
  test::write_text(p.covers_dir / "12.png", "cover");
  test::write_text(p.emulators_dir / "17.png", "icon");
  return p;
}

// The result is dereferenced unchecked, so the file must exist and be readable.
test::ZipBytes bytes_of(const fs::path& p) { return *read_file(p); }

// Returns the unpacked content of one entry. A missing archive or entry gives an empty string but
// also marks the test as failed, so a comparison with "" cannot pass by accident.
std::string entry_data(const fs::path& archive, const std::string& name) {
  int err = 0;
  zip_t* za = zip_open(path_bytes(archive).c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(za, nullptr);
  if (!za) return {};
  std::string out;
  if (zip_file_t* f = zip_fopen(za, name.c_str(), 0)) {
    char buf[4096];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    // zip_fread gives 0 at the end and a negative value on an error, such as a wrong checksum;
    // without this check a broken entry would merely look short.
    EXPECT_EQ(n, 0) << zip_strerror(za);
    zip_fclose(f);
  } else {
    ADD_FAILURE() << "no entry " << name;
  }
  // The archive was only read, so it is closed without writing anything back.
  zip_discard(za);
  return out;
}

std::vector<std::string> names(const std::vector<test::CentralEntry>& cd) {
  std::vector<std::string> out;
  for (auto& e : cd) out.push_back(e.name);
  return out;
}

TEST(Backup, SlimArchiveHoldsTheDataFolderWithFixedEntryOptions) {
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  fs::path target = dir / "Orvel-backup-slim.zip";
  // The link can be read, so its absence from the archive comes from the false passed below and
  // not from a missing file.
  Rom linked;
  linked.id = 5;
  linked.link = utf8_from_path(dir / "linked.sfc");
  test::write_text(dir / "linked.sfc", "L");
  auto r = create_backup(p.data_dir, target, {linked}, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->linked_included, 0u);

  std::string comment;
  auto cd = test::read_central_directory(bytes_of(target), &comment);
  EXPECT_TRUE(comment.empty());
  auto n = names(cd);
  std::vector<std::string> want = {"db.json",
                                   "roms/",
                                   "roms/12__Super Game.sfc",
                                   "hacks/",
                                   "covers/",
                                   "covers/12.png",
                                   "attachments/",
                                   "saves/",
                                   "emulatoren/",
                                   "emulatoren/17.png",
                                   "tmp/",
                                   "dats/"};
  // Sorted copies are compared, because the order in which a file system lists a folder is not
  // fixed; n keeps the archive's order for the check that follows.
  std::vector<std::string> sorted_n = n, sorted_want = want;
  std::sort(sorted_n.begin(), sorted_n.end());
  std::sort(sorted_want.begin(), sorted_want.end());
  EXPECT_EQ(sorted_n, sorted_want);
  // Every folder's entry comes right before its contents.
  for (size_t i = 0; i < n.size(); ++i) {
    // Names without a slash and the folder entries themselves are passed over. For "roms/12__Super
    // Game.sfc" the folder is "roms/", and whatever stands between the two entries must start with
    // "roms/" as well.
    auto slash = n[i].find('/');
    if (slash == std::string::npos || slash + 1 == n[i].size()) continue;
    std::string folder = n[i].substr(0, slash + 1);
    auto at = std::find(n.begin(), n.end(), folder);
    ASSERT_NE(at, n.end());
    for (auto k = at + 1; k < n.begin() + long(i); ++k) EXPECT_TRUE(k->starts_with(folder)) << *k;
  }
  for (auto& e : cd) {
    bool folder = e.name.ends_with('/');
    // Method 0 is stored and 8 is deflate; a folder has no data to compress. The upper 16 bits of
    // the external attributes checked next hold the Unix file type and permissions.
    EXPECT_EQ(e.method, folder ? 0 : 8) << e.name;
    EXPECT_EQ(e.external >> 16, folder ? 040755u : 0100644u) << e.name;
    EXPECT_EQ(e.made_by >> 8, 3) << e.name;  // Unix
    // In the DOS format this is day 1, month 1 and year 0, the earliest day it can express. With
    // real file times the comparison of two archives at the end could not hold.
    EXPECT_EQ(e.date, 0x0021) << e.name;
    EXPECT_EQ(e.time, 0x0000) << e.name;
    EXPECT_EQ(e.flags & 1, 0) << e.name;  // not encrypted
    // This value would mean that the real size stands in a ZIP64 record, which files this small
    // have no need of.
    EXPECT_NE(e.compressed, 0xFFFFFFFFu) << e.name;
  }
  EXPECT_EQ(entry_data(target, "roms/12__Super Game.sfc"), std::string(5000, 'R'));
  EXPECT_EQ(entry_data(target, "db.json"), "{}");

  // An unchanged data folder gives the same archive again.
  fs::path again = dir / "again.zip";
  // The linked ROM is not passed this time, and the bytes must still agree, so a slim backup does
  // not depend on the links at all.
  ASSERT_TRUE(create_backup(p.data_dir, again, {}, false));
  EXPECT_EQ(bytes_of(again), bytes_of(target));
}

TEST(Backup, FullArchiveAddsReadableLinkedRomsLastAndCountsTheOthers) {
  lang_english = true;
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  test::write_text(dir / "outside" / "game12.sfc", "linked twelve");
  Rom a, b, c;
  a.id = 12;
  a.link = utf8_from_path(dir / "outside" / "game12.sfc");
  b.id = 13;
  b.link = utf8_from_path(dir / "outside" / "gone.sfc");
  // A stored ROM belongs to the data folder and must count neither as included nor as left out,
  // although its file does not exist here.
  c.id = 14;  // stored, not linked
  c.file = "14__x.sfc";
  fs::path target = dir / "full.zip";
  auto r = create_backup(p.data_dir, target, {a, b, c}, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->linked_included, 1u);
  EXPECT_EQ(r->linked_left_out, 1u);
  auto n = names(test::read_central_directory(bytes_of(target)));
  ASSERT_FALSE(n.empty());
  // The entry is named by the ROM's id alone, without the name or extension of the linked file.
  EXPECT_EQ(n.back(), "linked_cache/12");
  EXPECT_EQ(
      std::count_if(n.begin(), n.end(), [](auto& s) { return s.starts_with("linked_cache"); }), 1);
  EXPECT_EQ(entry_data(target, "linked_cache/12"), "linked twelve");
  EXPECT_EQ(backup_success_text(*r),
            "Backup created. 1 linked ROM(s) could not be read and are missing from the backup.");
  EXPECT_EQ(backup_success_text({}), "Backup created.");
  lang_english = false;
  EXPECT_EQ(backup_success_text({}), "Backup erstellt.");
}

TEST(Backup, ArchiveInsideTheDataFolderDoesNotHoldItself) {
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  fs::path target = p.data_dir / "backup.zip";
  for (int round = 0; round < 2; ++round) {  // the second time the old archive is there too
    ASSERT_TRUE(create_backup(p.data_dir, target, {}, false));
    auto n = names(test::read_central_directory(bytes_of(target)));
    // The prefix also covers "backup.zip.tmp", the file being written inside the very folder that
    // is being packed.
    for (auto& s : n) EXPECT_FALSE(s.starts_with("backup.zip")) << s;
    EXPECT_FALSE(fs::exists(p.data_dir / "backup.zip.tmp"));
  }
}

TEST(Backup, FolderLinksAreFollowedButNeverInCircles) {
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  test::write_text(dir / "shared" / "a.txt", "A");
  test::Links links;
  // Three kinds of link: this one leads outside the data folder and is followed, the next leads to
  // a folder above itself, and the last to the folder it lies in. Following either of the last two
  // would never end.
  ASSERT_TRUE(links.folder(dir / "shared", p.attachments_dir / "shared"));
  ASSERT_TRUE(links.folder(p.data_dir, p.covers_dir / "loop"));
  ASSERT_TRUE(links.folder(p.covers_dir, p.covers_dir / "self"));
  fs::path target = dir / "b.zip";
  auto r = create_backup(p.data_dir, target, {}, false);
  ASSERT_TRUE(r) << r.error();
  auto n = names(test::read_central_directory(bytes_of(target)));
  EXPECT_NE(std::find(n.begin(), n.end(), "attachments/shared/a.txt"), n.end());
  for (auto& s : n) {
    EXPECT_FALSE(s.starts_with("covers/loop")) << s;
    EXPECT_FALSE(s.starts_with("covers/self")) << s;
  }
  EXPECT_EQ(entry_data(target, "attachments/shared/a.txt"), "A");
}

TEST(Backup, FailuresKeepAnOlderArchiveOfTheSameName) {
  lang_english = true;
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  // The target's folder is not created on the way; its absence is an error.
  auto missing = create_backup(p.data_dir, dir / "no such folder" / "b.zip", {}, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Creating the backup failed: No such file or directory");

  fs::path target = dir / "b.zip";
  test::write_text(target, "older backup");
  // An entry that cannot be read (a link to nothing, or a file held open without sharing)
  // stops the backup with the system's text.
  test::Links links;
  const std::string reason = links.unreadable(p.saves_dir / "unreadable.srm");
  auto r = create_backup(p.data_dir, target, {}, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), reason);
  EXPECT_EQ(test::read_text(target), "older backup");
  EXPECT_FALSE(fs::exists(dir / "b.zip.tmp"));
  // The dot at the end of the prefix leaves out b.zip itself, so this finds leftovers with any
  // suffix and not just the .tmp checked above.
  for (auto& e : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(utf8_file_name(e.path()).starts_with("b.zip.")) << e.path();
  lang_english = false;
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

// Info-ZIP as an oracle: it must find every entry of our archive intact.
TEST(Backup, InfoZipTestsTheArchiveClean) {
  if (!test::have_program("unzip")) GTEST_SKIP() << "unzip is not installed";
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  test::write_text(p.hacks_dir / path_from_utf8("3__Hack Ä.ips"), std::string(100000, 'h'));
  std::filesystem::path target = dir / "b.zip";
  ASSERT_TRUE(create_backup(p.data_dir, target, {}, false));
  // The t option unpacks each entry in memory and compares its checksum, and qq keeps it quiet, so
  // the exit code alone tells the result.
  EXPECT_EQ(test::run_program({"unzip", "-tqq", utf8_from_path(target)}), 0);
  // The oracle does look at the file: one that is not an archive fails.
  EXPECT_NE(test::run_program({"unzip", "-tqq", utf8_from_path(p.db_json)}), 0);
  EXPECT_EQ(entry_data(target, "hacks/3__Hack Ä.ips"), std::string(100000, 'h'));
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Where unzip is missing this does not give a useful answer, so callers ask have_program first.
bool info_zip_tests_clean(const fs::path& archive) {
  return test::run_program({"unzip", "-tqq", utf8_from_path(archive)}) == 0;
}

// Half text-like, half random, so both the matching and the stored-block paths are taken.
std::string mixed_bytes(size_t size, uint64_t seed) {
  std::string out(size, '\0');
  // The generator below would stay at zero for ever if it started there. Adding 1 prevents this
  // for seed 0, which the first disc of the progress test uses.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  const std::string words = "Super Game (USA) [!] hack patch level world ";
  for (size_t i = 0; i < size; ++i) {
    // The kind changes every 4096 bytes: bytes 0 to 4095 are text, 4096 to 8191 random, and so on.
    if ((i / 4096) % 2 == 0) {
      // Steps of 7 through the 44 characters visit each one before repeating: i = 0, 1, 2 give
      // "S", "a", "A". The block number shifts the start, so text blocks are not all alike.
      out[i] = words[(i * 7 + (i / 4096)) % words.size()];
    } else {
      // A xorshift step; the state runs on from one random block to the next, and the same seed
      // gives the same bytes again, so tests can rebuild the content instead of keeping it.
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      out[i] = char(x);
    }
  }
  return out;
}

TEST(Backup, ProgressOfALargeFolderIsMonotoneNamesTheFilesAndReachesTheEnd) {
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  const size_t MiB = size_t{1} << 20;
  std::vector<std::string> big;
  for (int i = 0; i < 5; ++i) {
    big.push_back(fmt("roms/{}__Disc {}.bin", 20 + i, i));
    // The sizes differ by 777 bytes, so at most one of the discs can end on a round boundary, and
    // the seeds make their contents differ.
    test::write_text(p.data_dir / big.back(), mixed_bytes(60 * MiB + size_t(i) * 777, uint64_t(i)));
  }
  struct Seen {
    uint64_t done, total, index, count;
    std::string item;
  };
  std::vector<Seen> seen;
  // Two threads, so that each large file takes long enough to be seen in the reports that
  // come every 25 ms.
  ZipWriterOptions two_threads;
  two_threads.threads = 2;
  auto r = create_backup(
      p.data_dir, dir / "big.zip", {}, false,
      [&](const ProgressStep& s) {
        EXPECT_FALSE(s.task.empty());
        // The item is copied into a string, since the report is looked at long after the call has
        // ended.
        seen.push_back({s.done, s.total, s.item_index, s.item_count, std::string(s.item)});
      },
      two_threads);
  ASSERT_TRUE(r) << r.error();
  ASSERT_GT(seen.size(), 10u);
  EXPECT_EQ(seen.front().done, 0u);  // the first report comes before anything is read
  const uint64_t total = seen.front().total;
  // Five discs of 60 MiB make 300 MiB; the odd bytes and the small files come on top.
  EXPECT_GE(total, 300 * MiB);
  // Neither the byte count nor the file number may go back, although several threads work on the
  // data, and the total must be fixed from the first report on.
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].done, seen[i - 1].done) << i;
    EXPECT_GE(seen[i].index, seen[i - 1].index) << i;
    EXPECT_EQ(seen[i].total, total);
    EXPECT_LE(seen[i].done, total);
  }
  EXPECT_EQ(seen.back().done, total);
  // The last report must stand at the last file; the count covers files only, as folders have no
  // bytes to read.
  EXPECT_EQ(seen.back().index, seen.back().count);
  EXPECT_EQ(seen.back().count, 9u);  // db.json, a ROM, a cover, an icon and the five discs
  for (const std::string& name : big)
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](auto& s) { return s.item == name; }))
        << name;
  if (test::have_program("unzip")) {
    EXPECT_TRUE(info_zip_tests_clean(dir / "big.zip"));
  }
  EXPECT_EQ(entry_data(dir / "big.zip", big[3]), mixed_bytes(60 * MiB + 3 * 777, 3));
}

// Pieces of a few bytes to a few KiB, one to several threads, with and without ZIP64 records
// from the first byte on: the archive reads back the same everywhere.
TEST(Backup, PiecesThreadsAndZip64RecordsGiveAnOrdinaryArchive) {
  struct Case {
    unsigned threads;
    size_t chunk;
    uint64_t zip64_limit;
  };
  // A limit of 0 asks for ZIP64 records even for tiny entries, so that form is tested without
  // files of several GiB. A chunk of 7 cuts the 300000 bytes into 42858 pieces, the last one
  // short.
  for (const Case& c :
       {Case{1, 4096, 0xFFFFFFFF}, Case{4, 1000, 0xFFFFFFFF}, Case{3, 65536, 0}, Case{8, 7, 0}}) {
    SCOPED_TRACE(fmt("threads {} chunk {} zip64 from {}", c.threads, c.chunk, c.zip64_limit));
    test::TempDir dir("backup");
    DataPaths p = make_library(dir / "RomDatenbank");
    // Only the chunk of 4096 divides the second text evenly: 1000 leaves 96 bytes over, 7 leaves
    // 1, and 65536 is larger than the whole file.
    const std::string big = mixed_bytes(300000, 7), exact(4096, 'x');
    test::write_text(p.roms_dir / "30__Big.bin", big);
    test::write_text(p.saves_dir / "31__Exact.srm", exact);  // a whole number of pieces
    // An empty file has no piece to compress, yet must still become a valid entry that reads back
    // empty.
    test::write_text(p.saves_dir / "32__Empty.srm", "");
    test::write_text(p.attachments_dir / path_from_utf8("33__Ünïcode.txt"), "text");
    ZipWriterOptions o;
    o.threads = c.threads;
    o.chunk_size = c.chunk;
    o.zip64_limit = c.zip64_limit;
    fs::path target = dir / "b.zip";
    auto r = create_backup(p.data_dir, target, {}, false, {}, o);
    ASSERT_TRUE(r) << r.error();
    if (test::have_program("unzip")) {
      EXPECT_TRUE(info_zip_tests_clean(target));
    }
    EXPECT_EQ(entry_data(target, "roms/30__Big.bin"), big);
    EXPECT_EQ(entry_data(target, "saves/31__Exact.srm"), exact);
    EXPECT_EQ(entry_data(target, "saves/32__Empty.srm"), "");
    EXPECT_EQ(entry_data(target, "attachments/33__Ünïcode.txt"), "text");
    EXPECT_EQ(entry_data(target, "db.json"), "{}");
  }
}

TEST(Backup, AFileGoneBeforeItIsReadIsLeftOutAndNamed) {
  lang_english = true;
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  const fs::path test_copy = p.tmp_dir / "Super Game__test1.sfc";
  test::write_text(test_copy, "temporary copy");
  Rom linked;
  linked.id = 12;
  linked.link = utf8_from_path(dir / "outside.sfc");
  test::write_text(dir / "outside.sfc", "linked");
  fs::path target = dir / "b.zip";
  // The callback runs for every report, but the files can be removed only once; later reports
  // return at once.
  bool removed = false;
  // The files are listed before the first report and read only after it.
  auto r = create_backup(p.data_dir, target, {linked}, true, [&](const ProgressStep&) {
    if (removed) return;
    removed = true;
    fs::remove(test_copy);
    fs::remove(dir / "outside.sfc");
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->vanished, std::vector<std::string>{"tmp/Super Game__test1.sfc"});
  EXPECT_EQ(r->linked_left_out, 1u);  // a linked ROM stays counted, not named
  auto n = names(test::read_central_directory(bytes_of(target)));
  EXPECT_EQ(std::find(n.begin(), n.end(), "tmp/Super Game__test1.sfc"), n.end());
  // The folder keeps its entry although the only file in it has gone.
  EXPECT_NE(std::find(n.begin(), n.end(), "tmp/"), n.end());
  EXPECT_EQ(entry_data(target, "roms/12__Super Game.sfc"), std::string(5000, 'R'));
  EXPECT_FALSE(fs::exists(dir / "b.zip.tmp"));
  EXPECT_EQ(backup_success_text(*r),
            "Backup created. 1 linked ROM(s) could not be read and are missing from the backup. "
            "Gone during the backup and not included: tmp/Super Game__test1.sfc");
  BackupOutcome many;
  // Three names are written out and the rest counted, so five give "a, b, c and 2 more".
  many.vanished = {"a", "b", "c", "d", "e"};
  many.unnamable = {"x"};
  EXPECT_EQ(backup_success_text(many),
            "Backup created. Gone during the backup and not included: a, b, c and 2 more Not "
            "included, as no ZIP entry can hold the name exactly: x");
  lang_english = false;
}

TEST(Backup, NamesNoEntryCanHoldExactlyAreLeftOutAndNamed) {
  lang_english = true;
  test::TempDir dir("backup");
  DataPaths p = make_library(dir / "RomDatenbank");
  const fs::path& a = p.attachments_dir;
  std::vector<std::string> want;
  // Paths hold bytes on POSIX systems and 16-bit units on Windows, and each form has its own kind
  // of name without an exact UTF-8 spelling. Both branches are compiled everywhere, as this is not
  // a template.
  if constexpr (sizeof(fs::path::value_type) == 1) {
    // A backslash would turn into folders when unpacked (this one leaves the data folder); two
    // names differing only in bytes that are not UTF-8 would become one entry.
    test::write_text(a / "1__a\\..\\..\\evil.txt", "evil");
    test::write_text(a / "1__b\xFF.txt", "first");
    test::write_text(a / "1__b\xFE.txt", "second");
    // The name is joined from two literals because the "f" of "folder" is a hex digit and would
    // otherwise be read as part of the escape.
    test::write_text(a / (std::string("bad\xC0") + "folder") / "inner.txt", "inner");
    // Each byte that is not UTF-8 is shown as the replacement character, so the two different
    // files appear under the same text and are listed twice. The folder is named once, without the
    // file inside it.
    want = {"attachments/1__a\\..\\..\\evil.txt", "attachments/1__b\uFFFD.txt",
            "attachments/1__b\uFFFD.txt", "attachments/bad\uFFFDfolder"};
  } else {
    // A Windows name holds no backslash and no bytes, but it can hold an unpaired UTF-16
    // surrogate, which no UTF-8 name holds: two names differing only in one would become one
    // entry.
    const fs::path high(std::wstring(L"1__b\xD800.txt")), low(std::wstring(L"1__b\xDC00.txt"));
    // Split for the same reason as the folder name in the other branch.
    const fs::path folder(std::wstring(L"bad\xDBFF") + L"folder");
    test::write_text(a / high, "first");
    if (test::under_wine() && !fs::exists(a / high))
      GTEST_SKIP() << "Wine keeps a name as UTF-8 on the Unix side, so it cannot make a name with "
                      "an unpaired surrogate (CreateFileW fails)";
    test::write_text(a / low, "second");
    test::write_text(a / folder / "inner.txt", "inner");
    ASSERT_TRUE(fs::exists(a / high) && fs::exists(a / low) &&
                fs::exists(a / folder / "inner.txt"));
    want = {"attachments/1__b\uFFFD.txt", "attachments/1__b\uFFFD.txt",
            "attachments/bad\uFFFDfolder"};
  }
  test::write_text(a / path_from_utf8("1__Grüße.txt"), "fine");
  fs::path target = dir / "b.zip";
  auto r = create_backup(p.data_dir, target, {}, false);
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> left_out = r->unnamable;
  // The folder's listing order is not fixed, while want is written in sorted order.
  std::sort(left_out.begin(), left_out.end());
  EXPECT_EQ(left_out, want);
  EXPECT_EQ(entry_data(target, "attachments/1__Grüße.txt"), "fine");
  // No entry may carry a name that was altered to fit, and the content of a left-out folder must
  // not slip in under another name.
  for (const std::string& n : names(test::read_central_directory(bytes_of(target)))) {
    EXPECT_EQ(n.find('\\'), std::string::npos) << n;
    EXPECT_EQ(n.find("\uFFFD"), std::string::npos) << n;
    EXPECT_EQ(n.find("inner"), std::string::npos) << n;
  }
  // Only the start is compared, because which name comes first depends on the order of the
  // listing.
  EXPECT_TRUE(backup_success_text(*r).starts_with(
      "Backup created. Not included, as no ZIP entry can hold the name exactly: attachments/"))
      << backup_success_text(*r);
  lang_english = false;
}

}  // namespace
}  // namespace orvel
