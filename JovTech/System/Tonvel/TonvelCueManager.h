// The cue manager: a fixed table of 500 cue slots addressed by serial-checked
// handles, the cue object with its states, volumes, fade, play-time timer
// and 3-D settings, the automatic destruction of finished cues and the LRU
// queue of cues marked destroy-when-least-recently-used.
#pragma once

#include "JovTech/System/Tonvel/TonvelCueService.h"
#include "JovTech/System/Tonvel/TonvelPlayable.h"
#include "JovTech/System/Tonvel/TonvelResult.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"

#include <cstdint>
#include <vector>

using TonvelCueHandle = uint32_t;  // slot index | serial << 16; 0 is never valid

namespace Tonvel {

class SoundBuffer;
class CueManager;

class Cue {
public:
    enum Flag : uint16_t {
        kFlagFree = 0x1,
        kFlagVolumesChanged = 0x4,
        kFlag3D = 0x8,
        kFlagAutoDestroy = 0x80,      // freed once stopped or finished
        kFlagDestroyWhenLRU = 0x100,  // queued once stopped or finished, freed when evicted
        kFlagQueuedLRU = 0x200,
    };
    enum State : int32_t { kStopped = 0, kPaused = 1, kPlaying = 2, kFinished = 3 };

    Cue() = default;
    virtual ~Cue();
    Cue(const Cue&) = delete;
    Cue& operator=(const Cue&) = delete;

    Result Play(float startOffset);
    void Stop();
    void Pause();
    void FinishSequenceOrStop();
    Result Update();                              // once a frame
    void Release();                               // back to a cleared slot (the free flag aside)

    Result StartFade(float targetDb, float duration, int32_t afterFade, int32_t type, int32_t knee);
    void SetVolume(float db);                     // unclamped; flags a change when it differs
    void SetFadeVolume(float db);                 // clamped to -50..0
    void SetFadeVolumeFromService(float db);      // the fade's step: stored as given, change flagged
    Result Set3DPosition(float x, float y, float z);
    Result Set3DVelocity(float x, float y, float z);
    Result Set3DPositionAndVelocity(const float position[3], const float velocity[3]);
    Result Set3DMinDistance(float distance);
    Result Set3DMaxDistance(float distance);
    void Set3DDistances(float minDistance, float maxDistance);  // the build's: min above 0.001, max above min
    Result PrerollAllStreams();
    void MarkAutoDestroy();                       // freed once stopped or finished
    void MarkDestroyWhenLRU();                    // queued once stopped or finished

    float GetTotalVolume() const;                 // -50 when any part is at or below it, else the sum in dB
    float GetMinDistance() const { return Is3D() ? mMinDistance : kDefaultMinDistance; }
    float GetMaxDistance() const { return Is3D() ? mMaxDistance : kDefaultMaxDistance; }
    bool Is3D() const { return (mFlags & kFlag3D) != 0; }
    bool IsFree() const { return (mFlags & kFlagFree) != 0; }
    bool EndsInPause() const;                     // paused, or fading towards a pause
    int32_t GetState() const { return mState; }
    uint16_t GetFlags() const { return mFlags; }
    uint16_t GetSerial() const { return mSerial; }
    float GetVolume() const { return mVolume; }
    float GetFadeVolume() const { return mFadeVolume; }
    const FadeService* GetFade() const { return mFade; }
    const float* GetPosition() const { return mPosition; }
    const float* GetVelocity() const { return mVelocity; }
    const Timer& GetTimer() const { return mTimer; }
    IPlayable* GetRoot() const { return mRoot; }
    uint32_t GetCueNameCrc() const { return mCueNameCrc; }

    // What the tree build fills in.
    void SetRoot(IPlayable* root) { mRoot = root; }
    void Set3D(bool threeD);
    void SetDopplerFactor(float factor) { mDoppler = factor; }
    void SetCueType(int32_t type) { mCueType = type; }
    int32_t GetCueType() const { return mCueType; }
    std::vector<SoundBuffer*>& SoundBuffers() { return mSoundBuffers; }
    // The select parameters of the definition's selects, owned by the cue.
    void AddSelectParameter(SelectParameter* parameter) { mSelects.push_back(parameter); }
    SelectParameter* GetSelectParameter(int32_t index) const
    {
        return index >= 0 && size_t(index) < mSelects.size() ? mSelects[size_t(index)] : nullptr;
    }
    void SetDefinition(const void* definition, void* asset) { mDefinition = definition; mDefinitionAsset = asset; }
    const void* GetDefinition() const { return mDefinition; }
    void SetSubmix(const void* submix) { mSubmix = submix; }   // the mix leaf it plays into
    const void* GetSubmix() const { return mSubmix; }

    static constexpr float kDefaultMinDistance = 0.001f;
    static constexpr float kDefaultMaxDistance = 0.1f;

private:
    friend class CueManager;
    void DeleteFade();

    uint16_t mSerial = 0;
    uint16_t mFlags = kFlagFree;
    int32_t mState = kStopped;
    IPlayable* mRoot = nullptr;
    std::vector<SoundBuffer*> mSoundBuffers;
    std::vector<SelectParameter*> mSelects;
    float mSubmixVolume = 0.0f;                   // dB; 0 until cues are routed to a submix
    float mVolume = 0.0f;
    float mFadeVolume = 0.0f;
    FadeService* mFade = nullptr;
    bool mInFadeUpdate = false;                   // the fade is running its step: deleting it waits
    bool mFadeDoomed = false;
    int32_t mCueType = 0;
    Timer mTimer;
    void* mDefinitionAsset = nullptr;
    const void* mDefinition = nullptr;
    const void* mSubmix = nullptr;
    uint32_t mCueNameCrc = 0;
    float mMinDistance = kDefaultMinDistance;
    float mMaxDistance = kDefaultMaxDistance;
    float mPosition[3] = {};
    float mVelocity[3] = {};
    float mDoppler = 1.0f;
    CueManager* mManager = nullptr;
};

// Fills a newly allocated cue from its definition (the tree, 3-D settings,
// the held definition); a non-zero code frees the slot again.
using CueBuilder = Result (*)(Cue& cue, uint32_t cueNameCrc, bool resolveNow);
using AssetRelease = void (*)(void* asset);

class CueManager {
public:
    static constexpr int kSlots = 500;
    static constexpr int kLRUCapacity = 16;

    CueManager(CueBuilder builder, AssetRelease release);
    virtual ~CueManager();                        // the playlists, then the slots from the last
    CueManager(const CueManager&) = delete;
    CueManager& operator=(const CueManager&) = delete;
    virtual void Dump() {}                        // prints nothing in this system

    Result Create(uint32_t cueNameCrc, bool resolveNow, TonvelCueHandle* outHandle);
    Cue* Find(TonvelCueHandle handle);            // null unless the handle is valid
    TonvelCueHandle HandleOf(const Cue& cue) const;
    void Free(Cue& cue);
    void Update();                                // LRU, automatic destruction, every live cue

    void PushLRU(Cue& cue);
    void RemoveLRU(Cue& cue);
    int GetLRUCount() const { return mLRUCount; }
    int GetLiveCount() const;

    void DestroyAll();
    void StopAll();
    Result ResumeAll();                           // the last non-zero code
    void ForEachPlaying(void* user, void (*callback)(void*, TonvelCueHandle));
    void ForEachPaused(void* user, void (*callback)(void*, TonvelCueHandle));
    template <class Fn>
    void ForEachLive(Fn fn) const                 // every live cue, in slot order
    {
        for (const Cue& cue : mCues)
            if (!cue.IsFree())
                fn(cue);
    }

    ShufflePlaylist* GetShufflePlaylist(const void* cueDefinition, const void* node);
    void DestroyShufflePlaylists();
    void ReleaseAsset(void* asset) const;
    // Before a stopped cue plays: its definition's play probability, then
    // the instance limits of its definition and of its submix. False when
    // the new instance is refused; a cue stopped to make room is stopped here.
    bool AdmitNewInstance(const Cue& cue);
    // One limit over the playing cues that share the definition (or the
    // submix): with the limit reached or passed, RejectNew (3) refuses,
    // StopSoftest (4) stops the quietest, any other mode the cue with the
    // least time left. A limit of 0 or less, or Unlimited (1), admits.
    bool LimitCues(const Cue& cue, bool byDefinition, int32_t limit, int32_t mode);

private:
    std::vector<ShufflePlaylist*> mPlaylists;
    Cue mCues[kSlots];
    Cue* mLRU[2 * kLRUCapacity] = {};             // room for 32, the first 16 used
    int mLRUHead = 0;
    int mLRUTail = 0;
    int mLRUCount = 0;
    CueBuilder mBuilder;
    AssetRelease mRelease;
};

} // namespace Tonvel
