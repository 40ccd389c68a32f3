// The destruction sound table over a ".DMMSoundtable.xml" of the test's level
// pack: the collision set of a pair of materials and its wildcard
// fall-backs, the speed, size and count slots, buckets that take the sound
// heard least recently, fracture and bending buckets, and the unload.
#include "simulation/destruction/DMMSoundTable.h"

#include "engine/root/AudioStartup.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include "tests/support/CueWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Pixelux::CSound;
using Pixelux::SoundTable;
using VintraMath::Vec4;

float gTableClock = 0.0f;
std::vector<uint32_t> gPreloaded;

std::string Tag(const std::string& name, const std::string& value)
{
    return value.empty() ? "" : "<" + name + ">" + value + "</" + name + ">";
}
std::string CuePath(const std::string& name) { return "Sounds/" + name + ".cue.xml"; }

std::string CollisionRow(const std::string& a, const std::string& b, const std::string& speed, const std::string& size,
                         const std::string& quantity, const std::string& cue, const std::string& bucket = "")
{
    return "<E>" + Tag("mMaterial1", a) + Tag("mMaterial2", b) + Tag("mSpeed", speed) + Tag("mSize", size) +
           Tag("mQuantity", quantity) + Tag("mBucket", bucket) + Tag("mSoundAsset", cue.empty() ? "" : CuePath(cue)) +
           "</E>";
}
std::string BucketRow(const std::string& name, const std::vector<std::string>& cues)
{
    std::string sounds;
    for (const std::string& cue : cues)
        sounds += "<E>" + CuePath(cue) + "</E>";
    return "<E>" + Tag("mName", name) + "<mSoundAsset>" + sounds + "</mSoundAsset></E>";
}
std::string MaterialRow(const std::string& material, const std::string& field, const std::string& value,
                        const std::string& bucket)
{
    return "<E>" + Tag("mMaterial", material) + Tag(field, value) + Tag("mBucket", bucket) + "</E>";
}

std::string Table(const std::string& buckets, const std::string& collisions, const std::string& fractures = "",
                  const std::string& bendings = "")
{
    return "<SoundTable><mBucket>" + buckets + "</mBucket><mCollisionSound>" + collisions +
           "</mCollisionSound><mFractureSound>" + fractures + "</mFractureSound><mBendingSound>" + bendings +
           "</mBendingSound></SoundTable>";
}

class SoundTableTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        ASSERT_EQ(Morvek::StartAudioLibrary("", "en", 0, true), 0);
        gTableClock = 100.0f;
        gPreloaded.clear();
        Pixelux::GetSoundTableServices().gameTime = [] { return gTableClock; };
        Pixelux::GetSoundTableServices().preloadCue = [](uint32_t cue) { gPreloaded.push_back(cue); };
    }
    void TearDown() override
    {
        table.Unload();
        CSound::FreeAllSounds();
        Pixelux::GetSoundTableServices() = {};
        Morvek::TonvelShutdown();
        WorldFixture::TearDown();
    }
    // Opens the room with the table and a cue of the seconds for each name.
    void Open(const std::string& xml, const std::vector<std::string>& cues, float seconds = 60.0f)
    {
        std::vector<std::pair<std::string, std::string>> files = {{"table.DMMSoundtable.xml", xml}};
        for (const std::string& cue : cues)
            files.emplace_back(CuePath(cue), CueWrite::Text(CueWrite::Plain2D(seconds)));
        OpenRoom(files);
        ASSERT_TRUE(table.Load("table.DMMSoundtable.xml"));
    }
    static uint32_t Cue(const std::string& name) { return Key(CuePath(name)); }
    static uint32_t Asset(const CSound* sound) { return sound ? sound->asset : 0; }

    SoundTable table;
};

TEST_F(SoundTableTest, APairUsesItsOwnSetElseTheWildcardSetOfEitherMaterialElseTheWildcardPair)
{
    Open(Table("", CollisionRow("wood", "metal", "*", "*", "*", "wm") + CollisionRow("*", "metal", "*", "*", "*", "am") +
                       CollisionRow("*", "*", "*", "*", "*", "aa")),
         {"wm", "am", "aa"});
    struct Case {
        const char* a;
        const char* b;
        const char* cue;
    };
    const Case cases[] = {{"wood", "metal", "wm"}, {"metal", "wood", "wm"}, {"stone", "metal", "am"},
                          {"metal", "stone", "am"}, {"stone", "glass", "aa"}, {"wood", "wood", "aa"}};
    for (const Case& c : cases) {
        SoundTable::CollisionSet* set = table.FindCollisionSet(NameCrc(c.a), NameCrc(c.b));
        ASSERT_NE(set, nullptr) << c.a << " on " << c.b;
        gTableClock += 2.0f;
        // A "*" quantity is heard for one piece as for many.
        EXPECT_EQ(Asset(set->GetSound(5.0f, 1.0f, 1)), Cue(c.cue)) << c.a << " on " << c.b;
        gTableClock += 2.0f;
        EXPECT_EQ(Asset(set->GetSound(20.0f, 20.0f, 30)), Cue(c.cue)) << c.a << " on " << c.b;
    }
    EXPECT_EQ(gPreloaded, (std::vector<uint32_t>{Cue("wm"), Cue("am"), Cue("aa")}));
}

TEST_F(SoundTableTest, WithoutAWildcardPairAnUnknownPairHasNoSetAndPlaysNothing)
{
    Open(Table("", CollisionRow("wood", "metal", "*", "*", "*", "wm")), {"wm"});
    EXPECT_EQ(table.FindCollisionSet(NameCrc("stone"), NameCrc("glass")), nullptr);
    EXPECT_FALSE(table.PlayCollisionSound(NameCrc("stone"), NameCrc("glass"), 20.0f, 1.0f, 1, Vec4(0, 0, 0)));
    EXPECT_TRUE(table.PlayCollisionSound(NameCrc("metal"), NameCrc("wood"), 20.0f, 1.0f, 1, Vec4(0, 0, 0)));
}

TEST_F(SoundTableTest, SpeedSizeAndCountPickTheSlotWithTheDefaultCutoffs)
{
    std::string rows;
    std::vector<std::string> cues;
    for (const char* speed : {"slow", "fast"})
        for (const char* size : {"small", "large"})
            for (const char* quantity : {"one", "few", "many"}) {
                const std::string cue = std::string(speed) + "_" + size + "_" + quantity;
                rows += CollisionRow("*", "*", speed, size, quantity, cue);
                cues.push_back(cue);
            }
    Open(Table("", rows), cues);
    SoundTable::CollisionSet* set = table.FindCollisionSet(NameCrc("wood"), NameCrc("stone"));
    ASSERT_NE(set, nullptr);
    struct Case {
        float speed, size;
        int count;
        const char* cue;   // empty: nothing
    };
    const Case cases[] = {
        {4.9f, 1.0f, 1, ""},         {5.0f, 1.0f, 1, "slow_small_one"}, {9.99f, 1.0f, 1, "slow_small_one"},
        {10.0f, 1.0f, 1, "fast_small_one"}, {5.0f, 9.99f, 1, "slow_small_one"}, {5.0f, 10.0f, 1, "slow_large_one"},
        {5.0f, 1.0f, 2, "slow_small_few"},  {5.0f, 1.0f, 9, "slow_small_few"},  {5.0f, 1.0f, 10, "slow_small_many"},
        {12.0f, 12.0f, 40, "fast_large_many"},
    };
    for (const Case& c : cases) {
        gTableClock += 2.0f;
        const CSound* sound = set->GetSound(c.speed, c.size, c.count);
        EXPECT_EQ(Asset(sound), c.cue[0] ? Cue(c.cue) : 0u) << c.speed << " " << c.size << " " << c.count;
    }
}

TEST_F(SoundTableTest, ABucketPlaysEachSoundOnceThenRestsASecondAndNeverRestartsALiveCue)
{
    Open(Table(BucketRow("crash", {"c1", "c2", "c3"}), CollisionRow("*", "*", "*", "*", "*", "", "crash")),
         {"c1", "c2", "c3"});
    Pixelux::SoundBucket* bucket = table.NamedBucket(NameCrc("crash"));
    ASSERT_NE(bucket, nullptr);
    ASSERT_EQ(bucket->sounds.size(), 3u);
    SoundTable::CollisionSet* set = table.FindCollisionSet(NameCrc("a"), NameCrc("b"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Bucket(1, 1, 1), bucket);   // the named bucket stands in its slots

    // Three plays within a second: each sound once, then nothing.
    std::set<CSound*> heard;
    for (int i = 0; i < 3; ++i) {
        gTableClock += 0.2f;
        CSound* sound = bucket->GetSound();
        ASSERT_NE(sound, nullptr);
        heard.insert(sound);
        EXPECT_TRUE(SoundTable::PlaySound(sound, Vec4(0, 0, 0), 0.0f));
    }
    EXPECT_EQ(heard.size(), 3u);
    gTableClock += 0.3f;
    EXPECT_EQ(bucket->GetSound(), nullptr);
    // A second later the cues still play: none is started again.
    gTableClock += 5.0f;
    EXPECT_EQ(bucket->GetSound(), nullptr);
    // A stopped one is the only one to qualify.
    CSound* stopped = bucket->sounds[1];
    SoundTable::StopSound(stopped);
    EXPECT_EQ(stopped->cue, 0u);
    EXPECT_EQ(bucket->GetSound(), stopped);
    EXPECT_EQ(bucket->GetSound(), nullptr);
}

TEST_F(SoundTableTest, TheLeastRecentlyHeardSoundWinsOnceTheyHaveRested)
{
    Open(Table(BucketRow("crash", {"c1", "c2", "c3"}), ""), {"c1", "c2", "c3"});
    Pixelux::SoundBucket* bucket = table.NamedBucket(NameCrc("crash"));
    ASSERT_NE(bucket, nullptr);
    std::vector<CSound*> order;
    for (int i = 0; i < 3; ++i) {
        gTableClock += 1.5f;
        order.push_back(bucket->GetSound());   // not played: no cue lives
    }
    for (int i = 0; i < 3; ++i) {
        gTableClock += 1.5f;
        EXPECT_EQ(bucket->GetSound(), order[size_t(i)]) << i;
    }
}

TEST_F(SoundTableTest, FractureAndBendingBucketsByMaterial)
{
    Open(Table(BucketRow("few", {"f"}) + BucketRow("many", {"m"}) + BucketRow("single", {"s"}) +
                   BucketRow("creak", {"k"}) + BucketRow("ping", {"p"}),
               "",
               MaterialRow("glass", "mQuantity", "few", "few") + MaterialRow("glass", "mQuantity", "many", "many") +
                   MaterialRow("wood", "mQuantity", "one", "single") + MaterialRow("stone", "mQuantity", "*", "few") +
                   MaterialRow("metal", "mQuantity", "many", ""),
               MaterialRow("metal", "mBin", "loop", "creak") + MaterialRow("metal", "mBin", "sweet", "ping") +
                   MaterialRow("iron", "mBin", "*", "creak") + MaterialRow("tin", "mBin", "sweet", "ping")),
         {"f", "m", "s", "k", "p"});
    struct Case {
        const char* material;
        float amount;
        const char* cue;
    };
    const Case fractures[] = {{"glass", 2.5f, "f"}, {"glass", 3.0f, "m"}, {"wood", 1.0f, ""}, {"wood", 5.0f, ""},
                              {"stone", 1.0f, "f"}, {"stone", 9.0f, "f"},  {"metal", 9.0f, ""}, {"*", 1.0f, ""},
                              {"clay", 1.0f, ""}};
    for (const Case& c : fractures) {
        gTableClock += 2.0f;
        Pixelux::SoundBucket* from = nullptr;
        const CSound* sound = table.GetFractureSound(NameCrc(c.material), c.amount, &from);
        EXPECT_EQ(Asset(sound), c.cue[0] ? Cue(c.cue) : 0u) << c.material << " " << c.amount;
        EXPECT_EQ(from != nullptr, sound != nullptr);
    }

    gTableClock += 2.0f;
    SoundTable::BendingChoice metal = table.GetBendingSounds(NameCrc("metal"));
    EXPECT_EQ(Asset(metal.loop), Cue("k"));
    EXPECT_EQ(Asset(metal.sweet), Cue("p"));
    EXPECT_EQ(metal.loopBucket, table.NamedBucket(NameCrc("creak")));
    gTableClock += 2.0f;
    EXPECT_EQ(Asset(table.GetBendingSounds(NameCrc("iron")).loop), Cue("k"));   // bin "*" is the loop
    gTableClock += 2.0f;
    const SoundTable::BendingChoice tin = table.GetBendingSounds(NameCrc("tin"));   // no loop: nothing at all
    EXPECT_EQ(tin.loop, nullptr);
    EXPECT_EQ(tin.sweet, nullptr);
    EXPECT_EQ(Asset(table.GetSweetBendingSound(NameCrc("tin"))), Cue("p"));
}

TEST_F(SoundTableTest, UnloadEmptiesTheTableAndReleasesTheAssetLock)
{
    Open(Table(BucketRow("crash", {"c1"}), CollisionRow("wood", "metal", "*", "*", "*", "", "crash") +
                                               CollisionRow("*", "*", "slow", "*", "one", "c1")),
         {"c1"});
    const AssetCatalogItem* item =
        AssetCatalog::FindItem(Key("table.DMMSoundtable.xml"), ASSET_TYPE_DMM_SOUNDTABLE);
    ASSERT_NE(item, nullptr);
    const int32_t locked = item->mLockCount.load();
    EXPECT_GE(locked, 1);
    table.Unload();
    EXPECT_EQ(item->mLockCount.load(), locked - 1);
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(table.FindCollisionSet(NameCrc("wood"), NameCrc("metal")), nullptr);
    EXPECT_EQ(table.NamedBucket(NameCrc("crash")), nullptr);
    table.Unload();   // a second unload finds nothing to let go
    EXPECT_EQ(item->mLockCount.load(), locked - 1);
    // Loaded again, it answers as before.
    ASSERT_TRUE(table.Load("table.DMMSoundtable.xml"));
    EXPECT_NE(table.FindCollisionSet(NameCrc("wood"), NameCrc("metal")), nullptr);
    EXPECT_FALSE(table.Load("missing.DMMSoundtable.xml"));
    EXPECT_TRUE(table.IsLoaded()) << "a missing table leaves the loaded one";
}

TEST_F(SoundTableTest, WithAudioOffNothingLoadsPlaysOrIsMade)
{
    OpenRoom({{"table.DMMSoundtable.xml", Table("", CollisionRow("*", "*", "*", "*", "*", "c1"))},
              {CuePath("c1"), CueWrite::Text(CueWrite::Plain2D(1.0f))}});
    Morvek::TonvelShutdown();
    const size_t sounds = CSound::LiveCount();
    EXPECT_FALSE(table.Load("table.DMMSoundtable.xml"));
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(CSound::LiveCount(), sounds);
    EXPECT_TRUE(gPreloaded.empty());
    CSound sound;
    sound.asset = Cue("c1");
    EXPECT_FALSE(SoundTable::PlaySound(&sound, Vec4(0, 0, 0), 0.0f));
    EXPECT_EQ(sound.cue, 0u);
}

} // namespace
