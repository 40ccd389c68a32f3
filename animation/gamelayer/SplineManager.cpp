#include "animation/gamelayer/SplineManager.h"

namespace Morvek {

SplineManager* gpSplineManager = nullptr;

void SplineComp::AddControlPoint(float time, const VintraMath::Vec4& point)
{
    controlPoints.push_back(ControlPoint{time, point});
}

void SplineComp::LoadCurves(const Def::AttribMap* attribs, const void*, const VintraMath::Vec4&, const VintraMath::Quat&,
                            const VintraMath::Vec4&)
{
    curvesLoaded = attribs != nullptr;
}

SplineManager::SplineManager() = default;
SplineManager::~SplineManager() = default;

SplineComp* SplineManager::GetOrCreateComp(RenID ren)
{
    if (ren == kNoRen)
        return nullptr;
    std::unique_ptr<SplineComp>& slot = mComps[ren];
    if (!slot)
        slot = std::make_unique<SplineComp>(ren);
    return slot.get();
}

SplineComp* SplineManager::FindComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

void SplineManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void SplineManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
