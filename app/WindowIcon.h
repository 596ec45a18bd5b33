// The picture the window shows as its icon: the installed hicolor icon beside the
// read-only assets (PREFIX/share/icons next to PREFIX/share/ovra), else the source
// tree's when run from a build folder.
#pragma once

#include <string>

namespace WindowIcon {
// The icon's path for an assets folder, or empty when neither place has one.
std::string Find(const std::string& assetsFolder);
} // namespace WindowIcon
