#include "engine/root/AssetHandlers.h"

#include "engine/root/GameSpecificHooks.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/ToolModes.h"

#include "animation/core/AnimationAsset.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/gamelayer/GameChoreSetParser.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/AssetFiles.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"
#include "JovTech/System/MorvekRenderer/Device/DeviceContextAssets.h"
#include "JovTech/System/MorvekRenderer/Model/ModelAssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/TextureAssetTypes.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/UI/KivraFont.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "platform/shell/DetailDefaults.h"
#include "platform/shell/GameInternal.h"

#include <lua.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <initializer_list>

namespace {

constexpr jov::AllocCategory kCatalogAllocCategory = 6;
constexpr jov::AllocCategory kUnicodeTextCategory = 5;
constexpr size_t kAssetPathSize = 260;

bool IsOneOf(const AssetCatalogItem* item, std::initializer_list<uint32_t> types)
{
    for (const uint32_t type : types)
        if (item->mAssetType == type)
            return true;
    return false;
}

// The loose file behind an item: its whole contents in catalog memory, or
// null when it cannot be read. The item records the size.
void* ReadLooseFile(AssetCatalogItem* item)
{
    char path[kAssetPathSize] = {};
    if (item->mName == nullptr || AssetCatalog::ResolveAssetPath(item->mName, path, sizeof path, false) == nullptr)
        return nullptr;
    JovInFile file;
    if (!file.Open(path))
        return nullptr;
    const size_t size = size_t(file.BytesLeft());
    void* bytes = AssetCatalog::AllocAssetData(item, size == 0 ? 1 : size);
    if (bytes == nullptr)
        return nullptr;
    if (file.Read(bytes, size) != size) {
        jov_free(bytes);
        return nullptr;
    }
    item->mSize = uint32_t(size);
    return bytes;
}

// The item's bytes from its pack (flag 1) or its loose file (flag 8).
void* ReadItemBytes(AssetCatalogItem* item, uint32_t flags)
{
    if (flags & kAssetLoadFromPacks) {
        uint32_t size = 0;
        if (void* data = AssetCatalog::ReadAssetData(item, flags, &size))
            return data;
    }
    if (flags & kAssetLoadFromSandbox)
        return ReadLooseFile(item);
    return nullptr;
}

void FreeItemData(AssetCatalogItem* item)
{
    jov_free(item->mData);
    item->mData = nullptr;
}

bool IsRawKind(const AssetCatalogItem* item)
{
    return IsOneOf(item, {ASSET_TYPE_VURIZIZE_BIN_PC, ASSET_TYPE_VURIZIZE_BIN_PS3, ASSET_TYPE_VURIZIZE_BIN_X360,
                          ASSET_TYPE_JOINT_EXPRESSIONS, ASSET_TYPE_IBL, ASSET_TYPE_SCHEMA, ASSET_TYPE_INPUTMAP,
                          kAssetTypeRawData7F305C18, ASSET_TYPE_SCALED_PHYSICS_CACHE, ASSET_TYPE_XML,
                          ASSET_TYPE_KIVRASCENE, ASSET_TYPE_KIVRAFONT});
}

// Effect pool files are text the effect manager reads line by line; the
// lightning definitions that share their slot are read by nothing yet.
// Effect pool files and lightning library lists are read as text.
void* LoadEffectPoolText(AssetCatalogItem* item, uint32_t flags)
{
    return item->mAssetType == ASSET_TYPE_VISUALFX_POOL || item->mAssetType == ASSET_TYPE_LIGHTNINGVFX_DEFINITION
               ? ReadItemBytes(item, flags)
               : nullptr;
}

void UnloadEffectPoolText(AssetCatalogItem* item, uint32_t, bool)
{
    if (item->mAssetType == ASSET_TYPE_VISUALFX_POOL || item->mAssetType == ASSET_TYPE_LIGHTNINGVFX_DEFINITION)
        FreeItemData(item);
}

void UnloadScript(AssetCatalogItem* item, uint32_t, bool)
{
    if (item->mAssetType == ASSET_TYPE_SCRIPT)
        FreeItemData(item);
}

void UnloadCinematic(AssetCatalogItem* item, uint32_t, bool)
{
    if (IsOneOf(item, {ASSET_TYPE_CINE_EDL, ASSET_TYPE_CINE_BLOCK}))
        FreeItemData(item);
}

// The asset-loaded notification after a definition load: move sets go to
// the engine's move-set list, the game sees every other kind but the
// effects it keeps to itself.
void* AssetLoadedNotification(AssetCatalogItem* item, uint32_t flags)
{
    if ((flags & kAssetLoadFromPacks) == 0 || item->mAssetType == ASSET_TYPE_VISUALFX)
        return item->mData;
    if (item->mAssetType == ASSET_TYPE_MOVESET) {
        Morvek::MoveSetStateMachine::MoveSetManager::Instance().NoteLoaded(item->mNameCrc);
        return item->mData;
    }
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->OnAssetLoaded(item, flags);
    return item->mData;
}

} // namespace

void* MorvekCatalogAlloc(size_t size, size_t alignment)
{
    return jov_alloc(alignment, size, kCatalogAllocCategory, "AssetCatalog", __FILE__, __LINE__);
}

int MorvekCatalogConfigNumber(const char* name, int fallback)
{
    // Speculative texture loads are for cards with the video memory to keep them.
    if (name && std::strcmp(name, "SpeculativePreloadTextures") == 0)
        fallback = QEL::GPUMeetsVideoMemoryMinimum() ? 1 : 0;
    return Tessary::Win::ConfigNumberToInt(Tessary::Win::GetConfigNumber(name, double(fallback), false), fallback);
}

namespace {

// The catalog hands its allocator the alignment first.
void* CatalogDataAlloc(size_t alignment, size_t size) { return MorvekCatalogAlloc(size, alignment); }

// A released record group's items need nothing more of the engine.
void ReleaseRecordGroupItem(AssetCatalogItem*, uint32_t, uint32_t, uint32_t) {}

} // namespace

void* MorvekLoadRawAsset(AssetCatalogItem* item, uint32_t flags)
{
    return ReadItemBytes(item, flags);
}

// A UI font's glyph table is used as it is read; its runtime word starts cleared.
static void* MorvekLoadUIFont(AssetCatalogItem* item, uint32_t flags)
{
    void* data = ReadItemBytes(item, flags);
    if (data)
        Morvek::KivraFontAssetLoaded(data, item->mSize);
    return data;
}

void MorvekUnloadRawAsset(AssetCatalogItem* item, uint32_t, bool)
{
    if (IsRawKind(item))
        FreeItemData(item);
}

// A physics asset is the physics world's, made from its packed bytes; the
// pack build keeps none, and without a world there is nothing to load into.
void* MorvekLoadPhysicsAsset(AssetCatalogItem* item, uint32_t flags)
{
    MorvekEngine* engine = gpMorvekEngine;
    if (item->mAssetType != ASSET_TYPE_PHYSICS || !(flags & kAssetLoadFromPacks) || !engine || !engine->physicsWorld ||
        engine->packBuildMode)
        return nullptr;
    void* packed = ReadItemBytes(item, kAssetLoadFromPacks);
    if (packed == nullptr)
        return nullptr;
    void* asset = engine->physicsWorld->LoadAsset(packed, item->mSize, item->mName);
    jov_free(packed);
    return asset;
}

void MorvekUnloadPhysicsAsset(AssetCatalogItem* item, uint32_t, bool)
{
    if (item->mAssetType != ASSET_TYPE_PHYSICS || item->mData == nullptr)
        return;
    MorvekEngine* engine = gpMorvekEngine;
    if (engine && engine->physicsWorld && !engine->packBuildMode)
        engine->physicsWorld->ReleaseAsset(item->mData);
    item->mData = nullptr;
}

void* MorvekLoadUnicodeText(AssetCatalogItem* item, uint32_t flags)
{
    const void* packed = ReadItemBytes(item, flags);
    if (packed == nullptr)
        return nullptr;
    const uint32_t count = item->mSize / 2;
    auto* wide = static_cast<uint32_t*>(
        jov_alloc(4, (count == 0 ? 1 : count) * sizeof(uint32_t), kUnicodeTextCategory, "UnicodeText", __FILE__, __LINE__));
    if (wide != nullptr) {
        const auto* narrow = static_cast<const uint8_t*>(packed);
        for (uint32_t i = 0; i < count; ++i)
            wide[i] = uint32_t(narrow[2 * i]) | uint32_t(narrow[2 * i + 1]) << 8;
        item->mSize = count * uint32_t(sizeof(uint32_t));
    }
    jov_free(const_cast<void*>(packed));
    return wide;
}

void MorvekUnloadUnicodeText(AssetCatalogItem* item, uint32_t, bool)
{
    if (item->mAssetType == ASSET_TYPE_UNICODETEXT)
        FreeItemData(item);
}

namespace {

// A definition record kept as an item's data: an unfolded blob is one
// allocation; a record read from XML owns its blocks.
void FreeDefinitionData(AssetCatalogItem* item)
{
    auto* definition = static_cast<Def::Definition*>(item->mData);
    if (definition->mFlags & Def::kDefinitionInBlob)
        jov_free(definition);
    else
        Def::DefinitionDelete(definition);
    item->mData = nullptr;
}

} // namespace

// The item's definition folded into one blob, stored in the file cache for
// the platform the flags name. The item keeps its own definition: the fold's
// deep copy lives in the arena, which the next fold writes over.
bool MorvekWriteFoldedDefinition(AssetCatalogItem* item, uint32_t flags)
{
    if (!item || !item->mName || !item->mData || !IsDefinitionAssetType(item->mAssetType))
        return false;
    std::vector<uint8_t> blob;
    if (!Def::DefFoldDefinition(static_cast<const Def::Definition*>(item->mData), item->mAssetType, blob) || blob.empty())
        return false;
    const int variant = (flags & kAssetLoadTarget2) ? 2 : (flags & kAssetLoadTarget3) ? 3 : 1;
    const char* path = AssetCatalog::CacheCrcFile(item, item->mName, variant, nullptr, 0, nullptr, true);
    return path && AssetWriteWholeFile(path, blob.data(), blob.size(), false);
}

void* MorvekLoadDefinitionAsset(AssetCatalogItem* item, uint32_t flags)
{
    // Cooking reads the packed text into a definition only for the fold
    // when the item holds none, and leaves the item as it was.
    if (flags & kAssetLoadIfSourceNewer) {
        if (!item)
            return nullptr;
        if (item->mData) {
            MorvekWriteFoldedDefinition(item, flags);
            return item->mData;
        }
        item->mData = MorvekLoadDefinitionAsset(item, kAssetLoadFromPacks);
        if (item->mData) {
            MorvekWriteFoldedDefinition(item, flags);
            FreeDefinitionData(item);
        }
        return nullptr;
    }
    if (flags & kAssetLoadFromPacks) {
        uint32_t size = 0;
        void* data = AssetCatalog::ReadAssetData(item, flags, &size);
        if (data == nullptr) {
            // A pack's empty file is an empty text, which the definition
            // reader refuses under the file's name.
            if (item->mPackId != kPackIdNone && item->mSize == 0) {
                char empty = 0;
                Def::DefLoadAsset(item->mName, item->mAssetType, &empty, 0, false);
            }
            return nullptr;
        }
        Def::Definition* definition = Def::DefLoadAsset(item->mName, item->mAssetType, data, item->mSize, false);
        // A folded blob is unfolded in place and stays the data; XML text
        // was read into a definition of its own.
        if (definition != data)
            jov_free(data);
        return definition;
    }
    if (flags & kAssetLoadFromSandbox) {
        char path[kAssetPathSize] = {};
        if (item->mName == nullptr || AssetCatalog::ResolveAssetPath(item->mName, path, sizeof path, false) == nullptr)
            return nullptr;
        return Def::DefLoadAsset(path, item->mAssetType, nullptr, 0, true);
    }
    return nullptr;
}

void MorvekUnloadDefinitionAsset(AssetCatalogItem* item, uint32_t, bool)
{
    if (!IsDefinitionAssetType(item->mAssetType) || item->mData == nullptr)
        return;
    FreeDefinitionData(item);
}

namespace {

// The chore-set (group) load always leaves a definition record as the
// item's data, whether or not the registry's record of the asset type names
// a root definition type (the built-in record does not, the animation
// schema's does), so the unload frees it on the item's type alone. Asking
// the registry kept every file read while the built-in record answered in
// memory for good.
void UnloadChoreSetFile(AssetCatalogItem* item, uint32_t, bool)
{
    if (IsOneOf(item, {ASSET_TYPE_CHORE_SET, ASSET_TYPE_CHORE_SET_GROUP}) && item->mData != nullptr)
        FreeDefinitionData(item);
}

// A chore-set (group) file is a stored definition when the definition
// reader makes one of it; otherwise it is XML that its own reader parses,
// so the definition reader's try is quiet about a file of that other form.
template <class Parser>
void* LoadChoreSetFile(AssetCatalogItem* item, uint32_t flags)
{
    void* stored = nullptr;
    {
        const Def::DefXMLTryRead otherFormsExpected;
        stored = MorvekLoadDefinitionAsset(item, flags);
    }
    if (stored)
        return stored;
    void* bytes = ReadItemBytes(item, flags);
    if (bytes == nullptr)
        return nullptr;
    item->mData = bytes;
    Parser parser;
    return parser.ParseAssetToDef(item);   // releases the bytes
}

constexpr const char* kCookedModelFile = "temp.gto";

// The platform a cook stores for: the first of platform 3, 2 and 1 the flags name.
int CookPlatform(uint32_t flags)
{
    if (flags & kAssetLoadTarget3)
        return 3;
    if (flags & kAssetLoadTarget2)
        return 2;
    return (flags & kAssetLoadTarget1) ? 1 : 0;
}

bool LooseFilePath(const AssetCatalogItem* item, char* path, size_t size)
{
    return item->mName && AssetCatalog::ResolveAssetPath(item->mName, path, size, false) != nullptr;
}

} // namespace

// A model cooked for platform 1 is its gzip file unpacked in-process.
bool MorvekCookModel(AssetCatalogItem* item)
{
    char path[kAssetPathSize] = {};
    if (!item || item->mAssetType != ASSET_TYPE_GTO_MODEL || !LooseFilePath(item, path, sizeof path))
        return false;
    const bool unpacked = MorvekUnpackModelFile(path, kCookedModelFile);
    if (unpacked)
        AssetCatalog::CacheCrcFile(item, item->mName, 1, kCookedModelFile, 0, nullptr, false);
    else
        std::fprintf(stderr, "model \"%s\" cannot be unpacked for the cache\n", item->mName);
    std::remove(kCookedModelFile);
    return unpacked;
}

// A script cooked is its compiled chunk, stored for the first platform named.
bool MorvekCookScript(AssetCatalogItem* item, uint32_t flags)
{
    char path[kAssetPathSize] = {};
    const int platform = CookPlatform(flags);
    if (!item || item->mAssetType != ASSET_TYPE_SCRIPT || platform == 0 || !LooseFilePath(item, path, sizeof path))
        return false;
    const std::string compiled = std::string(path) + ".tmp";
    bool ok = false;
    {
        MorvekLua::StateLock lock("CookScript");
        if (lua_State* L = MorvekLua::GetState()) {
            const int top = lua_gettop(L);
            ok = MorvekLua::CompileFile(L, path, compiled.c_str());
            if (!ok)
                std::fprintf(stderr, "script \"%s\" cannot be compiled: %s\n", item->mName,
                             lua_isstring(L, -1) ? lua_tostring(L, -1) : "no message");
            lua_settop(L, top);
        }
    }
    if (ok)
        AssetCatalog::CacheCrcFile(item, item->mName, platform, compiled.c_str(), 0, nullptr, false);
    std::remove(compiled.c_str());
    return ok;
}

namespace {

// Cooking (flag 2) leaves the item's runtime object as it was.
void* LoadOrCookModel(AssetCatalogItem* item, uint32_t flags)
{
    if (flags & kAssetLoadIfSourceNewer) {
        MorvekCookModel(item);
        return item ? item->mData : nullptr;
    }
    return Morvek::LoadUnderDeviceContext<Morvek::LoadModelAsset>(item, flags);
}

void* LoadOrCookScript(AssetCatalogItem* item, uint32_t flags)
{
    if (flags & kAssetLoadIfSourceNewer) {
        MorvekCookScript(item, flags);
        return item ? item->mData : nullptr;
    }
    return MorvekLoadRawAsset(item, flags);
}

// Platform 1 keeps its textures as they are; the console formats need
// converters this system does not run, so nothing is stored for them.
void* LoadOrCookTexture(AssetCatalogItem* item, uint32_t flags)
{
    if (flags & kAssetLoadIfSourceNewer) {
        if (item && item->mName && (flags & kAssetLoadTarget1))
            AssetCatalog::CacheCrcFile(item, item->mName, 1, nullptr, 0, nullptr, false);
        return item ? item->mData : nullptr;
    }
    return Morvek::LoadUnderDeviceContext<Morvek::LoadTextureAsset>(item, flags);
}

} // namespace

void MorvekInstallAssetHandlers()
{
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Script, MorvekLoadRawAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Script, UnloadScript);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::RawData, MorvekLoadRawAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::RawData, MorvekUnloadRawAsset);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Xml, MorvekLoadRawAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Xml, MorvekUnloadRawAsset);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::UIScene, MorvekLoadRawAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::UIScene, MorvekUnloadRawAsset);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::UIFont, MorvekLoadUIFont);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::UIFont, MorvekUnloadRawAsset);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Effects, LoadEffectPoolText);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Effects, UnloadEffectPoolText);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Cinematic, MorvekLoadRawAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Cinematic, UnloadCinematic);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Physics, MorvekLoadPhysicsAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Physics, MorvekUnloadPhysicsAsset);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::UnicodeText, MorvekLoadUnicodeText);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::UnicodeText, MorvekUnloadUnicodeText);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Definition, MorvekUnloadDefinitionAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::ChoreSet, UnloadChoreSetFile);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::ChoreSetGroup, UnloadChoreSetFile);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Definition, MorvekLoadDefinitionAsset);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::ChoreSet, LoadChoreSetFile<Morvek::GameChoreSetParser>);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::ChoreSetGroup,
                                  LoadChoreSetFile<Morvek::Animation::ChoreSetGroupParser>);
    AssetCatalog::SetDefinitionPostLoadCallback(AssetLoadedNotification);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Animation, Morvek::Animation::LoadAnimationAsset);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Animation, Morvek::Animation::UnloadAnimationAsset);
    Morvek::InstallModelAssetHandlers();
    Morvek::InstallFontAssetHandlers();
    Morvek::InstallTextureAssetHandlers();
    // The same loads also cook in the tool modes.
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Model, LoadOrCookModel);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Script, LoadOrCookScript);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Texture, LoadOrCookTexture);
    // The allocation and release callbacks, and the configuration numbers the catalog reads.
    AssetCatalog::SetDataAllocator(CatalogDataAlloc);
    AssetCatalog::SetRecordGroupReleaseCallback(ReleaseRecordGroupItem);
    AssetCatalog::SetConfigNumberReader(MorvekCatalogConfigNumber);
}
