// Voice lines of characters.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class VoiceManager {
public:
    VoiceManager();
    virtual ~VoiceManager();

    virtual void ThinkAll();

    // The entity's voice component (actor load): created, then bound to its siblings.
    virtual void CreateVoiceComp(RenID) {}
    virtual void InitVoiceComp(RenID) {}
};

extern VoiceManager* gpVoiceManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
