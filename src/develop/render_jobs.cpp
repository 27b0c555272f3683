#include "develop/render_jobs.h"

#include <exception>
#include <utility>

#include "common/check.h"
#include "develop/adjustments.h"

namespace tessaron {

namespace {

constexpr const char* PANIC_TEXT = "panic during render";

// Called inside a catch block. A failed internal check has already reported itself; any other
// exception is reported here the same way (internal_failure reports, then throws), so that it
// reaches the crash report too.
void report_escaped(const std::string& path) noexcept {
    try {
        throw;
    } catch (const InternalError&) {
    } catch (const std::exception& e) {
        try {
            internal_failure(std::string("render of ") + path + ": " + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            internal_failure("render of " + path + ": unknown exception");
        } catch (...) {
        }
    }
}

// The given pixels, else the loaded ones; the pointer is null with the error text set on failure.
std::shared_ptr<const RgbaImage> preview_for(const std::shared_ptr<const RgbaImage>& given,
                                             const std::string& path, const PreviewLoader& load,
                                             std::string& error) {
    if (given) return given;
    if (!load) {
        error = "no preview to render";
        return nullptr;
    }
    Result<RgbaImage> loaded = load(path);
    if (!loaded.ok()) {
        error = loaded.error();
        return nullptr;
    }
    return std::make_shared<const RgbaImage>(std::move(loaded).value());
}

Result<RgbaImage> rendered(const RgbaImage& preview, const AdjustParams& values, const Parallelism& parallelism) {
    RgbaImage image = apply_adjustments(preview, values, parallelism);
    if (image.pixels.size() != preview.pixels.size() || image.pixels.empty())
        return make_error("the preview has no pixels to render");
    return image;
}

}  // namespace

FullRenderResult run_full_render(const FullRenderJob& job, const PreviewLoader& load,
                                 const Parallelism& parallelism) {
    FullRenderResult result{job.path, job.values, job.ticket};
    try {
        std::string error;
        const auto preview = preview_for(job.preview, job.path, load, error);
        result.image = preview ? rendered(*preview, job.values, parallelism) : Result<RgbaImage>(make_error(error));
    } catch (...) {
        // Whatever went wrong, the frame loop must hear back.
        report_escaped(job.path);
        result.image = make_error(PANIC_TEXT);
    }
    return result;
}

}  // namespace tessaron
