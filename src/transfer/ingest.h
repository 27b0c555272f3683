#pragma once
// Ingest: the photos of a card (or any folder) copied into an archive under sub-folders and names
// made from templates, each copy verified, optionally a second copy into a backup folder.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/platform.h"
#include "transfer/transfer_job.h"
#include "vars/template.h"
#include "common/channel.h"

namespace tessaron {

namespace fs = std::filesystem;

// The error of a file whose name is not valid UTF-8: it is listed, never copied.
inline constexpr const char* INVALID_FILE_NAME = "nom de fichier invalide";

// The name as text: each byte that is not part of well-formed UTF-8 as "\xHH" (upper-case
// hexadecimal), a backslash as "\\", everything else as it is.
std::string escape_file_name_bytes(std::string_view name);

// Every supported photo under `source`, recursively (links not followed, unreadable entries
// skipped), unsorted; a name that is not valid UTF-8 is kept when its extension is a supported
// one, for run_ingest to report. Stops early, with what it has, when `cancel` is set.
std::vector<fs::path> scan_source(const fs::path& source, const std::atomic<bool>& cancel);

// Path order of the ingest: component by component, each compared by its bytes (case-sensitive;
// a component that is a prefix of another sorts first). Sequence numbers follow it.
void sort_ingest_files(std::vector<fs::path>& files);

// A source scan on its own thread. Dropping the handle drops the receiver (the result is never
// taken in) and tells the scan to stop; the thread is never waited for.
struct SourceScan {
    Receiver<std::vector<fs::path>> result;
    std::shared_ptr<std::atomic<bool>> cancel;
    SourceScan() = default;
    SourceScan(SourceScan&&) noexcept = default;
    SourceScan& operator=(SourceScan&& other) noexcept;
    ~SourceScan();
};
SourceScan start_scan(const fs::path& source);

struct IngestJob {
    std::vector<fs::path> files;  // sorted
    fs::path destination;
    std::optional<fs::path> backup;
    std::string subfolder_template = "{date}";
    std::string name_template = "{filename}";
    uint32_t start = 1;
};

// The sub-folder pieces: the template split at "/" and "\", each piece expanded and cleaned on
// its own, empty pieces dropped. No piece can be "..", empty or hold a separator.
std::vector<std::string> ingest_subfolders(std::string_view templ, const TemplateContext& context);

// The file name: the cleaned expansion, else the source's base name (or "photo"), then the
// source's extension unchanged.
std::string ingest_file_name(std::string_view templ, const TemplateContext& context);

// Copies `source` into root/subfolders… (created as needed) under `name`, numbered when taken,
// verified for size before it gets its name. Returns the file created.
Result<fs::path> ingest_copy(const fs::path& source, const fs::path& root, const std::vector<std::string>& subfolders,
                             const std::string& name, const platform::FileOps& ops = platform::system_file_ops());

// The ingest thread's body: one message per file (destination = the main copy) and a final one.
void run_ingest(const IngestJob& job, const Sender<TransferProgress>& progress, const std::atomic<bool>& cancel,
                const platform::FileOps& ops = platform::system_file_ops());

TransferHandle start_ingest(IngestJob job, const platform::FileOps& ops = platform::system_file_ops());

}  // namespace tessaron
