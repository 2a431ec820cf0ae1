// Names outside ASCII through linking, attaching, exporting, backing up and restoring: the
// names in db.json, on disk and in the archive's entries keep their characters on every system.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/fileio.h"
#include "core/utf8path.h"
#include "helpers/zip_builder.h"
#include "libops_fixture.h"
#include "library/attachments.h"
#include "library/backup.h"
#include "library/restore.h"
#include "library/roms.h"
#include "library/store.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

class NonAsciiNames : public testing::LibraryTest {
 protected:
  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(write_file_replacing(p, std::string_view(text)));
  }
  static std::vector<std::string> listed(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(utf8_file_name(e.path()));
    std::sort(out.begin(), out.end());
    return out;
  }
};

const std::string NAMES[] = {
    "M\xC3\xA4rchen",  // ä
    "Pok\xC3\xA9mon \xC3\x89"
    "dition",                                            // é, É
    "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE5\x86\x92",  // 日本の冒
    "\xF0\x9F\x8E\xAE Spiel \xF0\x9F\x90\x89",           // 🎮, 🐉
};

TEST_F(NonAsciiNames, KeepTheirCharactersThroughLinkExportBackupAndRestore) {
  const fs::path sources =
      src_ / path_from_utf8("Quellen \xC3\xA4\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
  const fs::path exported = src_ / path_from_utf8("Export \xF0\x9F\x8E\xAE");
  fs::create_directories(exported);
  std::vector<std::string> want_exported;
  for (const std::string& name : NAMES) {
    const fs::path rom_path = sources / path_from_utf8(name + ".sfc");
    write(rom_path, "ROM " + name);
    write(sources / path_from_utf8(name + ".txt"), "notes " + name);

    auto id = link_rom_file(db_, paths_.db_json, System::Snes, rom_path);
    ASSERT_TRUE(id) << id.error();
    Rom& rom = db_.roms.back();
    EXPECT_EQ(rom.name, name);
    ASSERT_TRUE(rom.link);
    EXPECT_EQ(*rom.link, utf8_from_path(rom_path));
    EXPECT_EQ(path_from_utf8(*rom.link), rom_path);
    ASSERT_TRUE(add_attachment(db_, paths_, *id, sources / path_from_utf8(name + ".txt")));

    const std::string copy_name = name + " (Kopie).sfc";
    ASSERT_TRUE(export_file_copy(rom_path, exported / path_from_utf8(copy_name)));
    EXPECT_EQ(read_text(exported / path_from_utf8(copy_name)), "ROM " + name);
    want_exported.push_back(copy_name);
  }
  std::sort(want_exported.begin(), want_exported.end());
  EXPECT_EQ(listed(exported), want_exported);

  // db.json holds the names as they are.
  const Database saved = on_disk();
  ASSERT_EQ(saved.roms.size(), std::size(NAMES));
  for (size_t i = 0; i < saved.roms.size(); ++i) {
    EXPECT_EQ(saved.roms[i].name, NAMES[i]);
    ASSERT_EQ(saved.roms[i].attachments.size(), 1u);
    EXPECT_EQ(saved.roms[i].attachments[0].name, NAMES[i] + ".txt");
  }

  // Files the user keeps in the data folder under such names go into the archive and come
  // back by their names; the entries carry them as UTF-8 and say so.
  const std::string notes = "Notizen \xC3\xA4";
  std::vector<std::string> want_notes;
  for (const std::string& name : NAMES) {
    write(paths_.data_dir / path_from_utf8(notes) / path_from_utf8(name + ".txt"), "kept " + name);
    want_notes.push_back(name + ".txt");
  }
  std::sort(want_notes.begin(), want_notes.end());

  // A full backup under a non-ASCII name, restored into another data folder once the linked
  // files are gone: every ROM comes back as a stored copy with its name and bytes.
  const fs::path archive = src_ / path_from_utf8("Sicherung \xC3\xA4 \xF0\x9F\x90\x89.zip");
  auto made = create_backup(paths_.data_dir, archive, db_.roms, true);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->linked_included, std::size(NAMES));
  EXPECT_TRUE(made->unnamable.empty());
  auto zip_bytes = read_file(archive);
  ASSERT_TRUE(zip_bytes);
  std::vector<std::string> entries;
  for (const test::CentralEntry& e : test::read_central_directory(*zip_bytes)) {
    if (!e.name.starts_with(notes + "/") || e.name.size() == notes.size() + 1) continue;
    EXPECT_NE(e.flags & 0x800, 0) << e.name;  // the UTF-8 flag
    entries.push_back(e.name.substr(notes.size() + 1));
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, want_notes);
  fs::remove_all(sources);

  const DataPaths other =
      make_data_paths(src_ / path_from_utf8("Ziel \xC3\xA9 \xE6\x97\xA5") / "RomDatenbank");
  create_data_folders(other);
  auto restored = restore_backup(other, archive);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(listed(other.data_dir / path_from_utf8(notes)), want_notes);
  for (const std::string& name : NAMES)
    EXPECT_EQ(read_text(other.data_dir / path_from_utf8(notes) / path_from_utf8(name + ".txt")),
              "kept " + name);
  LoadResult back = load_database(other);
  ASSERT_FALSE(back.warning) << *back.warning;
  ASSERT_EQ(back.db.roms.size(), std::size(NAMES));
  for (size_t i = 0; i < back.db.roms.size(); ++i) {
    const Rom& rom = back.db.roms[i];
    EXPECT_EQ(rom.name, NAMES[i]);
    EXPECT_FALSE(rom.link);
    auto stored = join_path(other.roms_dir, rom.file);
    ASSERT_TRUE(stored) << rom.file;
    EXPECT_EQ(read_text(*stored), "ROM " + NAMES[i]);
    ASSERT_EQ(rom.attachments.size(), 1u);
    EXPECT_EQ(rom.attachments[0].name, NAMES[i] + ".txt");
    auto attached = join_path(other.attachments_dir, rom.attachments[0].file);
    ASSERT_TRUE(attached);
    EXPECT_EQ(read_text(*attached), "notes " + NAMES[i]);
  }
}

}  // namespace
}  // namespace orvel
