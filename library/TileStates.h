// What a library tile shows about its course. Error is the state of a new tile
// before any other is set; nothing sets it later.
#pragma once

#include <cstdint>

enum class TileStates : std::int32_t { Purchased = 0, Downloading = 1, Local = 2, Error = 3 };
