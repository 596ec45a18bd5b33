/*
 * Tries fixed paths relative to the assets folder, in order, and returns the first regular file.
 */
#include "app/WindowIcon.h"

#include <filesystem>
#include <system_error>

namespace WindowIcon {

std::string Find(const std::string& assetsFolder) {
    std::filesystem::path assets(assetsFolder);
    for (const std::filesystem::path& candidate :
         {assets / ".." / "icons" / "hicolor" / "256x256" / "apps" / "ovra.png",
          assets / ".." / "packaging" / "icons" / "ovra-256.png"}) {
        // Taking an error code makes a failed lookup return false instead of throwing, so the loop
        // continues.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

} // namespace WindowIcon
