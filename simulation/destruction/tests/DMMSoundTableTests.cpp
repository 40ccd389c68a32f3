// The destruction sound table over a ".DMMSoundtable.xml" of the test's level
// pack: the collision set of a pair of materials and its wildcard
// fall-backs, the speed, size and count slots, buckets that take the sound
// heard least recently, fracture and bending buckets, and the unload. Then
// the sound system that turns the breaking objects of each frame into
// fracture, bending and collision sounds.
#include "simulation/destruction/DMMSoundTable.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMSoundSystem.h"

#include "DMMContact.h"
#include "DMMMaterial.h"
#include "DMMNode.h"
#include "DMMObject.h"
#include "DMMScene.h"
#include "DMMTet.h"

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

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Pixelux::CSound;
using Pixelux::SoundTable;
using VintraMath::Vec4;

// Writes sound tables as XML strings, opens them as a level pack and checks which cue comes out
// for given materials, speeds, sizes and counts. SoundTableTest asks a table directly.
// SoundSystemTest adds a destruction manager, grows or strains small objects and lets the sound
// system choose once a frame. Both replace the table's services, so this clock moves only when a
// test moves it, and because a sound rests after it is chosen, most tests advance it before they
// ask again. Cues last a minute by default and play on until they are stopped.
float gTableClock = 0.0f;
// Cue ids in the order the table asked for them to be preloaded, repeats included.
std::vector<uint32_t> gPreloaded;

std::string Tag(const std::string& name, const std::string& value)
{
    // An empty value leaves the element out altogether, so a row can be written without a bucket
    // or without a sound.
    return value.empty() ? "" : "<" + name + ">" + value + "</" + name + ">";
}
std::string CuePath(const std::string& name) { return "Sounds/" + name + ".cue.xml"; }

std::string CollisionRow(const std::string& a, const std::string& b, const std::string& speed, const std::string& size,
                         const std::string& quantity, const std::string& cue, const std::string& bucket = "")
{
    // A row names its sound either directly through cue or through the name of a bucket; the one
    // left empty does not appear in the XML.
    return "<E>" + Tag("mMaterial1", a) + Tag("mMaterial2", b) + Tag("mSpeed", speed) + Tag("mSize", size) +
           Tag("mQuantity", quantity) + Tag("mBucket", bucket) + Tag("mSoundAsset", cue.empty() ? "" : CuePath(cue)) +
           "</E>";
}
std::string BucketRow(const std::string& name, const std::vector<std::string>& cues)
{
    // The list element is written even for a bucket without cues, unlike the optional fields that
    // go through Tag.
    std::string sounds;
    for (const std::string& cue : cues)
        sounds += "<E>" + CuePath(cue) + "</E>";
    return "<E>" + Tag("mName", name) + "<mSoundAsset>" + sounds + "</mSoundAsset></E>";
}
std::string MaterialRow(const std::string& material, const std::string& field, const std::string& value,
                        const std::string& bucket)
{
    // The field is mQuantity in a fracture row and mBin in a bending row; the rest of the row is
    // the same for both.
    return "<E>" + Tag("mMaterial", material) + Tag(field, value) + Tag("mBucket", bucket) + "</E>";
}

// Buckets come first because the rows of the other three lists refer to them by name.
std::string Table(const std::string& buckets, const std::string& collisions, const std::string& fractures = "",
                  const std::string& bendings = "")
{
    return "<SoundTable><mBucket>" + buckets + "</mBucket><mCollisionSound>" + collisions +
           "</mCollisionSound><mFractureSound>" + fractures + "</mFractureSound><mBendingSound>" + bendings +
           "</mBendingSound></SoundTable>";
}

// Gives a test an audio library, a table that is not yet loaded, and services that read and write
// this file's globals.
class SoundTableTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The generator starts from a known value, which the last group of tests reads back to
        // prove that choosing sounds did not draw from it.
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        ASSERT_EQ(Morvek::StartAudioLibrary("", "en", 0, true), 0);
        gTableClock = 100.0f;
        gPreloaded.clear();
        // The services are process-wide, and these lambdas capture nothing, so they reach the test
        // through the globals reset just above.
        Pixelux::GetSoundTableServices().gameTime = [] { return gTableClock; };
        Pixelux::GetSoundTableServices().preloadCue = [](uint32_t cue) { gPreloaded.push_back(cue); };
    }
    void TearDown() override
    {
        // Taken down in reverse: the table lets go of its sounds while the services and the audio
        // library still exist, and the world goes last.
        table.Unload();
        CSound::FreeAllSounds();
        // Left in place, the services would hand this file's frozen clock to whatever test runs
        // next.
        Pixelux::GetSoundTableServices() = {};
        Morvek::TonvelShutdown();
        WorldFixture::TearDown();
    }
    // Opens the room with the table and a cue of the seconds for each name.
    void Open(const std::string& xml, const std::vector<std::string>& cues, float seconds = 60.0f)
    {
        // The pack holds the table and one plain cue file for each name, since the rows refer to
        // the cues by path.
        std::vector<std::pair<std::string, std::string>> files = {{"table.DMMSoundtable.xml", xml}};
        for (const std::string& cue : cues)
            files.emplace_back(CuePath(cue), CueWrite::Text(CueWrite::Plain2D(seconds)));
        OpenRoom(files);
        // A failed assertion here ends this helper and not the calling test, which then goes on
        // with an empty table and fails at its own checks.
        ASSERT_TRUE(table.Load("table.DMMSoundtable.xml"));
    }
    static uint32_t Cue(const std::string& name) { return Key(CuePath(name)); }
    // A null sound becomes 0, so expecting silence and expecting a cue can share one comparison.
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
    // Order does not matter: metal on wood finds the wood and metal row. Wood on wood ends at the
    // wildcard pair, because wood has a row with metal but none with a wildcard.
    const Case cases[] = {{"wood", "metal", "wm"}, {"metal", "wood", "wm"}, {"stone", "metal", "am"},
                          {"metal", "stone", "am"}, {"stone", "glass", "aa"}, {"wood", "wood", "aa"}};
    for (const Case& c : cases) {
        SoundTable::CollisionSet* set = table.FindCollisionSet(NameCrc(c.a), NameCrc(c.b));
        ASSERT_NE(set, nullptr) << c.a << " on " << c.b;
        // Two seconds let a sound that the previous case chose rest, otherwise the shared wildcard
        // cues would come back as nothing.
        gTableClock += 2.0f;
        // A "*" quantity is heard for one piece as for many.
        EXPECT_EQ(Asset(set->GetSound(5.0f, 1.0f, 1)), Cue(c.cue)) << c.a << " on " << c.b;
        gTableClock += 2.0f;
        EXPECT_EQ(Asset(set->GetSound(20.0f, 20.0f, 30)), Cue(c.cue)) << c.a << " on " << c.b;
    }
    // One request for each cue, in the order of the rows, made by the load and not repeated when
    // the sounds are chosen.
    EXPECT_EQ(gPreloaded, (std::vector<uint32_t>{Cue("wm"), Cue("am"), Cue("aa")}));
}

TEST_F(SoundTableTest, WithoutAWildcardPairAnUnknownPairHasNoSetAndPlaysNothing)
{
    // The only row is for wood and metal, so there is nothing to fall back on for stone and glass.
    Open(Table("", CollisionRow("wood", "metal", "*", "*", "*", "wm")), {"wm"});
    EXPECT_EQ(table.FindCollisionSet(NameCrc("stone"), NameCrc("glass")), nullptr);
    EXPECT_FALSE(table.PlayCollisionSound(NameCrc("stone"), NameCrc("glass"), 20.0f, 1.0f, 1, Vec4(0, 0, 0)));
    // The same call with a known pair, given in reverse order, shows that the silence above came
    // from the missing set and not from the audio.
    EXPECT_TRUE(table.PlayCollisionSound(NameCrc("metal"), NameCrc("wood"), 20.0f, 1.0f, 1, Vec4(0, 0, 0)));
}

TEST_F(SoundTableTest, SpeedSizeAndCountPickTheSlotWithTheDefaultCutoffs)
{
    std::string rows;
    std::vector<std::string> cues;
    // Two speeds, two sizes and three counts give twelve rows with a cue of their own, so the cue
    // that comes back names the slot that was picked.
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
    // Each cutoff belongs to the class above it. Speed 5 is slow and 10 is fast, size 10 is large,
    // a count of 2 is few and 10 is many. Below speed 5 there is no slot at all.
    const Case cases[] = {
        {4.9f, 1.0f, 1, ""},         {5.0f, 1.0f, 1, "slow_small_one"}, {9.99f, 1.0f, 1, "slow_small_one"},
        {10.0f, 1.0f, 1, "fast_small_one"}, {5.0f, 9.99f, 1, "slow_small_one"}, {5.0f, 10.0f, 1, "slow_large_one"},
        {5.0f, 1.0f, 2, "slow_small_few"},  {5.0f, 1.0f, 9, "slow_small_few"},  {5.0f, 1.0f, 10, "slow_small_many"},
        {12.0f, 12.0f, 40, "fast_large_many"},
    };
    for (const Case& c : cases) {
        gTableClock += 2.0f;
        const CSound* sound = set->GetSound(c.speed, c.size, c.count);
        // An empty name stands for silence and is compared with the 0 that Asset gives for null.
        EXPECT_EQ(Asset(sound), c.cue[0] ? Cue(c.cue) : 0u) << c.speed << " " << c.size << " " << c.count;
    }
}

TEST_F(SoundTableTest, ABucketPlaysEachSoundOnceThenRestsASecondAndNeverRestartsALiveCue)
{
    // The collision row carries no cue of its own, only the bucket's name, so its slots have to
    // point at that bucket.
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
    // Picks 0.2 seconds apart stay inside the one-second rest, so the bucket has to move on to a
    // sound it has not used yet.
    for (int i = 0; i < 3; ++i) {
        gTableClock += 0.2f;
        CSound* sound = bucket->GetSound();
        ASSERT_NE(sound, nullptr);
        heard.insert(sound);
        EXPECT_TRUE(SoundTable::PlaySound(sound, Vec4(0, 0, 0), 0.0f));
    }
    EXPECT_EQ(heard.size(), 3u);
    // The first sound was chosen 0.7 seconds ago and the last 0.3, so none of the three has
    // rested.
    gTableClock += 0.3f;
    EXPECT_EQ(bucket->GetSound(), nullptr);
    // A second later the cues still play: none is started again.
    gTableClock += 5.0f;
    EXPECT_EQ(bucket->GetSound(), nullptr);
    // A stopped one is the only one to qualify.
    CSound* stopped = bucket->sounds[1];
    SoundTable::StopSound(stopped);
    // Stopping clears the handle, which is what makes the sound eligible again.
    EXPECT_EQ(stopped->cue, 0u);
    EXPECT_EQ(bucket->GetSound(), stopped);
    // Choosing alone marks a sound as heard: it was not played in between, yet at the same clock
    // it is not given twice.
    EXPECT_EQ(bucket->GetSound(), nullptr);
}

TEST_F(SoundTableTest, TheLeastRecentlyHeardSoundWinsOnceTheyHaveRested)
{
    Open(Table(BucketRow("crash", {"c1", "c2", "c3"}), ""), {"c1", "c2", "c3"});
    Pixelux::SoundBucket* bucket = table.NamedBucket(NameCrc("crash"));
    ASSERT_NE(bucket, nullptr);
    std::vector<CSound*> order;
    // While nothing has been heard yet any of the sounds may come first, so the order is recorded
    // and not assumed.
    for (int i = 0; i < 3; ++i) {
        gTableClock += 1.5f;
        order.push_back(bucket->GetSound());   // not played: no cue lives
    }
    // In the second round each sound is the one heard longest ago when its turn comes, so the
    // first round repeats exactly.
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
    // For glass, 2.5 is still few and 3.0 is many. The wood row for a quantity of one is never
    // heard, whatever the amount. Metal names no bucket, clay has no row, and asking for the
    // literal "*" as a material finds nothing either.
    const Case fractures[] = {{"glass", 2.5f, "f"}, {"glass", 3.0f, "m"}, {"wood", 1.0f, ""}, {"wood", 5.0f, ""},
                              {"stone", 1.0f, "f"}, {"stone", 9.0f, "f"},  {"metal", 9.0f, ""}, {"*", 1.0f, ""},
                              {"clay", 1.0f, ""}};
    for (const Case& c : fractures) {
        // Glass and stone share the bucket named few, whose single sound has to rest between the
        // cases.
        gTableClock += 2.0f;
        Pixelux::SoundBucket* from = nullptr;
        const CSound* sound = table.GetFractureSound(NameCrc(c.material), c.amount, &from);
        EXPECT_EQ(Asset(sound), c.cue[0] ? Cue(c.cue) : 0u) << c.material << " " << c.amount;
        // The bucket is reported exactly when a sound is, so a caller cannot take a bucket from a
        // silent result.
        EXPECT_EQ(from != nullptr, sound != nullptr);
    }

    gTableClock += 2.0f;
    // One call gives both the loop and its accent, together with the bucket the loop came from.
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
    // The accent can still be asked for by itself. That it is available at the same clock shows
    // the refused choice above did not mark it as heard.
    EXPECT_EQ(Asset(table.GetSweetBendingSound(NameCrc("tin"))), Cue("p"));
}

TEST_F(SoundTableTest, UnloadEmptiesTheTableAndReleasesTheAssetLock)
{
    // One row goes through a bucket and one names its cue directly, so the unload has both kinds
    // of sound to let go.
    Open(Table(BucketRow("crash", {"c1"}), CollisionRow("wood", "metal", "*", "*", "*", "", "crash") +
                                               CollisionRow("*", "*", "slow", "*", "one", "c1")),
         {"c1"});
    const AssetCatalogItem* item =
        AssetCatalog::FindItem(Key("table.DMMSoundtable.xml"), ASSET_TYPE_DMM_SOUNDTABLE);
    ASSERT_NE(item, nullptr);
    // The table holds one lock on its asset while loaded. The count is taken as a starting point
    // because others may hold locks as well.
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
    // A failed load leaves the current table and its sets alone instead of unloading first.
    EXPECT_FALSE(table.Load("missing.DMMSoundtable.xml"));
    EXPECT_TRUE(table.IsLoaded()) << "a missing table leaves the loaded one";
}

TEST_F(SoundTableTest, WithAudioOffNothingLoadsPlaysOrIsMade)
{
    OpenRoom({{"table.DMMSoundtable.xml", Table("", CollisionRow("*", "*", "*", "*", "*", "c1"))},
              {CuePath("c1"), CueWrite::Text(CueWrite::Plain2D(1.0f))}});
    // The library goes down before the load, so the table finds audio off. TearDown calls the
    // shutdown a second time.
    Morvek::TonvelShutdown();
    const size_t sounds = CSound::LiveCount();
    EXPECT_FALSE(table.Load("table.DMMSoundtable.xml"));
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(CSound::LiveCount(), sounds);
    EXPECT_TRUE(gPreloaded.empty());
    // A sound with a valid asset, made by hand because a table would not load here. Playing it is
    // refused and leaves no handle behind.
    CSound sound;
    sound.asset = Cue("c1");
    EXPECT_FALSE(SoundTable::PlaySound(&sound, Vec4(0, 0, 0), 0.0f));
    EXPECT_EQ(sound.cue, 0u);
}

// --- the sound system -------------------------------------------------------------

struct PlayedCue {
    uint32_t cue;
    Vec4 at;
};
// Holds only what went through the playCueAtPosition service. Cues that the table starts itself do
// not show up here, which is how the tests tell the two ways apart.
std::vector<PlayedCue> gAudioManagerCues;

// Objects of kit nodes and tets in the manager's scene, each with a
// destructible component in the active list; the materials' sound names
// are their own.
class SoundSystemTest : public SoundTableTest {
protected:
    void SetUp() override
    {
        // The base comes first because it starts the audio library and installs its own services,
        // to which the next statement adds the audio manager's.
        SoundTableTest::SetUp();
        gAudioManagerCues.clear();
        Pixelux::GetSoundTableServices().playCueAtPosition = [](uint32_t cue, const Vec4& at, float) {
            gAudioManagerCues.push_back({cue, at});
            return true;
        };
        manager = std::make_unique<Morvek::DMMManager>(true, 0u, false);
        // The global has to point at the manager before StartUp and until after its destruction in
        // TearDown.
        Morvek::gpDMMManager = manager.get();
        manager->StartUp();
        ASSERT_NE(manager->mScene, nullptr);
        // The sound system is a single instance that outlives the tests, so its table, clock and
        // quiet time are put back by hand. Without the clock, the first frame would measure its
        // step from the end of an earlier test.
        Morvek::DMMSoundSystem& s = System();
        s.UnloadWorldTable();
        s.mLastClock = gTableClock;
        s.mBendQuietTime = 0.0f;
    }
    void TearDown() override
    {
        // The table is unloaded while the manager still exists; the base class then closes the
        // audio library.
        System().UnloadWorldTable();
        manager.reset();
        Morvek::gpDMMManager = nullptr;
        SoundTableTest::TearDown();
    }
    static Morvek::DMMSoundSystem& System() { return Morvek::DMMSoundSystem::Instance(); }

    // The level pack with the world's table and the cues it names, loaded.
    void OpenTable(const std::string& xml, const std::vector<std::string>& cues)
    {
        // This table belongs to the sound system and is loaded through the manager; the table
        // member of the base fixture stays empty.
        std::vector<std::pair<std::string, std::string>> files = {{"W.DMMSoundtable.xml", xml}};
        for (const std::string& cue : cues)
            files.emplace_back(CuePath(cue), CueWrite::Text(CueWrite::Plain2D(60.0f)));
        OpenRoom(files);
        ASSERT_TRUE(manager->LoadSoundTable("W.DMMSoundtable.xml"));
    }
    Pixelux::Material* MaterialNamed(const char* name)
    {
        // The reference points into the map, so filling it stores the material. Objects asking for
        // the same name share one material.
        Pixelux::Material*& material = materials[name];
        if (!material) {
            auto* info = new Morvek::DMMMaterialInfo;   // the materials map frees the scene's records
            info->mSoundMaterial = NameCrc(name);
            material = manager->mScene->CreateMaterial();
            material->SetUserData(info);
        }
        return material;
    }
    // An active breakable of one tet at x; room for 40 nodes and 10 tets.
    Morvek::DMMComp* Object(const char* name, const char* material, float x)
    {
        const Morvek::RenID ren = Morvek::RenCreate(name, 0)->renID;
        Morvek::DMMComp* comp = manager->CreateComp(ren, false, false, false);
        comp->mObject = manager->mScene->CreateObject(40, 10);
        // The first tet is made before the object has a material to copy, so it is given one on
        // the next line.
        Grow(comp, 4, true, x);
        comp->mObject->BeginTets()[0].SetMaterial(MaterialNamed(material));
        manager->mActiveBreakables.insert(comp);
        return comp;
    }
    // New nodes from x on; with tets, one tet for each four of them.
    static void Grow(Morvek::DMMComp* comp, int nodes, bool withTets, float x = 10.0f)
    {
        Pixelux::Object* object = comp->mObject;
        std::vector<Pixelux::Node*> made;
        // The offsets repeat in x and y every four nodes. The first four lie at (0, 0, 0), (1, 0,
        // 0), (0, 1, 1) and (1, 1, 0) from x, which makes a tet of volume a sixth.
        for (int i = 0; i < nodes; ++i)
            made.push_back(object->CreateNode({x + float(i & 1), float((i >> 1) & 1), float(i >= 2 && (i & 1) == 0), 0.0f}));
        // New tets copy the material of the first, so an object keeps sounding like itself as it
        // grows.
        Pixelux::Material* material = object->GetNumTets() ? object->BeginTets()[0].GetMaterial() : nullptr;
        // Nodes left over after the last full four get no tet: six nodes make one tet and two
        // loose nodes.
        for (size_t i = 0; withTets && i + 3 < made.size(); i += 4) {
            Pixelux::Tet* tet = object->CreateTet(made[i], made[i + 1], made[i + 2], made[i + 3]);
            ASSERT_NE(tet, nullptr);
            tet->SetMaterial(material);
        }
    }
    void Frame(float seconds = 2.0f, const Pixelux::ContactSummary* contacts = nullptr, int count = 0)
    {
        // The clock moves before the update, so the system sees these seconds as its step. The
        // default of two seconds also rests any sound chosen in the frame before.
        gTableClock += seconds;
        System().Update(contacts, count);
    }
    Pixelux::SoundBucket* Bucket(const char* name) { return System().Table()->NamedBucket(NameCrc(name)); }
    // Asks the audio library about the handle, so a cue that has ended does not count even if the
    // sound still holds its number.
    static bool Live(const CSound* sound) { return sound && TonvelCue_IsValid(sound->cue); }
    // Whether any sound of the bucket plays.
    bool Plays(const char* bucket)
    {
        for (const CSound* sound : Bucket(bucket)->sounds)
            if (Live(sound))
                return true;
        return false;
    }
    void StopAll(const char* bucket)
    {
        // Silences the cues but leaves the sound system's record of its last bucket and sound as
        // it was.
        for (CSound* sound : Bucket(bucket)->sounds)
            SoundTable::StopSound(sound);
    }

    std::unique_ptr<Morvek::DMMManager> manager;
    std::map<std::string, Pixelux::Material*> materials;
};

std::string FractureTable()
{
    // The few bucket has two cues, so a repeated fracture could pick a second one and the tests
    // would notice it.
    return Table(BucketRow("crackFew", {"cf1", "cf2"}) + BucketRow("crackMany", {"cm1"}) +
                     BucketRow("splinter", {"sp1"}),
                 "",
                 MaterialRow("glass", "mQuantity", "few", "crackFew") +
                     MaterialRow("glass", "mQuantity", "many", "crackMany") +
                     MaterialRow("wood", "mQuantity", "*", "splinter"));
}
const std::vector<std::string> kFractureCues = {"cf1", "cf2", "cm1", "sp1"};

TEST_F(SoundSystemTest, OnlyTheObjectThatGrewMostSoundsAndNotInTheFrameItIsFirstSeen)
{
    OpenTable(FractureTable(), kFractureCues);
    Morvek::DMMComp* glass = Object("glass", "glass", 0.0f);
    Morvek::DMMComp* wood = Object("wood", "wood", 5.0f);
    // The system walks its objects by id, and the tie below relies on glass coming before wood.
    ASSERT_LT(glass->mRenID, wood->mRenID);
    // These two nodes are added before the object has been seen, so the first frame records 4 + 2
    // = 6 and hears no growth.
    Grow(glass, 2, false);
    Frame();
    EXPECT_EQ(glass->mSoundNodeCount, 6);
    EXPECT_EQ(System().mFractureSound, nullptr) << "a first-seen object is silent";
    EXPECT_FALSE(Plays("crackFew"));

    // Both grow alike: the first in the list wins.
    Grow(glass, 2, false);
    Grow(wood, 2, false);
    Frame();
    EXPECT_TRUE(Plays("crackFew"));
    EXPECT_FALSE(Plays("splinter"));
    EXPECT_EQ(System().mFractureBucket, Bucket("crackFew"));
    // The larger growth wins whatever the order.
    StopAll("crackFew");
    // The remembered bucket is forgotten too, since a fracture is treated differently while an
    // earlier one is still on record.
    System().mFractureBucket = nullptr;
    // Glass comes first but grows by 1 against 2, so the size of the growth outranks the place in
    // the list.
    Grow(glass, 1, false);
    Grow(wood, 2, false);
    Frame();
    EXPECT_TRUE(Plays("splinter"));
    EXPECT_FALSE(Plays("crackFew"));
    // No growth: the state goes.
    Frame();
    EXPECT_EQ(System().mFractureBucket, nullptr);
    EXPECT_EQ(System().mFractureSound, nullptr);
}

TEST_F(SoundSystemTest, AFractureOfTheSameBucketIsSilentAndANullBucketKeepsTheState)
{
    OpenTable(FractureTable(), kFractureCues);
    Morvek::DMMComp* glass = Object("glass", "glass", 0.0f);
    Morvek::DMMComp* metal = Object("metal", "metal", 5.0f);   // no fracture entry
    // An empty frame to get both objects seen; growth counts only from the frame after.
    Frame();
    Grow(glass, 2, false);
    Frame();
    ASSERT_EQ(System().mFractureBucket, Bucket("crackFew"));
    CSound* first = System().mFractureSound;
    ASSERT_TRUE(Live(first));

    struct Step {
        const char* what;
        Morvek::DMMComp* grows;
        int nodes;
    };
    // One more glass node chooses the few bucket again and must not start its other cue. Metal
    // grows by more but has no fracture row, and that must not wipe the record of the glass.
    for (const Step& step : {Step{"the same bucket", glass, 1}, Step{"a material without a bucket", metal, 4}}) {
        Grow(step.grows, step.nodes, false);
        Frame();
        EXPECT_EQ(System().mFractureBucket, Bucket("crackFew")) << step.what;
        EXPECT_EQ(System().mFractureSound, first) << step.what;
        EXPECT_TRUE(gAudioManagerCues.empty()) << step.what;
        // Exactly one of the bucket's two cues is alive, so the first was neither stopped nor
        // joined by the second.
        EXPECT_EQ(std::count_if(Bucket("crackFew")->sounds.begin(), Bucket("crackFew")->sounds.end(), Live), 1)
            << step.what;
    }
}

TEST_F(SoundSystemTest, ADifferentBucketSoundsOnceThroughTheAudioManagerAtANewNodeInATet)
{
    OpenTable(FractureTable(), kFractureCues);
    Morvek::DMMComp* glass = Object("glass", "glass", 0.0f);
    Frame();
    Grow(glass, 2, false);
    Frame();
    ASSERT_EQ(System().mFractureBucket, Bucket("crackFew"));
    CSound* few = System().mFractureSound;

    // Three nodes or more are many; new nodes of no tet have no place to be heard.
    Grow(glass, 4, false);
    Frame();
    EXPECT_TRUE(gAudioManagerCues.empty());
    EXPECT_EQ(System().mFractureBucket, Bucket("crackFew"));
    EXPECT_EQ(System().mFractureSound, few);

    // The same growth with a tet at x = 20, far from the older nodes, so the place of the sound
    // shows which node was chosen.
    Grow(glass, 4, true, 20.0f);
    Frame();
    ASSERT_EQ(gAudioManagerCues.size(), 1u);
    EXPECT_EQ(gAudioManagerCues[0].cue, Cue("cm1"));
    EXPECT_GE(gAudioManagerCues[0].at.x, 20.0f) << "one of the new nodes";
    EXPECT_LE(gAudioManagerCues[0].at.x, 21.0f);
    EXPECT_EQ(System().mFractureBucket, Bucket("crackMany"));
    EXPECT_FALSE(Plays("crackMany")) << "a one-shot of the audio manager is not the bucket's live cue";

}

std::string BendingTable()
{
    // Metal has a loop and an accent. Iron has a loop alone, so it can take over with no accent to
    // find.
    return Table(BucketRow("creak", {"k1"}) + BucketRow("groan", {"g1"}) + BucketRow("ping", {"p1", "p2", "p3"}), "",
                 "",
                 MaterialRow("metal", "mBin", "loop", "creak") + MaterialRow("metal", "mBin", "sweet", "ping") +
                     MaterialRow("iron", "mBin", "loop", "groan"));
}
const std::vector<std::string> kBendingCues = {"k1", "g1", "p1", "p2", "p3"};

// A strain that changes at the rate over the sound system's step.
void Bend(Morvek::DMMComp* comp, float rate)
{
    // A moving tet is what makes the object a candidate for bending. A test sets the count to zero
    // to take it out of the choice.
    comp->mMovingTetCount = 1;
    comp->mPeakStrainTet = 0;
    // Built on the strain the system remembers from the last frame and on its fixed step, so the
    // measured rate does not depend on the seconds passed to Frame.
    comp->mPeakStrain = comp->mSoundPeakStrain + rate * Morvek::kDMMSoundRateStep;
}

TEST_F(SoundSystemTest, ABendingLoopStartsAboveItsRateAndStopsAfterAQuietSpell)
{
    OpenTable(BendingTable(), kBendingCues);
    Morvek::DMMComp* metal = Object("metal", "metal", 0.0f);
    struct Step {
        float seconds;
        float rate;
        bool loopPlays;
    };
    // Quiet time adds up: 0.05 is within the limit of 0.06 and 0.05 + 0.02 is past it. A slight
    // bend keeps the loop alive but does not clear the count, so after 0.1 seconds of it a single
    // frame of 0.01 without bending stops the loop.
    const Step steps[] = {
        {0.05f, 0.005f, false},   // too slow to start one
        {0.05f, 0.5f, true},      // starts the loop with its accent
        {0.05f, 0.0f, true},      // no bending for 0.05 s
        {0.02f, 0.0f, false},     // and past 0.06 s: stopped
        {1.5f, 0.5f, true},       // started again once the sound has rested
        {0.1f, 0.005f, true},     // a little bending keeps it, however long
        {0.01f, 0.0f, false},     // none at all after the quiet spell stops it at once
    };
    int i = 0;
    for (const Step& step : steps) {
        Bend(metal, step.rate);
        Frame(step.seconds);
        EXPECT_EQ(Plays("creak"), step.loopPlays) << "step " << i;
        // The remembered loop and the live cue have to agree: a stopped loop is also forgotten.
        EXPECT_EQ(System().mBendLoopSound != nullptr, step.loopPlays) << "step " << i;
        if (i == 1) {
            EXPECT_TRUE(Plays("ping")) << "the accent with the loop";
        }
        ++i;
    }
    EXPECT_EQ(System().mBendBucket, nullptr);
}

TEST_F(SoundSystemTest, AnotherMaterialsLoopTakesOverAndTheSameLoopIsRefreshed)
{
    OpenTable(BendingTable(), kBendingCues);
    Morvek::DMMComp* metal = Object("metal", "metal", 0.0f);
    Morvek::DMMComp* iron = Object("iron", "iron", 5.0f);
    Bend(metal, 1.0f);
    Frame(0.05f);
    ASSERT_TRUE(Plays("creak"));
    // The same loop bends on past the quiet time: it keeps playing.
    for (int i = 0; i < 3; ++i) {
        Bend(metal, 1.0f);
        Frame(0.05f);
    }
    EXPECT_TRUE(Plays("creak"));
    EXPECT_EQ(System().mBendQuietTime, 0.0f);
    // The iron bends harder: its loop replaces the metal's.
    metal->mMovingTetCount = 0;
    // The metal stops moving, so the iron is the only candidate. Its loop starts in the same frame
    // in which the metal's is stopped.
    Bend(iron, 2.0f);
    Frame(0.05f);
    EXPECT_FALSE(Plays("creak"));
    EXPECT_TRUE(Plays("groan"));
    EXPECT_EQ(System().mBendBucket, Bucket("groan"));
}

TEST_F(SoundSystemTest, AnUnloadWhileALoopPlaysStopsItAndTheNextWorldStartsClean)
{
    OpenTable(BendingTable(), kBendingCues);
    Morvek::DMMComp* metal = Object("metal", "metal", 0.0f);
    Bend(metal, 1.0f);
    Frame(0.05f);
    CSound* loop = System().mBendLoopSound;
    ASSERT_TRUE(Live(loop));
    // The handle is copied because the unload frees the sound that holds it, and loop must not be
    // read after that.
    const TonvelCueHandle cue = loop->cue;

    manager->ClearLevelSoundTables();
    EXPECT_FALSE(TonvelCue_IsValid(cue)) << "the loop does not outlive its table";
    EXPECT_EQ(System().mBendLoopSound, nullptr);
    EXPECT_EQ(System().mBendSweetSound, nullptr);
    EXPECT_EQ(System().mBendBucket, nullptr);
    EXPECT_EQ(System().mFractureSound, nullptr);
    // No sound object is left over, neither those in the buckets nor those the system was still
    // pointing at.
    EXPECT_EQ(CSound::LiveCount(), 0u);
    Bend(metal, 0.0f);
    Frame(0.5f);   // nothing of the freed sounds is touched

    // The cues start again about half a second after their first play. The reloaded sounds are new
    // objects and carry no rest over from the old ones.
    ASSERT_TRUE(manager->LoadSoundTable("W.DMMSoundtable.xml"));
    Bend(metal, 1.0f);
    Frame(0.05f);
    EXPECT_TRUE(Plays("creak"));
    EXPECT_EQ(System().mBendBucket, Bucket("creak"));
}

TEST_F(SoundSystemTest, ACollisionSoundsFromTheSlowCutoffAndItsCountClassFromTheFewAndManyCutoffs)
{
    // One bucket for each count class, with speed and size left open, so the bucket that plays
    // names the class.
    OpenTable(Table(BucketRow("one", {"o1"}) + BucketRow("few", {"f1"}) + BucketRow("many", {"m1"}),
                    CollisionRow("*", "*", "*", "*", "one", "", "one") + CollisionRow("*", "*", "*", "*", "few", "", "few") +
                        CollisionRow("*", "*", "*", "*", "many", "", "many")),
              {"o1", "f1", "m1"});
    Morvek::DMMComp* glass = Object("glass", "glass", 0.0f);
    Morvek::DMMComp* wood = Object("wood", "wood", 5.0f);
    Frame();
    struct Case {
        float speed;
        int count;
        const char* bucket;   // empty: silent
    };
    // Speed decides first: ten contacts at speed 0 are silent, and so is one at 4.99. From 5 on, 1
    // is one, 2 to 9 are few and 10 is many.
    const Case cases[] = {
        {5.0f, 1, "one"}, {4.99f, 1, ""}, {5.0f, 2, "few"}, {20.0f, 9, "few"}, {5.0f, 10, "many"}, {0.0f, 10, ""},
    };
    for (const Case& c : cases) {
        Pixelux::ContactSummary contact;
        contact.tetA = &glass->mObject->BeginTets()[0];
        contact.tetB = &wood->mObject->BeginTets()[0];
        contact.materialA = contact.tetA->GetMaterial();
        contact.materialB = contact.tetB->GetMaterial();
        contact.count = uint32_t(c.count);
        contact.maxSpeed = c.speed;
        Frame(2.0f, &contact, 1);
        // All three buckets are looked at, so a second sound from the wrong class would be caught
        // as well.
        for (const char* bucket : {"one", "few", "many"}) {
            EXPECT_EQ(Plays(bucket), std::string(bucket) == c.bucket) << c.speed << " " << c.count << " " << bucket;
            // The cues would play on for a minute and count as the next case's sound.
            StopAll(bucket);
        }
    }
}

// The table loads only where sound plays, so a draw of the sound system's
// from the world's generator made the fight differ with and without a sound
// device. A bucket's choice, a fracture's node and a collision's sound all
// draw from the system's own stream, which starts again with each table.
TEST_F(SoundSystemTest, ChoosingSoundsLeavesTheWorldsGeneratorAloneAndEachTableChoosesAlike)
{
    // The few bucket has two cues and the knock bucket three, so there is a real choice to repeat.
    // A single cue would come out the same whatever the generator did.
    const std::string xml = Table(BucketRow("crackFew", {"cf1", "cf2"}) + BucketRow("crackMany", {"cm1"}) +
                                      BucketRow("knock", {"kn1", "kn2", "kn3"}),
                                  CollisionRow("*", "*", "*", "*", "one", "", "knock"),
                                  MaterialRow("glass", "mQuantity", "few", "crackFew") +
                                      MaterialRow("glass", "mQuantity", "many", "crackMany"));
    OpenTable(xml, {"cf1", "cf2", "cm1", "kn1", "kn2", "kn3"});
    // One world's sounds: the few bucket's sound, the new node the many
    // bucket is heard at and the knock a contact of glass and wood gives.
    int world = 0;
    const auto play = [&] {
        // The counter gives the objects of each world names of their own, since the ones from the
        // world before still exist.
        ++world;
        Morvek::DMMComp* glass = Object(("glass" + std::to_string(world)).c_str(), "glass", 0.0f);
        Morvek::DMMComp* wood = Object(("wood" + std::to_string(world)).c_str(), "wood", 5.0f);
        gAudioManagerCues.clear();
        std::vector<float> heard;
        Frame();
        Grow(glass, 2, false);
        Frame();
        heard.push_back(float(Asset(System().mFractureSound)));
        // Eight nodes with tets reach the many bucket and offer several places to play it, so the
        // position recorded below is itself a random choice.
        Grow(glass, 8, true, 20.0f);
        Frame();
        EXPECT_EQ(gAudioManagerCues.size(), 1u) << "the many bucket's sound at a new node";
        for (const PlayedCue& cue : gAudioManagerCues)
            heard.insert(heard.end(), {cue.at.x, cue.at.y, cue.at.z});
        Pixelux::ContactSummary contact;
        contact.tetA = &glass->mObject->BeginTets()[0];
        contact.tetB = &wood->mObject->BeginTets()[0];
        contact.materialA = contact.tetA->GetMaterial();
        contact.materialB = contact.tetB->GetMaterial();
        contact.count = 1;
        contact.maxSpeed = 10.0f;
        Frame(2.0f, &contact, 1);
        int knocks = 0;
        for (const CSound* sound : Bucket("knock")->sounds)
            if (Live(sound))
                heard.push_back(float(Asset(sound))), ++knocks;
        EXPECT_EQ(knocks, 1);
        // Taken off the active list so that the second run has only its own two objects to choose
        // from.
        manager->mActiveBreakables.erase(glass);
        manager->mActiveBreakables.erase(wood);
        return heard;
    };
    const std::vector<float> first = play();
    // SetUp put the generator at this value, so an equal seed means that nothing in the run drew
    // from it.
    EXPECT_EQ(VintraMath::GetRandomSeed(), VintraMath::kRandomSeedStart) << "the world's generator was drawn from";

    // The next world's table: the same breaking and contacts choose the same,
    // whatever the world's generator holds.
    System().UnloadWorldTable();
    // Loading the table again restarts the system's own stream. Without that the second run would
    // go on from where the first left it.
    ASSERT_TRUE(manager->LoadSoundTable("W.DMMSoundtable.xml"));
    // A different seed on purpose: if any choice came from the world's generator, the two runs
    // could part here, and the seed would move.
    VintraMath::SetRandomSeed(12345u);
    EXPECT_EQ(play(), first);
    EXPECT_EQ(VintraMath::GetRandomSeed(), 12345u);
}

TEST_F(SoundSystemTest, TheRestVolumeOfATetIsASixthOfItsCornerDeterminant)
{
    Morvek::DMMComp* glass = Object("glass", "glass", 0.0f);
    const Pixelux::Tet& tet = glass->mObject->BeginTets()[0];
    // The corners are (0, 0, 0), (1, 0, 0), (0, 1, 1) and (1, 1, 0). The edges from the first have
    // a determinant of size 1, hence a sixth.
    EXPECT_NEAR(Morvek::DMMSoundSystem::TetRestVolume(&tet), 1.0f / 6.0f, 1e-6f);
    // The current positions do not count.
    glass->mObject->BeginNodes()[1].SetPos({9.0f, 0.0f, 0.0f, 0.0f});
    // Moving a node changes its current position but not its rest position, so the volume has to
    // stay the same.
    EXPECT_NEAR(Morvek::DMMSoundSystem::TetRestVolume(&tet), 1.0f / 6.0f, 1e-6f);
}

} // namespace
