#pragma once
// Asset types: each is named by the name CRC of its registered type name
// ("ASSET_TYPE_TEXTURE"), and described by one DEF_ASSET record.

#include <cstdint>

enum AssetTypeId : uint32_t {
    ASSET_TYPE_CAMERASHAKE = 0x6BF2C947,
    ASSET_TYPE_AIABILITIES = 0x4124BFF6,
    ASSET_TYPE_BODY_COLLISION_DAMAGE = 0x8C4B8608,
    ASSET_TYPE_COSTUME_CATALOG = 0x42C61E61,
    ASSET_TYPE_FINISHINGMOVE = 0x9555C4D4,
    ASSET_TYPE_FMVSUBTITLES = 0xF15C3923,
    ASSET_TYPE_VURORLOCK = 0x5B3EEAFA,
    ASSET_TYPE_GLAIVEDEF = 0xAF282E16,
    ASSET_TYPE_LOCOMOTION = 0x2EE7FBD6,
    ASSET_TYPE_RANKPROFILE = 0x3ECD5768,
    ASSET_TYPE_POWERGEM = 0xEEFA8E8D,
    ASSET_TYPE_PLENK_CAMPAIGN = 0xAC9159F6,
    ASSET_TYPE_MPENCOUNTER = 0x416F237D,
    ASSET_TYPE_MPENCOUNTERDECK = 0x189D8209,
    ASSET_TYPE_MPMODEDESC = 0x0BACC908,
    ASSET_TYPE_MPOPTIONS = 0xD79E96FB,
    ASSET_TYPE_PLENK_PREFS = 0xBA474A6E,
    ASSET_TYPE_QVCAMERA = 0xBA1AEA59,
    ASSET_TYPE_QVTARGETING = 0x626F79C5,
    ASSET_TYPE_UNLOCKTABLE = 0xB81C9BD1,
    ASSET_TYPE_CUE = 0x426C6609,
    ASSET_TYPE_MIXER = 0xCC79D0B5,
    ASSET_TYPE_MIX_PRESETS = 0x659D48DB,
    ASSET_TYPE_SCALED_PHYSICS_CACHE = 0x4029FB66,
    ASSET_TYPE_IBL = 0x33A4DFED,
    ASSET_TYPE_CINEMATIC = 0x6305E8DB,
    ASSET_TYPE_CINE_BLOCK = 0x68F24C2E,
    ASSET_TYPE_CINE_EDL = 0xC435D348,
    ASSET_TYPE_UNICODETEXT = 0xE8C4EBCD,
    ASSET_TYPE_SHADERVARIATIONFILE_P = 0x8B92D467,
    ASSET_TYPE_SHADERVARIATIONFILE_X = 0x85495C55,
    ASSET_TYPE_SHADERVARIATIONFILE_G = 0x084151A0,
    ASSET_TYPE_SHADERVARIATIONFILE_D = 0x9148001A,
    ASSET_TYPE_LIGHTNINGVFX_DEFINITION = 0xEE97D748,
    ASSET_TYPE_VISUALFX_POOL = 0x4C263D7B,
    ASSET_TYPE_SHADER = 0x134EB2E4,
    ASSET_TYPE_SCHEMA = 0x54336D9E,
    ASSET_TYPE_SHADERNETWORK = 0xC72F88FB,
    ASSET_TYPE_CAMERA = 0xD7A1C2C9,
    ASSET_TYPE_JOINT_EXPRESSIONS = 0x124004CB,
    ASSET_TYPE_XML = 0xA9D80A65,
    ASSET_TYPE_WAV = 0xF353FB2E,
    ASSET_TYPE_VURIZIZE_BIN_PS3 = 0x1EE47D70,
    ASSET_TYPE_VURIZIZE_BIN_X360 = 0x85F5D44F,
    ASSET_TYPE_VURIZIZE_BIN_PC = 0xF83808E5,
    ASSET_TYPE_SCRIPT = 0xF03CABF6,
    ASSET_TYPE_INPUTMAP = 0x790A7BD4,
    ASSET_TYPE_MATERIAL = 0xC61A7B1C,
    ASSET_TYPE_KIVRAFONT = 0x16F92060,
    ASSET_TYPE_KIVRASCENE = 0x15BC9F17,
    ASSET_TYPE_FONT = 0xD0034E70,
    ASSET_TYPE_TEXTURE = 0xF934F180,
    ASSET_TYPE_ANIMATION = 0xF0E0D413,
    ASSET_TYPE_PHYSICS = 0xA3631B11,
    ASSET_TYPE_GTO_MODEL = 0x1D9E31BA,
    ASSET_TYPE_MODEL = 0x0621E81E,
    ASSET_TYPE_ANIM_OVERLAY = 0x777CB7EF,
    ASSET_TYPE_ANIM_SYSTEM_OPTIONS = 0xF6189049,
    ASSET_TYPE_CHORE_SET = 0xBD9466F1,
    ASSET_TYPE_CHORE_SET_GROUP = 0x967698AB,
    ASSET_TYPE_VISUALFX = 0xB83DC71C,
    ASSET_TYPE_ACTOR = 0x95C1CC3E,
    ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX = 0xE9171B34,
    ASSET_TYPE_COLLISIONTAGGER_FOOTSOUNDMATRIX = 0x7F403A2E,
    ASSET_TYPE_COLLISIONTAGGER_SOUNDMATRIX = 0x4CED3D85,
    ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX = 0xC529E51E,
    ASSET_TYPE_CONTENTFILTER = 0xB33BC4A0,
    ASSET_TYPE_MUSICMATRIX = 0xDDB827C9,
    ASSET_TYPE_ABILITY = 0x4E9D12CE,
    ASSET_TYPE_ABILITY_GROUP = 0xA582E9DF,
    ASSET_TYPE_ASSETSET = 0x3F2BF724,
    ASSET_TYPE_BONEBLUR = 0x6F3B4C52,
    ASSET_TYPE_MESHJIGGLE = 0x8B9F8FFB,
    ASSET_TYPE_CLOTHITEM = 0x0341F9A1,
    ASSET_TYPE_ENGINE = 0x04153641,
    ASSET_TYPE_MCGUFFIN = 0x46D7E153,
    ASSET_TYPE_MOVESET = 0x96C25DB6,
    ASSET_TYPE_DT_CHARCTER_VFX = 0xC5896CAC,
    ASSET_TYPE_VOICE = 0x364FC2FC,
    ASSET_TYPE_VOICEPARAMS = 0xDCE0DB46,
    ASSET_TYPE_MARKER_SET = 0xF8A73FD5,
    ASSET_TYPE_PREFAB = 0x4AB7D930,
    ASSET_TYPE_REGION = 0xE3DFDDBA,
    ASSET_TYPE_WORLD = 0xEBC38B84,
    ASSET_TYPE_DMM_SOUNDTABLE = 0x19B48D73,
    ASSET_TYPE_LOOKAT = 0x35628E85,
    ASSET_TYPE_MINIMAL_BONE_LIST = 0xF50E60DD,
    ASSET_TYPE_MOTIONTRAIL = 0x41B0CD81,
};

// One raw-data type that has no record of its own.
constexpr uint32_t kAssetTypeRawData7F305C18 = 0x7F305C18;
constexpr uint32_t kDefAssetPreloadable = 0x100;  // mAssetFlags bit set by MarkPreloadableTypes
// The built-in rows name the game's types too, and the game's generated
// schemas register their own records of them after those rows, so the
// registry holds more than one record of several types: 128 slots are not
// enough for all of them.
constexpr int kMaxAssetTypes = 256;

// The record of one asset type. Records are static data of the subsystem
// that owns the type; the registry keeps pointers and never copies them.
struct DEF_ASSET {
    uint32_t mAssetType;           // NameCrc(mAssetTypeName)
    const char* mAssetTypeName;    // "ASSET_TYPE_..."
    const char* mAssetName;        // display name
    uint32_t mAssetFlags;          // small registrar value; kDefAssetPreloadable at run time
    const char* mAssetExtension;   // with its dot, possibly two parts (".camera.xml")
    const char* mAssetExtension2;  // a second extension, or null
    uintptr_t mDefType;            // definition type handle; non-zero makes a definition asset type
    const char* mSchemaText;       // set by the schema reader; not read by the catalog
    const char* mFailurePath;      // path of the failure asset, or null
    int32_t mRegistryIndex;        // position in the registry, set by RegisterDefAsset
    uint32_t mSchemaValue;         // set by the schema reader; not read by the catalog
    uint32_t mFailureNameCrc;      // NameCrc(mFailurePath), set when failure names are bound
    uint32_t mSchemaStamp;         // set by generated registrars; not read by the catalog
};
