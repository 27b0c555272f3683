/*
 * Copies photos from a source folder into folders and names built from templates, with an optional
 * second copy. start_scan collects the files on a detached thread and hands them over through a
 * channel; the list comes in directory order, and sort_ingest_files puts it in a fixed one.
 * run_ingest then sends one progress message per file it reaches and a last one marked finished.
 * Cancellation is an atomic flag that both loops test between files, so it does not cut short a
 * copy under way.
 */
#include "transfer/ingest.h"

#include <algorithm>
#include <thread>

#include "catalog/photo_list.h"
#include "common/utf8.h"
#include "info/exif_summary.h"
#include "transfer/destination.h"
#include "vars/file_name.h"
#include "vars/name_parts.h"

namespace tessaron {

namespace {

// The extension test on a name whatever its other bytes: a name that is not UTF-8 is still found,
// so that the ingest can report it instead of leaving it out in silence.
bool has_photo_extension(const std::string& name) {
    return is_supported_photo(is_valid_utf8(name) ? name : utf8_lossy(name));
}

}  // namespace

std::string escape_file_name_bytes(std::string_view name) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        // The longest well-formed sequence starting here (1 to 4 bytes), else one escaped byte.
        size_t n = 0;
        // Ends at the first length that validates, which is one whole character: the first byte of
        // a 2-byte character is not valid alone, so len 1 fails and len 2 is taken.
        for (size_t len = 1; len <= 4 && i + len <= name.size() && n == 0; ++len)
            if (is_valid_utf8(name.substr(i, len))) n = len;
        if (n != 0 && name[i] != '\\') {
            out.append(name.substr(i, n));
            i += n;
            continue;
        }
        const auto b = static_cast<unsigned char>(name[i]);
        // A backslash of the name is doubled so that it cannot be taken for an escape: a byte FF
        // gives \xFF, while the four characters \xFF give \\xFF.
        if (b == '\\') {
            out += "\\\\";
        } else {
            out += "\\x";
            out += HEX[b >> 4];
            out += HEX[b & 0xF];
        }
        ++i;
    }
    return out;
}

std::vector<fs::path> scan_source(const fs::path& source, const std::atomic<bool>& cancel) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec), end;
    // An error while stepping ends the walk, and what was found so far is returned.
    for (; !ec && it != end; it.increment(ec)) {
        if (cancel.load()) break;
        std::error_code e2;
        // is_regular_file follows links, so a link to a photo needs the second test to be left
        // out.
        if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
        if (has_photo_extension(it->path().filename().string())) files.push_back(it->path());
    }
    return files;
}

void sort_ingest_files(std::vector<fs::path>& files) {
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        // Compares component by component, not as one text: "a/x" comes before "a-b/x", although
        // '-' sorts before '/'.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
    });
}

SourceScan& SourceScan::operator=(SourceScan&& other) noexcept {
    if (this != &other) {
        if (cancel) cancel->store(true);
        result = std::move(other.result);
        cancel = std::move(other.cancel);
    }
    return *this;
}

SourceScan::~SourceScan() {
    if (cancel) cancel->store(true);
}

SourceScan start_scan(const fs::path& source) {
    auto [sender, receiver] = make_channel<std::vector<fs::path>>();
    SourceScan scan;
    scan.result = std::move(receiver);
    scan.cancel = std::make_shared<std::atomic<bool>>(false);
    // The thread owns a share of the flag, so it can outlive the SourceScan that started it.
    std::thread([source, sender = std::move(sender), cancel = scan.cancel] {
        std::vector<fs::path> files = scan_source(source, *cancel);
        if (!cancel->load()) sender.send(std::move(files));
    }).detach();
    return scan;
}

std::vector<std::string> ingest_subfolders(std::string_view templ, const TemplateContext& context) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (begin <= templ.size()) {
        // The template is split before it is expanded, so a slash inside an expanded value does
        // not start a new folder. Empty pieces are dropped: a literal "a//b/" gives a and b.
        const size_t end = std::min(templ.find_first_of("/\\", begin), templ.size());
        std::string piece = sanitize_file_name(expand_template(templ.substr(begin, end - begin), context));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        begin = end + 1;
    }
    return pieces;
}

std::string ingest_file_name(std::string_view templ, const TemplateContext& context) {
    const std::string file_name = context.path.filename().string();
    const NameParts parts = split_file_name(file_name);
    std::string name = sanitize_file_name(expand_template(templ, context));
    // The template gives only the stem; the source's extension is added below. An empty result
    // falls back to the source's stem, or to "photo" when that is empty or not UTF-8.
    if (name.empty()) name = parts.stem.empty() || !is_valid_utf8(parts.stem) ? "photo" : parts.stem;
    if (parts.extension) name += "." + *parts.extension;
    return name;
}

Result<fs::path> ingest_copy(const fs::path& source, const fs::path& root, const std::vector<std::string>& subfolders,
                             const std::string& name, const platform::FileOps& ops) {
    fs::path folder = root;
    for (const auto& piece : subfolders) folder /= piece;
    if (Status made = platform::create_folders(folder); !made) return make_error(made.error());
    return copy_into(source, folder, name, ops);
}

void run_ingest(const IngestJob& job, const Sender<TransferProgress>& progress, const std::atomic<bool>& cancel,
                const platform::FileOps& ops) {
    const size_t total = job.files.size();
    for (size_t i = 0; i < total; ++i) {
        if (cancel.load()) break;
        const fs::path& source = job.files[i];
        const std::string source_name = source.filename().string();
        if (!is_valid_utf8(source_name)) {
            // Its name could not be written in the archive's folders, the list or a sidecar as
            // it is: the file is reported, with its bytes shown, and left on the card.
            TransferProgress message;
            message.done = i + 1;
            message.total = total;
            message.error = escape_file_name_bytes(source_name) + " : " + INVALID_FILE_NAME;
            progress.send(std::move(message));
            continue;
        }
        // The index counts skipped files too, so a file with an invalid name leaves its place in
        // the sequence unused.
        const TemplateContext context{source, read_exif_summary(source.string()), sequence_number(job.start, i), 0};
        const std::string name = ingest_file_name(job.name_template, context);
        const std::vector<std::string> subfolders = ingest_subfolders(job.subfolder_template, context);

        TransferProgress message;
        message.done = i + 1;
        message.total = total;
        message.name = source_name;
        auto main = ingest_copy(source, job.destination, subfolders, name, ops);
        std::optional<std::string> failure;
        if (!main) {
            failure = main.error();
        } else if (job.backup) {
            // No backup of a file whose main copy failed: the backup would be the only copy.
            auto backup = ingest_copy(source, *job.backup, subfolders, name, ops);
            if (!backup) failure = "copie principale OK, backup échoué : " + backup.error();
        }
        // A failed backup still reports the destination: error and destination are then both set,
        // so a message with an error does not mean that nothing was copied.
        if (failure) message.error = source_name + " : " + *failure;
        if (main) {
            message.source = source;
            message.destination = *main;
        }
        progress.send(std::move(message));
    }
    // Sent after a cancel too; done is not set here, so finished is the sign that the job has
    // ended.
    TransferProgress final_message;
    final_message.finished = true;
    final_message.total = total;
    progress.send(std::move(final_message));
}

// ops is held by reference and must outlive the job; the job description itself is moved in.
TransferHandle start_ingest(IngestJob job, const platform::FileOps& ops) {
    return start_job([job = std::move(job), &ops](const Sender<TransferProgress>& progress,
                                                  const std::atomic<bool>& cancel) {
        run_ingest(job, progress, cancel, ops);
    });
}

}  // namespace tessaron
