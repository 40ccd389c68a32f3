// World tests: a temporary data root whose level pack holds a world written
// by the world writer, the engine's definition types and data schemas
// (volume flags, sector volumes, HDR), and the managers population uses.
#pragma once

#include "engine/entity/Ren.h"
#include "tests/support/WorldWriter.h"

#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include <string>
#include <utility>
#include <vector>

class MorvekPhysicsWorld_Havok;

namespace WorldTest {

// Casts ask the world and find the Rens that own its bodies; null lets both go.
void UseCollisionWorld(MorvekPhysicsWorld_Havok* world);

// Registers the engine's definition types and the test's data schemas, once per process.
void RegisterSchemas();
void ReadSchemaText(const char* text, const char* name);  // a data schema of a test
void ReadSchemaTextOnce(const char* text, const char* name);  // the same, once per process for each text
// The game layer's move-set definitions. The asset registry may be full by
// the time they come, so the built-in move-set record is pointed at their type.
void RegisterMoveSetSchema();
// A name whose name CRC is the given value: the stem, a counter and four
// characters chosen for it, all fit for an XML element name. Data schemas name some attributes only by CRC; tests
// register such attributes under a name like this. Empty when none is found.
std::string NameWithCrc(const std::string& stem, uint32_t crc);

class WorldFixture : public CatalogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the level pack "room" from (path, XML) pairs and opens it.
    void OpenRoom(const std::vector<std::pair<std::string, std::string>>& files);
    // Loads region "r" holding the marker set "main", with any further files in the pack.
    void LoadMainSet(const WorldWriter::MarkerSet& set, std::vector<std::pair<std::string, std::string>> files = {});
    static uint32_t Key(const std::string& path);  // the asset key of a path
    static Morvek::Ren* Find(const char* path);     // an entity by its full path
    static Morvek::RenID MakeAt(const char* name, const VintraMath::Vec4& at);   // an entity with a location there
    static VintraMath::Vec4 PositionOf(const Morvek::Ren* ren);

    bool largeRenTable = false;   // the tools' entity table, for crowds past the game's
};

} // namespace WorldTest
