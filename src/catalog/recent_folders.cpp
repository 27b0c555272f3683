/*
 * Keeps a short list of folder paths, newest first, and moves it to and from a text file. Loading
 * drops empty and repeated lines, and saving leaves out paths that would break a line, so a list
 * read back is distinct and in the same order.
 */
#include "catalog/recent_folders.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace tessaron {

namespace {

// A list of ten paths is a few kilobytes; anything much larger is not ours.
constexpr size_t RECENT_FILE_LIMIT = 1 << 20;

}  // namespace

void note_recent_folder(std::vector<std::string>& list, const std::string& folder) {
    // With A, B, C in the list and C noted, this leaves A, B and the insert gives C, A, B; without
    // it C would stand twice.
    list.erase(std::remove(list.begin(), list.end(), folder), list.end());
    list.insert(list.begin(), folder);
    if (list.size() > RECENT_FOLDERS_MAX) list.resize(RECENT_FOLDERS_MAX);
}

std::vector<std::string> load_recent_folders(const std::filesystem::path& file) {
    std::vector<std::string> list;
    auto read = read_regular_file(file.string(), RECENT_FILE_LIMIT);
    if (!read.ok() || read.value().outcome != BoundedRead::Outcome::read) return list;
    size_t pos = 0;
    const std::string& t = read.value().bytes;
    while (pos < t.size() && list.size() < RECENT_FOLDERS_MAX) {
        size_t end = t.find('\n', pos);
        // A last line without a line end still counts. pos then lands one past the end of the
        // text, which stops the loop.
        if (end == std::string::npos) end = t.size();
        std::string line = t.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || std::find(list.begin(), list.end(), line) != list.end()) continue;
        list.push_back(std::move(line));
    }
    return list;
}

Status save_recent_folders(const std::filesystem::path& file, const std::vector<std::string>& list) {
    std::string text;
    for (const auto& folder : list) {
        if (folder.empty() || folder.find_first_of("\r\n") != std::string::npos) continue;
        text += folder;
        text += '\n';
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Losing the list costs nothing but convenience: no flush to disk.
    return write_file_atomic(file, text, /*durable=*/false);
}

}  // namespace tessaron
