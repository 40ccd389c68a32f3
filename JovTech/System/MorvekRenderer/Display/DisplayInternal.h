// What the display component's files share with each other and with their
// tests: the helpers of the manager, the submit and the level walks.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "engine/entity/Ren.h"

#include <algorithm>

namespace Morvek {

class DisplayManager;
class ModelInstance;

void ForgetSavedListFlags(ModelInstance* instance);   // the list flags remembered for hidden items
void DrainLayerQueues(DisplayManager& manager);       // the hide, then the unhide requests
void ClearLayerQueues();

// p × M with row vectors, all four components.
inline VintraMath::Vec4 TransformDisplayPoint(const VintraMath::Mat44& m, const VintraMath::Vec4& p)
{
    VintraMath::Vec4 out;
    out.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0];
    out.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1];
    out.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2];
    out.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3];
    return out;
}

// The entity's world matrix; identity without a location component.
VintraMath::Mat44 DisplayWorldMatrix(const Ren* ren);

// "LowDetail" as the fade distances read it (once); tests set their own reader.
int DisplayLowDetail();
void ResetDisplayLowDetail(double (*reader)(const char* key, double fallback, bool create) = nullptr);

// Calls fn(level, model, first item, end item) for every level whose model
// can be locked, holding the lock while fn works.
template <class Fn>
void DisplayComp::ForEachLockedLevel(Fn&& fn)
{
    ModelInstance* instance = modelInstance;
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    if (!header)
        return;
    const uint32_t levels = std::min<uint32_t>(header->lodCount, kMaxLods);
    for (uint32_t l = 0; l < levels; ++l) {
        AssetCatalogItem* item = instance->lodAssets[l];
        Model* model = item ? static_cast<Model*>(AssetCatalog::LockAsset(item)) : nullptr;
        if (!model)
            continue;
        const uint32_t first = std::min<uint32_t>(header->lodStart[l], header->itemCount);
        const uint32_t end = std::min<uint32_t>(header->lodStart[l + 1], header->itemCount);
        fn(l, model, first, end);
        AssetCatalog::UnlockAsset(item);
    }
}

} // namespace Morvek
