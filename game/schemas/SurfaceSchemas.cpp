// Registration of the game's surface enumerations: the collision materials
// that bodies, actors and the collision tagger's matrices name, and the shoe
// types a walker's footsteps are heard through. Both maps are named in the
// engine's schemas and bound to these tables once they are registered.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "game/schemas/GameSchemas.h"

#include <array>
#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// Every material but "Default" (0) is stored as the name CRC of its name.
constexpr const char* kMaterialNames[] = {
    "Default",       "Concrete",       "Glass",          "Water",          "Mud",            "Dirt",
    "Sand",          "Grass",          "Wood",           "Metal_Grate",    "Metal_Solid",    "Pipe",
    "Rubber_And_Plant", "Glaive",      "Stone",          "Marble",         "Brick",          "Tile",
    "Gravel",        "Snow",           "Ice",            "Carpet",         "Cloth",          "Leather",
    "Flesh",         "Bone",           "Armor",          "Plastic",        "Paper",          "Cardboard",
    "Ceramic",       "Crystal",        "Wood_Hollow",    "Wood_Plank",     "Metal_Sheet",    "Metal_Pole",
    "Metal_Chain",   "Metal_Barrel",   "Glass_Window",   "Glass_Bottle",   "Water_Shallow",  "Water_Deep",
    "Foliage",       "Bush",           "Tree",           "Rock",           "Rubble",         "Asphalt",
    "Plaster",       "Drywall",        "Rope",           "Canvas",         "Hay",            "Ash",
    "Energy",        "Invisible",
};
static_assert(std::size(kMaterialNames) == 56);

// Shoe types: the name CRC of each name.
constexpr const char* kShoeNames[] = {
    "Orsek_Male",     "Orsek_Female",   "Barefoot",       "Boot_Heavy",     "Boot_Light",     "Sandal",
    "Sneaker",        "Heel",           "Slipper",        "Armored_Heavy",  "Armored_Light",  "Claw_Small",
    "Claw_Large",     "Hoof",           "Paw_Small",      "Paw_Large",      "Robot_Small",    "Robot_Large",
    "Brute",          "Brawler",        "Grenadier",      "Willomy",        "Uber",           "Soldier",
    "Civilian_Male",  "Civilian_Female", "Child",         "None",
};
static_assert(std::size(kShoeNames) == 28);

template <size_t N>
struct NamedCrcMap {
    std::array<SymbolMap, N + 1> entries{};

    NamedCrcMap(const char* const (&names)[N], bool defaultIsZero)
    {
        for (size_t i = 0; i < N; ++i) {
            const bool zero = defaultIsZero && i == 0;
            entries[i] = {zero ? 0 : int32_t(NameCrc(names[i])), names[i], names[i]};
        }
        entries[N] = {0, nullptr, nullptr};
    }
};

void RegisterMap(const char* enumName, const SymbolMap* map)
{
    const DefSchemaSymbols symbols[] = {{enumName, map}, {nullptr, nullptr}};
    DefGeneratedSchema schema;
    schema.mSymbols = symbols;
    RegisterGeneratedSchema(schema);
}

} // namespace

void RegisterCollisionMaterialSchema()
{
    static const NamedCrcMap<std::size(kMaterialNames)> materials(kMaterialNames, true);
    RegisterMap("CollisionMaterial", materials.entries.data());
}

void RegisterShoeTypeSchema()
{
    static const NamedCrcMap<std::size(kShoeNames)> shoes(kShoeNames, false);
    RegisterMap("ShoeType", shoes.entries.data());
}

} // namespace Morvek
