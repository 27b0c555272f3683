// The program entry: crash reporter first, then the window and its frame loop.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/fonts.h"
#include "app/ui/gl_textures.h"
#include "app/ui/palette.h"
#include "app/photo_app.h"
#include "catalog/session_state.h"
#include "common/allocator.h"
#include "main/crash_report.h"
#include "platform/platform.h"

namespace {

// Keyboard events in arrival order, handed to the frame loop frame by frame (see KeyQueue): the
// toolkit only ever sees them through it.
tessaron::KeyQueue g_keys;
// Mouse button events with the times they arrived (see MouseQueue): clicks and double clicks are
// told from those times, not from the frames'.
tessaron::MouseQueue g_mouse;
// Set from the thread that takes termination signals; the frame loop then closes as from the
// window's close button, saving first.
std::atomic<bool> g_quit_requested{false};
// The window system can be woken from other threads only while it is up.
std::atomic<bool> g_glfw_up{false};

void wake_frame_loop() {
    if (g_glfw_up.load()) glfwPostEmptyEvent();
}
std::vector<std::string> g_dropped;
bool g_had_input = false;

tessaron::Modifiers modifiers(int mods) {
    return {(mods & GLFW_MOD_SHIFT) != 0, (mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_ALT) != 0,
            (mods & GLFW_MOD_SUPER) != 0};
}

void on_key(GLFWwindow*, int key, int, int action, int mods) {
    g_had_input = true;
    if (key == GLFW_KEY_UNKNOWN) return;
    if (action == GLFW_PRESS || action == GLFW_REPEAT) g_keys.push(tessaron::KeyEvent::press(key, modifiers(mods)));
    else if (action == GLFW_RELEASE) g_keys.push(tessaron::KeyEvent::release(key, modifiers(mods)));
}

void on_char(GLFWwindow*, unsigned int codepoint) {
    g_had_input = true;
    g_keys.push(tessaron::KeyEvent::character(codepoint));
}

void on_mouse_button(GLFWwindow* window, int button, int action, int) {
    g_had_input = true;
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(window, &x, &y);
    const double now = glfwGetTime();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (action == GLFW_PRESS) g_mouse.push(tessaron::MouseEvent::press(button, now, fx, fy));
    else if (action == GLFW_RELEASE) g_mouse.push(tessaron::MouseEvent::release(button, now, fx, fy));
}

// Any other input: the toolkit needs a couple more frames to settle (a click is a press frame
// and a release frame).
void on_cursor(GLFWwindow*, double, double) { g_had_input = true; }
void on_scroll(GLFWwindow*, double, double) { g_had_input = true; }
void on_focus(GLFWwindow*, int focused) {
    g_had_input = true;
    if (!focused) g_keys.window_unfocused();
}
void on_enter(GLFWwindow*, int) { g_had_input = true; }
// Where the window stands and how large it is, as the window system reports it.
tessaron::WindowPlace g_place;
bool g_place_moved = false;
bool g_iconified = false;
void on_window_pos(GLFWwindow*, int x, int y) {
    g_place.x = x;
    g_place.y = y;
    g_place_moved = true;
}
void on_window_size(GLFWwindow*, int w, int h) {
    if (w <= 0 || h <= 0) return;
    g_place.width = w;
    g_place.height = h;
    g_place_moved = true;
}
void on_iconify(GLFWwindow*, int iconified) { g_iconified = iconified != 0; }
void on_resize(GLFWwindow*, int, int) { g_had_input = true; }
// Files or folders dropped from the file manager.
void on_drop(GLFWwindow*, int count, const char** paths) {
    g_had_input = true;
    for (int i = 0; i < count; ++i)
        if (paths[i]) g_dropped.emplace_back(paths[i]);
}
// The window system asks for a redraw (the window was mapped or uncovered).
void on_refresh(GLFWwindow*) { g_had_input = true; }

void on_glfw_error(int code, const char* text) { std::fprintf(stderr, "tessaron: GLFW error %d: %s\n", code, text); }

// Waits for input as the last frame asked: poll, wait at most a while, or sleep until input.
void wait_for_events(const tessaron::Repaint& r, int& extra_frames) {
    if (extra_frames > 0) {
        --extra_frames;
        glfwPollEvents();
        return;
    }
    switch (r.kind) {
        case tessaron::Repaint::Kind::Now: glfwPollEvents(); break;
        case tessaron::Repaint::Kind::Within: glfwWaitEventsTimeout(static_cast<double>(r.within.count()) / 1000.0); break;
        case tessaron::Repaint::Kind::Idle: glfwWaitEvents(); break;
    }
}

// Where the window was before it filled the screen, to go back there.
struct WindowedPlace {
    int x = 0, y = 0, width = 1400, height = 900;
};

// The monitor holding the window's centre; the primary one when none does.
GLFWmonitor* monitor_of(GLFWwindow* window) {
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &w, &h);
    const int cx = x + w / 2, cy = y + h / 2;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        if (mode && cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) return monitors[i];
    }
    return glfwGetPrimaryMonitor();
}

// F and F11 only ask (the application state's `fullscreen`); the window follows the request
// here: it fills the screen it is on, or goes back to where it was.
void follow_fullscreen_request(GLFWwindow* window, bool wanted, WindowedPlace& place) {
    const bool full = glfwGetWindowMonitor(window) != nullptr;
    if (wanted == full) return;
    if (wanted) {
        GLFWmonitor* monitor = monitor_of(window);
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode) return;
        glfwGetWindowPos(window, &place.x, &place.y);
        glfwGetWindowSize(window, &place.width, &place.height);
        glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        glfwSetWindowMonitor(window, nullptr, place.x, place.y, place.width, place.height, GLFW_DONT_CARE);
    }
    g_had_input = true;  // the new size settles over the next frames
}

}  // namespace

// Usage: tessaron [FOLDER | PHOTO]: opens that folder, or the photo's folder with it selected;
// without either, the folder of the last run when it still exists.
// Says which decisions are not on disk, per folder, on standard error.
// Where memory cards are looked for: TESSARON_MEDIA_ROOTS, folders separated by ":", replaces the
// system's mount roots (tests make cards in a temporary folder); unset or empty, the system's.
std::optional<std::vector<std::filesystem::path>> media_roots_override() {
    const char* value = std::getenv("TESSARON_MEDIA_ROOTS");
    if (!value || !*value) return std::nullopt;
    std::vector<std::filesystem::path> roots;
    std::string rest(value);
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = std::min(rest.find(':', start), rest.size());
        if (end > start) roots.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return roots;
}

// The AI server's port on the loopback address: TESSARON_OLLAMA_PORT, a number from 1 to 65535,
// replaces Ollama's own (tests point the program at a fake server, or at a closed port so that a
// real server on this machine changes nothing). Anything else is refused with a line on standard
// error and the usual port is used.
std::optional<uint16_t> ai_port_override() {
    const char* value = std::getenv("TESSARON_OLLAMA_PORT");
    if (!value || !*value) return std::nullopt;
    char* end = nullptr;
    const long port = std::strtol(value, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "tessaron: TESSARON_OLLAMA_PORT is not a port number: %s\n", value);
        return std::nullopt;
    }
    return static_cast<uint16_t>(port);
}

// The window's place the last run left, kept when it still overlaps a screen (a monitor may have
// gone since); the file is read again, fully, by the application state, which says what is wrong
// with it.
std::optional<tessaron::WindowPlace> restored_window_place(const tessaron::AppServices& services) {
    if (!services.session_file) return std::nullopt;
    const tessaron::SessionRead read = tessaron::load_session_file(*services.session_file);
    if (!read.problem.empty() || !read.state.window) return std::nullopt;
    const tessaron::WindowPlace w = *read.state.window;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        int mx = 0, my = 0, mw = 0, mh = 0;
        glfwGetMonitorWorkarea(monitors[i], &mx, &my, &mw, &mh);
        // At least a corner's worth of the title bar must be reachable.
        if (w.x < mx + mw - 64 && w.x + w.width > mx + 64 && w.y >= my - 16 && w.y < my + mh - 64) return w;
    }
    return std::nullopt;
}

void report_unsaved(const std::vector<tessaron::PhotoApp::Unsaved>& unsaved) {
    for (const auto& u : unsaved) {
        std::fprintf(stderr, "tessaron: decisions not saved in %s%s%s\n", u.folder.c_str(), u.error.empty() ? "" : ": ",
                     u.error.c_str());
        for (const auto& photo : u.photos) std::fprintf(stderr, "  %s\n", photo.c_str());
    }
}

int main(int argc, char** argv) {
    // First, before any thread starts: SIGTERM, SIGHUP and SIGINT save and close.
    tessaron::platform::watch_termination_requests([] {
        g_quit_requested = true;
        wake_frame_loop();
    });
    tessaron::install_crash_reporter(tessaron::platform::crash_report_path());
    tessaron::tune_allocator_for_pictures();

    glfwSetErrorCallback(on_glfw_error);
    if (!glfwInit()) {
        std::fprintf(stderr, "tessaron: cannot start the window system (is a display available?)\n");
        return 1;
    }
    g_glfw_up = true;
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "tessaron");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "tessaron");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    tessaron::AppServices services = tessaron::AppServices::real();
    services.wake = wake_frame_loop;
    const std::optional<tessaron::WindowPlace> place = restored_window_place(services);
    // Hidden until it stands where the last run left it.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = place ? glfwCreateWindow(place->width, place->height, "tessaron", nullptr, nullptr)
                               : glfwCreateWindow(1400, 900, "tessaron", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "tessaron: cannot create the window or its OpenGL context\n");
        glfwTerminate();
        return 1;
    }
    if (place) glfwSetWindowPos(window, place->x, place->y);
    glfwShowWindow(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the interface persists between runs
    io.LogFilename = nullptr;
    if (auto fonts = tessaron::ui::load_fonts(io.Fonts); !fonts)
        std::fprintf(stderr, "tessaron: %s\n", fonts.error().c_str());

    // Our callbacks go first; the toolkit's backend chains to them.
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_enter);
    glfwSetFramebufferSizeCallback(window, on_resize);
    glfwSetWindowRefreshCallback(window, on_refresh);
    glfwSetDropCallback(window, on_drop);
    glfwGetWindowPos(window, &g_place.x, &g_place.y);
    glfwGetWindowSize(window, &g_place.width, &g_place.height);
    g_place_moved = true;
    glfwSetWindowPosCallback(window, on_window_pos);
    glfwSetWindowSizeCallback(window, on_window_size);
    glfwSetWindowIconifyCallback(window, on_iconify);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    // Keys and characters replace the backend's callbacks instead of chaining: they reach the
    // toolkit only through the key queue, one frame's share at a time.
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    // So do the mouse buttons: the mouse queue hands them over.
    glfwSetMouseButtonCallback(window, on_mouse_button);

    int exit_status = 0;
    {
        tessaron::PhotoApp app(std::make_unique<tessaron::GlTextureRegistry>(), std::move(services));
        // Before the first frame, so that no probe ever goes to the usual port.
        if (const auto port = ai_port_override()) {
            tessaron::ai::OllamaEndpoint endpoint;
            endpoint.base = "http://127.0.0.1:" + std::to_string(*port);
            app.ai().set_endpoint(std::move(endpoint));
        }
        if (argc > 1) app.open_path(argv[1]);
        else app.reopen_last_folder();
        app.transfers().watch_memory_cards(media_roots_override());
        tessaron::Repaint repaint{tessaron::Repaint::Kind::Now, {}};
        // The toolkit settles hover and click states over a couple of frames after each input.
        int extra_frames = 2;
        WindowedPlace windowed;
        for (;;) {
            wait_for_events(repaint, extra_frames);
            if (g_had_input) {
                extra_frames = 2;
                g_had_input = false;
            }
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            tessaron::FrameInput input;
            input.keys = g_keys.begin_frame(io);  // before NewFrame, which reads the keys
            input.held = g_keys.held_keys();
            g_mouse.begin_frame(io);              // and the buttons
            ImGui::NewFrame();
            g_mouse.after_new_frame(io);
            input.dropped.swap(g_dropped);
            repaint = app.update(input);
            follow_fullscreen_request(window, app.view.fullscreen, windowed);
            // The place kept for the next run is the windowed one, as the window system last
            // reported it (asking it each frame would cost a round trip to the server).
            if (g_place_moved && !g_iconified && !glfwGetWindowMonitor(window)) app.set_window_place(g_place);
            g_place_moved = false;
            // Events still waiting get the next frame at once.
            if (!g_keys.empty() || !g_mouse.empty()) repaint = tessaron::Repaint{tessaron::Repaint::Kind::Now, {}};
            // A close asked meanwhile (Ctrl+Q included) is acted on once every key that came
            // before it has been handled: nothing more is drawn.
            if ((glfwWindowShouldClose(window) || g_quit_requested || app.quit_requested()) && g_keys.empty()) break;
            ImGui::Render();
            int w = 0, h = 0;
            glfwGetFramebufferSize(window, &w, &h);
            glViewport(0, 0, w, h);
            const ImVec4 c = tessaron::ui::clear_color();
            glClearColor(c.x, c.y, c.z, c.w);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(window);
        }
        // The window goes at once; saving what is pending may take a moment longer.
        glfwHideWindow(window);
        glfwPollEvents();
        const auto unsaved = app.on_exit();
        if (!unsaved.empty()) {
            report_unsaved(unsaved);
            exit_status = 1;
        }
        // Everything the program owes the disk is written now (the sidecar writer is flushed;
        // the thumbnail cache and the recent list are written atomically, so an unfinished write
        // leaves the previous file). Tearing down the textures, the toolkit and the window
        // would only make the exit wait, behind decoders still at work on two cores: the system
        // reclaims all of it.
        std::fflush(nullptr);
        std::_Exit(exit_status);
    }
}
