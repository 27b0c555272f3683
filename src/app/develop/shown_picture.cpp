// The one choice of the picture a photo shows (see shown_picture.h for each view's order).
#include "app/develop/shown_picture.h"

#include "app/develop/develop_renders.h"
#include "app/photo_app.h"

namespace tessaron {

namespace {

const Texture* usable(const Texture* t) { return t && *t && t->width && t->height ? t : nullptr; }

const Texture* thumbnail(const PhotoApp& app, const std::string& path) {
    auto it = app.images().caches().thumb_textures.find(path);
    return it != app.images().caches().thumb_textures.end() ? &it->second : nullptr;
}

// An adjusted photo's render: full with the current values, quick, or an older full one.
const Texture* adjusted_render(PhotoApp& app, const std::string& path, const AdjustParams& values) {
    const auto& full = app.develop().state().full_renders;
    auto f = full.find(path);
    if (f != full.end() && f->second.values == values)
        if (const Texture* t = usable(&f->second.texture)) return t;
    if (const Texture* t = usable(app.develop().quick_render(path))) return t;
    if (f != full.end()) return usable(&f->second.texture);
    return nullptr;
}

// The inspector's order keeps showing the last render while the values move: a stale quick or
// full render is closer to the truth than the plain preview. The first texture found is the one
// shown, drawable or not.
ShownPicture inspector_picture(PhotoApp& app, const std::string& path) {
    DevelopRenders& develop = app.develop();
    ShownPicture out;
    const Texture* shown = develop.quick_render(path, /*trust_full=*/false);
    if (!shown)
        if (auto q = develop.state().quick_renders.find(path); q != develop.state().quick_renders.end())
            shown = &q->second.texture;
    if (shown) out.rendered = true;
    if (!shown) {
        out.wants_preview = !app.images().preview_textures().contains(path);
        if (auto f = develop.state().full_renders.find(path); f != develop.state().full_renders.end()) {
            shown = &f->second.texture;
            out.rendered = true;
        }
    }
    if (!shown && app.images().preview_textures().contains(path)) {
        shown = app.images().preview_texture_for_drawing(path);
        out.preview = shown != nullptr;
    }
    if (!shown) shown = thumbnail(app, path);
    out.texture = usable(shown);
    if (!out.texture) out.rendered = out.preview = false;
    return out;
}

}  // namespace

ShownPicture shown_picture(PhotoApp& app, const std::string& path, PictureUse use) {
    if (use == PictureUse::inspector) return inspector_picture(app, path);
    const bool with_previews = use != PictureUse::filmstrip;
    // The loupe's before view: the photo as it is, without its adjustments.
    const bool before = use == PictureUse::loupe && app.develop().state().showing_before;
    const AdjustParams values = before ? AdjustParams{} : app.adjustments_of(path);
    if (!values.is_zero()) {
        if (with_previews)
            if (const Texture* t = adjusted_render(app, path, values)) return {t, true};
        if (use != PictureUse::loupe)
            if (const Texture* t = usable(app.develop().adjusted_thumbnail(path))) return {t, true};
    }
    if (with_previews)
        if (const Texture* t = usable(app.images().preview_texture_for_drawing(path))) return {t, false, true};
    return {usable(thumbnail(app, path)), false, false};
}

}  // namespace tessaron
