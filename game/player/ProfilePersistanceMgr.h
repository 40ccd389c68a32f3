// Profile records kept for the save data.
#pragma once

#include <cstdint>

namespace Morvek {

class ProfilePersistanceMgr {
public:
    ProfilePersistanceMgr();
    virtual ~ProfilePersistanceMgr();

    virtual void ThinkAll(); // save-data bookkeeping
    virtual void ClearRecords(); // the signed-in profile's records forgotten (sign-out)
};

extern ProfilePersistanceMgr* gpProfilePersistanceMgr; // the process-wide manager; null until the engine creates it

} // namespace Morvek
