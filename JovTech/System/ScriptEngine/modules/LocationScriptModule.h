#pragma once
// What the script module "location" asks of the entities' locations, which
// the script engine does not link: the engine installs the source before the
// modules are registered. Without a source every Ren reads as not live.

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

namespace MorvekLua {

struct LocationScriptSource {
    // The position row of a live Ren's world matrix (x, y, z, w); false when it is not live.
    bool (*position)(Morvek::RenID ren, float out[4]) = nullptr;
};

void SetLocationScriptSource(const LocationScriptSource& source);   // takes effect at once

} // namespace MorvekLua
