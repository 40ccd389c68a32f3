// The game's visual-script tables: their shape and export, the queries and
// blocks on the real social system and spawner waves, and every function fed
// arguments of every awkward kind.
#include "game/mcguffin/McGuffinLibrary.h"

#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

const McGuffinBlockEntry* Entry(std::span<const McGuffinBlockEntry> table, const char* name)
{
    for (const McGuffinBlockEntry& e : table)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// Calls a table function with the given cells (set by the caller); the result.
struct Call {
    explicit Call(std::span<const McGuffinBlockEntry> table, const char* name) : entry(Entry(table, name))
    {
        if (entry)
            cells = std::vector<McGuffinValue>(std::strlen(entry->params));
    }
    McGuffinValue& Run(McGuffinScriptSlot& slot)
    {
        if (entry && entry->function)
            entry->function(int(cells.size()), slot, cells.data(), result);
        return result;
    }
    const McGuffinBlockEntry* entry;
    std::vector<McGuffinValue> cells;
    McGuffinValue result;
};

TEST(McGuffinTables, HoldEveryNamedFunctionOnceWithParameterTypesTheRuntimeKnows)
{
    EXPECT_EQ(McGuffinBlockTable().size(), 181u);
    EXPECT_EQ(McGuffinEndBlockTable().size(), 1u);
    EXPECT_EQ(McGuffinQueryTable().size(), 24u);
    for (auto table : {McGuffinBlockTable(), McGuffinEndBlockTable(), McGuffinQueryTable()}) {
        std::set<std::string> names;
        for (const McGuffinBlockEntry& e : table) {
            EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
            EXPECT_EQ(std::strspn(e.params, "abdefirsuABDEFIRSU"), std::strlen(e.params)) << e.name;
        }
    }
    for (const McGuffinBlockEntry& q : McGuffinQueryTable())
        EXPECT_NE(std::strchr("bifr", q.returnType), nullptr) << q.name;
    EXPECT_NE(Entry(McGuffinBlockTable(), "ClothSetVurorOutWrongSideMode"), nullptr);
    EXPECT_EQ(std::strlen(Entry(McGuffinBlockTable(), "SpawnWave")->params), 26u);
}

TEST(McGuffinTables, TheDocumentationListsEveryTableLineByLineWithTheKeptOddities)
{
    InstallMcGuffinLibrary();
    const std::string path = (std::filesystem::temp_directory_path() / "mcguffin-blocks.txt").string();
    ASSERT_TRUE(McGuffinSystem::WriteBlockDocumentation(path.c_str()));
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 1u + 181u + 1u + 24u);
    EXPECT_EQ(lines[0], "Version: 2,");
    EXPECT_EQ(lines[1].rfind("Func: CameraShake, Block Name: \"Do Camera Shake\", Params: ff, Return: (null)", 0), 0u);
    EXPECT_EQ(lines[182].rfind("Func: Restart, End Block Name: \"Restart Script\"", 0), 0u);
    EXPECT_EQ(lines[183].rfind("Func: EqualBool, Query Name: \"Equal Bool\", Params: bb, Return: b,", 0), 0u);
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    EXPECT_NE(all.find("Func: IsAlive, Query Name: \"Is Alive\", Params: r, Return: b, Markup: \"\", Palette: \"ren\", "
                       "Doc: \"true for a Ren at health 0 or below"),
              std::string::npos);
    EXPECT_NE(all.find("Func: EqualString, Query Name: \"Equal String\", Params: dd"), std::string::npos);
    EXPECT_FALSE(McGuffinSystem::WriteBlockDocumentation("/no/such/folder/blocks.txt"));
    McGuffinSystem::InstallLibrary(McGuffinLibrary{});
}

class McGuffinGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RenInitTable(false);
        MorvekResetEngineTime();
        gpLocationManager = new LocationManager;
        gpSocialManager = &social;
        gpSpawnerManager = &spawners;
        InstallMcGuffinLibrary();
        gpMcGuffinSystem = &runtime;
    }
    void TearDown() override
    {
        gpMcGuffinSystem = nullptr;
        McGuffinSystem::InstallLibrary(McGuffinLibrary{});
        gpSpawnerManager = nullptr;
        gpSocialManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        MorvekResetEngineTime();
        RenDisposeTable();
    }
    RenID Make(const char* name, const char* faction)
    {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        social.CreateSocialComp(ren->renID, eTargetPriorityEnemy, NameCrc(faction), faction);
        social.InitSocialComp(ren->renID);
        social.GetSocialComp(ren->renID)->socialFlags = eSocialFlagsEnemy;
        return ren->renID;
    }

    McGuffinSystem runtime;
    SocialManager social;
    SpawnerManager spawners;
    McGuffinScriptSlot slot;
};

TEST_F(McGuffinGameTest, WaveQueriesGiveFractionsAndMakeAnUnknownWaveCountOne)
{
    const uint32_t wave = NameCrc("north");
    for (int i = 0; i < 10; ++i)
        spawners.OnWaveAISpawned(wave);
    for (int i = 0; i < 5; ++i)
        spawners.OnWaveAIGone(wave, true);
    struct Case {
        const char* query;
        const char* wave;
        float expected;
    } cases[] = {
        {"DeadWavePct", "north", 0.5f}, {"LiveWavePct", "north", 0.5f}, {"WavePop", "north", 10},
        {"DeadWavePop", "north", 5},    {"LiveWavePop", "north", 5},    {"DeadWavePct", "south", 0},
        {"WavePop", "south", 1},        {"DeadWavePct", "", 0},         {"WavePop", "", 0},
    };
    for (const Case& c : cases) {
        Call call(McGuffinQueryTable(), c.query);
        call.cells[0].SetString(c.wave);
        const McGuffinValue& r = call.Run(slot);
        const float value = r.Kind() == kMcGuffinFloat ? r.Float() : float(r.Int());
        EXPECT_EQ(value, c.expected) << c.query << " " << c.wave;
    }
}

TEST_F(McGuffinGameTest, FactionBlocksSetBothDirectionsAndKeepIndicesInRange)
{
    const RenID a = Make("a", "Kestrine"), b = Make("b", "Vandal");
    Call state(McGuffinBlockTable(), "SetFactionState");
    state.cells[0].SetString("Kestrine");
    state.cells[1].SetString("Vandal");
    state.cells[2].SetString("Bandits");  // no such state: nothing changes
    const int before = social.GetRelation(a, b);
    state.Run(slot);
    EXPECT_EQ(social.GetRelation(a, b), before);
    state.cells[2].SetString("Enemies");
    state.Run(slot);
    EXPECT_EQ(social.GetRelation(a, b), 4);
    EXPECT_EQ(social.GetRelation(b, a), 4);

    Call id(McGuffinBlockTable(), "SetRenFactionId");
    Call get(McGuffinQueryTable(), "GetRenFactionId");
    const int32_t original = social.GetSocialComp(a)->faction;
    for (int32_t refused : {16, -1, 1000000})
    {
        id.cells[0].SetRen(a);
        id.cells[1].SetInt(refused);
        id.Run(slot);
        get.cells[0].SetRen(a);
        EXPECT_EQ(get.Run(slot).Int(), original) << refused;
    }
    id.cells[1].SetInt(15);
    id.Run(slot);
    EXPECT_EQ(get.Run(slot).Int(), 15);
}

TEST_F(McGuffinGameTest, WorldScriptsOwnNothingAndWaitReleasesOnTrue)
{
    Call owner(McGuffinQueryTable(), "GetOwner");
    EXPECT_EQ(owner.Run(slot).Kind(), kMcGuffinRenID);
    EXPECT_EQ(owner.Run(slot).Word(), 0u);
    Call move(McGuffinBlockTable(), "OrientRen");
    move.cells[0].SetFloat(90.0f);
    move.Run(slot);  // me 0: nothing, no crash
    Call wait(McGuffinBlockTable(), "Wait");
    wait.cells[0].SetBool(false);
    wait.Run(slot);
    EXPECT_TRUE(slot.hold);
    wait.cells[0].SetBool(true);
    wait.Run(slot);
    EXPECT_FALSE(slot.hold);
    Call player(McGuffinQueryTable(), "GetPlayer");
    for (int number : {0, 1, 4}) {
        player.cells[0].SetInt(number);
        EXPECT_EQ(player.Run(slot).Word(), 0u) << "no player manager: " << number;
    }
}

// Every function, each argument of its type set to awkward values in turn:
// nothing crashes (the sanitizer builds check the memory).
TEST_F(McGuffinGameTest, EveryFunctionTakesAwkwardArgumentsWithoutHarm)
{
    const RenID someone = Make("someone", "Kestrine");
    const auto fill = [&](McGuffinValue& cell, char type, int variant) {
        switch (std::tolower(static_cast<unsigned char>(type))) {
        case 'f': {
            const float values[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                                    std::numeric_limits<float>::infinity(), -5.0f};
            cell.SetFloat(values[variant % 5]);
            break;
        }
        case 'i': case 'u': {
            const int32_t values[] = {INT32_MIN, INT32_MAX, -1, 0, 100};
            cell.SetInt(values[variant % 5]);
            break;
        }
        case 'r': {
            const RenID values[] = {0, 0xFFFF1234u, someone, 0, someone};
            if (variant % 2)
                cell.SetString(variant % 4 == 1 ? "player" : "nobody");
            else
                cell.SetRen(values[variant % 5]);
            break;
        }
        case 'b': cell.SetBool(variant % 2 != 0); break;
        case 'a': cell.SetAsset(variant % 2 ? 0xDEADBEEFu : 0); break;
        case 'd': cell.SetDynamicString(variant % 2 ? "x" : ""); break;
        default: cell.SetString(variant % 2 ? "no'such\"name\\" : ""); break;
        }
    };
    for (auto table : {McGuffinBlockTable(), McGuffinEndBlockTable(), McGuffinQueryTable()})
        for (const McGuffinBlockEntry& e : table)
            for (int variant = 0; variant < 5; ++variant) {
                Call call(table, e.name);
                for (size_t i = 0; i < call.cells.size(); ++i)
                    fill(call.cells[i], e.params[i], variant + int(i));
                McGuffinScriptSlot scratch;
                scratch.me = variant % 2 ? someone : 0;
                scratch.temporary = true;
                call.Run(scratch);
            }
    SUCCEED();
}

} // namespace
