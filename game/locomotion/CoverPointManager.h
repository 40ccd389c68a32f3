// Cover points that characters take.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class CoverPointManager {
public:
    CoverPointManager();
    virtual ~CoverPointManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)
};

extern CoverPointManager* gpCoverPointManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
