// Behaviour kit (stand-in over the physics kit stand-in): the host's logger,
// to which the kit reports what it refuses (a damaged rig, a bad call).
#pragma once

namespace NMutils {

class BasicLogger {
public:
    virtual ~BasicLogger() = default;
    virtual void log(int level, const wchar_t* text) = 0;
    virtual void log(int level, const char* text) = 0;  // the kit logs through this one
};

} // namespace NMutils
