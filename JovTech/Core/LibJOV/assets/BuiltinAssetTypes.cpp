/*
 * Holds the table of built-in asset type records and puts them into the asset registry.
 * RegisterEngineAssetTypeRows takes one block of rows from the bottom up, with a hook before each;
 * RegisterBuiltinAssetTypes takes the whole table from the top down and skips what is already in,
 * so running the engine block first decides the final order. The registry keeps pointers to these
 * rows, which is why the table is static and writable: index, definition type and other run-time
 * values are stored in the rows themselves. SetBuiltinAssetDefinitionType therefore reaches
 * registered and unregistered rows alike.
 */
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <cstring>
#include <iterator>

namespace {

// Makes a row with no registrar flags and no definition type. Extensions are given with their
// leading dot, and null stands for a missing second extension or failure asset.
constexpr DEF_ASSET Builtin(uint32_t id, const char* typeName, const char* name, const char* ext, const char* ext2,
                            const char* failurePath)
{
    // The values go in by position, so this list must follow the field order of DEF_ASSET. The 0
    // after the name is mAssetFlags and the one after ext2 is mDefType. The -1 is mRegistryIndex
    // and means "not registered", which IsRegistered depends on: a 0 there would be a valid slot.
    // The last three zeros are mSchemaValue, mFailureNameCrc and mSchemaStamp.
    return DEF_ASSET{id, typeName, name, 0, ext, ext2, 0, nullptr, failurePath, -1, 0, 0, 0};
}

// An engine type with the registrar value the engine gives it.
constexpr DEF_ASSET Engine(uint32_t flags, uint32_t id, const char* typeName, const char* name, const char* ext,
                           const char* ext2, const char* failurePath)
{
    // Differs from Builtin just in mAssetFlags, which comes first among the parameters but fourth
    // in the record. Using this helper does not make a row part of the engine block: IBL lies
    // inside the block and is built with Builtin. The row positions kEngineFirstRow and
    // kEngineLastRow decide that.
    return DEF_ASSET{id, typeName, name, flags, ext, ext2, 0, nullptr, failurePath, -1, 0, 0, 0};
}

// Registration order matters: extension searches follow it, so
// ASSET_TYPE_CINEMATIC answers ".edl.xml" before ASSET_TYPE_CINE_EDL, and
// ASSET_TYPE_CAMERA appears twice (the id lookup gives the second record).
// The engine's own types are the rows from ASSET_TYPE_SCALED_PHYSICS_CACHE
// down to ASSET_TYPE_MODEL; the engine registers them from the bottom row
// up (RegisterEngineAssetTypeRows), before every other row.
DEF_ASSET gBuiltinAssetTypes[] = {
    Builtin(ASSET_TYPE_CAMERASHAKE, "ASSET_TYPE_CAMERASHAKE", "CameraShake", ".camerashake.xml", nullptr, "Shared/Assets/FailureAssets/failureasset.camerashake.xml"),
    Builtin(ASSET_TYPE_AIABILITIES, "ASSET_TYPE_AIABILITIES", "AIAbilities", ".aiabilities.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_BODY_COLLISION_DAMAGE, "ASSET_TYPE_BODY_COLLISION_DAMAGE", "BodyCollisionDamage", ".bodyCollisionDamage.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.bodyCollisionDamage.xml"),
    Builtin(ASSET_TYPE_COSTUME_CATALOG, "ASSET_TYPE_COSTUME_CATALOG", "CostumeCatalog", ".costumecat.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_FINISHINGMOVE, "ASSET_TYPE_FINISHINGMOVE", "FinishingMove", ".finishingmove.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_FMVSUBTITLES, "ASSET_TYPE_FMVSUBTITLES", "FmvSubtitle", ".subtitle.xml", nullptr, "Shared/Assets/FailureAssets/failureasset.subtitle.xml"),
    Builtin(ASSET_TYPE_VURORLOCK, "ASSET_TYPE_VURORLOCK", "VurorLockAsset", ".vurorlock.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_GLAIVEDEF, "ASSET_TYPE_GLAIVEDEF", "Glaive Def", ".glaivedef.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_LOCOMOTION, "ASSET_TYPE_LOCOMOTION", "Locomotion", ".locomotion.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.locomotion.xml"),
    Builtin(ASSET_TYPE_RANKPROFILE, "ASSET_TYPE_RANKPROFILE", "Rank Profile", ".rankprofile.xml", nullptr, "Plenk/Assets/FailureAssets/FailureAsset.rankprofile.xml"),
    Builtin(ASSET_TYPE_POWERGEM, "ASSET_TYPE_POWERGEM", "PowerGem", ".powergem.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_PLENK_CAMPAIGN, "ASSET_TYPE_PLENK_CAMPAIGN", "PlenkCampaign", ".plenkcampaign.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_MPENCOUNTER, "ASSET_TYPE_MPENCOUNTER", "QV07 Multiplayer Encounter", ".mpenc.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_MPENCOUNTERDECK, "ASSET_TYPE_MPENCOUNTERDECK", "QV07 Multiplayer Encounter Deck", ".mpdec.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_MPMODEDESC, "ASSET_TYPE_MPMODEDESC", "QV07 Multiplayer Mode Script", ".mpmode.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_MPOPTIONS, "ASSET_TYPE_MPOPTIONS", "Multiplayer Options", ".mpoptions.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_PLENK_PREFS, "ASSET_TYPE_PLENK_PREFS", "PlenkPrefs", ".plenkprefs.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_QVCAMERA, "ASSET_TYPE_QVCAMERA", "QV Camera", ".qvcamera.xml", nullptr, "Plenk/Assets/FailureAssets/FailureAsset.qvcamera.xml"),
    Builtin(ASSET_TYPE_QVTARGETING, "ASSET_TYPE_QVTARGETING", "QV Targeting", ".qvtargeting.xml", nullptr, "Plenk/Assets/FailureAssets/FailureAsset.qvtargeting.xml"),
    Builtin(ASSET_TYPE_UNLOCKTABLE, "ASSET_TYPE_UNLOCKTABLE", "UnlockTable", ".unlocktable.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_CUE, "ASSET_TYPE_CUE", "Cue", ".cue.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.cue.xml"),
    Builtin(ASSET_TYPE_MIXER, "ASSET_TYPE_MIXER", "Mixer", ".mixer.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.mixer.xml"),
    Builtin(ASSET_TYPE_MIX_PRESETS, "ASSET_TYPE_MIX_PRESETS", "MixPresets", ".presets.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.presets.xml"),
    Builtin(ASSET_TYPE_SCALED_PHYSICS_CACHE, "ASSET_TYPE_SCALED_PHYSICS_CACHE", "Scaled Physics Body Cache", ".spbcache", nullptr, nullptr),
    Builtin(ASSET_TYPE_IBL, "ASSET_TYPE_IBL", "IBL", ".ibl", nullptr, nullptr),
    Engine(1, ASSET_TYPE_CINEMATIC, "ASSET_TYPE_CINEMATIC", "Cinematic", ".edl.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_CINE_BLOCK, "ASSET_TYPE_CINE_BLOCK", "CinematicBlock", ".block.xml", nullptr, nullptr),
    Engine(1, ASSET_TYPE_CINE_EDL, "ASSET_TYPE_CINE_EDL", "CinematicEdl", ".edl.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_UNICODETEXT, "ASSET_TYPE_UNICODETEXT", "Unicode Text", ".utf16", nullptr, nullptr),
    Builtin(ASSET_TYPE_SHADERVARIATIONFILE_P, "ASSET_TYPE_SHADERVARIATIONFILE_P", "Shader Variation - ps3", ".vrp", nullptr, nullptr),
    Builtin(ASSET_TYPE_SHADERVARIATIONFILE_X, "ASSET_TYPE_SHADERVARIATIONFILE_X", "Shader Variation - x360", ".vrx", nullptr, nullptr),
    Builtin(ASSET_TYPE_SHADERVARIATIONFILE_G, "ASSET_TYPE_SHADERVARIATIONFILE_G", "Shader Variation - pc-opengl", ".vrg", nullptr, nullptr),
    Builtin(ASSET_TYPE_SHADERVARIATIONFILE_D, "ASSET_TYPE_SHADERVARIATIONFILE_D", "Shader Variation - pc-directx", ".vrd", nullptr, nullptr),
    Builtin(ASSET_TYPE_LIGHTNINGVFX_DEFINITION, "ASSET_TYPE_LIGHTNINGVFX_DEFINITION", "LightningVFX Defintion", ".lightningdef", nullptr, nullptr),
    Builtin(ASSET_TYPE_VISUALFX_POOL, "ASSET_TYPE_VISUALFX_POOL", "VisualFX pools", ".vfxpools", nullptr, nullptr),
    Builtin(ASSET_TYPE_SHADER, "ASSET_TYPE_SHADER", "Shader", ".shader", nullptr, nullptr),
    Builtin(ASSET_TYPE_SCHEMA, "ASSET_TYPE_SCHEMA", "Schema", ".schema.xml", nullptr, nullptr),
    Engine(1, ASSET_TYPE_SHADERNETWORK, "ASSET_TYPE_SHADERNETWORK", "ShaderNetwork", ".network", nullptr, nullptr),
    Builtin(ASSET_TYPE_CAMERA, "ASSET_TYPE_CAMERA", "Camera", ".camera.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.camera.xml"),
    Builtin(ASSET_TYPE_JOINT_EXPRESSIONS, "ASSET_TYPE_JOINT_EXPRESSIONS", "Joint Expressions", ".exp.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_XML, "ASSET_TYPE_XML", "XML", ".xml", nullptr, nullptr),
    Engine(3, ASSET_TYPE_WAV, "ASSET_TYPE_WAV", "AudioWave", ".wav", nullptr, "Shared/Assets/FailureAssets/FailureAsset.wav"),
    Builtin(ASSET_TYPE_VURIZIZE_BIN_PS3, "ASSET_TYPE_VURIZIZE_BIN_PS3", "Vurizize PS3", ".prt", nullptr, nullptr),
    Builtin(ASSET_TYPE_VURIZIZE_BIN_X360, "ASSET_TYPE_VURIZIZE_BIN_X360", "Vurizize X360", ".xrt", nullptr, nullptr),
    Builtin(ASSET_TYPE_VURIZIZE_BIN_PC, "ASSET_TYPE_VURIZIZE_BIN_PC", "Vurizize PC", ".art", nullptr, nullptr),
    Builtin(ASSET_TYPE_SCRIPT, "ASSET_TYPE_SCRIPT", "Script", ".lua", nullptr, "Shared/Assets/FailureAssets/FailureAsset.lua"),
    Builtin(ASSET_TYPE_INPUTMAP, "ASSET_TYPE_INPUTMAP", "Input Map", ".inputmap.xml", nullptr, nullptr),
    Engine(1, ASSET_TYPE_MATERIAL, "ASSET_TYPE_MATERIAL", "Material", ".material", nullptr, nullptr),
    Builtin(ASSET_TYPE_KIVRAFONT, "ASSET_TYPE_KIVRAFONT", "Kivra Font", ".a2f", nullptr, nullptr),
    Builtin(ASSET_TYPE_KIVRASCENE, "ASSET_TYPE_KIVRASCENE", "Kivra Scene", ".xni", nullptr, nullptr),
    Builtin(ASSET_TYPE_FONT, "ASSET_TYPE_FONT", "Font", ".r2f", nullptr, nullptr),
    Engine(1, ASSET_TYPE_TEXTURE, "ASSET_TYPE_TEXTURE", "Texture", ".dds", nullptr, "Shared/ShaderNetworks/DefaultTextures/FailureAsset.dds"),
    Engine(1, ASSET_TYPE_ANIMATION, "ASSET_TYPE_ANIMATION", "Animation", ".animations", ".anm", "Shared/Assets/FailureAssets/FailureAsset.animations"),
    Engine(1, ASSET_TYPE_PHYSICS, "ASSET_TYPE_PHYSICS", "Physics", ".hkx", ".hk.xml", "Shared/Assets/FailureAssets/FailureAsset.hkx"),
    Engine(1, ASSET_TYPE_GTO_MODEL, "ASSET_TYPE_GTO_MODEL", "Model", ".gto", nullptr, nullptr),
    Builtin(ASSET_TYPE_MODEL, "ASSET_TYPE_MODEL", "Pkg Model", ".model.pkg", nullptr, nullptr),
    Builtin(ASSET_TYPE_ANIM_OVERLAY, "ASSET_TYPE_ANIM_OVERLAY", "AnimOverlay", ".animoverlay.xml", nullptr, "Shared/Assets/FailureAsset/FailureAsset.animoverlay.xml"),
    Builtin(ASSET_TYPE_ANIM_SYSTEM_OPTIONS, "ASSET_TYPE_ANIM_SYSTEM_OPTIONS", "AnimSystemOptions", ".animoptions.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.animoptions.xml"),
    Builtin(ASSET_TYPE_CHORE_SET, "ASSET_TYPE_CHORE_SET", "Chore", ".choreset.xml", nullptr, "Shared/Assets/FailureAsset/FailureAsset.choreset.xml"),
    Builtin(ASSET_TYPE_CHORE_SET_GROUP, "ASSET_TYPE_CHORE_SET_GROUP", "Chore Group", ".choresetgroup.xml", nullptr, "Shared/Assets/FailureAsset/FailureAsset.choresetgroup.xml"),
    Builtin(ASSET_TYPE_VISUALFX, "ASSET_TYPE_VISUALFX", "VisualEffect", ".vfx", nullptr, "Shared/Assets/FailureAssets/FailureAsset.vfx"),
    Builtin(ASSET_TYPE_ACTOR, "ASSET_TYPE_ACTOR", "Actor", ".actor.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.actor.xml"),
    Builtin(ASSET_TYPE_CAMERA, "ASSET_TYPE_CAMERA", "CameraDef", ".camera.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.camera.xml"),
    Builtin(ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX, "ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX", "CollisionTaggerDecalMatrix", ".decalmatrix.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.decalmatrix.xml"),
    Builtin(ASSET_TYPE_COLLISIONTAGGER_FOOTSOUNDMATRIX, "ASSET_TYPE_COLLISIONTAGGER_FOOTSOUNDMATRIX", "CollisionTaggerFootSoundMatrix", ".footsoundmatrix.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.footsoundmatrix.xml"),
    Builtin(ASSET_TYPE_COLLISIONTAGGER_SOUNDMATRIX, "ASSET_TYPE_COLLISIONTAGGER_SOUNDMATRIX", "CollisionTaggerSoundMatrix", ".soundmatrix.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.soundmatrix.xml"),
    Builtin(ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX, "ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX", "CollisionTaggerVfxMatrix", ".vfxmatrix.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.vfxmatrix.xml"),
    Builtin(ASSET_TYPE_CONTENTFILTER, "ASSET_TYPE_CONTENTFILTER", "ContentFilter", ".contentFilter.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.contentFilter.xml"),
    Builtin(ASSET_TYPE_MUSICMATRIX, "ASSET_TYPE_MUSICMATRIX", "MusicMatrix", ".music.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.musicmatrix.xml"),
    Builtin(ASSET_TYPE_ABILITY, "ASSET_TYPE_ABILITY", "Ability", ".ability.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.ability.xml"),
    Builtin(ASSET_TYPE_ABILITY_GROUP, "ASSET_TYPE_ABILITY_GROUP", "AbilityGroup", ".abilityGroup.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.abilityGroup.xml"),
    Builtin(ASSET_TYPE_ASSETSET, "ASSET_TYPE_ASSETSET", "AssetSet", ".assetset.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_BONEBLUR, "ASSET_TYPE_BONEBLUR", "Bone Blur", ".boneblur.xml", nullptr, "Plenk/Assets/FailureAssets/FailureAsset.boneblur.xml"),
    Builtin(ASSET_TYPE_ENGINE, "ASSET_TYPE_ENGINE", "Engine", ".engine.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.engine.xml"),
    Builtin(ASSET_TYPE_MCGUFFIN, "ASSET_TYPE_MCGUFFIN", "McGuffin", ".mcguffin.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.mcguffin.xml"),
    Builtin(ASSET_TYPE_MOVESET, "ASSET_TYPE_MOVESET", "Moveset", ".moveset.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_DT_CHARCTER_VFX, "ASSET_TYPE_DT_CHARCTER_VFX", "CharcterVFX", ".charctervfx.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.charctervfx.xml"),
    Builtin(ASSET_TYPE_VOICE, "ASSET_TYPE_VOICE", "Voice", ".voice.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_VOICEPARAMS, "ASSET_TYPE_VOICEPARAMS", "VoiceParams", ".voiceparam.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_MARKER_SET, "ASSET_TYPE_MARKER_SET", "Markerset", ".markerset.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.markerset.xml"),
    Builtin(ASSET_TYPE_PREFAB, "ASSET_TYPE_PREFAB", "Prefab", ".prefab.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.prefab.xml"),
    Builtin(ASSET_TYPE_REGION, "ASSET_TYPE_REGION", "Region", ".region.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.region.xml"),
    Builtin(ASSET_TYPE_WORLD, "ASSET_TYPE_WORLD", "World", ".world.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.world.xml"),
    Builtin(ASSET_TYPE_DMM_SOUNDTABLE, "ASSET_TYPE_DMM_SOUNDTABLE", "DMM_Soundtable", ".DMMSoundtable.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.DMMSoundtable.xml"),
    Builtin(ASSET_TYPE_LOOKAT, "ASSET_TYPE_LOOKAT", "LookatDef", ".lookat.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.lookat.xml"),
    Builtin(ASSET_TYPE_MINIMAL_BONE_LIST, "ASSET_TYPE_MINIMAL_BONE_LIST", "MinimalBoneList", ".minimalbones.xml", nullptr, "Shared/Assets/FailureAsset/FailureAsset.minimalbones.xml"),
    Builtin(ASSET_TYPE_MOTIONTRAIL, "ASSET_TYPE_MOTIONTRAIL", "MotionTrail", ".trail.xml", nullptr, "Shared/Assets/FailureAssets/FailureAsset.trail.xml"),
    Builtin(ASSET_TYPE_MESHJIGGLE, "ASSET_TYPE_MESHJIGGLE", "MeshJiggle", ".meshjiggle.xml", nullptr, nullptr),
    Builtin(ASSET_TYPE_CLOTHITEM, "ASSET_TYPE_CLOTHITEM", "ClothItem", ".clothitem.xml", nullptr, nullptr),
};

// Both bounds are zero-based positions in the table above and must move with it. A row added
// before ASSET_TYPE_SCALED_PHYSICS_CACHE raises both by one, to 24 and 56; a row added inside the
// block raises the last bound alone; rows added after ASSET_TYPE_MODEL change neither.
constexpr size_t kEngineFirstRow = 23;  // ASSET_TYPE_SCALED_PHYSICS_CACHE
// Inclusive, so the block has 55 - 23 + 1 = 33 rows.
constexpr size_t kEngineLastRow = 55;   // ASSET_TYPE_MODEL

// Tells whether this very record is in the registry, not whether its type is. ASSET_TYPE_CAMERA
// has two rows with the same id, and each must be able to register on its own, so the address is
// compared and not the type.
bool IsRegistered(const DEF_ASSET& record)
{
    // The sign test comes first, so a new row with index -1 is answered without a registry lookup.
    // An index of 0 or more is not enough alone: if that slot now holds another record, the row
    // counts as unregistered and can be registered again.
    return record.mRegistryIndex >= 0 && DefAssetRegistryAt(record.mRegistryIndex) == &record;
}

}  // namespace

// Can be called again without adding a row twice. After RegisterEngineAssetTypeRows it adds rows 0
// to 22 and then those from 56 on, as rows 23 to 55 are already in; called first, it registers
// everything in table order and leaves the engine function nothing to do.
void RegisterBuiltinAssetTypes()
{
    for (DEF_ASSET& record : gBuiltinAssetTypes)
        if (!IsRegistered(record))
            RegisterDefAsset(&record);
}

// Registers the engine block from ASSET_TYPE_MODEL up to ASSET_TYPE_SCALED_PHYSICS_CACHE and
// returns how many rows went in during this call. If the registry takes every row, the first call
// gives 33 and a second gives 0. Call it before RegisterBuiltinAssetTypes, or the block will
// already be registered in the opposite order and the hook will not run.
int RegisterEngineAssetTypeRows(void (*beforeRegister)(DEF_ASSET* record))
{
    // Catches a table that has become too short for the bounds. It cannot notice rows that moved,
    // so a shifted table still compiles with the wrong block.
    static_assert(kEngineLastRow < std::size(gBuiltinAssetTypes));
    int registered = 0;
    // The test compares first and then decrements: row starts at 56, the body sees 55, and the
    // last pass compares 24 with 23 and handles row 23. Counting down this way keeps the unsigned
    // index from wrapping below zero, even if the first bound were 0.
    for (size_t row = kEngineLastRow + 1; row-- > kEngineFirstRow;) {
        DEF_ASSET& record = gBuiltinAssetTypes[row];
        // Skipping here also skips the hook, so a row already in the registry is not prepared a
        // second time.
        if (IsRegistered(record))
            continue;
        // The hook gets the writable row before the registry sees it, so it can still fill in
        // fields such as mDefType. It may be null. It has already run when the registration below
        // is refused, so its changes stay in the row either way.
        if (beforeRegister != nullptr)
            beforeRegister(&record);
        // A refused row adds 0 and does not stop the loop, so a result below 33 can mean either
        // refusals or rows that were registered earlier.
        registered += RegisterDefAsset(&record) ? 1 : 0;
    }
    return registered;
}

// Gives a type its definition handle, before or after registration, since the registry points at
// these same rows. An id that no row has changes nothing.
void SetBuiltinAssetDefinitionType(uint32_t typeId, uintptr_t defType)
{
    // The loop does not stop at the first match, because both ASSET_TYPE_CAMERA rows need the
    // handle. A row that has a non-zero handle keeps it, so the first one set wins, and passing 0
    // has no effect.
    for (DEF_ASSET& record : gBuiltinAssetTypes)
        if (record.mAssetType == typeId && record.mDefType == 0)
            record.mDefType = defType;
}

// Gives every row, registered or not, in table order rather than registry order. The count pointer
// must not be null.
const DEF_ASSET* BuiltinAssetTypes(int* count)
{
    *count = static_cast<int>(std::size(gBuiltinAssetTypes));
    // This is the live table and not a copy: it stays valid for the whole run, and later
    // registration or a new definition type shows through the pointer.
    return gBuiltinAssetTypes;
}
