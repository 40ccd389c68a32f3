/*
 * Keeps one game component per entity and runs it through the frame: creation in a pool slot,
 * queued damage, Think, volume crossings and destruction. A sorted list holds the components, with
 * a small think record beside each, and a second list holds those with an area effect. Callbacks
 * may destroy components while a loop is running, so the loops and the damage queue go by owner id
 * and look the component up again. Volume headers live in a pool of their own, indexed in step
 * with an array of in-use bytes. The last part sweeps one cached box through the physics world to
 * list the entities it touches.
 */
#include "engine/base/GameManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAllocation.h"
#include "engine/base/EngineTime.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"


#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <cassert>
#include <cmath>
#include <new>

namespace Morvek {

// RenIsAlive and the hooks below test this for null at each call, so they also work while there is
// no manager.
GameManager* gpGameManager = nullptr;

namespace {

// Compared with squared lengths: it stands for a distance of about 0.00035. Below it a direction
// is not worked out by division, and a fixed up vector is used instead.
constexpr float kTinyLengthSq = 1.0f / 8388608.0f;  // 2^-23

GameCompFactory gCompFactory = nullptr;

static_assert(sizeof(GameComp) <= kGameCompSlotSize, "the engine's component must fit a pool slot");

} // namespace

// A refused factory leaves the earlier one installed: a class of 800 bytes is turned down because
// a slot has 768. The size is not looked at for a null factory. Components already made keep the
// class they were built with.
bool SetGameCompFactory(GameCompFactory factory, size_t compSize)
{
    if (factory && compSize > kGameCompSlotSize)
        return false;
    gCompFactory = factory;
    return true;
}

GameCompFactory GetGameCompFactory() { return gCompFactory; }

void GameManager::InitPostWorldLoad()
{
    if (GetGameCompHooks().worldLoaded)
        GetGameCompHooks().worldLoaded();
}

// The two pools differ on purpose. Components may pass 600, because the pool adds chunks. The
// header pool must stay at its first 4096 slots, because mVolumeHeaderInUse has one byte per slot
// and is indexed by slot number.
GameManager::GameManager()
    // Past its first slots the pool grows in chunks rather than taking
    // single heap blocks, so a large crowd's components stay side by side.
    // Each starts a cache line: the update reads that one line of each.
    : mCompPool(kGameCompPoolSize, kGameCompSlotSize, kCompCacheLine, jov::kStaticDataHeap, JOVPoolAllocator::kGrow,
                "GameComp Pool"),
      mVolumeHeaderPool(kVolumeHeaderPoolSize, sizeof(GameCompVolumeHeader), 16, jov::kStaticDataHeap,
                        JOVPoolAllocator::kReturnNullQuiet, "GameComp Volume Header Pool")
{
    // The volume task copies every header slot in and out, in use or not.
    mVolumeHeaderPool.KeepFreeSlotsReadable();
}

// Members are destroyed after this body, so the pools still exist while the components are
// released and given back.
GameManager::~GameManager()
{
    DestroyAllGameComps();
    DropBoxPhantom();
}

void* GameManager::operator new(size_t size) { return EngineAllocate(size, "Morvek::GameManager"); }
void GameManager::operator delete(void* block) { EngineFree(block); }

// Returns the existing component, a new one, or null when the pool gives no slot. A factory has to
// build the component at the slot's own address, because FreeGameComp hands the component pointer
// back to the pool.
GameComp* GameManager::GetOrCreateGameComp(RenID ren)
{
    if (GameComp* comp = FindGameComp(ren))
        return comp;
    void* slot = mCompPool.Alloc();
    if (!slot)
        return nullptr;
    GameComp* comp = gCompFactory ? gCompFactory(slot, ren) : new (slot) GameComp(ren, 1);
    if (Ren* record = RenGetRecord(ren))
        record->flags2 |= kRenHasGame;
    mComps.insert(comp);
    comp->SetManager(this);
    // Has to follow the insert: the think record lives in mComps, and for a component the list
    // does not hold this call does nothing, which would leave the record at false and Think
    // uncalled.
    ThinkWorkChanged(comp);
    // The attribute is read here once, at creation. A radius given to the entity later does not
    // bring its component into the area-effect list.
    if (RenAttribGetFloat(ren, NameCrc("prop_AOE_radius")) > 0.0f)
        mAreaEffectComps.insert(comp);
    return comp;
}

// An entity without a component counts as alive as long as its id is valid, and so does every
// valid entity while there is no manager. This is not the exact opposite of IsRenDead, which also
// asks for kind 1 and does not check the id.
bool RenIsAlive(RenID ren)
{
    if (!RenIsValid(ren))
        return false;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    return !game || game->GetHealth() > 0.0f;
}

GameComp* GameManager::InitCrossComp(RenID ren)
{
    GameComp* comp = FindGameComp(ren);
    if (comp)
        comp->BindSiblingComps();
    return comp;
}

// Setters may call this at any time: before the insert or after the erase there is no record to
// find, and nothing happens.
void GameManager::ThinkWorkChanged(GameComp* comp)
{
    if (GameThinkRecord* record = mComps.payloadOf(comp))
        record->hasThinkWork = comp->HasThinkWork();
}

bool GameManager::RecordedThinkWork(const GameComp* comp)
{
    const GameThinkRecord* record = mComps.payloadOf(comp);
    return record && record->hasThinkWork;
}

// Checks both directions of error. A record wrongly false would make ThinkAll pass over a
// component that has work; one wrongly true would cost a needless visit.
bool GameManager::ThinkRecordsInStep() const
{
    for (size_t i = 0; i < mComps.size(); ++i)
        if (mComps.payloadAt(i).hasThinkWork != mComps[i]->HasThinkWork())
            return false;
    return true;
}

// Both callers take the component off the lists first, so no lookup can find it while it is being
// torn down. The destructor is called by hand because the object was built in a pool slot, and the
// slot is freed last.
void GameManager::FreeGameComp(GameComp* comp)
{
    comp->SetManager(nullptr);
    comp->Release();
    comp->~GameComp();
    mCompPool.Free(comp);
}

void GameManager::DestroyGameComp(RenID ren)
{
    GameComp* comp = FindGameComp(ren);
    if (!comp)
        return;
    mAreaEffectComps.erase(comp);
    mComps.erase(comp);
    FreeGameComp(comp);
}

void GameManager::DestroyAllGameComps()
{
    // Leaving volumes sends messages; work on a copy the messages cannot change.
    const std::vector<GameComp*> comps = mComps.vector();
    // Both lists are emptied before the first release, so a message sent during it finds no
    // component through FindGameComp, not even one still waiting its turn in the copy.
    mComps.clear();
    mAreaEffectComps.clear();
    for (GameComp* comp : comps)
        FreeGameComp(comp);
}

void GameManager::ThinkAll(float dt)
{
    // Queued damage lands before any Think, so the components think with the health it left them.
    ApplyPendingDamage();
    assert(ThinkRecordsInStep());
    // A Think may end components (its own among them): each step goes on
    // from the owner just served. The walk reads each component's record
    // beside it in the list, and the component and its entity only of one
    // that has work; an owner has one component, so one without work is
    // passed by the next place.
    constexpr size_t kAhead = SortedCompPtrList<GameComp, GameThinkRecord>::kPrefetchDistance;
    // A plain step forward could miss a component. If the one at place 2 ends itself, the one from
    // place 3 slides down to 2, and going on to 3 would pass it by. nextAfter therefore gets the
    // owner and the list version from before the call.
    for (size_t i = 0; i < mComps.size();) {
        if (i + kAhead < mComps.size() && mComps.payloadAt(i + kAhead).hasThinkWork)
            mComps.prefetchAhead(i);
        if (!mComps.payloadAt(i).hasThinkWork) {
            ++i;
            continue;
        }
        GameComp* comp = mComps[i];
        // Owner and version are copied before Think, because afterwards comp may point to a freed
        // slot.
        const RenID owner = mComps.ownerAt(i);
        const uint32_t version = mComps.version();
        const Ren* record = RenGetRecord(owner);
        // An entity without a record is not treated as suspended, so its component still thinks.
        // The component's own thinking switch has to be on as well.
        if ((!record || !(record->flags & kRenFlagSuspended)) && comp->thinking)
            comp->Think(dt);
        i = mComps.nextAfter(i, comp, owner, version);
    }
}

void GameManager::MoveAll() {}
// The volume task runs before the components look at their crossings. Unlike ThinkAll, this visits
// every component, whether or not it has think work or its entity is suspended.
void GameManager::ProcessVolumesAll()
{
    if (gpVolumeManager)
        gpVolumeManager->RunVolumeTask();
    // An event may end components: each step goes on from the owner just served.
    for (size_t i = 0; i < mComps.size();) {
        GameComp* comp = mComps[i];
        const RenID owner = comp->renID;
        const uint32_t version = mComps.version();
        comp->ProcessVolumes();
        i = mComps.nextAfter(i, comp, owner, version);
    }
}
void GameManager::SubmitAll() {}

// The victim is stored by id, so it may disappear before the damage is applied. The 257th record
// in a queue of 256 is dropped, and the overflow mark then stays set.
void GameManager::AddPendingDamage(RenID victim, const GameDamage& damage)
{
    if (mPendingCount >= kMaxPendingDamage) {
        mPendingOverflow = true;
        return;
    }
    mPending[mPendingCount].damage = damage;
    mPending[mPendingCount].victim = victim;
    ++mPendingCount;
}

void GameManager::ApplyPendingDamage()
{
    // Damage dealt while applying (a death that explodes) waits for the next update.
    const int count = mPendingCount;
    PendingDamage applying;
    for (int i = 0; i < count; ++i) {
        applying = mPending[i];
        // A victim whose component has gone since the damage was queued is passed over silently.
        if (GameComp* comp = FindGameComp(applying.victim))
            comp->TakeDamage(applying.damage, true);
    }
    // Records added during the loop sit above count and move to the front. With 3 applied and 5
    // now in the queue, places 3 and 4 move to 0 and 1, and 2 remain. Applied records keep their
    // places until here, so new ones have only the room above them.
    for (int i = count; i < mPendingCount; ++i)
        mPending[i - count] = mPending[i];
    mPendingCount -= count;
}

void GameManager::DoRadialDamage(const VintraMath::Vec4& centre, float radius, RenID source, float maxDamage,
                                 uint16_t damageType, bool skipSource)
{
    // Written as a negated comparison so that a NaN radius is turned away along with zero and
    // negative ones.
    if (!(radius > 0.0f))
        return;
    CompsInRadius<GameComp> found;
    const int count = GetAllInRadius(centre, radius, found, kRadialDamageMaxVictims);
    GameDamage damage;
    // What the source set off is credited to whoever last attacked the source.
    const RenID recent = GetGameCompHooks().recentAttackerOf ? GetGameCompHooks().recentAttackerOf(source) : kNoRen;
    damage.attacker = recent != kNoRen ? recent : source;
    // Deliveries may end components and reuse their slots: the victims are
    // named by their owners before any is hit, and found again at each hit.
    RenID victims[kRadialDamageMaxVictims];
    for (int i = 0; i < count; ++i)
        victims[i] = found.comps[i]->renID;
    for (int i = 0; i < count; ++i) {
        const RenID victim = victims[i];
        if (skipSource && victim == source)
            continue;
        // The position is read at the moment of delivery, so a victim moved by an earlier hit is
        // measured from where it now stands.
        const VintraMath::Vec4* position = RenGetPosition(victim);
        if (!position)
            continue;
        const float dx = position->x - centre.x, dy = position->y - centre.y, dz = position->z - centre.z;
        const float lengthSq = dx * dx + dy * dy + dz * dz;
        const float d = std::sqrt(lengthSq);
        if (!(d < radius))
            continue;
        // Used when the victim stands practically at the centre, where dividing by d would give no
        // usable direction. Otherwise the direction points from the centre to the victim.
        VintraMath::Vec4 direction(0.0f, 1.0f, 0.0f, 1.0f);
        if (!(lengthSq < kTinyLengthSq))
            direction = VintraMath::Vec4(dx / d, dy / d, dz / d, 0.0f);
        damage.amount = (1.0f - d / radius) * maxDamage;
        // One damage record serves all victims. Amount and hit location are written anew for each,
        // while the attacker chosen before the loop stays the same.
        damage.SetHitInfoFromDirection(*position, direction, victim);
        damage.source = source;
        damage.SetDamageType(damageType);
        // The victim may have gone by an earlier victim's death.
        if (GameComp* comp = FindGameComp(victim))
            comp->TakeDamage(damage, true);
    }
}

// Only components of kind 1 can be dead here: one of another kind with no health left gives false,
// although RenIsAlive gives false for it too.
bool GameManager::IsRenDead(RenID ren)
{
    const GameComp* comp = FindGameComp(ren);
    return comp && comp->kind == 1 && !(comp->GetHealth() > 0.0f);
}

int GameManager::GetAllInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<GameComp>& out,
                                int maximum)
{
    return GetAllInRadiusLocal(SortedCompBegin(mComps), SortedCompEnd(mComps), centre, radius, out, maximum);
}

// Searches only the components whose prop_AOE_radius was above 0 when they were created, by the
// same routine as GetAllInRadius.
int GameManager::GetAllAreaEffectInRadius(const VintraMath::Vec4& centre, float radius,
                                          CompsInRadius<GameComp>& out, int maximum)
{
    return GetAllInRadiusLocal(SortedCompBegin(mAreaEffectComps), SortedCompEnd(mAreaEffectComps), centre, radius,
                               out, maximum);
}

// The header is value-initialised, so nothing of the slot's former user is left in it. The slot
// number also selects the in-use byte, which tells the volume task's reader which slots count.
GameCompVolumeHeader* GameManager::AcquireVolumeHeader()
{
    void* slot = mVolumeHeaderPool.Alloc();
    if (!slot)
        return nullptr;
    mVolumeHeaderInUse[mVolumeHeaderPool.ConvertPtrToIndex(slot)] = 1;
    return new (slot) GameCompVolumeHeader{};
}

void GameManager::ReleaseVolumeHeader(GameCompVolumeHeader* header)
{
    if (!header)
        return;
    mVolumeHeaderInUse[mVolumeHeaderPool.ConvertPtrToIndex(header)] = 0;
    mVolumeHeaderPool.Free(header);
}

// Slot i of the result belongs to byte i of inUse. The first chunk is the whole pool, since this
// pool does not grow.
GameCompVolumeHeader* GameManager::VolumeHeaderSlots(const uint8_t** inUse)
{
    if (inUse)
        *inUse = mVolumeHeaderInUse;
    return reinterpret_cast<GameCompVolumeHeader*>(mVolumeHeaderPool.FirstChunkSlots());
}

// The lambdas capture nothing and read the global managers at each call, so they can be bound
// before a manager exists and follow it if it is replaced.
void BindGameCompVolumeEvents()
{
    VolumeEventHooks& hooks = GetVolumeEventHooks();
    hooks.stateRecords = [](const uint8_t** inUse) {
        return gpGameManager ? gpGameManager->VolumeHeaderSlots(inUse) : nullptr;
    };
    // Record and dead are written only when the result is true; the caller must not read them
    // after false.
    hooks.findGameComp = [](RenID entity, GameCompVolumeHeader** record, bool* dead) {
        const GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(entity) : nullptr;
        if (!comp)
            return false;
        *record = comp->VolumeHeader();
        *dead = !(comp->GetHealth() > 0.0f);
        return true;
    };
    hooks.enter = [](RenID entity, RenID volume) {
        if (GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(entity) : nullptr)
            comp->EnterVolume(volume);
    };
    hooks.exit = [](RenID entity, RenID volume) {
        if (GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(entity) : nullptr)
            comp->ExitVolume(volume);
    };
    hooks.exitAll = [](RenID entity) {
        if (GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(entity) : nullptr)
            comp->ExitAllVolumes();
    };
    GetLocationHooks().moved[size_t(LocationMovedTarget::Game)] = [](Ren* ren, const VintraMath::Mat44&,
                                                                      LocationComp* location) {
        if (GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(ren->renID) : nullptr)
            comp->OnMoved(location);
    };
    GetLocationHooks().teleported[size_t(LocationTeleportStep::VolumeEvents)] = [](Ren* ren, LocationComp*, int) {
        if (gpVolumeManager)
            gpVolumeManager->ProcessRenVolumeEvents(ren->renID, 1);
    };
}

} // namespace Morvek

namespace Morvek {

// The registry is asked before the delete because the pointer alone cannot tell whether the body
// still exists. Both pointers are cleared either way, so the next sweep builds a new box.
void GameManager::DropBoxPhantom()
{
    // The manager's shut-down may have destroyed it with the rest of the kit's objects.
    if (mBoxPhantom && MorvekPhysicsRegistry::Contains(MorvekPhysicsRegistry::Get().entities, mBoxPhantom))
        delete mBoxPhantom;
    mBoxPhantom = nullptr;
    mBoxPhantomWorld = nullptr;
}

bool GameManager::PlaceBoxPhantom(const VintraMath::Mat44& start, const VintraMath::Vec4& halfExtents,
                                  const VintraMath::Mat44& end)
{
    MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld();
    // A box made for another world, or one the registry no longer lists, cannot be swept. It is
    // dropped before the test for a missing world, so a stale pointer does not survive that early
    // return.
    if (mBoxPhantom &&
        (mBoxPhantomWorld != world || !MorvekPhysicsRegistry::Contains(MorvekPhysicsRegistry::Get().entities, mBoxPhantom)))
        DropBoxPhantom();
    if (world == nullptr)
        return false;
    auto* box = dynamic_cast<MorvekPhysicsEntity_Havok*>(mBoxPhantom);
    if (box == nullptr) {
        MorvekPhysics::BoxShapeDesc shape;
        shape.halfExtents = {halfExtents.x, halfExtents.y, halfExtents.z};
        mBoxPhantom = world->CreateBoxBody(false, shape, VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        mBoxPhantomWorld = world;
        mBoxPhantomExtents = halfExtents;
        box = dynamic_cast<MorvekPhysicsEntity_Havok*>(mBoxPhantom);
        if (box == nullptr) {
            // The members were set before the cast, so a body of an unexpected class is destroyed
            // here too instead of being kept.
            DropBoxPhantom();
            return false;
        }
        // Like the collision system's cast sphere: swept as a question put
        // to the world, never one of its bodies (held in the world, its
        // placing for each sweep moved it through the broad phase and the
        // world's later steps differed), keyframed and with empty words.
        if (box->GetWorld() != nullptr)
            world->RemoveEntity(box);
        box->MakeKeyframed();
        box->SetTypeFlags(0);
        box->SetCollisionFlags(0, false);
    } else if (halfExtents.x != mBoxPhantomExtents.x || halfExtents.y != mBoxPhantomExtents.y ||
               halfExtents.z != mBoxPhantomExtents.z) {
        // A sweep of another size must not sweep the box of the last one.
        box->SetBoxHalfExtents(halfExtents);
        mBoxPhantomExtents = halfExtents;
    }
    // The box takes its turn from the start matrix and its place from the end matrix. With a start
    // turned by 90 degrees at the origin and an end at (5, 0, 0), it stands at (5, 0, 0) still
    // turned by 90 degrees; the end's own rotation is ignored.
    VintraMath::Mat44 placed = start;
    for (int i = 0; i < 3; ++i)
        placed.m[3][i] = end.m[3][i];
    placed.m[3][3] = 1.0f;
    box->SetTransform(placed);
    return true;
}

int GameManager::GetListOfRensIntersectingBox(MorvekPhysics::CastInput& input, const VintraMath::Mat44& start,
                                              const VintraMath::Vec4& halfExtents, const VintraMath::Mat44& end, void*,
                                              GameDamage* hits, int maxHits, uint32_t collisionFlags,
                                              bool includeWithoutGameComp)
{
    // The arguments are tested first, so a call that could return nothing does not create or move
    // the box.
    if (hits == nullptr || maxHits <= 0 || !PlaceBoxPhantom(start, halfExtents, end))
        return 0;

    const VintraMath::Vec4 from(start.m[3][0], start.m[3][1], start.m[3][2], 1.0f);
    const VintraMath::Vec4 to(end.m[3][0], end.m[3][1], end.m[3][2], 1.0f);
    const float d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float lengthSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A sweep that hardly moves is still cast; only its direction falls back to up. Every hit gets
    // this one sweep direction, whatever surface it met.
    VintraMath::Vec4 direction(0.0f, 1.0f, 0.0f, 1.0f);
    if (lengthSquared >= 1.0f / 8388608.0f) {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        direction = VintraMath::Vec4(d[0] * inverse, d[1] * inverse, d[2] * inverse, 0.0f);
    }

    const float fromPoint[4] = {from.x, from.y, from.z, 1.0f};
    const float toPoint[4] = {to.x, to.y, to.z, 1.0f};
    input.SetupInput(fromPoint, toPoint, mBoxPhantom, 0x11BF, collisionFlags, false, "GetListOfRensIntersectingBox");
    mBoxResults.resize(kBoxSweepMaxResults);
    // The vector is kept between sweeps, so each result is reset to remove what the last sweep
    // left there.
    for (CollisionSystem::CollisionResult& r : mBoxResults)
        r.Reset();
    const unsigned found = CollisionSystem::ShapeCastAll(input, mBoxResults.data(), kBoxSweepMaxResults);
    // The input belongs to the caller, so the manager's own box is not left behind in it.
    input.sweptEntity = nullptr;

    int written = 0;
    for (unsigned i = 0; i < found && written < maxHits; ++i) {
        const CollisionSystem::CollisionResult& r = mBoxResults[i];
        const RenID ren = r.ren ? r.ren->renID : kNoRen;
        if (ren == kNoRen || !RenIsValid(ren))
            continue;
        bool seen = false;
        // An entity may be met at several bodies, and only its first result is kept: results A, B,
        // A give A, B.
        for (int k = 0; k < written && !seen; ++k)
            seen = hits[k].hit.entity == ren;
        if (seen)
            continue;
        if (!includeWithoutGameComp && FindGameComp(ren) == nullptr)
            continue;
        // A place is taken only after all the filters, so the hits fill the array from 0 without
        // gaps, and maxHits limits the entities kept, not the results looked at.
        GameDamage& hit = hits[written++];
        hit.InitHitInfo(r.contactPoint, direction, ren, r.normal, r.entity);
    }
    return written;
}

} // namespace Morvek
