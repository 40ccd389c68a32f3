/*
 * Fills the shared MarkerCreators table with functions that unpack a MarkerCall and hand its parts
 * to the system that builds that kind of marker. Entity creators return a Ren, taking it directly
 * from the loader or through RenGetRecord when the loader gives an id; scripts, motion trails,
 * constraints and cinematics return nothing. InstallMarkerCreators has to run before a marker list
 * is instantiated, because the dispatch passes over a kind whose entry is empty.
 */
#include "engine/world/MarkerCreators.h"

#include "engine/entity/RenFind.h"
#include "engine/world/ActorLoad.h"
#include "engine/world/BuildModeSweeps.h"
#include "engine/world/CinematicCaching.h"
#include "engine/world/ConstraintMarkers.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/McGuffinMarkers.h"
#include "engine/world/PhysicsPrimitiveMarkers.h"
#include "engine/world/PrefabInstances.h"
#include "engine/world/SpawnSplineMarkers.h"
#include "engine/world/TrailLists.h"
#include "engine/base/LevelName.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/NavManager.h"
#include "simulation/destruction/DMMManager.h"

namespace Morvek {

namespace {

// The cast is unchecked, so Def must be the block type of the marker kind the table entry serves.
// A null block stays null.
template <class Def>
const Def* Block(const MarkerCall& c)
{
    return static_cast<const Def*>(c.block);
}

// Edges go on the marker's parent, or on a new entity named by the marker.
// A breakable parent keeps the marker: its load lays the edges on its tets.
Ren* CreateEdgeListEntity(const MarkerCall& c)
{
    // When the parent itself is returned, the dispatch sees that it is not a new entity and leaves
    // its owner and marker type alone.
    Ren* ren = c.parent ? c.parent : RenCreateInPath(c.name, c.path);
    const auto* marker = Block<EdgeListDef>(c);
    const VintraMath::Quat& q = c.world.rotation;
    if (gpDMMManager && gpDMMManager->AttachEdgeMarker(ren, marker, c.world.position, VintraMath::Vec4(q.x, q.y, q.z, q.w),
                                                       c.world.scale))
        return ren;
    CreateEdgesFromMarker(ren, marker, c.world.position, c.world.rotation, c.world.scale);
    return ren;
}

} // namespace

// The lambdas capture nothing, so the table can hold them for the life of the process, and a
// second call just stores equal entries again.
void InstallMarkerCreators()
{
    MarkerCreators& creators = GetMarkerCreators();
    // Runs before the list's objects are made, with an attribute set that is still empty.
    creators.visualScript = [](const MarkerCall& c) {
        RegisterMcGuffinMarker(c.name, Block<McGuffinMarkerDef>(c), c.path, c.key, c.index);
    };
    creators.actor = CreateActorFromMarkerCall;
    creators.spawn = [](const MarkerCall& c) {
        return CreateSpawnerFromMarker(c.name, c.block, c.world.position, c.world.rotation, c.path);
    };
    creators.spline = [](const MarkerCall& c) {
        return RenGetRecord(CreateSplineFromMarker(c.name, Block<SplineDef>(c), c.world.position, c.world.rotation,
                                                   c.world.scale, c.path));
    };
    // The attribute set goes along because this variant serves splines without control points,
    // whose curves are in the attributes.
    creators.curveSpline = [](const MarkerCall& c) {
        return RenGetRecord(CreateScriptedSplineFromMarker(c.name, c.set, Block<SplineDef>(c), c.world.position,
                                                           c.world.rotation, c.world.scale, c.path));
    };
    // The return type is spelled out because a bare nullptr and a Ren pointer would not deduce to
    // one type.
    creators.prefab = [](const MarkerCall& c) -> Ren* {
        const auto* marker = Block<PrefabMarkerDef>(c);
        if (!marker || !c.set)
            return nullptr;
        return InstantiatePrefab(c.name, marker->mkeyPrefab, c.world.position, c.world.rotation, c.world.scale, c.path,
                                 *c.set);
    };
    creators.edgeList = CreateEdgeListEntity;
    creators.navPoint = [](const MarkerCall& c) {
        return LoadNavPointMarker(Block<NavPointDef>(c), c.name, c.path, c.world.position, c.world.rotation,
                                  MorvekGetCurrentLevelName());
    };
    creators.motionTrail = [](const MarkerCall& c) {
        CreateMotionTrailFromMarker(Block<MotionTrailMarkerDef>(c), c.parent ? c.parent->renID : 0, c.world);
    };
    // The world transform here is the one the dispatch works out specially for primitives, with
    // the parent's scale applied.
    creators.physicsPrimitive = [](const MarkerCall& c) {
        return RenGetRecord(CreatePhysicsPrimitiveFromMarker(Block<HavokPrimitiveDef>(c), c.name, c.world.scale,
                                                             c.world.position, c.world.rotation, c.set, c.path, false));
    };
    creators.ballAndSocketConstraint = [](const MarkerCall& c) {
        CreateBallAndSocketFromMarker(Block<BallAndSocketConstraintDef>(c), c.name, c.world.position, c.path);
    };
    // The offsets are addresses inside the marker block, so they are taken only when there is a
    // block.
    creators.stiffSpringConstraint = [](const MarkerCall& c) {
        const auto* marker = Block<StiffSpringConstraintDef>(c);
        CreateStiffSpringFromMarker(marker, c.name, marker ? &marker->mLocalOffset1 : nullptr,
                                    marker ? &marker->mLocalOffset2 : nullptr, c.path);
    };
    creators.hingeConstraint = [](const MarkerCall& c) {
        CreateHingeFromMarker(Block<HingeConstraintDef>(c), c.name, c.world.position, c.world.rotation, c.path);
    };
    creators.sliderConstraint = [](const MarkerCall& c) {
        CreateSliderFromMarker(Block<SliderConstraintDef>(c), c.name, c.world.position, c.world.rotation, c.path);
    };
    creators.cinematic = [](const MarkerCall& c) {
        CacheCinematicEdl(Block<CinematicDef>(c), &c.world.position, &c.world.rotation, 0, c.path, c.name);
    };
    // These hooks are a separate table: ResetMarkerCreators does not clear them.
    SpawnerBuildHooks& spawning = GetSpawnerBuildHooks();
    spawning.spawnActor = SpawnSpawnerActorForBuild;
}

} // namespace Morvek
