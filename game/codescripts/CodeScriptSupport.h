// What every level-object code script does alike: attaching itself to an
// entity that carries its attribute group, reading its attributes from the
// entity's own map, and finding the script of its class on a message's
// receiver.
#pragma once

#include "game/codescripts/CodeScriptNames.h"
#include "game/codescripts/LevelObjectServices.h"
#include "game/components/ScriptManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/base/GameMessageMgr.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

namespace Morvek {

// Attaches a new Script to a live entity whose own attributes hold the
// class's group key; nothing otherwise.
template <class Script>
void AttachCodeScriptOfClass(RenID ren, CodeScriptClass c)
{
    Ren* record = RenGetRecord(ren);
    if (!record || !Def::AttribMapContains(record->attribs, CodeScriptName(c, 0)))
        return;
    ScriptComp* comp = gpScriptManager ? gpScriptManager->GetOrCreateScriptComp(ren) : nullptr;
    if (comp)
        comp->AddCodeScript(new Script(record));
}

// The receiver's script of the class, found by its type-name constant.
template <class Script>
Script* FindScriptOn(RenID ren)
{
    return gpScriptManager ? static_cast<Script*>(gpScriptManager->GetCodeScript(ren, Script::kTypeName)) : nullptr;
}

inline float AttribFloat(const Ren* ren, uint32_t tag) { return Def::AttribMapGetFloat(ren->attribs, tag); }
inline uint32_t AttribAsset(const Ren* ren, uint32_t tag) { return uint32_t(Def::AttribMapGetInt(ren->attribs, tag)); }
inline bool AttribBool(const Ren* ren, uint32_t tag) { return Def::AttribMapGetBool(ren->attribs, tag); }
inline const char* AttribString(const Ren* ren, uint32_t tag) { return Def::AttribMapGetString(ren->attribs, tag); }

// The entity's position; the origin without a location.
inline VintraMath::Vec4 PositionOfRen(const Ren* ren)
{
    const VintraMath::Vec4* at = RenRecordGetPosition(ren);
    return at ? *at : VintraMath::Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Prepares a visual effect when the catalog has one of that key.
inline void PrepareEffectIfPresent(uint32_t effect)
{
    LevelObjectServices& services = GetLevelObjectServices();
    if (services.EffectExists(effect))
        services.PrepareEffect(effect);
}

// The entity's message component, made when missing; null without a message manager.
inline MessageComp* MessagesOf(RenID ren)
{
    return gpGameMessageMgr ? gpGameMessageMgr->GetOrCreateMessageComp(ren) : nullptr;
}

} // namespace Morvek
