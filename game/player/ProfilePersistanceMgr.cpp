#include "game/player/ProfilePersistanceMgr.h"

namespace Morvek {

ProfilePersistanceMgr* gpProfilePersistanceMgr = nullptr;

ProfilePersistanceMgr::ProfilePersistanceMgr() = default;
ProfilePersistanceMgr::~ProfilePersistanceMgr() = default;

void ProfilePersistanceMgr::ThinkAll() {}
void ProfilePersistanceMgr::ClearRecords() {}

} // namespace Morvek
