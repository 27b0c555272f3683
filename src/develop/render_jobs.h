#pragma once
// The background half of the full render: what a thread-pool job does with its inputs and the one
// message it sends back. It always produces an answer, failure included, so that the frame loop
// can clear its in-flight flag; a job that said nothing on failure would leave the photo waiting
// for good.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/image.h"
#include "common/result.h"
#include "develop/adjust_params.h"
#include "develop/parallel_rows.h"

namespace tessaron {

// Decodes a photo's preview into texture-ready pixels (the app passes the loupe's preview loader);
// used when the job was given no pixels.
using PreviewLoader = std::function<Result<RgbaImage>(const std::string& path)>;

struct FullRenderJob {
    std::string path;
    AdjustParams values;
    std::shared_ptr<const RgbaImage> preview;  // the shared preview pixels, or null
    uint64_t ticket = 0;                       // from the scheduler, handed back unchanged
};

struct FullRenderResult {
    std::string path;
    AdjustParams values;
    uint64_t ticket = 0;
    Result<RgbaImage> image = make_error("not rendered");
};

// The preview (given, else loaded with `load`) rendered with the job's values. Never throws: a
// failed load keeps its error text and a failure inside the rendering becomes
// "panic during render".
FullRenderResult run_full_render(const FullRenderJob& job, const PreviewLoader& load,
                                 const Parallelism& parallelism = {});

}  // namespace tessaron
