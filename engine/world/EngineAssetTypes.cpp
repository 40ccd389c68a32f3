#include "engine/world/EngineAssetTypes.h"

#include "game/camera/CameraParameters.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

void SetCameraDefinitionType(DEF_ASSET* record)
{
    if (record->mAssetType == ASSET_TYPE_CAMERA && record->mDefType == 0)
        record->mDefType = Def::DefHandle(GetCameraParametersType());
}

} // namespace

void RegisterEngineAssetTypes()
{
    RegisterEngineAssetTypeRows(SetCameraDefinitionType);
    // The camera type's second record (the one look-ups by id find) reads the same definitions.
    SetBuiltinAssetDefinitionType(ASSET_TYPE_CAMERA, Def::DefHandle(GetCameraParametersType()));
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
