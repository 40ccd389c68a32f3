// Cover points that characters take.
#pragma once

#include <cstdint>

namespace Morvek {

class CoverPointManager {
public:
    CoverPointManager();
    virtual ~CoverPointManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
};

extern CoverPointManager* gpCoverPointManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
