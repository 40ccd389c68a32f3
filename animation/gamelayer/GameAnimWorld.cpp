/*
 * Answers where entities stand and which way they face, reading the world matrix through whichever
 * GameAnimWorld is current. The free functions go through GetGameAnimWorld, so an installed
 * subclass changes their results too, while the base class falls back to the entity's location
 * component.
 */
#include "animation/gamelayer/GameAnimWorld.h"

#include "animation/gamelayer/GameAnimServices.h"
#include "engine/entity/LocationComp.h"

namespace Morvek {

bool GameAnimWorld::GetWorldMatrix(RenID entity, VintraMath::Mat44& out)
{
    const LocationComp* location = RenGetLocationComp(RenGetRecord(entity));
    if (!location)
        return false;
    out = location->matrix;
    return true;
}

bool GameAnimWorld::GetAimPosition(RenID target, RenID, VintraMath::Vec4 const*, VintraMath::Vec4& out)
{
    // This goes back through the current world, so a subclass that overrides only GetWorldMatrix
    // also moves the aim point.
    return GameAnimGetPosition(target, out);
}

bool GameAnimWorld::GetAimBonePosition(RenID entity, VintraMath::Vec4& out) { return GameAnimGetPosition(entity, out); }

GameAnimWorld& GetGameAnimWorld()
{
    static GameAnimWorld defaults;
    // Looked up on each call, so a newly installed world is used from the next query on.
    GameAnimWorld* installed = GetGameAnimServices().world;
    return installed ? *installed : defaults;
}

bool GameAnimGetPosition(RenID entity, VintraMath::Vec4& out)
{
    VintraMath::Mat44 m;
    if (!GetGameAnimWorld().GetWorldMatrix(entity, m))
        return false;
    out = VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2]);
    return true;
}

bool GameAnimGetForward(RenID entity, VintraMath::Vec4& out)
{
    VintraMath::Mat44 m;
    if (!GetGameAnimWorld().GetWorldMatrix(entity, m))
        return false;
    out = VintraMath::Vec4(m.m[2][0], m.m[2][1], m.m[2][2]);
    return true;
}

VintraMath::Vec4 GameAnimPositionOf(RenID entity)
{
    VintraMath::Vec4 position;
    GameAnimGetPosition(entity, position);
    return position;
}

VintraMath::Vec4 GameAnimForwardOf(RenID entity)
{
    VintraMath::Vec4 forward(0.0f, 0.0f, 1.0f);
    // A failed read leaves the +Z default in place.
    GameAnimGetForward(entity, forward);
    return forward;
}

bool GameAnimHasAIComp(RenID owner)
{
    auto has = GetGameAnimServices().hasAIComp;
    return has && has(owner);
}

} // namespace Morvek
