// Visual-script markers: a script started at once in the world's context,
// or registered with the visual-script system for its owners and spawners;
// and the binding of a script reference to its definition.
#pragma once

#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <cstdint>

struct AssetCatalogItem;
struct McGuffinDef;
struct McGuffinMarkerDef;

namespace Morvek {

// The marker's script: its asset, or (without one) its own inline
// definition as marker `index` of the list's asset.
void RegisterMcGuffinMarker(const char* name, const McGuffinMarkerDef* marker, const char* folder, uint32_t listKey,
                            int index);

// Holds the asset lock a binding needs; Release drops it (an empty holder: nothing).
struct AssetRef {
    AssetCatalogItem* item = nullptr;

    // The reference's definition (also stored through out), or null.
    static const McGuffinDef* Bind(AssetRef& holder, const McGuffinRef& ref, const McGuffinDef** out);
    static void Release(AssetRef& holder);
};

} // namespace Morvek
