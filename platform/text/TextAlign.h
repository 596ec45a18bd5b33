// Where the lines of a text sit across its box, as seen, whatever direction the
// text reads in.
#pragma once

enum class TextAlign { Left, Center, Right };
