// A small tmpfs mounted on a folder for the length of a test, to play a full disk.
// As root it is mounted directly; otherwise the test process moves into a user and
// mount namespace of its own first (possible only while it has one thread, as
// each ctest test process has at its start). When neither works the test says why
// and is skipped.
#pragma once

#include <string>

class SmallTmpfs {
public:
    SmallTmpfs(const std::string& folder, std::size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted; }
    // Why it could not be mounted.
    const std::string& Problem() const { return problem; }

private:
    std::string folder;
    bool mounted = false;
    std::string problem;
};
