// Morvek::AIComp: one AI character's record. It holds the AI's brain, its
// group, wave and spawner, its tether and its perception target, and takes
// its share of the think, move and react passes. The passes and perception
// events are counted and noted here until the behaviours that act on them
// arrive.
#pragma once

#include "engine/entity/Ren.h"
#include "game/ai/AIPerception.h"
#include "game/ai/AIScript.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class AIBrain;

constexpr uint32_t kAIBossTypeAttrib = 0x4BCCFBD7;   // integer attribute; 13 marks a boss
constexpr int kAIBossTypeValue = 13;
constexpr uint32_t kAIMayFlyAttrib = 0x70696F72;     // Boolean attribute
constexpr uint32_t kAIMayJumpAttrib = 0xA29FD899;    // Boolean attribute
constexpr float kAILargeMoverRadius = 1.9f;          // a mover radius above this makes a large mover
constexpr uint32_t kAIThirdMovementAttrib = 0xF2DF66BD;  // Boolean: its paths may cross nodes resting objects cover
constexpr uint32_t kAIMoverStuckEvent = 0x5022A932;      // brain event: its mover gave up
extern const uint32_t kAIFailToFindPathEvent;            // "FailToFindPath": a brain that handles it hears no more

// Brain-disable flags (AIComp::SetBrainDisabled).
constexpr int kAIBrainOff = 0x1;
constexpr int kAIMoveSetOff = 0x2;

struct AIPerceivedEvent {
    RenID source = 0;
    VintraMath::Vec4 position;
    uint32_t eventCrc = 0;
};

// Where a spawned AI is leashed: the tether Ren and its two radii.
struct AITether {
    RenID ren = 0;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    bool innerIsLeash = false;
};

class AIComp {
public:
    explicit AIComp(RenID ren);   // its brain: a boss's from the heap, any other's from the AI manager
    AIComp(const AIComp&) = delete;
    AIComp& operator=(const AIComp&) = delete;
    virtual ~AIComp();            // deletes a boss brain; the AI manager frees a pooled one first

    virtual void Init();          // brain disabled (3) when the AI manager's brains-disabled switch is set
    virtual void Think();         // nothing for a pooled AI
    virtual void Move();
    virtual void React();
    virtual void HandlePerceptionEvent(RenID source, const VintraMath::Vec4& position, uint32_t eventCrc);
    // Back to its spawner's pool when alive, else out of the game: leaves
    // group and spawner either way.
    virtual void Recycle();

    void SetBrainDisabled(int flags) { brainDisabled = flags; }
    int GetBrainType() const;     // eBrainNone without a brain
    bool IsPooled() const;        // the Ren waits in a spawner's reuse pool
    bool HasBossBrain() const { return mBossBrain; }

    // Movement: flight and jumps the AI may make, and the moves it was asked for.
    void SetIsFlying(bool on);    // the mover's gravity step is off while flying
    bool IsFlying() const { return flying; }
    bool CanJump() const { return mayJump; }
    void StartJumpTo(const VintraMath::Vec4& point, int force, int allowBackward);  // noted in jumpTargets
    void NotifyCoverMoveEnded(bool ended) { coverMovesEnded += ended ? 1 : 0; }
    // The mover gave up at a point (noted in stuckAt): unless the brain
    // handles "FailToFindPath" itself, it hears that its mover is stuck.
    void NotifyMobilityStuck(const VintraMath::Vec4& position);

    RenID renID;
    uint32_t groupId = 0;         // 0: no group
    uint32_t waveCrc = 0;         // 0: no wave
    RenID spawner = 0;            // the spawner Ren that made it, 0 none
    int dynLoadGroupsForward = 0;   // the load groups a build's spawner hands on
    int dynLoadGroupsBackward = 0;
    bool active = false;          // spawned and not yet cleared by its spawner
    bool gripped = false;         // a grip holds it
    AIBrain* brain = nullptr;
    int brainDisabled = 0;        // kAIBrainOff | kAIMoveSetOff
    RenID target = 0;             // the perception's current target
    bool targetHostile = false;   // the target choice is hostile
    AITether tether;
    bool mayFly = false;          // read at Init
    bool mayJump = false;         // read at Init
    bool flying = false;
    bool largeMover = false;      // its mover radius is above kAILargeMoverRadius (read at Init)
    bool thirdMovement = false;   // read at Init
    // Places the AI keeps in mind (at most eight are read): the best-target
    // choice passes over candidates standing within 3 of one.
    std::vector<VintraMath::Vec4> positionList;
    std::vector<VintraMath::Vec4> stuckAt;
    std::vector<VintraMath::Vec4> jumpTargets;
    int coverMovesEnded = 0;
    AIScriptSettings script;      // what scripts set and read back
    AIPerception perception;
    VintraMath::Vec4 leftPeekOffset;   // where it leans out from a cover's left side, in the cover's frame
    VintraMath::Vec4 rightPeekOffset;

    // What the ability checks ask of the AI. The behaviours, the chore
    // manager and the perception answer these once they arrive; until then
    // they hold what was set here.
    struct AbilityAnswers {
        RenID bodyRen = 0;                 // a mount or vehicle that stands in for it: ranges are measured from it
        bool aimPointFlag = false;         // abilities may aim at its aim position instead of its origin
        bool aimsAtAbilityTarget = false;  // its behaviour aims at a separate ability target
        RenID abilityTarget = 0;
        bool busy = false;                 // its animation keeps it from starting an ability now
        bool hasRider = false;
        bool ambushing = false;            // it attacks from cover or an ambush
        int behaviorTest = 1;              // the brain's test of an ability's behaviour (1: it can run)
        bool targetOutOfReach = false;     // the perception cannot reach its target
        bool vurorReactionImmune = false;
        RenID areaEffectObject = 0;        // the area-effect object its perception sees, 0 none
        RenID objectToThrow = 0;           // what its object search finds for a throw ability, 0 none
        RenID zeroGObject = 0;             // the zero-gravity object its perception sees, 0 none
    } abilityAnswers;
    // Where it was when an ability held it for a throw, and the hold value.
    VintraMath::Vec4 throwRecordPosition;
    int throwRecordValue = 0;

    // What the passes and perception did, in order.
    int thinks = 0, moves = 0, reacts = 0, recycles = 0;
    std::vector<AIPerceivedEvent> perceived;

private:
    bool mBossBrain = false;      // allocated on the heap, not from the brain pool
};

} // namespace Morvek
