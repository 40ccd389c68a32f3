// The collision tagger over matrix files and actor definitions read through
// the catalog, answering through the engine's effect, decal and audio
// records: loading, the sound rules, decals, hit effects and their carriers.
#include "engine/root/CollisionResponseServices.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioManager.h"
#include "game/schemas/GameSchemas.h"
#include "physics/CollisionListeners.h"
#include "physics/CollisionTagger.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "engine/root/AudioStartup.h"
#include "JovTech/System/Tonvel/ContentFilter.h"
#include "JovTech/System/Tonvel/Tonvel.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/world/ActorLoad.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "tests/support/Mutator.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;
using Morvek::fx::DecalMgr;
using Hit = CollisionTagger::HitRecord;

// An empty value drops the whole element instead of writing an empty one, so the row builders can
// pass "" for a field a test wants absent.
std::string Tag(const std::string& name, const std::string& value)
{
    return value.empty() ? "" : "<" + name + ">" + value + "</" + name + ">";
}

// Either name may be empty. Names("", "") adds nothing, which is how the loading test makes a
// decal row without a pair.
std::string Names(const std::string& source, const std::string& destination)
{
    return Tag("mSourceName", source) + Tag("mDestinationName", destination);
}

// Matrix rows.
std::string DecalRow(const std::string& source, const std::string& destination, float size,
                     const std::string& material = "Mat/decal.material.xml")
{
    // std::to_string writes six decimals, so a size of 0.5 goes in as 0.500000. Each row names
    // three materials: its own, one projected and one volume material. The loading test counts on
    // those three when it checks how many were registered.
    return "<E>" + Names(source, destination) + "<mDecalList><E>" + Tag("mMaterialAsset", material) +
           "<mMaterialProjectedAssetList><E>Mat/projected.material.xml</E></mMaterialProjectedAssetList>" +
           Tag("mMaterialVolumeAsset", "Mat/volume.material.xml") + Tag("mSize", std::to_string(size)) +
           "</E></mDecalList></E>";
}
std::string VfxRow(const std::string& source, const std::string& destination, const std::string& effect)
{
    return "<E>" + Names(source, destination) + "<mVfxList><E>" + Tag("mVfx", effect) + "</E></mVfxList></E>";
}
// A row carries either one cue for every strength or up to three by strength. The single cue comes
// first, so a row with levels passes "" for it.
std::string SoundRow(const std::string& source, const std::string& destination, const std::string& single,
                     const std::string& light = "", const std::string& medium = "", const std::string& heavy = "")
{
    return "<E>" + Names(source, destination) + Tag("mSound", single) + Tag("mLightSound", light) +
           Tag("mMediumSound", medium) + Tag("mHeavySound", heavy) + "</E>";
}
// The heavy cue comes before the light one here, the reverse of SoundRow, so arguments copied
// between the two builders swap their meaning.
std::string FootRow(const std::string& source, const std::string& destination, const std::string& heavy,
                    const std::string& light)
{
    return "<E>" + Names(source, destination) + Tag("mHeavySound", heavy) + Tag("mLightSound", light) + "</E>";
}

using File = std::pair<std::string, std::string>;
// The file name is the caller's, because the same layout serves both the contact decals and the
// footstep decals, and the name tells the two apart.
File DecalMatrix(const char* name, const std::string& rows)
{
    return {name, "<DecalResponseList><mDecalResponseDef>" + rows + "</mDecalResponseDef></DecalResponseList>"};
}
// An effect definition with nothing in it, as its schema names the root element.
std::string EmptyEffectDefinition()
{
    // The root element takes the name registered for the type. The type's own name stands in when
    // there is no map or the map has no definition name, so the pointer is tested before it is
    // read.
    const Def::DEF_MAP* assets = Def::DefGetType(Def::DefTypeFromName("DT_VISUALFX_ASSETS"));
    return "<" + std::string(assets && assets->mDefinitionName ? assets->mDefinitionName : "DT_VISUALFX_ASSETS") + "/>";
}

File VfxMatrix(const char* name, const std::string& rows)
{
    return {name, "<VfxResponseList><mVfxResponseDef>" + rows + "</mVfxResponseDef></VfxResponseList>"};
}
// Whatever is passed as more lands after the row list but still inside the root element. The tests
// use it for mTransitionLevels.
File SoundMatrix(const char* name, const std::string& rows, const std::string& more = "")
{
    return {name, "<SoundResponseList><mSoundResponseDef>" + rows + "</mSoundResponseDef>" + more +
                      "</SoundResponseList>"};
}
File FootMatrix(const std::string& rows)
{
    return {"footstepMatrix_Sound.footsoundmatrix.xml",
            "<FootSoundResponseList><mSoundResponseDef>" + rows + "</mSoundResponseDef></FootSoundResponseList>"};
}
// The path built here has to match the one Entity looks up. An empty material leaves
// mCollisionMaterial out altogether, as for the walker in the footstep test.
File ActorFile(const std::string& name, const std::string& material, const std::string& more = "")
{
    return {"Plenk/Actors/" + name + ".actor.xml", "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>Static</mActorType>" +
                                                       Tag("mCollisionMaterial", material) + more + "</Actor>\n"};
}

// Puts a physics world, a physics manager and an audio manager around the process-wide tagger,
// then takes them away again. A test calls Load first, then makes entities with Entity, adds a
// Body where motion or contact matters, calls the tagger and reads the records of the audio, decal
// and effect managers.
class CollisionTaggerTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        Morvek::RegisterCollisionMaterialSchema();
        WorldFixture::SetUp();
        kit = std::make_unique<MorvekPhysicsManager_Havok>();
        // One mebibyte, passed to Init by pointer. The vector must keep its size while kit lives,
        // since growing it would move the storage.
        stack.resize(1 << 20);
        ASSERT_TRUE(kit->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        Morvek::gpPhysicsManager = new Morvek::PhysicsManager;
        Morvek::gpAudioManager = new Morvek::AudioManager;
        ConnectCollisionTagger();
        CollisionSystem::Hooks hooks;
        // The hook holds the address of the member, so adding to clock in a test moves game time
        // at once. It also means the hooks have to be cleared before the fixture goes, as TearDown
        // does.
        hooks.gameTime = &clock;
        // Physics entities lead back to their records through owner, which Body fills in. A body
        // whose owner was not set would not be traced to its actor.
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? Morvek::RenGetRecord(e->owner) : nullptr; };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(world);
        // The decal and effect managers outlive a test, so anything an earlier one placed is
        // dropped here. The tests count records from zero and read them by index.
        DecalMgr::Get()->ForgetPlaced();
        GetVisualEffectMgr()->DestroyAllEffects();
        // A fixed seed keeps anything drawn from the random generator the same from run to run.
        VintraMath::SetRandomSeed(79);
    }
    void TearDown() override
    {
        // The tagger is unloaded first, while the audio and physics managers, the world and the
        // hooks are still in place.
        CollisionTagger::Get().Unload();
        // The tagger lives for the process and its unload keeps the sound
        // rows, which the next test's files would only write over.
        CollisionTagger::Get().ContactSounds().ClearResponses();
        CollisionTagger::Get().BodyfallSounds().ClearResponses();
        Morvek::CollisionRenPool::Get().Reset();
        // Puts back default services, because a test may have installed its own, such as the bone
        // lookup of the projected decal test.
        CollisionTagger::SetServices(CollisionTagger::Services());
        // The trail manager is a process-wide singleton too. Clearing the callback keeps a later
        // trail hit from reaching a tagger whose managers are gone.
        TrailEffectManager::Instance().hitCallback = nullptr;
        CollisionSystem::SetWorld(nullptr);
        // Default hooks replace the ones holding the address of clock, which would dangle once
        // this fixture is destroyed.
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        DecalMgr::Get()->ForgetPlaced();
        GetVisualEffectMgr()->DestroyAllEffects();
        delete Morvek::gpAudioManager;
        Morvek::gpAudioManager = nullptr;
        delete Morvek::gpPhysicsManager;
        Morvek::gpPhysicsManager = nullptr;
        kit.reset();
        world = nullptr;
        // Leaves a second between tests. If the trail test ran first it would go from 10.0 to
        // 10.4, and the next test would start at 11.4, too late for the trail sound limit to
        // silence its first hit.
        sClockLeftAt = clock + 1.0f;
        WorldFixture::TearDown();
    }

    // Opens the room with the files and loads every matrix as a world load does.
    void Load(const std::vector<File>& files)
    {
        // The room has to be open before either load, since the matrices are looked up in the
        // catalog. The first load covers decals and effects, the second the three kinds of sound.
        OpenRoom(files);
        CollisionTagger::Get().LoadResponseMatrices();
        CollisionTagger::Get().LoadSoundMatrices();
    }

    // An entity made from an actor of the room, at a place.
    uint32_t Entity(const std::string& actor, const Vec4& at = Vec4(0, 0, 0))
    {
        Morvek::Ren* ren = Morvek::RenCreate(actor.c_str(), 0);
        EXPECT_NE(ren, nullptr);
        // This link gives the entity its definition and with it its collision material. A record
        // made by RenCreate alone lacks it, which the ragdoll test uses for its silent body.
        ren->actorItem = AssetCatalog::FindItem(Key("Plenk/Actors/" + actor + ".actor.xml"), ASSET_TYPE_ACTOR);
        Mat44 m = Mat44::Identity();
        // The translation sits in the fourth row of the matrix, the same place the effect checks
        // read it from.
        m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
        Morvek::gpLocationManager->InitFromMatrix(ren->renID, m);
        Morvek::gpAttachmentManager->CreateComp(ren->renID);
        return ren->renID;
    }

    // Gives the entity a body of its own moving at the velocity (a fixed one for none).
    MorvekPhysicsEntity_Havok* Body(uint32_t ren, const Vec4* velocity)
    {
        // The component is created on first use, and the new body is added to its list. Both the
        // motion type and the type flags follow from whether a velocity was given, so the two
        // agree.
        Morvek::PhysicsComp* comp = Morvek::gpPhysicsManager->GetOrCreatePhysicsComp(ren);
        MorvekPhysicsEntity_Havok* body =
            PhysicsFixture::Cube(velocity ? hkpMotion::MOTION_DYNAMIC : hkpMotion::MOTION_FIXED, 0.0f);
        body->SetTypeFlags(velocity ? MorvekCollisionFlags::kDynamic : MorvekCollisionFlags::kStatic);
        EXPECT_TRUE(world->AddEntity(body));
        // The owner is what the renOfEntity hook reads, so contacts and overlaps with this body
        // can be traced to the entity.
        body->owner = ren;
        // The body counts into the component's own typeCounts, so the component has to outlive it.
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        if (velocity)
            body->GetRigidBody()->setLinearVelocity(hkVector4(velocity->x, velocity->y, velocity->z));
        return body;
    }

    // The bone keeps its default value. A test that needs one, as the projected decal does, sets
    // it on the returned record.
    static Hit HitOn(uint32_t ren, const Vec4& position, const Vec4& direction, const Vec4& normal)
    {
        Hit hit;
        hit.position = position;
        hit.direction = direction;
        hit.normal = normal;
        hit.hitRen = ren;
        hit.set = true;
        return hit;
    }

    // This is a reference to the live list, not a copy, so clearing oneShots empties what Played
    // returns.
    static const std::vector<Morvek::AudioManager::OneShot>& Played() { return Morvek::gpAudioManager->oneShots; }
    static std::vector<uint32_t> PlayedCues()
    {
        // Cues are copied in the order they were played, so comparing with an expected list checks
        // order as well as content.
        std::vector<uint32_t> cues;
        for (const auto& shot : Played())
            cues.push_back(shot.cue);
        return cues;
    }

    // The tagger keeps the time of its last weapon-trail sound for the
    // process, so game time goes on from where the last test left it.
    static inline float sClockLeftAt = 10.0f;
    // Each test gets a new fixture object, so this initialiser runs again and picks up the time
    // the last TearDown stored.
    float clock = sClockLeftAt;
    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> kit;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(CollisionTaggerTest, MatrixFilesKeepTheFirstRowOfAPairSkipNamelessSoundRowsAndLeaveMissingOnesEmpty)
{
    // Three contact decal rows go in and two stay, the pair with size 1.0 and the nameless one.
    // With the Boot and Mud footstep row that makes three kept rows over both tables.
    Load({DecalMatrix("CollisionMatrix_Decal.decalmatrix.xml",
                      DecalRow("Metal", "Wood", 1.0f) + DecalRow("Metal", "Wood", 2.0f) + DecalRow("", "", 3.0f)),
          DecalMatrix("footstepMatrix_Decal.decalmatrix.xml", DecalRow("Boot", "Mud", 0.5f)),
          VfxMatrix("CollisionMatrix_Vfx.vfxmatrix.xml", VfxRow("Metal", "Wood", "Fx/sparks.vfx")),
          File{"Fx/sparks.vfx", EmptyEffectDefinition()},
          // The footstep effects are missing, and so is their failure asset.
          SoundMatrix("CollisionMatrix_Sound.soundmatrix.xml",
                      SoundRow("Metal", "Wood", "clang") + SoundRow("Metal", "Wood", "clonk") + SoundRow("", "Wood", "lost") +
                          SoundRow("Metal", "", "", "l")),
          // The body-fall and footstep sounds are missing and have no failure asset.
          ActorFile("none", "Dirt")});
    CollisionTagger& tagger = CollisionTagger::Get();
    const uint32_t metal = NameCrc("Metal"), wood = NameCrc("Wood");

    // Find returns the row in a general form. The cast is right because the decal table holds
    // DecalResponse rows.
    const auto* decal = static_cast<const DecalResponse*>(tagger.DecalTable().Find(metal, wood));
    ASSERT_NE(decal, nullptr);
    ASSERT_EQ(decal->mDecalListCount, 1u);
    // Size 1.0 and not 2.0 shows that the first of two equal pairs stands, while the sound table
    // below keeps the later one.
    EXPECT_EQ(decal->mDecalList[0].mSize, 1.0f);
    EXPECT_NE(tagger.DecalTable().Find(0, 0), nullptr);  // a row without names is kept under no material
    EXPECT_EQ(tagger.DecalTable().RowCount(), 2u);
    EXPECT_EQ(tagger.FootstepVfxTable().RowCount(), 0u);

    // Sound rows need a source; of a pair the later row is heard.
    const auto* set = tagger.ContactSounds().Find(metal, wood);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->single, NameCrc("clonk"));
    // Four rows become two entries: clonk replaces clang, the row without a source is skipped, and
    // Metal without a destination is kept.
    EXPECT_EQ(tagger.ContactSounds().ResponseCount(), 2u);
    // The file gives no mTransitionLevels, so both levels stay at their defaults.
    EXPECT_EQ(tagger.ContactSounds().Level1(), CollisionTagger::kDefaultLevel1);
    EXPECT_EQ(tagger.ContactSounds().Level2(), CollisionTagger::kDefaultLevel2);
    EXPECT_EQ(tagger.BodyfallSounds().ResponseCount(), 0u);
    EXPECT_EQ(tagger.FootstepSounds().Size(), 0u);

    // Decal materials are registered and effects prepared at load.
    DecalMgr* decals = DecalMgr::Get();
    EXPECT_EQ(decals->materialsHint, 3);
    // Nine registrations are three kept rows times three materials. The rows share the same names,
    // so the list counts each registration and not distinct materials.
    EXPECT_EQ(decals->materials.size(), 3u * 3u);
    EXPECT_EQ(GetVisualEffectMgr()->prepared.count(Key("Fx/sparks.vfx")), 1u);
    EXPECT_TRUE(tagger.SoundMatricesLoaded());
    EXPECT_NE(TrailEffectManager::Instance().hitCallback, nullptr);

    // Unloading empties the response tables and clears the loaded mark, which lets the next world
    // read its sound matrices again. The sound rows themselves stay until ClearResponses.
    tagger.Unload();
    EXPECT_EQ(tagger.DecalTable().RowCount(), 0u);
    EXPECT_EQ(tagger.FootstepVfxTable().RowCount(), 0u);
    EXPECT_FALSE(tagger.SoundMatricesLoaded());
}

// Mutated contact-sound and decal matrices, each a pack item of exactly its
// length, loaded as a world load does: what loads answers every pair it was
// written for and picks a cue at any strength; unloading leaves nothing.
TEST_F(CollisionTaggerTest, MutatedMatricesLoadRowsThatAnswerOrNothing)
{
    const File sound = SoundMatrix("CollisionMatrix_Sound.soundmatrix.xml",
                                   SoundRow("Metal", "Wood", "clang") + SoundRow("Metal", "Stone", "", "l", "m", "h") +
                                       SoundRow("source_layer", "Wood", "thud"),
                                   "<mTransitionLevels><E>0.25</E><E>0.75</E></mTransitionLevels>");
    const File decal = DecalMatrix("CollisionMatrix_Decal.decalmatrix.xml", DecalRow("Metal", "Wood", 1.0f) + DecalRow("Boot", "Mud", 0.5f));
    const File actor = ActorFile("none", "Dirt");
    OpenRoom({sound, decal, actor});
    CollisionTagger& tagger = CollisionTagger::Get();
    // Zero stands for a missing name, so damaged rows that lost theirs are asked for too. Six
    // names give 36 ordered pairs per copy.
    const uint32_t names[] = {NameCrc("Metal"), NameCrc("Wood"), NameCrc("Stone"), NameCrc("Boot"), NameCrc("Mud"), 0};
    size_t rows = 0;
    for (const File* target : {&sound, &decal}) {
        Mutate::Mutator(std::string_view(target->second), target == &decal).ForEach(150, [&](const Mutate::Copy& copy) {
            // The pack is closed before it is written again under the same name and reopened, so
            // each copy is read from a newly opened pack.
            AssetCatalog::CloseLevelPack(AssetCatalog::State());
            File damaged = *target;
            damaged.second = std::string(copy.text());
            // The other matrix goes in undamaged, so a failure can be laid to the one file this
            // pass mutates.
            const File& other = target == &sound ? decal : sound;
            // Each asset's type is worked out from its file name, so a damaged text still goes in
            // as the kind of matrix it was.
            WritePack("room", {Asset(damaged.first, uint32_t(GetAssetTypeFromName(damaged.first.c_str())), damaged.second),
                               Asset(other.first, uint32_t(GetAssetTypeFromName(other.first.c_str())), other.second),
                               Asset(actor.first, uint32_t(GetAssetTypeFromName(actor.first.c_str())), actor.second)});
            // A failed ASSERT inside the lambda returns from the lambda alone. It ends this copy
            // and not the whole test function.
            ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room")) << copy.what();
            // Damaged files may make the loader write messages, which are captured and thrown
            // away. Each capture has to be ended before the next copy starts one, because
            // googletest allows one stderr capture at a time.
            testing::internal::CaptureStderr();
            tagger.LoadResponseMatrices();
            tagger.LoadSoundMatrices();
            testing::internal::GetCapturedStderr();
            // The total over all copies is checked at the end. Without it the test would also pass
            // if no copy had loaded a row, since the loops below would then check nothing.
            rows += tagger.ContactSounds().ResponseCount() + tagger.DecalTable().RowCount();
            for (const uint32_t a : names)
                for (const uint32_t b : names) {
                    if (const auto* set = tagger.ContactSounds().Find(a, b)) {
                        // The result is not compared, as a damaged row may name any cue. What
                        // matters is that PickCue returns for strengths below zero, around the
                        // levels and far above them.
                        for (const float strength : {-1.0f, 0.0f, 0.5f, 2.0f, 1e30f})
                            tagger.ContactSounds().PickCue(*set, strength);
                    }
                    if (const auto* row = static_cast<const DecalResponse*>(tagger.DecalTable().Find(a, b))) {
                        // An empty list may have a null pointer, but a count above zero with no
                        // array behind it would make readers follow null.
                        EXPECT_TRUE(row->mDecalListCount == 0 || row->mDecalList != nullptr) << copy.what();
                    }
                }
            tagger.Unload();
            // Unload leaves the sound rows in place, so without this the next copy would count and
            // answer with rows from this one.
            tagger.ContactSounds().ClearResponses();
            tagger.BodyfallSounds().ClearResponses();
            EXPECT_EQ(tagger.DecalTable().RowCount(), 0u) << copy.what();
        });
    }
    EXPECT_GT(rows, 0u);
}

TEST_F(CollisionTaggerTest, TransitionLevelsComeFromTheListOrTheirDefaults)
{
    // The contact file lists one level and the body-fall file two. Each missing entry falls back
    // by itself: the contact table gets 1.5 from its file and the default for the second level.
    Load({SoundMatrix("CollisionMatrix_Sound.soundmatrix.xml", SoundRow("Metal", "Wood", "", "l", "m", "h"),
                      "<mTransitionLevels><E>1.5</E></mTransitionLevels>"),
          SoundMatrix("BodyfallMatrix_Sound.soundmatrix.xml", SoundRow("Metal", "Wood", "", "l", "m", "h"),
                      "<mTransitionLevels><E>1.5</E><E>2.5</E></mTransitionLevels>")});
    EXPECT_EQ(CollisionTagger::Get().ContactSounds().Level1(), 1.5f);
    EXPECT_EQ(CollisionTagger::Get().ContactSounds().Level2(), CollisionTagger::kDefaultLevel2);
    EXPECT_EQ(CollisionTagger::Get().BodyfallSounds().Level2(), 2.5f);
    // The sound matrices load once until the world goes.
    CollisionTagger::Get().ContactSounds().QueueHit(1, NameCrc("Metal"), NameCrc("Wood"), 1.0f, Vec4());
    // Two matrices with three cues each make six lookups. The count is taken after QueueHit, so
    // queuing a hit adds none, and a second read of the files would show as a higher number.
    EXPECT_EQ(Morvek::gpAudioManager->lookedUpCues.size(), 6u);
    CollisionTagger::Get().LoadSoundMatrices();
    EXPECT_EQ(Morvek::gpAudioManager->lookedUpCues.size(), 6u);
}

TEST_F(CollisionTaggerTest, ActorMaterialNamesReadAsTheirNameCrcsAndDefaultAsZero)
{
    // The name Default reads as 0, the same value as no name, so a matrix row for Default answers
    // a surface passed as 0. The footstep test relies on that.
    OpenRoom({ActorFile("dirt", "Dirt"), ActorFile("plain", "Default"), ActorFile("glaive", "Glaive")});
    // The field is a signed 32-bit integer while NameCrc gives an unsigned one, so the expected
    // values are cast to compare the same bits.
    const struct {
        const char* actor;
        int32_t material;
    } cases[] = {{"dirt", int32_t(NameCrc("Dirt"))}, {"plain", 0}, {"glaive", int32_t(NameCrc("Glaive"))}};
    for (const auto& c : cases) {
        const DefActor* def = nullptr;
        // The definition is read through a pointer filled by the lock, so it is used within the
        // lock's scope, one actor at a time.
        AutoLockDefAsset lock(Key(std::string("Plenk/Actors/") + c.actor + ".actor.xml"), int(ASSET_TYPE_ACTOR), &def,
                              kAutoLockNone);
        ASSERT_NE(def, nullptr) << c.actor;
        EXPECT_EQ(def->mCollisionMaterial, c.material) << c.actor;
    }
}

// ---------------------------------------------------------------------------
// Sounds

TEST_F(CollisionTaggerTest, ContactCuesFollowTheStrengthAndTheLayerRowsAnswerEveryPartner)
{
    // source_layer in the destination place answers every destination for that source, and
    // dest_layer in the source place answers every source for that destination. Glass on Water
    // matches both rows, so two cues play in that order.
    Load({SoundMatrix("CollisionMatrix_Sound.soundmatrix.xml",
                      SoundRow("Metal", "Wood", "", "light", "medium", "heavy") + SoundRow("Stone", "Wood", "thud") +
                          SoundRow("Glass", "source_layer", "tinkle") + SoundRow("dest_layer", "Water", "splash"))});
    CollisionTagger& tagger = CollisionTagger::Get();
    // With no levels in the file the defaults apply, and a level belongs to the quieter side: 0.6
    // is still light and 4.0 still medium. The last case swaps the names of a known pair and stays
    // silent, because pairs are ordered.
    const struct {
        const char* source;
        const char* destination;
        float strength;
        std::vector<uint32_t> cues;
    } cases[] = {
        {"Metal", "Wood", 0.6f, {NameCrc("light")}},
        {"Metal", "Wood", 0.61f, {NameCrc("medium")}},
        {"Metal", "Wood", 4.0f, {NameCrc("medium")}},
        {"Metal", "Wood", 4.01f, {NameCrc("heavy")}},
        {"Stone", "Wood", 9.0f, {NameCrc("thud")}},  // a single cue whatever the strength
        {"Stone", "Wood", 0.1f, {NameCrc("thud")}},
        {"Glass", "Anything", 1.0f, {NameCrc("tinkle")}},
        {"Anything", "Water", 1.0f, {NameCrc("splash")}},
        {"Glass", "Water", 1.0f, {NameCrc("tinkle"), NameCrc("splash")}},  // every match plays
        {"Wood", "Metal", 1.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " on " + c.destination + " at " + std::to_string(c.strength));
        // Without clearing, each case would also see the cues of those before it.
        Morvek::gpAudioManager->oneShots.clear();
        tagger.PlayContactSound(NameCrc(c.source), NameCrc(c.destination), c.strength, Vec4(1, 2, 3));
        EXPECT_EQ(PlayedCues(), c.cues);
        for (const auto& shot : Played()) {
            EXPECT_EQ(shot.category, CollisionTagger::kCollisionCategory);
            EXPECT_EQ(shot.weight, CollisionTagger::kCollisionWeight);
            EXPECT_EQ(shot.position.y, 2.0f);
        }
    }
    // Silence while the engine runs without audio.
    Morvek::gpAudioManager->oneShots.clear();
    gpMorvekEngine->noAudio = true;
    tagger.PlayContactSound(NameCrc("Stone"), NameCrc("Wood"), 1.0f, Vec4());
    // The switch goes back on before the check, so the rest of the test and the teardown run with
    // audio as they found it.
    gpMorvekEngine->noAudio = false;
    EXPECT_TRUE(Played().empty());
}

TEST_F(CollisionTaggerTest, TheSoundListenerHearsContactsFasterThanHalfAUnitBetweenTwoEntities)
{
    // The one row has the pot's material as source and the table's as destination. In the contacts
    // below the pot is the other entity and the table the own one, so the row also pins down which
    // side is the source.
    Load({SoundMatrix("CollisionMatrix_Sound.soundmatrix.xml", SoundRow("Metal_Solid", "Wood", "clang")),
          ActorFile("pot", "Metal_Solid"), ActorFile("table", "Wood")});
    const uint32_t pot = Entity("pot"), table = Entity("table");
    // Both bodies are fixed on purpose: the speed the listener judges comes from the contact data,
    // not from the bodies' motion.
    MorvekPhysicsEntity_Havok* potBody = Body(pot, nullptr);
    MorvekPhysicsEntity_Havok* tableBody = Body(table, nullptr);
    SoundCollisionListener listener;
    // The limit itself is silent, so 0.5 gives nothing and 0.51 gives one sound. A sliding contact
    // stays silent even at 5.0.
    const struct {
        float speed;
        MorvekPhysicsEntity_Havok* other;
        int32_t kind;
        size_t heard;
    } cases[] = {
        {0.5f, potBody, MorvekPhysics::kContactImpact, 0},
        {0.51f, potBody, MorvekPhysics::kContactImpact, 1},
        {5.0f, potBody, MorvekPhysics::kContactSliding, 0},
        {5.0f, tableBody, MorvekPhysics::kContactImpact, 0},  // one entity against itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Morvek::gpAudioManager->oneShots.clear();
        MorvekPhysics::CollisionData data;
        data.speed = c.speed;
        data.kind = c.kind;
        data.otherEntity = c.other;
        data.ownEntity = tableBody;
        data.position[1] = 1.0f;
        listener.ContactCallback(data);
        EXPECT_EQ(Played().size(), c.heard);
        if (c.heard) {
            EXPECT_EQ(PlayedCues(), std::vector<uint32_t>{NameCrc("clang")});
        }
    }
}

TEST_F(CollisionTaggerTest, ARagdollSlidePlaysOneCueAtItsPeakAndNotAgainWithinHalfASecond)
{
    Load({SoundMatrix("BodyfallMatrix_Sound.soundmatrix.xml", SoundRow("Flesh", "Stone", "", "light", "medium", "heavy")),
          ActorFile("body", "Flesh"), ActorFile("floor", "Stone")});
    const uint32_t body = Entity("body"), floor = Entity("floor");
    CollisionTagger& tagger = CollisionTagger::Get();
    // The hit names the floor, which supplies the destination material. The source comes from the
    // body passed beside it.
    const Hit hit = HitOn(floor, Vec4(0, 0, 0), Vec4(0, -1, 0), Vec4(0, 1, 0));
    // Strength per frame: rising to a peak of 3 (medium), then falling.
    const float slide[] = {1.0f, 2.0f, 3.0f, 2.5f, 2.0f, 1.0f};
    int frameOfCue = -1;
    for (int frame = 0; frame < 6; ++frame) {
        clock += 0.05f;
        // Half the strength goes in with each call, so the frame at the peak is 1.5 plus 1.5,
        // which makes 3.0.
        tagger.QueueBodyfallSound(body, hit, slide[frame] * 0.5f, 0);
        tagger.QueueBodyfallSound(body, hit, slide[frame] * 0.5f, 0);  // two contacts of one frame add up
        // Clearing after queuing and before Update means that whatever is found below was played
        // by Update.
        Morvek::gpAudioManager->oneShots.clear();
        tagger.Update();
        if (!Played().empty()) {
            EXPECT_EQ(frameOfCue, -1) << "a second cue at frame " << frame;
            frameOfCue = frame;
            EXPECT_EQ(PlayedCues(), std::vector<uint32_t>{NameCrc("medium")});
        }
    }
    // The peak is recognised by the drop after it. Frame 2 holds 3.0, and the cue comes in frame 3
    // when 2.5 arrives, picked by the peak's strength.
    EXPECT_EQ(frameOfCue, 3);
    // Another peak of the same level 0.15 s later is not heard.
    for (const float s : {1.0f, 3.0f, 2.0f}) {
        // The first cue came 0.20 s into the run and the drop after this second peak comes at 0.45
        // s, so about a quarter of a second lies between them.
        clock += 0.05f;
        tagger.QueueBodyfallSound(body, hit, s, 0);
        tagger.Update();
    }
    // The list was last cleared before the Update of frame 5, so it covers the end of the first
    // slide and the whole second one.
    EXPECT_TRUE(Played().empty());
    // A body without a definition asset makes no sound.
    const uint32_t loose = Morvek::RenCreate("loose", 0)->renID;
    tagger.QueueBodyfallSound(loose, hit, 9.0f, 0);
    // Zero also shows that nothing from the earlier slides is still waiting.
    EXPECT_EQ(tagger.BodyfallSounds().QueuedCount(), 0u);
}

TEST_F(CollisionTaggerTest, FootstepsAreHeavyAboveThreeUnitsASecondAndAnEmptyFootPlaysOnlySound)
{
    // The walker is written without a material. The surface is passed to PlayFootstep directly,
    // and the row for Default answers a surface of 0.
    Load({FootMatrix(FootRow("Boot", "Default", "stomp", "tap") + FootRow("Boot", "Mud", "squelch", "squish")),
          VfxMatrix("footstepMatrix_Vfx.vfxmatrix.xml", VfxRow("Boot", "Mud", "Fx/mud.vfx")), ActorFile("walker", "")});
    const uint32_t walker = Entity("walker", Vec4(4, 0, 0));
    // The limit itself counts as light: 3.1 plays the heavy cue and 3.0 the light one.
    const Vec4 fast(3.1f, 0, 0), slow(3.0f, 0, 0);
    MorvekPhysicsEntity_Havok* body = Body(walker, &fast);
    CollisionTagger& tagger = CollisionTagger::Get();
    tagger.PlayFootstep(NameCrc("Boot"), 0, Vec4(4, 0, 0), walker, 0, 0);
    // The same body is slowed down, so the two steps differ in speed alone.
    body->GetRigidBody()->setLinearVelocity(hkVector4(slow.x, 0, 0));
    tagger.PlayFootstep(NameCrc("Boot"), 0, Vec4(4, 0, 0), walker, 0, 0);
    tagger.PlayFootstep(NameCrc("Boot"), NameCrc("Mud"), Vec4(4, 0, 0), 0, 0, 0);  // no entity: light
    EXPECT_EQ(PlayedCues(), (std::vector<uint32_t>{NameCrc("stomp"), NameCrc("tap"), NameCrc("squish")}));
    EXPECT_EQ(Played()[0].category, CollisionTagger::kFootstepCategory);
    // The third step was Boot on Mud, which has an effect row, yet no effect started because its
    // last argument, the foot, was 0.
    EXPECT_TRUE(GetVisualEffectMgr()->started.empty());

    // With a foot the effect of the surface starts at the foot, here the
    // entity's own place without a skeleton, without its translation.
    tagger.PlayFootstep(NameCrc("Boot"), NameCrc("Mud"), Vec4(4, 0, 0), walker, 0, 'L');
    // Only the step with a foot may have started an effect, so the list has to hold exactly one
    // entry before it is read by index.
    ASSERT_EQ(GetVisualEffectMgr()->started.size(), 1u);
    EXPECT_EQ(GetVisualEffectMgr()->started[0]->assetId, Key("Fx/mud.vfx"));
    EXPECT_EQ(GetVisualEffectMgr()->started[0]->world.m[3][0], 0.0f);
}

// ---------------------------------------------------------------------------
// Decals and hit effects

TEST_F(CollisionTaggerTest, DecalsStretchAlongGrazingHitsAtMostFourfold)
{
    Load({ActorFile("wall", "Stone")});
    const uint32_t wall = Entity("wall");
    Decal decal{};
    decal.mMaterialAsset = 100;
    decal.mTextureAsset = 5;
    decal.mMaterialVolumeAsset = 200;
    // The length is the size divided by along, with the factor held at 4. For 0.5 it doubles, for
    // 0.1 the tenfold stretch is cut to four, and a negative value, a hit from behind the surface,
    // also gets four.
    const struct {
        float along;  // -(v . n)
        int kind;
        float expected;  // the decal's length over its size
    } cases[] = {{1.0f, 0, 1.0f}, {0.5f, 1, 2.0f}, {0.25f, 0, 4.0f}, {0.1f, 1, 4.0f}, {-0.3f, 0, 4.0f}};
    CollisionTagger& tagger = CollisionTagger::Get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.along);
        // Each case reads entry 0, so the entry of the previous case has to go first.
        DecalMgr::Get()->placed.clear();
        const Vec4 normal(0, 0, 1);
        // This completes the direction to unit length: along 0.5 gives a side of about 0.866. The
        // max keeps a rounding error at along 1 from putting a negative number into the square
        // root.
        const float side = std::sqrt(std::max(0.0f, 1.0f - c.along * c.along));
        const Hit hit = HitOn(wall, Vec4(1, 1, 0), Vec4(side, 0, -c.along), normal);
        tagger.ApplyDecal(decal, hit, true, c.kind, 0.8f, 0.0f, false, true);
        ASSERT_EQ(DecalMgr::Get()->placed.size(), 1u);
        const DecalMgr::PlacedDecal& placed = DecalMgr::Get()->placed[0];
        // Kind 0 is placed at half the size and kind 1 at the full size. At along 0.25, kind 0 has
        // size 0.4 and length 0.8 * 4 * 0.5 = 1.6.
        const float half = c.kind == 0 ? 0.5f : 1.0f;
        EXPECT_EQ(int(placed.kind), c.kind);
        // The key is the material plus the texture, 100 + 5 for kind 0. Kind 1 takes the volume
        // material instead, 200 + 5.
        EXPECT_EQ(placed.key, c.kind == 0 ? 105u : 205u);
        EXPECT_FLOAT_EQ(placed.size, 0.8f * half);
        EXPECT_NEAR(placed.length, 0.8f * c.expected * half, 1e-5f);
        EXPECT_TRUE(placed.flag);
    }
    // Nothing on what moves.
    DecalMgr::Get()->placed.clear();
    const Vec4 moving(1, 0, 0);
    // Until now the wall had no body. With a moving one the same kind of hit leaves no mark.
    Body(wall, &moving);
    tagger.ApplyDecal(decal, HitOn(wall, Vec4(), Vec4(0, 0, -1), Vec4(0, 0, 1)), true, 0, 1.0f, 0.0f, false, true);
    EXPECT_TRUE(DecalMgr::Get()->placed.empty());
}

TEST_F(CollisionTaggerTest, AProjectedDecalLiesInTheHitBonesFrameAndNeedsTheBone)
{
    Load({ActorFile("guard", "Flesh")});
    const uint32_t guard = Entity("guard", Vec4(10, 0, 0));
    // Starts from a copy of the services in place and changes two of them, so the others go on
    // working as they did.
    CollisionTagger::Services services = CollisionTagger::GetServices();
    services.takesProjectedDecals = [](uint32_t) { return true; };
    // The hand bone stands 2 above the entity, turned a quarter about Y.
    services.boneWorldMatrix = [](uint32_t, uint32_t bone, Mat44& out) {
        // Returning 0 means the entity has no such bone. The last part of the test depends on that
        // for Foot.
        if (bone != NameCrc("Hand"))
            return 0;
        out = Mat44::Identity();
        // The rows are the bone's axes in the world: its X points along world -Z and its Z along
        // world X, while Y stays as it is.
        out.m[0][0] = 0, out.m[0][2] = -1, out.m[2][0] = 1, out.m[2][2] = 0;
        out.m[3][0] = 10, out.m[3][1] = 2, out.m[3][2] = 0;
        return 1;
    };
    CollisionTagger::SetServices(services);
    Decal decal{};
    uint32_t projected = 300;
    // The definition points at a local variable, which has to stay alive through both ApplyDecal
    // calls.
    decal.mMaterialProjectedAssetList = &projected;
    decal.mMaterialProjectedAssetListCount = 1;
    // The point is (1, 0, 0) from the bone at (10, 2, 0), which lands on the bone's Z axis. The
    // direction has length 2 so that the check below can tell whether it was normalised.
    Hit hit = HitOn(guard, Vec4(11, 2, 0), Vec4(-2, 0, 0), Vec4(1, 0, 0));
    hit.bone = NameCrc("Hand");
    CollisionTagger::Get().ApplyDecal(decal, hit, true, 2, 0.5f, 0.0f, false, true);
    ASSERT_EQ(DecalMgr::Get()->placed.size(), 1u);
    const DecalMgr::PlacedDecal& placed = DecalMgr::Get()->placed[0];
    EXPECT_EQ(placed.kind, DecalMgr::kProjectedDecal);
    EXPECT_EQ(placed.owner, guard);
    EXPECT_EQ(placed.key, 300u);
    // One unit along the world's X is one unit along the bone's Z.
    EXPECT_NEAR(placed.position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(placed.position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(placed.position.z, 1.0f, 1e-5f);
    EXPECT_NEAR(placed.direction.z, -1.0f, 1e-5f);  // normalised
    EXPECT_NEAR(placed.normal.z, 1.0f, 1e-5f);
    hit.bone = NameCrc("Foot");
    CollisionTagger::Get().ApplyDecal(decal, hit, true, 2, 0.5f, 0.0f, false, true);
    // The count stays at one: a bone that cannot be found means no decal, not one placed in some
    // other frame.
    EXPECT_EQ(DecalMgr::Get()->placed.size(), 1u);
}

TEST_F(CollisionTaggerTest, AHitOnAMovingCrateRidesOnItAndOnStaticGeometryStandsUpOnTheSurface)
{
    Load({VfxMatrix("CollisionMatrix_Vfx.vfxmatrix.xml", VfxRow("Metal", "Wood", "Fx/splinters.vfx")),
          DecalMatrix("CollisionMatrix_Decal.decalmatrix.xml", DecalRow("Metal", "Wood", 0.4f)),
          ActorFile("crate", "Wood"), ActorFile("floor", "Wood")});
    // Carriers have to be in the pool before Update, since an effect on a moving object takes one
    // from there.
    Morvek::CollisionRenPool::Get().Fill();
    const uint32_t crate = Entity("crate", Vec4(0, 1, 0)), floor = Entity("floor");
    const Vec4 moving(0, -2, 0);
    Body(crate, &moving);
    Body(floor, nullptr);
    CollisionTagger& tagger = CollisionTagger::Get();
    tagger.ContactResponse(NameCrc("Metal"), HitOn(crate, Vec4(0.5f, 1, 0), Vec4(-1, 0, 0), Vec4(1, 0, 0)), 1.0f, 0);
    // The length is one, as 0.36 + 0.64 = 1. The tilt matters, because an upright normal would
    // also agree with an effect left unrotated.
    const Vec4 normal(0, 0.6f, 0.8f);
    tagger.ContactResponse(NameCrc("Metal"), HitOn(floor, Vec4(3, 0, 0), Vec4(0, -1, 0), normal), 1.0f, 0);
    // ContactResponse places decals at once but queues the effects, which start in Update.
    EXPECT_EQ(tagger.QueuedVfxHitCount(), 2);
    EXPECT_EQ(DecalMgr::Get()->placed.size(), 1u);  // on the floor only
    tagger.Update();
    EXPECT_EQ(tagger.QueuedVfxHitCount(), 0);

    // The crate carries its effect on a carrier attached to it.
    const auto& used = Morvek::CollisionRenPool::Get().UsedCarriers();
    // One carrier is in use for two hits, because the effect on the fixed floor needs none.
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].target, crate);
    EXPECT_EQ(Morvek::gpAttachmentManager->GetParent(used[0].carrier), crate);
    const Morvek::VfxComp* carried = Morvek::gpVfxManager->FindComp(used[0].carrier);
    ASSERT_NE(carried, nullptr);
    // The effect is a wanted hook on the carrier's component. It does not appear among the
    // manager's started effects, so that list holds the floor's alone.
    EXPECT_EQ(carried->WantedHooks(), std::vector<uint32_t>{Key("Fx/splinters.vfx")});

    // The floor's effect stands at the hit point with its Y axis on the normal.
    ASSERT_EQ(GetVisualEffectMgr()->started.size(), 1u);
    const Morvek::fx::EffectSharedData& effect = *GetVisualEffectMgr()->started[0];
    EXPECT_EQ(effect.world.m[3][0], 3.0f);
    EXPECT_NEAR(effect.base.m[1][1], 0.6f, 1e-6f);
    EXPECT_NEAR(effect.base.m[1][2], 0.8f, 1e-6f);
    // The other two axes must be at right angles to the normal, so their dot products with it are
    // zero. Their turn about the normal is left open.
    for (int axis : {0, 2})
        EXPECT_NEAR(effect.base.m[axis][0] * 0.0f + effect.base.m[axis][1] * 0.6f + effect.base.m[axis][2] * 0.8f,
                    0.0f, 1e-6f);
}

TEST_F(CollisionTaggerTest, AFifthMovingObjectTakesTheOldestCarrierAndAFrameHoldsFiveHits)
{
    Load({VfxMatrix("CollisionMatrix_Vfx.vfxmatrix.xml", VfxRow("Metal", "Wood", "Fx/splinters.vfx")),
          ActorFile("crate", "Wood")});
    Morvek::CollisionRenPool::Get().Fill();
    ASSERT_EQ(Morvek::CollisionRenPool::Get().FreeCarriers().size(), 4u);
    std::vector<uint32_t> crates;
    const Vec4 moving(1, 0, 0);
    for (int i = 0; i < 6; ++i) {
        crates.push_back(Entity("crate", Vec4(float(i), 0, 0)));
        // Each crate needs a moving body, as hits on fixed geometry take no carrier.
        Body(crates.back(), &moving);
    }
    CollisionTagger& tagger = CollisionTagger::Get();
    for (int i = 0; i < 6; ++i)
        tagger.ContactResponse(NameCrc("Metal"), HitOn(crates[i], Vec4(float(i), 0, 0), Vec4(0, -1, 0), Vec4(0, 1, 0)),
                               1.0f, 0);
    EXPECT_EQ(tagger.QueuedVfxHitCount(), CollisionTagger::kMaxVfxHits);  // the sixth is dropped
    // Read before Update, which moves carriers out of the free list. The entry at index 0 is the
    // one handed out first.
    const uint32_t firstCarrier = Morvek::CollisionRenPool::Get().FreeCarriers()[0];
    tagger.Update();
    const auto& used = Morvek::CollisionRenPool::Get().UsedCarriers();
    ASSERT_EQ(used.size(), 4u);
    // The used list runs from oldest to newest, so a carrier that is taken back and given out
    // again moves to the end.
    EXPECT_EQ(used.back().target, crates[4]);
    EXPECT_EQ(used.back().carrier, firstCarrier);
    EXPECT_EQ(Morvek::gpAttachmentManager->GetParent(firstCarrier), crates[4]);
    // The first crate lost its carrier, whose old effect stopped before the new one.
    EXPECT_EQ(Morvek::gpVfxManager->FindComp(firstCarrier)->WantedHooks(), std::vector<uint32_t>{Key("Fx/splinters.vfx")});
    // Five queued hits on four carriers leave crates 1 to 4 with one each.
    for (const auto& entry : used)
        EXPECT_NE(entry.target, crates[0]);
}

// ---------------------------------------------------------------------------
// Explosions and weapon trails

TEST_F(CollisionTaggerTest, AnExplosionMarksWhatItTouchesAndAWeaponTrailIsHeardOnceInAFewTenths)
{
    Load({DecalMatrix("CollisionMatrix_Decal.decalmatrix.xml",
                      DecalRow("Fire", "Wood", 0.5f) + DecalRow("Glaive", "Default", 0.2f)),
          SoundMatrix("CollisionMatrix_Sound.soundmatrix.xml", SoundRow("Glaive", "Wood", "slash")),
          ActorFile("floor", "Wood")});
    const uint32_t floor = Entity("floor");
    Body(floor, nullptr);
    CollisionTagger& tagger = CollisionTagger::Get();
    // Fire has a decal row but no sound row, so the blast adds nothing to the cues checked further
    // down.
    tagger.HandleExplosionEvent(NameCrc("Fire"), Vec4(0, 1.0f, 0), 2.0f);
    ASSERT_EQ(DecalMgr::Get()->placed.size(), 1u);
    EXPECT_EQ(DecalMgr::Get()->placed[0].kind, DecalMgr::kVolumeDecal);  // the actor's decal type
    // A radius of 2.0 times the row's size of 0.5 gives 1.0.
    EXPECT_NEAR(DecalMgr::Get()->placed[0].size, 1.0f, 1e-5f);            // the radius times the decal's size

    // The result is filled in by hand. Its record leads to the floor's material Wood, and Glaive
    // as the source comes from the tagger, since nothing here names a weapon.
    CollisionSystem::CollisionResult result;
    result.ren = Morvek::RenGetRecord(floor);
    result.contactPoint = Vec4(0, 0.5f, 0);
    result.normal = Vec4(0, 1, 0);
    TrailEffectManager::Instance().hitCallback(&result, Vec4(0, -2, 0));  // as the trails report a hit
    clock += 0.2f;
    // Called directly this time, but the time limit is shared with the callback. The hit comes 0.2
    // s after the heard one and is silent, while the next, at 0.4 s, is heard.
    tagger.OnTrailHit(result, Vec4(0, -2, 0));
    EXPECT_EQ(PlayedCues(), std::vector<uint32_t>{NameCrc("slash")});
    clock += 0.2f;
    tagger.OnTrailHit(result, Vec4(0, -2, 0));
    EXPECT_EQ(Played().size(), 2u);
}

// ---------------------------------------------------------------------------
// The content filter

const char* gFilterLevel = "bridge";

// A pair with has at 0 marks content the level lacks, and 1 marks content it has. Names that no
// pair mentions are not blocked.
std::string ContentPair(const char* level, const char* content, int has)
{
    return std::string("<E><mLevelName>") + level + "</mLevelName><mContentName>" + content +
           "</mContentName><mHasContent>" + std::to_string(has) + "</mHasContent></E>";
}

File ContentFilterFile(const std::string& pairs)
{
    return {"ContentFilter.contentFilter.xml",
            "<ContentFilter><mLevelContentPairs>" + pairs + "</mLevelContentPairs></ContentFilter>"};
}

// Adds a running audio library and an installed filter to the tagger fixture, so both the filter
// alone and its effect on loading sound rows can be tested.
class ContentFilterTest : public CollisionTaggerTest {
protected:
    void SetUp() override
    {
        CollisionTaggerTest::SetUp();
        // The filter answers from its set while the audio library runs. Without this start it
        // would let everything through and the blocking checks would fail.
        ASSERT_EQ(Morvek::StartAudioLibrary("", "en", 0, true), 0);
        Morvek::gpContentFilter = &filter;
        // The level is a global that tests change, so it is put back before each one.
        gFilterLevel = "bridge";
        // The lambda reads the global at each call, so a test can switch levels by assigning
        // gFilterLevel. The set notices when it is next built.
        filter.set.currentLevel = [] { return gFilterLevel; };
    }
    void TearDown() override
    {
        // The global points at a member of this fixture, so it is cleared before anything else is
        // taken down.
        Morvek::gpContentFilter = nullptr;
        Morvek::TonvelShutdown();
        CollisionTaggerTest::TearDown();
    }
    static File Filter()
    {
        return ContentFilterFile(ContentPair("bridge", "Gore", 0) + ContentPair("bridge", "Blood", 1) +
                                 ContentPair("Default", "Blood", 0) + ContentPair("Default", "Ash", 0) +
                                 ContentPair("cave", "Moss", 1));
    }
    Morvek::ContentFilter filter;
};

TEST_F(ContentFilterTest, ALevelBlocksWhatItsPairsLackAndALevelWithoutPairsUsesDefaults)
{
    struct Case {
        const char* level;
        const char* content;
        bool allowed;
    };
    // Tower has no pairs and falls back to those of Default, which block Blood and Ash but do not
    // mention Gore. Bridge has pairs of its own, so the Default entry for Ash does not count
    // there.
    const Case cases[] = {
        {"bridge", "Gore", false},  {"bridge", "Blood", true}, {"bridge", "Ash", true},  // its own pairs only
        {"tower", "Blood", false},  {"tower", "Ash", false},   {"tower", "Gore", true},  // no pairs: "Default"'s
        {"cave", "Blood", true},    {"cave", "Moss", true},                              // pairs that all have content
    };
    OpenRoom({Filter()});
    for (const Case& c : cases) {
        gFilterLevel = c.level;
        // The set is built once and kept, so it has to be cleared for the new level to be read.
        filter.set.Clear();
        EXPECT_EQ(Morvek::ContentFilterPasses(NameCrc(c.content)), c.allowed) << c.level << " " << c.content;
    }
}

TEST_F(ContentFilterTest, WithoutAFilterFileOrTheEngineFilterEverythingPasses)
{
    OpenRoom({ActorFile("none", "Dirt")});
    EXPECT_TRUE(Morvek::ContentFilterPasses(NameCrc("Gore")));
    EXPECT_TRUE(filter.set.IsBuilt());   // an empty set: the missing file is not asked for again
    Morvek::gpContentFilter = nullptr;
    EXPECT_TRUE(Morvek::ContentFilterPasses(NameCrc("Gore")));
}

TEST_F(ContentFilterTest, TheSetIsReadOnceAndReadAgainForTheNextWorldAfterAnUnload)
{
    OpenRoom({Filter()});
    // This first question builds the set for the level bridge.
    EXPECT_FALSE(Morvek::ContentFilterPasses(NameCrc("Gore")));
    gFilterLevel = "tower";   // the same world: the set stands
    EXPECT_FALSE(Morvek::ContentFilterPasses(NameCrc("Gore")));
    // Ash tells the two levels apart: it passes under bridge and would be blocked under tower, so
    // the old set is still the one answering.
    EXPECT_TRUE(Morvek::ContentFilterPasses(NameCrc("Ash")));
    filter.set.Clear();   // as the world unload does
    EXPECT_TRUE(Morvek::ContentFilterPasses(NameCrc("Gore")));
    EXPECT_FALSE(Morvek::ContentFilterPasses(NameCrc("Ash")));

    // Audio off: the filter reads nothing, makes nothing and blocks nothing.
    filter.set.Clear();
    // The base of this test shuts the library down again in TearDown, so a second shutdown has to
    // be harmless.
    Morvek::TonvelShutdown();
    // Ash was blocked for this same level just above, so passing now is due to the audio being
    // off.
    EXPECT_TRUE(Morvek::ContentFilterPasses(NameCrc("Ash")));
    EXPECT_FALSE(filter.set.IsBuilt());
}

TEST_F(ContentFilterTest, TaggerSoundRowsNamingABlockedMaterialAreSkippedAtLoad)
{
    // The level is bridge, where Gore is blocked. The name counts on either side of a pair, so two
    // of the three rows go and one is left.
    Load({Filter(), SoundMatrix("CollisionMatrix_Sound.soundmatrix.xml",
                                SoundRow("Metal", "Wood", "clang") + SoundRow("Gore", "Wood", "squelch") +
                                    SoundRow("Metal", "Gore", "thud")),
          ActorFile("none", "Dirt")});
    CollisionTagger& tagger = CollisionTagger::Get();
    EXPECT_NE(tagger.ContactSounds().Find(NameCrc("Metal"), NameCrc("Wood")), nullptr);
    EXPECT_EQ(tagger.ContactSounds().Find(NameCrc("Gore"), NameCrc("Wood")), nullptr);
    EXPECT_EQ(tagger.ContactSounds().Find(NameCrc("Metal"), NameCrc("Gore")), nullptr);
    EXPECT_EQ(tagger.ContactSounds().ResponseCount(), 1u);
}

} // namespace
