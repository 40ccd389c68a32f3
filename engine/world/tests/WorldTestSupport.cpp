/*
 * Builds the small world that a test runs in, from schemas up to a loaded region. The test schemas
 * stay for the whole process and are guarded by statics, while entities, managers and side tables
 * are made and cleared around each test. A test describes its room as XML texts; these are written
 * to a pack and opened through the asset catalog, so loading takes the same path as packed data.
 * The shortest way in is a marker set, which gets a region wrapped around it before that region is
 * loaded by key. Names with a chosen CRC are worked out separately, for files whose element names
 * must hash to a given value.
 */
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/WorldSectors.h"
#include "game/schemas/SpawnerSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefUserData.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "fx/effects/VfxManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"

#include <cstring>
#include <set>
#include <string>

namespace WorldTest {

namespace {

// What the data's own schemas define for worlds: volume flags, sector
// volumes and the world's HDR attributes.
const char kDataSchemas[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_SECTOR_VOLUME" name="Sector Volume" class1="ATTRIB_CLASS_MARKER">
    <Bool name="sectorVol_active" value="0"/>
  </AttribGroup>
  <AttribGroup id="ATTRIB_GROUP_HDR" name="HDR" class1="ATTRIB_CLASS_WORLD">
    <Bool name="hdr_enabled" value="1"/>
    <Float name="hdr_exposure" value="-2"/>
  </AttribGroup>
</MorvekDefs>)";

// Boolean flags that RegisterSchemas links one schema at a time, after the attribute groups above
// have been read.
const char kUserData[] = R"(<DefUserDataSchema name="VolumeFlags">
  <Data name="Player" type="DT_BOOL" value="0"/>
  <Data name="NPC" type="DT_BOOL" value="0"/>
  <Data name="Prop" type="DT_BOOL" value="0"/>
</DefUserDataSchema>)";

} // namespace

void ReadSchemaText(const char* text, const char* name)
{
    XMLInput in;
    in.Open(text, std::strlen(text), name);
    uint32_t hash = 0;
    // An expectation rather than an assertion, so a schema that fails to read marks the test as
    // failed with the reader's own message and the setup goes on.
    EXPECT_TRUE(Def::ReadDefSchema(in, &hash, false)) << Def::DefSchemaLastError();
}

void ReadSchemaTextOnce(const char* text, const char* name)
{
    // Remembers the address of the text, not its content. Callers should pass constants: a buffer
    // refilled with another schema would be skipped, and equal text at two addresses is read
    // twice.
    static std::set<const char*> read;
    if (read.insert(text).second)
        ReadSchemaText(text, name);
}

namespace {

// A character an XML element name may hold whose folded value (less its
// 0x20 bit) is the given byte; 0 when there is none.
char XmlNameCharFoldingTo(uint8_t folded)
{
    // Tries the byte itself, then with the 0x20 bit set: 0x41 gives 'A' at once, while 0x10 is no
    // name character and becomes 0x30, the digit '0'.
    for (const int c : {int(folded), folded | 0x20}) {
        const bool name = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                          c == '_';
        if (name)
            return char(c);
    }
    return 0;
}

} // namespace

std::string NameWithCrc(const std::string& stem, uint32_t crc)
{
    // The name CRC is a reflected CRC-32 without inversions over the
    // characters less their 0x20 bit: each step's table entry is known from
    // the top byte of the state it must reach, so the last four steps can be
    // walked back from the wanted value and the bytes read off going forward.
    // A counter is tried until all four bytes can be written as characters
    // of an XML name, so that the name can stand as an element of a file.
    uint32_t table[256];
    uint8_t byTopByte[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
        byTopByte[c >> 24] = uint8_t(i);  // the top bytes of the table are all different
    }
    for (int attempt = 0; attempt < (1 << 16); ++attempt) {
        std::string name = stem + std::to_string(attempt);
        uint32_t state = NameCrc(name.c_str());
        uint8_t entry[4];
        uint32_t wanted = crc;
        // A step shifts the state down by 8 bits, so the top byte of its result comes from the
        // table entry alone and identifies it. Undoing the step leaves the low byte unknown, as 0.
        // The known bits shrink from 32 to 24, 16 and 8, which is just enough for the top byte to
        // be right in all four rounds.
        for (int k = 3; k >= 0; --k) {
            entry[k] = byTopByte[wanted >> 24];
            wanted = (wanted ^ table[entry[k]]) << 8;
        }
        bool usable = true;
        for (int k = 0; k < 4 && usable; ++k) {
            // The table index is the low byte of the state XOR the character, so XOR with the
            // wanted index gives the character needed.
            const char c = XmlNameCharFoldingTo(uint8_t(state ^ entry[k]));
            usable = c != 0;
            name += c;
            state = (state >> 8) ^ table[entry[k]];
        }
        // The full check is needed: a required byte with the 0x20 bit set cannot come from a
        // folded character. For 0x30 the helper returns '0', which hashes as 0x10, so such a name
        // fails here and the next counter is tried.
        if (usable && NameCrc(name.c_str()) == crc)
            return name;
    }
    // An empty string means that none of the 65,536 counters gave a usable name.
    return {};
}

// Runs its body once per process, although each fixture's SetUp calls it; a second pass would read
// the same groups and link the same user data again.
void RegisterSchemas()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    MorvekRegisterDefTypes();
    ReadSchemaText(kDataSchemas, "world test schemas");
    for (Def::DefUserDataSchema* s = Def::ParseUserDataSchemas("world test", kUserData); s;) {
        // Read before Link is given the node, so the walk does not depend on what linking does to
        // the pointer.
        Def::DefUserDataSchema* next = s->next;
        Def::DynamicDefUserData::Link(s);
        s = next;
    }
}

void RegisterMoveSetSchema()
{
    RegisterSchemaMoveset();
    const DEF_ASSET* record = FindDefAsset(uint32_t(ASSET_TYPE_MOVESET));
    // Fills in the definition type only where there is no record or its type is still 0, so a type
    // that is already set stays as it is.
    if (!record || record->mDefType == 0)
        SetBuiltinAssetDefinitionType(uint32_t(ASSET_TYPE_MOVESET), Def::DefTypeFromName("DT_MOVE_SET"));
}

void UseCollisionWorld(MorvekPhysicsWorld_Havok* world)
{
    // With a null world the hooks stay empty, so the same call also undoes an earlier one. The
    // world is only pointed to and never deleted here, so the caller keeps it alive while it is in
    // use.
    CollisionSystem::Hooks hooks;
    if (world) {
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* entity) {
            return entity ? Morvek::RenGetRecord(entity->owner) : nullptr;
        };
        hooks.renOfHandle = [](uint32_t ren) { return Morvek::RenGetRecord(ren); };
    }
    CollisionSystem::SetHooks(hooks);
    CollisionSystem::SetWorld(world);
}

void WorldFixture::SetUp()
{
    CatalogTest::SetUp();
    RegisterSchemas();
    EngineSchemaSteps steps;
    steps.mGameLayer = [] {  // the game's step brings the effect and spawn markers
        RegisterSchemaCharcterVfx();
        Morvek::RegisterSpawnerSchema();
    };
    RegisterEngineSchemas(steps);
    // The table size is taken from the fixture's member at this moment, so a test class that wants
    // the large table has to set it before this SetUp runs.
    Morvek::RenInitTable(largeRenTable);
    Morvek::gpLocationManager = new Morvek::LocationManager;
    Morvek::gpVolumeManager = new Morvek::VolumeManager;
    Morvek::gpAttachmentManager = new Morvek::AttachmentManager;
    Morvek::gpAttacheeManager = new Morvek::AttacheeManager;
    Morvek::gpVfxManager = new Morvek::VfxManager;
    Morvek::gpLightManager = new Morvek::LightManager;
    gpMorvekEngine = new MorvekEngine;
    Morvek::ResetMarkerCreators();
    Morvek::WorldSectors::GetObserver() = {};
}

void WorldFixture::TearDown()
{
    // Pending relationships and side tables are dropped first, then the entities are destroyed
    // while their managers still exist. The entity table and the path table go only after the last
    // manager.
    Morvek::DestroyPendingRelationships();
    Morvek::GetEntityKindTable().clear();
    Morvek::GetSectorVolumeIndexMap().clear();
    Morvek::GetOverrideStore().clear();
    Morvek::ResetMarkerCreators();
    Morvek::WorldSectors::GetObserver() = {};
    Morvek::RenDestroyAll(false);
    Morvek::ResetSectors();
    delete gpMorvekEngine;
    gpMorvekEngine = nullptr;
    delete Morvek::gpLightManager;
    Morvek::gpLightManager = nullptr;
    delete Morvek::gpVfxManager;
    Morvek::gpVfxManager = nullptr;
    delete Morvek::gpAttachmentManager;
    Morvek::gpAttachmentManager = nullptr;
    delete Morvek::gpAttacheeManager;
    Morvek::gpAttacheeManager = nullptr;
    delete Morvek::gpVolumeManager;
    Morvek::gpVolumeManager = nullptr;
    delete Morvek::gpLocationManager;
    Morvek::gpLocationManager = nullptr;
    Morvek::RenDisposeTable();
    Morvek::GetPathTable().Clear();
    CatalogTest::TearDown();
}

void WorldFixture::OpenRoom(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<LevelPackAsset> assets;
    for (const auto& [path, xml] : files) {
        const int64_t type = GetAssetTypeFromName(path.c_str());
        // The type comes from the file's name, and a negative value means that the name is not
        // recognised. A failed assertion leaves only this function, not the test that called it.
        ASSERT_GE(type, 0) << path;
        assets.push_back(Asset(path, uint32_t(type), xml));
    }
    WritePack("room", assets);
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
}

// The file list is taken by value, so the marker set and region added here do not show up in the
// caller's list.
void WorldFixture::LoadMainSet(const WorldWriter::MarkerSet& set, std::vector<std::pair<std::string, std::string>> files)
{
    WorldWriter::Region region;
    // This path has to match the one the marker set is stored under below, because the region
    // refers to its set by path.
    region.markerSets.push_back(WorldWriter::Placement{"main", "Plenk/Levels/room/main.markerset.xml", {}, {}});
    files.emplace_back("Plenk/Levels/room/main.markerset.xml", WorldWriter::MarkerSetXml(set));
    files.emplace_back("Plenk/Levels/room/r.region.xml", WorldWriter::RegionXml(region));
    OpenRoom(files);
    RegionSpec regionRecord{};
    // The record's field is a plain char pointer; the cast lends it a string literal, which must
    // not be written through.
    regionRecord.mRegionName = const_cast<char*>("r");
    regionRecord.mkeyRegion = Key("Plenk/Levels/room/r.region.xml");
    Morvek::LoadRegion(regionRecord);
}

uint32_t WorldFixture::Key(const std::string& path)
{
    return AssetCatalog::AssetNameCrc(path.c_str(), false);
}

Morvek::Ren* WorldFixture::Find(const char* path)
{
    return Morvek::RenFind(path, 0, true);
}

Morvek::RenID WorldFixture::MakeAt(const char* name, const VintraMath::Vec4& at)
{
    Morvek::Ren* ren = Morvek::RenCreate(name, 0);
    // The location component is made before the position is set, so that there is somewhere to
    // store it.
    Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
    Morvek::RenRecordSetPosition(ren, at);
    return ren->renID;
}

VintraMath::Vec4 WorldFixture::PositionOf(const Morvek::Ren* ren)
{
    const VintraMath::Vec4* p = Morvek::RenRecordGetPosition(ren);
    // NaN compares unequal to everything, itself included, so an entity without a position fails a
    // comparison instead of passing as one at the origin.
    return p ? *p : VintraMath::Vec4(NAN, NAN, NAN);
}

} // namespace WorldTest
