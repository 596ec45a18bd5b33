// A fresh folder under the system's temporary folder, deleted with its content when
// the test ends.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() {
        // The process id separates test processes running at once, the counter the folders within
        // one process: -0, -1 and so on.
        static std::atomic<int> counter{0};
        path = (std::filesystem::temp_directory_path() /
                ("ovra-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                   .string();
        // Process ids are reused, so a killed earlier run may have left a folder of this name.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the test process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};
