#pragma once
// How much image memory the window keeps and how fast it takes images in: thumbnails, previews
// and develop renders share one texture budget. PhotoApp derives from this, so the limits read
// as PhotoApp::THUMB_WINDOW and so on.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tessaron {

struct ImageLimits {
    static constexpr size_t THUMBS_PER_FRAME = 32;         // thumbnail textures made a frame
    static constexpr size_t THUMB_RESULTS_PER_FRAME = 4096; // thumbnail results taken in a frame
    // All textures together (thumbnails, previews, renders) stay within this many bytes. The
    // thumbnails may take all but the reserve, which keeps the loupe's photo and its four
    // neighbours (5 previews of 2400 × 1600). With a software renderer these are process memory.
    static constexpr size_t TEXTURE_BUDGET_BYTES = size_t{176} << 20;
    static constexpr size_t PREVIEW_RESERVE_BYTES = size_t{80} << 20;
    static constexpr size_t THUMB_TEXTURE_BYTES = TEXTURE_BUDGET_BYTES - PREVIEW_RESERVE_BYTES;
    // The develop renders take at most DevelopRenders::RENDER_TEXTURE_BYTES of the previews' share.
    // Thumbnails kept as textures: the photos on screen and those around them, this many in all
    // (3:2 thumbnails of 384 × 256 fill THUMB_TEXTURE_BYTES; square ones far from the screen may
    // find no room).
    static constexpr size_t THUMB_WINDOW = 240;
    // The shown photo's preview is decoded once it has stayed shown this long, so that quick key
    // presses cost thumbnail draws and not decodes; a failed preview is tried again at most this
    // often.
    static constexpr std::chrono::milliseconds PREVIEW_REST{150};
    static constexpr std::chrono::milliseconds PREVIEW_RETRY{2000};
    static constexpr size_t PREVIEW_PIXEL_CAPACITY = 3;
    static constexpr uint32_t PREVIEW_SMALL_SIDE = 400;
};

}  // namespace tessaron
