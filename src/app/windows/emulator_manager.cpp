/*
 * Draws the emulator manager's body in immediate mode: the system picker, the add button and a
 * scrolling region with a card for each emulator of the chosen system. Removing, moving,
 * relinking, starting and saving texts are queued as actions, while the shown system, the open
 * edit form, a pending removal and the icon framing are changed in App directly. A card is drawn
 * from a copy of its entry, so a change to the stored framing shows in the next frame. The
 * region's height and the hover over an icon also carry over, through ImGui's window storage,
 * because both are needed before the cards are drawn.
 */
#include "app/windows/emulator_manager.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/views/library_list.h"
#include "app/windows/emulator_icons.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/emulators.h"
#include "library/store.h"
#include "platform/desktop.h"
#include "ui/framing.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// In points. It is also the least height of a card's first line.
constexpr float ICON_SIDE = 64;
// In points. It caps the card region and is its height until the cards have been measured once.
constexpr float LIST_MAX_HEIGHT = 440;

// The buttons' order from left to right. The length is written out, so with fewer entries the rest
// would hold the enum's zero value and still be drawn as buttons.
constexpr std::array<System, 10> PICKER_ORDER = {
    System::Snes, System::N64, System::Nes, System::Gb,  System::Gba,
    System::Md,   System::Sms, System::Nds, System::Ps1, System::Psp};

void gap(float points) { add_space(points); }

// The frameless glyph buttons of the card's right-hand block.
TextJob card_glyph(ImWchar cp) { return text_job(icon_glyph(cp, 15, palette().text_muted)); }

// The icon square: the framed picture, or the placeholder without a texture.
// Where an icon notes that the pointer is over it: the window body's storage and key.
struct HoverNote {
  // Null outside the card loop; icon_square then notes nothing.
  ImGuiStorage* storage = nullptr;
  ImGuiID key = 0;
};
HoverNote g_hover_note;  // set while the cards are drawn by the window body

void icon_square(const Emulator& copy, const Texture* texture, App& app) {
  const Palette& p = palette();
  const ImVec2 side = px(ICON_SIDE, ICON_SIDE);
  // The invisible button reserves the square in the layout and takes the mouse press, so a drag
  // that starts here does not move the window. The picture is painted over its rectangle.
  ImGui::InvisibleButton("##emu_icon", side);
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  record_last_item(fmt("emu-icon-{}", copy.id));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Either the cache has no entry for the emulator or its entry holds no texture.
  if (!texture || !*texture) {
    dl->AddRectFilled(min, max, to_imgui(p.panel), px(3));
    const RichText g = icon_glyph(glyph::GAMEPAD, 26, p.border);
    const ImVec2 s = text_size(g);
    draw_text(dl, ImVec2((min.x + max.x - s.x) * 0.5f, (min.y + max.y - s.y) * 0.5f), g);
    // A placeholder has nothing to frame, so the gesture handling below is skipped.
    return;
  }
  const TextureData& tex = **texture;
  const TexRect uv =
      square_crop_rect(tex.width(), tex.height(), copy.icon_zoom, copy.icon_off_x, copy.icon_off_y);
  dl->AddImage(tex.id(), min, max, uv.min, uv.max);
  outline_rect(dl, min, max, 3, 1, p.border, true);

  const IconGesture g = framing_gesture(min, max);
  // The list region must not scroll by the wheel while the pointer is over an icon; that is
  // decided when the region begins, so the hover is remembered for the next frame.
  if (g.hovered && g_hover_note.storage) g_hover_note.storage->SetBool(g_hover_note.key, true);
  // The wheel is consumed only when it zoomed the icon.
  if (emulator_icon_framing(app, copy, g)) consume_wheel();
}

// What the user points an entry at: a Windows user picks an .exe, a Linux user a program or a
// script that starts the emulator.
std::string emulator_program_hint() {
  if (programs_are_exe_files())
    return tr(
        "Verweise auf die .exe. Der Name kommt aus dem übergeordneten Ordner (dort steht "
        "meist die Versionsnummer); das Symbol wird aus der .exe gezogen.",
        "References to the .exe. The name comes from the parent folder (usually holding the "
        "version number); the icon is taken from the .exe.");
  return tr(
      "Verweise auf das Programm oder Skript, das den Emulator startet. Der Name kommt aus "
      "dem übergeordneten Ordner (dort steht meist die Versionsnummer); ein Symbol setzt "
      "du unter „Symbol“.",
      "References to the program or script that starts the emulator. The name comes from "
      "the parent folder (usually holding the version number); set an icon under “Icon”.");
}

std::string emulator_remove_hint() {
  if (programs_are_exe_files())
    return tr("Nur der Eintrag geht – die .exe bleibt.", "Only the entry goes – the .exe stays.");
  return tr("Nur der Eintrag geht – das Programm bleibt.",
            "Only the entry goes – the program stays.");
}

// Buttons of the right-hand block, placed from the right edge leftwards.
class RightToLeft {
 public:
  // `right` and `centre_y` are screen coordinates in pixels, not points.
  RightToLeft(float right, float centre_y) : x_(right), centre_y_(centre_y) {}
  void place(ImVec2 size) {
    // Spacing goes between buttons only. With the right edge at 500 and a spacing of 8, buttons 30
    // and 20 wide start at 470 and 442.
    if (!first_) x_ -= ImGui::GetStyle().ItemSpacing.x;
    first_ = false;
    x_ -= size.x;
    // This only moves the cursor, so the button must be drawn directly after place(), with the
    // size given here.
    ImGui::SetCursorScreenPos(ImVec2(x_, centre_y_ - size.y * 0.5f));
  }

 private:
  float x_, centre_y_;
  bool first_ = true;
};

// The buttons of the right-hand block, right to left: remove (or the confirmation's two
// buttons), then move down and move up where they apply.
struct RightBlockFaces {
  // right_block takes the faces by position, so their order here must match its drawing order.
  std::vector<TextJob> faces;
  // Fixed before anything is drawn: a click that changes App.confirm_delete alters the block only
  // in the next frame.
  bool confirming = false;
  bool down = false, up = false;
};

RightBlockFaces right_block_faces(const Emulator& copy, const App& app, size_t index,
                                  size_t count) {
  const Palette& p = palette();
  RightBlockFaces b;
  // An empty optional equals no id, so without a pending removal no card is confirming.
  b.confirming = app.confirm_delete == copy.id;
  if (b.confirming) {
    b.faces.push_back(text_job(text_of(tr("Abbrechen", "Cancel"), 15, p.text)));
    b.faces.push_back(text_job(text_of(tr("Entfernen", "Remove"), 15, p.danger)));
  } else {
    b.faces.push_back(card_glyph(glyph::TRASH));
  }
  // Adding to `index` instead of subtracting from `count` keeps the unsigned values from wrapping.
  // Of three cards the first gets only down, the last only up; a single card gets neither.
  b.down = index + 1 < count;
  b.up = index > 0;
  if (b.down) b.faces.push_back(card_glyph(glyph::CHEVRON_DOWN));
  if (b.up) b.faces.push_back(card_glyph(glyph::CHEVRON_UP));
  return b;
}

// How wide the block is, with the gap before it.
float right_block_width(const RightBlockFaces& b) {
  float w = 0;
  // One spacing is counted per button although only the gaps between them use it, so one is left
  // over before the block. Three buttons 30 wide with a spacing of 8 give 114, of which the block
  // fills 106.
  for (const TextJob& f : b.faces) w += button_size_of(f).x + ImGui::GetStyle().ItemSpacing.x;
  return w;
}

void right_block(const Emulator& copy, App& app, ActionList& actions, const RightBlockFaces& b,
                 float right, float centre_y) {
  const Palette& p = palette();
  RightToLeft row(right, centre_y);
  const ButtonLook look{std::nullopt, 3};
  // Index of the next face. It advances once per button, after place() has read the size of the
  // same face.
  size_t k = 0;
  if (b.confirming) {
    const std::string cancel = tr("Abbrechen", "Cancel");
    // Cancel takes the right edge, where the bin button was, so a second click on the same spot
    // does not remove the entry.
    row.place(button_size_of(b.faces[k]));
    if (button(cancel, b.faces[k++], look).clicked) app.confirm_delete.reset();
    const std::string remove = tr("Entfernen", "Remove");
    row.place(button_size_of(b.faces[k]));
    const Response r = button(remove, b.faces[k++], look);
    hover_tooltip(r, emulator_remove_hint());
    if (r.clicked) {
      // The removal is only queued; the ids and the copy in use stay as they are for the rest of
      // this frame.
      actions.push_back(Action::DeleteEmulator{copy.id});
      app.confirm_delete.reset();
    }
  } else {
    // The bin button only asks for confirmation. App.confirm_delete holds a single id, so asking
    // on one card withdraws the question on another.
    row.place(button_size_of(b.faces[k++]));
    if (glyph_button(tr("Emulator entfernen", "Remove emulator"), glyph::TRASH, 15, p.text_muted,
                     tr("Emulator entfernen", "Remove emulator"))
            .clicked)
      app.confirm_delete = copy.id;
  }
  // The flag in MoveEmulator is false for down and true for up.
  if (b.down) {
    row.place(button_size_of(b.faces[k++]));
    const std::string tip = tr("Nach unten", "Move down");
    if (glyph_button(tip, glyph::CHEVRON_DOWN, 15, p.text_muted, tip).clicked)
      actions.push_back(Action::MoveEmulator{copy.id, false});
  }
  if (b.up) {
    row.place(button_size_of(b.faces[k++]));
    const std::string tip = tr("Nach oben", "Move up");
    if (glyph_button(tip, glyph::CHEVRON_UP, 15, p.text_muted, tip).clicked)
      actions.push_back(Action::MoveEmulator{copy.id, true});
  }
}

// The card's edit form below line 2.
void edit_form(ActionList& actions, std::optional<EmulatorEdit>& edit) {
  const Palette& p = palette();
  gap(8);
  ImGui::Separator();
  gap(6);
  // `edit` must be set here, which the caller checks. The fields type straight into it.
  emulator_edit_fields(*edit);
  wrapped_label(text_of(tr("Argumente: {rom} steht für die ROM-Datei (z. B. RetroArch: -L "
                           "core.dll \"{rom}\").",
                           "Arguments: {rom} stands for the ROM file (e.g. RetroArch: -L "
                           "core.dll \"{rom}\")."),
                        11, p.text_muted));
  gap(6);
  bool close = false;
  emulator_edit_buttons(actions, *edit, close);
  // The form is dropped only after the buttons are done with the reference to it. Saving does not
  // set `close`.
  if (close) edit.reset();
}

}  // namespace

bool emulator_icon_framing(App& app, const Emulator& copy, const IconGesture& g) {
  float zoom = copy.icon_zoom, x = copy.icon_off_x, y = copy.icon_off_y;
  bool write = false, consumed = false;
  const auto zoom_by_wheel = [&] {
    // The zoom changes by a factor: 100 wheel points turn 2.0 into 2.3. A large negative turn can
    // make the factor negative, which the clamp below brings back to 1.
    zoom *= 1.0f + 0.0015f * g.wheel_points;
    consumed = true;
  };
  if (g.dragged) {
    // Offsets run from -1 to 1 and move against the pointer: a drag of 16 points to the right
    // lowers x by 0.5.
    x -= g.drag_points.x / 32.0f;
    y -= g.drag_points.y / 32.0f;
    // A drag may leave the square; the wheel counts only while the pointer is over it.
    if (g.hovered && g.wheel_points != 0.0f) zoom_by_wheel();
    write = true;
  } else if (g.hovered && g.wheel_points != 0.0f) {
    zoom_by_wheel();
    write = true;
  }
  if (write) {
    // `copy` is the caller's own value, so the stored entry is looked up by id. If it is gone,
    // nothing is written.
    if (Emulator* e = find_emulator(app.db, copy.id)) {
      e->icon_zoom = std::clamp(zoom, 1.0f, 5.0f);
      e->icon_off_x = std::clamp(x, -1.0f, 1.0f);
      e->icon_off_y = std::clamp(y, -1.0f, 1.0f);
    }
    // Marks a framing that still has to be saved, so that a drag does not write the file in every
    // frame.
    app.icon_adjusting = copy.id;
  }
  // Wheel input that zoomed counts as used up, so a zoom without a drag is saved in the same
  // frame. A drag is saved in the first later frame that has neither drag nor wheel input.
  const float wheel_left = consumed ? 0.0f : g.wheel_points;
  if (app.icon_adjusting == copy.id && wheel_left == 0.0f && !g.dragged) {
    (void)save_database(app.paths.db_json, app.db);  // a failed save waits for the next one
    app.icon_adjusting.reset();
  }
  return consumed;
}

void emulator_system_picker(System& system, std::optional<EmulatorEdit>& edit) {
  const Palette& p = palette();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(px(4), ImGui::GetStyle().ItemSpacing.y));
  bool first = true;
  for (System s : PICKER_ORDER) {
    if (!first) ImGui::SameLine();
    first = false;
    const std::string_view name = system_short_name(s);
    ButtonLook look;
    const bool selected = s == system;
    if (selected) look.fill = p.selection_fill;
    const TextJob face = text_job(text_of(name, 15, selected ? p.accent : p.text));
    if (button(name, face, look).clicked) {
      // Clicking the system already shown also gets here, and text typed into the form but not
      // saved is discarded.
      system = s;
      edit.reset();
    }
  }
  ImGui::PopStyleVar();
}

void emulator_name_path(std::string_view name, std::string_view version, float max_width) {
  const Palette& p = palette();
  TextJob job;
  job.runs.push_back({text_of(name, 15, p.text), 0});
  if (!trim_white_space(version).empty()) {
    // The version stays whole (up to the whole width); a long name gives way to it.
    RichText v = text_of(version, 12, p.text_muted);
    // Cut to the whole width first, so that an overlong version cannot exceed the line by itself.
    v.text = elided_text(v, max_width);
    job.runs.push_back({v, 6});
  }
  // The 0 picks the name's run as the one that is shortened.
  elided_label(std::move(job), 0, max_width);
}

void emulator_missing_row(ActionList& actions, uint64_t emulator_id) {
  const Palette& p = palette();
  TextJob job;
  job.runs.push_back({icon_glyph(glyph::UNLINK, 12, p.danger), 0});
  job.runs.push_back({text_of(tr("Datei fehlt", "File missing"), 12, p.danger), 4});
  const float h = ImGui::GetFrameHeight();
  const float y = ImGui::GetCursorPosY();
  // Centres the text on the height of the button beside it: with a frame 30 high and text 14 high
  // it starts 8 lower. Text taller than the button is not moved up.
  ImGui::SetCursorPosY(y + std::max(0.0f, (h - text_job_size(job).y) * 0.5f));
  label(job);
  ImGui::SameLine(0, px(8));
  // SameLine continues at the lowered height of the text, so the row's top is restored for the
  // button.
  ImGui::SetCursorPosY(y);
  if (plain_button(tr("Neu verknüpfen …", "Relink …")).clicked)
    actions.push_back(Action::RelinkEmulator{emulator_id});
}

void emulator_list(const Emulator& copy, const Texture* texture, App& app, bool file_present,
                   ActionList& actions, size_t index, size_t count) {
  const Palette& p = palette();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = start.x + ImGui::GetContentRegionAvail().x;
  icon_square(copy, texture, app);
  ImGui::SameLine(0, px(10));
  // The texts keep clear of the buttons on the right: long ones end in "…", notes wrap.
  const RightBlockFaces block = right_block_faces(copy, app, index, count);
  // In pixels. At scale 1, a row 500 wide with a block of 114 leaves 500 - 74 - 114 = 312 after
  // the icon and its gap. The minimum keeps the width positive in a narrow window.
  const float text_room =
      std::max(px(40), right - ImGui::GetCursorScreenPos().x - right_block_width(block));
  // The group makes all the texts one item, whose rectangle gives their common bottom edge below.
  // Nothing may be drawn between EndGroup and that reading.
  ImGui::BeginGroup();
  emulator_name_path(copy.name, copy.version, text_room);
  if (file_present) {
    const Response r = label(
        text_of(elided_text(text_of(copy.path, 11, p.text_muted), text_room), 11, p.text_muted));
    hover_tooltip(r, copy.path);
  } else {
    emulator_missing_row(actions, copy.id);
  }
  // Blank notes take no line. The wrap width is divided by the scale because wrapped_label takes
  // points while `text_room` is in pixels.
  if (!trim_white_space(copy.notes).empty())
    wrapped_label(text_of(copy.notes, 11.5f, p.text_muted, FontFamily::Italic),
                  text_room / ui_scale());
  ImGui::EndGroup();
  // Short texts still leave the row as high as the icon. If it starts at 100 and the texts end at
  // 150, the bottom is 164 and the buttons centre on 132.
  const float bottom = std::max(ImGui::GetItemRectMax().y, start.y + px(ICON_SIDE));
  right_block(copy, app, actions, block, right, (start.y + bottom) * 0.5f);
  // The block has moved the cursor about freely. One dummy over the whole row gives the layout its
  // true size, so the next line starts below it.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(right - start.x, bottom - start.y));
}

void emulator_icon_menu(ActionList& actions, uint64_t emulator_id) {
  if (plain_button(tr("Aus der .exe laden", "Load from the .exe")).clicked) {
    actions.push_back(Action::LoadEmulatorIconFromExe{emulator_id});
    // Ordinary buttons, unlike menu items, do not close the popup they are in.
    ImGui::CloseCurrentPopup();
  }
  if (plain_button(tr("Aus Bilddatei …", "From image file …")).clicked) {
    actions.push_back(Action::SetEmulatorIconFromImage{emulator_id});
    ImGui::CloseCurrentPopup();
  }
}

void emulator_row_menu(ActionList& actions, const Emulator& copy,
                       std::optional<EmulatorEdit>& edit) {
  const Palette& p = palette();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(px(6), ImGui::GetStyle().ItemSpacing.y));
  if (accent_icon_button(glyph::GAMEPAD, tr("Öffnen", "Open")).clicked)
    actions.push_back(Action::StartEmulator{copy.id});
  ImGui::SameLine();
  const std::string edit_text = tr("Bearbeiten", "Edit");
  // The form starts from the stored texts. There is one edit for all cards, so this replaces a
  // form open elsewhere, and a click while this card's form is open undoes what was typed.
  if (button(edit_text, icon_text(glyph::EDIT, edit_text, p.text)).clicked)
    edit = EmulatorEdit{copy.id, copy.name, copy.version, copy.args, copy.notes};
  ImGui::SameLine();
  const std::string icon_label = tr("Symbol", "Icon");
  // ImGui hashes this name with the card's pushed id, so each card has its own popup. The calls
  // using it must stay at the same level of the id stack.
  constexpr const char* POPUP = "##emu_icon_menu";
  ButtonLook look;
  if (ImGui::IsPopupOpen(POPUP)) look.fill = widget_visuals(WidgetState::Open).bg_fill;
  const Response r = button(icon_label, icon_text(glyph::IMAGE, icon_label, p.text), look);
  // Popped before the popup begins, so the menu keeps the normal spacing.
  ImGui::PopStyleVar();
  if (r.clicked) ImGui::OpenPopup(POPUP);
  ImGui::SetNextWindowPos(ImVec2(r.min.x, r.max.y + px(4)), ImGuiCond_Appearing);
  if (ImGui::BeginPopup(POPUP)) {
    emulator_icon_menu(actions, copy.id);
    ImGui::EndPopup();
  }
}

void emulator_edit_fields(EmulatorEdit& edit) {
  const Palette& p = palette();
  const std::string table = fmt("emuedit-{}", edit.emulator_id);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, px(5, 3));
  if (ImGui::BeginTable(table.c_str(), 2, ImGuiTableFlags_SizingFixedFit)) {
    // Starts a row, writes its label and leaves the cursor in the second column for the field that
    // follows.
    const auto row = [&](const std::string& name) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      // Lowers the label to the text line of the framed field beside it.
      ImGui::AlignTextToFramePadding();
      label(text_of(name, 12.5f, p.text_muted));
      ImGui::TableSetColumnIndex(1);
    };
    row("Name");
    text_field("##emu_name", edit.name, 320);
    row("Version");
    text_field("##emu_version", edit.version, 320);
    row(tr("Argumente", "Arguments"));
    text_field("##emu_args", edit.args, 320, "{rom}");
    row(tr("Notiz", "Note"));
    // Two text lines plus the padding above and below: 16 and 4 give 40.
    const float h = ImGui::GetTextLineHeight() * 2 + ImGui::GetStyle().FramePadding.y * 2;
    edit_text("##emu_notes", edit.notes, [&] {
      return ImGui::InputTextMultiline("##emu_notes", &edit.notes, ImVec2(px(320), h));
    });
    // Must directly follow the input, since it records the item drawn last.
    record_last_item("##emu_notes");
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void emulator_edit_buttons(ActionList& actions, const EmulatorEdit& edit, bool& close) {
  if (accent_button(tr("Speichern", "Save")).clicked)
    actions.push_back(
        Action::UpdateEmulator{edit.emulator_id, edit.name, edit.version, edit.args, edit.notes});
  ImGui::SameLine();
  if (plain_button(tr("Abbrechen", "Cancel")).clicked) close = true;
}

void emulator_manager(std::span<const uint64_t> ids, App& app, ActionList& actions) {
  const Palette& p = palette();
  BoxStyle card{.fill = p.surface, .outline = p.border};
  for (size_t index = 0; index < ids.size(); ++index) {
    const uint64_t id = ids[index];
    // Runs before the cache lookup below, as it may load or drop this emulator's entry.
    emulator_icon_texture(app, id);
    const Emulator* stored = find_emulator(app.db, id);
    // An id without an entry leaves only a gap.
    if (!stored) {
      gap(8);
      continue;
    }
    // A copy, so the whole card shows one state even when the icon gesture writes to the stored
    // entry halfway through.
    const Emulator copy = *stored;
    const bool file_present = emulator_file_exists(app.paths.data_dir, copy.path);
    const Texture* texture = nullptr;
    if (auto it = app.emulator_icons.find(id); it != app.emulator_icons.end())
      texture = &it->second.texture;
    // Taken before the row menu runs, so a form opened by a click there appears in the next frame.
    const bool editing = app.emulator_edit && app.emulator_edit->emulator_id == id;
    // The cards use the same widget names; the pushed id keeps them apart and must be popped at
    // the end of the card.
    push_record_id(id);
    begin_box(card);
    emulator_list(copy, texture, app, file_present, actions, index, ids.size());
    gap(6);
    emulator_row_menu(actions, copy, app.emulator_edit);
    if (editing && app.emulator_edit) edit_form(actions, app.emulator_edit);
    end_box();
    ImGui::PopID();
    gap(8);
  }
}

void emulator_manager_window(App& app, ActionList& actions) {
  const Palette& p = palette();
  reserve_width(540);
  emulator_system_picker(app.emulator_system, app.emulator_edit);
  gap(8);
  if (accent_icon_button(glyph::PLUS, tr("Emulator hinzufügen …", "Add emulator …")).clicked)
    actions.push_back(Action::AddEmulator{app.emulator_system});
  wrapped_label(text_of(emulator_program_hint(), 11.5f, p.text_muted));
  gap(8);
  ImGui::Separator();
  gap(4);
  // Gathered after the picker, so a click on a system shows its cards in the same frame. Positions
  // and move buttons therefore refer to this system's list alone.
  std::vector<uint64_t> ids;
  for (const Emulator& e : app.db.emulators)
    if (e.system == app.emulator_system) ids.push_back(e.id);
  if (ids.empty()) {
    gap(10);
    label(text_of(tr("Für dieses System ist noch kein Emulator hinterlegt.",
                     "No emulator set up for this system yet."),
                  15, p.text_muted));
    gap(6);
    return;
  }
  // The region is as high as its cards were last frame, at most 440 points.
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  // The storage and both keys are taken before BeginChild, because inside the region ImGui would
  // use the child window's own storage and ids.
  const ImGuiID height_key = ImGui::GetID("##emu_cards_height");
  const ImGuiID hover_key = ImGui::GetID("##emu_icon_hover");
  // Cards that measured 300 points give a region of 300; 900 points give 440 and the region
  // scrolls.
  const float height =
      std::min(storage.GetFloat(height_key, px(LIST_MAX_HEIGHT)), px(LIST_MAX_HEIGHT));
  ImGuiWindowFlags flags = 0;
  if (storage.GetBool(hover_key, false)) flags |= ImGuiWindowFlags_NoScrollWithMouse;
  // Cleared after reading; an icon still under the pointer sets it again while the cards are
  // drawn. Otherwise the wheel would stay off after the pointer left.
  storage.SetBool(hover_key, false);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // At least 1, because BeginChild takes a height of 0 as all the space that remains.
  if (ImGui::BeginChild("##emu_cards", ImVec2(0, std::max(height, 1.0f)), false, flags)) {
    // Set only around the card loop, so the pointer to this window's storage is not kept beyond
    // it.
    g_hover_note = {&storage, hover_key};
    emulator_manager(ids, app, actions);
    g_hover_note = {};
    // The cursor position includes the scroll offset, so this is the full height of the cards
    // wherever the region is scrolled to.
    storage.SetFloat(height_key, ImGui::GetCursorPosY());
  }
  // Unlike EndPopup and EndTable, EndChild is due even when its Begin call returned false.
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

}  // namespace orvel
