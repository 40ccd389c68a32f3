/*
 * Forwards an entity's cloth calls to the pieces held by its records. AddClothItem fills the list,
 * CreatePieces constructs the pieces, and PrepareRender carries out their delayed setup.
 * BeginFrame, Step and FinishFrame then reach just the pieces that are set up, and do nothing
 * while IsActive is false. Move and teleport notices go to the skin of any existing piece, set up
 * or not. The records are raw pointers that DestroyPieces frees, together with their pieces and
 * definition locks.
 */
#include "simulation/cloth/ClothComp.h"

#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

namespace Morvek {

void ClothEntity::CreatePiece()
{
    mCreated = true;
    mPiece = new ClothPiece;
}

void ClothEntity::DestroyPiece()
{
    if (mCreated) {
        if (mPiece) {
            mPiece->Release();
            delete mPiece;
        }
        mPiece = nullptr;
        mCreated = false;
    }
    // Runs even when no piece was ever created, because the lock is held from AddClothItem on.
    // Clearing the pointer keeps a second call from unlocking twice.
    if (mDefinitionItem) {
        AssetCatalog::UnlockAsset(mDefinitionItem);
        mDefinitionItem = nullptr;
    }
}

void ClothEntity::PrepareRender()
{
    if (!mCreated || !mPiece)
        return;
    if (!mPiece->mSetUp)
        mPiece->Setup(mOwner, mDefinition);
    mPiece->PrepareRender();
}

void ClothComp::AddClothItem(const Def::BlockHandle& definition, AssetCatalogItem* item)
{
    mEntities.push_back(new ClothEntity(definition, mOwner, item));
}

void ClothComp::CreatePieces()
{
    for (size_t i = 0; i < mEntities.size(); ++i)
        mEntities[i]->CreatePiece();
}

void ClothComp::DestroyPieces()
{
    for (ClothEntity* entity : mEntities) {
        entity->DestroyPiece();
        delete entity;
    }
    mEntities.clear();
}

bool ClothComp::IsActive() const
{
    const Ren* ren = RenGetRecord(mOwner);
    if (!ren || (ren->flags & kRenFlagSuspended) || !(ren->flags & kRenFlagInWorld))
        return false;
    const LocationComp* location = RenGetLocationComp(ren);
    if (!location)
        return true;
    return location->sectors.InActiveSectors();
}

namespace {

// The pieces a frame operation works on: created and set up.
template <class Fn>
void ForEachSetUpClothPiece(std::vector<ClothEntity*>& entities, Fn&& fn)
{
    for (size_t i = 0; i < entities.size(); ++i) {
        ClothEntity* entity = entities[i];
        if (entity->mCreated && entity->mPiece && entity->mPiece->mSetUp)
            fn(*entity->mPiece);
    }
}

} // namespace

void ClothComp::BeginFrame()
{
    if (IsActive())
        ForEachSetUpClothPiece(mEntities, [](ClothPiece& piece) { piece.BeginFrame(); });
}

uint32_t ClothComp::Step(ClothManager& manager)
{
    uint32_t refused = 0;
    if (IsActive())
        ForEachSetUpClothPiece(mEntities, [&](ClothPiece& piece) { refused += piece.Step(manager) ? 0 : 1; });
    return refused;
}

void ClothComp::FinishFrame(float frameStep)
{
    if (IsActive())
        ForEachSetUpClothPiece(mEntities, [&](ClothPiece& piece) { piece.FinishFrame(frameStep); });
}

// Unlike the frame steps this does not ask IsActive, so the cloth of a suspended owner can still
// be set up and handed over.
void ClothComp::PrepareRender()
{
    for (size_t i = 0; i < mEntities.size(); ++i)
        mEntities[i]->PrepareRender();
}

void ClothComp::NotifyMoved(const VintraMath::Mat44& oldWorld, const VintraMath::Mat44& newWorld)
{
    VintraMath::Mat44 inverse;
    if (!VintraMath::Mat44Invert(inverse, oldWorld))
        return;  // a singular placement has no move to follow
    // The inverse of the old placement times the new one gives the world-space move between them:
    // from a placement at x = 2 to one at x = 5, without rotation, it is a shift of 3 along x.
    VintraMath::Mat44 move;
    VintraMath::Mat44Mul(&move.m[0][0], &inverse.m[0][0], &newWorld.m[0][0]);
    for (ClothEntity* entity : mEntities)
        if (entity->mPiece)
            entity->mPiece->mSkin.SetMoveTransform(move);
}

void ClothComp::NotifyTeleported()
{
    for (ClothEntity* entity : mEntities)
        if (entity->mPiece)
            entity->mPiece->mSkin.RequestTeleport();
}

} // namespace Morvek
