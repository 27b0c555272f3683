#pragma once
// Choosing the name a file gets in a destination folder without ever replacing anything there.
// A taken name gets a number before its extension: IMG_1.CR2, IMG_1 (1).CR2, IMG_1 (2).CR2…
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "platform/platform.h"

namespace tessaron {

namespace fs = std::filesystem;

// The candidate names for `file_name`, n = 0 the name itself, then "stem (n).ext" ("stem (n)"
// without extension; "photo" as stem when the name has none or is not UTF-8).
std::string numbered_name(const std::string& file_name, uint32_t n);

// A path in `folder` where nothing exists now. Only a hint: between this answer and the file's
// creation another program may take the name, so writers use place_unique, which creates
// exclusively and moves on to the next number when the name was taken meanwhile.
fs::path unique_destination(const fs::path& folder, const std::string& file_name);

// Tries `create` on the free candidates of `file_name` in `folder`, in order, until it succeeds
// or fails for another reason than a taken name (platform::is_name_taken). `also_free` may refuse
// a candidate for a reason of its own (its sidecar's name is taken). Returns the path created.
Result<fs::path> place_unique(const fs::path& folder, const std::string& file_name,
                              const std::function<Status(const fs::path&)>& create,
                              const std::function<bool(const fs::path&)>& also_free = {});

// True when something (a file, a folder, a link, even a dangling one) is at `p`; a query that
// fails for another reason than "no such file" counts as nothing there, since every creation
// refuses a taken name anyway.
bool something_at(const fs::path& p);

}  // namespace tessaron

namespace tessaron {

// A hidden name in `folder` that no other writer (in this process or another) uses at the same
// time; partial files live under such names until they are complete.
fs::path hidden_temporary_in(const fs::path& folder);

// Copies `source` to a hidden temporary file in `folder` and checks it holds as many bytes as the
// source had; returns the temporary file, or "copie incomplète ({} / {} octets)" (the short copy
// removed) or the copy's error.
Result<fs::path> copy_to_temporary(const fs::path& source, const fs::path& folder, const platform::FileOps& ops);

// Copies `source` to a hidden temporary file in `folder`, checks it holds as many bytes as the
// source had, then gives it the first free numbered name of `file_name` (see place_unique). On
// any failure the temporary file is removed; nothing partial ever carries a photo's name.
Result<fs::path> copy_into(const fs::path& source, const fs::path& folder, const std::string& file_name,
                           const platform::FileOps& ops,
                           const std::function<bool(const fs::path&)>& also_free = {});

// "copie incomplète ({} / {} octets)"
std::string incomplete_copy_text(uint64_t copied, uint64_t expected);

}  // namespace tessaron
