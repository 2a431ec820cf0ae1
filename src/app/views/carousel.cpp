/*
 * Draws the cover carousel and turns wheel, drag, clicks and arrow keys into movement along the
 * row. Position, velocity, target and parallax live in App between frames. Each frame settles the
 * focus first, reads keys and wheel, paints backdrop and covers, and advances the motion last, so
 * a new position shows in the next frame. Covers only report input into a CoverInput while they
 * are drawn; it is applied after the loop, so the covers of one frame are all placed from the same
 * position.
 */
#include "app/views/carousel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/views/view_covers.h"
#include "app/views/carousel_motion.h"
#include "app/views/filter_strip.h"
#include "app/views/library_list.h"
#include "core/dat.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/repaint.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/view_common.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

constexpr float CAPTION_ROOM = 132, MIN_STAGE = 180;
constexpr Color32 HORIZON_LINE{71, 57, 27, 89};

ImVec2 im(Vec2f v) { return ImVec2(v.x, v.y); }

// What the covers did in this frame.
struct CoverInput {
  bool dragged = false;
  float drag = 0;  // horizontal pointer movement while dragged (toolkit units)
  // Index into the frame's `ids`, not a ROM id; it becomes the new target position.
  std::optional<size_t> side_click;
  bool centre_click = false;
};

void draw_picture(ImDrawList* dl, const Texture& tex, const CoverGeometry& g, const CoverPaint& p) {
  const ImVec2 q[4] = {im(g.quad[0]), im(g.quad[1]), im(g.quad[2]), im(g.quad[3])};
  // Corner order for every mesh here: top left, top right, bottom right, bottom left.
  const ImVec2 uv[4] = {ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1)};
  const Color32 image{p.image, p.image, p.image, p.image};
  const Color32 picture[4] = {image, image, image, image};
  gradient_mesh(dl, tex->id(), q, uv, picture);

  // The lower 40 % of the picture mirrored below it, fading out downwards.
  const float gap = px(2), depth = 0.4f * g.height;
  // The strip hangs from the picture's bottom corners, q[3] and q[2], and its sides run straight
  // down even when the quad is slanted.
  const ImVec2 r[4] = {ImVec2(q[3].x, q[3].y + gap), ImVec2(q[2].x, q[2].y + gap),
                       ImVec2(q[2].x, q[2].y + gap + depth), ImVec2(q[3].x, q[3].y + gap + depth)};
  // V runs from 1 at the top to 0.6 at the bottom, which flips the image. A cover 200 high gets a
  // strip 80 deep showing its lowest 80.
  const ImVec2 ruv[4] = {ImVec2(0, 1), ImVec2(1, 1), ImVec2(1, 0.6f), ImVec2(0, 0.6f)};
  const Color32 k{p.reflection, p.reflection, p.reflection, p.reflection};
  const Color32 mirrored[4] = {k, k, Color32{}, Color32{}};
  gradient_mesh(dl, tex->id(), r, ruv, mirrored);

  // Shade and gloss cover the picture's quad only, not the reflection. Gloss comes last so that
  // the shade does not darken it.
  if (p.shade > 0) {
    const Color32 s{0, 0, 0, p.shade};
    const Color32 shade[4] = {s, s, s, s};
    gradient_mesh_part(dl, q, shade);
  }
  if (p.gloss_corner > 0) {
    const Color32 u{p.gloss_corner, p.gloss_corner, p.gloss_corner, p.gloss_corner};
    const Color32 v{p.gloss_side, p.gloss_side, p.gloss_side, p.gloss_side};
    // Strongest at the top left, weaker at the two neighbouring corners, none at the bottom right.
    const Color32 gloss[4] = {u, v, Color32{}, v};
    gradient_mesh_part(dl, q, gloss);
  }
}

void draw_placeholder(ImDrawList* dl, const CoverGeometry& g) {
  const Palette& p = palette();
  dl->AddRectFilled(ImVec2(g.left, g.top), ImVec2(g.right, g.bottom), to_imgui(view_colors().well),
                    px(3));
  // Drawn from the largest baked size, so that the animated size bakes no new fonts.
  ImFont* f = font(FontFamily::Icons, 48);
  // Without the icon font the empty well still stands for the cover.
  if (!f) return;
  // The glyph takes 30 % of the cover height up to 48 points: a cover 100 pixels high gets 30
  // pixels, and from 160 points on the size stays at the cap.
  const float size = std::min(0.3f * g.height, px(48));
  const std::string glyph_text = utf8_of(glyph::GAMEPAD);
  const ImVec2 s = f->CalcTextSizeA(size, FLT_MAX, 0, glyph_text.c_str());
  dl->AddText(f, size, ImVec2((g.left + g.right - s.x) * 0.5f, (g.top + g.bottom - s.y) * 0.5f),
              to_imgui(p.border.scaled(g.brightness)), glyph_text.c_str());
}

// The cover's area on the stage: later (nearer) covers take the pointer from earlier ones.
void cover_interaction(size_t i, const Rom* rom, const CoverGeometry& g, bool centred,
                       CoverInput& in) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = window->GetID(static_cast<int>(i));
  const ImRect bb(g.left, g.top, g.right, g.bottom);
  // The pointer area is the cover's upright bounds, not its slanted quad. A cover that is clipped
  // away takes no input.
  if (!ImGui::ItemAdd(bb, id)) return;
  bool hovered = false, held = false;
  const bool released =
      ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_AllowItemOverlap);
  // Works together with the overlap flag above: this lets a later item claim the pointer over this
  // one, and the flag makes this cover give way once another item was hovered in the previous
  // frame.
  ImGui::SetItemAllowOverlap();
  if (rom) record_last_item(rom->name);
  const ImGuiIO& io = ImGui::GetIO();
  const bool dragging = held && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  if (dragging) {
    in.dragged = true;
    // Adds this frame's movement only; the distance travelled before the drag threshold was passed
    // is not made up.
    in.drag += io.MouseDelta.x;
  }
  if (hovered || held)
    ImGui::SetMouseCursor(dragging ? ImGuiMouseCursor_ResizeAll : ImGuiMouseCursor_Hand);
  const float threshold = io.MouseDragThreshold;
  // Compares the farthest distance reached during the press, squared, so a drag that returns to
  // its start is no click. With a threshold of 6, going 7 pixels out and back gives 49 against 36
  // and is ignored.
  if (released && io.MouseDragMaxDistanceSqr[0] < threshold * threshold) {
    if (centred)
      in.centre_click = true;
    else
      in.side_click = i;
  }
}

void cover(App& app, ViewCovers& covers, std::span<const uint64_t> ids, size_t i,
           const Stage& stage, Vec2f parallax, float speed, CoverInput& in) {
  const Palette& p = palette();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const uint64_t id = ids[i];
  const Texture* tex = covers.texture(app, id, FrameClock::now());
  // Until a texture is there, the placeholder is laid out with an aspect of 0.72.
  const float aspect = tex ? cover_aspect((*tex)->width(), (*tex)->height()) : 0.72f;
  const CoverGeometry g = cover_geometry(i, app.carousel_pos, stage, aspect, parallax, px(1));
  const bool centred = i == app.focus_index;
  if (tex)
    draw_picture(dl, *tex, g, cover_paint(g, centred, speed));
  else
    draw_placeholder(dl, g);
  const ImVec2 q[4] = {im(g.quad[0]), im(g.quad[1]), im(g.quad[2]), im(g.quad[3])};
  // Side covers get a dimmer outline than the centred one: at brightness 0.5 the border colour is
  // scaled by 0.4.
  const Color32 outline = centred ? p.border : p.border.scaled(0.8f * g.brightness);
  dl->AddPolyline(q, 4, to_imgui(outline), ImDrawFlags_Closed, px(1));
  cover_interaction(i, view_rom(app, id), g, centred, in);
}

void caption(App& app, std::span<const uint64_t> ids) {
  const Rom* rom = view_rom(app, ids[app.focus_index]);
  if (!rom) return;
  const Palette& p = palette();
  const float a = caption_opacity(app.carousel_pos);
  // No vertical item spacing, so the gaps between the lines are just the add_space calls. The
  // return for an unknown ROM stands before this push, which keeps push and pop paired.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  add_space(8);
  centred_label(RichText{rom->name, FontFamily::SemiBold, 24, p.text.scaled(a)});
  add_space(3);
  centred_label(
      RichText{rom_subtitle(*rom), FontFamily::Proportional, 13.5f, p.text_muted.scaled(a)});
  if (std::optional<std::string_view> game =
          dat_game_name(app.dat_index, rom->crc32, rom->raw_crc32)) {
    add_space(2);
    const TextJob badge =
        icon_text(glyph::CHECK, tr("verifiziert", "verified"), p.success.scaled(a));
    // Centres the badge by hand: 300 available and 100 wide moves it 100 to the right. A badge
    // wider than the room starts at the left edge, not beyond it.
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, (avail - text_job_size(badge).x) * 0.5f));
    const Response r = label(badge);
    hover_tooltip(r, fmt(tr("DAT-Treffer: {}", "DAT match: {}"), *game));
  }
  ImGui::PopStyleVar();
}

}  // namespace

void carousel_view(App& app, std::span<const uint64_t> ids, size_t system_total,
                   ActionList& actions) {
  // Everything below needs at least one entry: `n - 1` would wrap and `ids[focus]` would be out of
  // range on an empty list.
  if (!view_controls(app, ids.size(), system_total, actions, 6, glyph::VIEW_CAROUSEL, 40)) return;
  const size_t n = ids.size();

  const float step = clamped_dt();
  // The list may have shrunk since the last frame, so the position is brought into range before
  // the focus is taken from it. The focus then stays fixed for the whole frame, even when a drag
  // moves the position.
  app.carousel_pos = clamp_position(app.carousel_pos, n);
  app.focus_index = focus_of(app.carousel_pos, n);
  const size_t focus = app.focus_index;
  if (!text_field_has_keyboard())
    app.carousel_target =
        key_target(app.carousel_target, focus, n, arrow_pressed(true), arrow_pressed(false));

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // The stage leaves room for the caption but keeps its minimum: of 600 points it takes 468, of
  // 250 it takes 180 and not 118.
  const ImVec2 size(avail.x, std::max(avail.y - px(CAPTION_ROOM), px(MIN_STAGE)));
  const ImVec2 max(min.x + size.x, min.y + size.y);
  ImGui::Dummy(size);
  // Kept because the arrow buttons are placed over the stage later; the caption starts from here.
  const ImVec2 after_stage = ImGui::GetCursorScreenPos();
  const Stage stage{min.x, min.y, size.x, size.y};

  ImGuiIO& io = ImGui::GetIO();
  // The flag keeps the wheel working while a cover is held down.
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
      ImGui::IsMouseHoveringRect(min, max)) {
    const float delta = (io.MouseWheelH + io.MouseWheel) * CAROUSEL_WHEEL_POINTS;
    if (wheel_counts(delta)) {
      // Uses the wheel up, so nothing later in this frame scrolls by the same movement.
      io.MouseWheel = io.MouseWheelH = 0;
      CarouselMotion m{app.carousel_pos, app.carousel_vel, app.carousel_target};
      apply_wheel(m, delta);
      app.carousel_vel = m.vel;
      app.carousel_target = m.target;
    }
  }

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ViewColors& vc = view_colors();
  gradient_backdrop(dl, min, max, vc.backdrop_top, vc.backdrop_bottom);
  const float line_y = stage.horizon() + px(1);
  dl->AddLine(ImVec2(min.x + 0.1f * size.x, line_y), ImVec2(max.x - 0.1f * size.x, line_y),
              to_imgui(HORIZON_LINE), px(1));

  std::optional<Vec2f> pointer;
  if (ImGui::IsMousePosValid()) pointer = Vec2f{io.MousePos.x, io.MousePos.y};
  const ParallaxStep parallax =
      ease_parallax(Vec2f{app.carousel_parallax[0], app.carousel_parallax[1]},
                    parallax_goal(stage, pointer), step);
  app.carousel_parallax[0] = parallax.value.x;
  app.carousel_parallax[1] = parallax.value.y;

  const auto [lo, hi] = visible_range(focus, n);
  std::array<size_t, 2 * CAROUSEL_REACH + 1> order{};
  // `hi` is included: 3 to 9 gives 7 entries. The range must fit the array, CAROUSEL_REACH on
  // either side of the focus.
  const size_t count = hi - lo + 1;
  for (size_t k = 0; k < count; ++k) order[k] = lo + k;
  // The order decides both painting and input, since a later cover lies on top and takes the
  // pointer.
  sort_draw_order(std::span(order.data(), count), app.carousel_pos);

  ViewCovers& covers = carousel_covers(app);
  covers.begin_frame(app, FrameClock::now());
  const float speed = app.carousel_vel;
  CoverInput in;
  ImGui::PushID("carousel_covers");
  for (size_t k = 0; k < count; ++k)
    cover(app, covers, ids, order[k], stage, parallax.value, speed, in);
  ImGui::PopID();
  covers.end_frame(app);

  // A drag moves the position itself, while clicks, arrows and keys set only the target and leave
  // the travel to the spring.
  if (in.dragged) {
    CarouselMotion m{app.carousel_pos, app.carousel_vel, app.carousel_target};
    apply_drag(m, in.drag, drag_spacing(size.x, px(1)), step);
    app.carousel_pos = m.pos;
    app.carousel_vel = m.vel;
    app.carousel_target = m.target;
  }
  if (in.side_click) app.carousel_target = static_cast<float>(*in.side_click);
  if (in.centre_click) {
    actions.push_back(Action::SelectRom{.rom_id = ids[focus]});
    app.view_mode = ViewMode::List;
  }

  const float mid_y = stage.centre_y();
  // Drawn after the covers so that the arrows lie above them. Their target replaces one set by a
  // side click, and the checks on `focus` keep the unsigned index from wrapping at 0.
  if (stage_arrow_button("carou_arrow", true, focus != 0, ImVec2(min.x + px(26), mid_y)))
    app.carousel_target = static_cast<float>(focus == 0 ? 0 : focus - 1);
  if (stage_arrow_button("carou_arrow", false, focus + 1 < n, ImVec2(max.x - px(26), mid_y)))
    app.carousel_target = static_cast<float>(std::min(focus + 1, n - 1));

  ImGui::SetCursorScreenPos(after_stage);
  caption(app, ids);

  // The spring is skipped during a drag, or it would pull the covers against the pointer.
  if (in.dragged) {
    request_frame();
    return;
  }
  CarouselMotion m{app.carousel_pos, app.carousel_vel, app.carousel_target};
  // Asks for another frame only while something still moves; at rest the main loop can go back to
  // waiting for input.
  if (spring_step(m, n, step, parallax.moving)) request_frame();
  app.carousel_pos = m.pos;
  app.carousel_vel = m.vel;
  app.carousel_target = m.target;
}

}  // namespace orvel
