/*
 * Draws a ROM's facts as rows of a two-column table, reading the record and changing nothing in
 * it. Plain text values go through info_row; for the CRC, the verification and the checksum,
 * label_cell opens the row and the value is drawn right after it. The system decides the label of
 * the format row, whether a checksum verdict is shown and whether the copier header is listed. The
 * only way back to the application is the action queued when the text for a missing DAT is
 * clicked.
 */
#include "app/detail/info.h"

#include <imgui.h>

#include "core/lang.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Moves to the label cell of a new grid row.
void label_cell(std::string_view text) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  label(text_of(text, 15, palette().text_muted));
  // Leaves the cursor in the value column, so the caller has to draw its value directly after this
  // call.
  ImGui::TableNextColumn();
}

// A glyph and a word side by side, 4 points apart; returns the word's response.
Response glyph_word(ImWchar glyph_cp, std::string_view word, Color32 color) {
  RowLayout row(4);
  row_label(row, icon_glyph(glyph_cp, 14, color));
  const Response r = row_label(row, text_of(word, 15, color));
  row.end();
  return r;
}

// The order of the tests matters: a match wins, and only without one does it count whether a DAT
// is loaded. This keeps "not found" apart from "could not be looked up".
void verification_value(std::optional<std::string_view> dat_name, bool dat_loaded,
                        ActionList& actions) {
  const Palette& p = palette();
  if (dat_name) {
    verified_badge(*dat_name);
  } else if (dat_loaded) {
    const Response r =
        label(text_of(tr("nicht in DAT gefunden", "not found in DAT"), 15, p.text_muted));
    hover_tooltip(r, tr("Die CRC32 dieser ROM ist in keiner geladenen DAT-Sammlung enthalten "
                        "(evtl. Hack, Bad-Dump oder falsches System).",
                        "This ROM's CRC32 is in none of the loaded DAT collections (maybe a "
                        "hack, a bad dump or the wrong system)."));
  } else {
    // A text that reacts like a button: a click (press and release on it) opens the window.
    const RichText text = text_of(tr("keine DAT geladen", "no DAT loaded"), 15, p.accent);
    // The invisible button moves the cursor on, so the position is saved first for drawing the
    // text over the clickable area.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##no_dat", text_size(text));
    record_last_item(text.text);
    draw_text(ImGui::GetWindowDrawList(), pos, text);
    // Still refers to the invisible button, because text drawn into the draw list is not an ImGui
    // item.
    if (ImGui::IsItemHovered()) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      last_item_tooltip(
          tr("DAT-Sammlung laden, um zu verifizieren.", "Load a DAT collection to verify."));
    }
    if (clicked) actions.push_back(Action::OpenDatWindow{});
  }
}

}  // namespace

// The switch has no default, so a compiler can warn when a System value is added without a label.
// A value outside the list yields an empty string.
std::string format_row_label(System system) {
  switch (system) {
    case System::Snes:
      return tr("Map-Mode", "Map mode");
    case System::N64:
      return tr("Byte-Reihenfolge", "Byte order");
    case System::Nes:
      return tr("Format / Mapper", "Format / mapper");
    case System::Gb:
      return tr("Modell / Mapper", "Model / mapper");
    case System::Gba:
      return tr("Modell / Code", "Model / code");
    case System::Ps1:
      return tr("Disc / Serial", "Disc / serial");
    case System::Psp:
      return tr("UMD / Disc-ID", "UMD / disc ID");
    case System::Md:
      return tr("System / Prüfsumme", "System / checksum");
    case System::Sms:
      return tr("Hardware / Prüfsumme", "Hardware / checksum");
    case System::Nds:
      return tr("Einheit / Code", "Unit / code");
  }
  return {};
}

bool has_checksum_test(System system) {
  switch (system) {
    case System::Nes:
    case System::Ps1:
    case System::Psp:
      return false;
    // A system not listed above counts as tested, so a new one without a checksum test must be
    // added there; otherwise its ROMs may be shown as invalid.
    default:
      return true;
  }
}

void verified_badge(std::string_view dat_name) {
  // glyph_word returns the response of the word, so the hover text appears over the word and not
  // over the glyph.
  const Response word = glyph_word(glyph::CHECK, tr("verifiziert", "verified"), palette().success);
  hover_tooltip(word, fmt(tr("DAT-Treffer: {}", "DAT match: {}"), dat_name));
}

void checksum_badge() { glyph_word(glyph::CHECK, tr("gültig", "valid"), palette().success); }

void info_grid(const Rom& rom, std::optional<std::string_view> dat_name, bool dat_loaded,
               ActionList& actions) {
  const Palette& p = palette();
  info_row(tr("Interner Titel", "Internal title"),
           rom.internal_title.empty() ? std::string("—") : rom.internal_title);
  info_row("Region", localize_info_text(rom.region));
  info_row(format_row_label(rom.system), localize_info_text(rom.map_mode));
  info_row(tr("Größe", "Size"), format_size(rom.size));

  label_cell("CRC32");
  label(text_of(rom.crc32, 13.5f, p.text, FontFamily::Monospace));

  label_cell(tr("Verifikation", "Verification"));
  verification_value(dat_name, dat_loaded, actions);

  label_cell(tr("Interne Prüfsumme", "Internal checksum"));
  // Comes before checksum_ok so that a system without a test, such as Nes, shows a neutral dash
  // and not the red "invalid" text.
  if (!has_checksum_test(rom.system))
    label(text_of("—", 15, p.text_muted));
  else if (rom.checksum_ok)
    checksum_badge();
  else
    label(text_of(tr("ungültig / unbekannt", "invalid / unknown"), 15, p.danger));

  if (rom.system == System::Snes)
    info_row(tr("Kopierheader (512 B)", "Copier header (512 B)"),
             rom.has_copier_header ? tr("ja", "yes") : tr("nein", "no"));
}

}  // namespace orvel
