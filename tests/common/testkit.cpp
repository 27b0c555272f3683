/*
 * Gives tests their file plumbing: finding the shared photos, making and removing scratch folders,
 * swapping environment variables, reading and writing whole files, and a tmpfs that can be flipped
 * to read-only. The three classes take their resource in the constructor and give it back in the
 * destructor, so a test that returns early still releases it. The folder lookups go through
 * shared_dir(), which reads the environment at each call, so a ScopedEnv in force changes where
 * they look.
 */
#include "testkit.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testkit {

fs::path shared_dir() {
    // The environment wins over the folder chosen at configure time, as in the benchmark scripts.
    if (const char* dir = std::getenv("TESSARON_SHARED_DIR"); dir && *dir) return fs::path(dir);
    return fs::path(TESSARON_SHARED_DIR);
}
fs::path samples_dir() { return shared_dir() / "samples"; }

std::optional<std::string> samples_missing() {
    // With an error_code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (fs::is_directory(samples_dir() / "jpeg", ec)) return std::nullopt;
    return "the test photos are not in " + samples_dir().string() +
           " (see the README, \"Test photos\", for where they come from and where to put them)";
}

bool samples_required() {
    const char* v = std::getenv("TESSARON_REQUIRE_SAMPLES");
    // Unset, empty and "0" mean no; other text, even "false", means yes.
    return v && *v && std::string(v) != "0";
}

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "tessaron-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so templ holds the real name only after this call.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restore write permission first so read-only test folders can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        // is_directory follows links, so without the symlink test the permissions of a folder
        // outside this one could be changed. The change comes before increment() descends into the
        // entry.
        if (it->is_directory(e2) && !it->is_symlink(e2))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
    }
    // The iterator visits what is inside path_, not path_ itself.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied before the variable is changed, as the pointer from getenv may not survive setenv.
    // old_ stays nullopt for an unset variable, which the destructor tells apart from an empty
    // one.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string read_text(const fs::path& p) {
    auto bytes = read_file(p);
    return std::string(bytes.begin(), bytes.end());
}

void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

void write_text(const fs::path& p, const std::string& text) {
    write_file(p, std::vector<uint8_t>(text.begin(), text.end()));
}

void copy_folder_files(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        if (!e.is_regular_file()) continue;
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
        // copy_file carries the source's permissions over, so a copy from a read-only folder would
        // otherwise refuse later edits.
        fs::permissions(to / e.path().filename(), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
    }
}

ReadOnlyMount::ReadOnlyMount() {
    if (::mount("tessaron-test", dir_.path().c_str(), "tmpfs", 0, "size=16m") != 0) {
        why_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "): a read-only folder needs it";
        return;
    }
    mounted_ = true;
}

ReadOnlyMount::~ReadOnlyMount() {
    // This body runs before dir_ is destroyed, so the tmpfs is gone when TempDir removes the
    // folder. MNT_DETACH lets the unmount succeed even while files in it are open.
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool ReadOnlyMount::set_read_only(bool read_only) {
    if (!mounted_) return false;
    // MS_REMOUNT changes the flags of the existing mount and keeps its files; leaving out
    // MS_RDONLY makes it writable again.
    const unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
    return ::mount("tessaron-test", dir_.path().c_str(), "tmpfs", flags, "size=16m") == 0;
}

}  // namespace testkit
