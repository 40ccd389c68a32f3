/*
 * Keeps the world's AI components in one list looked up by entity handle, builds them and their
 * brains in pool memory, and drives them in think, move and react passes where each AI draws from
 * its own random stream. A component is created first and initialised second, in separate calls.
 * Group membership is held twice, as the component's groupId and as a row of a small table that
 * broadcasts walk. BindAIServices fills hook slots with functions that read gpAIManager when
 * called, so they can be installed before a manager exists.
 */
#include "game/ai/AIManager.h"
#include "simulation/cloth/ClothServices.h"

#include "animation/gamelayer/AnimationComp.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIScriptOperations.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/ActionBase.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/EngineAccess.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace Morvek {

AIManager* gpAIManager = nullptr;

// The ability manager is made only when none is set, so a later AIManager goes on with the
// existing one. DestroyAll clears it but does not delete it.
AIManager::AIManager()
    : mCompPool(kAIPoolSize, 16, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "AIComp pool", JOVPoolAllocator::kOneThread),
      mBrainPool(kAIPoolSize, 16, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "AIBrain pool", JOVPoolAllocator::kOneThread)
{
    // The ability manager lives for the rest of the process.
    if (!AbilityManager::Get())
        AbilityManager::Set(new AbilityManager);
}

// The destructor's body runs before the members are destroyed, so the list and both pools still
// exist while DestroyAll gives the components back.
AIManager::~AIManager() { DestroyAll(); }

template <class Fn>
void AIManager::ForEach(Fn&& fn)
{
    // The walk always goes on at i + 1. A component that an erase moves down into index i is
    // therefore not visited in the same pass.
    for (size_t i = 0; i < mComps.size(); ++i)
        fn(mComps[i]);
}

AIComp* AIManager::GetOrCreateAIComp(RenID ren)
{
    if (!RenIsValid(ren))
        return nullptr;
    // Asking twice for the same entity gives the same component, so a repeated create call neither
    // allocates nor resets anything.
    if (AIComp* comp = mComps.find(ren))
        return comp;
    // Alloc yields raw memory, and the placement new below builds the component in it with its
    // entity. The component enters the list only once it is fully built, so no lookup can meet a
    // half-made one.
    void* slot = mCompPool.JOVPoolAllocator::Alloc();
    if (!slot)
        return nullptr;
    AIComp* comp = ::new (slot) AIComp(ren);
    mComps.insert(comp);
    return comp;
}

void AIManager::InitAIComp(RenID ren)
{
    AIComp* comp = mComps.find(ren);
    // The scope lasts to the end of the function, so random draws in both SetupAIActions and Init
    // come from this AI's stream. It has to be opened before either call. With no component it
    // gets null and nothing below runs.
    const VintraMath::RandomStreamScope ownDraws(comp ? &comp->draws : nullptr);
    if (HasAIComp(ren) && !IsPlayerRen(ren))
        SetupAIActions(ren);
    if (comp)
        comp->Init();
}

void AIManager::FreeComp(AIComp* comp)
{
    // A boss brain is not handed to mBrainPool here; only other brains go back to it. The pointer
    // is cleared before the component itself is freed, so nothing that runs during that freeing
    // can follow it to a dead brain. Both callers take the component out of mComps first.
    if (comp->brain && !comp->HasBossBrain()) {
        FreeBrain(comp->brain);
        comp->brain = nullptr;
    }
    mCompPool.Free(comp);
}

void AIManager::DestroyAIComp(RenID ren)
{
    AIComp* comp = mComps.find(ren);
    if (!comp)
        return;
    // Entries of a destroyed AI would keep slots of the table taken for good.
    for (int i = mGroupCount - 1; i >= 0; --i) {
        // The last row fills the hole, and walking from the end makes that sound: the row moved
        // into i was already checked. With rows A, B, A and A destroyed, i = 2 drops the last row,
        // i = 1 keeps B, and i = 0 is overwritten by B, which leaves one row.
        if (mGroups[i].member == ren)
            mGroups[i] = mGroups[--mGroupCount];
    }
    // Out of the list first, then torn down, then freed: a lookup of this entity made during
    // TearDown already finds no AI, and the list never holds a pointer to freed memory.
    mComps.erase(comp);
    comp->TearDown();
    FreeComp(comp);
}

void AIManager::DestroyAll()
{
    // Takes the front entry until none is left instead of walking by index, since each erase
    // shortens the list under the loop.
    while (!mComps.empty()) {
        AIComp* comp = mComps[0];
        mComps.erase(comp);
        FreeComp(comp);
    }
    mComps.clear();
    AIPerception::ClearAIsOutOfUnreachableSlots();
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->Clear();
    // Setting the count to 0 is enough to empty the table, because its walks stop at mGroupCount
    // and new rows overwrite the old ones.
    mGroupCount = 0;
}

// Returns null when the pool gives no memory. The brain has to come back through FreeBrain;
// FreeComp does that for a non-boss brain still attached to its component.
AIBrain* AIManager::CreateBrain(RenID ren)
{
    void* slot = mBrainPool.JOVPoolAllocator::Alloc();
    return slot ? ::new (slot) AIBrain(ren) : nullptr;
}

void AIManager::FreeBrain(AIBrain* brain) { mBrainPool.Free(brain); }

void AIManager::SetAIGroup(int group, RenID ren)
{
    AIComp* comp = mComps.find(ren);
    if (!comp)
        return;
    // The old row goes before the new one is added, so an AI never has two rows and would not hear
    // one broadcast twice. Moving from group 3 to group 5 removes {ren, 3}, sets groupId to 5 and
    // appends {ren, 5}. It also frees a row, so a change of group fits even in a full table. Group
    // 0 means no group and gets no row.
    if (comp->groupId != 0)
        RemoveFromAIGroup(int(comp->groupId), ren);
    comp->groupId = uint32_t(group);
    if (group != 0 && mGroupCount < kAIGroupTableSize)
        mGroups[mGroupCount++] = {ren, uint32_t(group)};
}

// Removes the table row only; the component's groupId stays as it was, and SetAIGroup writes it
// afterwards. To take an AI out of its group completely, call SetAIGroup with 0.
void AIManager::RemoveFromAIGroup(int group, RenID ren)
{
    for (int i = 0; i < mGroupCount; ++i) {
        if (mGroups[i].member == ren && mGroups[i].group == uint32_t(group)) {
            // Moving the last row into the gap keeps the table dense but changes its order, and
            // with it the order in which members hear a broadcast. One match is enough, as an AI
            // has at most one row.
            mGroups[i] = mGroups[--mGroupCount];
            return;
        }
    }
}

void AIManager::BroadcastToAIGroup(AIComp* ai, RenID source, const VintraMath::Vec4& position, uint32_t eventCrc)
{
    if (!ai)
        return;
    // An AI without a group hears its own event directly. A grouped one hears it through its own
    // row in the table, in turn with the other members.
    if (ai->groupId == 0) {
        ai->HandlePerceptionEvent(source, position, eventCrc);
        return;
    }
    // Copied before the loop because a handler may change this AI's groupId or destroy the AI,
    // after which ai must not be read.
    const uint32_t group = ai->groupId;
    for (int i = 0; i < mGroupCount; ++i) {
        if (mGroups[i].group != group)
            continue;
        // Looked up afresh for each row, so a member that an earlier handler destroyed is passed
        // over instead of being called through a stale pointer.
        if (AIComp* member = mComps.find(mGroups[i].member))
            member->HandlePerceptionEvent(source, position, eventCrc);
    }
}

void AIManager::BroadcastPerceptionEvent(RenID source, const VintraMath::Vec4& position, uint32_t eventCrc)
{
    // The first three events concern the source itself and go to its group; a source without an AI
    // gives a null component, which BroadcastToAIGroup ignores. The witness event goes by distance
    // instead, whatever the group, and does not leave out a source that is itself an AI in range.
    switch (eventCrc) {
    case kPerceptionSelfLosesHealth:
    case kPerceptionSelfSpotsEnemy:
    case kPerceptionSelfDies:
        BroadcastToAIGroup(mComps.find(source), source, position, eventCrc);
        break;
    case kPerceptionWitnessVurorPowerUsage: {
        CompsInRadius<AIComp> found;
        const int count = GetAIsInRadius(position, kWitnessRadius, found, kWitnessMaxAIs);
        // The search adds no more than kWitnessMaxAIs entries, so this array of the same size
        // cannot overflow. Handles are copied out because the component pointers in found may die
        // while the events are being handled.
        RenID witnesses[kWitnessMaxAIs];
        for (int i = 0; i < count; ++i)
            witnesses[i] = found.comps[i]->renID;
        // A witness's reaction may end another witness.
        for (int i = 0; i < count; ++i) {
            if (AIComp* ai = mComps.find(witnesses[i]))
                ai->HandlePerceptionEvent(source, position, eventCrc);
        }
        break;
    }
    default:
        break;
    }
}

int AIManager::GetAIsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<AIComp>& result,
                              int maximum) const
{
    // The first ones in list order when more lie inside, as a walk of the list takes them.
    result.Reset(radius, centre, maximum);
    // Written as a negated comparison so that a NaN radius is refused too. The reset above has
    // already run, so result is empty on this path and not left over from an earlier search.
    if (!(radius > 0.0f) || maximum <= 0)
        return 0;
    // The grid walk may offer AIs outside the radius, so AddComp gets the location and the real
    // distance test is left to it. Fullness is checked before each add, and false ends the walk.
    // The record is found through owner, not ai.renID, which spares a read of the component for
    // each AI passed over.
    ForEachAINear(centre, radius, [&result](const AIComp& ai, RenID owner) {
        if (result.count >= result.maxResults)
            return false;
        const Ren* record = RenGetRecord(owner);
        result.AddComp(&ai, record ? record->location : nullptr);
        return true;
    });
    return result.count;
}

// The caller's out array needs room for maximum handles; only the first count entries are written.
int AIManager::GetAIsInRadius(const VintraMath::Vec4& centre, float radius, void*, RenID* out, int maximum) const
{
    CompsInRadius<AIComp> found;
    const int count = GetAIsInRadius(centre, radius, found, maximum);
    for (int i = 0; i < count; ++i)
        out[i] = found.comps[i]->renID;
    return count;
}

void AIManager::KillAll(bool includeBosses)
{
    ForEach([&](AIComp* ai) {
        if (ai->IsPooled())
            return;
        // An AI whose entity has no game component cannot be killed this way and is skipped, as
        // happens to all of them when there is no game manager.
        GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ai->renID) : nullptr;
        if (!game)
            return;
        // Bosses are told apart by an attribute of the entity, not by the kind of brain the
        // component has.
        if (!includeBosses && RenAttribGetInt(ai->renID, kAIBossTypeAttrib) == kAIBossTypeValue)
            return;
        game->Kill(kNoRen);
    });
}

int AIManager::RecycleWave(uint32_t waveCrc)
{
    ForEach([&](AIComp* ai) {
        if (!ai->IsPooled() && ai->waveCrc == waveCrc)
            ai->Recycle();
    });
    // This counts the whole list, pooled AIs and other waves included, so it does not tell how
    // many were recycled.
    return int(mComps.size());
}

void AIManager::SetAllBrainsDisabled(bool disable, bool sleepActions, bool collisionFlag, bool stopMoveSet)
{
    // Stored apart from the components, so AreAllBrainsDisabled answers correctly even with no AI
    // in the world. Pooled AIs, and those created later, are not touched by the walk below.
    mBrainsDisabled = disable;
    ForEach([&](AIComp* ai) {
        if (ai->IsPooled())
            return;
        const Ren* ren = RenGetRecord(ai->renID);
        if (ren && ren->physics)
            ren->physics->SetCollisionFlags(0x1, collisionFlag);
        // Brain and move set are switched off together, and 0 lifts both. The sleep request below
        // follows sleepActions alone, so brains can be stopped while the action keeps running.
        ai->SetBrainDisabled(disable ? kAIBrainOff | kAIMoveSetOff : 0);
        if (CharacterComp* character = FindCharacterComp(ai->renID)) {
            if (ActionBase* first = character->GetActions().GetAction(0))
                first->RequestSleep(sleepActions);
        }
        (void)stopMoveSet;   // the move set's animation stop comes with the AI's move-set control
    });
}

void AIManager::InterruptAllBrains()
{
    ForEach([](AIComp* ai) {
        if (!ai->IsPooled() && ai->brain)
            ai->brain->HandleEvent(kBrainEventInterrupt, nullptr);
    });
}

int AIManager::CountActiveAIComps() const
{
    int n = 0;
    for (const AIComp* ai : mComps)
        n += ai->active ? 1 : 0;
    return n;
}

void AIManager::ClearSharedTables()
{
    // Each table is filled with its own empty value. Zeroing the memory would not do for
    // droppedObjects, whose empty time is -1, since 0 would read as a drop at game time 0.
    std::fill(std::begin(recentEntries), std::end(recentEntries), RenID(0));
    std::fill(std::begin(heldObjects), std::end(heldObjects), HeldObject{});
    std::fill(std::begin(droppedObjects), std::end(droppedObjects), DroppedObject{});
}

AIComp* AIManager::GetFirstAIComp(SortedCompPtrIterator<AIComp>& it) const
{
    // The iterator points at the live list and remembers only an index, so inserting or erasing
    // between calls shifts what comes next. This call has to come before GetNextAIComp, as it sets
    // the list pointer.
    it.list = &mComps.vector();
    it.index = 0;
    return mComps.empty() ? nullptr : mComps[0];
}

AIComp* AIManager::GetNextAIComp(SortedCompPtrIterator<AIComp>& it) const
{
    // The index stops at the size, so calls past the end keep returning null. With two AIs, the
    // first call gives index 0, the next gives 1, and the one after reaches 2 and returns null, as
    // do later ones.
    if (it.index < it.list->size())
        ++it.index;
    return it.index == it.list->size() ? nullptr : (*it.list)[it.index];
}

bool AIManager::GetLeash(RenID ren, VintraMath::Vec4* tetherPosition, float* innerRadius) const
{
    const AIComp* ai = mComps.find(ren);
    // Both outputs are optional and are written only when the answer is true; on false the
    // caller's values stand. A tether whose entity is gone or has no location counts as no leash.
    if (!ai || !ai->tether.innerIsLeash)
        return false;
    const Ren* tether = RenGetRecord(ai->tether.ren);
    if (!tether || !tether->location)
        return false;
    if (tetherPosition)
        *tetherPosition = tether->location->Position();
    if (innerRadius)
        *innerRadius = ai->tether.innerRadius;
    return true;
}

void AIManager::HandleBrainEvent(RenID ren, uint32_t eventCrc)
{
    AIComp* ai = mComps.find(ren);
    if (ai && ai->brain)
        ai->brain->HandleEvent(eventCrc, nullptr);
}

void AIManager::OnGripped(RenID ren, bool gripped)
{
    if (AIComp* ai = mComps.find(ren))
        ai->gripped = gripped;
}

void AIManager::ThinkAll(float dt)
{
    // The step only decides whether the pass runs and is not handed to the AIs. Returning here or
    // during a fade also skips the abilities' update at the end.
    if (dt == 0.0f)
        return;
    if (Engine().ScreenEffects() && Engine().ScreenEffects()->IsFading())
        return;
    // Each AI's lines are asked for two AIs ahead and the records they lead
    // to one ahead, so that its think finds them near.
    for (size_t i = 0; i < mComps.size(); ++i) {
        // The two stages fall in successive turns. AI 5 is asked for with stage 0 at i = 3 and
        // with stage 1 at i = 4, then thinks at i = 5. The size is read again each time, as a
        // think may change the list.
        if (i + 2 < mComps.size())
            mComps[i + 2]->AskAheadForThink(0);
        if (i + 1 < mComps.size())
            mComps[i + 1]->AskAheadForThink(1);
        AIComp* ai = mComps[i];
        // Opened inside the loop so that it closes before the next AI's turn; otherwise one AI's
        // rolls would disturb the sequence of another.
        const VintraMath::RandomStreamScope ownDraws(&ai->draws);
        ai->Think();
    }
    // Runs once after all the thinks, so abilities see what every AI decided in this pass.
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->Update();
}

void AIManager::MoveAll(float dt)
{
    // Unlike ThinkAll there is no test for a fade, so AIs go on moving while the screen fades.
    if (dt == 0.0f)
        return;
    ForEach([](AIComp* ai) {
        const VintraMath::RandomStreamScope ownDraws(&ai->draws);
        ai->Move();
    });
}

void AIManager::ReactAll()
{
    // Takes no step and has no early return, so AIs react even when a zero step keeps them from
    // thinking and moving.
    ForEach([](AIComp* ai) {
        const VintraMath::RandomStreamScope ownDraws(&ai->draws);
        ai->React();
    });
}

} // namespace Morvek

namespace Morvek {

namespace {

constexpr uint32_t kAITeleportedEvent = 0x2E44C3D4;

// The answerer that held the currentTarget slot before BindAIServices took it over; null when
// there was none.
bool (*gOtherCurrentTarget)(RenID, RenID&, VintraMath::Vec4&) = nullptr;

bool AICurrentTarget(RenID owner, RenID& target, VintraMath::Vec4& aim)
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    if (!ai)
        return gOtherCurrentTarget && gOtherCurrentTarget(owner, target, aim);
    // An AI without a target still answers true, with target 0, so the earlier answerer is asked
    // only about owners that have no AI.
    target = ai->target;
    aim = ai->perception.AimPosition();
    return true;
}

} // namespace

void BindAIServices()
{
    // An AI's own stream, or the player's, for the work others do on its
    // behalf (a blow it takes, its body's, move set's and mover's steps).
    GetRenHooks().ownDraws = [](RenID ren) -> VintraMath::RandomStream* {
        // The pointer leads into the component, so it is good only while that component lives. An
        // entity with both an AI and a player component uses the AI's stream.
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
            return &ai->draws;
        PlayerComp* player = gpPlayerManager ? gpPlayerManager->GetPlayerComp(ren) : nullptr;
        return player ? &player->draws : nullptr;
    };
    GameCompHooks& hooks = GetGameCompHooks();
    hooks.hasAI = [](RenID ren) { return gpAIManager && gpAIManager->HasAIComp(ren); };
    hooks.aiNotifyDeath = [](RenID ren, RenID) {
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
            ai->OnDeath();
    };
    hooks.aiNotifyRevive = [](RenID ren) {
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
            ai->Revive();
    };
    // The cloth's floor under an AI: the support its last react step found.
    GetClothServices().aiSupport = [](uint32_t owner, uint8_t& grounded, VintraMath::Vec4& normal) {
        // Without an AI the answer is false and neither output is written.
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(RenID(owner)) : nullptr;
        if (!ai)
            return false;
        grounded = ai->clothGrounded ? 1 : 0;
        normal = ai->support.normal;
        return true;
    };
    QuorvaneServices& services = GetQuorvaneServices();
    services.aiLosesHealth = [](RenID ren) {
        if (!gpAIManager)
            return;
        // An entity with no position still raises the event, at a default vector; the handlers are
        // called either way.
        const VintraMath::Vec4* at = RenGetPosition(ren);
        gpAIManager->BroadcastPerceptionEvent(ren, at ? *at : VintraMath::Vec4(), kPerceptionSelfLosesHealth);
    };
    services.aiTarget = [](RenID ren) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        return ai ? ai->target : RenID(0);
    };
    services.aiAttackedBy = [](RenID ren, RenID attacker) {
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
            ai->OnAttackedBy(attacker);
    };
    // The character's block test asks the AI: its vazid blocking takes a hit
    // first, then the block and its melee decision, and a block reaches its
    // brain; a block that fails drops an armed counter.
    services.aiIsBlocking = [](RenID ren, const GameDamage& damage) {
        AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        return ai && (ai->IsVurorBlocking() || ai->IsBlockingHit(damage));
    };
    services.aiTimedBlock = [](RenID ren, const GameDamage& damage) {
        AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        return ai && ai->RollMeleeBlock(damage);
    };
    services.aiBlockReaction = [](RenID ren, const GameDamage& damage, bool timed) {
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
            ai->OnBlockedHit(damage, timed);
    };
    services.aiCounterTakesHit = [](RenID ren, GameDamage& damage) {
        AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        // Only an AI with a vurorBlocking object can take the hit. The damage is passed on by
        // writable reference, so OnMeleeHit is able to alter it for the caller.
        return ai && ai->vurorBlocking && ai->vurorBlocking->OnMeleeHit(damage);
    };
    services.aiClearCounter = [](RenID ren) {
        AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        if (ai && ai->vurorBlocking)
            ai->vurorBlocking->state = AIVurorBlocking::kIdle;
    };
    services.aiAddThreat = [](RenID ren, RenID on, float threat) {
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
            ai->perception.AddHate(on, threat);
    };
    services.aiMobilityType = [](RenID ren) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        // 0 is also the answer for an entity without an AI, so callers cannot use it to tell
        // whether there is one.
        return ai ? ai->GetMobilityMode() : 0;
    };
    services.aiInvulnerable = [](RenID ren) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        return ai && ai->IsInvulnerable();
    };
    hooks.aiNotifyHit = [](RenID ren, const GameDamage& hit) {
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr)
            ai->OnHit(hit);
    };
    // Its committed aim point; before it aims at anything, its target's place, else its own.
    services.aiAimPoint = [](RenID ren) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        VintraMath::Vec4 point;
        // Each fallback is used only when the one before it fails. The target handle is checked
        // for validity because the entity may have gone since it was chosen; a stale one leads to
        // the asker's own position, not to the origin.
        if (ai && ai->GetAimTarget(point))
            return point;
        const RenID target = ai ? ai->target : 0;
        return RenGetPositionOrOrigin(target != 0 && RenIsValid(target) ? target : ren);
    };
    // The animation events the game component hands on; the event timer's
    // restart does nothing here.
    services.aiEvent = [](RenID ren, AIEvent what, bool) {
        AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        if (!ai)
            return;
        switch (what) {
        case AIEvent::kUpdateWeaponShown: ai->weapons.UpdateShowWeapon(false); break;
        case AIEvent::kUpdateWeaponHidden: ai->weapons.UpdateHideWeapon(false); break;
        case AIEvent::kStartDazed: ai->StartDazed(); break;
        case AIEvent::kCoverPointSetPosition: ai->OnCoverSetPosition(); break;
        case AIEvent::kUseTurretSetStartPosition: ai->OnTurretStartPosition(); break;
        case AIEvent::kClearWeaponHitLists: ai->weapons.ClearMeleeHitLists(); break;
        default: break;
        }
    };
    services.aiMeleeWeapon = [](RenID ren, int slot) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        // A negative slot stands for the weapon slot in use now.
        return ai ? ai->weapons.GetMeleeWeapon(slot < 0 ? ai->weapons.currentSlot : slot) : RenID(0);
    };
    services.aiCanFly = [](RenID ren) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        return ai && ai->mayFly;
    };
    // What it floats in its zero-gravity hold, else the AI it rides.
    services.aiHeldRen = [](RenID ren) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        return !ai ? RenID(0) : ai->heldObject != 0 ? ai->heldObject : ai->riddenAI;
    };
    services.aiSecondaryTimerRunning = [](RenID ren) {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        return ai && ai->SecondaryTimerRunning(Now());
    };
    // Scripts' "ai" orders and queries reach the brains.
    SetAIScriptHandler(&GetAIScriptOperations());
    // A move set's ability aims at the AI's perception target; any other
    // owner is answered by whatever answered before.
    MoveSetBodyServices& body = GetMoveSetBodyServices();
    // Binding may happen more than once. On a second call the slot already holds AICurrentTarget,
    // and saving that as the earlier answerer would make it call itself without end for any owner
    // without an AI.
    if (body.currentTarget != AICurrentTarget)
        gOtherCurrentTarget = body.currentTarget;
    body.currentTarget = AICurrentTarget;
    // A teleported AI starts over: its brain hears it, it stops and forgets what it perceived.
    GetLocationHooks().teleported[size_t(LocationTeleportStep::AI)] = [](Ren* ren, LocationComp*, int) {
        AIComp* ai = ren && gpAIManager ? gpAIManager->GetAIComp(ren->renID) : nullptr;
        if (!ai)
            return;
        // The brain hears the event before perception and target are cleared, so its handler can
        // still read what the AI was after. Clearing first would hide that from it.
        if (ai->brain)
            ai->brain->HandleEvent(kAITeleportedEvent, nullptr);
        if (MobilityComp* mobility = FindMobilityComp(ai->renID))
            mobility->RequestStop();
        ai->perception.Reset(Now());
        ai->target = 0;
    };
    // A thrown or falling body's behaviour asks which AIs it may strike.
    GetAnimationCompServices().aisInRadius = [](const VintraMath::Vec4& centre, float radius, RenID* out, int max) {
        // The null sector argument selects the overload that writes entity handles, and out must
        // have room for max of them.
        return gpAIManager ? gpAIManager->GetAIsInRadius(centre, radius, nullptr, out, max) : 0;
    };
}

} // namespace Morvek
