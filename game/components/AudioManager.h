// Sound components and the queued one-shot sound requests of the game.
#pragma once

#include <cstdint>

namespace Morvek {

class AudioManager {
public:
    AudioManager();
    virtual ~AudioManager();

    virtual void ThinkAll(float dt);
    virtual void InitPostWorldLoad();
    virtual void PlayQueuedSounds(); // plays the sound requests queued since the last frame
};

extern AudioManager* gpAudioManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
