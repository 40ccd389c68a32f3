// Voice lines of characters.
#pragma once

#include <cstdint>

namespace Morvek {

class VoiceManager {
public:
    VoiceManager();
    virtual ~VoiceManager();

    virtual void ThinkAll();
};

extern VoiceManager* gpVoiceManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
