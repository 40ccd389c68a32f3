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
    if (ren == 0 || mComps.count(ren))
        return;
    mComps.emplace(ren, new CharacterComp(ren));
}

void CharacterManager::InitCharacterComp(RenID ren)
{
    if (CharacterComp* comp = GetCharacterComp(ren))
        comp->Init();
}

CharacterComp* CharacterManager::GetCharacterComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second;
}

bool CharacterManager::DestroyCharacterComp(RenID ren)
{
    const auto it = mComps.find(ren);
    if (it == mComps.end())
        return false;
    CharacterComp* comp = it->second;
    mComps.erase(it);
    delete comp;
    return true;
}

void CharacterManager::DestroyAll()
{
    // A destructor may reach the manager (its shield Ren goes): take the map first.
    std::map<RenID, CharacterComp*> comps;
    comps.swap(mComps);
    for (auto& [ren, comp] : comps)
        delete comp;
}

// A think may destroy characters (its own among them): each step goes on
// from the owner just served.
void CharacterManager::ThinkAll(float dt)
{
    if (dt == 0.0f)
        return;
    for (auto it = mComps.begin(); it != mComps.end();) {
        const RenID ren = it->first;
        it->second->Think(dt);
        it = mComps.upper_bound(ren);
    }
}

void CharacterManager::MoveAll()
{
    for (auto it = mComps.begin(); it != mComps.end();) {
        const RenID ren = it->first;
        it->second->Move();
        it = mComps.upper_bound(ren);
    }
}

void CharacterManager::ReactAll()
{
    for (auto it = mComps.begin(); it != mComps.end();) {
        const RenID ren = it->first;
        it->second->React();
        it = mComps.upper_bound(ren);
    }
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
    for (const auto& [ren, comp] : mComps) {
        if (out.count >= out.maxResults)
            break;
        if (relation >= 0) {
            if (ren == fromRen)
                continue;
            const int found = services.relation ? services.relation(fromRen, ren) : 2;
            if (found != relation)
                continue;
        }
        out.AddComp(comp);
    }
    return out.count;
}

} // namespace Morvek
