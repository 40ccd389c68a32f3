// Sound components and the queued one-shot sound requests of the game.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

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
    // True when no ambience cue is pending and neither ambience hook is in use.
    virtual bool IsAmbienceIdle();

    // One-shot cues: preloading a cue, and playing one at a world position
    // when the category's budget admits it. Until the game's sound system
    // comes, the requests are recorded.
    struct OneShot {
        int category = 0;
        uint32_t cue = 0;
        VintraMath::Vec4 position;
        float weight = 0.0f;
    };
    virtual void LookupAudioCue(uint32_t cue);
    virtual void PlayOneShotAtPosition(int category, uint32_t cue, const VintraMath::Vec4& position, float weight);
    std::vector<uint32_t> lookedUpCues;
    static constexpr size_t kRecordedOneShots = 256;
    std::vector<OneShot> oneShots;
};

extern AudioManager* gpAudioManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
