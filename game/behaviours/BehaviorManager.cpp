// The per-character behaviour manager's kit side: preparing a character for
// its body type, taking a pooled body and giving it back, putting it into the
// kit's world and out again, starting and stopping macro behaviours as kit
// messages, and a stand-alone copy of a part for a ragdoll.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "game/behaviours/BehaviorKit.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/ChoreManager.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/VurizizeCollision.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <strings.h>

#include <algorithm>

namespace {

// What a part carries while its body lies in the pool. GiveBack writes both values, and the next
// start replaces them with the caller's.
constexpr uint32_t kFreeTypeFlags = 0x10010u;
constexpr uint32_t kFreeCollisionWord = 0x813FFu;
constexpr uint32_t kRagdollTypeFlags = 0x2u;
constexpr uint32_t kRagdollClearedBits = 0xC0000u;
// InsertIntoWorld sets the high kind for characters prepared with high quality, and
// RemoveFromWorld puts the normal one back.
constexpr int32_t kHighQualityKind = 3;
constexpr int32_t kNormalQualityKind = 1;

using Params = BehaviorData::ParameterOverrideData;
using Value = BehaviorSklMgr::BehaviorInfo::Value;

// An index outside the part list gives null, as does an empty slot, so callers test the result
// instead of the index. The cast is unchecked and relies on pooled parts being Havok entities.
MorvekPhysicsEntity_Havok* HavokPart(const BehaviorData::BodyInstance& body, int k)
{
    return k >= 0 && k < int(body.parts.size()) ? static_cast<MorvekPhysicsEntity_Havok*>(body.parts[size_t(k)])
                                                : nullptr;
}

// Null when the kit is down or no body is held, which lets Send be called without checking either
// first.
ART::Agent* AgentOf(const BehaviorData::BodyInstance* body)
{
    ART::Context* kit = BehaviorKit::GetContext();
    return kit && body ? kit->agentFromIdentifier(body->agentID) : nullptr;
}

bool Send(const BehaviorData::BodyInstance* body, const char* name, const ART::MessageParams& params)
{
    ART::Context* kit = BehaviorKit::GetContext();
    ART::Agent* agent = AgentOf(body);
    // The message is addressed by the behaviour's name, and false covers a missing kit, a missing
    // agent and a message the kit turned down.
    return kit && agent && kit->sendMessage(BehaviorKit::GetPlugin(), agent, name, params);
}

// The two messages that end every behaviour, the background ones with the flag given.
bool SendStopPair(const BehaviorData::BodyInstance* body, bool stopAddVuror)
{
    ART::MessageParams none;
    // This first answer is dropped; the pair reports only what the background message returned.
    Send(body, "Stop_All_Behaviours", none);
    ART::MessageParams background;
    background.addBool("StopAddVurorToBodyPart", stopAddVuror);
    return Send(body, "Stop_Background_Behaviours", background);
}

bool IsBlendToAnimation(const std::string& name)
{
    // The whole name has to match, the "(Range) " prefix included, though upper and lower case
    // count as the same.
    return strcasecmp(name.c_str(), "(Range) Blend_To_Animation") == 0 ||
           strcasecmp(name.c_str(), "(Range) Super_Blend_To_Animation") == 0;
}

// A draw of the shared generator: one step per draw.
int32_t DrawInt(const Value& v)
{
    const float r = VintraMath::RandomFloat();
    const int32_t lo = int32_t(v.rangeMin), hi = int32_t(v.rangeMax);
    // Both ends can be drawn, and the float limits are cut to whole numbers first. For a range of
    // 2 to 4 a draw of 0.5 gives 1.499999, cut to 1, so 3; a draw of 0 gives 2.
    return lo + int32_t(r * float(hi - lo + 1) - 0.000001f);
}
float DrawFloat(const Value& v) { return (v.rangeMax - v.rangeMin) * VintraMath::RandomFloat() + v.rangeMin; }
// Splits the draw in half: 0.25 gives 0.499999, cut to 0, so false; 0.75 gives 1.499999, cut to 1,
// so true. The value's own limits play no part.
bool DrawBool() { return int32_t(VintraMath::RandomFloat() * 2.0f - 0.000001f) != 0; }

} // namespace

namespace BehaviorKit {

// The body handle of a dynamic parameter: entry index, object kind, and the
// behaviour and agent it belongs to.
uint32_t DynamicHandle(int32_t index, int32_t kind, uint32_t behaviourIndex, int32_t agent)
{
    // Index in bits 0 to 4, kind from bit 5, agent from bit 8, behaviour from bit 16, cut off at
    // bit 24. Index 3, kind 4, behaviour 2 and agent 1 give 0x3 | 0x80 | 0x20000 | 0x100 =
    // 0x20183. Registration and message must use the same four inputs, or the kit looks up another
    // object.
    return (uint32_t(index) & 0x1Fu) | (uint32_t(kind) << 5) |
           (((behaviourIndex << 16) | (uint32_t(agent) << 8)) & 0xFFFFFFu);
}

} // namespace BehaviorKit

// --- preparing ------------------------------------------------------------------------------

bool BehaviorSklMgr::Init(uint32_t assetNameCrc, const char* jointExpressionFile,
                          Morvek::Animation::Controller* controller, const void*, bool highQuality)
{
    BehaviorData::AssetInfo* asset = BehaviorData::FindAssetByNameCrc(assetNameCrc);
    // Nothing has been changed yet, so an unknown body type leaves the character as it was.
    if (asset == nullptr)
        return false;
    vurizizeAssetID = asset->vurizizeAssetID;
    highQualityCollision = highQuality;
    const Morvek::Animation::Skeleton* skeleton = controller ? controller->GetSkeleton() : nullptr;
    partCount = asset->numVolumes;
    // -1 stands for no bone and no parent part. Without a skeleton the entries all stay that way,
    // and Init still goes on.
    partBoneIndices.assign(size_t(partCount), -1);
    parentParts.assign(size_t(partCount), -1);
    for (int i = 0; i < partCount && skeleton; ++i)
        partBoneIndices[size_t(i)] = skeleton->FindBoneIndex(asset->volumeBoneCrcs[size_t(i)]);
    if (skeleton) {
        const int* parents = skeleton->GetParents();
        const int bones = skeleton->GetBoneCount();
        // Finds for each part the nearest ancestor bone that carries a part. If bone 2 hangs on 1
        // and 1 on 0, with part 0 on bone 0 and part 1 on bone 2, part 1 climbs to bone 1, finds
        // no part there, reaches bone 0 and gets parent 0. A part with no such ancestor keeps -1.
        for (int i = 0; i < partCount; ++i) {
            int bone = partBoneIndices[size_t(i)];
            // The walk ends at a root, and never runs longer than the table.
            for (int steps = 0; bone >= 0 && bone < bones && steps < bones && parentParts[size_t(i)] < 0; ++steps) {
                bone = parents[bone];
                if (bone < 0)
                    break;
                // Parts whose bone was not found hold -1 and cannot match here, because bone is at
                // least 0 by now.
                for (int j = 0; j < partCount; ++j)
                    if (partBoneIndices[size_t(j)] == bone) {
                        parentParts[size_t(i)] = j;
                        break;
                    }
            }
        }
    }
    ART::Matrix44 identity = {};
    for (int k = 0; k < 4; ++k)
        identity.m[k][k] = 1.0f;
    // Identity gives the buffers a usable pose before anything is captured. The three arrays are
    // indexed by part, so they must keep the length of partCount.
    poseBufferA.assign(size_t(partCount), identity);
    poseBufferB.assign(size_t(partCount), identity);
    kitPose.assign(size_t(partCount), identity);

    // One entry for each bone, not each part. With no skeleton the table is empty, and the loop
    // below never touches the null pointer.
    jointExpressions.assign(skeleton ? size_t(skeleton->GetBoneCount()) : 0, JointExpression{});
    for (size_t b = 0; b < jointExpressions.size(); ++b) {
        const uint32_t crc = skeleton->GetBoneCrcs()[b];
        // Bones that carry a volume start out as driven by the physics. The expression file is
        // loaded after this, onto a table that already has its defaults.
        if (std::find(asset->volumeBoneCrcs.begin(), asset->volumeBoneCrcs.end(), crc) != asset->volumeBoneCrcs.end())
            jointExpressions[b].type = kExprVurizize;
    }
    if (jointExpressionFile && jointExpressionFile[0] && controller)
        LoadJointExpressions(jointExpressionFile, *controller);
    return true;
}

bool BehaviorSklMgr::CanActivate() const
{
    // An active character already holds its body, so a full pool does not stop it from starting
    // another behaviour.
    if (active)
        return true;
    const BehaviorData::AssetInfo* asset = BehaviorData::FindAssetByID(vurizizeAssetID);
    // With a pool of 2 and 2 in use the answer is false until a body comes back through GiveBack.
    return asset && asset->bodiesInUse < asset->poolCount;
}

// --- taking and giving back ---------------------------------------------------------------

namespace {

// A body whose agent could not be made has no parts and is never handed out.
BehaviorData::BodyInstance* TakeBody(int32_t assetID)
{
    BehaviorData::AssetInfo* asset = BehaviorData::FindAssetByID(assetID);
    if (asset == nullptr)
        return nullptr;
    for (auto& body : asset->bodies)
        if (!body->inUse && body->agentID >= 0) {
            // The flag and the counter move together, here and in GiveBack; changing one alone
            // would make CanActivate disagree with the pool.
            body->inUse = true;
            ++asset->bodiesInUse;
            // The asset goes on owning the body. The manager holds a plain pointer, which is good
            // only until the pools are destroyed.
            return body.get();
        }
    return nullptr;
}

void GiveBack(BehaviorData::BodyInstance& body)
{
    body.inUse = false;
    // Feedback and listeners are cut from the manager here, so contacts on the pooled body no
    // longer lead to a character that has let it go.
    body.feedback.owner = nullptr;
    // The count stops at 0.
    if (body.asset)
        body.asset->bodiesInUse = std::max(0, body.asset->bodiesInUse - 1);
    for (int k = 0; k < body.partCount; ++k) {
        body.partDeformed[size_t(k)] = 0;
        // The listener stays attached to its part for the next holder; only its link to the
        // manager is cleared.
        if (VurizizeCollisionListener* listener = body.listeners[size_t(k)])
            listener->manager = nullptr;
        if (MorvekPhysicsEntity_Havok* part = HavokPart(body, k)) {
            part->owner = 0;
            part->SetTypeFlags(kFreeTypeFlags);
            part->SetCollisionFlags(kFreeCollisionWord, true);
        }
    }
}

} // namespace

bool BehaviorSklMgr::InsertIntoWorld(bool setTransforms)
{
    ART::Context* kit = BehaviorKit::GetContext();
    ART::Agent* agent = AgentOf(body);
    // Needs a body already taken and an agent still known to the kit. A second insert is refused,
    // so the agent is not put into the world twice.
    if (active || !kit || !agent)
        return false;
    // The pose goes in before the agent does, so the parts enter the world where the character
    // stands and not where their last holder left them.
    if (setTransforms && partCount > 0) {
        // A newestBuffer of 1 picks A and any other value picks B, the same rule
        // StartMacroBehaviorInternal follows for its constraints.
        const std::vector<ART::Matrix44>& newest = newestBuffer == 1 ? poseBufferA : poseBufferB;
        kit->setComponentTransforms(agent, newest.data(), partCount, ART::Context::kTransformCurrent);
    }
    if (highQualityCollision)
        for (int k = 0; k < body->partCount; ++k)
            if (MorvekPhysicsEntity_Havok* part = HavokPart(*body, k))
                part->SetQualityType(kHighQualityKind);
    kit->insertAgent(agent);
    active = true;
    MorvekPhysicsWorld_Havok* world = BehaviorKit::GetWorld();
    for (int k = 0; k < body->partCount; ++k)
        if (MorvekPhysicsEntity_Havok* part = HavokPart(*body, k)) {
            // The kit inserts the bodies itself; this tells each part's wrapper which world it is
            // now in and that it is active.
            part->SetWorld(world);
            part->SetActive(true);
        }
    // Comes last because the links are read from parts that already stand in the world.
    if (body->asset)
        BehaviorKit::BuildLinkGraph(*body->asset, *body);
    return true;
}

bool BehaviorSklMgr::RemoveFromWorld()
{
    ART::Context* kit = BehaviorKit::GetContext();
    // The body stays with the manager after this. Handing it back is a separate step, which
    // Deactivate takes next.
    if (!active)
        return false;
    if (kit && body)
        kit->removeAgent(AgentOf(body));
    active = false;
    for (int k = 0; body && k < body->partCount; ++k)
        if (MorvekPhysicsEntity_Havok* part = HavokPart(*body, k)) {
            part->SetWorld(nullptr);
            // Bodies are shared through the pool, so the next holder, which may want normal
            // quality, must not inherit this setting.
            if (highQualityCollision)
                part->SetQualityType(kNormalQualityKind);
        }
    return true;
}

bool BehaviorSklMgr::Deactivate(Morvek::ChoreManager* chores)
{
    // An inactive manager has nothing to give back, so repeated calls change nothing. Shutdown
    // relies on this when it goes through the whole list of managers.
    if (!active)
        return false;
    // The messages need the agent, so they go out while the body is still held. Removal from the
    // world comes next, then the return to the pool, and only then is the pointer cleared.
    SendStopPair(body, true);
    continuousCount = notDrivingPositionCount = notDrivingRotationCount = 0;
    if (chores)
        chores->SetBehaviorDriving(false);
    // With this flag and active both down, the next start takes a fresh body from the pool, and
    // Step no longer marks output as ready.
    transformsSet = false;
    outputReady = false;
    RemoveFromWorld();
    if (body)
        GiveBack(*body);
    body = nullptr;
    ClearParts();
    overstretchFrames = 0;
    deformed = false;
    overstretchTime = 0.0f;
    deformRecoveryTime = 0.0f;
    return true;
}

MorvekPhysicsEntity_Base* BehaviorSklMgr::ClonePartBody(int part) const
{
    const BehaviorData::AssetInfo* asset = BehaviorData::FindAssetByID(vurizizeAssetID);
    if (!asset || asset->bodies.empty())
        return nullptr;
    // The first pooled body serves as the pattern, whether or not it is in use, so the character
    // itself need not be active. The copy does not count against the pool.
    const MorvekPhysicsEntity_Havok* source = HavokPart(*asset->bodies.front(), part);
    if (!source)
        return nullptr;
    MorvekPhysicsEntity_Havok* copy = source->CloneScaled(nullptr);
    if (!copy)
        return nullptr;
    copy->SetTypeFlags(kRagdollTypeFlags);
    // The other bits stay as copied: a word of 0x813FF loses 0x80000 and becomes 0x013FF.
    copy->SetCollisionFlags(copy->GetCollisionFlags() & ~kRagdollClearedBits, true);
    return copy;
}

// --- starting and stopping ----------------------------------------------------------------

bool BehaviorSklMgr::StartMacroBehavior(uint32_t nameCrc, Morvek::ChoreManager* chores, Params const* params,
                                        uint32_t userValue, uint32_t typeFlags, uint32_t collisionWord)
{
    // Before a successful Init there are no parts, and starting is refused.
    if (partCount <= 0)
        return false;
    const BehaviorData::AssetInfo* asset = BehaviorData::FindAssetByID(vurizizeAssetID);
    if (!asset)
        return false;
    // Macros are looked up in the character's own asset, so the same name can start different
    // behaviours on different body types, or none.
    const auto it = asset->macroBehaviors.find(nameCrc);
    if (it == asset->macroBehaviors.end())
        return false;
    return StartMacroBehaviorInternal(*it->second, chores, params, userValue, typeFlags, collisionWord);
}

bool BehaviorSklMgr::StartMacroBehaviorInternal(MacroBehavior const& macro, Morvek::ChoreManager* chores,
                                                Params const* params, uint32_t userValue, uint32_t typeFlags,
                                                uint32_t collisionWord)
{
    if (partCount <= 0)
        return false;
    ART::Context* kit = BehaviorKit::GetContext();
    // A character already running keeps its body and goes straight on to the messages. One that is
    // not active first takes a body, poses it, marks its parts and enters the world.
    if (transformsSet) {
        for (const BehaviorInfo& info : macro.behaviors)
            if (IsBlendToAnimation(info.name)) {
                ART::MessageParams stop;
                stop.addBool("StopAddVurorToBodyPart", true);
                // Ends the background behaviours before a blend back to animation is started. One
                // message serves the whole macro, so the search stops at the first match.
                Send(body, "Stop_Background_Behaviours", stop);
                break;
            }
    } else if (!active) {
        // With the pool exhausted nothing has been taken, and the start fails before the character
        // is changed.
        BehaviorData::BodyInstance* taken = TakeBody(vurizizeAssetID);
        if (!taken || !kit)
            return false;
        body = taken;
        if (!captureFailed)
            ApplyAnimationConstraints(chores, newestBuffer == 1 ? poseBufferA : poseBufferB);
        body->feedback.owner = this;
        // The macro's multiplier is the starting value and the parameters may replace it. The
        // result goes to both the incoming transforms and the context.
        float multiplier = macro.initialBufferedVelocityMultiplier;
        if (params)
            params->GetScale(multiplier);
        SetIncomingTransforms(multiplier, true);
        ClearParts();
        for (int k = 0; k < body->partCount; ++k) {
            if (VurizizeCollisionListener* listener = body->listeners[size_t(k)])
                listener->manager = this;
            MorvekPhysicsEntity_Havok* part = HavokPart(*body, k);
            if (part) {
                // The caller's value is stored on each part, and GiveBack resets it to 0.
                part->owner = userValue;
                part->SetTypeFlags(typeFlags);
                part->SetCollisionFlags(collisionWord, true);
            }
            // Called for a missing part too, with null, so entries are added once for each of the
            // body's parts and in their order.
            AddPart(body->asset->volumeBoneCrcs[size_t(k)], part);
        }
        kit->setVelocityMultiplier(multiplier);
        InsertIntoWorld(true);
    }
    // Set for a character that was already active as well; Deactivate is what takes it back.
    if (chores)
        chores->SetBehaviorDriving(true);

    const BehaviorData::AssetInfo& asset = *body->asset;
    // Overwritten by each send, so the caller learns how the last behaviour of the macro was
    // received.
    bool answer = false;
    for (const BehaviorInfo& info : macro.behaviors) {
        ART::MessageParams message;
        // Marks a behaviour that runs until told otherwise; StopMacroBehavior later sends the same
        // name with false.
        if (info.startStop)
            message.addBool("start", true);
        const auto index = asset.behaviorIndices.find(NameCrc(info.name.c_str()));
        for (const Value& v : info.values) {
            const int32_t at = v.overrideIndex;
            switch (v.type) {
            case Value::kInt: {
                int32_t out = 0;
                bool given = false;
                if (params) {
                    // The object a dynamic parameter names is registered under its handle.
                    const auto handle = [&](int32_t kind) -> int32_t {
                        // A handle built from kinds 0 to 4 stays within 24 bits, so it can never
                        // equal -1, and -1 is free to mean no object.
                        if (index == asset.behaviorIndices.end())
                            return -1;  // no index: a handle would overlap the agent's bits
                        return int32_t(BehaviorKit::DynamicHandle(at, kind, index->second, body->agentID));
                    };
                    // overrideKind says which kind of entry to look for in the parameters and at
                    // says which one. An entry that is absent leaves given false, and the macro's
                    // own value is used below.
                    switch (v.overrideKind) {
                    case 2:
                        given = params->GetParamC(at, out);
                        break;
                    case 8: {
                        uint32_t crc = 0;
                        if ((given = params->GetParamB(at, crc))) {
                            // The CRC is tried against volume names, then bones, then aliases, and
                            // the first match wins. If it equals the bone CRC of volume 2 and no
                            // volume name, the first loop leaves -1, the second sets 2 and the
                            // third does not run. With no match -1 is sent, not the macro's
                            // default.
                            out = -1;
                            for (int k = 0; k < asset.numVolumes && out < 0; ++k)
                                if (NameCrc(asset.volumeNames[size_t(k)].c_str()) == crc)
                                    out = k;
                            for (int k = 0; k < asset.numVolumes && out < 0; ++k)
                                if (asset.volumeBoneCrcs[size_t(k)] == crc)
                                    out = k;
                            for (int k = 0; k < int(asset.volumeAliasCrcs.size()) && out < 0; ++k)
                                if (asset.volumeAliasCrcs[size_t(k)] == crc)
                                    out = k;
                        }
                        break;
                    }
                    case 9: {
                        MorvekPhysicsEntity_Base* entity = nullptr;
                        if ((given = params->GetPointerC(at, entity))) {
                            // An entry that is present but null counts as given and sends -1.
                            // Otherwise the object is registered under its handle before the
                            // message goes out, so the kit can already resolve the number it
                            // receives. The cases below work the same way with their own kinds.
                            out = entity ? handle(3) : -1;
                            if (out != -1)
                                kit->registerDynamicBody(uint32_t(out), MorvekPhysicsEntity_Havok::BodyOf(entity));
                        }
                        break;
                    }
                    case 10: {
                        bool* p = nullptr;
                        if ((given = params->GetDynamicBoolPointer(at, p))) {
                            out = p ? handle(0) : -1;
                            // The kit gets the address of the caller's variable, not its value at
                            // this moment.
                            if (out != -1)
                                kit->registerDynamicBool(uint32_t(out), p);
                        }
                        break;
                    }
                    case 11: {
                        int32_t* p = nullptr;
                        if ((given = params->GetDynamicIntPointer(at, p))) {
                            out = p ? handle(1) : -1;
                            if (out != -1)
                                kit->registerDynamicInt(uint32_t(out), p);
                        }
                        break;
                    }
                    case 12: {
                        float* p = nullptr;
                        if ((given = params->GetPointerB(at, p))) {
                            out = p ? handle(2) : -1;
                            if (out != -1)
                                kit->registerDynamicFloat(uint32_t(out), p);
                        }
                        break;
                    }
                    case 13: {
                        float* p = nullptr;
                        if ((given = params->GetPointer(at, p))) {
                            out = p ? handle(4) : -1;
                            if (out != -1)
                                kit->registerDynamicVector(uint32_t(out), p);
                        }
                        break;
                    }
                    default:
                        break;
                    }
                }
                // Only differing limits cause a draw; equal ones mean a fixed value and leave the
                // shared generator where it was. Limits 1 and 3 with a draw of 0.5 give 1 + 1 = 2.
                if (!given)
                    out = v.rangeMin != v.rangeMax ? DrawInt(v) : v.intValue;
                message.addInt(v.name.c_str(), out);
                break;
            }
            case Value::kFloat: {
                float out = 0.0f;
                bool given = false;
                if (params) {
                    switch (v.overrideKind) {
                    // Float entries come either from a plain float or from one component of a
                    // vector, chosen by the kind.
                    case 1: given = params->GetParamA(at, out); break;
                    case 5: given = params->GetVectorX(at, out); break;
                    case 6: given = params->GetVectorY(at, out); break;
                    case 7: given = params->GetVectorZ(at, out); break;
                    default: break;
                    }
                }
                if (!given)
                    out = v.rangeMin != v.rangeMax ? DrawFloat(v) : v.floatValue;
                message.addFloat(v.name.c_str(), out);
                break;
            }
            case Value::kBool: {
                bool out = false;
                const bool given = params && v.overrideKind == 3 && params->GetFlagParam(at, out);
                // Differing limits only switch the draw on here; the result is an even choice
                // whatever they are.
                if (!given)
                    out = v.rangeMin != v.rangeMax ? DrawBool() : v.boolValue;
                message.addBool(v.name.c_str(), out);
                break;
            }
            case Value::kChar: {
                const char* out = nullptr;
                // Text has no random form: it is either the given name or the macro's own string.
                if (!(params && v.overrideKind == 4 && params->GetName(at, out)))
                    out = v.text.c_str();
                message.addString(v.name.c_str(), out);
                break;
            }
            default:
                break;  // a value before its type sends nothing of its own
            }
        }
        answer = Send(body, info.name.c_str(), message);
    }
    // Counted once for the macro, whatever the sends answered. StopMacroBehavior takes the same
    // amount off again.
    CountIn(macro, +1);
    return answer;
}

bool BehaviorSklMgr::StopMacroBehavior(MacroBehavior const& macro)
{
    if (partCount <= 0 || !active)
        return false;
    // Behaviours without the start flag get no message here and run on until they end or one of
    // the general stops reaches them.
    for (const BehaviorInfo& info : macro.behaviors)
        if (info.startStop) {
            ART::MessageParams stop;
            stop.addBool("start", false);
            Send(body, info.name.c_str(), stop);
        }
    CountIn(macro, -1);
    // The body stays held and in the world even when the last macro stops; only Deactivate returns
    // it to the pool.
    return true;
}

bool BehaviorSklMgr::StopMacroBehaviorByName(uint32_t nameCrc)
{
    const BehaviorData::AssetInfo* asset = BehaviorData::FindAssetByID(vurizizeAssetID);
    if (!asset)
        return false;
    const auto it = asset->macroBehaviors.find(nameCrc);
    // An unknown name answers false and leaves the counts alone.
    return it != asset->macroBehaviors.end() && StopMacroBehavior(*it->second);
}

bool BehaviorSklMgr::StopAllBehaviours()
{
    if (!active)
        return false;
    // The background message carries false here, where Deactivate sends true. The character also
    // stays active with its body, so another start needs nothing from the pool.
    const bool answer = SendStopPair(body, false);
    // With the behaviours ended, the counts kept by CountIn start again from zero.
    continuousCount = notDrivingPositionCount = notDrivingRotationCount = 0;
    return answer;
}
