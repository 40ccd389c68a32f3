// The display asset's model of an entity, pinned in the catalog for a scope,
// with the tetrahedral mesh data the destructible objects are built from.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

namespace Morvek {

class LockedDisplayModel {
public:
    explicit LockedDisplayModel(const Ren* ren)
    {
        const DisplayComp* display = ren ? ren->display : nullptr;
        if (display && display->modelAsset) {
            mItem = display->modelAsset;
            mModel = static_cast<Model*>(AssetCatalog::LockAsset(mItem));
            if (!mModel)
                mItem = nullptr;
        }
    }
    ~LockedDisplayModel()
    {
        if (mItem)
            AssetCatalog::UnlockAsset(mItem);
    }
    LockedDisplayModel(const LockedDisplayModel&) = delete;
    LockedDisplayModel& operator=(const LockedDisplayModel&) = delete;

    Model* model() const { return mModel; }
    ModelDMMData* meshData() const { return mModel ? mModel->dmmData : nullptr; }
    bool hasTetMesh() const { return meshData() && meshData()->tetIndexCount >= 4 && meshData()->tetVertexCount > 0; }

private:
    AssetCatalogItem* mItem = nullptr;
    Model* mModel = nullptr;
};

} // namespace Morvek
