// Pool files read at world load: which lines name effects, includes read
// before the rest of the file (cycles cut), and the names' asset keys.
#include "fx/effects/EffectSystems.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Morvek::fx::Manager;
using Morvek::fx::StringToVfxName;
using Morvek::fx::StringToVfxpoolsName;

// Shared by the tests and RecordPreparation, a plain function with no other place to keep its
// results. The list outlives each test, so SetUp empties it.
std::vector<std::string>& Preparations()
{
    static std::vector<std::string> names;
    return names;
}

void RecordPreparation(const char* name) { Preparations().emplace_back(name); }

class EffectPoolFileTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        manager = GetVisualEffectMgr();
        manager->DestroyAllEffects();
        manager->preparedByName = RecordPreparation;
        Preparations().clear();
    }
    void TearDown() override
    {
        // The pools go before Shutdown because RemovePool finds their bytes through the catalog.
        manager->DestroyAllEffects();
        manager->preparedByName = nullptr;
        for (const uint32_t key : Pools())   // no unload handler here: the bytes are the test's own
            RemovePool(key);
        Pools().clear();
        AssetCatalog::Shutdown();
        CatalogTest::TearDown();
    }
    // A pool file in the catalog under its name's key.
    static void AddPool(const char* name, const std::string& text)
    {
        // One byte more than the text, for the closing null that c_str supplies; the size given to
        // the catalog leaves it out. "12" and its newline take 4 bytes and are registered as 3.
        auto* bytes = static_cast<char*>(jov_alloc(16, text.size() + 1, 14, "test", __FILE__, __LINE__));
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        const uint32_t key = StringToVfxpoolsName(name);
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, ASSET_TYPE_VISUALFX_POOL, 0, bytes, uint32_t(text.size())), nullptr);
        Pools().push_back(key);
    }
    static void RemovePool(uint32_t key)
    {
        // Pools may hold a key more than once: the first test adds "lines" ten times. The bytes
        // are freed when the item is found, and its pointer is cleared before the item is removed.
        if (AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_VISUALFX_POOL, false)) {
            jov_free(item->mData);
            item->mData = nullptr;
        }
        AssetCatalog::RemoveItem(key, ASSET_TYPE_VISUALFX_POOL);
    }
    static std::vector<uint32_t>& Pools()
    {
        static std::vector<uint32_t> pools;
        return pools;
    }
    Manager* manager = nullptr;
};

TEST_F(EffectPoolFileTest, OnlyEffectLinesAddNamesAndTheirKeysCarryTheExtension)
{
    struct Case {
        const char* line;
        std::vector<std::string> recorded;
    };
    // A leading word of digits is skipped and the next word is the name; what follows is ignored.
    // So the line with 007 gives flare, while "12" has no word left and gives nothing. The two
    // letters "ab" add nothing either.
    const Case cases[] = {
        {"12", {}},
        {"ab", {}},
        {"        ", {}},
        {"//include x", {}},
        {"// c", {}},
        {"include", {}},
        {"   12 impact_spark", {"impact_spark"}},
        {"smoke_small.vfx 3", {"smoke_small.vfx"}},
        {"\t007\tflare extra words", {"flare"}},
        {"no_such_effect_anywhere", {"no_such_effect_anywhere"}},
    };
    for (const Case& c : cases) {
        manager->DestroyAllEffects();
        Preparations().clear();
        RemovePool(StringToVfxpoolsName("lines"));
        AddPool("lines", std::string(c.line) + "\n");
        manager->ScanEffectPoolFile("lines", 0);
        EXPECT_EQ(Preparations(), c.recorded) << c.line;
        ASSERT_EQ(manager->pooledEffects.size(), c.recorded.size()) << c.line;
        for (const std::string& name : c.recorded) {
            const std::string withExtension = name.size() > 4 && name.substr(name.size() - 4) == ".vfx" ? name : name + ".vfx";
            // Checked first because operator[] below would insert a missing key.
            ASSERT_EQ(manager->pooledEffects.count(NameCrc(withExtension.c_str())), 1u) << c.line;
            EXPECT_EQ(manager->pooledEffects[NameCrc(withExtension.c_str())], 1u) << c.line;
        }
    }
}

TEST_F(EffectPoolFileTest, AnIncludeIsReadBeforeTheRestAndCyclesReadEachFileOnce)
{
    // weapons is read at the include line, so blade_glow comes first. Its own include of level is
    // cut, as level is already being read, and so is level's include of itself.
    AddPool("level", "include weapons\n// a comment\n   12 impact_spark\nsmoke_small.vfx 3\ninclude level\n");
    AddPool("weapons", "blade_glow\ninclude level\n");
    manager->ScanEffectPoolFile("level", 1);
    EXPECT_EQ(Preparations(), (std::vector<std::string>{"blade_glow", "impact_spark", "smoke_small.vfx"}));
    EXPECT_EQ(manager->pooledEffects.size(), 3u);

    // A -> B -> C -> A: each read once, in include order.
    Preparations().clear();
    // The includes go down to c before a name is taken, and c's include of a is cut, so the names
    // come out as the files are finished: c, b, a.
    AddPool("a", "include b\nfrom_a\n");
    AddPool("b", "include c\nfrom_b\n");
    AddPool("c", "include a\nfrom_c\n");
    manager->ScanEffectPoolFile("a", 0);
    EXPECT_EQ(Preparations(), (std::vector<std::string>{"from_c", "from_b", "from_a"}));
}

TEST_F(EffectPoolFileTest, AMissingOrEmptyFileAddsNothing)
{
    manager->ScanEffectPoolFile("nowhere", 0);
    manager->ScanEffectPoolFile("", 0);
    manager->ScanEffectPoolFile(nullptr, 0);
    EXPECT_TRUE(Preparations().empty());
    EXPECT_TRUE(manager->pooledEffects.empty());
}

TEST_F(EffectPoolFileTest, LongLinesAreReadInPiecesAndLongNamesKeepTheirWholeKey)
{
    const std::string longName(1100, 'n');
    std::string text;
    for (const size_t length : {2047u, 2048u, 5000u})
        text += std::string(length, 'x') + "\n";
    text += longName + "\n";
    AddPool("long", text);
    manager->ScanEffectPoolFile("long", 0);
    // Every piece of a long line is a line of its own; nothing is read past the buffer.
    ASSERT_FALSE(Preparations().empty());
    EXPECT_EQ(Preparations().back(), longName);
    // The last entry is longName, checked above. Writing i + 1 < size avoids size() - 1, which
    // would wrap round on an empty list.
    for (size_t i = 0; i + 1 < Preparations().size(); ++i)
        EXPECT_LE(Preparations()[i].size(), 2047u);
    EXPECT_EQ(manager->pooledEffects.count(NameCrc((longName + ".vfx").c_str())), 1u);
}

TEST(EffectNameKeys, TheExtensionIsComparedInAnyCaseAndAppendedWhenMissing)
{
    EXPECT_EQ(StringToVfxName(nullptr), 0u);
    // A name that has the extension is hashed with the case it was written in. The last four
    // characters decide: fire.vfxx doesn't end in .vfx, so .vfx is added after it.
    EXPECT_EQ(StringToVfxName("Fire.VFX"), NameCrc("Fire.VFX"));
    EXPECT_EQ(StringToVfxName("Fire"), NameCrc("Fire.vfx"));
    EXPECT_EQ(StringToVfxName("fire.vfxx"), NameCrc("fire.vfxx.vfx"));
    EXPECT_EQ(StringToVfxpoolsName("master"), NameCrc("master.vfxpools"));
    EXPECT_EQ(StringToVfxpoolsName("master.VFXPOOLS"), NameCrc("master.VFXPOOLS"));
    // Names past any fixed buffer keep distinct keys.
    const std::string a(1100, 'a');
    // Equal to a in the first 1099 characters, so a key taken from a shortened copy would be the
    // same for both.
    const std::string b = a.substr(0, 1099) + "b";
    EXPECT_NE(StringToVfxName(a.c_str()), StringToVfxName(b.c_str()));
    EXPECT_EQ(StringToVfxName(a.c_str()), NameCrc((a + ".vfx").c_str()));
}

TEST(EffectNameKeys, IntegersAreDigitsOnly)
{
    // Empty text counts as an integer, a signed number does not. Spelling out the first std::pair
    // gives the list its element type, so the others can be bare braces.
    for (const auto& [text, integer] : {std::pair{"", true}, {"007", true}, {"12", true}, {"12a", false}, {"-3", false}})
        EXPECT_EQ(Manager::isInteger(text), integer) << text;
}

} // namespace
