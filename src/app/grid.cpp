// The thumbnail grid.
#include "app/palette.h"
#include "app/panels.h"
#include "app/photo_app.h"

namespace tessaron::ui {

// Lays the visible list out row by row and submits only the rows the clipper asks for. While
// drawing, it gathers the lowest and highest index submitted, and passes that span to
// set_visible_range once the loop is over.
void draw_grid(PhotoApp& app, const Rect& r) {
    begin_panel("##central", r, color::DARKEST, ImVec2(8, 8), /*scroll=*/true);
    const float size = app.thumb_size;
    const float avail = ImGui::GetContentRegionAvail().x;
    // Each cell counts with its 8-pixel gap: 1000 pixels at size 160 give 1000 / 168, so 5
    // columns. The minimum of 1 also keeps the row division below from dividing by zero.
    const size_t columns = std::max<size_t>(1, static_cast<size_t>(avail / (size + 8)));
    const size_t rows = (app.visible.size() + columns - 1) / columns;
    const float row_h = size + 28 + ImGui::GetStyle().ItemSpacing.y;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows), row_h);
    // SIZE_MAX means no cell was submitted, as with an empty list; no range is then reported.
    size_t first = SIZE_MAX, last = 0;
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            for (size_t c = 0; c < columns; ++c) {
                const size_t i = static_cast<size_t>(row) * columns + c;
                if (i >= app.visible.size()) break;
                first = std::min(first, i);
                last = std::max(last, i);
                if (c) ImGui::SameLine(0, 8);
                // Taken before the button, which is what advances the layout; draw-list shapes
                // leave the cursor where it is.
                const ImVec2 p = ImGui::GetCursorScreenPos();
                ImDrawList* dl = ImGui::GetWindowDrawList();
                dl->AddRectFilled(p, ImVec2(p.x + size, p.y + size), color::PANEL, 5.0f);
                auto it = app.thumb_textures.find(app.visible[i]);
                if (it != app.thumb_textures.end() && it->second.width && it->second.height) {
                    // The smaller ratio fits both sides: 300x200 in a 150 cell gives 0.5, so
                    // 150x100 with 25 pixels above and below.
                    const float s = std::min(size / static_cast<float>(it->second.width), size / static_cast<float>(it->second.height));
                    const float w = static_cast<float>(it->second.width) * s, h = static_cast<float>(it->second.height) * s;
                    const ImVec2 a(p.x + (size - w) / 2, p.y + (size - h) / 2);
                    dl->AddImage(it->second.id, a, ImVec2(a.x + w, a.y + h));
                } else if (app.thumb_errors.count(app.visible[i])) {
                    dl->AddRectFilled(p, ImVec2(p.x + size, p.y + size), color::FAILED_CARD, 5.0f);
                }
                // Every cell shares the "##cell" label, so the index keeps their ids apart.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::InvisibleButton("##cell", ImVec2(size, size + 26))) app.selection = i;
                ImGui::PopID();
            }
        }
    }
    // The end is exclusive, hence the + 1.
    if (first != SIZE_MAX) app.set_visible_range(first, last + 1);
    end_panel();
}

// Without a current photo or a usable preview texture, only the empty panel is drawn.
void draw_loupe(PhotoApp& app, const Rect& r) {
    begin_panel("##central", r, color::DARKEST, ImVec2(0, 0));
    if (auto p = app.current_photo()) {
        if (const Texture* t = app.preview_texture_for_drawing(*p); t && t->width && t->height) {
            const float s = std::min(r.width() / static_cast<float>(t->width), r.height() / static_cast<float>(t->height));
            const float w = static_cast<float>(t->width) * s, h = static_cast<float>(t->height) * s;
            const ImVec2 a(r.min.x + (r.width() - w) / 2, r.min.y + (r.height() - h) / 2);
            ImGui::GetWindowDrawList()->AddImage(t->id, a, ImVec2(a.x + w, a.y + h));
        }
    }
    // Outside both tests, so that the panel begun above is closed on every path.
    end_panel();
}

}  // namespace tessaron::ui
