#pragma once
// The histogram of what the photo looks like with its edits: its preview cropped and adjusted.
// GUI-free; DevelopRenders runs it on the pool.
#include <optional>

#include "common/image.h"
#include "develop/adjust_params.h"
#include "develop/histogram.h"

namespace tessaron {

// compute_histogram of `preview` cropped to `crop` (whole pixels as the export cuts them; none,
// or one that cannot be shown, is the whole picture) and then adjusted with `values`. Only the
// pixels the histogram samples are adjusted: the pixel operation works on each pixel alone, so
// the result is the same as adjusting the whole crop first, for a fraction of the work.
Histogram adjusted_histogram(const RgbaImage& preview, const AdjustParams& values,
                             const std::optional<CropRect>& crop);

}  // namespace tessaron
