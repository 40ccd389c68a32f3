// An entity's cloth: one record per cloth item of its actor, each tying the
// item's definition to the piece that simulates it.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class ClothManager;
class ClothPiece;

class ClothEntity {
public:
    ClothEntity(const Def::BlockHandle& definition, RenID owner, AssetCatalogItem* item)
        : mDefinition(definition), mOwner(owner), mDefinitionItem(item) {}
    ClothEntity(const ClothEntity&) = delete;
    ClothEntity& operator=(const ClothEntity&) = delete;

    void CreatePiece();    // constructs the piece; its setup waits for the model
    void DestroyPiece();   // releases and frees the piece, then gives the definition's lock back
    void PrepareRender();  // sets the piece up once the model is ready, then hands it to the renderer

    ClothPiece* mPiece = nullptr;
    bool mCreated = false;
    Def::BlockHandle mDefinition;             // "DT_CLOTHITEM", the definition asset's data
    RenID mOwner;
    AssetCatalogItem* mDefinitionItem;        // the lock that keeps the definition in memory, or null
};

class ClothComp {
public:
    explicit ClothComp(RenID owner) : mOwner(owner) {}
    ClothComp(const ClothComp&) = delete;
    ClothComp& operator=(const ClothComp&) = delete;

    // A record for the definition; the component gives item's lock back with the record.
    void AddClothItem(const Def::BlockHandle& definition, AssetCatalogItem* item = nullptr);
    void CreatePieces();
    void DestroyPieces();

    bool IsActive() const;  // the owner is live, in the world, not suspended, and in a visible sector or none
    void BeginFrame();
    uint32_t Step(ClothManager& manager);  // the number of pieces whose task the full list refused
    void FinishFrame(float frameStep);
    void PrepareRender();

    void NotifyMoved(const VintraMath::Mat44& oldWorld, const VintraMath::Mat44& newWorld);
    void NotifyTeleported();

    std::vector<ClothEntity*> mEntities;  // in the order of the actor's "mClothItemList"
    RenID mOwner;
};

template <>
struct SortedCompOwner<ClothComp> {
    static RenID Get(const ClothComp* comp) { return comp->mOwner; }
};

} // namespace Morvek
