#pragma once
// Replacing a file so that readers and crashes only ever see the old or the new content: write a
// uniquely named temporary file in the same folder, flush it to disk, then rename it over the target
// (Linux: rename; Windows: ReplaceFileW, or MoveFileExW with write-through for a new file).
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/regular_file.h"
#include "common/result.h"

namespace tessaron {

// What write_file_atomic does with a target that is a symbolic link.
enum class TargetLink {
    // Replace the file at the end of the link (the link stays a link): the program's own files
    // in the user's settings and caches, which the user may have linked on purpose.
    follow,
    // Refuse (LINKED_TARGET): the files of a photo folder, which may come from an archive or a
    // card and must never make the program write outside the folder.
    refuse,
};

// The error text of a write refused because the target is a symbolic link.
inline constexpr const char* LINKED_TARGET = "lien symbolique";

// The content stamp of what is at `path` itself (a link is not followed); none when nothing is
// there.
std::optional<ContentStamp> content_stamp(const std::filesystem::path& path);

// Writes `bytes` to `target` atomically. On failure the target is untouched and the temporary
// file is removed. `durable` also syncs the data to disk before the rename (folder sidecars, XMP
// files); caches that can always be rebuilt skip that cost.
// A target that is a symbolic link is handled as `links` says, and a target that exists keeps
// its permission bits and, where allowed, its group: in a folder shared by a group, the next
// member can still write it. A new file gets 0666 less the umask.
// The temporary file is named ".tessaron-tmp-<pid>-<n>", whatever the length of the target's
// name, so that a name at the file-name limit can still be written; it is created exclusively and
// never through a link. `written`, when given, receives the stamp of the file as it was renamed into place.
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes, bool durable = true,
                        TargetLink links = TargetLink::follow, ContentStamp* written = nullptr);

// Where write_file_atomic really writes for `target`: the end of its chain of symbolic links
// (relative links taken from the link's folder). The path itself when it is not a link.
std::filesystem::path resolve_final_link(const std::filesystem::path& target);

// How write_file_atomic's temporary files begin.
inline constexpr std::string_view TEMPORARY_FILE_PREFIX = ".tessaron-tmp-";

// The process id in the name of a temporary file this program leaves while writing:
// ".tessaron-tmp-<pid>-<n>", and the "<name>.xmp.tmp-<pid>-<n>" and ".tessaron.json.tmp-<pid>-<n>"
// of earlier versions. None for any other name.
std::optional<uint64_t> temporary_file_owner(std::string_view file_name);

// Removes from `folder` (not its sub-folders) the temporary files of ours whose process is gone:
// what a killed run left behind. A temporary file of a live process is left alone. Returns how
// many were removed; errors are skipped.
size_t remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace tessaron
