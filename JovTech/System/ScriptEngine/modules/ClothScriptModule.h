#pragma once
// What the script module "cloth" asks of the cloth simulation, which the
// script engine does not link: the engine installs the source before the
// modules are registered. Without a source every Ren reads as having no cloth.

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

#include <cstdint>

namespace MorvekLua {

struct ClothScriptSource {
    // A tuning member of the Ren's cloth at the index, named as scripts name it ("mDampCo"); a flag
    // reads 1 or 0. False when there is no such cloth (or no such member).
    bool (*getTuning)(Morvek::RenID ren, int32_t entity, const char* member, float& out) = nullptr;
    // Stores a value already in the member's range, with the values derived from it.
    bool (*setTuning)(Morvek::RenID ren, int32_t entity, const char* member, float value) = nullptr;
    bool (*markPerfStats)(Morvek::RenID ren, int32_t entity) = nullptr;   // false: no such cloth, the mark kept
    void (*clearPerfStats)() = nullptr;
    // Ramps the binding tweak of every running cloth of the Ren whose sub-mesh name has the CRC (all for 0).
    void (*bindingTweakOverFrames)(Morvek::RenID ren, uint32_t subMeshCrc, float value, float frames) = nullptr;
    bool (*getWireframeMode)(Morvek::RenID ren, int32_t entity, int32_t& mode) = nullptr;
    bool (*setWireframeMode)(Morvek::RenID ren, int32_t entity, int32_t mode) = nullptr;
    bool (*startSkinningTweak)(Morvek::RenID ren, int32_t entity, float value, float seconds) = nullptr;
    void (*setWind)(Morvek::RenID ren, float x, float y, float z) = nullptr;   // every cloth of the Ren
};

void SetClothScriptSource(const ClothScriptSource& source);   // takes effect at once

} // namespace MorvekLua
