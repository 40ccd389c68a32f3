/*
 * Registers the audio library's definition types with the data-definition system and ties the cue,
 * mixer and presets asset types to them. It also finds the cue definition inside a loaded catalog
 * item, either from the item itself or by the cue's name CRC.
 */
#include "JovTech/System/Tonvel/TonvelDefinitions.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <cstring>

namespace Morvek {

void TonvelRegisterDefinitionTypes(bool force)
{
    // The cue type stands for the whole set: when its name is known, everything below is taken as
    // registered.
    if (!force && Def::DefTypeFromName("DT_TONVEL_CUE") != 0)
        return;
    // The schemas go first, since the type names looked up below come from them.
    RegisterSchemaTonvel();
    RegisterSchemaTonvelEnvelopes();
    // The three asset types are the built-in rows; they load as these definitions.
    SetBuiltinAssetDefinitionType(ASSET_TYPE_CUE, Def::DefTypeFromName("DT_TONVEL_CUE"));
    SetBuiltinAssetDefinitionType(ASSET_TYPE_MIXER, Def::DefTypeFromName("DT_TONVEL_MIXER"));
    SetBuiltinAssetDefinitionType(ASSET_TYPE_MIX_PRESETS, Def::DefTypeFromName("DT_TONVEL_MIX_PRESETS"));
}

} // namespace Morvek

namespace Tonvel {

const DefTonvelCue* CueDefinitionOfItem(const AssetCatalogItem* item)
{
    if (!item || item->mAssetType != ASSET_TYPE_CUE || !item->mData)
        return nullptr;
    void* definition = nullptr;
    std::memcpy(&definition, item->mData, sizeof definition);   // the item's data begins with its block
    return static_cast<const DefTonvelCue*>(definition);
}

const DefTonvelCue* CueDefinitionOfName(uint32_t cueNameCrc)
{
    // A CRC of 0 means no name and is not looked up.
    const AssetCatalogItem* item = cueNameCrc ? AssetCatalog::FindItem(cueNameCrc, ASSET_TYPE_CUE) : nullptr;
    return item && !item->HasFlag(kAssetItemFailureAsset) ? CueDefinitionOfItem(item) : nullptr;
}

} // namespace Tonvel
