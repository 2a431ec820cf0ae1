/*
 * Shows one ROM at a time as a turning 3D cartridge with a caption. Each frame scene_view settles
 * the focused ROM, has update_scene_cover collect or request its decoded image, turns the scene by
 * drag or time, and hands the result to a draw callback. The image arrives some frames later, so
 * App holds the current one, while the decoder, retry gate and ticket live in the frame caches.
 */
#include "app/views/scene.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/views/cover_decoder.h"
#include "app/views/filter_strip.h"
#include "app/views/library_list.h"
#include "app/views/scene_gl.h"
#include "app/views/scene_math.h"
#include "app/views/view_covers.h"
#include "core/text.h"
#include "library/paths.h"
#include "ui/glyphs.h"
#include "ui/repaint.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/view_common.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Points kept below the stage for the caption, and the least stage height.
constexpr float CAPTION_ROOM = 96, MIN_STAGE = 220;

void caption(const Rom& rom) {
  const Palette& p = palette();
  // Without vertical item spacing, the add_space calls alone set the gaps.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  add_space(6);
  centred_label(RichText{rom.name, FontFamily::SemiBold, 22, p.text});
  add_space(2);
  centred_label(RichText{rom_subtitle(rom), FontFamily::Proportional, 13, p.text_muted});
  add_space(2);
  centred_label(RichText{tr("Ziehen zum Drehen · Pfeiltasten wechseln das Spiel",
                            "Drag to rotate · arrow keys switch the game"),
                         FontFamily::Proportional, 11.5f, p.text_muted});
  ImGui::PopStyleVar();
}

}  // namespace

void update_scene_cover(App& app, uint64_t rom_id, const Rom* rom, FrameClock::time_point now) {
  if (app.scene_cover && rom && app.scene_cover->rom_id == rom_id &&
      app.scene_cover->file == rom->cover)
    return;
  // Dropped before the new image is ready, so a cover never shows on another ROM. A null rom ends
  // up here too and leaves the scene without a cover.
  app.scene_cover.reset();
  FrameCaches& caches = frame_caches(app);
  if (!caches.scene_decoder)
    caches.scene_decoder = std::make_shared<CoverDecoder>(SCENE_COVER_SIDE, 1, false);
  CoverDecoder& decoder = *caches.scene_decoder;
  RetryGate& gate = caches.scene_cover;
  for (CoverDecoder::Done& d : decoder.take(4)) {
    const CoverDecoder::Request& r = d.request;
    // Decoding overlaps with focus changes, so a result counts only if ROM, file and ticket all
    // still match.
    if (!rom || r.key != rom_id || r.file != rom->cover || r.ticket != caches.scene_ticket)
      continue;  // another ROM or file by now
    if (!d.image) {
      gate.failed(rom_id, r.file, now);
      continue;
    }
    gate.succeeded(rom_id);
    app.scene_cover =
        SceneCover{rom->cover, rom_id, std::make_shared<const Image>(std::move(*d.image))};
    return;
  }
  // After a failure the gate decides when the same file may be tried again; without it a broken
  // cover could be requested every frame.
  if (!rom || rom->cover.empty() || !gate.may_try(rom_id, rom->cover, now)) return;
  std::optional<std::filesystem::path> path = join_path(app.paths.covers_dir, rom->cover);
  if (!path) {
    gate.failed(rom_id, rom->cover, now);  // a stored name that leaves the covers folder
    return;
  }
  decoder.want({CoverDecoder::Request{rom_id, rom->cover, std::move(*path), caches.scene_ticket}});
  // Keeps frames coming while decoding runs, as results are only collected here.
  if (decoder.busy()) request_frame();
}

void scene_view(App& app, std::span<const uint64_t> ids, size_t system_total, ActionList& actions) {
  if (!view_controls(app, ids.size(), system_total, actions, 6, glyph::VIEW_3D, 40)) return;
  const size_t n = ids.size();

  // The filters may have shortened the list since the last frame. From here on ids must not be
  // empty: n - 1 would wrap around.
  if (app.focus_index >= n) app.focus_index = n - 1;
  if (!text_field_has_keyboard())
    app.focus_index = scene_key_step(app.focus_index, n, arrow_pressed(true), arrow_pressed(false));
  // Fixed for this frame. The arrow buttons below change app.focus_index, which takes effect in
  // the next frame, so cover, caption and button limits agree.
  const size_t focus = app.focus_index;
  const uint64_t id = ids[focus];
  const Rom* rom = view_rom(app, id);
  update_scene_cover(app, id, rom);

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // At scale 1, 500 available gives a stage of 404; 250 gives the minimum of 220, and the caption
  // then runs past the available height.
  const ImVec2 size(avail.x, std::max(avail.y - px(CAPTION_ROOM), px(MIN_STAGE)));
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // The arrow buttons over the stage take the pointer from it.
  ImGui::InvisibleButton("##scene_stage", size,
                         static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) |
                             static_cast<int>(ImGuiButtonFlags_AllowItemOverlap));
  ImGui::SetItemAllowOverlap();
  // The arrow buttons move the cursor, so the caption's place is saved first.
  const ImVec2 after_stage = ImGui::GetCursorScreenPos();
  const bool dragged = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  if (dragged)
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
  else if (ImGui::IsItemHovered())
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const ImVec2 delta = ImGui::GetIO().MouseDelta;
  SceneTurn turn{app.scene_yaw, app.scene_pitch};
  // Runs without a drag too, for the turning over time. Dividing by the scale passes the movement
  // in points.
  turn_scene(turn, dragged, delta.x / ui_scale(), delta.y / ui_scale(), clamped_dt());
  app.scene_yaw = turn.yaw;
  app.scene_pitch = turn.pitch;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ViewColors& vc = view_colors();
  gradient_backdrop(dl, min, max, vc.backdrop_top, vc.backdrop_bottom);
  ScenePaint paint;
  if (app.scene_cover) {
    paint.cover_file = app.scene_cover->file;
    paint.cover_image = app.scene_cover->image;
  }
  paint.yaw = app.scene_yaw;
  paint.pitch = app.scene_pitch;
  paint.stage[0] = min.x;
  paint.stage[1] = min.y;
  paint.stage[2] = max.x;
  paint.stage[3] = max.y;
  if (app.scene_gl) add_scene_callback(dl, *app.scene_gl, std::move(paint));

  const float mid_y = (min.y + max.y) * 0.5f;
  // The range tests use the frame's fixed focus: the first ROM has no step back, the last none
  // forward.
  if (stage_arrow_button("scene_arrow", true, focus != 0, ImVec2(min.x + px(26), mid_y)))
    --app.focus_index;
  if (stage_arrow_button("scene_arrow", false, focus + 1 < n, ImVec2(max.x - px(26), mid_y)))
    ++app.focus_index;

  ImGui::SetCursorScreenPos(after_stage);
  if (rom) caption(*rom);
  request_frame();  // the cartridge turns all the time
}

}  // namespace orvel
