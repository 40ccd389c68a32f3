// An entity's cloth: one record per cloth item of its actor, each tying the
// item's definition to the piece that simulates it.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class ClothManager;
class ClothPiece;
class GameBlockEvent;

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

    // Controls for scripts, visual-script blocks and animation events. Each
    // changes every cloth that is set up, not failed, and whose sub-mesh name
    // has the selector's name CRC (every such cloth for selector 0); each
    // answers false.
    bool SetAccelMultiplier(uint32_t selector, float value, float seconds);
    bool SetBindingTweakOverFrames(uint32_t selector, float value, float frames);
    bool SpecialBindingCheck(uint32_t selector, float value, float frames);  // only while the wearer moves or turns
    bool SetBodyRepulsion(uint32_t selector, bool on);
    bool SetSelfCollision(uint32_t selector, bool on);
    bool SetStrongSelfCollideMode(uint32_t selector, bool on);
    bool SetDetangleMode(uint32_t selector, bool on);
    bool SetVurorOutMode(uint32_t selector, bool mode);
    bool SetVurorOutWrongSideMode(uint32_t selector, bool on);
    bool SetRotateCompensatorMode(uint32_t selector, bool on);
    bool SetVurorRotateFrames(uint32_t selector, float frames);
    bool SetCinematicFloorCheck(uint32_t selector, bool on);
    bool SetCapeCorrectionMode(uint32_t selector, bool on);
    bool SetIgnoreBlockingMode(uint32_t selector, bool on);
    bool StartDirectionalWind(uint32_t selector, const VintraMath::Vec4& direction, float intensity, bool useNormals);
    bool StartRadialWind(uint32_t selector, const VintraMath::Vec4& centre, float intensity, float baseRadius,
                         float slope, bool useNormals);
    bool StartCylinderWind(uint32_t selector, const VintraMath::Vec4& point, const VintraMath::Vec4& axis,
                           float intensity, float baseRadius, float slope, bool useNormals);
    bool StartVortexWind(uint32_t selector, const VintraMath::Vec4& point, const VintraMath::Vec4& axis,
                         float intensity, float baseRadius, float slope, bool useNormals);
    bool StopWinds(uint32_t selector);
    bool BulkReset(uint32_t selector);   // the defaults a cinematic leaves behind, in one go

    // Animation events: a parameter or state event of the cloth, read from
    // its definition ("mTarget", "mValue", "mTimeToValue"); any other event
    // changes nothing.
    bool OnAccelMultiplierEvent(const GameBlockEvent& event);
    bool OnBindingTweakValueEvent(const GameBlockEvent& event);
    bool OnSelfCollisionEvent(const GameBlockEvent& event);
    bool OnBodyRepulsionEvent(const GameBlockEvent& event);

    // The piece at the index when it has simulation data (the script module's address of a cloth).
    ClothPiece* PieceAt(int32_t index) const;

    std::vector<ClothEntity*> mEntities;  // in the order of the actor's "mClothItemList"
    RenID mOwner;
};

class ClothSkinPart;

// A tuning member as the script module names it ("mDampCo"; "mClothDensity" is the wind effect,
// "mNeutralCompSpringCo" the neutral compression length scale); a flag reads 1 or 0 and is set by
// any value but 0. Setting keeps the values derived from the member. False for an unknown name.
bool ClothGetScriptTuning(const ClothSkinPart& skin, const char* member, float& out);
bool ClothSetScriptTuning(ClothSkinPart& skin, const char* member, float value);

template <>
struct SortedCompOwner<ClothComp> {
    static RenID Get(const ClothComp* comp) { return comp->mOwner; }
};

} // namespace Morvek
