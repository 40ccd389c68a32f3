#include "engine/root/ToolModes.h"

#include "fx/effects/EffectSystems.h"
#include "fx/particles/EffectImport.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/LevelPackSources.h"
#include "JovTech/Core/LibJOV/assets/LevelPackWriter.h"
#include "engine/root/EngineCreate.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/base/LevelName.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "game/player/PlayerManager.h"
#include "physics/PhysicsComp.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <zlib.h>

namespace {

const char* PlatformSuffix(int platform)
{
    return platform == 2 ? "x360" : platform == 3 ? "ps3" : "pc";
}

// A level or asset name as one file name: folder separators become '_'.
std::string FlatName(const char* name)
{
    std::string flat = name ? name : "";
    for (char& c : flat)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    return flat;
}

}  // namespace

namespace {

uint32_t EntityLoadGroups(const Morvek::Ren& ren, const MorvekEngine* engine)
{
    // Wanted wherever the player is: no group of its own, which stands for all.
    if (!ren.location || ren.location->sectors.ContainsReferenceSector() || Morvek::RenIsLocalPlayer(ren.id))
        return 0;
    if (engine && engine->IsCameraTrackedRen(ren.id))
        return 0;
    return uint32_t(ren.location->sectors.sectors);
}

}  // namespace

void MorvekMarkEffectAssets()
{
    AssetCatalogState* state = AssetCatalog::State();
    if (!state)
        return;
    // Effects go wherever the player goes: every group, like the entities that follow the player.
    std::vector<std::pair<uint32_t, uint32_t>> references;
    for (const uint32_t id : GetVisualEffectMgr()->prepared) {
        AssetCatalogItem* definition = AssetCatalog::FindAsset(id, ASSET_TYPE_VISUALFX, false);
        if (!definition)
            continue;
        AssetCatalog::SetItemGroups(state, 0, definition, nullptr, nullptr, definition->mName);
        references.clear();
        if (const void* assets = Morvek::fx::LockEffectDefinition(definition)) {
            Morvek::fx::Manager::ListEffectAssets(assets, references);
            AssetCatalog::UnlockAsset(definition);
        }
        for (const auto& [name, type] : references) {
            AssetCatalogItem* item = AssetCatalog::FindAsset(name, type, false);
            if (!item)
                continue;
            if (type == ASSET_TYPE_GTO_MODEL)
                AssetCatalog::SetItemGroups(state, 0, item, nullptr, nullptr, definition->mName);
            else
                AssetCatalog::SetItemGroups(state, 0, definition, item, nullptr, definition->mName);
        }
    }
}

void MorvekGroupLevelAssets(MorvekEngine* engine)
{
    if (!AssetCatalog::State())
        return;
    AssetCatalog::ClearLoadGroups();
    Morvek::RenTable& table = Morvek::GetRenTable();
    for (uint32_t slot = 0; table.records && slot < table.count; ++slot) {
        Morvek::Ren& ren = table.records[slot];
        if (Morvek::RenSlotIsLive(table, slot) && ren.display)
            ren.display->MarkLoadGroupAssets(EntityLoadGroups(ren, engine), Morvek::RenGetActorName(ren.id));
    }
    MorvekMarkEffectAssets();
}

bool MorvekBuildLevelPack(const char* packName, const char* root, const char* listFile, const char* outFile)
{
    std::string error;
    LevelPackWriter writer(packName ? packName : "");
    if (!AddLevelPackSources(root ? root : ".", listFile ? listFile : "", writer, error) ||
        !writer.WriteFile(outFile ? outFile : "", error)) {
        std::fprintf(stderr, "pack build of \"%s\": %s\n", packName ? packName : "", error.c_str());
        return false;
    }
    return true;
}

namespace {

// The level's scaled physics data for its pack: when this run made scaled
// bodies, the list of them and the level's binary cache beside its world
// file (an empty cache never replaces a list an earlier build wrote); then
// the scaled packfiles the list names that are missing or older than their
// source.
void WriteScaledPhysicsData(const std::string& name, const char* level)
{
    if (Morvek::PhysicsComp::ScaledBodyCacheSize() != 0) {
        const AssetCatalogItem* world =
            level && *level ? AssetCatalog::FindItem(NameCrc(level), ASSET_TYPE_WORLD) : nullptr;
        const std::string worldFile = world && world->mName ? world->mName : name + ".world.xml";
        if (!Morvek::PhysicsComp::WriteScaledPhysicsList(name.c_str(), worldFile.c_str()))
            std::fprintf(stderr, "cargo-data build of \"%s\": its scaled physics list could not be written\n",
                         name.c_str());
    }
    Morvek::PhysicsComp::LoadScaledPhysicsList(name.c_str());
}

} // namespace

std::string MorvekToolStartLevel(MorvekEngine* engine, const Morvek::EngineStartupOptions& options, const char* level)
{
    const bool named = level && *level;
    const bool toolMode = options.packBuildMode || options.cargoBuildMode || options.catalogBuildMode;
    if (engine)
        engine->wholeGame = !named && toolMode;
    if (!named && (options.cargoBuildMode || options.catalogBuildMode))
        return "gp";
    return named ? level : "";
}

std::string MorvekToolLevelName(const MorvekEngine* engine, const char* level)
{
    if (engine && engine->wholeGame)
        return "gp";
    return FlatName(level);
}

std::string MorvekCargoDataFile(const char* level)
{
    return std::string("LevelPacks/CargoData_") + (level ? level : "") + ".bin";
}

std::string MorvekCatalogDataFile(const char* level, int platform)
{
    return std::string("LevelPacks/") + (level ? level : "") + "_" + PlatformSuffix(platform) + ".assetlist";
}

std::string MorvekPackListFile(const char* level)
{
    return std::string("LevelPacks/") + (level ? level : "") + ".packlist";
}

void MorvekToolModesBeginWorldLoad(MorvekEngine* engine, const char* level)
{
    if (!engine || !engine->packBuildMode || !level || !*level)
        return;
    if (AssetCatalogState* catalog = AssetCatalog::State())
        CargoData::Init(catalog, FlatName(level).c_str());
}

void MorvekToolModesAfterWorldLoad(MorvekEngine* engine, const char* level)
{
    if (!engine || !(engine->cargoBuildMode || engine->catalogBuildMode))
        return;
    const std::string name = level && *level ? FlatName(level) : MorvekToolLevelName(engine, level);
    AssetCatalogState* catalog = AssetCatalog::State();
    if (engine->cargoBuildMode) {
        WriteScaledPhysicsData(name, level);
        // The cargo data opens and closes with the level's name, so a pack
        // made with it reads as consistent.
        if (catalog) {
            CargoData::Init(catalog, name.c_str());
            CargoData::WriteBlob(catalog, "CargoData::Final", uint32_t(name.size() + 1), name.c_str(), false);
        }
        if (!catalog || !std::filesystem::exists(MorvekCargoDataFile(name.c_str())))
            std::fprintf(stderr, "cargo-data build of \"%s\": %s could not be written\n", name.c_str(),
                         MorvekCargoDataFile(name.c_str()).c_str());
        MorvekExitProcess(0);
    }
    const std::string file = MorvekCatalogDataFile(name.c_str(), engine->targetPlatform);
    if (!AssetCatalog::WriteUsedAssetList(file.c_str()))
        std::fprintf(stderr, "catalog build of \"%s\": %s could not be written\n", name.c_str(), file.c_str());
    MorvekExitProcess(0);
}

void MorvekToolModesAfterFirstFrame(MorvekEngine* engine)
{
    if (!engine || !engine->packBuildMode)
        return;
    MorvekGroupLevelAssets(engine);
    const std::string name = MorvekToolLevelName(engine, MorvekGetCurrentLevelName());
    const std::string list = MorvekPackListFile(name.c_str());
    const std::string out = std::string("LevelPacks/") + name + "_" + PlatformSuffix(engine->targetPlatform) + ".lp";
    if (name.empty())
        std::fprintf(stderr, "pack build: no level was loaded\n");
    else if (!std::filesystem::exists(list))
        std::fprintf(stderr, "pack build of \"%s\": %s does not exist\n", name.c_str(), list.c_str());
    else
        MorvekBuildLevelPack(name.c_str(), ".", list.c_str(), out.c_str());
    MorvekExitProcess(0);
}

bool MorvekUnpackModelFile(const char* gzipFile, const char* targetFile)
{
    if (!gzipFile || !targetFile || !*targetFile)
        return false;
    std::ifstream in(gzipFile, std::ios::binary);
    if (!in)
        return false;
    const std::vector<unsigned char> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (packed.size() < 18 || packed[0] != 0x1F || packed[1] != 0x8B)
        return false;

    z_stream stream {};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    std::vector<unsigned char> unpacked;
    unsigned char chunk[65536];
    stream.next_in = const_cast<unsigned char*>(packed.data());
    stream.avail_in = uInt(packed.size());
    bool whole = false;
    for (;;) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;  // corrupt data, or the input ended inside a member
        unpacked.insert(unpacked.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0) {
                whole = true;
                break;
            }
            // Concatenated members unpack one after the other.
            if (inflateReset(&stream) != Z_OK)
                break;
        }
    }
    inflateEnd(&stream);
    if (!whole)
        return false;

    const std::string temporary = std::string(targetFile) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(unpacked.data()), std::streamsize(unpacked.size()));
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, targetFile, ec);
    if (ec)
        std::remove(temporary.c_str());
    return !ec;
}
