/*
 * Draws the welcome screen and the body of the About window anew on each call, keeping no state of
 * its own between frames. A click on the welcome screen only appends an Action to the caller's
 * list, and the About window's button only clears the caller's flag, so no import or restore runs
 * while drawing. Centring works from the left edge and available width read once at the top, with
 * each button measured from its icon and text before it is placed.
 */
#include "app/views/welcome.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "ui/glyphs.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Width of a button whose face holds `job`.
float button_width(const TextJob& job) {
  // The padding counts twice, once for each side of the face. The result has to agree with what
  // the button really occupies, or the button sits off centre.
  return text_job_size(job).x + ImGui::GetStyle().FramePadding.x * 2;
}

// Puts the layout cursor so that an item `width` wide is centred in the available width.
void centre_next(float left, float avail, float width) {
  // With 400 available, an item 100 wide starts at left + 150. One 500 wide would give a negative
  // offset, so it is held at `left` and runs over on the right only.
  ImGui::SetCursorPosX(left + std::max(0.0f, (avail - width) * 0.5f));
}

}  // namespace

void welcome_screen(size_t rom_count, ActionList& actions) {
  const Palette& p = palette();
  // Chooses between the two sets of texts and decides below whether the import buttons appear.
  const bool empty = rom_count == 0;
  // Read before the first item is placed and reused for every centred item, so that an earlier
  // change of the cursor cannot shift a later one.
  const float left = ImGui::GetCursorPosX();
  const float avail = ImGui::GetContentRegionAvail().x;

  add_space(70);
  // Kept in a variable so that the glyph measured for centring is the very one drawn.
  RichText icon = icon_glyph(glyph::GAMEPAD, 44, p.accent);
  centre_next(left, avail, text_size(icon).x);
  label(icon);
  add_space(8);

  // centred_label is given the available width itself, so no centre_next call goes before it,
  // unlike the icon and the buttons.
  centred_label({empty ? tr("Willkommen bei Orvel", "Welcome to Orvel")
                       : tr("Keine ROM ausgewählt", "No ROM selected"),
                 FontFamily::SemiBold, 21, p.text},
                avail);
  add_space(4);
  centred_label({empty ? tr("Deine Bibliothek ist noch leer. Ziehe ROMs in dieses Fenster oder "
                            "importiere sie über den Knopf.",
                            "Your library is still empty. Drop ROMs into this window or import "
                            "them with the button.")
                       : tr("Wähle links eine ROM aus – oder ziehe Dateien in dieses Fenster.",
                            "Pick a ROM on the left – or drop files into this window."),
                 FontFamily::Proportional, 15, p.text_muted},
                avail);
  add_space(2);
  // Shown with and without ROMs, since files can be dropped into the window in either state.
  centred_label({tr("ROM (.sfc/.z64/.nes/.gb/.gba/.md/.sms/.nds/.bin/.iso …)   ·   "
                    ".ips/.bps/.ups/.ppf/.xdelta = Hack   ·   .png/.jpg = Cover",
                    "ROM (.sfc/.z64/.nes/.gb/.gba/.md/.sms/.nds/.bin/.iso …)   ·   "
                    ".ips/.bps/.ups/.ppf/.xdelta = hack   ·   .png/.jpg = cover"),
                 FontFamily::Proportional, 12.5f, p.text_muted},
                avail);
  // The buttons below are only for an empty library; with ROMs present the screen ends after the
  // hints.
  if (!empty) return;

  add_space(16);
  const std::string import_label = tr("ROM importieren …", "Import ROM …");
  // Built from the same glyph and label as the button that follows. When one of them changes, the
  // other has to change with it, or the centring is off. The same holds for the two buttons
  // further down.
  centre_next(left, avail, button_width(icon_text(glyph::PLUS, import_label, p.on_accent)));
  if (accent_icon_button(glyph::PLUS, import_label).clicked)
    actions.push_back(Action::ImportRoms{});
  add_space(6);

  const std::string legacy_label =
      tr("Bibliothek aus Quillmend übernehmen …", "Import library from Quillmend …");
  centre_next(left, avail, button_width(icon_text(glyph::ARCHIVE_RESTORE, legacy_label, p.text)));
  // The response is kept because both the tooltip and the click test read it.
  Response legacy = icon_button(glyph::ARCHIVE_RESTORE, legacy_label);
  hover_tooltip(legacy, tr("Wähle den alten Quillmend-Ordner (mit dem Unterordner RomDatenbank). "
                           "Die Daten werden kopiert, das Original bleibt unverändert.",
                           "Choose the old Quillmend folder (containing the RomDatenbank "
                           "subfolder). The data is copied, the original stays untouched."));
  if (legacy.clicked) actions.push_back(Action::ImportLegacyFolder{});
  add_space(6);

  const std::string restore_label = tr("Backup einspielen …", "Restore backup …");
  centre_next(left, avail, button_width(icon_text(glyph::REFRESH, restore_label, p.text)));
  // The click only records the wish to pick a backup; nothing is restored here.
  if (icon_button(glyph::REFRESH, restore_label).clicked)
    actions.push_back(Action::PickRestoreZip{});
}

void about_header() {
  const Palette& p = palette();
  // Name and version are two runs of one job, so they are laid out as a single label in spite of
  // their sizes of 24 and 13.
  TextJob row;
  row.runs.push_back({RichText{"Orvel", FontFamily::Marke, 24, p.text}, 0});
  row.runs.push_back(
      {RichText{PROGRAM_VERSION_TEXT, FontFamily::Proportional, 13, p.text_muted}, 10});
  label(row);
}

void about_window(const std::filesystem::path& data_dir, bool& show_about) {
  const Palette& p = palette();
  // Used both to reserve the width and to wrap each long paragraph, so the text breaks where the
  // reserved space ends. Change it here rather than at a single call.
  constexpr float WIDTH = 460;
  reserve_width(WIDTH);
  about_header();
  add_space(8);
  wrapped_label({tr("Portabler ROM- und Hack-Manager für zehn Systeme (SNES, N64, NES, Game "
                    "Boy/Color, GBA, Mega Drive, Master System/Game Gear, DS, PS1, PSP): ROMs "
                    "verwalten und verifizieren, Hacks (IPS/BPS/UPS/PPF/xdelta) zuordnen und "
                    "anwenden, Cover, Notizen, Spielstände und Backups an einem Ort.",
                    "Portable ROM and hack manager for ten systems (SNES, N64, NES, Game "
                    "Boy/Color, GBA, Mega Drive, Master System/Game Gear, DS, PS1, PSP): manage "
                    "and verify ROMs, assign and apply hacks (IPS/BPS/UPS/PPF/xdelta), covers, "
                    "notes, saves and backups in one place."),
                 FontFamily::Proportional, 15, p.text_muted},
                WIDTH);
  add_space(10);
  ImGui::Separator();
  add_space(10);
  label(RichText{tr("© 2026 Die Orvel-Entwickler", "© 2026 The Orvel developers"),
                 FontFamily::Proportional, 15, p.text});
  label(RichText{tr("Freie Software unter der MIT-Lizenz", "Free software under the MIT licence"),
                 FontFamily::Proportional, 13, p.text_muted});
  add_space(8);
  wrapped_label({tr("Das Programm enthält keine ROMs oder Hacks – du verwaltest ausschließlich "
                    "deine eigenen Dateien.",
                    "The program contains no ROMs or hacks – you only manage your own files."),
                 FontFamily::Proportional, 12.5f, p.text_muted},
                WIDTH);
  add_space(8);
  wrapped_label({tr("Schriften: Inter (SIL Open Font License 1.1), DejaVu Sans Mono (freie "
                    "DejaVu-Lizenz) · Symbole: Lucide (ISC-Lizenz) · Cover: "
                    "libretro-thumbnails",
                    "Fonts: Inter (SIL Open Font License 1.1), DejaVu Sans Mono (free DejaVu "
                    "licence) · Icons: Lucide (ISC licence) · Covers: libretro-thumbnails"),
                 FontFamily::Proportional, 12, p.text_muted},
                WIDTH);
  add_space(8);
  // ImGui expects UTF-8, while a path on Windows holds UTF-16, so the folder is converted before
  // it is put into the text. The path may be long and is therefore wrapped like the paragraphs.
  wrapped_label({fmt(tr("Daten: {}", "Data: {}"), utf8_from_path(data_dir)),
                 FontFamily::Proportional, 12, p.text_muted},
                WIDTH);
  add_space(12);
  // The flag is only ever cleared here, and without a click it keeps the caller's value. The body
  // has been drawn in full by then, so closing shows from the caller's next look at the flag.
  if (accent_button(tr("Schließen", "Close")).clicked) show_about = false;
}

}  // namespace orvel
