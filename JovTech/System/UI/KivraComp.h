// A model element's component: the engine model instance that draws it in
// the UI's pass, its material and draw order, its transform, and whether it
// is shown this frame.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

class ModelInstance;

class KivraComp {
public:
    enum Flags : uint32_t { kPosition = 1, kRotation = 2, kScale = 4, kTransform = 7, kAll = 0x7FFFFFFF };
    static constexpr uint32_t kUIItemMask = 0x4000;   // the UI's full-screen pass

    bool Load(uint32_t modelNameCrc);   // false: no model data, no instance
    void SetMaterial(AssetCatalogItem* material, int drawOrder);
    void Register();
    void SetTransform(const VintraMath::Mat44& matrix);
    bool Show();   // true when it was hidden
    bool Hide();   // true when it was shown
    bool IsHidden() const;
    // Hands the items to this frame's visibility run (what the renderer
    // draws is what was handed over the frame it draws).
    void Submit();
    void Destroy();
    // The model's bounds as centre and half extent; false without a model.
    bool Bounds(float centre[3], float halfExtent[3]) const;

    uint32_t flags = kAll;
    ModelInstance* instance = nullptr;
    AssetCatalogItem* item = nullptr;
};

} // namespace Morvek
