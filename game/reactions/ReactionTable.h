// The frame every hit reaction runs in: the reaction types by name with
// their functions, the parameters each understands with their defaults and
// providers, the finished out-signals each clears when it starts, the scratch
// record of one run, and the limit of one behaviour start per frame that all
// reactions share.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekPhysicsEntity_Base;

namespace Morvek {

struct ReactionDefData;
class MoveSetStateMachine;

enum class ReactionExecutionState : int32_t { Enter = 0, Update = 1, Exit = 2 };

// One run's scratch: what each slot means is the reaction's own.
struct alignas(16) ReactionStateData {
    struct Timer {
        float start = 0.0f, now = 0.0f, length = -1.0f;
    };
    uint32_t mChoreHandle[4] = {0, 0, 0, 0};  // the chore the reaction plays; all 0: none
    Timer mTimers[2];
    bool mFlagA = false, mFlagB = false;
    int32_t mWord = 0;
    float mFloats[8] = {};
    int32_t mInts[8] = {};
    bool mBools[8] = {};
    VintraMath::Vec4 mVectors[8];
    float mElapsed = 0.0f;  // seconds since Enter
    MorvekPhysicsEntity_Base* mSupportBody = nullptr;  // a body the reaction made and owns; none after its exit

    // Every field as a run starts it; the vectors' w stays.
    void Reset(float gameTime);
};

// Only the Update phase's answer is read: false ends the reaction.
using ReactionFunction = bool (*)(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                                  const ReactionDefData* definition);

enum class ReactionParamKind : int32_t { Float = 0, Int = 1, Vec = 2, Bool = 3, Part = 4, Anim = 5, End = 6 };

// A provider's answer, read by the parameter's kind.
struct ReactionParamValue {
    float vec[3] = {0, 0, 0};  // a Float in vec[0]
    int32_t word = 0;          // an Int, a Part's CRC, an Anim's chore
    bool flag = false;
};
using ReactionParamProvider = void (*)(RenID owner, ReactionParamValue& out);

// The four provider cells the game manager fills from a character's last hit.
enum ReactionProviderCell : int { kProvideHitForce = 0, kProvideHitBone = 1, kProvideHitDirection = 2, kProvideCombo = 3 };
ReactionParamProvider* ReactionProviderCells();  // four cells, empty until filled
// Fills the four cells from the game components' last damage (at the game's start-up).
void InstallReactionProviders();

// One parameter a reaction understands; a list ends with a record of kind End.
struct ReactionParamDesc {
    ReactionParamKind mKind = ReactionParamKind::End;
    const char* mName = "";
    uint32_t mNameCrc = 0;  // filled before the first lookup
    float mDefaultVec[3] = {0, 0, 0};  // a Float's default in the first
    bool mDefaultBool = false;
    int32_t mDefaultInt = 0;           // an Int's default, a Part's CRC, an Anim's chore CRC
    uint32_t mDefaultAnimBlock = 0;
    ReactionParamProvider* mDefaultProvider = nullptr;  // a cell; when it holds a function, it replaces the default
};

// (signal, value) pairs, ended by id 0.
struct ReactionOutSignal {
    int32_t id;
    bool value;
};

struct ReactionTypeEntry {
    const char* mName;
    uint32_t mNameCrc;  // filled before the first lookup; 0 ends the table
    ReactionFunction mFunction;  // null: a reaction not built yet, which ends at its first update
    const ReactionParamDesc* mParamDescs;
    const ReactionOutSignal* mOutSignals;
};

constexpr int kReactionTypeCount = 22;
// The 22 types in their fixed order, then the record with CRC 0.
const ReactionTypeEntry* GetReactionTypeTable();
// The index of the type with that name CRC; 0 ("Death") for an unknown one or 0.
int FindReactionType(uint32_t nameCrc);
// Puts a reaction's function into its record (the reactions register as they are built).
void SetReactionFunction(int index, ReactionFunction function);

// The reactions built so far, put into their records, and the micro state's
// marks on the melee weapons (at the game's start-up).
void InstallReactionFunctions();
// Marks the owner's melee weapons as in a reaction (their blades off) or clears the mark.
void ReactionMarkMeleeWeapons(RenID owner, bool inReaction);
// "Knockdown": a knock-down behaviour by the hit's side and place, limp after
// 0.6 s, finished at 1.25 s; with no body free it raises the fallback signal.
bool ReactionKnockdown(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                       const ReactionDefData* definition);
// "Death": a death behaviour by the hit's side and place, a push for a heavy
// still body, limp after 2 s; it never ends by itself.
bool ReactionDeath(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                   const ReactionDefData* definition);

// "ApplyVuror": the push recorded on the character, a tenth at once and nine
// tenths on the next update; the character goes out of control, its weapon
// suppressed until the exit.
bool ReactionApplyVuror(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                        const ReactionDefData* definition);
// "GorvathAirborne": a writhe that follows the body's speed, and a landing
// behaviour once it drops fast toward ground close below.
bool ReactionGorvathAirborne(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                             const ReactionDefData* definition);
// "VurorLock": the owner's side of a vazid-lock contest, a loop until the
// contest is decided, then its win or lose block; the contest closes at exit.
bool ReactionVurorLock(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                       const ReactionDefData* definition);
// "NoAgentsLeft": with no body free, a blend back to animation and a short
// crouch, after which the fallback signal is cleared.
bool ReactionNoAgentsLeft(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                          const ReactionDefData* definition);

// "ReactionElectric": the electrocution chore again each time it ends, its
// voice line once; it never ends by itself. "ReactionElectricCollapse": the
// electrocution behaviour with the weapon held back, then after 3 s an impact
// behaviour and the end.
bool ReactionElectric(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                      const ReactionDefData* definition);
bool ReactionElectricCollapse(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                              const ReactionDefData* definition);
// "BalancingAct": stagger, windmill or arm-block behaviours steered by their
// stagger events; ends out of control once nothing holds the body up.
bool ReactionBalancingAct(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                          const ReactionDefData* definition);
// "DynamicSimulation": the Ren's bodies go dynamic until still, timed out or
// recovered by its AI, then are keyframed back (or the Ren is killed).
bool ReactionDynamicSimulation(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                               const ReactionDefData* definition);

// "Challenge": an AI dodges, ducks or jumps away from the threat its AI
// component predicts, and ends once the answer's chore has played.
bool ReactionChallenge(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                       const ReactionDefData* definition);
// How soon the threat in ints[3] arrives (floats[2], at most 2 s) and on
// which side of the owner the impact point lies (ints[2]: 0 right, 1 left).
void ReactionChallengeMeasureThreat(RenID owner, ReactionStateData& state, const VintraMath::Vec4& impact);
// The threat's momentum toward the owner, against the owner's limit attribute.
float ReactionChallengeThreatMomentum(RenID owner, ReactionStateData& state);

// "Airborne": a flung body flails, braces, falls feet first, plays its
// impact, lands on its feet or slides on its back; its hands grab ledges,
// hang and pull it up. Ends when it lands, when the pull-up has played or
// when a needed part is missing.
bool ReactionAirborne(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                      const ReactionDefData* definition);
// A body upright on ground (normal n) close below, slow and not spinning,
// counts as landed: losing balance is raised, out of control cleared.
bool ReactionAirborneHasLandedOnFeet(RenID owner, const float n[3], float speed, float height);
// A body lying on its back moving along a slope (normal n, velocity v)
// starts sliding (the state's phase and stage); level ground refuses unless faster than 625.
bool ReactionAirborneIsSliding(RenID owner, ReactionStateData& state, const float n[3], const float v[3], float speed);
// The position of a loose body within 4 of the neck into target (else 3
// above the aim position, false); the look behaviour follows target, once a run.
bool ReactionAirborneLookAtNearbyObject(RenID owner, VintraMath::Vec4& target, ReactionStateData& state);
// "FinishingMove": the attacker's side of a finishing move; "Synchronized":
// the master (or slave) of a synchronised animation with its partner.
bool ReactionFinishingMove(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                           const ReactionDefData* definition);
bool ReactionSynchronized(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                          const ReactionDefData* definition);

// "GetUp": the get-up chore of the body's position, blended into from the
// physical pose; on moving ground a temporary support moves under the body
// while it is still physical. Finished when the chore has played.
bool ReactionGetUp(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                   const ReactionDefData* definition);
// The chore, block and random choice of a get-up position's parameter (chore 0: none).
struct ReactionGetUpChoice {
    uint32_t chore = 0, block = 0;
    bool chooseRandom = false;
};
ReactionGetUpChoice ReactionGetUpChooseChore(RenID owner, int32_t position, const ReactionDefData* definition);

// What the falling reactions share: a random index among count from the
// shared generator; the spine group ("Spine[0]".."Spine[3]") and the upper
// group ("Neck[0]", "Neck[2]", the shoulders) of a bone CRC; the push's part
// along the owner's forward axis (above 0: a push from behind; 0 without a location).
int ReactionRandomIndex(int count);
bool ReactionIsSpineBone(uint32_t bone);
bool ReactionIsUpperBodyBone(uint32_t bone);
float ReactionAlongForward(RenID owner, const float push[3]);

// The owner's main move-set layer, whose out signals a reaction writes; null without one.
MoveSetStateMachine* ReactionOwnerMoveSet(RenID owner);
// Stops the owner's mobility and puts its locomotion (the AI's, else the
// player's) back into its idle navigation state, awake.
void ReactionReturnToLocomotion(RenID owner);

// Parameter lookups: the definition's first parameter with the CRC (kinds
// not compared), else the description's provider or default; false, the
// outputs untouched, when neither names it.
bool ReactionParamGetFloat(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                           float& out);
bool ReactionParamGetInt(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                         int32_t& out);
bool ReactionParamGetBool(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                          bool& out);
bool ReactionParamGetVec(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                         float out[3]);
bool ReactionParamGetAnim(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                          uint32_t& chore, uint32_t& block);
bool ReactionParamGetAnimChore(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                               uint32_t& chore);

// Writes the list's values into the move set's out-signal bits.
void ApplyReactionOutSignals(const ReactionOutSignal* list, MoveSetStateMachine* moveSet);

// One behaviour start a frame for all reactions: ask, and when the answer is
// yes, count the start before making it.
bool ReactionCanStartBehavior();
void ReactionCountBehaviorStart();

} // namespace Morvek
