#pragma once
// Test helpers: every test that touches files works in its own temporary folder, never under
// ../shared, which is read-only in CI. Each test program also runs with a HOME, cache, state and
// temporary folder of its own, removed once it has ended (test_environment.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;

// The read-only shared folder beside the repository (samples/, corpus/): $TESSARON_SHARED_DIR when
// set, else the folder CMake was given (by default ../shared).
fs::path shared_dir();
fs::path samples_dir();

// Why the sample photos cannot be used (their folder is missing), or nullopt when they can.
std::optional<std::string> samples_missing();
// Whether a missing sample folder fails the test rather than skipping it
// (TESSARON_REQUIRE_SAMPLES is set, as in CI, which always has the photos).
bool samples_required();

}  // namespace testkit

// In a test that reads the sample photos, before it reads them: without the photos the test is
// skipped, saying where they go, or fails where they are required.
#define TESSARON_REQUIRE_SAMPLES()                                                   \
    do {                                                                             \
        if (const auto tessaron_samples_missing_ = ::testkit::samples_missing()) {   \
            if (::testkit::samples_required()) FAIL() << *tessaron_samples_missing_; \
            GTEST_SKIP() << *tessaron_samples_missing_;                              \
        }                                                                            \
    } while (false)

namespace testkit {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Sets (or unsets, with nullopt) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A small tmpfs mounted on a fresh folder, filled by the test, then made read-only: the only
// folder that refuses writes to root too (permission bits do not stop root). Mounting needs
// privileges: when it is refused, ok() is false and why() says so (the test then skips).
class ReadOnlyMount {
public:
    ReadOnlyMount();
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    const fs::path& path() const { return dir_.path(); }
    fs::path operator/(const fs::path& name) const { return dir_.path() / name; }
    // Makes the mount read-only (true), or writable again (false).
    bool set_read_only(bool read_only);

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

std::vector<uint8_t> read_file(const fs::path& p);
std::string read_text(const fs::path& p);
void write_file(const fs::path& p, const std::vector<uint8_t>& bytes);
void write_text(const fs::path& p, const std::string& text);
// Copies the files (not sub-folders) of `from` into `to`, which is created; copies are writable.
void copy_folder_files(const fs::path& from, const fs::path& to);

}  // namespace testkit
