// Opening a web address or a folder with the desktop's default application (xdg-open).
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/linux/child_process.h"
#include "platform/platform.h"

namespace tessaron::platform {

Status open_with_default_app(std::string_view url_or_path) {
    // Its own session: the browser survives a Ctrl+C in the terminal that started us.
    const StartedChild child =
        start_program({"xdg-open", std::string(url_or_path)}, /*capture_stdout=*/false, /*new_session=*/true);
    if (child.error != 0) return make_error(std::system_category().message(child.error));
    // xdg-open may only return once the browser closes: reap it on a thread of its own, so that
    // the caller never waits and no zombie stays behind.
    const pid_t pid = child.pid;
    try {
        std::thread([pid] { reap(pid); }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child is left as a zombie until we exit; the page still opens.
    }
    return ok_status();
}

}  // namespace tessaron::platform
