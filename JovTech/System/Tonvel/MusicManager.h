// The game's music: tracks play as cues on three music slots, each with a
// fading copy so that an old track fades out while a new one fades in, and a
// prepared hook per slot for a start without a gap. Named transitions of the
// level's music matrix ("music.music.xml") choose the tracks of slots 0 and
// 1, with their fades, and may name a follow-up transition on a timer.
#pragma once

#include "JovTech/System/Tonvel/CueHookManager.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class MusicManager {
public:
    static constexpr int kSlots = 3;
    static constexpr float kShortestFade = 0.1f;
    static constexpr float kEndlessTrackSeconds = 20.0f;   // a looping first track, for a follow-up's timer
    static constexpr int kReturnFrames = 10;
    static constexpr int kLinearEnvelope = 1;   // the "Linear" envelope type
    static constexpr int kNoKnee = 3;           // the "None" knee

    // The states of the transitions.
    enum State : int {
        kOff = 0,
        kStopping = 1,
        kIdle = 2,
        kSecondFadingOut = 3,
        kFirstStarted = 4,
        kPlaying = 5,
        kSecondPlaying = 6,
        kFollowUpPrepared = 7,
    };

    // One transition of the matrix: two slot records, for music slots 0 and 1.
    struct MusicTransitionInfo {
        struct Track {
            uint32_t cue = 0;                      // 0: the slot plays nothing
            int inType = 2, inKnee = 3;
            float inTime = 0.0f, inVolume = 0.0f;
            int outType = 2, outKnee = 3;
            float outTime = 0.0f;
        };
        uint32_t name = 0;
        uint32_t followUp = 0;                     // 0: none
        float followUpTime = 0.0f;
        Track tracks[2];
    };

    MusicManager();
    virtual ~MusicManager();

    // Reads the matrix asset's transitions of the current level and of
    // "Global", once per level; false while audio or the manager is off.
    virtual bool LoadMusicSet(const char* name);
    bool LoadMatrix() { return LoadMusicSet("music.music.xml"); }
    virtual void MusicTransition(const char* name);          // by the name's CRC
    void TransitionTo(uint32_t name, int index);     // index -1: one of the transitions of that name, drawn
    // Fades the cue into the slot over at least 0.1 s; nothing when the slot
    // already plays it. A track that cannot start yet stays pending.
    virtual void PlayMusic(int slot, uint32_t cueCrc, int envelopeType, int knee, float volume, float fadeTime);
    // A playing slot hands its track to its fading copy, which fades out over
    // at least 0.1 s and stops; a silent slot is cleared.
    virtual void StopMusic(int slot, int envelopeType, int knee, float fadeTime);
    void StopAllMusic(int envelopeType, int knee, float fadeTime);
    void SetPinnedTransition(uint32_t name, bool pin);   // pinned: it wins for ten frames, then starts
    void RememberCurrent();                              // the current transition becomes the one to return to
    uint32_t GetCurrentTransition() const;               // its name CRC, 0 for none
    bool IsMusicCue(TonvelCueHandle cue) const;      // held by a slot or a fading copy
    void SetSuspended(bool on) { mSuspended = on; }
    bool IsSuspended() const { return mSuspended; }
    void Update(float dt);                           // once a frame
    CueHook* Slot(int slot);                         // null outside 0 to 2
    CueHook* Prepared(int slot);                     // null outside 0 to 2
    // Every slot, copy and prepared hook stopped and cleared, the indexes
    // and requests forgotten, suspended in the idle state; the transitions
    // stay until the level changes.
    void Reset();

    int GetState() const { return mState; }
    int CurrentIndex() const { return mCurrent; }
    int FollowUpIndex() const { return mFollowUp; }
    float FollowUpTimer() const { return mFollowUpTimer; }
    const std::vector<MusicTransitionInfo>& Transitions() const { return mTransitions; }
    bool IsTransitionPending() const { return mPending; }

    // Switches the engine copies in at creation.
    bool option = false;
    bool disabled = false;
    bool interrupt = false;                          // set by the audio manager
    bool gamePaused = false;                         // the audio manager's paused-for-game, each frame
    const char* (*currentLevel)() = nullptr;         // the level the matrix is read for; null reads ""
    void (*lookupCue)(uint32_t cue) = nullptr;       // looks each track's cue asset up as the matrix is read

private:
    int FindTransition(uint32_t name) const;         // -1 when the matrix has none of that name
    float FirstTrackSeconds(int index) const;
    void ApplyPending();
    void StartCurrent(bool crossfade);
    void StopAllForTransition();
    void TickFollowUp(float dt, bool active);
    bool SlotsSilent() const;

    CueHook mSlots[kSlots];
    CueHook mFading[kSlots];
    CueHook mPrepared[kSlots];
    std::vector<MusicTransitionInfo> mTransitions;
    uint32_t mPreparedName = 0;
    uint32_t mLevelCrc = 0;
    bool mLevelLoaded = false;
    uint32_t mAfterStop = 0;
    uint32_t mRequested = 0;
    int mPrevious = -1, mCurrent = -1, mFollowUp = -1;
    uint32_t mPinned = 0;
    uint32_t mReturnTo = 0;
    int mReturnCountdown = 0;
    float mFollowUpTimer = 0.0f;
    bool mSuspended = true;
    bool mWaiting = false;
    bool mPending = false;
    int mState = kIdle;
};

extern MusicManager* gpMusicManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
