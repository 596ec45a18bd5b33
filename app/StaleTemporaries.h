// At start, the temporary files that writes cut short by a kill left behind (the
// atomic writer's NAME.tmp-XXXXXX) are removed from the folders the client writes:
// the configuration folder, the cache, the storage root and each course folder in
// it. Nothing else is touched.
#pragma once

#include "app/ClientApp.h"

void RemoveStaleTemporaries(const ProfileFolders& folders);
