// The loupe: one photo as large as the central area allows, zoomed and panned with the pointer,
// with its zoom bar, the overlay toggles, the information box and, in crop mode, the crop tool.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/panels/loupe_shared.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/decision_marks.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "common/path_names.h"
#include "common/utf8.h"
#include "develop/crop_geometry.h"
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

// The zoom bar, bottom right: −, the zoom in percent, +, fit.
void zoom_bar(PhotoApp& app, const Rect& r) {
    LoupeView& lv = app.loupe;
    char label[16];
    std::snprintf(label, sizeof label, "%3.0f", static_cast<double>(lv.zoom * 100.0f));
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
    if (minus) lv.zoom = clamp_zoom(lv.zoom * 0.85f);
    if (plus) lv.zoom = clamp_zoom(lv.zoom * 1.18f);
    if (fit) {
        lv.zoom = 1.0f;
        lv.pan = {};
    }
}

// The photo's name and, once its summary is here, its camera and exposure lines.
void info_box(const PhotoApp& app, const std::string& path, const Rect& r) {
    const std::string_view raw = file_name_of(path);
    const std::string name = is_valid_utf8(raw) ? std::string(raw) : std::string();
    const ExifSummary* summary = nullptr;
    if (auto it = app.exif().summaries.find(path); it != app.exif().summaries.end()) summary = &it->second;
    const std::string camera = camera_line(summary), exposure = exposure_line(summary);
    const ImVec2 s1 = measure_text(13.0f, name), s2 = measure_text(11.5f, camera), s3 = measure_text(11.5f, exposure);
    float height = s1.y + 10;
    if (!camera.empty()) height += s2.y + 4;
    if (!exposure.empty()) height += s3.y + 3;
    height += 10;
    const float width = std::max({s1.x, camera.empty() ? 0.0f : s2.x, exposure.empty() ? 0.0f : s3.x}) + 24;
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
    }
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

void draw_loupe(PhotoApp& app, const Rect& r) {
    // A window of its own: the grid's keeps its scroll position while the loupe is shown.
    begin_panel("##loupe", r, color::DARKEST, ImVec2(0, 0));
    const std::optional<std::string> photo = app.current_photo();
    if (!photo) {
        app.loupe.drawn = LoupeView::Drawn::nothing;
        end_panel();
        return;
    }
    const std::string& path = *photo;
    LoupeView& lv = app.loupe;
    if (lv.photo != path) {
        lv.photo = path;
        lv.zoom = 1.0f;
        lv.pan = {};
    }
    const bool crop_mode = app.loupe.crop.open;
    if (crop_mode) {
        lv.zoom = 1.0f;
        lv.pan = {};
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ShownPicture shown = shown_picture(app, path, PictureUse::loupe);
    lv.drawn = !shown.texture  ? LoupeView::Drawn::nothing
               : shown.rendered ? LoupeView::Drawn::render
               : shown.preview  ? LoupeView::Drawn::preview
                                : LoupeView::Drawn::thumbnail;
    const ShownRegion region = shown_region(app, path, /*whole=*/crop_mode);

    // Where the picture goes, with the zoom and pan of this frame.
    ImVec2 image_min = r.min, image_max = r.min;
    if (shown.texture) {
        const Texture& t = *shown.texture;
        const float sw = static_cast<float>(t.width) * (region.uv1.x - region.uv0.x);
        const float sh = static_cast<float>(t.height) * (region.uv1.y - region.uv0.y);
        const ImagePlacement p = place_image(sw, sh, r.width(), r.height(), lv.zoom, lv.pan);
        lv.pan = p.pan;
        image_min = ImVec2(r.min.x + p.min.x, r.min.y + p.min.y);
        image_max = ImVec2(r.min.x + p.max.x, r.min.y + p.max.y);
        dl->PushClipRect(r.min, r.max, true);
        dl->AddImage(t.id, image_min, image_max, region.uv0, region.uv1);
        // The analyses describe the whole picture: laid over a crop they would not match it.
        if (!region.cropped) draw_overlays(dl, app, path, image_min, image_max, r);
        dl->PopClipRect();
    } else {
        centred_text(dl, r, (r.min.y + r.max.y - measure_text(13.0f, txt::LOADING).y) / 2, 13.0f, txt::LOADING);
    }
    if (!shown.rendered && !app.images().preview_textures().contains(path)) {
        const bool failed = app.images().caches().preview_failures.count(path) != 0;
        centred_text(dl, r, r.max.y - 40, text_size::BODY, failed ? txt::PREVIEW_UNREADABLE : txt::LOADING_PREVIEW);
    }

    // Items first, so that they take the pointer before the picture's own area below.
    if (crop_mode) {
        if (shown.texture) draw_crop_tool(app, image_min, image_max, r);
    } else {
        info_box(app, path, r);
        zoom_bar(app, r);
        draw_decision_marks(dl, app, path, ImVec2(r.min.x + EDGE, r.max.y - EDGE));
    }
    if (app.develop().state().showing_before) before_label(r);
    bool* flags[] = {&lv.show_blur, &lv.show_highlights, &lv.show_shadows};
    for (int i = 0; i < 3; ++i) {
        const ImVec2 pos(r.max.x - EDGE - TOGGLE_WIDTH, r.min.y + EDGE + TOGGLE_PITCH * static_cast<float>(i));
        if (toggle(TOGGLE_IDS[i], pos, txt::LOUPE_TOGGLES[i], TOGGLE_MARKS[i], *flags[i])) *flags[i] = !*flags[i];
    }

    // The picture's area: wheel, drag and double click.
    ImGui::SetCursorScreenPos(r.min);
    ImGui::InvisibleButton("##loupe_area", ImVec2(std::max(1.0f, r.width()), std::max(1.0f, r.height())));
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const bool pressed = ImGui::IsItemActivated();
    const ImGuiIO& io = ImGui::GetIO();
    if (crop_mode) {
        if (shown.texture) crop_pointer(app, image_min, image_max, pressed, active, io.MouseDelta);
    } else {
        const ImVec2 c((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
        const Point2 pointer = ImGui::IsMousePosValid() ? Point2{io.MousePos.x - c.x, io.MousePos.y - c.y} : Point2{};
        zoom_and_pan_with_pointer(lv, hovered, active, pressed, pointer);
    }
    end_panel();
}

void zoom_and_pan_with_pointer(LoupeView& lv, bool hovered, bool active, bool pressed,
                               std::optional<Point2> wheel_pointer) {
    const ImGuiIO& io = ImGui::GetIO();
    if (hovered && io.MouseWheel != 0.0f) {
        const float points = io.MouseWheel * WHEEL_POINTS_PER_NOTCH;
        if (wheel_pointer) {
            const ZoomPan zp = wheel_zoom({lv.zoom, lv.pan}, points, *wheel_pointer);
            lv.zoom = zp.zoom;
            lv.pan = zp.pan;
        } else {
            lv.zoom = wheel_zoom({lv.zoom, lv.pan}, points, Point2{}).zoom;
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
