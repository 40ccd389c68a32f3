#include "game/components/CharacterManager.h"

#include "game/components/QuorvaneServices.h"

#include "animation/gamelayer/GameAnimServices.h"

namespace Morvek {

CharacterManager* gpCharacterManager = nullptr;

CharacterManager::CharacterManager() = default;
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
    mComps.insert(new CharacterComp(ren));
}

void CharacterManager::InitCharacterComp(RenID ren)
{
    if (CharacterComp* comp = GetCharacterComp(ren))
        comp->Init();
}

CharacterComp* CharacterManager::GetCharacterComp(RenID ren) const
{
    return const_cast<CharacterComp*>(mComps.find(ren));
}

bool CharacterManager::DestroyCharacterComp(RenID ren)
{
    CharacterComp* comp = mComps.find(ren);
    if (comp == nullptr)
        return false;
    mComps.erase(comp);
    delete comp;
    return true;
}

void CharacterManager::DestroyAll()
{
    // A destructor may reach the manager (its shield Ren goes): take the list first.
    std::vector<CharacterComp*> comps = mComps.takeAll();
    for (CharacterComp* comp : comps)
        delete comp;
}

// A step may destroy characters (its own among them): each step goes on
// from the owner just served.
template <class Step>
void CharacterManager::ForEach(Step&& step)
{
    for (size_t i = 0; i < mComps.size();) {
        CharacterComp* comp = mComps[i];
        const RenID owner = comp->owner;
        const uint32_t version = mComps.version();
        mComps.prefetchAhead(i);
        step(*comp);
        i = mComps.nextAfter(i, comp, owner, version);
    }
}

void CharacterManager::ThinkAll(float dt)
{
    if (dt == 0.0f)
        return;
    ForEach([dt](CharacterComp& comp) { comp.Think(dt); });
}

void CharacterManager::MoveAll()
{
    ForEach([](CharacterComp& comp) { comp.Move(); });
}

void CharacterManager::ReactAll()
{
    ForEach([](CharacterComp& comp) { comp.React(); });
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
    const auto take = [&](const CharacterComp* comp) {
        if (out.count >= out.maxResults)
            return false;
        if (relation >= 0) {
            if (comp->owner == fromRen || !out.Admits(comp))
                return true;
            const int found = services.relation ? services.relation(fromRen, comp->owner) : 2;
            if (found != relation)
                return true;
        }
        out.AddComp(comp);
        return true;
    };
    if (!mGrid.ForEachNear(mComps, centre, radius, take))
        for (const CharacterComp* comp : mComps)
            if (!take(comp))
                break;
    return out.count;
}

} // namespace Morvek
