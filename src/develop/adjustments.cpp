#include "develop/adjustments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The pixel loops below work on short planar float arrays (one per channel) so that the compiler
// vectorises every step; the file is built with -O3 for that. Each loop keeps the operations and
// their order exactly as in the per-pixel formula, so the result is the formula's, not an
// approximation of it.

// On x86-64 Linux the pixel loop is also built for AVX2 (eight floats a vector instead of four),
// chosen at load time on processors that have it; the same operations in the same order, so the
// same result. Elsewhere (ARM64 has its four-wide vectors as standard) it is built once.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define TESSARON_PIXEL_LOOP_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSARON_PIXEL_LOOP_CLONES
#endif

namespace tessaron {

namespace {

// Pixels per block: three float arrays of this length stay in the first-level cache.
constexpr size_t BLOCK = 256;
// Rows per part when a render is shared between threads.
constexpr size_t ROWS_PER_PART = 32;
// Below this, a factor counts as 1 (the float epsilon): the mapping would change nothing.
constexpr float FACTOR_EPSILON = 1.1920929e-7f;

// Branch-free forms the vectoriser turns into single min and max instructions.
// at_least gives `lo` for a NaN `x`; clamp01 keeps a NaN (both as the plain formula would).
inline float at_least(float x, float lo) { return x > lo ? x : lo; }
inline float at_most(float x, float hi) { return x < hi ? x : hi; }
inline float clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }

// The sRGB transfer function and its inverse. The encoding is continued above 1 (and is odd
// below 0) so that an exposure past white keeps growing instead of stopping at 255.
double srgb_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgb_encoded(double l) {
    if (std::isnan(l)) return l;
    if (l <= 0.0031308) return l * 12.92;
    return 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

// Everything that depends only on the values, worked out once per render.
struct Coefficients {
    // Exposure acts on linear light: each 8-bit input value is decoded from the sRGB transfer,
    // multiplied by 2^brightness and encoded again (the curve continued above 1, so later steps
    // still see how far past white a value went). The result depends on the byte alone, so it is
    // one table of 256 values per render.
    bool exposure = false;
    std::array<float, 256> exposed{};
    float warm_r = 1, warm_g = 1, warm_b = 1;  // temperature factors
    float tint_g = 1;
    // Amounts in 8-bit units; each step runs only when its value is not 0.
    float highlights = 0, shadows = 0, whites = 0, blacks = 0;
    bool has_highlights = false, has_shadows = false, has_whites = false, has_blacks = false;
    bool contrast = false;
    float contrast_f = 1;
    bool clarity = false;
    float clarity_k = 0;
    bool texture = false;
    float texture_k = 0;
    bool dehaze = false;
    float dehaze_f = 1;
    bool saturation = false;
    float saturation_f = 1;
    bool vibrance = false;
    float vibrance_k = 0;
};

Coefficients coefficients_of(const AdjustParams& p) {
    Coefficients c;
    const float h = p.highlights / 100.0f, s = p.shadows / 100.0f, w = p.whites / 100.0f,
                k = p.blacks / 100.0f, con = p.contrast / 100.0f, t = p.temperature / 100.0f,
                n = p.tint / 100.0f, v = p.vibrance / 100.0f, sa = p.saturation / 100.0f,
                tx = p.texture / 100.0f, cl = p.clarity / 100.0f, dh = p.dehaze / 100.0f;
    c.exposure = p.brightness != 0;  // a NaN runs the step too, and spoils the pixels as before
    if (c.exposure) {
        const double gain = std::exp2(static_cast<double>(p.brightness));
        for (int v = 0; v < 256; ++v)
            c.exposed[v] = static_cast<float>(255.0 * srgb_encoded(srgb_linear(v / 255.0) * gain));
    }
    c.warm_r = 1.0f + 0.3f * t;
    c.warm_g = 1.0f + 0.05f * t;
    c.tint_g = 1.0f + 0.1f * n;
    c.warm_b = 1.0f - 0.3f * t;
    // A NaN value is not 0, so its step runs (and spoils the pixels, which then come out 0).
    c.highlights = h * 60.0f, c.has_highlights = h != 0;
    c.shadows = s * 60.0f, c.has_shadows = s != 0;
    c.whites = w * 40.0f, c.has_whites = w != 0;
    c.blacks = k * 40.0f, c.has_blacks = k != 0;
    c.contrast_f = 1.0f + 0.9f * con;
    c.contrast = std::fabs(c.contrast_f - 1.0f) > FACTOR_EPSILON;
    c.clarity = cl != 0;
    c.clarity_k = 1.5f * cl;
    c.texture = tx != 0;
    c.texture_k = 0.5f * tx;
    c.dehaze = dh != 0;
    c.dehaze_f = 1.0f + 0.6f * dh;
    c.saturation_f = 1.0f + sa;
    c.saturation = std::fabs(c.saturation_f - 1.0f) > FACTOR_EPSILON;
    c.vibrance = v != 0;
    c.vibrance_k = 0.8f * v;
    return c;
}

// (x − 128) × f + 128 on all three channels.
inline void around_mid_grey(float* __restrict r, float* __restrict g, float* __restrict b, size_t n, float f) {
    for (size_t i = 0; i < n; ++i) {
        r[i] = (r[i] - 128.0f) * f + 128.0f;
        g[i] = (g[i] - 128.0f) * f + 128.0f;
        b[i] = (b[i] - 128.0f) * f + 128.0f;
    }
}

// The same mapping with a factor that grows toward the mid-tones: 1 + k × (1 − (2L − 1)²), never
// below 0. L is the luma of the photo's own pixel (`source_luma`, 0..1), not of the pixel as the
// earlier steps left it: the factor of a pixel then stays the same while exposure or a tone slider
// brightens it, so a brighter setting never gives a darker channel. Weighted by the brightened
// luma, a tinted near-white lost up to 25 levels as it neared white (the factor fell back to 1
// faster than the channel rose), and past white the factor turned negative and threw it to black.
// The floor at 0 keeps a strong negative setting from inverting the mid-tones (it flattens them).
inline void mid_tone_contrast(float* __restrict r, float* __restrict g, float* __restrict b, size_t n, float k,
                              const float* __restrict source_luma) {
    for (size_t i = 0; i < n; ++i) {
        const float d = 2.0f * source_luma[i] - 1.0f;
        const float raw = 1.0f + k * (1.0f - d * d);
        const float f = raw < 0.0f ? 0.0f : raw;  // a NaN stays NaN and spoils the pixel, as elsewhere
        r[i] = (r[i] - 128.0f) * f + 128.0f;
        g[i] = (g[i] - 128.0f) * f + 128.0f;
        b[i] = (b[i] - 128.0f) * f + 128.0f;
    }
}

// Y + (x − Y) × f, the luma kept.
inline void saturate(float* __restrict r, float* __restrict g, float* __restrict b, size_t n, float f) {
    for (size_t i = 0; i < n; ++i) {
        const float y = 0.3f * r[i] + 0.59f * g[i] + 0.11f * b[i];
        r[i] = y + (r[i] - y) * f;
        g[i] = y + (g[i] - y) * f;
        b[i] = y + (b[i] - y) * f;
    }
}

// Clamping to 0..255 then truncation; NaN becomes 0 (its comparisons are false), so the
// conversion never sees a value out of range.
inline uint8_t to_byte(float x) { return static_cast<uint8_t>(static_cast<int32_t>(at_most(at_least(x, 0.0f), 255.0f))); }

TESSARON_PIXEL_LOOP_CLONES
void adjust_span(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t count, const Coefficients& c) {
    alignas(64) float r[BLOCK], g[BLOCK], b[BLOCK], d[BLOCK], source_luma[BLOCK];
    for (size_t start = 0; start < count; start += BLOCK) {
        const size_t n = std::min(BLOCK, count - start);
        const uint8_t* in = src + 4 * start;
        uint8_t* out = dst + 4 * start;

        if (c.clarity || c.texture)
            for (size_t i = 0; i < n; ++i)
                source_luma[i] = (0.3f * in[4 * i] + 0.59f * in[4 * i + 1] + 0.11f * in[4 * i + 2]) / 255.0f;

        // Exposure and white balance.
        const float wr = c.warm_r, wg = c.warm_g, wb = c.warm_b, tg = c.tint_g;
        if (c.exposure) {
            const float* x = c.exposed.data();
            for (size_t i = 0; i < n; ++i) {
                r[i] = x[in[4 * i]] * wr;
                g[i] = x[in[4 * i + 1]] * wg * tg;
                b[i] = x[in[4 * i + 2]] * wb;
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                r[i] = static_cast<float>(in[4 * i]) * wr;
                g[i] = static_cast<float>(in[4 * i + 1]) * wg * tg;
                b[i] = static_cast<float>(in[4 * i + 2]) * wb;
            }
        }

        // The four tone ranges, all weighted by the brightness after exposure.
        if (c.has_highlights || c.has_shadows || c.has_whites || c.has_blacks) {
            for (size_t i = 0; i < n; ++i) d[i] = (0.3f * r[i] + 0.59f * g[i] + 0.11f * b[i]) / 255.0f;
            if (c.has_highlights) {
                const float amount = c.highlights;
                for (size_t i = 0; i < n; ++i) {
                    const float add = amount * at_least(2.0f * (d[i] - 0.5f), 0.0f);
                    r[i] += add, g[i] += add, b[i] += add;
                }
            }
            if (c.has_shadows) {
                const float amount = c.shadows;
                for (size_t i = 0; i < n; ++i) {
                    const float add = amount * at_least(2.0f * (0.5f - d[i]), 0.0f);
                    r[i] += add, g[i] += add, b[i] += add;
                }
            }
            if (c.has_whites) {
                const float amount = c.whites;
                for (size_t i = 0; i < n; ++i) {
                    const float add = amount * clamp01(4.0f * (d[i] - 0.75f));
                    r[i] += add, g[i] += add, b[i] += add;
                }
            }
            if (c.has_blacks) {
                const float amount = c.blacks;
                for (size_t i = 0; i < n; ++i) {
                    const float add = amount * clamp01(4.0f * (0.25f - d[i]));
                    r[i] += add, g[i] += add, b[i] += add;
                }
            }
        }

        if (c.contrast) around_mid_grey(r, g, b, n, c.contrast_f);
        if (c.clarity) mid_tone_contrast(r, g, b, n, c.clarity_k, source_luma);
        if (c.texture) mid_tone_contrast(r, g, b, n, c.texture_k, source_luma);
        if (c.dehaze) around_mid_grey(r, g, b, n, c.dehaze_f);
        if (c.saturation) saturate(r, g, b, n, c.saturation_f);

        // Vibrance: saturation that fades out on colours already saturated.
        if (c.vibrance) {
            const float k = c.vibrance_k;
            for (size_t i = 0; i < n; ++i) {
                // Copies, so that max and min pick values rather than addresses.
                const float rv = r[i], gv = g[i], bv = b[i];
                const float m = std::max(std::max(rv, gv), bv);
                const float lo = std::min(std::min(rv, gv), bv);
                // The division runs on every lane; a lane with m ≤ 0 divides by 1 and is dropped.
                const float positive = m > 0.0f ? m : 1.0f;
                const float spread = (m - lo) / positive;
                const float s = m > 0.0f ? spread : 0.0f;
                const float f = 1.0f + k * (1.0f - s);
                const float y = 0.3f * rv + 0.59f * gv + 0.11f * bv;
                r[i] = y + (rv - y) * f;
                g[i] = y + (gv - y) * f;
                b[i] = y + (bv - y) * f;
            }
        }

        // Opaque blocks (previews are opaque) are written in one branch-free pass.
        uint8_t opaque = 255;
        for (size_t i = 0; i < n; ++i) opaque &= in[4 * i + 3];
        if (opaque == 255) {
            for (size_t i = 0; i < n; ++i) {
                out[4 * i] = to_byte(r[i]);
                out[4 * i + 1] = to_byte(g[i]);
                out[4 * i + 2] = to_byte(b[i]);
                out[4 * i + 3] = 255;
            }
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = in[4 * i + 3];
            const uint8_t rgb[3] = {to_byte(r[i]), to_byte(g[i]), to_byte(b[i])};
            for (size_t k = 0; k < 3; ++k) {
                // Alpha 0 gives 0. Rounded division: (x + 127) / 255 is round(x / 255), never a tie.
                out[4 * i + k] = a == 255 ? rgb[k] : static_cast<uint8_t>((rgb[k] * a + 127u) / 255u);
            }
            out[4 * i + 3] = static_cast<uint8_t>(a);
        }
    }
}

}  // namespace

RgbaImage apply_adjustments(const RgbaImage& image, const AdjustParams& params, const Parallelism& parallelism) {
    const size_t width = image.width, height = image.height;
    if (image.pixels.size() != width * height * 4) return {};
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(image.pixels.size());
    if (out.pixels.empty()) return out;
    const Coefficients c = coefficients_of(params);
    const uint8_t* src = image.pixels.data();
    uint8_t* dst = out.pixels.data();
    parallel_ranges(height, ROWS_PER_PART, parallelism, [&](size_t begin, size_t end) {
        adjust_span(src + 4 * width * begin, dst + 4 * width * begin, width * (end - begin), c);
    });
    return out;
}

}  // namespace tessaron
