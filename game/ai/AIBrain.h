// Morvek::AIBrain: what an AI decides with. The brain keeps its mind state
// (normal, agitated, combat, sniper) with its timer, turned by what the
// perception sees and by the AI-abilities definition's periods, and its
// combat hold; it notes every event it hears until the behaviours that
// answer them arrive.
#pragma once

#include "engine/entity/Ren.h"
#include "game/camera/GameTimer.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class AutoLockDefAsset;

namespace Morvek {

class AIComp;
struct AIAbilities;
struct MindStateListDef;

constexpr uint32_t kAIAbilitiesAttrib = 0x263ADC57;   // asset: the AI-abilities definition
constexpr float kAIAgitatedCooldown = 7.0f;           // the periods of an AI without a definition
constexpr float kAIAgitatedHeatup = 1.5f;
constexpr float kAICombatCooldown = 5.0f;
constexpr float kAISniperCloseSq = 25.0f;             // a sniper seeing its target this near fights

constexpr uint32_t kBrainEventMakeWay = 0xF0034ED8;  // data: the RenID of the mover that wants through

enum AIBrainType : int { eBrainNone = 0, eBrainBoss = 9, eBrainBossOverwrite = 13 };
enum eAIMindState : int { eAIMindStateNormal = 0, eAIMindStateAgitated = 1, eAIMindStateCombat = 2, eAIMindStateSniper = 3 };

class AIBrain {
public:
    explicit AIBrain(RenID ren, int type = 1);
    virtual ~AIBrain();   // lets go of its AI-abilities definition

    // True when the brain handled the event (a name CRC, with its data).
    virtual bool HandleEvent(uint32_t eventCrc, const void* data)
    {
        events.push_back(eventCrc);
        if (eventCrc == kBrainEventMakeWay && data != nullptr)
            makeWayFor.push_back(*static_cast<const RenID*>(data));
        return false;
    }
    // A new state tells the owner (MsgChangeMindState) and starts the
    // state's timer; the same state changes nothing.
    void SetMindState(int state);
    void UpdateMindState(AIComp& ai, float now);   // nothing without a definition
    // Normal turns agitated, agitated turns combat; the agitator and where it was are kept.
    void Agitate(RenID agitator, const VintraMath::Vec4& position);
    const AIAbilities* GetAbilitiesDef() const { return abilitiesDef; }
    const MindStateListDef* GetMindStates() const;

    int GetBrainType() const { return type; }
    void VurorTimerToThreshold() { ++timerRaises; }  // raises the accumulating timer to its threshold

    RenID renID;
    int type;
    int mindState = eAIMindStateNormal;
    GameTimer mindStateTimer;
    bool targetAware = false;     // the target counts as seen in this mind state
    RenID agitator = 0;
    VintraMath::Vec4 agitationPosition;
    bool combatHold = false;       // keeps the brain in combat
    std::vector<uint32_t> events;  // heard, in order
    std::vector<RenID> makeWayFor;  // the movers that asked it to make way, in order
    int timerRaises = 0;

private:
    std::unique_ptr<AutoLockDefAsset> mAbilitiesLock;
    const AIAbilities* abilitiesDef = nullptr;
};

} // namespace Morvek
