#include "develop/adjustments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "images.h"

namespace {

using namespace tessaron;
using developtest::filled;
using developtest::Pixel;
using developtest::pixel_at;
using developtest::row_of;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

AdjustParams with(std::function<void(AdjustParams&)> set) {
    AdjustParams p;
    set(p);
    return p;
}

Pixel adjusted(Pixel in, const AdjustParams& p) { return pixel_at(apply_adjustments(row_of({in}), p), 0, 0); }

struct PixelCase {
    std::string name;
    AdjustParams params;
    Pixel in;
    Pixel out;
};

TEST(ApplyAdjustments, RendersKnownPixels) {
    const std::vector<PixelCase> cases = {
        // Exposure doubles or halves linear light: 100 is 0.1274 linear, 0.2548 is 138.5 encoded.
        {"exposure +1 in linear light", with([](auto& p) { p.brightness = 1; }), {200, 100, 50, 255}, {255, 138, 71, 255}},
        {"exposure -1 in linear light", with([](auto& p) { p.brightness = -1; }), {200, 100, 50, 255}, {146, 71, 33, 255}},
        // Green: 1 + 0.05 is 1.04999995 as a float, so 100 becomes 104.99999, truncated to 104.
        {"temperature +100 on grey", with([](auto& p) { p.temperature = 100; }), {100, 100, 100, 255}, {130, 104, 70, 255}},
        {"contrast +100 keeps 0, 128 and 255", with([](auto& p) { p.contrast = 100; }), {0, 128, 255, 255}, {0, 128, 255, 255}},
        {"contrast +100 spreads around 128", with([](auto& p) { p.contrast = 100; }), {100, 150, 200, 255}, {74, 169, 255, 255}},
        {"highlights -100 pull a bright pixel", with([](auto& p) { p.highlights = -100; }), {255, 255, 0, 255}, {208, 208, 0, 255}},
        {"highlights leave tones at or below the middle", with([](auto& p) { p.highlights = 100; }), {100, 100, 100, 255}, {100, 100, 100, 255}},
        {"shadows leave tones at or above the middle", with([](auto& p) { p.shadows = 100; }), {200, 200, 200, 255}, {200, 200, 200, 255}},
        {"clarity leaves pure black and white alone", with([](auto& p) { p.clarity = 100; }), {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"saturation -100 gives the luma", with([](auto& p) { p.saturation = -100; }), {201, 101, 3, 255}, {120, 120, 120, 255}},
        {"alpha 0 comes out all zero", with([](auto& p) { p.brightness = 0.5f; }), {10, 20, 30, 0}, {0, 0, 0, 0}},
        {"partial alpha is premultiplied", AdjustParams{}, {200, 100, 50, 128}, {100, 50, 25, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adjusted(c.in, c.params), c.out);
    }
}

TEST(ApplyAdjustments, NonFiniteValuesGiveDefinedPixelsAndKeepAlpha) {
    // Values read from sidecars and AI answers are clamped first (clamped_to_ranges), but the
    // renderer does not rely on it: whatever values do to the floats, the bytes are defined: NaN
    // gives 0, infinities clamp.
    const std::vector<PixelCase> cases = {
        {"NaN exposure", with([](auto& p) { p.brightness = NaN; }), {200, 100, 50, 255}, {0, 0, 0, 255}},
        {"NaN temperature", with([](auto& p) { p.temperature = NaN; }), {200, 100, 50, 255}, {0, 0, 0, 255}},
        {"NaN highlights (a NaN is not 0, so the step runs)", with([](auto& p) { p.highlights = NaN; }), {200, 100, 50, 255}, {0, 0, 0, 255}},
        {"NaN saturation (its factor test is false, so the step is skipped)", with([](auto& p) { p.saturation = NaN; }), {200, 100, 50, 255}, {200, 100, 50, 255}},
        {"+inf exposure: 0 × inf is NaN", with([](auto& p) { p.brightness = INF; }), {200, 0, 50, 255}, {255, 0, 255, 255}},
        {"-inf exposure", with([](auto& p) { p.brightness = -INF; }), {200, 100, 50, 255}, {0, 0, 0, 255}},
        {"+inf contrast", with([](auto& p) { p.contrast = INF; }), {200, 128, 50, 255}, {255, 0, 0, 255}},
        {"-inf whites", with([](auto& p) { p.whites = -INF; }), {250, 250, 250, 255}, {0, 0, 0, 255}},
        {"huge vibrance", with([](auto& p) { p.vibrance = 1e30f; }), {200, 100, 50, 255}, {255, 0, 0, 255}},
        {"NaN exposure, partial alpha", with([](auto& p) { p.brightness = NaN; }), {200, 100, 50, 77}, {0, 0, 0, 77}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adjusted(c.in, c.params), c.out);
    }
}

// Values from outside land within the sliders' ranges: exposure -1..+1, the others -100..+100,
// anything that is not a finite number at 0; values inside stay exactly as they are.
TEST(ClampedToRanges, Table) {
    struct Case {
        const char* what;
        float in;
        float exposure;  // what the exposure field becomes
        float other;     // what each of the twelve others becomes
    };
    const Case cases[] = {
        {"NaN", NaN, 0, 0},
        {"+inf", INF, 0, 0},
        {"-inf", -INF, 0, 0},
        {"1e38", 1e38f, 1, 100},
        {"+99", 99, 1, 99},
        {"-1e30", -1e30f, -1, -100},
        {"+100.5", 100.5f, 1, 100},
        {"-0.25 inside", -0.25f, -0.25f, -0.25f},
        {"the ends themselves", -100, -1, -100},
        {"0", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdjustParams in;
        in.brightness = c.in;
        for (float AdjustParams::*f : {&AdjustParams::highlights, &AdjustParams::shadows, &AdjustParams::whites,
                                       &AdjustParams::blacks, &AdjustParams::contrast, &AdjustParams::temperature,
                                       &AdjustParams::tint, &AdjustParams::vibrance, &AdjustParams::saturation,
                                       &AdjustParams::texture, &AdjustParams::clarity, &AdjustParams::dehaze})
            in.*f = c.in;
        const auto out = clamped_to_ranges(in).values();
        EXPECT_EQ(out[0], c.exposure);
        for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i], c.other) << i;
    }
}

// Clamped values render a picture, not the black of an exposure of +99 with a contrast of -1e30.
TEST(ClampedToRanges, HostileSidecarValuesRenderAPicture) {
    const AdjustParams hostile = with([](auto& p) {
        p.brightness = 99;
        p.contrast = -1e30f;
        p.shadows = 1e38f;
    });
    const Pixel grey{100, 110, 120, 255};
    EXPECT_EQ(adjusted(grey, hostile), (Pixel{0, 0, 0, 255})) << "the fault clamping prevents";
    const Pixel shown = adjusted(grey, clamped_to_ranges(hostile));
    EXPECT_NE(shown, (Pixel{0, 0, 0, 255}));
    EXPECT_NE(shown, (Pixel{255, 255, 255, 255}));
}

TEST(ApplyAdjustments, AllZeroValuesLeaveAnOpaqueImageUnchanged) {
    std::mt19937 rng(7);
    RgbaImage image = filled(123, 45, {0, 0, 0, 255});
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (i % 4 != 3) image.pixels[i] = static_cast<uint8_t>(rng());
    const RgbaImage out = apply_adjustments(image, AdjustParams{});
    EXPECT_EQ(out.width, image.width);
    EXPECT_EQ(out.height, image.height);
    EXPECT_EQ(out.pixels, image.pixels);
}

TEST(ApplyAdjustments, PixelsThatDoNotMatchTheSizeGiveAnEmptyImage) {
    RgbaImage broken = filled(4, 4, {1, 2, 3, 255});
    broken.pixels.resize(4 * 4 * 4 - 1);
    EXPECT_TRUE(apply_adjustments(broken, AdjustParams{}).pixels.empty());
    EXPECT_TRUE(apply_adjustments(RgbaImage{}, with([](auto& p) { p.contrast = 10; })).pixels.empty());
}

// Each slider moves what it is named for in the direction its sign says: the measure grows from
// the negative value to 0 to the positive one.
TEST(ApplyAdjustments, EachSliderActsInItsDirection) {
    using Measure = std::function<double(const RgbaImage&)>;
    const auto channel = [](const RgbaImage& im, uint32_t x, int c) { return double(pixel_at(im, x, 0)[c]); };
    const Measure brightness = [=](const RgbaImage& im) { return channel(im, 0, 0) + channel(im, 0, 1) + channel(im, 0, 2); };
    const Measure spread = [=](const RgbaImage& im) { return channel(im, 0, 1) - channel(im, 1, 1); };
    const Measure warmth = [=](const RgbaImage& im) { return channel(im, 0, 0) - channel(im, 0, 2); };
    const Measure greenness = [=](const RgbaImage& im) { return channel(im, 0, 1) - (channel(im, 0, 0) + channel(im, 0, 2)) / 2; };
    const Measure colourfulness = [=](const RgbaImage& im) { return channel(im, 0, 0) - channel(im, 0, 2); };
    struct Case {
        std::string name;
        float AdjustParams::*field;
        float amount;
        RgbaImage image;
        Measure measure;
    };
    const std::vector<Case> cases = {
        {"Exposition", &AdjustParams::brightness, 0.5f, row_of({{100, 100, 100, 255}}), brightness},
        {"H. lumières", &AdjustParams::highlights, 50, row_of({{190, 190, 190, 255}}), brightness},
        {"Ombres", &AdjustParams::shadows, 50, row_of({{50, 50, 50, 255}}), brightness},
        {"Blancs", &AdjustParams::whites, 50, row_of({{225, 225, 225, 255}}), brightness},
        {"Noirs", &AdjustParams::blacks, 50, row_of({{25, 25, 25, 255}}), brightness},
        {"Contraste", &AdjustParams::contrast, 50, row_of({{180, 180, 180, 255}, {70, 70, 70, 255}}), spread},
        {"Température", &AdjustParams::temperature, 50, row_of({{120, 120, 120, 255}}), warmth},
        {"Teinte", &AdjustParams::tint, 50, row_of({{120, 120, 120, 255}}), greenness},
        {"Vibrance", &AdjustParams::vibrance, 50, row_of({{150, 120, 100, 255}}), colourfulness},
        {"Saturation", &AdjustParams::saturation, 50, row_of({{150, 120, 100, 255}}), colourfulness},
        {"Texture", &AdjustParams::texture, 50, row_of({{160, 160, 160, 255}, {100, 100, 100, 255}}), spread},
        {"Clarté", &AdjustParams::clarity, 50, row_of({{160, 160, 160, 255}, {100, 100, 100, 255}}), spread},
        {"Brume", &AdjustParams::dehaze, 50, row_of({{160, 160, 160, 255}, {100, 100, 100, 255}}), spread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustParams less, more;
        less.*c.field = -c.amount;
        more.*c.field = c.amount;
        const double at_less = c.measure(apply_adjustments(c.image, less));
        const double at_zero = c.measure(apply_adjustments(c.image, AdjustParams{}));
        const double at_more = c.measure(apply_adjustments(c.image, more));
        EXPECT_LT(at_less, at_zero);
        EXPECT_LT(at_zero, at_more);
    }
}

// The sRGB transfer and its inverse, written out from their definitions.
double to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double to_srgb(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

// An 8-bit value after `ev` stops of exposure in linear light, in 8-bit units (past 255 above white).
float exposed(uint8_t v, float ev) {
    if (ev == 0) return v;
    return static_cast<float>(255 * to_srgb(to_linear(v / 255.0) * std::exp2(double{ev})));
}

// The formula written out pixel by pixel, step by step, with no attention to speed: the channel
// values before clamping.
std::array<float, 3> formula(Pixel px, const AdjustParams& p) {
    const float H = p.highlights / 100.0f, S = p.shadows / 100.0f, W = p.whites / 100.0f, K = p.blacks / 100.0f,
                C = p.contrast / 100.0f, T = p.temperature / 100.0f, N = p.tint / 100.0f, V = p.vibrance / 100.0f,
                Sa = p.saturation / 100.0f, Tx = p.texture / 100.0f, Cl = p.clarity / 100.0f, Dh = p.dehaze / 100.0f;
    // Clarity and texture weigh the mid-tones by the photo's own luma, before any step.
    const float L0 = (0.3f * px[0] + 0.59f * px[1] + 0.11f * px[2]) / 255;
    const float mid = 1 - (2 * L0 - 1) * (2 * L0 - 1);
    float R = exposed(px[0], p.brightness), G = exposed(px[1], p.brightness), B = exposed(px[2], p.brightness);
    R = R * (1 + 0.3f * T);
    G = G * (1 + 0.05f * T) * (1 + 0.1f * N);
    B = B * (1 - 0.3f * T);
    const float D = (0.3f * R + 0.59f * G + 0.11f * B) / 255;
    auto add = [&](float v) { R += v, G += v, B += v; };
    if (H != 0) add(H * 60 * std::max(2 * (D - 0.5f), 0.0f));
    if (S != 0) add(S * 60 * std::max(2 * (0.5f - D), 0.0f));
    if (W != 0) add(W * 40 * std::clamp(4 * (D - 0.75f), 0.0f, 1.0f));
    if (K != 0) add(K * 40 * std::clamp(4 * (0.25f - D), 0.0f, 1.0f));
    auto around = [&](float f) {
        R = (R - 128) * f + 128, G = (G - 128) * f + 128, B = (B - 128) * f + 128;
    };
    const float fc = 1 + 0.9f * C;
    if (std::fabs(fc - 1) > 1.1920929e-7f) around(fc);
    if (Cl != 0) around(std::max(0.0f, 1 + 1.5f * Cl * mid));
    if (Tx != 0) around(std::max(0.0f, 1 + 0.5f * Tx * mid));
    if (Dh != 0) around(1 + 0.6f * Dh);
    auto saturate = [&](float f) {
        const float Y = 0.3f * R + 0.59f * G + 0.11f * B;
        R = Y + (R - Y) * f, G = Y + (G - Y) * f, B = Y + (B - Y) * f;
    };
    const float fs = 1 + Sa;
    if (std::fabs(fs - 1) > 1.1920929e-7f) saturate(fs);
    if (V != 0) {
        const float m = std::max({R, G, B});
        const float s = m > 0 ? (m - std::min({R, G, B})) / m : 0;
        saturate(1 + 0.8f * V * (1 - s));
    }
    return {R, G, B};
}

// The byte a formula value becomes, and whether the value is so close to a whole number that
// float rounding differences (a fused multiply-add on another processor, say) may tip it over.
uint8_t byte_of(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }
bool near_whole(float v) { return v > -1 && v < 256 && std::fabs(v - std::round(v)) < 1e-3f * std::max(1.0f, std::fabs(v)); }

TEST(ApplyAdjustments, FastPathEqualsTheFormulaOnRandomPicturesAndValues) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> exposure(-3, 3), other(-300, 300);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
    // Odd sizes: blocks and row parts that do not divide the picture evenly.
    RgbaImage image = filled(301, 77, {0, 0, 0, 255});
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(byte(rng));

    // Helpers on real threads, so the rows are shared as in the full render.
    std::vector<std::thread> threads;
    std::mutex threads_mutex;
    const Parallelism two_threads{[&](std::function<void()> job) {
                                      std::lock_guard lock(threads_mutex);
                                      threads.emplace_back(std::move(job));
                                  },
                                  1};
    size_t checked = 0, tolerated = 0;
    for (int round = 0; round < 40; ++round) {
        AdjustParams p;
        // Each value is set about three times in four, so the skipped steps are covered too.
        p.brightness = coin(rng) ? exposure(rng) : 0;
        for (float AdjustParams::*f : {&AdjustParams::highlights, &AdjustParams::shadows, &AdjustParams::whites,
                                       &AdjustParams::blacks, &AdjustParams::contrast, &AdjustParams::temperature,
                                       &AdjustParams::tint, &AdjustParams::vibrance, &AdjustParams::saturation,
                                       &AdjustParams::texture, &AdjustParams::clarity, &AdjustParams::dehaze})
            p.*f = coin(rng) ? other(rng) : 0;
        const RgbaImage out = apply_adjustments(image, p, round % 2 ? two_threads : Parallelism{});
        ASSERT_EQ(out.pixels.size(), image.pixels.size());
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                const auto want = formula(pixel_at(image, x, y), p);
                const Pixel got = pixel_at(out, x, y);
                for (int c = 0; c < 3; ++c) {
                    ++checked;
                    if (got[c] == byte_of(want[c])) continue;
                    ASSERT_TRUE(near_whole(want[c]) && std::abs(got[c] - byte_of(want[c])) == 1)
                        << "pixel " << x << "," << y << " channel " << c << ": got " << int(got[c]) << ", formula "
                        << want[c] << " (round " << round << ")";
                    ++tolerated;
                }
                ASSERT_EQ(got[3], 255);
            }
        }
    }
    for (auto& t : threads) t.join();
    EXPECT_LT(tolerated * 1000, checked) << "more than one channel in a thousand off by one";
}

TEST(ApplyAdjustments, ExposureDoublesOrHalvesLinearLightWithinRounding) {
    RgbaImage every_value = filled(256, 1, {0, 0, 0, 255});
    for (uint32_t v = 0; v < 256; ++v) developtest::set_pixel(every_value, v, 0, {uint8_t(v), uint8_t(v), uint8_t(v), 255});
    for (float ev : {1.0f, -1.0f}) {
        const RgbaImage out = apply_adjustments(every_value, with([&](auto& p) { p.brightness = ev; }));
        for (uint32_t v = 0; v < 256; ++v) {
            SCOPED_TRACE(std::to_string(ev) + " EV on " + std::to_string(v));
            const double want = to_linear(v / 255.0) * std::exp2(double{ev});
            const uint8_t got = pixel_at(out, v, 0)[0];
            if (want >= 1) {
                EXPECT_EQ(got, 255);
                continue;
            }
            // The byte is the encoded value truncated: its linear light is at most the wanted
            // light and the next byte's is above it (a hair of float slack either way).
            EXPECT_LE(to_linear(got / 255.0), want * (1 + 1e-6) + 1e-9);
            if (got < 255) {
                EXPECT_GT(to_linear((got + 1) / 255.0), want * (1 - 1e-6));
            }
        }
    }
}

// Sliders that brighten, raised step by step under the local-contrast settings that used to throw
// whites to black or make tinted near-whites lose up to 25 levels: every pixel whose channels are
// all in 160..255 (neutral and tinted), every channel, never below the highest value it had at a
// lower setting.
TEST(ApplyAdjustments, BrighteningNeverDarkensWhitesAndNearWhites) {
    std::vector<Pixel> pixels;
    for (int r = 160; r <= 255; r += 5)
        for (int g = 160; g <= 255; g += 5)
            for (int b = 160; b <= 255; b += 5) pixels.push_back({uint8_t(r), uint8_t(g), uint8_t(b), 255});
    RgbaImage row = filled(static_cast<uint32_t>(pixels.size()), 1, {0, 0, 0, 255});
    for (size_t i = 0; i < pixels.size(); ++i) developtest::set_pixel(row, static_cast<uint32_t>(i), 0, pixels[i]);
    struct Setting {
        std::string name;
        AdjustParams fixed;
    };
    const std::vector<Setting> settings = {
        {"Clarté +50", with([](auto& p) { p.clarity = 50; })},
        {"Clarté +100", with([](auto& p) { p.clarity = 100; })},
        {"Clarté -100", with([](auto& p) { p.clarity = -100; })},
        {"Texture +30", with([](auto& p) { p.texture = 30; })},
        {"Texture +100", with([](auto& p) { p.texture = 100; })},
        {"Contraste +50, Clarté +50", with([](auto& p) { p.contrast = 50, p.clarity = 50; })},
        {"Contraste +100, Texture +100", with([](auto& p) { p.contrast = 100, p.texture = 100; })},
        {"Clarté, Texture +100, Dehaze +50", with([](auto& p) { p.clarity = 100, p.texture = 100, p.dehaze = 50; })},
        {"Clarté +100, Vibrance +50", with([](auto& p) { p.clarity = 100, p.vibrance = 50; })},
    };
    struct Slider {
        std::string name;
        float AdjustParams::*field;
        float top;
    };
    const std::vector<Slider> brightening = {{"Exposition", &AdjustParams::brightness, 1},
                                             {"H. lumières", &AdjustParams::highlights, 100},
                                             {"Ombres", &AdjustParams::shadows, 100},
                                             {"Blancs", &AdjustParams::whites, 100},
                                             {"Noirs", &AdjustParams::blacks, 100},
                                             {"Contraste", &AdjustParams::contrast, 100}};
    for (const auto& setting : settings) {
        for (const auto& slider : brightening) {
            std::vector<uint8_t> highest(4 * pixels.size(), 0);
            for (int step = 0; step <= 40; ++step) {
                AdjustParams p = setting.fixed;
                // Contraste is both a setting and a slider here: the sweep starts from the set value.
                p.*slider.field = std::max(p.*slider.field, slider.top * step / 40);
                const RgbaImage out = apply_adjustments(row, p);
                for (size_t i = 0; i < out.pixels.size(); ++i) {
                    if (i % 4 == 3) continue;
                    ASSERT_GE(out.pixels[i], highest[i])
                        << setting.name << ", " << slider.name << " at " << p.*slider.field << ", pixel "
                        << int(pixels[i / 4][0]) << "," << int(pixels[i / 4][1]) << "," << int(pixels[i / 4][2])
                        << ", channel " << i % 4;
                    highest[i] = out.pixels[i];
                }
            }
        }
    }
}

// The worked examples: what used to turn white areas dark now leaves them white.
TEST(ApplyAdjustments, LocalContrastLeavesBrightenedWhitesWhite) {
    const std::vector<PixelCase> cases = {
        {"+0.5 EV, Clarté +50 (was 0, 0, 0)", with([](auto& p) { p.brightness = 0.5f, p.clarity = 50; }), {250, 250, 250, 255}, {255, 255, 255, 255}},
        {"+1 EV, Texture +30 (was 51, 51, 51)", with([](auto& p) { p.brightness = 1, p.texture = 30; }), {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"Contraste +50, Clarté +50 (was 160)", with([](auto& p) { p.contrast = 50, p.clarity = 50; }), {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adjusted(c.in, c.params), c.out);
    }
}

TEST(ParallelRanges, CoversEveryRowOnceAndNeverWaitsForAHelperThatHasNotStarted) {
    // Helpers that only start after the call has returned (a busy pool): the caller does all the
    // work itself, and the late helpers find nothing left.
    std::vector<std::function<void()>> late;
    const Parallelism deferred{[&](std::function<void()> job) { late.push_back(std::move(job)); }, 3};
    std::vector<int> seen(1000, 0);
    parallel_ranges(seen.size(), 7, deferred, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) ++seen[i];
    });
    EXPECT_EQ(late.size(), 3u);
    for (auto& job : late) job();
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));

    // Helpers on threads of their own take their share.
    std::vector<std::atomic<int>> counted(10'000);
    std::vector<std::thread> threads;
    const Parallelism threaded{[&](std::function<void()> job) { threads.emplace_back(std::move(job)); }, 2};
    parallel_ranges(counted.size(), 16, threaded, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) counted[i].fetch_add(1);
    });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(std::all_of(counted.begin(), counted.end(), [](const std::atomic<int>& n) { return n.load() == 1; }));
}

TEST(ParallelRanges, APartThatThrowsOnAHelperReachesTheCallerWithoutAHang) {
    std::vector<std::thread> threads;
    const Parallelism threaded{[&](std::function<void()> job) { threads.emplace_back(std::move(job)); }, 2};
    std::atomic<size_t> ran{0};
    EXPECT_THROW(parallel_ranges(100, 1, threaded,
                                 [&](size_t begin, size_t) {
                                     ran.fetch_add(1);
                                     if (begin == 50) throw std::runtime_error("part 50");
                                 }),
                 std::runtime_error);
    for (auto& t : threads) t.join();
    EXPECT_EQ(ran.load(), 100u);
}

}  // namespace
