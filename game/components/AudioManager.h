// Sound components and the queued one-shot sound requests of the game.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class AudioManager {
public:
    AudioManager();
    virtual ~AudioManager();

    virtual void ThinkAll(float dt);
    virtual void InitPostWorldLoad();
    virtual void PlayQueuedSounds(); // plays the sound requests queued since the last frame

    // Audio components of entities: a sound cue played in 3-D at the entity.
    virtual bool GetOrCreateAudioComp(RenID ren);                   // false when none can be made
    virtual void SetCue(RenID ren, uint32_t cueCrc, bool play);     // only a cue asset of that name is taken
    virtual bool Is3D(RenID ren);
    virtual void Set3DMaxDistance(RenID ren, float distance);
    virtual void Set3DMinDistance(RenID ren, float distance);
    virtual void HookVolumeMixerPreset(RenID volume, RenID audio);  // the volume's enter and exit drive the source
    virtual void RegisterMixerPresetVolume(RenID volume);
};

extern AudioManager* gpAudioManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
