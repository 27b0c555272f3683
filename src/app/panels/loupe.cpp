// The loupe: one photo as large as the central area allows, zoomed and panned with the pointer,
// with its zoom bar, the overlay toggles, the information box and, in crop mode, the crop tool.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/panels/loupe_shared.h"
#include "app/panels/panels.h"
#include "app/images/image_pipeline.h"
#include "decoder/decoder.h"
#include "decoder/resample.h"
#include "app/photo_app.h"
#include "app/ui/decision_marks.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "common/path_names.h"
#include "common/utf8.h"
#include "develop/crop_geometry.h"
#include "develop/real_pixels.h"
#include "info/exif_summary.h"

namespace tessaron::ui {

namespace {

constexpr float TOGGLE_WIDTH = 98.0f;
constexpr float TOGGLE_HEIGHT = 22.0f;
constexpr float TOGGLE_PITCH = 26.0f;
constexpr float EDGE = 16.0f;
constexpr ImU32 TOGGLE_MARKS[] = {rgb(226, 109, 109), rgb(255, 255, 255), rgb(0, 0, 0)};
constexpr const char* TOGGLE_IDS[] = {"loupe_t_blur", "loupe_t_over", "loupe_t_under"};
constexpr ImU32 ICON = color::PRIMARY;
constexpr ImU32 FIT_HOVER = rgb(34, 38, 43);
constexpr float ZOOM_BUTTON = 24.0f;

bool toggle(const char* id, ImVec2 pos, std::string_view label, ImU32 mark, bool on) {
    ImGui::SetCursorScreenPos(pos);
    const Hit hit = hit_area(id, ImVec2(TOGGLE_WIDTH, TOGGLE_HEIGHT));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(pos.x + TOGGLE_WIDTH, pos.y + TOGGLE_HEIGHT);
    dl->AddRectFilled(pos, q, on ? color::SELECTION : (hit.hovered ? color::WIDGET_HOVER : color::WIDGET), 4.0f);
    dl->AddRect(pos, q, on ? color::ACCENT : color::OUTLINE, 4.0f, 0, 1.0f);
    const ImVec2 c(pos.x + 12, pos.y + TOGGLE_HEIGHT / 2);
    dl->AddCircleFilled(c, 5.0f, mark);
    dl->AddCircle(c, 5.5f, color::SECONDARY, 0, 1.0f);
    draw_text_vcentered(dl, pos.x + 24, c.y, text_size::BUTTON, on ? color::PRIMARY : color::SECONDARY, label);
    return hit.clicked;
}

float content_scale() {
    const float s = ImGui::GetIO().DisplayFramebufferScale.x;
    return s > 0 && std::isfinite(s) ? s : 1.0f;
}

// The zoom bar, bottom right: −, the real scale in percent, +, fit.
void zoom_bar(PhotoApp& app, const Rect& r, float max_zoom) {
    LoupeView& lv = app.loupe;
    char label[16];
    // Before the picture is placed (no texture yet) the zoom relative to fit is all there is.
    const float shown = lv.shown_real_scale > 0 ? lv.shown_real_scale : lv.zoom;
    std::snprintf(label, sizeof label, "%3.0f", static_cast<double>(shown * 100.0f));
    const std::string text = std::string(label) + std::string(txt::ZOOM_PERCENT);
    const float text_w = measure_text(text_size::BUTTON, "2000%").x;
    const float width = 3 * ZOOM_BUTTON + text_w + 24;
    const ImVec2 a(r.max.x - EDGE - width, r.max.y - EDGE - ZOOM_BUTTON - 4);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, ImVec2(a.x + width, a.y + ZOOM_BUTTON + 4), rgb(0, 0, 0, 140), 6.0f);
    const float y = a.y + 2;
    auto button = [&](const char* id, float x) {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        const Hit h = hit_area(id, ImVec2(ZOOM_BUTTON, ZOOM_BUTTON));
        if (h.hovered) dl->AddRectFilled(ImVec2(x, y), ImVec2(x + ZOOM_BUTTON, y + ZOOM_BUTTON), FIT_HOVER, 4.0f);
        return h.clicked;
    };
    const float mid = y + ZOOM_BUTTON / 2;
    float x = a.x + 4;
    const bool minus = button("##zoom_out", x);
    dl->AddLine(ImVec2(x + 7, mid), ImVec2(x + 17, mid), ICON, 1.4f);
    x += ZOOM_BUTTON + 4;
    draw_text_vcentered(dl, x + text_w, mid, text_size::BUTTON, color::PRIMARY, text, /*right_align=*/true);
    x += text_w + 4;
    const bool plus = button("##zoom_in", x);
    dl->AddLine(ImVec2(x + 7, mid), ImVec2(x + 17, mid), ICON, 1.4f);
    dl->AddLine(ImVec2(x + 12, mid - 5), ImVec2(x + 12, mid + 5), ICON, 1.4f);
    x += ZOOM_BUTTON + 4;
    const bool fit = button("##zoom_fit", x);
    // Four corner brackets: the whole picture.
    const float l = x + 6, t = mid - 6, rr = x + 18, b = mid + 6, k = 4;
    for (auto [cx, cy, dx, dy] : {std::array<float, 4>{l, t, 1, 1}, {rr, t, -1, 1}, {l, b, 1, -1}, {rr, b, -1, -1}}) {
        const ImVec2 pts[] = {{cx, cy + dy * k}, {cx, cy}, {cx + dx * k, cy}};
        dl->AddPolyline(pts, 3, ICON, ImDrawFlags_None, 1.4f);
    }
    if (minus) lv.zoom = std::clamp(lv.zoom * 0.85f, MIN_ZOOM, max_zoom);
    if (plus) lv.zoom = std::clamp(lv.zoom * 1.18f, MIN_ZOOM, max_zoom);
    if (fit) {
        lv.zoom = 1.0f;
        lv.pan = {};
    }
}

// The photo's name and, once its summary is here, its camera and exposure lines.
void info_box(const PhotoApp& app, const std::string& path, const Rect& r, const std::string& scale_line) {
    const std::string_view raw = file_name_of(path);
    const std::string name = is_valid_utf8(raw) ? std::string(raw) : std::string();
    const ExifSummary* summary = nullptr;
    if (auto it = app.exif().summaries.find(path); it != app.exif().summaries.end()) summary = &it->second;
    const std::string camera = camera_line(summary), exposure = exposure_line(summary);
    const ImVec2 s1 = measure_text(13.0f, name), s2 = measure_text(11.5f, camera), s3 = measure_text(11.5f, exposure);
    const ImVec2 s4 = measure_text(11.5f, scale_line);
    float height = s1.y + 10;
    if (!camera.empty()) height += s2.y + 4;
    if (!exposure.empty()) height += s3.y + 3;
    if (!scale_line.empty()) height += s4.y + 3;
    height += 10;
    const float width =
        std::max({s1.x, camera.empty() ? 0.0f : s2.x, exposure.empty() ? 0.0f : s3.x, scale_line.empty() ? 0.0f : s4.x}) +
        24;
    const ImVec2 a(r.min.x + EDGE, r.min.y + EDGE), b(a.x + width, a.y + height);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, rgb(0, 0, 0, 140), 6.0f);
    dl->AddRect(a, b, color::OUTLINE, 6.0f, 0, 1.0f);
    float y = a.y + 10;
    draw_text(dl, ImVec2(a.x + 12, y), 13.0f, color::PRIMARY, name);
    y += s1.y;
    if (!camera.empty()) {
        y += 4;
        draw_text(dl, ImVec2(a.x + 12, y), 11.5f, color::SECONDARY, camera);
        y += s2.y;
    }
    if (!exposure.empty()) {
        y += camera.empty() ? 4 : 3;
        draw_text(dl, ImVec2(a.x + 12, y), 11.5f, color::SECONDARY, exposure);
        y += s3.y;
    }
    // The file's size and the real scale it is shown at.
    if (!scale_line.empty()) draw_text(dl, ImVec2(a.x + 12, y + 3), 11.5f, color::SECONDARY, scale_line);
}

// "6000 × 4000 px · 100%": the file's size once known, and the real scale.
std::string scale_line(const std::optional<decoder::FullSize>& full, float real_scale) {
    std::string line;
    if (full)
        line = std::to_string(full->width) + std::string(txt::INFO_SIZE_TIMES) + std::to_string(full->height) +
               std::string(txt::INFO_SIZE_PX);
    if (real_scale > 0) {
        if (!line.empty()) line += txt::INFO_SCALE_SEPARATOR;
        char figure[16];
        std::snprintf(figure, sizeof figure, "%.0f", static_cast<double>(real_scale * 100.0f));
        line += std::string(figure) + std::string(txt::ZOOM_PERCENT);
    }
    return line;
}

// "Avant" in the bottom-left corner while the before view is held, on the information box's
// panel look.
void before_label(const Rect& r) {
    const ImVec2 s = measure_text(13.0f, txt::BEFORE_VIEW);
    const ImVec2 a(r.min.x + EDGE, r.max.y - EDGE - s.y - 12), b(a.x + s.x + 24, r.max.y - EDGE);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, rgb(0, 0, 0, 140), 6.0f);
    dl->AddRect(a, b, color::OUTLINE, 6.0f, 0, 1.0f);
    draw_text(dl, ImVec2(a.x + 12, a.y + 6), 13.0f, color::PRIMARY, txt::BEFORE_VIEW);
}

void centred_text(ImDrawList* dl, const Rect& r, float y, float size, std::string_view text) {
    const ImVec2 s = measure_text(size, text);
    draw_text(dl, ImVec2((r.min.x + r.max.x - s.x) / 2, y), size, color::SECONDARY, text);
}

}  // namespace

namespace {

// The image rectangle at whole screen pixels: at 1:1 each file pixel then lands on one screen
// pixel instead of being blended with its neighbour.
ImVec2 snapped(ImVec2 p) {
    const float cs = content_scale();
    return ImVec2(std::round(p.x * cs) / cs, std::round(p.y * cs) / cs);
}

// A photo comes in place of the one drawn last frame: its view starts at fit, or carries the
// previous photo's when the option keeps it.
void start_photo(LoupeView& lv, const std::string& path, bool crop_mode) {
    const int frame = ImGui::GetFrameCount();
    const bool carry = lv.keep_zoom && !crop_mode && lv.photo && lv.fit_photo == *lv.photo &&
                       lv.fit_frame >= frame - 1 && lv.fit.valid() && lv.zoom > MIN_ZOOM + 0.001f;
    lv.carried.reset();
    if (carry) {
        lv.carried = LoupeView::Carried{{lv.zoom, lv.pan}, lv.fit, std::nullopt};
    } else {
        lv.zoom = 1.0f;
        lv.pan = {};
    }
    lv.photo = path;
}

// The carried view laid on this photo's geometry `g`. Until the photo's full size is known, its
// full-resolution width is guessed from the previous photo's long side (right for a burst), and
// the view is carried again once it is known, unless the user moved it meanwhile.
void apply_carried(LoupeView& lv, const FitGeometry& g, bool size_known) {
    if (!lv.carried || !g.valid()) return;
    LoupeView::Carried& c = *lv.carried;
    if (c.applied && (c.applied->zoom != lv.zoom || !(c.applied->pan == lv.pan))) {
        lv.carried.reset();
        return;
    }
    FitGeometry to = g;
    if (!size_known) {
        const float long_px = std::max(c.from.source_w_px, c.from.source_w_px * c.from.fitted_h / c.from.fitted_w);
        to.source_w_px = g.fitted_w >= g.fitted_h ? long_px : long_px * g.fitted_w / g.fitted_h;
    }
    const ZoomPan v = carry_view(c.view, c.from, to);
    lv.zoom = v.zoom;
    lv.pan = v.pan;
    if (size_known) lv.carried.reset();
}

// Z: fit -> 1:1 about the pointer (the centre when it is not over the area), anything else -> fit.
void toggle_real_size(LoupeView& lv, const FitGeometry& g, const Rect& r, float max_zoom) {
    if (lv.zoom > MIN_ZOOM + 0.001f) {
        lv.zoom = 1.0f;
        lv.pan = {};
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    Point2 pointer{};
    if (ImGui::IsMousePosValid() && io.MousePos.x >= r.min.x && io.MousePos.x < r.max.x && io.MousePos.y >= r.min.y &&
        io.MousePos.y < r.max.y)
        pointer = Point2{io.MousePos.x - (r.min.x + r.max.x) / 2, io.MousePos.y - (r.min.y + r.max.y) / 2};
    const ZoomPan v =
        zoom_about({lv.zoom, lv.pan}, std::clamp(zoom_for_real_scale(g, 1.0f), MIN_ZOOM, max_zoom), pointer);
    lv.zoom = v.zoom;
    lv.pan = v.pan;
}

// The full-resolution tiles over the picture region on screen, wherever they have arrived;
// the rest stays the enlarged picture drawn under them.
void draw_tiles(ImDrawList* dl, PhotoApp& app, const std::string& path, const decoder::FullSize& full,
                const ShownRegion& region, ImVec2 image_min, ImVec2 image_max, const Rect& r) {
    LoupeView& lv = app.loupe;
    TileCache& tiles = app.images().tiles();
    const Point2 uv0{region.uv0.x, region.uv0.y}, uv1{region.uv1.x, region.uv1.y};
    const ViewInImage view = view_in_image({r.min.x, r.min.y}, {r.max.x, r.max.y}, {image_min.x, image_min.y},
                                           {image_max.x, image_max.y}, uv0, uv1, full.width, full.height);
    const std::vector<TileKey> keys = tiles_covering(view, full.width, full.height);
    tiles.want_tiles(path, full, keys);
    lv.tiles_wanted = keys.size();
    const float iw = image_max.x - image_min.x, ih = image_max.y - image_min.y;
    const float du = uv1.x - uv0.x, dv = uv1.y - uv0.y;
    const float fw = static_cast<float>(full.width), fh = static_cast<float>(full.height);
    // A tile may reach outside a crop: only the image rectangle shows.
    dl->PushClipRect(ImVec2(std::max(r.min.x, image_min.x), std::max(r.min.y, image_min.y)),
                     ImVec2(std::min(r.max.x, image_max.x), std::min(r.max.y, image_max.y)), true);
    for (const TileKey& k : keys) {
        const Texture* t = tiles.tile(path, k);
        if (!t) continue;
        const TileRect tr = tile_rect(full.width, full.height, k);
        const auto x_of = [&](uint32_t px) { return image_min.x + (static_cast<float>(px) / fw - uv0.x) / du * iw; };
        const auto y_of = [&](uint32_t px) { return image_min.y + (static_cast<float>(px) / fh - uv0.y) / dv * ih; };
        dl->AddImage(t->id, ImVec2(x_of(tr.x), y_of(tr.y)), ImVec2(x_of(tr.x + tr.width), y_of(tr.y + tr.height)));
        ++lv.tiles_drawn;
    }
    dl->PopClipRect();
}

}  // namespace

void draw_loupe(PhotoApp& app, const Rect& r) {
    // A window of its own: the grid's keeps its scroll position while the loupe is shown.
    begin_panel("##loupe", r, color::DARKEST, ImVec2(0, 0));
    LoupeView& lv = app.loupe;
    lv.shown_real_scale = 0.0f;
    lv.tiles_wanted = lv.tiles_drawn = 0;
    const std::optional<std::string> photo = app.current_photo();
    if (!photo) {
        lv.drawn = LoupeView::Drawn::nothing;
        lv.toggle_real_size = false;
        end_panel();
        return;
    }
    const std::string& path = *photo;
    const bool crop_mode = lv.crop.open;
    if (lv.photo != path) start_photo(lv, path, crop_mode);
    if (crop_mode) {
        lv.zoom = 1.0f;
        lv.pan = {};
        lv.carried.reset();
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ShownPicture shown = shown_picture(app, path, PictureUse::loupe);
    lv.drawn = !shown.texture  ? LoupeView::Drawn::nothing
               : shown.rendered ? LoupeView::Drawn::render
               : shown.preview  ? LoupeView::Drawn::preview
                                : LoupeView::Drawn::thumbnail;
    const ShownRegion region = shown_region(app, path, /*whole=*/crop_mode);
    TileCache& tiles = app.images().tiles();
    // The file's size comes with its preview; a job of its own only when the zoom needs it first.
    if (lv.toggle_real_size || lv.zoom > MIN_ZOOM + 0.001f || lv.carried) tiles.request_full_size(path);
    const std::optional<decoder::FullSize> full = tiles.full_size(path);

    // Where the picture goes, with the zoom and pan of this frame.
    ImVec2 image_min = r.min, image_max = r.min;
    FitGeometry g;
    float max_zoom = MAX_ZOOM;
    if (shown.texture) {
        const Texture& t = *shown.texture;
        const float du = region.uv1.x - region.uv0.x, dv = region.uv1.y - region.uv0.y;
        const float sw = static_cast<float>(t.width) * du, sh = static_cast<float>(t.height) * dv;
        const ImagePlacement at_fit = place_image(sw, sh, r.width(), r.height(), 1.0f, {});
        g.fitted_w = at_fit.width();
        g.fitted_h = at_fit.height();
        // Until the file's size is known, the picture drawn stands for it.
        g.source_w_px = full ? static_cast<float>(full->width) * du : sw;
        g.content_scale = content_scale();
        max_zoom = max_zoom_for(g);
        if (!crop_mode) {
            apply_carried(lv, g, full.has_value());
            if (lv.toggle_real_size) toggle_real_size(lv, g, r, max_zoom);
        }
        const ImagePlacement p = place_fitted(g.fitted_w, g.fitted_h, r.width(), r.height(), lv.zoom, max_zoom, lv.pan);
        lv.zoom = std::clamp(lv.zoom, MIN_ZOOM, max_zoom);
        lv.pan = p.pan;
        if (lv.carried) lv.carried->applied = ZoomPan{lv.zoom, lv.pan};
        image_min = snapped(ImVec2(r.min.x + p.min.x, r.min.y + p.min.y));
        image_max = ImVec2(image_min.x + p.width(), image_min.y + p.height());
        if (g.valid()) lv.shown_real_scale = real_scale(g, lv.zoom);
        lv.fit = g;
        lv.fit_photo = path;
        lv.fit_frame = ImGui::GetFrameCount();
        dl->PushClipRect(r.min, r.max, true);
        dl->AddImage(t.id, image_min, image_max, region.uv0, region.uv1);
        // The file's own pixels once the picture drawn has fewer than the screen shows; not over
        // a develop render, whose adjustments they do not carry.
        if (full && !shown.rendered && !crop_mode &&
            needs_full_resolution(g, lv.zoom,
                                  static_cast<float>(decoder::fit_within(full->width, full->height,
                                                                         decoder::PREVIEW_MAX_SIDE).width) * du))
            draw_tiles(dl, app, path, *full, region, image_min, image_max, r);
        // The analyses describe the whole picture: laid over a crop they would not match it.
        if (!region.cropped) draw_overlays(dl, app, path, image_min, image_max, r);
        dl->PopClipRect();
    } else {
        centred_text(dl, r, (r.min.y + r.max.y - measure_text(13.0f, txt::LOADING).y) / 2, 13.0f, txt::LOADING);
    }
    lv.toggle_real_size = false;
    if (!shown.rendered && !app.images().preview_textures().contains(path)) {
        const bool failed = app.images().caches().preview_failures.count(path) != 0;
        centred_text(dl, r, r.max.y - 40, text_size::BODY, failed ? txt::PREVIEW_UNREADABLE : txt::LOADING_PREVIEW);
    }

    // Items first, so that they take the pointer before the picture's own area below.
    if (crop_mode) {
        if (shown.texture) draw_crop_tool(app, image_min, image_max, r);
    } else {
        info_box(app, path, r, scale_line(full, lv.shown_real_scale));
        zoom_bar(app, r, max_zoom);
        draw_decision_marks(dl, app, path, ImVec2(r.min.x + EDGE, r.max.y - EDGE));
    }
    if (app.develop().state().showing_before) before_label(r);
    bool* flags[] = {&lv.show_blur, &lv.show_highlights, &lv.show_shadows};
    for (int i = 0; i < 3; ++i) {
        const ImVec2 pos(r.max.x - EDGE - TOGGLE_WIDTH, r.min.y + EDGE + TOGGLE_PITCH * static_cast<float>(i));
        if (toggle(TOGGLE_IDS[i], pos, txt::LOUPE_TOGGLES[i], TOGGLE_MARKS[i], *flags[i])) *flags[i] = !*flags[i];
    }

    // The picture's area: wheel, drag, click and double click.
    ImGui::SetCursorScreenPos(r.min);
    ImGui::InvisibleButton("##loupe_area", ImVec2(std::max(1.0f, r.width()), std::max(1.0f, r.height())));
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const bool pressed = ImGui::IsItemActivated();
    const bool released = ImGui::IsItemDeactivated();
    const ImGuiIO& io = ImGui::GetIO();
    if (crop_mode) {
        if (shown.texture) crop_pointer(app, image_min, image_max, pressed, active, io.MouseDelta);
    } else {
        const ImVec2 c((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
        const Point2 pointer = ImGui::IsMousePosValid() ? Point2{io.MousePos.x - c.x, io.MousePos.y - c.y} : Point2{};
        const bool at_fit = lv.zoom <= MIN_ZOOM + 0.001f;
        if (pressed) lv.double_press = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        zoom_and_pan_with_pointer(lv, hovered, active, pressed, pointer, max_zoom);
        // A click (not a drag) on the picture shown at fit zooms to 1:1 there; the second press
        // of a double click went back to fit, and its release must not zoom in again.
        const bool on_picture = io.MousePos.x >= image_min.x && io.MousePos.x <= image_max.x &&
                                io.MousePos.y >= image_min.y && io.MousePos.y <= image_max.y;
        if (released && at_fit && !lv.double_press && on_picture && g.valid() &&
            io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold) {
            const ZoomPan v =
                zoom_about({lv.zoom, lv.pan}, std::clamp(zoom_for_real_scale(g, 1.0f), MIN_ZOOM, max_zoom), pointer);
            lv.zoom = v.zoom;
            lv.pan = v.pan;
        }
        if (released) lv.double_press = false;
    }
    end_panel();
}

void zoom_and_pan_with_pointer(LoupeView& lv, bool hovered, bool active, bool pressed,
                               std::optional<Point2> wheel_pointer, float max_zoom) {
    const ImGuiIO& io = ImGui::GetIO();
    if (hovered && io.MouseWheel != 0.0f) {
        const float points = io.MouseWheel * WHEEL_POINTS_PER_NOTCH;
        const float old_zoom = std::clamp(lv.zoom, MIN_ZOOM, max_zoom);
        const float zoom = std::clamp(old_zoom * std::exp(0.005f * points), MIN_ZOOM, max_zoom);
        if (std::fabs(zoom - old_zoom) > 1.1920929e-7f) {
            const ZoomPan zp = zoom_about({old_zoom, lv.pan}, zoom, wheel_pointer.value_or(Point2{}));
            lv.zoom = zp.zoom;
            if (wheel_pointer) lv.pan = zp.pan;
        }
    }
    if (active && !pressed && lv.zoom > 1.001f) {
        lv.pan.x += io.MouseDelta.x;
        lv.pan.y += io.MouseDelta.y;
    }
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        lv.zoom = 1.0f;
        lv.pan = {};
    }
}

}  // namespace tessaron::ui
