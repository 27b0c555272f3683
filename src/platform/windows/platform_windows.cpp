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

#include <algorithm>
#include <cwctype>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "platform/utf16.h"
#include "platform/windows/win32.h"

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
    return folder / (L".tessaron-part-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(counter.fetch_add(1)) + L".tmp");
}

}  // namespace

std::optional<fs::path> thumbnail_cache_dir() {
    auto base = local_app_data();
    if (!base) return std::nullopt;
    return *base / L"tessaron" / L"v3";
}

std::optional<fs::path> recent_folders_path() {
    auto base = local_app_data();
    if (!base) return std::nullopt;
    return *base / "tessaron" / "recent-folders";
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

namespace {

// Size of an open file, or of the file at `path`; none when it cannot be queried.
std::optional<uint64_t> file_size_of(HANDLE file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

std::optional<uint64_t> file_size_at(const fs::path& p) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(win::long_path(p).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

void discard_temporary(const fs::path& temporary) {
    SetFileAttributesW(win::long_path(temporary).c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only copy cannot be deleted
    DeleteFileW(win::long_path(temporary).c_str());
}

// Flushes a finished temporary copy to disk (when `durable`) and checks it holds `expected` bytes:
// 0 or the error.
DWORD flush_and_check(const fs::path& temporary, std::optional<uint64_t> expected, bool durable) {
    HANDLE file = CreateFileW(win::long_path(temporary).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD error = 0;
    if (durable && !FlushFileBuffers(file)) error = GetLastError();
    if (error == 0 && (!expected || file_size_of(file) != expected)) error = ERROR_WRITE_FAULT;
    CloseHandle(file);
    return error;
}

}  // namespace

Status copy_file(const fs::path& from, const fs::path& to, Existing existing, bool durable) {
    // Fails early rather than after copying a whole photo; the final rename refuses a taken name
    // again, so a query that fails here cannot lead to an overwrite.
    if (existing == Existing::fail && GetFileAttributesW(win::long_path(to).c_str()) != INVALID_FILE_ATTRIBUTES)
        return system_error_text(ERROR_FILE_EXISTS);
    const std::optional<uint64_t> expected = file_size_at(from);
    // Copied under a temporary name, then renamed: a half-copied file never carries the photo's name.
    // CopyFileExW keeps the last-write time and the attributes.
    const fs::path temporary = temporary_name_in(to.parent_path().empty() ? fs::path(L".") : to.parent_path());
    if (!CopyFileExW(win::long_path(from).c_str(), win::long_path(temporary).c_str(), nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS))
        return last_error_text();
    const DWORD attributes = GetFileAttributesW(win::long_path(temporary).c_str());
    SetFileAttributesW(win::long_path(temporary).c_str(), FILE_ATTRIBUTE_NORMAL);
    DWORD error = flush_and_check(temporary, expected, durable);
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(win::long_path(temporary).c_str(), attributes);
    const DWORD flags = (existing == Existing::replace ? MOVEFILE_REPLACE_EXISTING : 0) |
                        (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (error == 0 && !MoveFileExW(win::long_path(temporary).c_str(), win::long_path(to).c_str(), flags)) error = GetLastError();
    if (error != 0) {
        discard_temporary(temporary);
        return system_error_text(error);
    }
    return ok_status();
}

Status move_file(const fs::path& from, const fs::path& to, Existing existing) {
    const DWORD flags = existing == Existing::replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(win::long_path(from).c_str(), win::long_path(to).c_str(), flags)) return ok_status();
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE) return system_error_text(error);
    // Another volume: copy, then delete the source only once the copy is complete, of the
    // source's size and flushed to disk (copy_file checks and flushes before naming it).
    if (Status copied = copy_file(from, to, existing); !copied) return copied;
    if (!DeleteFileW(win::long_path(from).c_str())) return last_error_text();
    return ok_status();
}

Status rename_no_replace(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(win::long_path(from).c_str(), win::long_path(to).c_str(), 0)) return last_error_text();
    return ok_status();
}

Status write_new_file(const fs::path& to, std::string_view bytes) {
    const fs::path temporary = temporary_name_in(to.parent_path().empty() ? fs::path(L".") : to.parent_path());
    HANDLE file = CreateFileW(win::long_path(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error_text();
    DWORD error = 0;
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        done += written;
    }
    if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
    if (!CloseHandle(file) && error == 0) error = GetLastError();
    if (error == 0 && !MoveFileExW(win::long_path(temporary).c_str(), win::long_path(to).c_str(), MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0) {
        discard_temporary(temporary);
        return system_error_text(error);
    }
    return ok_status();
}

Status remove_file(const fs::path& p) {
    if (!DeleteFileW(win::long_path(p).c_str())) return last_error_text();
    return ok_status();
}

Status remove_file_if_present(const fs::path& p) {
    if (DeleteFileW(win::long_path(p).c_str())) return ok_status();
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ok_status();
    return system_error_text(error);
}

Status link_or_copy_new(const fs::path& from, const fs::path& to) {
    const std::wstring source = win::long_path(from), target = win::long_path(to);
    if (CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) return ok_status();
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return system_error_text(error);
    // No hard links here (FAT, exFAT, some shares): a copy that fails on a taken name, of the
    // link itself rather than what it leads to, flushed before it counts.
    if (!CopyFileExW(source.c_str(), target.c_str(), nullptr, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK))
        return last_error_text();
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD flushed = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (flushed == 0 && !FlushFileBuffers(file)) flushed = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (flushed != 0) {
        discard_temporary(to);
        return system_error_text(flushed);
    }
    return ok_status();
}

bool is_name_taken(const Status& failure) {
    if (failure.ok()) return false;
    return failure.error() == system_error_text(ERROR_FILE_EXISTS).message ||
           failure.error() == system_error_text(ERROR_ALREADY_EXISTS).message;
}

std::optional<FileIdentity> file_identity(const fs::path& p) {
    HANDLE file = CreateFileW(win::long_path(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

Status create_folders(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) return make_error(ec.message());
    if (!is_folder(p.wstring())) return system_error_text(ERROR_DIRECTORY);
    return ok_status();
}

std::vector<fs::path> removable_media_roots() { return {}; }

// Drive letters are the only media roots on Windows; the folders passed here are looked at the
// same way as on Linux so that callers behave alike.
std::vector<MemoryCard> cards_under(const std::vector<fs::path>& media_roots) {
    std::vector<MemoryCard> cards;
    for (const auto& root : media_roots) {
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (!it->is_directory(e2) || it->is_symlink(e2)) continue;
            fs::path dcim = it->path() / L"DCIM";
            if (!is_folder(dcim.wstring())) continue;
            cards.push_back(MemoryCard{it->path().filename().string(), std::move(dcim)});
        }
    }
    std::sort(cards.begin(), cards.end(),
              [](const MemoryCard& a, const MemoryCard& b) { return a.dcim.native() < b.dcim.native(); });
    return cards;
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

namespace tessaron::platform {

namespace {

std::function<void()>& termination_callback() {
    static std::function<void()> callback;
    return callback;
}
std::atomic<int> termination_requests{0};

// Runs on a thread the system starts for the event. Returning TRUE for the close, logoff and
// shutdown events gives the program a few seconds before the system ends it: the callback asks
// the frame loop to close, which saves.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (termination_requests.fetch_add(1) > 0) ExitProcess(1);
            if (termination_callback()) termination_callback()();
            if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
            // Give the frame loop time to save before the system ends the process.
            Sleep(4000);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void watch_termination_requests(std::function<void()> on_request) {
    termination_callback() = std::move(on_request);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace tessaron::platform

namespace tessaron::platform {

uint64_t current_process_id() { return GetCurrentProcessId(); }

bool process_alive(uint64_t pid) {
    if (pid == 0 || pid > 0xffffffffu) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // it exists, someone else's
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// The folder lock on Windows: a folder cannot be locked with LockFileEx, so the processes of this
// program share a named mutex per folder (the session's namespace, named by a hash of the folder's
// full path in lower case). It is taken and let go on the same thread, as a save pass does.
FolderLock::FolderLock(const fs::path& folder, std::chrono::milliseconds patience) {
    std::error_code ec;
    std::wstring key = fs::absolute(folder, ec).wstring();
    if (ec) return;
    for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
    const std::wstring name = L"Local\\tessaron-folder-" + std::to_wstring(std::hash<std::wstring>{}(key));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return;
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(patience.count()));
    // An abandoned mutex (its holder died mid-pass) is ours now: the merge covers what it left.
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

FolderLock::~FolderLock() {
    if (handle_ == -1) return;
    HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    if (held_) ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace tessaron::platform
