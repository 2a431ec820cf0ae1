/*
 * Checks how a start turns command line, stored settings and system answers into language, theme,
 * data folder and first status, and how pending changes reach db.json. The first tests call the
 * pure choosing functions with tables, and the StartFixture tests run create_app on a temporary
 * folder and look at the App, the disk and the globals lang_english and dark_theme. NotesFixture
 * builds its App by hand and drives commit_notes and exit_cleanup, reading the saved file back.
 * Because language and theme are process-wide, StartFixture puts them back after each test.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <future>

#include "app/exit.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/temp_dir.h"
#include "library/store.h"
#include "ui/style.h"

namespace orvel {
namespace {

using Args = std::vector<std::string>;

// The value comes back in lower case, so "EN" gives "en", while the option name itself must match
// exactly: "--LANG" finds nothing. The value has to be an argument of its own, so "--lang=en" and
// a trailing "--lang" both give nullopt.
TEST(ArgValue, Table) {
  struct Case {
    Args args;
    const char* option;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {{"orvel", "--lang", "EN"}, "--lang", "en"},
      {{"orvel", "--lang", "en", "--lang", "de"}, "--lang", "en"},  // the first one counts
      {{"orvel", "--lang"}, "--lang", std::nullopt},
      {{"orvel"}, "--lang", std::nullopt},
      {{"orvel", "--lang=en"}, "--lang", std::nullopt},
      {{"orvel", "--LANG", "en"}, "--lang", std::nullopt},
      {{"orvel", "--theme", "Dark"}, "--theme", "dark"},
      {{"--theme", "x"}, "--theme", "x"},  // the program path is looked at as well
  };
  for (const Case& c : cases) EXPECT_EQ(arg_value(c.args, c.option), c.value) << c.args.size();
}

// Only "en" and "de" decide. An unknown or absent value falls back to the system: "fr" gives
// German on a German system and English on any other, the same as no option at all.
TEST(Language, OptionThenSystem) {
  struct Case {
    Args args;
    bool ui_german;
    bool english;
  };
  const Case cases[] = {
      {{"o", "--lang", "EN"}, true, true},
      {{"o", "--lang", "de"}, false, false},
      {{"o", "--lang", "fr"}, true, false},
      {{"o", "--lang", "fr"}, false, true},
      {{"o", "--lang"}, true, false},
      {{"o"}, false, true},
      {{"o", "--lang", "en", "--lang", "de"}, true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_english(c.args, c.ui_german), c.english);
}

// Each source counts only if those before it say nothing usable. "--theme auto" is no decision, so
// the stored "dunkel" makes it Dark. A stored "hell" gives Light although dark_mode is true, and
// dark_mode = true gives Dark only where darstellung is empty. What is left follows the system.
TEST(Theme, OptionThenStoredThenLegacyThenSystem) {
  struct Case {
    Args args;
    std::string darstellung;
    bool dark_mode;
    ThemeChoice choice;
  };
  const Case cases[] = {
      {{"o", "--theme", "Dark"}, "hell", false, ThemeChoice::Dark},
      {{"o", "--theme", "light"}, "dunkel", true, ThemeChoice::Light},
      {{"o", "--theme", "auto"}, "dunkel", false, ThemeChoice::Dark},
      {{"o"}, "hell", true, ThemeChoice::Light},
      {{"o"}, "Hell", false, ThemeChoice::FollowSystem},  // compared exactly
      {{"o"}, " dunkel", false, ThemeChoice::FollowSystem},
      {{"o"}, "", true, ThemeChoice::Dark},
      {{"o"}, "", false, ThemeChoice::FollowSystem},
  };
  for (const Case& c : cases) {
    Settings s;
    s.darstellung = c.darstellung;
    s.dark_mode = c.dark_mode;
    EXPECT_EQ(choose_theme(c.args, s), c.choice) << c.darstellung;
  }
}

// The folder is placed beside the executable's own path. A bare "orvel" has no parent folder, so
// it ends at "./RomDatenbank" just like an unknown executable path.
TEST(DataFolder, BesideTheProgramOrUnderTheWorkingFolder) {
  EXPECT_EQ(start_data_paths(std::filesystem::path("/opt/orvel/orvel")).data_dir,
            "/opt/orvel/RomDatenbank");
  EXPECT_EQ(start_data_paths(std::filesystem::path("orvel")).data_dir, "./RomDatenbank");
  EXPECT_EQ(start_data_paths(std::nullopt).data_dir, "./RomDatenbank");
  EXPECT_EQ(start_data_paths(std::filesystem::path("/opt/orvel/orvel")).db_json,
            "/opt/orvel/RomDatenbank/db.json");
}

struct StartFixture : ::testing::Test {
  test::TempDir dir{"startup"};
  StartContext ctx;
  // Counts the questions to the system, so a test can tell a theme that was asked for from one
  // that was already decided.
  int theme_asked = 0;
  std::optional<SystemTheme> reported;

  // The executable lies in the temporary folder, so the data folder that create_app derives from
  // it does too, and no test touches a real library. With only the program path in args, no option
  // is set until a test adds one.
  void SetUp() override {
    ctx.args = {utf8_from_path(dir / "orvel")};
    ctx.executable = dir / "orvel";
    // Reads `reported` when it is called, so a test may set it after SetUp. Left at nullopt it
    // stands for a system that reports no theme.
    ctx.system_theme = [this] {
      ++theme_asked;
      return reported;
    };
  }
  // create_app sets these globals; without the reset a dark or English start would leak into the
  // tests that run after it in this process.
  void TearDown() override {
    lang_english = false;
    dark_theme = false;
  }
  // Has to name the same folder that start_data_paths derives from ctx.executable.
  std::filesystem::path data() const { return dir / "RomDatenbank"; }
};

TEST_F(StartFixture, EmptyLibraryPreparesTheFolderAndFollowsTheSystem) {
  ctx.ui_language_german = true;
  App app = create_app(ctx);
  for (const char* sub :
       {"roms", "hacks", "covers", "attachments", "saves", "emulatoren", "tmp", "dats"})
    EXPECT_TRUE(std::filesystem::is_directory(data() / sub)) << sub;
  EXPECT_EQ(app.paths.data_dir, data());
  EXPECT_EQ(app.system, System::Snes);
  EXPECT_EQ(app.emulator_system, System::Snes);
  EXPECT_FALSE(lang_english);
  EXPECT_EQ(app.status, ready_text());
  EXPECT_TRUE(app.status.starts_with("Bereit. Ziehe ROMs"));
  EXPECT_FALSE(app.status_is_error);
  // No theme reported: light, and the window keeps following the system.
  EXPECT_EQ(theme_asked, 1);
  EXPECT_FALSE(dark_theme);
  EXPECT_TRUE(app.follow_system_theme);
  EXPECT_EQ(app.view_mode, ViewMode::List);
  EXPECT_FLOAT_EQ(app.scene_yaw, 0.5f);
  EXPECT_FLOAT_EQ(app.scene_pitch, -0.15f);
}

// Both options are in capitals and still count, and "--lang" wins over a German system.
// theme_asked stays 0: once the option fixes the theme, the system is not consulted.
TEST_F(StartFixture, OptionsDecideLanguageAndThemeWithoutAskingTheSystem) {
  ctx.args.insert(ctx.args.end(), {"--theme", "DARK", "--lang", "EN"});
  ctx.ui_language_german = true;
  App app = create_app(ctx);
  EXPECT_TRUE(lang_english);
  EXPECT_TRUE(dark_theme);
  EXPECT_FALSE(app.follow_system_theme);
  EXPECT_EQ(theme_asked, 0);
  EXPECT_TRUE(app.status.starts_with("Ready. Drop ROMs"));
}

// The reported theme is only the state to start with: the choice remains FollowSystem, so the flag
// stays true although the theme is dark.
TEST_F(StartFixture, ReportedDarkSystemTheme) {
  reported = SystemTheme::Dark;
  App app = create_app(ctx);
  EXPECT_TRUE(dark_theme);
  EXPECT_TRUE(app.follow_system_theme);
}

// Only the files directly in tmp go; a subfolder survives with its content. The leftovers beside
// the program are removed although the executable here is called "orvel", so their names do not
// follow from the running program's.
TEST_F(StartFixture, EmptiesTmpButKeepsFoldersAndRemovesLeftovers) {
  test::write_text(data() / "tmp" / "a.sfc", "x");
  test::write_text(data() / "tmp" / "b.bin", "y");
  test::write_text(data() / "tmp" / "sub" / "keep.txt", "z");
  test::write_text(dir / "Quillmend.new.exe", "old");
  test::write_text(dir / "Quillmend.old.exe", "old");
  test::write_text(dir / "Quillmend.exe", "stays");
  App app = create_app(ctx);
  EXPECT_FALSE(std::filesystem::exists(data() / "tmp" / "a.sfc"));
  EXPECT_FALSE(std::filesystem::exists(data() / "tmp" / "b.bin"));
  EXPECT_TRUE(std::filesystem::exists(data() / "tmp" / "sub" / "keep.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Quillmend.new.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Quillmend.old.exe"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Quillmend.exe"));
}

// The stored values differ from those of an empty start, so each one shows that it was loaded: the
// system is that of the stored ROM, Gba instead of Snes, and "dunkel" gives a dark theme that no
// longer follows the system.
TEST_F(StartFixture, StoredLibraryAndDatsAreLoaded) {
  Database db;
  Rom a;
  a.id = 1;
  a.system = System::Gba;
  a.name = "A";
  db.roms.push_back(a);
  db.next_id = 2;
  db.settings.darstellung = "dunkel";
  std::filesystem::create_directories(data());
  ASSERT_TRUE(save_database(data() / "db.json", db));
  test::write_text(data() / "dats" / "gba.dat",
                   "<?xml version=\"1.0\"?><datafile><header><name>GBA</name></header>"
                   "<game name=\"A\"><rom name=\"a.gba\" crc=\"1234ABCD\"/></game></datafile>");
  // Loaded by create_app itself, and ahead on a thread of its own as the program does it
  // while its window opens.
  for (bool ahead : {false, true}) {
    // A copy for each pass, so the start_data hook of one pass does not stay in the fixture's
    // context.
    StartContext with = ctx;
    std::future<StartData> loading;
    if (ahead) {
      // The path is copied into the thread's lambda, which therefore shares nothing with the
      // fixture while it runs.
      loading =
          std::async(std::launch::async, [exe = ctx.executable] { return load_start_data(exe); });
      // A future hands out its result once, so this hook works only as long as create_app calls it
      // a single time. It refers to `loading`, which lives until the end of the pass.
      with.start_data = [&] { return loading.get(); };
    }
    App app = create_app(with);
    ASSERT_EQ(app.db.roms.size(), 1u) << ahead;
    EXPECT_EQ(app.paths.data_dir, data());
    EXPECT_EQ(app.system, System::Gba);
    EXPECT_EQ(app.emulator_system, System::Gba);
    EXPECT_TRUE(dark_theme);
    EXPECT_FALSE(app.follow_system_theme);
    EXPECT_EQ(app.dat_index.size(), 1u);
    ASSERT_EQ(app.dat_collections.size(), 1u);
    EXPECT_EQ(app.dat_collections[0].name, "GBA");
  }
}

// A file that does not parse does not stop the start: the library is empty, and the warning stands
// in the status in place of the ready text.
TEST_F(StartFixture, DamagedLibraryStartsWithTheWarningAsError) {
  test::write_text(data() / "db.json", "{ not json");
  App app = create_app(ctx);
  EXPECT_TRUE(app.db.roms.empty());
  EXPECT_TRUE(app.status_is_error);
  EXPECT_NE(app.status, ready_text());
  EXPECT_FALSE(app.status.empty());
}

// A library that cannot be saved is told before the first change is made and lost.
TEST_F(StartFixture, AnUnwritableDataFolderIsToldAtOnce) {
  struct Case {
    const char* lang;
    const char* blocked;  // what stands where the save writes
    std::string_view says, reason;
  };
  // create_directories makes every part of `blocked` a folder, so "db.json.tmp/x" puts a folder
  // that is not empty where the save wants its temporary file. In the last row the folder stands
  // at db.json itself, which also disturbs the loading.
  const Case cases[] = {
      {"de", "db.json.tmp/x", "Der Datenordner kann nicht beschrieben werden (", "Is a directory"},
      {"en", "db.json.tmp/x", "The data folder cannot be written (", "Is a directory"},
      // After the warning that the folder in its place cannot be read.
      {"de", "db.json/x", "db.json kann nicht geschrieben werden (", "Is a directory"},
  };
  for (const Case& c : cases) {
    // Clears away the folder that blocked the previous case, or the next one would meet both.
    std::filesystem::remove_all(data());
    std::filesystem::create_directories(data() / c.blocked);
    StartContext run = ctx;
    run.args.insert(run.args.end(), {"--lang", c.lang});
    App app = create_app(run);
    // Searched for anywhere in the text, since in the last case another warning stands before it.
    EXPECT_NE(app.status.find(c.says), std::string::npos) << app.status;
    EXPECT_NE(app.status.find(c.reason), std::string::npos) << app.status;
    EXPECT_TRUE(app.status_is_error) << c.blocked;
  }
  // Once it can be written again nothing is said, and the probe left nothing behind.
  std::filesystem::remove_all(data());
  App app = create_app(ctx);
  EXPECT_EQ(app.status, ready_text());
  EXPECT_FALSE(app.status_is_error);
  // Neither name may exist: trying whether the folder can be written must not create a library
  // file, even an empty one.
  EXPECT_FALSE(std::filesystem::exists(data() / "db.json.tmp"));
  EXPECT_FALSE(std::filesystem::exists(data() / "db.json"));
}

// The warning is made while the library loads, so it must come out in the language of the run
// whichever way that language was chosen.
TEST_F(StartFixture, DamagedLibraryWarningSpeaksTheLanguageOfTheRun) {
  struct Case {
    std::vector<std::string> options;
    bool system_german;
    std::string_view starts;
  };
  const Case cases[] = {
      {{"--lang", "en"}, true, "The database (db.json) is damaged"},
      {{}, false, "The database (db.json) is damaged"},
      {{"--lang", "de"}, false, "Die Datenbank (db.json) ist beschädigt"},
      {{}, true, "Die Datenbank (db.json) ist beschädigt"},
  };
  for (const Case& c : cases) {
    // Written anew in each pass, so every case meets the same damaged file whatever the previous
    // start did with it.
    test::write_text(data() / "db.json", "{ not json");
    StartContext run = ctx;
    run.args.insert(run.args.end(), c.options.begin(), c.options.end());
    run.ui_language_german = c.system_german;
    // In the two rows with "--lang" this is the opposite of the wanted language, so a warning
    // worded before the option is applied would fail the test.
    lang_english = !c.system_german;  // whatever an earlier start left
    App app = create_app(run);
    EXPECT_TRUE(app.status.starts_with(c.starts)) << app.status;
    EXPECT_TRUE(app.status_is_error);
  }
}

TEST(SetStatus, ReplacesTextAndFlag) {
  App app;
  set_status(app, "Kaputt", true);
  EXPECT_EQ(app.status, "Kaputt");
  EXPECT_TRUE(app.status_is_error);
  set_status(app, "Gut", false);
  EXPECT_EQ(app.status, "Gut");
  EXPECT_FALSE(app.status_is_error);
}

// SetUp creates the folder but no db.json, so the file's mere existence shows that something was
// saved.
struct NotesFixture : ::testing::Test {
  test::TempDir dir{"notes"};
  App app;
  void SetUp() override {
    app.paths = make_data_paths(dir / "RomDatenbank");
    std::filesystem::create_directories(app.paths.data_dir);
    Rom r;
    r.id = 5;
    r.notes = "alt";
    app.db.roms.push_back(r);
    app.db.next_id = 5;
  }
  // Reads the file from disk, so a test sees what was really saved and not the copy in app.db.
  Database stored() {
    auto bytes = read_file(app.paths.db_json);
    EXPECT_TRUE(bytes);
    auto db = parse_database(*bytes);
    EXPECT_TRUE(db);
    return db ? *db : Database{};
  }
};

TEST_F(NotesFixture, CommitStoresPendingNotes) {
  app.notes_rom = 5;
  app.notes_buf = "neu";
  app.notes_dirty = true;
  commit_notes(app);
  EXPECT_FALSE(app.notes_dirty);
  EXPECT_EQ(app.db.roms[0].notes, "neu");
  EXPECT_EQ(stored().roms[0].notes, "neu");
}

// No ROM has the id 99, so the text is dropped and the other ROM's notes stay as they were. The
// flag is still cleared and the library written.
TEST_F(NotesFixture, CommitForADeletedRomStillSaves) {
  app.notes_rom = 99;
  app.notes_buf = "verloren";
  app.notes_dirty = true;
  commit_notes(app);
  EXPECT_FALSE(app.notes_dirty);
  EXPECT_TRUE(std::filesystem::exists(app.paths.db_json));
  EXPECT_EQ(stored().roms[0].notes, "alt");
}

// The buffer differs from the stored notes, but notes_dirty was never set: the flag decides, not a
// comparison of the texts.
TEST_F(NotesFixture, NothingPendingSavesNothing) {
  app.notes_rom = 5;
  app.notes_buf = "anders";
  commit_notes(app);
  EXPECT_FALSE(std::filesystem::exists(app.paths.db_json));
  EXPECT_EQ(app.db.roms[0].notes, "alt");
}

// Records the OpenGL deletions of the exit hook.
std::vector<std::string> g_gl_calls;
// The fakes are plain function pointers without room for a context, hence the global list, which
// each test using it clears first.
void APIENTRY fake_delete_program(GLuint n) { g_gl_calls.push_back(fmt("program {}", n)); }
void APIENTRY fake_delete_vertex_arrays(GLsizei, const GLuint* n) {
  g_gl_calls.push_back(fmt("vao {}", *n));
}
// Records the first name only and ignores the count, so the two buffers show up as two entries
// only if they are deleted by two calls.
void APIENTRY fake_delete_buffers(GLsizei, const GLuint* n) {
  g_gl_calls.push_back(fmt("buffer {}", *n));
}
void fake_delete_textures(GLsizei, const GLuint* n) { g_gl_calls.push_back(fmt("texture {}", *n)); }

// Filled by position: program, vertex arrays, buffers, textures.
const GlFunctions FAKE_GL{fake_delete_program, fake_delete_vertex_arrays, fake_delete_buffers,
                          fake_delete_textures};

TEST_F(NotesFixture, ExitWithNothingUnsavedWritesAndDeletesNothing) {
  g_gl_calls.clear();
  exit_cleanup(app, &FAKE_GL);
  EXPECT_FALSE(std::filesystem::exists(app.paths.db_json));
  EXPECT_TRUE(g_gl_calls.empty());  // the 3D view was never shown
}

// Each pass sets exactly one of the three reasons to save, so each has to be enough alone. The
// notes pass comes last because the check after the loop reads the file it wrote.
TEST_F(NotesFixture, ExitSavesFramingChangesAndPendingNotes) {
  for (int which = 0; which < 3; ++which) {
    // Without this the file of the previous pass would satisfy the check for existence.
    std::filesystem::remove(app.paths.db_json);
    app.db_dirty = which == 0;
    // The id 7 belongs to no ROM here; that a value is present is enough to cause the save.
    app.icon_adjusting = which == 1 ? std::optional<uint64_t>(7) : std::nullopt;
    app.notes_dirty = which == 2;
    app.notes_rom = 5;
    app.notes_buf = "beim Beenden";
    app.db.roms[0].cover_zoom = 1.5f;
    // Saving needs no OpenGL functions, so a null pointer is accepted here.
    exit_cleanup(app, nullptr);
    ASSERT_TRUE(std::filesystem::exists(app.paths.db_json)) << which;
    EXPECT_FLOAT_EQ(stored().roms[0].cover_zoom, 1.5f);
  }
  EXPECT_EQ(stored().roms[0].notes, "beim Beenden");
}

TEST_F(NotesFixture, ExitDeletesTheSceneObjectsInOrder) {
  g_gl_calls.clear();
  app.scene_gl->state.objects = SceneGl::Objects{3, 4, 5, 6, 36, 9, "key"};
  exit_cleanup(app, &FAKE_GL);
  EXPECT_EQ(g_gl_calls,
            (std::vector<std::string>{"program 3", "vao 4", "buffer 5", "buffer 6", "texture 9"}));
  // The objects are forgotten once deleted, which is why each part below sets them again.
  EXPECT_FALSE(app.scene_gl->state.objects);

  g_gl_calls.clear();
  // A texture name of 0 means there is no texture, so the list ends after the two buffers.
  app.scene_gl->state.objects = SceneGl::Objects{3, 4, 5, 6, 36, 0, ""};
  exit_cleanup(app, &FAKE_GL);
  EXPECT_EQ(g_gl_calls, (std::vector<std::string>{"program 3", "vao 4", "buffer 5", "buffer 6"}));

  g_gl_calls.clear();
  app.scene_gl->state.objects = SceneGl::Objects{3, 4, 5, 6, 36, 9, ""};
  // Once the scene is marked broken its objects are left alone: nothing is deleted and the record
  // of them stays.
  app.scene_gl->broken = true;
  exit_cleanup(app, &FAKE_GL);
  EXPECT_TRUE(g_gl_calls.empty());
  EXPECT_TRUE(app.scene_gl->state.objects);
}

}  // namespace
}  // namespace orvel
