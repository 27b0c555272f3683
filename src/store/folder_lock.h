#pragma once
// Keeps two writers of this program (two windows on one folder) from interleaving their
// read-merge-write of the same sidecars: an advisory lock on the folder itself, taken around a
// save pass. Other programs do not take it; the merge of changes found on disk covers them.
#include <chrono>
#include <string>

namespace tessaron {

class FolderLock {
public:
    // Waits at most `patience` for the lock. A folder that cannot be opened or locked (a file
    // system without locks) is not locked: a save must never wait for ever, nor be refused.
    FolderLock(const std::string& folder, std::chrono::milliseconds patience);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace tessaron
