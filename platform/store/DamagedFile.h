// Setting a damaged stored file aside, so that the fresh one started in its place never
// writes over what the user had. NAME becomes NAME.corrupt-<UTC time>; an earlier copy
// is never replaced (a second one within the same second is NAME.corrupt-<time>-2, and
// so on). Files that belong to it (a database's -wal and -shm) go with it as
// COPY + suffix, or are removed when they cannot be moved, so they never meet the new
// file. Nothing is logged here: each store says in its own words what was wrong and
// where the copy went.
#pragma once

#include <ctime>
#include <initializer_list>
#include <string>

class DamagedFile {
public:
    struct Aside {
        std::string copy;  // where the file went; empty when it could not be moved
        std::string tried; // the name it was to take
        int error = 0;     // errno of the failed move
        explicit operator bool() const { return !copy.empty(); }
    };

    static Aside MoveAside(const std::string& path, std::initializer_list<const char*> companions = {});
    // NAME.corrupt-20270102T085044Z for that moment.
    static std::string CopyName(const std::string& path, std::time_t when);
    // The failure of a move as a reader reads it ("Permission denied").
    static std::string Reason(int error);
};
