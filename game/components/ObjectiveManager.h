// Objective markers: entities the level marks as goals. Each can be shown
// on the world map and highlighted in the world with a glow that ramps in,
// settles and pulses; the world map asks for the objectives in a radius.
#pragma once

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class ModelInstance;

class ObjectiveComp {
public:
    // Flag bits.
    static constexpr uint32_t kTrackable = 0x02;           // shown on the world map
    static constexpr uint32_t kHiddenFromMap = 0x04;
    static constexpr uint32_t kClearedAtInit = 0x08;
    static constexpr uint32_t kHighlightRequested = 0x10;
    static constexpr uint32_t kHighlightShowing = 0x20;

    ObjectiveComp(Ren* slot, RenID owner) : entity(slot), renID(owner) {}
    virtual ~ObjectiveComp() = default;

    void Init();              // flags and marker kind from the attributes, the curve from the preferences
    void Think(float dt);     // the highlight's curve for one frame
    void Unlist();            // off the renderer's highlight list (its entity's display may be gone already)

    Ren* entity = nullptr;
    RenID renID = kNoRen;
    uint32_t flags = 0;
    float intensity = 0.0f;
    float pulseTime = 0.0f;   // seconds spent pulsing
    float elapsed = 0.0f;     // seconds since the highlight started
    int32_t markerKind = 0;   // the map icon
    float rampInTime = 0.0f;
    float peakIntensity = 0.0f;
    float rampDownEnd = 0.0f;
    float settleIntensity = 0.0f;
    float pulseRate = 0.0f;
    float pulseMagnitude = 0.0f;
    ModelInstance* listed = nullptr;   // the model instance it put on the renderer's highlight list
};

class ObjectiveManager {
public:
    ObjectiveManager();
    virtual ~ObjectiveManager();   // deletes every component
    ObjectiveManager(const ObjectiveManager&) = delete;
    ObjectiveManager& operator=(const ObjectiveManager&) = delete;

    virtual void ThinkAll();   // every component's highlight, in list order, with the frame time

    // The entity's objective component (actor load): created with every flag
    // and value 0, then initialised once its siblings exist.
    ObjectiveComp* CreateObjectiveComp(RenID ren);   // get-or-create; null for no entity
    ObjectiveComp* InitObjectiveComp(RenID ren);     // null when it has none
    ObjectiveComp* CreateAndInitObjectiveComp(RenID ren);   // an entity placed as an objective
    ObjectiveComp* FindComp(RenID ren) { return mComps.find(ren); }
    void DestroyComp(RenID ren);
    // The objectives whose entities are in the world within the radius, in
    // list order up to the maximum; 0 for a radius not above 0.
    int GetObjectivesInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<ObjectiveComp>& result,
                              int maximum) const;

private:
    SortedCompPtrList<ObjectiveComp> mComps;
};

extern ObjectiveManager* gpObjectiveManager; // the process-wide manager; null until the engine creates it

// Name CRCs of the objective attributes.
struct ObjectiveAttribTags {
    uint32_t trackable, hiddenFromMap, highlight, markerKind;
};
const ObjectiveAttribTags& GetObjectiveAttribTags();

} // namespace Morvek
