// Splines carried by entities: nine keyed Bezier time curves (position,
// orientation and scale along x, y and z) placed in the world by a
// transform, the parameter range their keys cover, named frame ranges and
// the visual-script nodes placed along the path. The parameter is time in
// seconds.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Curve.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

struct MarkerSpec;

namespace Morvek {

struct SplineMcGuffinNode {
    float time = 0.0f;
    void* node = nullptr;  // a visual-script node block ("DT_MCGUFFIN_NODE"), owned by the spline
};

struct SplineNamedFrame {
    uint32_t nameCrc = 0;
    float start = 0.0f;  // seconds
    float end = 0.0f;
};

// What splines ask of other subsystems; the engine binds them. Unbound: no
// sector is found at any point, and node blocks are not freed here.
struct SplineServices {
    int (*loadGroupAtPoint)(const VintraMath::Vec4& point) = nullptr;  // the containing sector's load group, -1 none
    void (*freeMcGuffinNode)(void* node) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
SplineServices& GetSplineServices();
void ResetSplineServices();

class alignas(16) SplineComp {
public:
    enum Curve : int { kPositionX, kPositionY, kPositionZ, kOrientationX, kOrientationY, kOrientationZ,
                       kScaleX, kScaleY, kScaleZ, kCurveCount };
    struct ControlPoint {
        float time = 0.0f;
        VintraMath::Vec4 point;
    };

    SplineComp() = default;
    explicit SplineComp(RenID owner) : renID(owner) {}
    ~SplineComp();
    SplineComp(const SplineComp&) = delete;
    SplineComp& operator=(const SplineComp&) = delete;

    // A knot of a control-point marker, kept in the order it was added.
    void AddControlPoint(float time, const VintraMath::Vec4& point);
    // The nine curves from the set's curve attributes (all kept without
    // them), the named frames of the marker, and the transform.
    void LoadCurves(const Def::AttribMap* attribs, const MarkerSpec* marker, const VintraMath::Vec4& position,
                    const VintraMath::Quat& rotation, const VintraMath::Vec4& scale);
    // Nothing unless both the attributes and the marker are given.
    void SetTransform(const Def::AttribMap* attribs, const MarkerSpec* marker, const VintraMath::Vec4& position,
                      const VintraMath::Quat& rotation);

    VintraMath::Vec4 EvaluatePosition(float t);     // world position
    VintraMath::Vec4 EvaluateOrientation(float t);  // Euler degrees, rotated by the transform
    VintraMath::Vec4 GetTangent(float t);           // unit; (0, 1, 0) where the path does not move
    // Uniform sampling from mTMin; false (outputs untouched) over an empty range.
    bool FindClosestPoint(const VintraMath::Vec4& point, int samples, VintraMath::Vec4& closest, float& closestT);
    void FindNamedFrame(uint32_t nameCrc, float& start, float& end) const;  // the whole range for unknown names
    uint32_t GetLoadGroupsAlongSpline();            // bit per load group of 20 samples
    // The path as segments lines draws from mTMin to mTMax; nothing over an
    // empty range or with fewer than one segment.
    using DebugLine = uint32_t (*)(const VintraMath::Vec4& from, const VintraMath::Vec4& to, const VintraMath::Vec4& colour);
    void DebugDraw(DebugLine line, const VintraMath::Vec4& colour, int segments = kDebugDrawSegments);
    static constexpr int kDebugDrawSegments = 32;

    // Edits. Only InsertKnot recomputes the time range.
    void InsertKnot(float t, const VintraMath::Vec4& point);
    void InsertKnotAtChannel(float t, int channel, float value);  // channels 0-2: position x, y, z
    void SetKnotTangent(float t, const float* inDV, const float* inDT, const float* outDV, const float* outDT);
    void SetKnotTangentAtChannel(float t, int channel, float inDV, float inDT, float outDV, float outDT);
    void InsertSepAtChannel(int channel, const VintraMath::CurveBase::Sep& key);
    void Clear();

    void FollowLocation(const VintraMath::Mat44& matrix);  // the owner moved
    void Refresh();                                        // takes the owner's matrix and recomputes the range

    RenID renID = kNoRen;  // the owner
    std::vector<SplineMcGuffinNode> mMcGuffinNodes;
    VintraMath::CurveBase mCurves[kCurveCount];
    int32_t mNamedFrameCount = 0;
    std::unique_ptr<SplineNamedFrame[]> mNamedFrames;
    bool mFrozen = false;     // owner moves no longer move the spline
    bool mFollowsRen = true;  // the transform is the owner's world matrix
    float mTMin = 0.0f;
    float mTMax = 0.0f;
    float mLength = 0.0f;     // as the marker's definition gives it
    VintraMath::Mat44 mTransform;
    VintraMath::Mat44 mMarkerMatrix;
    VintraMath::Mat44 mStaticInverse;  // inverse of the placement by the channels no curve animates
    std::vector<ControlPoint> controlPoints;

private:
    void ComputeTMin();
    void ComputeTMax();
    void LoadNamedFrames(const MarkerSpec& marker);
};

class SplineManager {
public:
    static constexpr uint32_t kPoolSize = 150;  // further splines come from the heap

    SplineManager();
    virtual ~SplineManager();
    SplineManager(const SplineManager&) = delete;
    SplineManager& operator=(const SplineManager&) = delete;

    virtual SplineComp* GetOrCreateComp(RenID ren);  // null for a dead Ren
    SplineComp* FindComp(RenID ren) const;
    virtual SplineComp* RefreshComp(RenID ren);      // after Refresh; null when none
    virtual void DestroyComp(RenID ren);             // the entity's bit stays
    virtual void DestroyAllComps();                  // world unload
    size_t Count() const { return mComps.size(); }

private:
    SortedCompPtrList<SplineComp> mComps;
    JOVMemPool<SplineComp> mPool;
};

extern SplineManager* gpSplineManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
