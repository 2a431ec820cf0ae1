/*
 * Checks the attachments of a ROM from import to deletion, and the export of a stored file to a
 * place the user picks. The import tests look at the record in db_ and the file in the attachments
 * folder together, since both must change in step. The export tests check that a refused or failed
 * copy leaves the source and an existing target unchanged.
 */
#include "library/attachments.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "helpers/links.h"
#include "library/libops_fixture.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using testing::LibraryTest;
using Attachments = LibraryTest;

TEST_F(Attachments, AddRenameDelete) {
  add_entry();
  // The next id is the counter plus one, so the first import gets 42.
  db_.next_id = 41;
  auto import_ok = [&](const fs::path& p) {
    auto r = add_attachment(db_, paths_, 1, p);
    EXPECT_TRUE(r) << r.error();
    // A failed import gives 0, which matches none of the expected ids, so the test goes on without
    // reading a missing value.
    return r.value_or(0);
  };
  auto id = import_ok(put("Manual.PDF", "pdf"));
  EXPECT_EQ(id, 42u);
  // The shown name keeps its spelling, while the stored file gets the id in front and its
  // extension in lower case.
  EXPECT_EQ(db_.roms[0].attachments[0],
            (Attachment{.id = 42, .name = "Manual.PDF", .file = "42__Manual.pdf"}));
  EXPECT_EQ(read_text(paths_.attachments_dir / "42__Manual.pdf"), "pdf");
  EXPECT_EQ(import_ok(put("README", "r")), 43u);
  EXPECT_EQ(db_.roms[0].attachments[1].file, "43__README");
  // A name of blanks alone is no error but leaves the old name.
  ASSERT_TRUE(rename_attachment(db_, paths_.db_json, 1, 42, " \t"));
  EXPECT_EQ(db_.roms[0].attachments[0].name, "Manual.PDF");
  ASSERT_TRUE(rename_attachment(db_, paths_.db_json, 1, 42, "  Handbuch  "));
  EXPECT_EQ(db_.roms[0].attachments[0].name, "Handbuch");
  ASSERT_TRUE(delete_attachment(db_, paths_, 1, 42));
  ASSERT_EQ(db_.roms[0].attachments.size(), 1u);
  EXPECT_FALSE(fs::exists(paths_.attachments_dir / "42__Manual.pdf"));
}

TEST_F(Attachments, RefusedInputChangesNothingButTheCounter) {
  add_entry();
  Database before = db_;
  for (const auto& bad : bad_sources("txt")) {
    auto e = add_attachment(db_, paths_, 1, bad.path);
    ASSERT_FALSE(e) << bad.what;
    EXPECT_EQ(e.error(), "File not readable: " + bad.reason) << bad.what;
    EXPECT_EQ(db_, before) << bad.what;
  }
  auto m = add_attachment(db_, paths_, 5, put("a.txt", "x"));
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "ROM not found.");
  EXPECT_EQ(db_.next_id, 3u);
}

TEST_F(Attachments, ExportRefusesTheSameFileInAnyForm) {
  fs::path hack = paths_.hacks_dir / "3__Fix.ips";
  ASSERT_TRUE(write_file_replacing(hack, std::string_view("PATCHEOF")));
  // A hard link shares no path with the original, so comparing path texts, even resolved ones,
  // would miss it.
  fs::path hard = src_ / "hard.ips";
  fs::create_hard_link(hack, hard);
  std::vector<fs::path> targets = {hack, fs::path("3__Fix.ips"), fs::path("../hacks/./3__Fix.ips"),
                                   hard};
  test::Links links;
  // Not where Wine cannot show a link to a file (see links.h).
  if (links.file(hack, src_ / "sym.ips")) targets.push_back(src_ / "sym.ips");
  fs::path cwd = fs::current_path();
  // The two relative targets lead to the stored file only from this folder. The working folder
  // belongs to the whole process, so it is put back below.
  fs::current_path(paths_.hacks_dir);
  const std::string same =
      "Source and destination are the same file – please choose another location.";
  for (const fs::path& target : targets) {
    auto r = export_file_copy(hack, target);
    ASSERT_FALSE(r) << target;
    EXPECT_EQ(r.error(), same);
  }
  fs::current_path(cwd);
  // Opening the target for writing would have emptied the source, as they are one file.
  EXPECT_EQ(read_text(hack), "PATCHEOF");
  EXPECT_FALSE(same_file(hack, src_ / "not-yet.ips"));
  // Even equal paths are not the same file while nothing exists there.
  EXPECT_FALSE(same_file(src_ / "a", src_ / "a"));
}

TEST_F(Attachments, ExportCopiesAndReplacesThroughATemporaryFile) {
  fs::path source = put("in.bin", "new bytes");
  fs::path out = root_ / "out";
  fs::create_directories(out);
  ASSERT_TRUE(export_file_copy(source, out / "fresh.bin"));
  EXPECT_EQ(read_text(out / "fresh.bin"), "new bytes");
  fs::path existing = put("old.bin", "old");
  ASSERT_TRUE(export_file_copy(source, existing));
  EXPECT_EQ(read_text(existing), "new bytes");
  // A failed copy leaves an existing target as it was.
  fs::path kept = put("kept.bin", "kept");
  // A folder under the temporary file's name makes the copy fail before the target is touched.
  fs::create_directory(src_ / "kept.bin.orvel-tmp");
  auto r = export_file_copy(source, kept);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Export failed: Is a directory");
  EXPECT_EQ(read_text(kept), "kept");
  auto m = export_file_copy(src_ / "missing", out / "x");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "Export failed: No such file or directory");
  EXPECT_FALSE(fs::exists(out / "x"));
  EXPECT_FALSE(export_file_copy(source, root_ / "no-such-folder" / "x"));
}

}  // namespace
}  // namespace orvel
