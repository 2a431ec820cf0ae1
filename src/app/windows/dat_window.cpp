/*
 * Draws the body of the DAT window from figures and lists that the caller hands in, so drawing it
 * reads no library or index itself. dat_window runs top to bottom: help texts, load button,
 * verified summary, per-system table, then one box per collection. Each click only pushes an
 * action onto the caller's list. dat_window_figures is the step before drawing: it boils the app
 * state and the per-system stats down to three numbers. WidthCap holds the window's content width
 * down while the body is laid out.
 */
#include "app/windows/dat_window.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/views/library_list.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

constexpr float BODY_MAX_WIDTH = 600;
constexpr float BODY = 15.0f;

// Narrows the window's content region to `points` for the body's lifetime.
class WidthCap {
 public:
  // Both rectangles have to move: GetContentRegionAvail reads ContentRegionRect outside tables,
  // while separators and tables go by WorkRect. The edge is counted from the cursor, and std::min
  // means the cap can narrow but not widen. At scale 1 with the cursor at x 20 and a limit of 600,
  // a region ending at 900 is cut to 620, and one ending at 400 stays as it is.
  explicit WidthCap(float points) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    saved_content_ = w->ContentRegionRect.Max.x;
    saved_work_ = w->WorkRect.Max.x;
    const float right = w->DC.CursorPos.x + px(points);
    w->ContentRegionRect.Max.x = std::min(saved_content_, right);
    w->WorkRect.Max.x = std::min(saved_work_, right);
  }
  // Puts back the saved edges on any way out of the scope, an early return included. It asks for
  // the current window again, so each Begin or BeginChild made since the constructor must have
  // been ended, or the edges would land in the wrong window.
  ~WidthCap() {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    w->ContentRegionRect.Max.x = saved_content_;
    w->WorkRect.Max.x = saved_work_;
  }
  // A copy would restore the edges a second time, perhaps after other code had changed them.
  WidthCap(const WidthCap&) = delete;
  WidthCap& operator=(const WidthCap&) = delete;

 private:
  float saved_content_ = 0, saved_work_ = 0;
};

void gap(float points) { add_space(points); }

void empty_text() {
  const Palette& p = palette();
  wrapped_label(text_of(tr("Noch keine DAT-Sammlung geladen. No-Intro-DATs bekommst du über "
                           "datomatic.no-intro.org, Redump-DATs über redump.org.",
                           "No DAT collection loaded yet. No-Intro DATs are available at "
                           "datomatic.no-intro.org, Redump DATs at redump.org."),
                        BODY, p.text_muted));
}

}  // namespace

// The views point to string literals, so they stay valid without an owner. The switch has no
// default, which lets a compiler warn when a new System value lacks a case; a value outside the
// cases gives an empty view.
std::string_view dat_system_long_name(System system) {
  switch (system) {
    case System::Snes:
      return "Super Nintendo";
    case System::N64:
      return "Nintendo 64";
    case System::Nes:
      return "Nintendo Entertainment System";
    case System::Gb:
      return "Game Boy / Game Boy Color";
    case System::Gba:
      return "Game Boy Advance";
    case System::Ps1:
      return "Sony PlayStation";
    case System::Psp:
      return "Sony PlayStation Portable";
    case System::Md:
      return "Sega Mega Drive / Genesis";
    case System::Sms:
      return "Sega Master System / Game Gear";
    case System::Nds:
      return "Nintendo DS";
  }
  return "";
}

DatWindowFigures dat_window_figures(const App& app, std::span<const DatSystemStat> stats) {
  DatWindowFigures f;
  f.checksums = app.dat_index.size();
  f.rom_total = app.db.roms.size();
  // The verified total is the sum over the systems, so matches of 3 and 4 give 7, and empty stats
  // give 0. It agrees with rom_total only if the stats were taken from the same library state.
  for (const DatSystemStat& s : stats) f.verified_total += s.matched;
  return f;
}

void load_dat_button(ActionList& actions, uint64_t checksums) {
  const Palette& p = palette();
  // The group makes button and count one item, so what follows is placed below both.
  ImGui::BeginGroup();
  if (accent_icon_button(glyph::PLUS, tr("DAT-Datei laden …", "Load DAT file …")).clicked)
    actions.push_back(Action::LoadDatFiles{});
  ImGui::SameLine(0, px(8));
  const RichText count = text_of(
      fmt("{} {}", checksums, tr("Prüfsummen geladen", "checksums loaded")), BODY, p.text_muted);
  // Centred on the button's height.
  const float h = ImGui::GetFrameHeight();
  // SameLine has set the cursor to the top of the button's line, so half the height difference
  // centres the text: a 24 pixel button and 16 pixel text give 4. Text taller than the button
  // stays at the top instead of moving up.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (h - text_size(count).y) * 0.5f));
  label(count);
  ImGui::EndGroup();
}

void dat_verified_summary(uint64_t verified_total, uint64_t rom_total) {
  const Palette& p = palette();
  TextJob job;
  job.runs.push_back({icon_glyph(glyph::CHECK, 16, p.success), 0});
  // Each language has a whole format string of its own; both take the verified count first and the
  // total second.
  job.runs.push_back(
      {text_of(lang_english ? fmt("{} of {} ROMs verified", verified_total, rom_total)
                            : fmt("{} von {} ROMs verifiziert", verified_total, rom_total),
               BODY, p.text, FontFamily::SemiBold),
       6});
  label(job);
}

// Needs an open table with at least three columns, as dat_window sets it up, and leaves opening
// and ending it to the caller.
void dat_system_rows(std::span<const DatSystemStat> stats) {
  const Palette& p = palette();
  for (const DatSystemStat& s : stats) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    const Response name = label(text_of(system_short_name(s.system), 12.5f, p.text));
    hover_tooltip(name, dat_system_long_name(s.system));
    ImGui::TableSetColumnIndex(1);
    // The system's value separates the bars' IDs from row to row, which holds as long as a system
    // appears once in the stats.
    ImGui::PushID(static_cast<int>(s.system));
    // The bar sits on the middle of the row's text line.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (name.size().y - px(6)) * 0.5f));
    progress_bar(s.matched, s.count);
    ImGui::PopID();
    ImGui::TableSetColumnIndex(2);
    label(text_of(fmt("{}/{}", s.matched, s.count), 12, p.text_muted));
  }
}

void remove_dat_button(ActionList& actions, const std::string& file) {
  if (danger_icon_button(tr("Entfernen", "Remove")).clicked)
    actions.push_back(Action::RemoveDatCollection{file});
}

void dat_row(const DatCollection& collection, ActionList& actions) {
  const Palette& p = palette();
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = left + ImGui::GetContentRegionAvail().x;
  const float top = ImGui::GetCursorScreenPos().y;
  // Measured before drawing, because the texts to its left need to know what room is left. The
  // glyph and text must match those of remove_dat_button, or the reserved width is off.
  const ImVec2 button = button_size_of(icon_text(glyph::TRASH, tr("Entfernen", "Remove"), {}));
  // Long names end in "…" before the remove button.
  const float room = std::max(1.0f, right - left - button.x - ImGui::GetStyle().ItemSpacing.x);
  ImGui::BeginGroup();
  elided_label(text_of(collection.name, BODY, p.text, FontFamily::SemiBold), room);
  elided_label(text_of(lang_english ? fmt("{} entries · {}", collection.count, collection.file)
                                    : fmt("{} Einträge · {}", collection.count, collection.file),
                       12, p.text_muted),
               room);
  ImGui::EndGroup();
  const float bottom = ImGui::GetItemRectMax().y;
  const float height = std::max(bottom - top, button.y);
  // The button is centred on the taller of text block and button: texts of 36 pixels and a button
  // of 24 put it 6 pixels down. In a very narrow window it starts at the left edge rather than
  // outside the row.
  ImGui::SetCursorScreenPos(
      ImVec2(std::max(left, right - button.x), top + (height - button.y) * 0.5f));
  remove_dat_button(actions, collection.file);
  // Placing the button by hand moved the layout cursor. Going back to the corner and reserving the
  // full row makes the enclosing box and the next item see its true size.
  ImGui::SetCursorScreenPos(ImVec2(left, top));
  ImGui::Dummy(ImVec2(right - left, height));
}

void dat_window(ActionList& actions, const DatWindowFigures& figures,
                std::span<const DatSystemStat> stats, std::vector<DatCollection> collections) {
  const Palette& p = palette();
  // Lives until the function returns, so the early return for an empty list restores the width
  // too.
  WidthCap cap(BODY_MAX_WIDTH);
  wrapped_label(text_of(
      tr("Lade DAT-Dateien von No-Intro (Module) bzw. Redump (Discs). Orvel gleicht die CRC32 "
         "jeder ROM gegen die bekannten guten Dumps ab und zeigt ein grünes Häkchen bei Treffern.",
         "Load DAT files from No-Intro (cartridges) or Redump (discs). Orvel checks every ROM's "
         "CRC32 against the known good dumps and shows a green tick for matches."),
      BODY, p.text_muted));
  gap(6);
  wrapped_label(text_of(tr("Tipp: DAT-Dateien (.dat/.xml) kannst du auch einfach ins Fenster "
                           "ziehen.",
                           "Tip: you can also simply drop DAT files (.dat/.xml) into the window."),
                        12, p.text_muted));
  gap(10);
  load_dat_button(actions, figures.checksums);
  gap(10);
  ImGui::Separator();
  gap(6);
  dat_verified_summary(figures.verified_total, figures.rom_total);
  // Without ROMs or without checksums there is nothing to compare, so bar and table are left out
  // and only the summary line stays. This also keeps a zero total away from the bar.
  if (figures.rom_total > 0 && figures.checksums > 0) {
    gap(4);
    ImGui::PushID("##dat_total");
    progress_bar(figures.verified_total, figures.rom_total);
    ImGui::PopID();
    gap(6);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, px(6, 2));
    // EndTable may be called only when BeginTable returned true, while the padding is popped in
    // either case. The first and third columns fit their contents, and the bar column is fixed at
    // 220 points.
    if (ImGui::BeginTable("##dat_systems", 3, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed);
      ImGui::TableSetupColumn("##bar", ImGuiTableColumnFlags_WidthFixed, px(220));
      ImGui::TableSetupColumn("##count", ImGuiTableColumnFlags_WidthFixed);
      dat_system_rows(stats);
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  gap(10);
  if (collections.empty()) {
    empty_text();
    return;
  }
  label(text_of(tr("Geladene Sammlungen", "Loaded collections"), 12, p.text_muted));
  gap(4);
  BoxStyle box{.fill = p.surface, .outline = p.border};
  box.radius = 3;
  box.margin_x = 10;
  box.margin_y = 8;
  for (size_t i = 0; i < collections.size(); ++i) {
    // The remove buttons all carry the same text, so the index is what keeps their IDs apart.
    ImGui::PushID(static_cast<int>(i));
    begin_box(box);
    dat_row(collections[i], actions);
    end_box();
    ImGui::PopID();
    gap(6);
  }
}

}  // namespace orvel
