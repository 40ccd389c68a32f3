#include "game/components/CharacterManager.h"
#include "engine/entity/RenDraws.h"

#include "game/components/QuorvaneServices.h"

#include "animation/gamelayer/GameAnimServices.h"

#include <cstddef>

namespace Morvek {

CharacterManager* gpCharacterManager = nullptr;

namespace {

// How much of a character its steps read when nothing happens: the move and
// react steps its action list, the think step everything up to its vazid
// lock's opponent (the fields lead the class).
size_t BytesUpTo(const CharacterComp& comp, const void* field, size_t size)
{
    return size_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&comp)) + size;
}
size_t MoveBytes(const CharacterComp& comp) { return BytesUpTo(comp, &comp.actions, sizeof(comp.actions)); }
size_t ThinkBytes(const CharacterComp& comp)
{
    return BytesUpTo(comp, &comp.vurorLock.opponent, sizeof(comp.vurorLock.opponent));
}

} // namespace

CharacterManager::CharacterManager()
    // On line boundaries, so that the walks' hot bytes take as few lines as they can.
    : mCompPool(kCharacterCompPoolChunk, sizeof(CharacterComp),
                alignof(CharacterComp) > kCompCacheLine ? alignof(CharacterComp) : kCompCacheLine, jov::kStaticDataHeap,
                JOVPoolAllocator::kGrow, "CharacterComp Pool")
{
}
CharacterManager::~CharacterManager() { DestroyAll(); }

CharacterComp* FindCharacterComp(RenID ren) { return gpCharacterManager ? gpCharacterManager->GetCharacterComp(ren) : nullptr; }

void BindCharacterAnimServices()
{
    GameAnimServices& services = GetGameAnimServices();
    services.characterIdList = [](RenID owner, uint32_t** storage, int32_t** count, int32_t* capacity) {
        CharacterComp* comp = FindCharacterComp(owner);
        if (!comp || !comp->selectionTags)
            return false;
        *storage = comp->selectionTags;
        *count = &comp->selectionTagCount;
        *capacity = comp->selectionTagCapacity;
        return true;
    };
    services.hasCharacter = [](RenID ren) { return FindCharacterComp(ren) != nullptr; };
    services.quadrantDescriptor = [](RenID owner) {
        CharacterComp* comp = FindCharacterComp(owner);
        return comp ? comp->GetFrontAttackerTag() : 0u;
    };
    services.engagedOpponent = [](RenID owner) {
        const CharacterComp* comp = FindCharacterComp(owner);
        return comp ? comp->grapplePartner : RenID(0);
    };
    services.characterDescriptor = [](RenID ren) {
        const CharacterComp* comp = FindCharacterComp(ren);
        return comp ? comp->selectionTag : 0u;
    };
}

void CharacterManager::CreateCharacterComp(RenID ren)
{
    if (ren == 0 || mComps.find(ren))
        return;
    void* slot = mCompPool.Alloc();
    if (!slot)
        return;
    CharacterComp* comp = ::new (slot) CharacterComp(ren);
    mComps.insert(comp);
    comp->manager = this;
    comp->actions.SetChangeListener(ActionsChanged, comp);
    mComps.payloadOf(comp)->hasActions = comp->actions.HasAnyAction();
}

void CharacterManager::ActionsChanged(void* context, bool hasAnyAction)
{
    CharacterComp* comp = static_cast<CharacterComp*>(context);
    if (CharacterPassRecord* record = comp->manager ? comp->manager->mComps.payloadOf(comp) : nullptr)
        record->hasActions = hasAnyAction;
}

void CharacterManager::FreeComp(CharacterComp* comp)
{
    comp->actions.SetChangeListener(nullptr, nullptr);
    comp->manager = nullptr;
    comp->~CharacterComp();
    mCompPool.Free(comp);
}

void CharacterManager::InitCharacterComp(RenID ren)
{
    if (CharacterComp* comp = GetCharacterComp(ren))
        comp->Init();
}

bool CharacterManager::DestroyCharacterComp(RenID ren)
{
    CharacterComp* comp = mComps.find(ren);
    if (comp == nullptr)
        return false;
    mComps.erase(comp);
    FreeComp(comp);
    return true;
}

void CharacterManager::DestroyAll()
{
    // A destructor may reach the manager (its shield Ren goes): take the list first.
    std::vector<CharacterComp*> comps = mComps.takeAll();
    for (CharacterComp* comp : comps)
        FreeComp(comp);
}

// A step may destroy characters (its own among them): each step goes on
// from the owner just served.
template <class Step>
void CharacterManager::ForEach(size_t (*hotBytesOf)(const CharacterComp&), Step&& step)
{
    if (mComps.empty())
        return;
    constexpr size_t kHalfway = SortedCompPtrList<CharacterComp, CharacterPassRecord>::kPrefetchDistance / 2;
    const size_t hotBytes = hotBytesOf(*mComps[0]);
    for (size_t i = 0; i < mComps.size();) {
        CharacterComp* comp = mComps[i];
        const RenID owner = mComps.ownerAt(i);
        const uint32_t version = mComps.version();
        mComps.prefetchAhead(i, hotBytes);
        // The think reads the health of the character's game component: its
        // pointer was asked for with the component's own lines, halfway back.
        if (i + kHalfway < mComps.size())
            if (const GameQuorvaneComp* game = mComps[i + kHalfway]->gameComp)
                __builtin_prefetch(game);
        step(*comp);
        i = mComps.nextAfter(i, comp, owner, version);
    }
}

// A character has one component, so a walk that passes one by goes on to
// the next place.
template <class Step>
void CharacterManager::ForEachWithActions(Step&& step)
{
    constexpr size_t kAhead = SortedCompPtrList<CharacterComp, CharacterPassRecord>::kPrefetchDistance;
    if (mComps.empty())
        return;
    const size_t hotBytes = MoveBytes(*mComps[0]);
    for (size_t i = 0; i < mComps.size();) {
        if (i + kAhead < mComps.size() && mComps.payloadAt(i + kAhead).hasActions)
            mComps.prefetchAhead(i, hotBytes);
        if (!mComps.payloadAt(i).hasActions) {
            ++i;
            continue;
        }
        CharacterComp* comp = mComps[i];
        const RenID owner = mComps.ownerAt(i);
        const uint32_t version = mComps.version();
        step(*comp);
        i = mComps.nextAfter(i, comp, owner, version);
    }
}

void CharacterManager::ThinkAll(float dt)
{
    if (dt == 0.0f)
        return;
    // An AI character's steps draw from the AI's own stream (RenDraws.h).
    ForEach(ThinkBytes, [dt](CharacterComp& comp) {
        const RenDrawsScope ownDraws(comp.owner);
        comp.Think(dt);
    });
}

void CharacterManager::MoveAll()
{
    ForEachWithActions([](CharacterComp& comp) {
        const RenDrawsScope ownDraws(comp.owner);
        comp.Move();
    });
}

void CharacterManager::ReactAll()
{
    ForEachWithActions([](CharacterComp& comp) {
        const RenDrawsScope ownDraws(comp.owner);
        comp.React();
    });
}

int CharacterManager::GetCharactersInRadius(const VintraMath::Vec4& centre, float radius,
                                            CompsInRadius<CharacterComp>& out, int max) const
{
    return GetCharactersOfRelationInRadius(centre, 0, radius, -1, out, max);
}

int CharacterManager::GetCharactersOfRelationInRadius(const VintraMath::Vec4& centre, RenID fromRen, float radius,
                                                      int relation, CompsInRadius<CharacterComp>& out, int max) const
{
    out.Reset(radius, centre, max);
    if (!(radius > 0.0f) || max <= 0)
        return 0;
    const QuorvaneServices& services = GetQuorvaneServices();
    // Taken in owner order: at most max of them, the first ones in that
    // order. The place first: the relation is the costlier test.
    // The owner is the list's, and its record's flags and location are read
    // once: a candidate far off costs its record and location, not its
    // component (nor its location's back-pointer).
    const auto take = [&](const CharacterComp* comp, RenID owner) {
        if (out.count >= out.maxResults)
            return false;
        const Ren* record = RenGetRecord(owner);
        if (relation >= 0) {
            if (owner == fromRen || !out.AdmitsAt(record))
                return true;
            const int found = services.relation ? services.relation(fromRen, owner) : 2;
            if (found != relation)
                return true;
        }
        out.AddCompAt(comp, record);
        return true;
    };
    if (!mGrid.ForEachNear(mComps, centre, radius, take))
        for (size_t i = 0; i < mComps.size(); ++i)
            if (!take(mComps[i], mComps.ownerAt(i)))
                break;
    return out.count;
}

} // namespace Morvek
