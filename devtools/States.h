// The modes of the service driver panel. Play is declared for completeness: nothing
// leads to it and nothing is drawn for it.
#pragma once

namespace OVRA {

enum class States { SignedOut = 0, SignedIn = 1, Download = 2, Play = 3 };

} // namespace OVRA
