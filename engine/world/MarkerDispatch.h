// Marker dispatch: a list of placed markers (a block array of marker
// definitions of different types) turned into what each marker describes,
// in passes: visual-script markers, objects, references between objects,
// then the markers nested under each marker.
#pragma once

#include "engine/entity/ManagerInterface.h"
#include "engine/entity/Ren.h"
#include "engine/world/MarkerTransform.h"
#include "game/components/AttribSet.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct MarkerSpec;
struct OverrideDef;

namespace Morvek {

constexpr size_t kMarkerPathSize = 2096;  // paths of marker lists and their nested lists, cut at 2,095 characters

// What a creator that another part of the engine provides is handed.
struct MarkerCall {
    Def::DefTypeHandle type = Def::DT_INVALID;
    const void* block = nullptr;     // the marker's definition block
    const char* name = nullptr;      // its mMarkerName
    const char* path = nullptr;      // the list's folder path
    uint32_t key = 0;                // the asset key of the list's owner
    int index = 0;                   // the marker's place in its list
    MarkerTransform world;
    AttribSet* set = nullptr;
    Ren* parent = nullptr;           // null when the list has none (or the parent is excluded)
};

using MarkerEntityCreator = std::function<Ren*(const MarkerCall&)>;  // the entity made, or null
using MarkerStep = std::function<void(const MarkerCall&)>;

// The creators of marker kinds whose systems live elsewhere. An empty slot
// creates nothing; the marker's nested markers are still walked.
struct MarkerCreators {
    MarkerStep visualScript;           // pass 1: visual-script markers
    MarkerEntityCreator actor;         // pass 2
    MarkerEntityCreator spline;
    MarkerEntityCreator curveSpline;   // a spline without control points driven by curve attributes
    MarkerEntityCreator navPoint;
    MarkerEntityCreator prefab;
    MarkerEntityCreator spawn;
    MarkerEntityCreator edgeList;
    MarkerEntityCreator physicsPrimitive;
    MarkerStep motionTrail;            // called only with a parent and a trail list; makes no entity
    MarkerStep hingeConstraint;        // pass 3
    MarkerStep stiffSpringConstraint;
    MarkerStep ballAndSocketConstraint;
    MarkerStep sliderConstraint;
    MarkerStep cinematic;
};
MarkerCreators& GetMarkerCreators();
void ResetMarkerCreators();

// The point count of a trail whose length override is above 0: the integer
// part of override × base count, at least 2 and at most 247, then at most
// 62 × the base count.
int MotionTrailPointCount(float lengthOverride, int baseCount);

void InstantiateMarkerList(uint32_t count, const Def::DefBlockArrayItem* items, const char* path, uint32_t key, Ren* parent,
                           const VintraMath::Vec4& parentPosition, const VintraMath::Quat& parentRotation,
                           const VintraMath::Vec4& parentScale, const AttribSet& inherited);
void BuildMarkerAttribSet(AttribSet& set, const char* path, const AttribSet& inherited, const MarkerSpec* marker);
void CollectOverrideMarkers(uint32_t count, const Def::DefBlockArrayItem* items, const char* path);
void AttachMarkerScript(const AttribSet& set, Ren* ren);

// Override markers of the marker set being loaded.
struct OverrideDefStore {
    const OverrideDef* block = nullptr;
    const Def::AttribMap* attribs = nullptr;
    uint32_t leafCrc = 0;
    uint32_t folder = 0;
};
std::vector<OverrideDefStore>& GetOverrideStore();

// Entity id to the text of its kind ("Sector Volume" or the marker type's display name).
std::map<RenID, const char*>& GetEntityKindTable();
// Entity id to the index of the sector volume its volume marker registered.
std::map<RenID, int>& GetSectorVolumeIndexMap();

const char* MarkerTypeDisplayName(int32_t markerType);  // "(unknown symbol)" for a value without one

// Marker attribute names the dispatch reads.
uint32_t SectorVolumeGroupCrc();   // "ATTRIB_GROUP_SECTOR_VOLUME"

} // namespace Morvek
