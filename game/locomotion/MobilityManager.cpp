/*
 * Keeps the movers, keyed by their owner's Ren, and runs them each frame through ThinkAll.
 * Requests come in from two sides: a table of plain functions handed to the script module, and
 * hooks set for the animation and game components. Both look the mover up afresh through
 * gpMobilityManager on every call, so no mover pointer is held between calls. Creating a mover and
 * running its Init are separate steps, and the manager deletes what it created.
 */
#include "game/locomotion/MobilityManager.h"

#include "game/locomotion/MobilityComp.h"

#include "animation/gamelayer/AnimationComp.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenDraws.h"

#include "JovTech/System/ScriptEngine/modules/MobilityScriptModule.h"

namespace Morvek {

// The constructor does not set this pointer. While it is null, FindMobilityComp reports no mover
// and the script functions return false.
MobilityManager* gpMobilityManager = nullptr;

// The key has to stay unchanged while a mover is stored, since lookups and the ThinkAll walk go by
// it.
RenID SortedCompOwner<MobilityComp>::Get(const MobilityComp* comp) { return comp->ownerRen; }

namespace {

// The scripts' requests reach the process-wide manager's movers: each is
// false, and does nothing, for a Ren without one.
template <class Fn>
bool WithMover(RenID ren, Fn&& fn)
{
    // True means only that a mover was found and fn ran, not that the request achieved anything.
    MobilityComp* mover = FindMobilityComp(ren);
    if (mover)
        fn(*mover);
    return mover != nullptr;
}

MobilityRequestParams ScriptParams(RenID ren, float speed, uint32_t flags)
{
    MobilityRequestParams params{int(ren)};
    params.speed = speed;
    params.flags = flags;
    return params;
}

bool ScriptRequestPathToPosition(RenID ren, const float position[3], float speed, uint32_t flags)
{
    return WithMover(ren, [&](MobilityComp& mover) {
        mover.RequestPathToPosition(VintraMath::Vec4(position[0], position[1], position[2], 0.0f), 0.0f,
                                    ScriptParams(ren, speed, flags));
    });
}

bool ScriptRequestMoveToTarget(RenID ren, RenID target, float speed, uint32_t flags)
{
    return WithMover(ren, [&](MobilityComp& mover) {
        MobilityRequestParams params = ScriptParams(ren, speed, flags);
        // Scripts have no argument for the arrival radius, so it is fixed here, after the shared
        // parameters are filled in.
        params.arriveRadius = 4.0f;
        mover.RequestMoveToTarget(target, params);
    });
}

bool ScriptRequestOrbitTarget(RenID ren, RenID target, bool clockwise, float speed, uint32_t flags)
{
    return WithMover(ren, [&](MobilityComp& mover) {
        // The clockwise argument arrives as the request's reverse flag.
        mover.RequestOrbitTarget(target, clockwise, ScriptParams(ren, speed, flags));
    });
}

bool ScriptRequestFaceTarget(RenID ren, RenID target)
{
    return WithMover(ren, [&](MobilityComp& mover) { mover.RequestFaceTarget(target); });
}

bool ScriptCancelRequest(RenID ren)
{
    // Stopping an idle mover changes nothing but still returns true.
    return WithMover(ren, [](MobilityComp& mover) { mover.RequestStop(); });
}

bool ScriptIsStuck(RenID ren)
{
    const MobilityComp* mover = FindMobilityComp(ren);
    // False covers both a mover that is not stuck and a Ren without one.
    return mover && mover->GetSensor().IsStuck();
}

bool ScriptEnableGravity(RenID ren, bool on)
{
    return WithMover(ren, [&](MobilityComp& mover) { mover.applyGravity = on; });
}

bool ScriptDebugDraw(RenID ren)
{
    return WithMover(ren, [](MobilityComp& mover) { mover.DebugDraw(); });
}

// A mover for a Ren that scripts move about: a game component is made and
// bound when it has none, and the mover's steering behaviours exist at once.
bool ScriptCreateComponent(RenID ren)
{
    // The mover comes first, so it already exists when a new game component binds its siblings.
    MobilityComp* mover = gpMobilityManager ? gpMobilityManager->GetOrCreateMobilityComp(ren) : nullptr;
    if (mover == nullptr)
        return false;
    if (gpGameManager && gpGameManager->FindGameComp(ren) == nullptr)
        if (GameComp* game = gpGameManager->GetOrCreateGameComp(ren))
            game->BindSiblingComps();
    mover->CreateSteeringBehaviors();
    return true;
}

} // namespace

MobilityManager::MobilityManager()
{
    MorvekLua::MobilityScriptSource source;
    source.requestPathToPosition = &ScriptRequestPathToPosition;
    source.requestMoveToTarget = &ScriptRequestMoveToTarget;
    source.requestOrbitTarget = &ScriptRequestOrbitTarget;
    source.requestFaceTarget = &ScriptRequestFaceTarget;
    source.cancelRequest = &ScriptCancelRequest;
    source.isStuck = &ScriptIsStuck;
    source.enableGravity = &ScriptEnableGravity;
    source.debugDraw = &ScriptDebugDraw;
    source.createComponent = &ScriptCreateComponent;
    MorvekLua::SetMobilityScriptSource(source);
}

MobilityManager::~MobilityManager()
{
    DestroyAllComps();
    MorvekLua::SetMobilityScriptSource({});
}

MobilityComp* MobilityManager::GetOrCreateMobilityComp(RenID ren)
{
    // An existing mover is returned before the validity check, which therefore guards only
    // creation.
    if (MobilityComp* comp = mComps.find(ren))
        return comp;
    if (!RenIsValid(ren))
        return nullptr;
    auto* comp = new MobilityComp(ren);
    mComps.insert(comp);
    return comp;
}

void MobilityManager::InitMobilityComp(RenID ren)
{
    if (MobilityComp* comp = mComps.find(ren))
        comp->Init();
}

void MobilityManager::ThinkAll()
{
    // With no time elapsed no mover thinks, so their timers and states stand still.
    if (gEngineFrameTime == 0.0f)
        return;
    // A think may destroy entities or make new movers: the walk steps on
    // from the owner it just served. What a mover draws (its stuck wait, its
    // wandering) comes from its entity's own stream when it has one.
    for (size_t i = 0; i < mComps.size();) {
        MobilityComp* comp = mComps[i];
        // Copied beforehand because Think may delete comp, after which its ownerRen can't be read.
        const RenID owner = comp->ownerRen;
        {
            const RenDrawsScope ownDraws(owner);
            comp->Think();
        }
        // With owners 3, 7 and 9, suppose 7's think destroys 3. The list becomes 7, 9, and
        // stepping on from 7 gives index 1, which is 9; a plain increment would give 2 and skip
        // it.
        i = mComps.indexAfter(owner);
    }
}

void MobilityManager::DestroyComp(RenID ren)
{
    MobilityComp* comp = mComps.find(ren);
    if (comp == nullptr)
        return;
    // Erased before deletion, so a lookup made during the destructor no longer finds this mover.
    mComps.erase(comp);
    delete comp;
}

void MobilityManager::DestroyAllComps()
{
    // Taken out first: a component's destruction may ask the manager about others.
    std::vector<MobilityComp*> comps = mComps.takeAll();
    for (MobilityComp* comp : comps)
        delete comp;
}

MobilityComp* FindMobilityComp(RenID ren) { return gpMobilityManager ? gpMobilityManager->GetMobilityComp(ren) : nullptr; }

void BindMobilityServices()
{
    // The hooks capture nothing and tolerate a null manager, so they may be bound before one
    // exists.
    GetAnimationCompServices().requestStop = [](RenID ren) {
        if (MobilityComp* comp = FindMobilityComp(ren))
            comp->RequestStop();
    };
    GetGameCompHooks().mobilityRevive = [](RenID ren) {
        if (MobilityComp* comp = FindMobilityComp(ren))
            comp->ResetAfterRevive();
    };
}

} // namespace Morvek
