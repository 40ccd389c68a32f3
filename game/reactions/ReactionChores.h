// The chore playback a reaction keeps in its scratch record, and the owner's
// parts the reactions reach for.
#pragma once

#include "game/reactions/ReactionTable.h"

#include "animation/core/PlaybackManager.h"

#include <cstring>

namespace Morvek {

static_assert(sizeof(Animation::PlaybackHandle) <= sizeof(ReactionStateData::mChoreHandle));

inline void ReactionStoreChoreHandle(ReactionStateData& state, const Animation::PlaybackHandle& handle)
{
    std::memset(state.mChoreHandle, 0, sizeof state.mChoreHandle);
    std::memcpy(state.mChoreHandle, &handle, sizeof handle);
}

inline Animation::PlaybackHandle ReactionChoreHandle(const ReactionStateData& state)
{
    Animation::PlaybackHandle handle;
    std::memcpy(&handle, state.mChoreHandle, sizeof handle);
    return handle;
}

} // namespace Morvek
