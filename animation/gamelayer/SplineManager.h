// Splines placed in a level: each entity's spline component holds its
// control points (or curves built from curve attributes), its length, and
// the visual-script nodes fired at times along it.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Morvek {

struct SplineMcGuffinNode {
    float time = 0.0f;
    void* node = nullptr;  // a visual-script node block ("DT_MCGUFFIN_NODE")
};

class SplineComp {
public:
    struct ControlPoint {
        float time = 0.0f;
        VintraMath::Vec4 point;
    };

    explicit SplineComp(RenID ren) : renID(ren) {}
    virtual ~SplineComp() = default;

    // A key at that time on each coordinate curve; the spline is recomputed.
    virtual void AddControlPoint(float time, const VintraMath::Vec4& point);
    // The three curves from the set's curve attributes placed by the transform.
    virtual void LoadCurves(const Def::AttribMap* attribs, const void* block, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, const VintraMath::Vec4& scale);

    RenID renID;
    std::vector<ControlPoint> controlPoints;  // in the order they were added
    bool curvesLoaded = false;
    bool takesEntityMatrix = true;  // the spline's transform follows its entity's world matrix on update
    float length = 0.0f;
    std::vector<SplineMcGuffinNode> nodes;
};

class SplineManager {
public:
    SplineManager();
    virtual ~SplineManager();

    virtual SplineComp* GetOrCreateComp(RenID ren);  // created on first use
    SplineComp* FindComp(RenID ren) const;
    virtual void InitComp(RenID) {}                 // binds the component to its siblings
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

private:
    std::map<RenID, std::unique_ptr<SplineComp>> mComps;
};

extern SplineManager* gpSplineManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
