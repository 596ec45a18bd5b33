// The screen's shape: wide (width at least the height, square included) or tall.
#pragma once

enum class eWindowMode { Wide = 0, Tall = 1 };
