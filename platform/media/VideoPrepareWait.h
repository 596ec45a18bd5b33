// Waiting for a video player's preparation from a frame task:
//   player.Prepare();
//   co_await WaitForPrepared(player);
// The task goes on in the first frame that finds the player prepared, or no longer
// preparing (its file failed, it was stopped, or it is gone).
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Waits.h"
#include "platform/media/VideoPlayer.h"

inline WaitUntil WaitForPrepared(VideoPlayer& player) {
    Ref<VideoPlayer> watched(player);
    return WaitUntil(
        [watched] {
            VideoPlayer* target = watched.Get();
            return !target || target->IsPrepared() || !target->IsPreparing();
        },
        "video preparation " + player.url);
}
