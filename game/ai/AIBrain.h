// Morvek::AIBrain: what an AI decides with. The brain keeps its mind state
// and its combat hold and notes every event it hears; the behaviours that
// answer them come with the brains themselves.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>
#include <vector>

namespace Morvek {

constexpr uint32_t kBrainEventMakeWay = 0xF0034ED8;  // data: the RenID of the mover that wants through

enum AIBrainType : int { eBrainNone = 0, eBrainBoss = 9, eBrainBossOverwrite = 13 };
enum eAIMindState : int { eAIMindStateNormal = 0, eAIMindStateAgitated = 1, eAIMindStateCombat = 2, eAIMindStateSniper = 3 };

class AIBrain {
public:
    explicit AIBrain(RenID ren, int type = 1) : renID(ren), type(type) {}
    virtual ~AIBrain() = default;

    // True when the brain handled the event (a name CRC, with its data).
    virtual bool HandleEvent(uint32_t eventCrc, const void* data)
    {
        events.push_back(eventCrc);
        if (eventCrc == kBrainEventMakeWay && data != nullptr)
            makeWayFor.push_back(*static_cast<const RenID*>(data));
        return false;
    }
    void SetMindState(int state) { mindState = state; }
    int GetBrainType() const { return type; }
    void VurorTimerToThreshold() { ++timerRaises; }  // raises the accumulating timer to its threshold

    RenID renID;
    int type;
    int mindState = eAIMindStateNormal;
    bool combatHold = false;       // keeps the brain in combat
    std::vector<uint32_t> events;  // heard, in order
    std::vector<RenID> makeWayFor;  // the movers that asked it to make way, in order
    int timerRaises = 0;
};

} // namespace Morvek
