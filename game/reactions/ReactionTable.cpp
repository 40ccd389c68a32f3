/*
 * Holds the table of reaction types, with each one's function, parameter descriptions and out
 * signals, and works out parameter values for a reaction. A row's position is its type index,
 * while names are found by CRCs that are hashed once, on first use. The typed getters share one
 * order: the definition's own value, then the description's provider, then its constant default.
 * The rest writes out signals into a move set's bit words and, with a counter and a frame number
 * shared by all characters, spaces out behaviour starts.
 */
#include "game/reactions/ReactionTable.h"

#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace Morvek {

namespace {

using K = ReactionParamKind;

// Indexed by the kProvide constants and empty until InstallReactionProviders fills it. The
// descriptions point to these cells and not to the functions, so a provider installed later
// reaches every description that uses it; until then their constant defaults apply.
ReactionParamProvider gProviderCells[4] = {nullptr, nullptr, nullptr, nullptr};

// A Float's default lives in the first element of the vector default, which is where
// ReactionParamGetFloat reads it.
constexpr ReactionParamDesc Float(const char* name, float value)
{
    ReactionParamDesc d;
    d.mKind = K::Float, d.mName = name, d.mDefaultVec[0] = value;
    return d;
}
constexpr ReactionParamDesc Bool(const char* name, bool value)
{
    ReactionParamDesc d;
    d.mKind = K::Bool, d.mName = name, d.mDefaultBool = value;
    return d;
}
// With a cell given, the value comes from that provider at the time of asking. With -1 there is
// none, and the description keeps its initial default.
constexpr ReactionParamDesc Of(K kind, const char* name, int cell = -1)
{
    ReactionParamDesc d;
    d.mKind = kind, d.mName = name;
    if (cell >= 0)
        d.mDefaultProvider = &gProviderCells[cell];
    return d;
}
// Closes every parameter list. The loops stop on its kind, not on a length, so a list without it
// would be read past its end.
constexpr ReactionParamDesc kEnd{};

// The lists are not const because FillNameCrcs writes the hash into each description at run time.
ReactionParamDesc gDeathParams[] = {
    Float("StartStiffness", 0.4f), Float("EndStiffness", 0.1f), Float("EndStiffnessTime", 0.5f),
    Of(K::Float, "Vazid", kProvideHitForce), Of(K::Part, "BodyPart", kProvideHitBone),
    Of(K::Vec, "Vazid Direction", kProvideHitDirection), Of(K::Bool, "Is Combo Attack", kProvideCombo), kEnd};
ReactionParamDesc gKnockdownParams[] = {
    Float("StartStiffness", 0.4f), Float("EndStiffness", 0.1f), Float("EndStiffnessTime", 0.5f),
    Of(K::Float, "Vazid", kProvideHitForce), Of(K::Part, "BodyPart", kProvideHitBone),
    Of(K::Vec, "Vazid Direction", kProvideHitDirection), kEnd};
ReactionParamDesc gGetUpParams[] = {
    Of(K::Anim, "Upright"), Of(K::Anim, "Front"), Of(K::Anim, "Left"), Of(K::Anim, "Right"), Of(K::Anim, "Back"),
    Of(K::Anim, "AirborneUpright"), Of(K::Anim, "AirborneUpsideDown"), Float("Blend Out Percent", 0.75f), kEnd};
ReactionParamDesc gAirborneParams[] = {Bool("TryToLandOnFeet", true), kEnd};
ReactionParamDesc gElectricParams[] = {Float("LowSpeed", 1), Float("HighSpeed", 10), Float("HighAmplitude", 0.45f),
                                       Float("StandTime", 3), Float("RelaxTime", 1), Of(K::Anim, "Electrocute"), kEnd};
ReactionParamDesc gDynamicParams[] = {Float("Stationary Time", 3), Float("Stationary Minimum Velocity", 0.75f),
                                      Float("Return Time", 3), Float("Maximum Dynamic Time", -1),
                                      Of(K::Anim, "Idle Animation"), kEnd};
ReactionParamDesc gRefreshParams[] = {Float("BehaviorRefreshInterval", 2), kEnd};
ReactionParamDesc gHoldParams[] = {
    Float("ReachAnticipationRange", 3), Float("HeadVisablityConeAngle", 90), Float("BehaviorReachInterval", 6),
    Float("BehaviorReachRestInterval", 3.25f), Float("BehaviorWritheFrequencyAdjust", 1), Float("TightGripHoldVuror", 10),
    Float("TightGripHoldDamping", 9), Float("TightGripHoldAngularVelocity", 0),
    Float("TightGripHoldAngularVelocityDamping", 8), Float("FireWeaponAimTime", 1.4f), Float("FireWeaponMinInterval", 0.3f),
    Float("FireWeaponMaxInterval", 4), Float("FireWeaponRecoveryTime", 2.5f), kEnd};
ReactionParamDesc gThrowParams[] = {Float("SeekingCutoffDist", 3), kEnd};
ReactionParamDesc gImpaleParams[] = {
    Float("StickTimer", 1.8f), Float("AnimationSyncTriggerDistance", 6.5f), Float("SlowdownImpaleTriggerDistance", 0.75f),
    Float("ImpaleTriggerDistance", 0.5f), Float("ImpalePointX", -0.35f), Float("ImpalePointY", 1.3f),
    Float("ImpalePointZ", 1.75f), kEnd};
ReactionParamDesc gGroundImpaleParams[] = {Of(K::Part, "BodyPart", kProvideHitBone), kEnd};
ReactionParamDesc gChokeParams[] = {Float("ReachAnticipationRange", 3), Float("HeadVisablityConeAngle", 90), kEnd};
ReactionParamDesc gSyncParams[] = {
    Of(K::Anim, "SyncAnim"), Of(K::Anim, "SlaveAnim"), Float("SyncDistance", -1), Of(K::Part, "AttribForChoreNameFromTarget"),
    Of(K::Part, "AttribForBlockNameFromTarget"), Of(K::Part, "AttribForChoreNameForSlave"),
    Of(K::Part, "AttribForBlockNameForslave"), Bool("FinishImmediatelyOnAnimEnd", false), kEnd};
// A list of nothing but the end mark. Reactions without parameters use it and not null, since
// FillNameCrcs follows every named row's list without a null check.
ReactionParamDesc gNoParams[] = {kEnd};

// An id of 0 closes each signal list. Every value here is false, so applying one of these lists
// clears the named bits and sets none.
const ReactionOutSignal kDeathSignals[] = {{kOut_ReactionDeath_Finished, false}, {0, false}};
const ReactionOutSignal kGetUpSignals[] = {{kOut_ReactionGetUp_Finished, false}, {kOut_ReactionGetUp_Failed, false}, {0, false}};
const ReactionOutSignal kAirborneSignals[] = {{kOut_ReactionAirborne_Finished, false}, {0, false}};
const ReactionOutSignal kBalanceSignals[] = {{kOut_ReactionBalance_Finished, false}, {0, false}};
const ReactionOutSignal kChallengeSignals[] = {{kOut_ReactionChallenge_Finished, false}, {0, false}};
const ReactionOutSignal kKnockdownSignals[] = {{kOut_ReactionKnockdown_Finished, false}, {0, false}};
const ReactionOutSignal kLiftSignals[] = {{kOut_ReactionVurorGripLift_Finished, false}, {0, false}};
const ReactionOutSignal kHoldSignals[] = {{kOut_ReactionVurorGripHold_Finished, false}, {0, false}};
const ReactionOutSignal kTranslateSignals[] = {{kOut_ReactionVurorGripTranslate_Finished, false}, {0, false}};
const ReactionOutSignal kThrowSignals[] = {{kOut_ReactionVurorGripThrow_Finished, false}, {0, false}};
const ReactionOutSignal kImpaleSignals[] = {{kOut_ReactionVurorImpale_Finished, false}, {0, false}};
const ReactionOutSignal kNoSignals[] = {{0, false}};

// The order of rows is the contract: FindReactionType returns a row's index and
// SetReactionFunction takes one, so moving a row changes its type number. The functions start null
// and are set later. The last row, whose CRC stays 0, ends searches, and kReactionTypeCount must
// match the number of named rows above it.
ReactionTypeEntry gTable[kReactionTypeCount + 1] = {
    {"Death", 0, nullptr, gDeathParams, kDeathSignals},
    {"GetUp", 0, nullptr, gGetUpParams, kGetUpSignals},
    {"Airborne", 0, nullptr, gAirborneParams, kAirborneSignals},
    {"GorvathAirborne", 0, nullptr, gAirborneParams, kAirborneSignals},
    {"ReactionElectric", 0, nullptr, gElectricParams, kNoSignals},
    {"ReactionElectricCollapse", 0, nullptr, gNoParams, kNoSignals},
    {"BalancingAct", 0, nullptr, gNoParams, kBalanceSignals},
    {"Challenge", 0, nullptr, gNoParams, kChallengeSignals},
    {"Knockdown", 0, nullptr, gKnockdownParams, kKnockdownSignals},
    {"NoAgentsLeft", 0, nullptr, gNoParams, kNoSignals},
    {"DynamicSimulation", 0, nullptr, gDynamicParams, kNoSignals},
    {"ApplyVuror", 0, nullptr, gNoParams, kNoSignals},
    {"VurorGripLift", 0, nullptr, gRefreshParams, kLiftSignals},
    {"VurorGripHold", 0, nullptr, gHoldParams, kHoldSignals},
    {"VurorGripTranslate", 0, nullptr, gRefreshParams, kTranslateSignals},
    {"VurorGripThrow", 0, nullptr, gThrowParams, kThrowSignals},
    {"VurorGripImpale", 0, nullptr, gImpaleParams, kImpaleSignals},
    {"GroundImpale", 0, nullptr, gGroundImpaleParams, kNoSignals},
    {"VurorGripChoke", 0, nullptr, gChokeParams, kHoldSignals},
    {"VurorLock", 0, nullptr, gNoParams, kNoSignals},
    {"FinishingMove", 0, nullptr, gNoParams, kNoSignals},
    {"Synchronized", 0, nullptr, gSyncParams, kNoSignals},
    {nullptr, 0, nullptr, nullptr, nullptr},
};

// Hashes every record's and description's name once, before the first use.
void FillNameCrcs()
{
    // Threads that arrive during the first call wait until the hashing is done, so none sees a
    // half-filled table.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < kReactionTypeCount; ++i) {
            gTable[i].mNameCrc = NameCrc(gTable[i].mName);
            // Casting const away is allowed because the lists themselves aren't const. Lists
            // shared between rows, such as gAirborneParams, are hashed again to the same values.
            for (auto* d = const_cast<ReactionParamDesc*>(gTable[i].mParamDescs); d->mKind != K::End; ++d)
                d->mNameCrc = NameCrc(d->mName);
        }
    });
}

// A definition parameter's value words as the move set stores them: its
// first word (a Float's bits, an Int, a Bool, a Part's CRC, an Anim's chore),
// then the second and third (a Vec's y and z, an Anim's block).
void ValueWords(const ReactionDefData::Param& p, uint32_t out[3])
{
    // Cleared first, so the words a kind doesn't use read as 0: a Float of 1.0 gives 0x3F800000,
    // 0, 0. The bits are copied, not converted.
    out[0] = out[1] = out[2] = 0;
    switch (p.kind) {
    case ReactionDefData::Param::kFloat: std::memcpy(&out[0], &p.f, 4); break;
    case ReactionDefData::Param::kInt: out[0] = uint32_t(p.i); break;
    case ReactionDefData::Param::kVector: std::memcpy(out, p.v, 12); break;
    case ReactionDefData::Param::kBool: out[0] = p.b ? 1u : 0u; break;
    case ReactionDefData::Param::kPart: out[0] = p.part; break;
    case ReactionDefData::Param::kAnim: out[0] = p.anim, out[1] = p.block; break;
    }
}

// The first parameter with the name wins. The pointer leads into the definition's own storage, so
// it's good only while that stays unchanged.
const ReactionDefData::Param* FromDefinition(const ReactionDefData* def, uint32_t nameCrc)
{
    if (def)
        for (const ReactionDefData::Param& p : def->params)
            if (p.name == nameCrc)
                return &p;
    return nullptr;
}

// Hashing happens here as well, so a getter works even when nobody has asked for the table yet.
// Only lists reached from the table get hashed; any other list must bring its own CRCs. A null
// list finds nothing.
const ReactionParamDesc* FromList(const ReactionParamDesc* list, uint32_t nameCrc)
{
    FillNameCrcs();
    for (const ReactionParamDesc* d = list; d && d->mKind != K::End; ++d)
        if (d->mNameCrc == nameCrc)
            return d;
    return nullptr;
}

// The description's provider's answer, when its cell holds one.
bool Provided(const ReactionParamDesc& d, RenID owner, ReactionParamValue& out)
{
    if (!d.mDefaultProvider || !*d.mDefaultProvider)
        return false;
    (*d.mDefaultProvider)(owner, out);
    return true;
}

// Starts counted since the last reset, and the frame in which that reset happened. Both are shared
// by every character.
std::atomic<int32_t> gStartCounter{0};
std::atomic<uint64_t> gStartFrame{0};

} // namespace

void ReactionStateData::Reset(float gameTime)
{
    std::memset(mChoreHandle, 0, sizeof mChoreHandle);
    for (Timer& t : mTimers)
        t = {gameTime + 0.0f, gameTime, -1.0f};
    mFlagA = mFlagB = false;
    mWord = 0;
    // The four arrays are cleared together, so each needs at least 8 elements.
    for (int i = 0; i < 8; ++i) {
        mFloats[i] = 0.0f;
        mInts[i] = 0;
        mBools[i] = false;
        mVectors[i].x = mVectors[i].y = mVectors[i].z = 0.0f;
    }
    mElapsed = 0.0f;
    // Only the pointer is dropped; the body isn't released here.
    mSupportBody = nullptr;
}

ReactionParamProvider* ReactionProviderCells() { return gProviderCells; }

// The table should be reached through this function: before hashing every CRC is 0, and a search
// that stops at 0 would end at the first row.
const ReactionTypeEntry* GetReactionTypeTable()
{
    FillNameCrcs();
    return gTable;
}

// An unknown name gives 0, which is also the index of "Death". A caller that must tell the two
// apart has to compare the returned row's CRC with the one it asked for.
int FindReactionType(uint32_t nameCrc)
{
    const ReactionTypeEntry* table = GetReactionTypeTable();
    for (int i = 0; table[i].mNameCrc != 0; ++i)
        if (table[i].mNameCrc == nameCrc)
            return i;
    return 0;
}

// An index out of range is ignored, which also keeps the closing row free of a function.
void SetReactionFunction(int index, ReactionFunction function)
{
    if (index >= 0 && index < kReactionTypeCount)
        gTable[index].mFunction = function;
}

// For "EndStiffness" with gDeathParams, a definition that sets 0.3 gives 0.3, and one that doesn't
// gives the list's 0.1. False means that neither knows the name, and out is then untouched, so a
// caller can preset its own fallback. The parameter's kind isn't checked: a definition's Int would
// be read as a float's bit pattern, so the getter must match the kind.
bool ReactionParamGetFloat(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                           float& out)
{
    if (const ReactionDefData::Param* p = FromDefinition(def, nameCrc)) {
        uint32_t w[3];
        ValueWords(*p, w);
        std::memcpy(&out, &w[0], 4);
        return true;
    }
    const ReactionParamDesc* d = FromList(list, nameCrc);
    if (!d)
        return false;
    ReactionParamValue v;
    // A provider's answer replaces the constant default completely. It must fill the field that
    // this getter reads, here the first element of vec.
    out = Provided(*d, owner, v) ? v.vec[0] : d->mDefaultVec[0];
    return true;
}

bool ReactionParamGetInt(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                         int32_t& out)
{
    if (const ReactionDefData::Param* p = FromDefinition(def, nameCrc)) {
        uint32_t w[3];
        ValueWords(*p, w);
        out = int32_t(w[0]);
        return true;
    }
    const ReactionParamDesc* d = FromList(list, nameCrc);
    if (!d)
        return false;
    ReactionParamValue v;
    // Integers, part CRCs and chores share the word field; ProvideHitBone, for one, answers there.
    out = Provided(*d, owner, v) ? v.word : d->mDefaultInt;
    return true;
}

bool ReactionParamGetBool(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                          bool& out)
{
    if (const ReactionDefData::Param* p = FromDefinition(def, nameCrc)) {
        uint32_t w[3];
        ValueWords(*p, w);
        // Higher bytes don't count: a first word of 0x100 reads as false, and 0x101 as true.
        out = (w[0] & 0xFFu) != 0;  // the first word's low byte
        return true;
    }
    const ReactionParamDesc* d = FromList(list, nameCrc);
    if (!d)
        return false;
    ReactionParamValue v;
    out = Provided(*d, owner, v) ? v.flag : d->mDefaultBool;
    return true;
}

bool ReactionParamGetVec(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                         float out[3])
{
    if (const ReactionDefData::Param* p = FromDefinition(def, nameCrc)) {
        uint32_t w[3];
        ValueWords(*p, w);
        // Copies three floats' worth of raw bits. A definition parameter of kind Float would give
        // its value as x, with 0 for y and z.
        std::memcpy(out, w, 12);
        return true;
    }
    const ReactionParamDesc* d = FromList(list, nameCrc);
    if (!d)
        return false;
    ReactionParamValue v;
    std::memcpy(out, Provided(*d, owner, v) ? v.vec : d->mDefaultVec, 12);
    return true;
}

// Fills chore and block together from a definition or from the defaults. When a provider answers,
// block keeps the caller's value, so it should be set before the call.
bool ReactionParamGetAnim(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                          uint32_t& chore, uint32_t& block)
{
    if (const ReactionDefData::Param* p = FromDefinition(def, nameCrc)) {
        uint32_t w[3];
        ValueWords(*p, w);
        chore = w[0], block = w[1];
        return true;
    }
    const ReactionParamDesc* d = FromList(list, nameCrc);
    if (!d)
        return false;
    ReactionParamValue v;
    if (Provided(*d, owner, v)) {
        chore = uint32_t(v.word);  // a provider fills the chore only
    } else {
        chore = uint32_t(d->mDefaultInt);
        block = d->mDefaultAnimBlock;
    }
    return true;
}

bool ReactionParamGetAnimChore(RenID owner, uint32_t nameCrc, const ReactionParamDesc* list, const ReactionDefData* def,
                               uint32_t& chore)
{
    // Takes the block that this caller has no use for.
    uint32_t block = 0;
    return ReactionParamGetAnim(owner, nameCrc, list, def, chore, block);
}

// Each id is a bit number across the 32-bit words: id 37 is bit 5 of word 1, mask 0x20. Bits not
// named in the list keep their state. As 0 ends the list, signal 0 can't be changed this way.
void ApplyReactionOutSignals(const ReactionOutSignal* list, MoveSetStateMachine* moveSet)
{
    if (!list || !moveSet)
        return;
    for (const ReactionOutSignal* s = list; s->id != 0; ++s) {
        if (s->id < 0 || s->id >= kMoveSetOutSignalWords * 32)
            continue;  // a signal the move set has no bit for
        uint32_t& word = moveSet->outSignals[s->id / 32];
        const uint32_t bit = 1u << (s->id % 32);
        word = s->value ? word | bit : word & ~bit;
    }
}

// Asking doesn't count as a start, so the caller must report one through
// ReactionCountBehaviorStart. If frame 10 has a start, the first question in frame 11 reads 1,
// resets the counter and answers no; the second reads 0 and answers yes. Within one frame, every
// question after a counted start is answered no.
bool ReactionCanStartBehavior()
{
    // The count read before a new frame's reset decides: after a frame with
    // a start, the next frame's first question is answered no.
    const int32_t counted = gStartCounter.fetch_add(0);
    // The reset happens only when somebody asks. A start followed by several frames without a
    // question still makes the next question answer no.
    if (gStartFrame.load() != gEngineFrameCount) {
        gStartCounter.exchange(0);
        gStartFrame.exchange(gEngineFrameCount);
    }
    return counted == 0;
}

// Call it once a behaviour has really started; counting without a start would hold back the others
// for nothing.
void ReactionCountBehaviorStart() { gStartCounter.fetch_add(1); }

} // namespace Morvek
