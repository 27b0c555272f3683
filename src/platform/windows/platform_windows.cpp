// The platform layer on Windows. Paths cross the Win32 API as UTF-16 (fs::path is natively wide
// there); texts we hand out are UTF-8.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00  // Windows 10
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they depend on.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "platform/utf16.h"

namespace tessaron::platform {

namespace {

std::u16string to_u16(std::wstring_view w) { return std::u16string(w.begin(), w.end()); }
std::wstring to_wide(std::u16string_view u) { return std::wstring(u.begin(), u.end()); }

// The system's own description of a Win32 error code, as UTF-8 without the trailing line end.
Error system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = size > 0 && buffer ? std::wstring(buffer, size) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    if (auto utf8 = utf16_to_utf8(to_u16(text)); utf8 && !utf8->empty()) return make_error(*utf8);
    return make_error("Windows error " + std::to_string(code));
}

Error last_error_text() { return system_error_text(GetLastError()); }

// The user's local application-data folder, none when Windows cannot give it or its name is not
// valid UTF-16 (an unpaired surrogate cannot become UTF-8 text).
std::optional<fs::path> local_app_data() {
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    std::optional<fs::path> folder;
    if (SUCCEEDED(hr) && raw) {
        std::wstring wide(raw);
        if (utf16_to_utf8(to_u16(wide))) folder = fs::path(wide);
    }
    CoTaskMemFree(raw);  // owed even when the call failed
    return folder;
}

bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// COM for the calling thread for the life of the object; the shell dialogs need a single-threaded
// apartment.
class ComApartment {
public:
    ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        if (ok_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

fs::path temporary_name_in(const fs::path& folder) {
    static std::atomic<unsigned long> counter{0};
    return folder / (L".tessaron-copy-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(counter.fetch_add(1)) + L".tmp");
}

}  // namespace

std::optional<fs::path> thumbnail_cache_dir() {
    auto base = local_app_data();
    if (!base) return std::nullopt;
    return *base / L"tessaron" / L"v3";
}

fs::path crash_report_path() {
    auto base = local_app_data();
    return (base ? *base : fs::path(L".")) / L"tessaron" / L"crash.log";
}

std::optional<fs::path> pick_folder() {
    ComApartment com;
    if (!com.ok()) return std::nullopt;
    std::optional<fs::path> answer;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    // Show() fails with HRESULT_FROM_WIN32(ERROR_CANCELLED) when the user cancels.
    if (SUCCEEDED(dialog->GetOptions(&options)) &&
        SUCCEEDED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM)) &&
        SUCCEEDED(dialog->Show(nullptr))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            PWSTR raw = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &raw)) && raw) {
                std::wstring chosen(raw);
                if (is_folder(chosen) && utf16_to_utf8(to_u16(chosen))) answer = fs::path(chosen);
            }
            CoTaskMemFree(raw);
            item->Release();
        }
    }
    dialog->Release();
    return answer;
}

struct FolderPickerTask::State {
    std::mutex mutex;
    bool done = false;
    std::optional<fs::path> answer;
};

// The dialog is modal to nothing and cannot be closed from outside: an abandoned task's thread
// finishes when the user answers, and its answer is dropped.
FolderPickerTask::FolderPickerTask() : state_(std::make_shared<State>()) {
    try {
        std::thread([state = state_] {
            std::optional<fs::path> answer;
            try {
                answer = pick_folder();
            } catch (...) {
            }
            std::lock_guard lock(state->mutex);
            state->answer = std::move(answer);
            state->done = true;
        }).detach();
    } catch (const std::system_error&) {
        state_->done = true;
    }
}

FolderPickerTask::~FolderPickerTask() = default;

std::optional<std::optional<fs::path>> FolderPickerTask::poll() {
    std::lock_guard lock(state_->mutex);
    if (!state_->done) return std::nullopt;
    return state_->answer;
}

Status open_with_default_app(std::string_view url_or_path) {
    const auto wide = utf8_to_utf16(url_or_path);
    if (!wide) return system_error_text(ERROR_NO_UNICODE_TRANSLATION);
    const std::wstring target = to_wide(*wide);
    // The shell's own "open" verb: the text is handed over as one item, never parsed by a command
    // interpreter, so characters such as & or ^ in a folder name cannot start anything else.
    ComApartment com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return last_error_text();
    return ok_status();
}

Status copy_file(const fs::path& from, const fs::path& to, Existing existing) {
    if (existing == Existing::fail && GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
        return system_error_text(ERROR_FILE_EXISTS);
    // Copied under a temporary name, then renamed: a half-copied file never carries the photo's name.
    // CopyFileExW keeps the last-write time and the attributes.
    const fs::path temporary = temporary_name_in(to.parent_path().empty() ? fs::path(L".") : to.parent_path());
    if (!CopyFileExW(from.c_str(), temporary.c_str(), nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS))
        return last_error_text();
    const DWORD flags = existing == Existing::replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!MoveFileExW(temporary.c_str(), to.c_str(), flags)) {
        const DWORD error = GetLastError();
        SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only copy cannot be deleted
        DeleteFileW(temporary.c_str());
        return system_error_text(error);
    }
    return ok_status();
}

Status move_file(const fs::path& from, const fs::path& to, Existing existing) {
    // Across volumes Windows copies then deletes the source; write-through makes it wait until the
    // copy is on disk before the source goes.
    DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    if (existing == Existing::replace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (!MoveFileExW(from.c_str(), to.c_str(), flags)) return last_error_text();
    return ok_status();
}

std::optional<fs::file_time_type> last_write_time(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return t;
}

Status create_folders(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) return make_error(ec.message());
    if (!is_folder(p.wstring())) return system_error_text(ERROR_DIRECTORY);
    return ok_status();
}

std::vector<MemoryCard> list_memory_cards() {
    std::vector<MemoryCard> cards;
    // An empty card reader must not pop up "insert a disk" while we look at it.
    DWORD previous_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode);
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if ((drives & (DWORD{1} << (letter - 'A'))) == 0) continue;
        const std::wstring dcim = {static_cast<wchar_t>(letter), L':', L'\\', L'D', L'C', L'I', L'M'};
        if (!is_folder(dcim)) continue;
        cards.push_back(MemoryCard{std::string{letter, ':', '\\'}, fs::path(dcim)});
    }
    SetThreadErrorMode(previous_mode, nullptr);
    return cards;
}

}  // namespace tessaron::platform
