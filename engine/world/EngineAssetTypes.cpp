#include "engine/world/EngineAssetTypes.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

void SetCameraDefinitionType(DEF_ASSET* record)
{
    if (record->mAssetType != ASSET_TYPE_CAMERA || record->mDefType != 0)
        return;
    if (const Def::DEF_MAP* camera = Def::FindRegisteredDefType(NameCrc("DT_CAMERA")))
        record->mDefType = Def::DefHandle(camera);
}

} // namespace

void RegisterEngineAssetTypes()
{
    RegisterEngineAssetTypeRows(SetCameraDefinitionType);
}

void LinkDefinitionTypes()
{
    Def::RegisterAssetDefinitionTypes();
    // Registering a type may add others to the registry: collect first.
    std::vector<Def::DefTypeHandle> fieldTypes;
    Def::ForEachRegisteredDefType([&](Def::DEF_MAP* type) {
        for (const Def::DEF_MAP_FIELD* f = Def::DefGetFieldList(Def::DefHandle(type)); !Def::DefFieldIterAtEnd(f); ++f)
            for (const Def::DefTypeHandle t : {f->mhDefinitionType, f->mhSubDefinitionType})
                if (t > Def::kDefLastBuiltinKind)
                    fieldTypes.push_back(t);
    });
    for (const Def::DefTypeHandle type : fieldTypes)
        Def::RegisterDefinitionType(type);
}

} // namespace Morvek
