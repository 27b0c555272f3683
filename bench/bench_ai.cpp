// tessaron-bench ai JPEG [RUNS]: the local AI's own costs, without a model or a window.
//   - encode_for_ai of a held 2400 × 1600 preview (the loupe preview of JPEG) at 768 and 1024,
//     beside `cjpeg -quality 85` of the same pixels (the reduced image written as PPM);
//   - best-pick preparation of JPEG (load_preview, then encode_for_ai at 1024) beside
//     `djpeg -scale 1/2` of the same file;
//   - NDJSON over loopback from the fake server: chat_stream up to the answer cap in 4-byte pieces,
//     and pull_model over 10^6 progress lines (drained as the frame loop does), each beside a bare
//     nlohmann::json::parse loop over the same lines in memory; peak RSS growth over those runs.
// The reference tools are timed as whole processes (their start-up included). Each part prints
// its median and raw times; the last line is one JSON object. run_ai.sh makes the corpus file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <time.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/encode_for_ai.h"
#include "app/photo_app.h"
#include "headless_context.h"
#include "local_ai_test_access.h"
#include "ai/ollama_client.h"
#include "bench.h"
#include "decoder/decoder.h"
#include "fake_ollama.h"
#include "photo_app_test_access.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using namespace tessaron;

// The encode targets are compared with the wall-clock median from measure, not with the CPU figure
// printed beside it.
constexpr double ENCODE_768_TARGET_MS = 5;
constexpr double ENCODE_1024_TARGET_MS = 8;
constexpr double PREPARE_RATIO_TARGET = 1.4;
constexpr double NDJSON_RATIO_TARGET = 0.5;
constexpr double RSS_GROWTH_TARGET_MB = 32;
// Served and counted in chunks of 1000 lines, so it has to stay a multiple of 1000: the division
// in the /api/pull reply would otherwise drop the remainder while the rate still counted it.
constexpr size_t PULL_LINES = 1'000'000;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Joins the samples in run order with two decimals, the separator going in front of each value but
// the first: {1.5, 2} gives "1.50 2.00".
std::string raw_list(const std::vector<double>& v) {
    std::string s;
    for (double x : v) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%.2f", s.empty() ? "" : " ", x);
        s += b;
    }
    return s;
}

// Wall time of a shell command, in milliseconds; negative when it failed.
double time_command(const std::string& command) {
    // The clock runs around std::system, so the shell's own start is part of the figure as well as
    // the tool's.
    const auto t = Clock::now();
    const int rc = std::system(command.c_str());
    return rc == 0 ? ms_since(t) : -1;
}

// The pixels encode_for_ai keeps, as a PPM file for cjpeg.
void write_ppm(const fs::path& path, const RgbaImage& image, uint32_t max_side) {
    // The size comes from ai::ai_image_size instead of being worked out here, so a change in its
    // rounding reaches the reference file too.
    const auto size = ai::ai_image_size(image.width, image.height, max_side);
    std::ofstream out(path, std::ios::binary);
    // Binary PPM: width and height, the largest sample value, then one newline, after which the
    // raw RGB bytes start at once. The stream is opened in binary mode so that no byte is
    // translated.
    out << "P6\n" << size.width << " " << size.height << "\n255\n";
    std::vector<char> row(static_cast<size_t>(size.width) * 3);
    for (uint32_t y = 0; y < size.height; ++y) {
        // Nearest-neighbour pick, rounding down: with 1600 source rows and 512 output rows, y =
        // 511 reads row 511 * 1600 / 512 = 1596. The product is taken in 64 bits so that large
        // sides cannot overflow it, and min keeps the index inside the image.
        const uint32_t sy = std::min<uint32_t>(image.height - 1, static_cast<uint32_t>(uint64_t{y} * image.height / size.height));
        for (uint32_t x = 0; x < size.width; ++x) {
            const uint32_t sx = std::min<uint32_t>(image.width - 1, static_cast<uint32_t>(uint64_t{x} * image.width / size.width));
            // Source rows are packed without padding, four bytes a pixel; the fourth byte is left
            // out because PPM has three channels.
            const uint8_t* p = image.pixels.data() + (static_cast<size_t>(sy) * image.width + sx) * 4;
            row[3 * x] = static_cast<char>(p[0]);
            row[3 * x + 1] = static_cast<char>(p[1]);
            row[3 * x + 2] = static_cast<char>(p[2]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

// `raw` keeps the order in which the runs happened, since bench::median takes its argument by
// value and leaves this vector as it was. A slow first run therefore stays visible in the printed
// list.
struct Figure {
    double median = 0;
    std::vector<double> raw;
};

// Only the difference between two readings taken on the same thread means anything. Time spent
// asleep, blocked or in other threads is not in it. 2 s and 500,000 ns read as 2000.5 ms.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// CPU time of the calling thread per run: what the frame loop itself spends, whatever else the
// shared machine is running.
template <class F>
Figure measure_cpu(int runs, F&& f) {
    Figure fig;
    for (int i = 0; i < runs; ++i) {
        // Both readings are taken on this thread, so work that `f` hands to another thread would
        // be missing from the figure.
        const double t = thread_cpu_ms();
        f();
        fig.raw.push_back(thread_cpu_ms() - t);
    }
    fig.median = bench::median(fig.raw);
    return fig;
}

// Wall-clock twin of measure_cpu: waiting, child processes and other threads that `f` waits for
// all count. The network streams and the command-line tools need this one, as their work happens
// largely outside the calling thread.
template <class F>
Figure measure(int runs, F&& f) {
    Figure fig;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        fig.raw.push_back(ms_since(t));
    }
    fig.median = bench::median(fig.raw);
    return fig;
}

void print(const char* what, const Figure& f) {
    std::printf("%-44s median %8.2f ms   raw: %s\n", what, f.median, raw_list(f.raw).c_str());
}

// Lines per second of a bare parse loop over `lines` (each parsed and one field read).
double bare_parse_rate(const std::vector<std::string>& lines, const char* key) {
    // The rate covers parsing plus one key lookup; the lines were built beforehand by the caller.
    const auto t = Clock::now();
    size_t seen = 0;
    for (const auto& l : lines) {
        // With exceptions turned off, a malformed line gives a discarded value instead of
        // throwing, and then shows up as a shortfall in `seen`.
        const json j = json::parse(l, nullptr, false);
        if (!j.is_discarded() && j.contains(key)) ++seen;
    }
    const double s = ms_since(t) / 1000;
    if (seen != lines.size()) std::fprintf(stderr, "bare parse saw %zu of %zu lines\n", seen, lines.size());
    return static_cast<double>(lines.size()) / s;
}

// Runs the three parts in turn, collecting figures in `out`, which is printed last. Returns 2
// without an argument and 1 when the JPEG cannot be loaded. A missed target prints FAIL but leaves
// the exit code at 0, unlike run_frames_command, which returns 1.
int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: tessaron-bench ai JPEG [RUNS]\n");
        return 2;
    }
    const fs::path jpeg = args[0];
    // atoi gives 0 for text that is not a number, which max raises to one run, so the medians have
    // at least one sample.
    const int runs = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 15;
    // The process id in the name keeps two benchmarks running at once out of each other's files.
    const fs::path tmp = fs::temp_directory_path() / ("tessaron-bench-ai-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    json out;

    // 1. encode_for_ai of the held preview.
    auto preview = decoder::load_preview(jpeg);
    if (!preview) {
        std::fprintf(stderr, "cannot load %s: %s\n", jpeg.c_str(), preview.error().c_str());
        return 1;
    }
    std::printf("== encode_for_ai of a %u x %u preview (%d runs)\n", preview->width, preview->height, runs);
    for (uint32_t side : {768u, 1024u}) {
        size_t bytes = 0;
        // The preview was decoded once above, so this times the encoding alone. Wall and CPU time
        // come from separate passes, which makes 2 * runs encodings per size; `bytes` keeps the
        // length from the last one.
        const Figure ours = measure(runs, [&] { bytes = ai::encode_for_ai(*preview, side).size(); });
        const Figure ours_cpu = measure_cpu(runs, [&] { bytes = ai::encode_for_ai(*preview, side).size(); });
        const fs::path ppm = tmp / ("preview_" + std::to_string(side) + ".ppm");
        write_ppm(ppm, *preview, side);
        // Reading the PPM is part of the tool's time; its output goes to /dev/null, so storing the
        // JPEG is not.
        const Figure cjpeg = measure(runs, [&] {
            time_command("cjpeg -quality 85 -outfile /dev/null '" + ppm.string() + "'");
        });
        const std::string label = "encode_for_ai " + std::to_string(side);
        print(label.c_str(), ours);
        print((label + " (thread CPU time)").c_str(), ours_cpu);
        print(("cjpeg -quality 85 (process) " + std::to_string(side)).c_str(), cjpeg);
        const double target = side == 768 ? ENCODE_768_TARGET_MS : ENCODE_1024_TARGET_MS;
        // The verdict rests on the wall median of our encoder alone; the cjpeg and CPU figures are
        // there for comparison.
        std::printf("  -> %s (target <= %.0f ms), %zu Base64 bytes\n", ours.median <= target ? "PASS" : "FAIL", target, bytes);
        out["encode_" + std::to_string(side)] = {{"median_ms", ours.median}, {"raw_ms", ours.raw},
                                                  {"cpu_median_ms", ours_cpu.median}, {"cpu_raw_ms", ours_cpu.raw},
                                                  {"cjpeg_median_ms", cjpeg.median}, {"cjpeg_raw_ms", cjpeg.raw},
                                                  {"target_ms", target}};
    }

    // 2. Best-pick preparation of the corpus file.
    std::printf("== best-pick preparation of %s (%d runs)\n", jpeg.c_str(), runs);
    // Unlike part 1, each run decodes the file again, because the load belongs to the cost being
    // measured.
    const Figure prepare = measure(runs, [&] {
        auto p = decoder::load_preview(jpeg);
        if (p) ai::encode_for_ai(*p, 1024);
    });
    const Figure djpeg = measure(runs, [&] { time_command("djpeg -scale 1/2 -outfile /dev/null '" + jpeg.string() + "'"); });
    print("load_preview + encode_for_ai 1024", prepare);
    print("djpeg -scale 1/2 (process)", djpeg);
    // Below 1 means our preparation is faster than the djpeg process: 70 ms against 50 ms gives
    // 1.4, just at the target.
    const double prepare_ratio = prepare.median / djpeg.median;
    std::printf("  -> ratio %.2f %s (target <= %.1f)\n", prepare_ratio, prepare_ratio <= PREPARE_RATIO_TARGET ? "PASS" : "FAIL",
                PREPARE_RATIO_TARGET);
    out["best_pick_prepare"] = {{"median_ms", prepare.median}, {"raw_ms", prepare.raw}, {"djpeg_median_ms", djpeg.median},
                                {"djpeg_raw_ms", djpeg.raw}, {"ratio", prepare_ratio}, {"target_ratio", PREPARE_RATIO_TARGET}};

    // 3. NDJSON over loopback.
    const double rss_before = bench::peak_rss_mb();
    const std::string chat_line = fake_ollama::line(fake_ollama::chat_piece("abcd"));
    // Each line carries the four bytes "abcd", and the extra one makes up for the rounded-down
    // division: a cap of 10 bytes would need 10 / 4 + 1 = 3 lines.
    const size_t chat_lines = ai::MAX_ANSWER_BYTES / 4 + 1;
    std::string chat_chunk;
    for (int i = 0; i < 1000; ++i) chat_chunk += chat_line;
    const std::string pull_line = fake_ollama::line(
        {{"status", "pulling sha256:6a0746a1ec1a"}, {"digest", "sha256:6a0746a1ec1a"}, {"total", 4109854976}, {"completed", 2054927488}});
    std::string pull_chunk;
    for (int i = 0; i < 1000; ++i) pull_chunk += pull_line;

    // The reply callbacks below hold references to the chunks and to `chat_lines`. Those are
    // declared before the server so that they are destroyed after it.
    fake_ollama::FakeOllama server;
    fake_ollama::Reply chat;
    chat.more = [&](size_t i) -> std::optional<std::string> {
        // `i` numbers the chunks of 1000 lines. The bound leaves at least 1000 lines beyond
        // `chat_lines`, so the answer cap is reached before the reply runs out: 2500 lines needed
        // would give chunks 0 to 3, or 4000 lines.
        if (i * 1000 < chat_lines + 1000) return chat_chunk;
        return std::nullopt;
    };
    server.on("/api/chat", chat);
    fake_ollama::Reply pull;
    pull.more = [&](size_t i) -> std::optional<std::string> {
        // Chunks 0 to 999 hold the million progress lines, chunk 1000 is the single success line,
        // and the next call ends the reply.
        if (i < PULL_LINES / 1000) return pull_chunk;
        if (i == PULL_LINES / 1000) return fake_ollama::line({{"status", "success"}});
        return std::nullopt;
    };
    server.on("/api/pull", pull);
    const ai::ClientSettings settings{server.base(), std::chrono::milliseconds{120'000}, nullptr};

    // Streams are long, so they get a third of the runs but no fewer than three: 15 gives 5, and 6
    // gives 3.
    const int stream_runs = std::max(3, runs / 3);
    std::printf("== NDJSON over loopback (%d runs)\n", stream_runs);
    size_t answer_bytes = 0;
    // A client is created inside every run, so its set-up is part of the time. The piece callback
    // does nothing, which keeps the cost of using the text out of it.
    const Figure chat_fig = measure(stream_runs, [&] {
        auto client = ai::HttpClient::create(settings);
        const auto outcome = ai::chat_stream(**client, ai::chat_body("m", "p", {}, 0.1, true), [](const std::string&) {});
        answer_bytes = outcome.answer.size();
    });
    size_t pull_texts = 0;
    const Figure pull_fig = measure(stream_runs, [&] {
        auto [tx, rx] = make_channel<std::string>();
        // The sender has to be moved into the thread's closure. The loop below ends on
        // Disconnected, which needs the last sender gone; one left in this scope would keep it
        // waiting for good.
        std::thread puller([&, tx = std::move(tx)] { ai::pull_model(settings, "m", tx); });
        size_t n = 0;
        bool ended = false;
        while (!ended) {
            auto r = rx.try_recv();
            if (r.status == RecvStatus::Value) {
                ++n;
            } else if (r.status == RecvStatus::Disconnected) {
                ended = true;
            } else {
                // An empty channel is polled again after a short sleep rather than in a busy loop;
                // the last such wait can add a little to the run's time.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // A std::thread that is still joinable when destroyed terminates the program, so the join
        // comes before the end of the run even though the sender is already gone.
        puller.join();
        pull_texts = n;
    });
    // Read before the in-memory copies below are built: a million pull lines of over 100 bytes
    // each would swamp a 32 MB target. The peak cannot fall, so this is how far the streams pushed
    // it above the mark left by the earlier parts.
    const double rss_growth = bench::peak_rss_mb() - rss_before;

    // Cuts the newline that ends each line, leaving just the JSON text for the bare parser.
    const std::vector<std::string> chat_mem(chat_lines, chat_line.substr(0, chat_line.size() - 1));
    const std::vector<std::string> pull_mem(PULL_LINES, pull_line.substr(0, pull_line.size() - 1));
    std::vector<double> bare_chat, bare_pull;
    for (int i = 0; i < stream_runs; ++i) {
        bare_chat.push_back(bare_parse_rate(chat_mem, "message"));
        bare_pull.push_back(bare_parse_rate(pull_mem, "status"));
    }
    // Lines over seconds, from the median run: a million lines in 2000 ms is 500,000 lines/s. A
    // ratio of 0.5 to the bare rate means the stream takes twice as long as parsing alone.
    const double chat_rate = static_cast<double>(chat_lines) / (chat_fig.median / 1000);
    const double pull_rate = static_cast<double>(PULL_LINES) / (pull_fig.median / 1000);
    const double bare_chat_rate = bench::median(bare_chat);
    const double bare_pull_rate = bench::median(bare_pull);
    print("chat_stream to the cap (4-byte pieces)", chat_fig);
    std::printf("  %zu lines, answer %zu bytes: %.0f lines/s vs bare parse %.0f lines/s -> ratio %.2f %s (target >= %.1f)\n",
                chat_lines, answer_bytes, chat_rate, bare_chat_rate, chat_rate / bare_chat_rate,
                chat_rate / bare_chat_rate >= NDJSON_RATIO_TARGET ? "PASS" : "FAIL", NDJSON_RATIO_TARGET);
    print("pull_model over 10^6 lines", pull_fig);
    std::printf("  %zu texts: %.0f lines/s vs bare parse %.0f lines/s -> ratio %.2f %s (target >= %.1f)\n", pull_texts,
                pull_rate, bare_pull_rate, pull_rate / bare_pull_rate,
                pull_rate / bare_pull_rate >= NDJSON_RATIO_TARGET ? "PASS" : "FAIL", NDJSON_RATIO_TARGET);
    std::printf("  peak RSS growth over the streams: %.1f MB %s (target <= %.0f)\n", rss_growth,
                rss_growth <= RSS_GROWTH_TARGET_MB ? "PASS" : "FAIL", RSS_GROWTH_TARGET_MB);
    out["chat_stream"] = {{"median_ms", chat_fig.median}, {"raw_ms", chat_fig.raw}, {"lines", chat_lines},
                          {"lines_per_s", chat_rate}, {"bare_lines_per_s", bare_chat_rate},
                          {"ratio", chat_rate / bare_chat_rate}};
    out["pull_model"] = {{"median_ms", pull_fig.median}, {"raw_ms", pull_fig.raw}, {"lines", PULL_LINES},
                         {"texts", pull_texts}, {"lines_per_s", pull_rate}, {"bare_lines_per_s", bare_pull_rate},
                         {"ratio", pull_rate / bare_pull_rate}};
    out["ndjson_target_ratio"] = NDJSON_RATIO_TARGET;
    out["peak_rss_growth_mb"] = rss_growth;
    // Taken after the in-memory line copies were made, so it includes them, whereas the growth
    // figure above does not.
    out["peak_rss_mb"] = bench::peak_rss_mb();
    fs::remove_all(tmp);
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

// Constructing this object is what makes the subcommand known; nothing else here refers to it or
// to `run`.
const bench::Registrar registrar("ai", "JPEG [RUNS]  encode_for_ai, best-pick preparation, NDJSON streams", run);

// ---- tessaron-bench ai-frames [SECONDS]: the window's frames while the local AI works ----
// Headless frames of the whole window (grid, inspector with "IA LOCALE", "Console IA" open on a
// full log of 300 entries) at 60 frames a second:
//   - streaming: an answer streams at full speed from the fake server (up to the answer cap,
//     again and again), so the console's last entry grows every frame;
//   - silent: the server takes requests and never answers (probes every 10 s time out);
//   - closed: nothing listens on the port.
// Each frame's CPU time on the GUI thread and its wall time are recorded.

constexpr double STREAM_MEDIAN_TARGET_MS = 2;
constexpr double STREAM_P99_TARGET_MS = 6;
// Applied to wall time in all three modes, while the two stream targets above apply to CPU time.
constexpr double FRAME_LIMIT_MS = 16;

// `cpu` and `wall` are filled in pairs, so the same index means the same frame. `answers` counts
// the answers asked for, including one still running when the time is up.
struct FrameFigures {
    std::vector<double> cpu, wall;
    size_t answers = 0;
};

// `p` is a fraction from 0 to 1, and the result is the sample at the nearest rank, without
// interpolation. For 100 samples and p = 0.99 the index is 0.99 * 99 + 0.5 = 98.51, cut to 98. The
// min keeps the index in range.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Builds a whole application against the server at `base`, warms it up, then records paced frames
// for `seconds`. `stream` makes it wait for a model and keep one answer running. When no model
// turns up, the figures come back empty, which the caller reports as a failure.
FrameFigures run_frames(const std::string& base, double seconds, bool stream) {
    // Declared before the application so that it outlives it: the frames below draw through its
    // ImGui context.
    tessaron::ui::HeadlessContext context;
    AppServices services = AppServices::real();
    services.recent_folders_file.reset();
    services.session_file.reset();  // a run never becomes the user's session
    // The photos listed below are made-up paths, so previews are supplied from memory: a uniform
    // image of 1200 * 800 * 4 = 3,840,000 bytes.
    services.load_preview = [](const std::string&) -> Result<RgbaImage> {
        RgbaImage img;
        img.width = 1200;
        img.height = 800;
        img.pixels.assign(size_t{1200} * 800 * 4, 128);
        return img;
    };
    services.read_exif = [](const std::string&) { return ExifSummary{}; };
    PhotoApp app(std::make_unique<RecordingTextures>(), services);
    ai::OllamaEndpoint endpoint;
    endpoint.base = base;
    app.ai().set_endpoint(endpoint);
    std::vector<std::string> photos;
    for (int i = 0; i < 200; ++i) photos.push_back("/bench/IMG_" + std::to_string(1000 + i) + ".JPG");
    PhotoAppTestAccess::show_photos(app, photos);
    // A full console, each entry a few lines long.
    auto& console_log = LocalAiTestAccess::console_log(app.ai());
    // The log is full before the first frame, so recorded frames carry its whole cost from the
    // start instead of growing dearer through the run.
    for (size_t i = 0; i < CONSOLE_MAX; ++i)
        console_log.push_back({1234, "12:00:00", "IMG_" + std::to_string(i) + ".JPG", "Décris cette photo.",
                               std::string(400, 'a') + " fin.", false, false});
    app.ai().set_console_open(true);

    FrameFigures fig;
    // One frame from NewFrame to Render, timed on both clocks. Warm-up frames go through the same
    // path with `record` false and leave no sample.
    const auto frame = [&](bool record) {
        const double c = thread_cpu_ms();
        const auto t = Clock::now();
        ImGui::NewFrame();
        app.update({});
        ImGui::Render();
        if (record) {
            fig.cpu.push_back(thread_cpu_ms() - c);
            fig.wall.push_back(ms_since(t));
        }
    };
    // Until the server's state is known (and, for the stream, a model chosen).
    const auto ready_by = Clock::now() + std::chrono::seconds(5);
    // Without a stream, one frame is enough and the loop stops there. With one, frames keep
    // running for up to five seconds, since the model is picked up while the application updates.
    while (Clock::now() < ready_by) {
        frame(false);
        if (!stream) break;
        if (app.ai().worker_started() && !app.ai().selected_model().empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop can also end at its deadline, so the condition is tested again here.
    if (stream && (!app.ai().worker_started() || app.ai().selected_model().empty())) {
        std::fprintf(stderr, "the fake server was not found\n");
        return fig;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    auto next = Clock::now();
    while (Clock::now() < end) {
        // The next answer is requested as soon as none is pending, outside the timed part, so the
        // request call itself is not in any frame's figure.
        if (stream && app.ai().pending_jobs() == 0) {
            ++fig.answers;
            app.ai().analyse_photo(photos[0], ai::AnalysisKind::Describe);
        }
        frame(true);
        // The deadline advances by a fixed sixtieth of a second from the previous deadline, not
        // from the current time, so small oversleeps do not add up.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        // After falling more than 50 ms behind, the schedule restarts from now; otherwise a run of
        // frames would follow without pause to catch up.
        if (Clock::now() > next + std::chrono::milliseconds(50)) next = Clock::now();
    }
    app.on_exit();
    return fig;
}

int run_frames_command(const std::vector<std::string>& args) {
    // Text that is not a number becomes 0 seconds; no frame is then recorded and each mode reports
    // FAIL.
    const double seconds = args.empty() ? 12.0 : std::atof(args[0].c_str());
    json out;
    bool all_pass = true;
    // Works out one mode's figures, prints them, stores them in `out` under the mode's name and
    // folds the verdict into `all_pass`.
    const auto report = [&](const char* what, const FrameFigures& f, bool stream) {
        const double cpu_median = bench::median(f.cpu), cpu_p99 = percentile(f.cpu, 0.99);
        // max_element returns the end iterator for an empty vector, which must not be
        // dereferenced, hence the test here and for `cpu_max`.
        const double wall_max = f.wall.empty() ? 0 : *std::max_element(f.wall.begin(), f.wall.end());
        const double wall_median = bench::median(f.wall), cpu_max = f.cpu.empty() ? 0 : *std::max_element(f.cpu.begin(), f.cpu.end());
        const size_t over = static_cast<size_t>(
            std::count_if(f.wall.begin(), f.wall.end(), [](double w) { return w > FRAME_LIMIT_MS; }));
        // An empty sample fails, so a run that never got started is not taken for a pass. One slow
        // frame is enough to fail a mode.
        bool pass = !f.cpu.empty() && over == 0;
        if (stream) pass = pass && cpu_median <= STREAM_MEDIAN_TARGET_MS && cpu_p99 <= STREAM_P99_TARGET_MS;
        all_pass = all_pass && pass;
        std::printf("%-10s %5zu frames  CPU median %.2f ms  p99 %.2f ms  max %.2f ms | wall median %.2f ms  max %.2f ms, "
                    "%zu over %.0f ms%s  %s\n",
                    what, f.cpu.size(), cpu_median, cpu_p99, cpu_max, wall_median, wall_max, over, FRAME_LIMIT_MS,
                    stream ? (" (" + std::to_string(f.answers) + " answers streamed)").c_str() : "", pass ? "PASS" : "FAIL");
        // Shows the first 20 frames at most, where start-up costs would appear; min covers shorter
        // runs.
        std::vector<double> first(f.cpu.begin(), f.cpu.begin() + static_cast<long>(std::min<size_t>(20, f.cpu.size())));
        std::printf("           first CPU times: %s\n", raw_list(first).c_str());
        out[what] = {{"frames", f.cpu.size()}, {"cpu_median_ms", cpu_median}, {"cpu_p99_ms", cpu_p99},
                     {"cpu_max_ms", cpu_max}, {"wall_median_ms", wall_median}, {"wall_max_ms", wall_max},
                     {"frames_over_16ms", over}, {"pass", pass}};
    };
    {
        // Each server lives in its own block, so it outlasts the run that talks to it and is gone
        // before the next mode begins.
        fake_ollama::FakeOllama server;
        // Listing one model gives the application something to select, which run_frames waits for
        // before it streams.
        server.on("/api/tags", fake_ollama::tags_reply(json::array({fake_ollama::model_entry("llava:7b", 4683087332)})));
        server.on("/api/chat", fake_ollama::huge_chat_reply(size_t{32} << 20, 16));
        report("streaming", run_frames(server.base(), seconds, true), true);
    }
    {
        fake_ollama::FakeOllama server;
        server.on("/api/tags", fake_ollama::silent_reply());
        report("silent", run_frames(server.base(), seconds, false), false);
    }
    // No server object exists in this mode; the address is loopback with a port obtained from
    // closed_port.
    report("closed", run_frames("http://127.0.0.1:" + std::to_string(fake_ollama::closed_port()), seconds, false), false);
    std::printf("targets: streaming CPU median <= %.0f ms, p99 <= %.0f ms; no frame over %.0f ms (wall) in any mode\n",
                STREAM_MEDIAN_TARGET_MS, STREAM_P99_TARGET_MS, FRAME_LIMIT_MS);
    std::printf("%s\n", out.dump().c_str());
    // All three modes have to pass for exit code 0, so a script can rely on it without reading the
    // JSON.
    return all_pass ? 0 : 1;
}

const bench::Registrar frames_registrar("ai-frames", "[SECONDS]  window frames while an answer streams, server silent or closed",
                                        run_frames_command);

}  // namespace
