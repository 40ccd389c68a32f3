#pragma once
// Effect definitions for the tests: a ".vfx" body (the blocks inside the
// root element) read into a definition record of DT_VISUALFX_ASSETS, with
// the effect schema registered first when an earlier test emptied the
// registry. The caller deletes the record (Def::DefinitionDelete).

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <string>

inline void EnsureEffectSchema()
{
    if (Def::DefTypeFromName("DT_VISUALFX_ASSETS") == 0)
        RegisterVisualFxSchema();
}

// Null when the text does not read.
inline Def::Definition* ReadEffectDefinition(const std::string& body, const char* file = "test.vfx")
{
    EnsureEffectSchema();
    const Def::DEF_MAP* type = Def::DefGetType(Def::DefTypeFromName("DT_VISUALFX_ASSETS"));
    const std::string element = type && type->mDefinitionName ? type->mDefinitionName : "DT_VISUALFX_ASSETS";
    const std::string xml = "<" + element + ">" + body + "</" + element + ">";
    Def::Definition* record = nullptr;
    Def::DefAssetNames names;
    Def::DefXMLReadFile(&record, Def::DefTypeFromName("DT_VISUALFX_ASSETS"), file, &names, xml.c_str(), xml.size(), true);
    return record;
}
