#include "game/player/ProfilePersistanceMgr.h"

namespace Morvek {

ProfilePersistanceMgr* gProfilePersistanceMgr = nullptr;

ProfilePersistanceMgr::ProfilePersistanceMgr() = default;
ProfilePersistanceMgr::~ProfilePersistanceMgr() = default;

void ProfilePersistanceMgr::ThinkAll() {}

} // namespace Morvek
