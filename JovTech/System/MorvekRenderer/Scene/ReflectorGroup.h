// Morvek::ReflectorGroup: reflective meshes that lie in one plane, with the
// points they were sampled at, their bounds, and the instances and
// render-item headers they came from. The reflection view mirrors its
// camera about the group nearest to it.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class ModelInstance;
struct Model;
struct ModelMesh;
struct RenderItemHeader;

// Groups are values: copying one copies its lists, so a copy (the group
// vector growing) owns lists of its own.
class ReflectorGroup {
public:
    static void AddBoxCorners(ReflectorGroup* group, const VintraMath::Vec4 bounds[2], const VintraMath::Mat44& world);  // centre, half-extent

    VintraMath::Vec4 reserved;               // zero; the grouping does not set it
    VintraMath::Vec4 normal;
    float distance = 0.0f;
    std::vector<VintraMath::Vec4> samplePoints;
    VintraMath::Vec4 boundsCentre;
    VintraMath::Vec4 boundsHalfExtent;
    std::vector<ModelInstance*> instances;
    std::vector<RenderItemHeader*> headers;
};

// One reflective mesh placed in the world, as registration measured it.
struct ReflectorMesh {
    VintraMath::Vec4 normal;             // unit, no negative component
    VintraMath::Vec4 point;              // world point on the plane
    VintraMath::Vec4 boundsMin, boundsMax;
    VintraMath::Vec4 instanceBounds[2];  // the instance header's bounds: centre, half-extent
};

// The mesh normal of a registration: the world normal with each component
// raised to the sixth power, normalised; (0, 1, 0) when that is zero.
VintraMath::Vec4 ReflectorNormal(const VintraMath::Vec4& worldNormal);

// Adds the mesh to the first group whose plane matches it, or to a new group.
ReflectorGroup* AddReflectorMesh(const ReflectorMesh& mesh, const VintraMath::Mat44& world, ModelInstance* instance,
                                 RenderItemHeader* header);
// A mesh's average position (w 1) and normal and the bounds of its
// positions, over its index list when it has one (else every vertex), read
// from the vertex data the mesh keeps; false when no position could be read.
bool MeasureReflectorMesh(const Model* model, const ModelMesh* mesh, VintraMath::Vec4* position, VintraMath::Vec4* normal,
                          VintraMath::Vec4* boundsMin, VintraMath::Vec4* boundsMax);

// Adds every reflective LOD-0 mesh of the instance, placed by world, to a
// group, and marks the instance header as having one.
void RegisterReflectorMeshes(ModelInstance* instance, const VintraMath::Mat44& world);
std::vector<ReflectorGroup>& GetReflectorGroups();
void RemoveReflectorInstance(ModelInstance* instance);   // drops the instance and its headers; empty groups go
void ClearReflectorGroups();                             // world unload

ReflectorGroup* FindNearestReflectorGroup(const VintraMath::Vec4& eye, uint32_t viewMask);  // null when there is none
// Mirrors the world-to-view matrix about the nearest group; false (out untouched) without groups.
bool SetupReflectionCamera(const VintraMath::Mat44& worldToView, const VintraMath::Mat44& cameraToWorld, uint32_t viewMask,
                           VintraMath::Mat44* out);
ReflectorGroup* GetCurrentReflectorGroup();
VintraMath::Vec4 GetMirrorSign();

extern float gReflectorNormalThreshold;    // 1 - n·m below it: same direction
extern float gReflectorDistanceThreshold;  // plane distances closer than it: same plane

} // namespace Morvek
