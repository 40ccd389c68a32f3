// Voice lines of characters: a character's voice set names, per voice event,
// the cues it says to itself, to allies and to enemies; the manager applies
// the world-wide and per-character repeat intervals and priorities of the
// voice parameters before a component plays one of the event's cues on a
// priority cue hook. A component also repeats an idle line and keeps a
// continuous voice whose cue follows the character's health.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/Tonvel/CueHookManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

struct Voice;
struct VoiceItemDef;

namespace Morvek {

// Voice events ("VoiceEventType"); the ones the voice code itself names.
constexpr int kVoiceEventDeath = 4;
constexpr int kVoiceEventDamageLight = 20;
constexpr int kVoiceEventDamageHeavy = 21;
constexpr int kVoiceEventAttackDestructible = 24;   // an AI goes for an object whose blast reaches its target
constexpr int kVoiceEventIdle = 42;
constexpr int kVoiceEventContinuous = 43;
constexpr int kVoiceEventContinuousLowHealth = 44;
constexpr int kNumVoiceEvents = 45;             // also "no event"
constexpr int kNumVoicePriorities = 8;          // "VoicePriority": lower is more urgent; 8 is none

constexpr const char* kVoiceParamsAssetName = "Plenk\\runtime\\voice\\def.voiceparam.xml";

class VoiceComp {
public:
    explicit VoiceComp(RenID ren);               // locks the voice set its "voice_def_asset" attribute names
    ~VoiceComp();
    VoiceComp(const VoiceComp&) = delete;
    VoiceComp& operator=(const VoiceComp&) = delete;

    void Init() {}
    bool PlayVoiceCue(uint32_t cue, int priority);      // false while audio is off, for cue 0 or a less urgent line
    bool PlayEvent(int event, int priority);            // one of the event's cues, chosen at random
    bool CanPlay(int priority, float interval, bool* interrupting) const;
    void SetPaused(bool pause);
    void Update();
    void PlayContinuous(int event);

    const VoiceItemDef* FindItem(int event) const;     // the first of the voice set's items for the event

    RenID owner = 0;
    // The character's line choices draw from this stream of their own, so a
    // line added to one kind, or one more line heard, moves no other draw.
    VintraMath::RandomStream draws;
    float eventTimes[kNumVoiceEvents] = {};             // game time a line of each event last ended
    float anyEventTime = -1.0f;                         // game time any line last ended
    bool playing = false;
    uint32_t lastCue = 0;
    int currentEvent = kNumVoiceEvents;
    int currentPriority = kNumVoicePriorities;
    const Voice* voiceSet = nullptr;
    CueHook continuousHook;
    TonvelCueHandle currentCue = 0;
    // Game time at which the current line has played its length, or below 0
    // when its length is unknown (the device's end then ends it).
    float lineEndTime = -1.0f;
    int32_t idleCountdown = 0;
    bool hasIdle = false;
    bool hasContinuous = false;
    bool highHealthOn = false;
    bool lowHealthOn = false;
    bool paused = false;

private:
    std::optional<AutoLockDefAsset> mVoiceSetLock;
};

class VoiceManager {
public:
    VoiceManager();
    virtual ~VoiceManager();

    virtual void ThinkAll();

    // The entity's voice component (actor load): created, then bound to its siblings.
    virtual void CreateVoiceComp(RenID ren);
    virtual void InitVoiceComp(RenID ren);
    VoiceComp* GetVoiceComp(RenID ren) const;           // null when the Ren has none
    void DestroyVoiceComp(RenID ren);
    void DestroyAll();                                  // world unload; the chatter level stays
    void PauseAll(bool pause);

    virtual bool PlayVoiceEvent(RenID ren, int event);  // false when the line is refused
    static int GetVoiceEventIndex(const char* name);    // kNumVoiceEvents for an unknown name

    float WorldEventTime(int event) const { return mEventTimes[event]; }
    float chatterLevel = 0.0f;
    static constexpr float kChatterIncrement = 0.0f;

private:
    std::map<RenID, std::unique_ptr<VoiceComp>> mComps;
    uint32_t mParamsCrc = 0;
    float mEventTimes[kNumVoiceEvents] = {};
};

extern VoiceManager* gpVoiceManager; // the process-wide manager; null until the engine creates it

// The characters' voice events (hits, deaths, blocks) reach the voice manager.
void BindVoiceServices();

} // namespace Morvek
