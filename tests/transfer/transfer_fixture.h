#pragma once
// Shared pieces of the transfer tests: real folders with sample photos, tmpfs mounts for the file
// systems that fail (read-only, full), file-operation decorators that fail on purpose, and
// draining a job's messages.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/sidecar_store.h"
#include "platform/platform.h"
#include "testkit.h"
#include "transfer/transfer_job.h"
#include "transfer/twins.h"

namespace tessaron::test {

namespace fs = std::filesystem;

// Names in a folder, sorted, hidden ones included (a leftover temporary file must show).
inline std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline fs::path sample_jpeg(const std::string& name = "DSCN0010.jpg") { return testkit::samples_dir() / "jpeg" / name; }

inline void copy_sample(const fs::path& to, const std::string& name = "DSCN0010.jpg") {
    fs::create_directories(to.parent_path());
    fs::copy_file(sample_jpeg(name), to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

// A tmpfs mounted on a fresh folder for the life of the object. Mounting needs root (CI runs as
// root); when it is refused, `mounted()` is false and the test skips saying why.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(const std::string& options) : point_(dir_ / "mnt") {
        fs::create_directories(point_);
        mounted_ = ::mount("tmpfs", point_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) why_ = std::string("mount -t tmpfs refused: ") + std::strerror(errno);
    }
    ~ScopedTmpfs() {
        if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const fs::path& path() const { return point_; }
    // Turns the mount read-only, keeping what was written.
    bool remount_read_only() {
        return ::mount("tmpfs", point_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    testkit::TempDir dir_;
    fs::path point_;
    bool mounted_ = false;
    std::string why_;
};

// Runs something before each operation of the system's file layer: the test's fault.
class FaultyOps : public platform::FileOps {
public:
    std::function<void(const fs::path& from, const fs::path& to)> before_copy;
    std::function<void(const fs::path& from, const fs::path& to)> before_rename;
    std::function<void(const fs::path& from, const fs::path& to)> after_copy;
    // The copy stops after this many bytes and still claims success (a faulty driver).
    std::optional<size_t> stop_copy_after;

    Status copy(const fs::path& from, const fs::path& to, platform::Existing existing,
                bool durable = true) const override {
        if (before_copy) before_copy(from, to);
        Status s = ok_status();
        if (stop_copy_after) {
            std::string bytes = testkit::read_text(from);
            bytes.resize(std::min(bytes.size(), *stop_copy_after));
            testkit::write_text(to, bytes);
        } else {
            s = FileOps::copy(from, to, existing, durable);
        }
        if (after_copy) after_copy(from, to);
        return s;
    }
    Status rename(const fs::path& from, const fs::path& to) const override {
        if (before_rename) before_rename(from, to);
        return FileOps::rename(from, to);
    }
};

inline ImageMeta starred(uint8_t stars) {
    ImageMeta m;
    m.stars = stars;
    return m;
}

// The id of a process that has ended.
inline uint64_t dead_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<uint64_t>(child);
}

// Photos "photo N" (`size` bytes at least) with sidecars "sidecar of photo N" and records of N
// stars (N from 1; stars wrap at 255, so keep to fewer photos when the stars must tell them apart).
inline void make_photos(const fs::path& folder, const std::vector<std::string>& names, size_t size = 0) {
    MetaMap records;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string content = "photo " + std::to_string(i + 1);
        if (content.size() < size) content += std::string(size - content.size(), '.');
        testkit::write_text(folder / names[i], content);
        testkit::write_text(sidecar_of(folder / names[i]), "sidecar of photo " + std::to_string(i + 1));
        ImageMeta m;
        m.stars = static_cast<uint8_t>(i % 5 + 1);
        m.iptc = IptcData{};
        m.iptc->headline = "photo " + std::to_string(i + 1);
        records[(folder / names[i]).string()] = m;
    }
    ASSERT_TRUE(save_sidecar(folder, records).ok());
}

// Every photo of make_photos is in one of `folders`, exactly once, under a visible name, its
// sidecar beside it and its record in that folder's .tessaron.json; nothing hidden is left.
inline void expect_whole(const std::vector<fs::path>& folders, size_t photos, const std::string& when) {
    std::map<std::string, int> seen;
    for (const fs::path& folder : folders) {
        const MetaMap records = load_sidecar(folder).entries;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name == FOLDER_SIDECAR_NAME) continue;
            EXPECT_NE(name.front(), '.') << name << " left, " << when;
            std::string content = testkit::read_text(e.path());
            if (content.rfind("photo ", 0) != 0) continue;
            content.erase(content.find_last_not_of('.') + 1);
            ++seen[content];
            EXPECT_EQ(testkit::read_text(sidecar_of(e.path())), "sidecar of " + content) << name << ", " << when;
            auto record = records.find(e.path().string());
            ASSERT_NE(record, records.end()) << "no record for " << name << ", " << when;
            ASSERT_TRUE(record->second.iptc) << name << ", " << when;
            EXPECT_EQ(record->second.iptc->headline, content) << name << ", " << when;
        }
    }
    for (size_t i = 1; i <= photos; ++i)
        EXPECT_EQ(seen["photo " + std::to_string(i)], 1) << "photo " << i << ", " << when;
}

inline std::vector<TransferProgress> drain(TransferHandle& handle) {
    handle.join();
    std::vector<TransferProgress> all;
    for (;;) {
        auto r = handle.progress().try_recv();
        if (r.status != RecvStatus::Value) break;
        all.push_back(std::move(*r.value));
    }
    return all;
}

inline std::vector<std::string> errors_of(const std::vector<TransferProgress>& messages) {
    std::vector<std::string> errors;
    for (const auto& m : messages)
        if (m.error) errors.push_back(*m.error);
    return errors;
}

}  // namespace tessaron::test
