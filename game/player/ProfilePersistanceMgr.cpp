#include "game/player/ProfilePersistanceMgr.h"

#include <algorithm>

namespace Morvek {

ProfilePersistanceMgr* gpProfilePersistanceMgr = nullptr;

ProfilePersistanceMgr::ProfilePersistanceMgr() = default;
ProfilePersistanceMgr::~ProfilePersistanceMgr() = default;

void ProfilePersistanceMgr::ThinkAll() {}
void ProfilePersistanceMgr::ClearRecords() {}

float ProfilePersistanceMgr::GetLookSensitivityScale() const
{
    return std::clamp(float(mOptions.mLookSensitivity) / 19.0f, 0.0f, 1.0f);
}

} // namespace Morvek
