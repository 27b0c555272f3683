#pragma once
// Which picture of a photo is drawn: the one function every view that shows a photo asks (the
// loupe, the comparison slots, the filmstrip, the inspector's adjusted picture). The grid's cards
// show the adjusted thumbnail or the thumbnail themselves (the card draws its own placeholders).
#include <string>

#include "app/ui/textures.h"

namespace tessaron {

class PhotoApp;

// Who draws the picture; each wants its own best-first order.
//   loupe:      adjusted photos their render (full with the current values, else quick, else an
//               older full one), except while the before view is held; the preview; the
//               thumbnail.
//   comparison: adjusted photos their render as the loupe's, else their adjusted thumbnail; the
//               preview; the thumbnail.
//   filmstrip:  adjusted photos their adjusted thumbnail; the thumbnail (no previews: the strip
//               is small and shows many photos).
//   inspector:  the adjusted picture beside the sliders while the grid is shown: the quick render
//               made with the current values, else any quick render, else any full render, else
//               the preview, else the thumbnail.
enum class PictureUse { loupe, comparison, filmstrip, inspector };

struct ShownPicture {
    const Texture* texture = nullptr;  // null when none is there yet
    bool rendered = false;             // an adjusted render, or an adjusted thumbnail
    bool preview = false;              // the photo's preview
    // The inspector's order reached the preview and the photo has none: the caller asks for it
    // (the inspector shows the photo at once, without the loupe's rest).
    bool wants_preview = false;
};

// The picture `use` draws for the photo at `path`. Quick renders and adjusted thumbnails are made
// or asked for on the way, and a preview looked up counts as used, as drawing it does.
ShownPicture shown_picture(PhotoApp& app, const std::string& path, PictureUse use);

}  // namespace tessaron
