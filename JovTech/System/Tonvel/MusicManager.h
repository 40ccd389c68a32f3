// The game's music: tracks play as cues on three music slots, each with a
// fading copy so that an old track fades out while a new one fades in.
#pragma once

#include "JovTech/System/Tonvel/CueHookManager.h"

#include <cstdint>

namespace Morvek {

class MusicManager {
public:
    static constexpr int kSlots = 3;
    static constexpr float kShortestFade = 0.1f;

    MusicManager();
    virtual ~MusicManager();

    virtual bool LoadMusicSet(const char* name) { (void)name; return false; }  // the level's music set; false without it
    // Fades the cue into the slot over at least 0.1 s; nothing when the slot
    // already plays it. A track that cannot start yet stays pending.
    void PlayMusic(int slot, uint32_t cueCrc, int envelopeType, int knee, float volume, float fadeTime);
    // A playing slot hands its track to its fading copy, which fades out over
    // at least 0.1 s and stops; a silent slot is cleared.
    void StopMusic(int slot, int envelopeType, int knee, float fadeTime);
    void StopAllMusic(int envelopeType, int knee, float fadeTime);
    bool IsMusicCue(TonvelCueHandle cue) const;      // held by a slot or a fading copy
    CueHook* Slot(int slot);                         // null outside 0 to 2
    void Reset();                                    // every slot and copy stopped and cleared

    // Switches the engine copies in at creation.
    bool option = false;

private:
    CueHook mSlots[kSlots];
    CueHook mFading[kSlots];
};

extern MusicManager* gpMusicManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
