// Actor load and spawning on actor definitions read from a level pack: the
// component flags, the order in which the managers receive the actor, base
// actor chains (a cycle among them too), physics and breakable settings, the
// instance pool and cached spawns.
#include "engine/world/ActorLoad.h"
#include "engine/world/ActorSpawn.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/base/GameComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "game/schemas/GameSchemas.h"
#include "engine/entity/PhantomPool.h"
#include "engine/entity/RenInstancePool.h"
#include "engine/entity/RenHooks.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/WorldUpdate.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "fx/effects/EffectSystems.h"
#include "game/ai/AIManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/PlayerManager.h"
#include "physics/PhysicsManager.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/jiggle/MeshJiggleManager.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "JovTech/System/MorvekRenderer/tests/DisplayTestSupport.h"
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMTetTexture.h"

#include "DMMScene.h"

#include "tests/support/MoveSetWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// A unit cube cut into five tetrahedra: the destruction data a breakable
// model carries.
struct TetCube {
    float corners[24];
    uint32_t tets[20] = {1, 0, 2, 4, 2, 3, 1, 7, 1, 5, 4, 7, 4, 6, 2, 7, 1, 2, 4, 7};
    Morvek::ModelDMMData data;

    TetCube()
    {
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 3; ++c)
                corners[3 * i + c] = float((i >> c) & 1);
        data.tetVertexCount = 8;
        data.tetVertices = corners;
        data.tetIndexCount = 20;
        data.tetIndices = tets;
    }
    TetCube(const TetCube&) = delete;
    TetCube& operator=(const TetCube&) = delete;
};

using Morvek::RenID;
using VintraMath::Quat;
using VintraMath::Vec4;

std::vector<std::string> gLog;
void Log(const std::string& what) { gLog.push_back(what); }

// The attributes the data's schemas give actors.
const char kActorSchemas[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_ACTOR_TEST" name="Actor Test" class1="ATTRIB_CLASS_ACTOR" class2="ATTRIB_CLASS_MARKER">
    <String name="sebble_components_chore_resource" flags="REN"/>
    <Asset name="sebble_components_moveset_resource" asset="ASSET_TYPE_MOVESET" flags="REN"/>
    <Int name="voice_def_asset" flags="REN"/>
    <Int name="boneblur_asset" flags="REN"/>
    <Asset name="mesh_jiggle" asset="ASSET_TYPE_MESHJIGGLE" flags="REN"/>
    <Int name="max_visible_at_once" flags="REN"/>
    <Bool name="mDisablePhysics" flags="REN"/>
    <Int name="chain_c" flags="REN"/>
    <Int name="chain_b" flags="REN"/>
    <Int name="chain_a" flags="REN"/>
    <Int name="chain_own" flags="REN"/>
    <Float name="Health" flags="REN"/>
  </AttribGroup>
  <AttribGroup id="ATTRIB_GROUP_ACTOR_PROP_HEALTH" name="Prop Health" class1="ATTRIB_CLASS_ACTOR">
    <Float name="prop_fullHealth" value="100" flags="REN"/>
  </AttribGroup>
  <AttribGroup id="ATTRIB_GROUP_ACTOR_BREAKABLE" name="Breakable" class1="ATTRIB_CLASS_ACTOR">
    <Float name="sebble_breakVelocity" flags="REN"/>
    <Bool name="sebble_breakOnPlayerContact" flags="REN"/>
    <Bool name="sebble_breakOnAnyCharacterContact" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

void RegisterActorSchemas()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WorldTest::ReadSchemaText(kActorSchemas, "actor test schemas");
}

// Managers that record what they receive.
struct RecordingAnimation : Morvek::AnimationManager {
    void CreateAnimationComp(RenID ren, uint32_t file) override { Log("animation create"), AnimationManager::CreateAnimationComp(ren, file); }
    void InitAnimationComp(RenID) override { Log("animation init"); }
};
struct RecordingPhysics : Morvek::PhysicsManager {
    Morvek::PhysicsComp* GetOrCreatePhysicsComp(uint32_t ren) override { return Log("physics create"), PhysicsManager::GetOrCreatePhysicsComp(ren); }
    void InitPhysicsComp(uint32_t) override { Log("physics init"); }
};
struct RecordingBreakable : Morvek::BreakableManager {
    Morvek::BreakableSettings settings;
    void CreateBreakableComp(RenID, const Morvek::BreakableSettings& s) override { Log("breakable create"), settings = s; }
    void InitBreakableComp(RenID) override { Log("breakable init"); }
};
struct RecordingSocial : Morvek::SocialManager {
    void CreateSocialComp(RenID, int32_t, uint32_t, const char*) override { Log("social create"); }
    void InitSocialComp(RenID) override { Log("social init"); }
};
struct RecordingAI : Morvek::AIManager {
    uint32_t key = 0;
    void CreateAIComp(RenID, uint32_t actorKey) override { Log("ai create"), key = actorKey; }
    void InitAIComp(RenID) override { Log("ai init"); }
};
#define QO_RECORDER(Class, Kind, label)                                            \
    struct Recording##Class : Morvek::Class {                                      \
        void Create##Kind##Comp(RenID) override { Log(label " create"); }         \
        void Init##Kind##Comp(RenID) override { Log(label " init"); }             \
    };
QO_RECORDER(VoiceManager, Voice, "voice")
QO_RECORDER(MobilityManager, Mobility, "mobility")
QO_RECORDER(CharacterManager, Character, "character")
struct RecordingPlayerManager : Morvek::PlayerManager {
    Morvek::PlayerComp* CreatePlayerComp(RenID) override { return Log("player create"), nullptr; }
    Morvek::PlayerComp* InitPlayerComp(RenID) override { return Log("player init"), nullptr; }
};
QO_RECORDER(EventManager, Event, "event")
#undef QO_RECORDER
struct RecordingBoneBlur : Morvek::BoneBlurManager {
    void CreateComp(uint32_t, int32_t) override { Log("boneblur create"); }
    void InitComp(uint32_t) override { Log("boneblur init"); }
};
struct RecordingAttachment : Morvek::AttachmentManager {
    void CreateComp(RenID) override { Log("attachment create"); }
    void RefreshComp(RenID) override { Log("attachment refresh"); }
};

class ActorLoadTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterActorSchemas();
        gLog.clear();
        Morvek::gpAnimationManager = &animation;
        Morvek::gpPhysicsManager = &physics;
        Morvek::gpBreakableManager = &breakable;
        Morvek::gpSocialManager = &social;
        Morvek::gpAIManager = &ai;
        Morvek::gpVoiceManager = &voice;
        Morvek::gpMobilityManager = &mobility;
        Morvek::gpCharacterManager = &character;
        Morvek::gpPlayerManager = &player;
        Morvek::gpEventManager = &event;
        Morvek::gpBoneBlurManager = &boneBlur;
        delete Morvek::gpAttachmentManager;
        Morvek::gpAttachmentManager = new RecordingAttachment;
    }
    void TearDown() override
    {
        Morvek::PhantomPoolClear();
        physics.DestroyAllComps();
        Morvek::gpAnimationManager = nullptr;
        Morvek::gpPhysicsManager = nullptr;
        Morvek::gpBreakableManager = nullptr;
        Morvek::gpSocialManager = nullptr;
        Morvek::gpAIManager = nullptr;
        Morvek::gpVoiceManager = nullptr;
        Morvek::gpMobilityManager = nullptr;
        Morvek::gpCharacterManager = nullptr;
        Morvek::gpPlayerManager = nullptr;
        Morvek::gpEventManager = nullptr;
        Morvek::gpBoneBlurManager = nullptr;
        WorldFixture::TearDown();
    }

    static std::string ActorPath(const std::string& name) { return "Plenk/Actors/" + name + ".actor.xml"; }
    // An actor definition: its type, fields (XML) and attributes (group, tag, value).
    static std::pair<std::string, std::string> ActorFile(const std::string& name, const std::string& type,
                                                         const std::string& fields,
                                                         const std::vector<WorldWriter::Attrib>& attribs = {})
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>" + type + "</mActorType>" + fields;
        if (!attribs.empty()) {
            xml += "<mAttribs>";
            for (const WorldWriter::Attrib& a : attribs)
                xml += "<" + a.group + "><" + a.tag + ">" + a.value + "</" + a.tag + "></" + a.group + ">";
            xml += "</mAttribs>";
        }
        return {ActorPath(name), xml + "</Actor>\n"};
    }
    static uint32_t Flags(const std::string& name)
    {
        const DefActor* def = nullptr;
        AutoLockDefAsset lock(Key(ActorPath(name)), int(ASSET_TYPE_ACTOR), &def, kAutoLockNone);
        EXPECT_NE(def, nullptr) << name;
        return Morvek::DeriveActorComponentFlags(def);
    }
    static Morvek::Ren* Spawn(const std::string& name, const Vec4& scale = Vec4(1, 1, 1))
    {
        return Morvek::SpawnActor(name.c_str(), "room", Key(ActorPath(name)), Vec4(1, 2, 3), Quat(), scale);
    }

    RecordingAnimation animation;
    RecordingPhysics physics;
    RecordingBreakable breakable;
    RecordingSocial social;
    RecordingAI ai;
    RecordingVoiceManager voice;
    RecordingMobilityManager mobility;
    RecordingCharacterManager character;
    RecordingPlayerManager player;
    RecordingEventManager event;
    RecordingBoneBlur boneBlur;
};

TEST_F(ActorLoadTest, ComponentFlagsFollowTheActorTypeAndItsAttributes)
{
    const char* group = "ATTRIB_GROUP_ACTOR_TEST";
    OpenRoom({ActorFile("guard", "AI", ""),
              ActorFile("crate", "Static", "<mkeyHavokFile>Plenk/Physics/crate.hkx</mkeyHavokFile>",
                        {{"ATTRIB_GROUP_ACTOR_PROP_HEALTH", "prop_fullHealth", "50"}}),
              ActorFile("barrel", "Static", "<mkeyHavokFile>Plenk/Physics/crate.hkx</mkeyHavokFile>", {{group, "Health", "50"}}),
              ActorFile("camera", "Camera", "", {{"ATTRIB_GROUP_ACTOR_PROP_HEALTH", "prop_fullHealth", "50"}}),
              ActorFile("choreCamera", "Camera", "", {{group, "sebble_components_chore_resource", "walk"}}),
              ActorFile("blurCamera", "Camera", "", {{group, "boneblur_asset", "7"}}),
              ActorFile("talker", "AI", "", {{group, "voice_def_asset", "3"}}),
              ActorFile("jiggleCamera", "Camera", "", {{group, "mesh_jiggle", "Plenk/Actors/tail.meshjiggle.xml"}}),
              ActorFile("jiggleProp", "Static", "", {{group, "mesh_jiggle", "Plenk/Actors/tail.meshjiggle.xml"}})});
    struct Case {
        const char* actor;
        uint32_t flags;
    } const cases[] = {
        {"guard", 0x22105E | 0x10000},        {"crate", 0x5A | 0x10000},
        {"barrel", 0x5A | 0x10000},           {"camera", 0x58},
        {"choreCamera", 0xD8},
        {"blurCamera", 0x58 | 0x8000000},     {"talker", 0x22105E | 0x80000 | 0x10000},
        {"jiggleCamera", 0x58},               {"jiggleProp", 0x50 | 0x200000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flags(c.actor), c.flags) << c.actor;
}

// A game component starts full: a prop's health is its prop health group's
// full health, a character's its own "Health"; without either it has none.
TEST_F(ActorLoadTest, AGameComponentStartsAtItsPropsFullHealthOrItsCharactersHealth)
{
    const char* group = "ATTRIB_GROUP_ACTOR_TEST";
    const char* prop = "ATTRIB_GROUP_ACTOR_PROP_HEALTH";
    OpenRoom({ActorFile("crate", "Static", "", {{prop, "prop_fullHealth", "40"}, {group, "Health", "7"}}),
              ActorFile("hero", "AI", "", {{group, "Health", "25"}}),
              ActorFile("nobody", "AI", "")});
    struct Case {
        const char* actor;
        float health;
    } const cases[] = {{"crate", 40.0f}, {"hero", 25.0f}, {"nobody", 0.0f}};
    for (const Case& c : cases) {
        Morvek::Ren* ren = Spawn(c.actor);
        ASSERT_NE(ren, nullptr) << c.actor;
        Morvek::GameComp game(ren->renID, 0);
        game.BindSiblingComps();
        EXPECT_EQ(game.health.GetMax(), c.health) << c.actor;
        EXPECT_EQ(game.health.GetValue(), c.health) << c.actor << " starts full";
    }
}

TEST_F(ActorLoadTest, AnAIActorReachesItsManagersInTheirFixedOrder)
{
    OpenRoom({ActorFile("guard", "AI", "")});
    Morvek::Ren* ren = Spawn("guard");
    ASSERT_NE(ren, nullptr);
    const std::vector<std::string> expected = {
        "physics create", "social create", "ai create", "mobility create",
        "character create", "physics init", "animation init", "event init", "ai init", "mobility init", "voice init",
        "player init", "social init", "boneblur init", "character init", "breakable init", "attachment refresh"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(ai.key, Key(ActorPath("guard")));
    const Vec4* p = Morvek::RenRecordGetPosition(ren);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->y, 2.0f);
}

// The attached entities an actor's data names as its aim points are found
// when the actor loads, and an aimer within 10 units aims at the one nearest
// to it; farther off, or at an actor that names none, it aims at the actor's
// own position.
TEST_F(ActorLoadTest, TheAimPointsAnActorsDataNamesAreBuiltAtItsLoadAndAimersNearItAimAtTheNearest)
{
    Morvek::RegisterCharacterAttribSchema();
    // The switch that gives an actor its attachment component, known by its CRC alone.
    constexpr uint32_t kAttachmentSwitch = 0xEBDA369D;
    static Def::AttribTagSpec switchTags[] = {
        {kAttachmentSwitch, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup switchGroup = {NameCrc("ATTRIB_GROUP_ATTACHMENT_TEST"), "ATTRIB_GROUP_ATTACHMENT_TEST", "Attachment",
                                              0, {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, switchTags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&switchGroup);
    const char* group = "ATTRIB_GROUP_ACTOR_CHARACTER";
    const std::string first = WorldTest::NameWithCrc("aim_", 0x79FF1308), second = WorldTest::NameWithCrc("aim_", 0x0EF8239E),
                      attaches = WorldTest::NameWithCrc("attaches_", kAttachmentSwitch);
    ASSERT_FALSE(first.empty() || second.empty() || attaches.empty());
    const WorldWriter::Attrib withAttachments{"ATTRIB_GROUP_ATTACHMENT_TEST", attaches, "1"};
    OpenRoom({ActorFile("archer", "Static", "", {withAttachments, {group, first, "head"}, {group, second, "chest"}}),
              ActorFile("guard", "Static", "", {withAttachments})});
    // The attached entities, as the attachment component finds them by name.
    static std::vector<RenID> attached;
    attached = {MakeAt("head", Vec4(1, 4, 3, 1)), MakeAt("chest", Vec4(1, 3, 3.5f, 1))};
    Morvek::LocationHooks& hooks = Morvek::GetLocationHooks();
    const auto savedFind = hooks.findAttachedByName;
    hooks.findAttachedByName = [](Morvek::Ren*, uint32_t nameCrc) {
        for (const RenID ren : attached)
            if (Morvek::RenGetRecord(ren)->nameCrc == nameCrc)
                return ren;
        return RenID(Morvek::kNoRen);
    };
    Morvek::AttachmentManager attachments;
    Morvek::AttachmentManager* savedAttachments = Morvek::gpAttachmentManager;
    Morvek::gpAttachmentManager = &attachments;
    const Morvek::Ren* archer = Spawn("archer");
    const Morvek::Ren* guard = Spawn("guard");
    ASSERT_TRUE(archer && guard);
    const Morvek::Ren* nearAimer = Morvek::RenGetRecord(MakeAt("near", Vec4(1, 2, 8, 1)));
    const Morvek::Ren* farAimer = Morvek::RenGetRecord(MakeAt("far", Vec4(1, 2, 14, 1)));
    struct Case {
        const char* what;
        const Morvek::Ren* target;
        const Morvek::Ren* aimer;
        Vec4 expected;
    } const cases[] = {{"near the archer: its chest", archer, nearAimer, Vec4(1, 3, 3.5f, 1)},
                       {"far from the archer: its position", archer, farAimer, Vec4(1, 2, 3, 1)},
                       {"near the guard, which names none", guard, nearAimer, Vec4(1, 2, 3, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec4 out;
        RenID point = Morvek::kNoRen;
        Morvek::RenGetAimPosition(c.target, out, c.aimer, &point);
        EXPECT_FLOAT_EQ(out.x, c.expected.x);
        EXPECT_FLOAT_EQ(out.y, c.expected.y);
        EXPECT_FLOAT_EQ(out.z, c.expected.z);
    }
    EXPECT_EQ(Morvek::RenGetLocationComp(guard)->aimPoints, nullptr);
    Morvek::RenDestroyAll(false);
    Morvek::gpAttachmentManager = savedAttachments;
    hooks.findAttachedByName = savedFind;
}

TEST_F(ActorLoadTest, ACharacterNamingAMoveSetGetsItsStateMachineAndEventComponent)
{
    WorldTest::RegisterMoveSetSchema();
    const char* g = "ATTRIB_GROUP_ACTOR_TEST";
    const std::string moveSet = MoveSetWrite::Path("guard");
    MoveSetWrite::MacroState idle("Idle");
    idle.onEnter = {{"Out_IsReady"}};
    OpenRoom({ActorFile("guard", "AI", "<mkeyGTOModel>Plenk/Models/guard.gto</mkeyGTOModel>",
                        {{g, "sebble_components_chore_resource", "walk"}, {g, "sebble_components_moveset_resource", moveSet}}),
              ActorFile("rock", "AI", "<mkeyGTOModel>Plenk/Models/guard.gto</mkeyGTOModel>",
                        {{g, "sebble_components_chore_resource", "walk"}}),
              {moveSet, MoveSetWrite::Write({"Idle", {idle}})}});
    Morvek::MoveSetManager moveSets;
    Morvek::EventManager events;
    Morvek::gpMoveSetManager = &moveSets;
    Morvek::gpEventManager = &events;
    Morvek::Ren* guard = Spawn("guard");
    Morvek::Ren* rock = Spawn("rock");
    ASSERT_TRUE(guard && rock);
    Morvek::MoveSetComp* comp = moveSets.GetMoveSetStateMachine(guard->renID);
    Morvek::EventComp* eventComp = events.GetEventComp(guard->renID);
    ASSERT_TRUE(comp && eventComp);
    EXPECT_EQ(eventComp->moveSet, comp);
    EXPECT_EQ(comp->GetCurrentStateId(0), NameCrc("Idle"));
    EXPECT_TRUE(Morvek::TestSignal(comp->Layer(0).outSignals, Morvek::kOut_Gravity));   // the default signals
    EXPECT_TRUE(Morvek::TestSignal(comp->Layer(0).outSignals, 68));                     // Out_IsReady, on entering Idle
    EXPECT_EQ(moveSets.GetMoveSetStateMachine(rock->renID), nullptr);
    EXPECT_EQ(events.GetEventComp(rock->renID), nullptr);
    moveSets.ClearMoveSets();
    EXPECT_EQ(eventComp->moveSet, nullptr);
    Morvek::gpMoveSetManager = nullptr;
    Morvek::gpEventManager = &event;
}

TEST_F(ActorLoadTest, ABaseChainIsAppliedDeepestFirstThenTheActorThenTheMarker)
{
    const char* g = "ATTRIB_GROUP_ACTOR_TEST";
    // Each tag is set by two neighbours in the chain; the later one must win.
    OpenRoom({ActorFile("c", "Static", "", {{g, "chain_c", "3"}}),
              ActorFile("b", "Static", "<mKeyBaseActor>" + ActorPath("c") + "</mKeyBaseActor>",
                        {{g, "chain_c", "2"}, {g, "chain_b", "2"}}),
              ActorFile("a", "Static", "<mKeyBaseActor>" + ActorPath("b") + "</mKeyBaseActor>",
                        {{g, "chain_b", "1"}, {g, "chain_a", "1"}}),
              ActorFile("own", "Static", "<mKeyBaseActor>" + ActorPath("a") + "</mKeyBaseActor>",
                        {{g, "chain_a", "0"}, {g, "chain_own", "0"}})});
    Def::AttribMap marker;
    Def::DefInitAttribMap(marker);
    Def::AttribMapSetInt(marker, NameCrc("chain_own"), 9);
    const DefActor* def = nullptr;
    AutoLockDefAsset lock(Key(ActorPath("own")), int(ASSET_TYPE_ACTOR), &def, kAutoLockNone);
    Morvek::Ren* ren = Morvek::ActorLoad(0, "own", def, Key(ActorPath("own")), Vec4(), Quat(), Vec4(1, 1, 1), "room",
                                         nullptr, nullptr, &marker);
    Def::DefAttribMapClear(marker);
    ASSERT_NE(ren, nullptr);
    EXPECT_EQ(Morvek::RenAttribGetInt(ren->renID, NameCrc("chain_c")), 2);
    EXPECT_EQ(Morvek::RenAttribGetInt(ren->renID, NameCrc("chain_b")), 1);
    EXPECT_EQ(Morvek::RenAttribGetInt(ren->renID, NameCrc("chain_a")), 0);
    EXPECT_EQ(Morvek::RenAttribGetInt(ren->renID, NameCrc("chain_own")), 9);
}

TEST_F(ActorLoadTest, ACyclicBaseChainEndsAtTheActorItHasAlreadyApplied)
{
    const char* g = "ATTRIB_GROUP_ACTOR_TEST";
    OpenRoom({ActorFile("x", "Static", "<mKeyBaseActor>" + ActorPath("y") + "</mKeyBaseActor>", {{g, "chain_a", "1"}}),
              ActorFile("y", "Static", "<mKeyBaseActor>" + ActorPath("x") + "</mKeyBaseActor>", {{g, "chain_b", "2"}}),
              ActorFile("self", "Static", "<mKeyBaseActor>" + ActorPath("self") + "</mKeyBaseActor>")});
    Morvek::Ren* x = Spawn("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Morvek::RenAttribGetInt(x->renID, NameCrc("chain_b")), 2);
    EXPECT_EQ(Morvek::RenAttribGetInt(x->renID, NameCrc("chain_a")), 1);
    EXPECT_NE(Spawn("self"), nullptr);
}

// The data's schemas name the ability attributes; here they are known by
// their name CRCs alone, so the entry goes into a definition's map as a
// stored map holds it.
void AddStoredEntry(Def::AttribMap& map, uint32_t tag, uint32_t value)
{
    const size_t count = size_t(map.mCount);
    auto* grown = static_cast<Def::AttribTagValuePair*>(
        Def::DefAlloc(sizeof(Def::AttribTagValuePair) * (count + 1), 16, "test entry", nullptr));
    if (count > 0)
        std::memcpy(grown, map.mTagValues, sizeof(Def::AttribTagValuePair) * count);
    grown[count] = Def::AttribTagValuePair{tag, 0, Def::DefValue(value)};
    Def::DefFreeUnlessFolded(map.mTagValues);
    map.mTagValues = grown;
    map.mCount = int32_t(count + 1);
}

// In the asset-gathering build mode an actor spawns what its ability
// summons; an actor whose ability summons its own kind, or a cycle of kinds,
// is spawned once each and the walk stops there.
TEST_F(ActorLoadTest, ASummonThatComesBackToAnActorBeingGatheredEndsThere)
{
    constexpr uint32_t kAbilityAttrib = 0xAE1512EF;  // the actor's ability asset
    constexpr uint32_t kSummonAttrib = 0x1BD4A45C;   // the actor an ability summons
    auto abilityPath = [](const std::string& name) { return "Plenk/Abilities/" + name + ".ability.xml"; };
    auto abilityFile = [&](const std::string& name) {
        return std::pair<std::string, std::string>(abilityPath(name), "<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>" +
                                                                          name + "</strName></Ability>\n");
    };
    OpenRoom({ActorFile("echo", "Static", ""), ActorFile("ping", "Static", ""), ActorFile("pong", "Static", ""),
              abilityFile("echo"), abilityFile("ping"), abilityFile("pong")});
    // echo summons echo; ping summons pong, which summons ping.
    const std::pair<const char*, const char*> summons[] = {{"echo", "echo"}, {"ping", "pong"}, {"pong", "ping"}};
    std::deque<AutoLockDefAsset> locks;   // pinned while the definitions are changed and used
    for (const auto& [actor, summoned] : summons) {
        const DefActor* def = nullptr;
        locks.emplace_back(Key(ActorPath(actor)), int(ASSET_TYPE_ACTOR), &def, kAutoLockNone);
        const Ability* ability = nullptr;
        locks.emplace_back(Key(abilityPath(actor)), int(ASSET_TYPE_ABILITY), &ability, kAutoLockNone);
        ASSERT_TRUE(def && ability) << actor;
        AddStoredEntry(const_cast<DefActor*>(def)->mAttribs, kAbilityAttrib, Key(abilityPath(actor)));
        auto* summoning = const_cast<Ability*>(ability);
        summoning->mExecution.funcAbility = Morvek::ABILITYFUNC_SUMMON;
        AddStoredEntry(summoning->mAbilityAttribs, kSummonAttrib, Key(ActorPath(summoned)));
    }
    static std::vector<RenID> sCreated;
    Morvek::SetRenCreatedHook([](RenID ren) { sCreated.push_back(ren); });
    MorvekEngine engine;
    engine.packBuildMode = true;
    MorvekEngine* const previous = gpMorvekEngine;
    gpMorvekEngine = &engine;
    struct Case {
        const char* actor;
        size_t created;   // the actor and what it summons, once each
    };
    for (const Case c : {Case{"echo", 1}, Case{"ping", 2}}) {
        sCreated.clear();
        EXPECT_NE(Spawn(c.actor), nullptr) << c.actor;
        EXPECT_EQ(sCreated.size(), c.created) << c.actor;
        for (size_t i = 1; i < sCreated.size(); ++i)
            EXPECT_FALSE(Morvek::RenIsValid(sCreated[i])) << c.actor << ": a gathering spawn is dropped";
    }
    gpMorvekEngine = previous;
    Morvek::SetRenCreatedHook(nullptr);
}

TEST_F(ActorLoadTest, PhysicsTakesTheCapsuleOfCharactersAndTheFileOfProps)
{
    OpenRoom({ActorFile("guard", "AI", "<mCapsuleRadius>0.4</mCapsuleRadius><mCapsuleHeight>1.8</mCapsuleHeight>"),
              ActorFile("crate", "Static", "<mkeyHavokFile>Plenk/Physics/crate.hkx</mkeyHavokFile>")});
    const Morvek::Ren* guard = Spawn("guard", Vec4(2, 2, 2));
    const Morvek::Ren* crate = Spawn("crate");
    ASSERT_TRUE(guard && crate);
    const Morvek::PhysicsComp* g = physics.FindPhysicsComp(guard->renID);
    const Morvek::PhysicsComp* c = physics.FindPhysicsComp(crate->renID);
    ASSERT_TRUE(g && c);
    EXPECT_FLOAT_EQ(g->capsuleHeight, 1.8f);
    EXPECT_FLOAT_EQ(g->capsuleRadius, 0.4f);
    EXPECT_EQ(g->physicsFile, 0u);
    EXPECT_EQ(g->scale.x, 2.0f);
    EXPECT_EQ(c->physicsFile, Key("Plenk/Physics/crate.hkx"));
    EXPECT_EQ(g->ignoredRefreshCount, 1);
}

TEST_F(ActorLoadTest, MarkerAttributesCanTurnPhysicsOff)
{
    OpenRoom({ActorFile("crate", "Static", "<mkeyHavokFile>Plenk/Physics/crate.hkx</mkeyHavokFile>")});
    Def::AttribMap marker;
    Def::DefInitAttribMap(marker);
    Def::AttribMapSetBool(marker, NameCrc("mDisablePhysics"), 1);
    const DefActor* def = nullptr;
    AutoLockDefAsset lock(Key(ActorPath("crate")), int(ASSET_TYPE_ACTOR), &def, kAutoLockNone);
    const Morvek::Ren* ren = Morvek::ActorLoad(0, "crate", def, Key(ActorPath("crate")), Vec4(), Quat(), Vec4(1, 1, 1),
                                               "room", nullptr, nullptr, &marker);
    Def::DefAttribMapClear(marker);
    ASSERT_NE(ren, nullptr);
    EXPECT_EQ(physics.FindPhysicsComp(ren->renID), nullptr);
}

TEST_F(ActorLoadTest, BothContactSwitchesGivePlayerOnlyBreaking)
{
    const char* g = "ATTRIB_GROUP_ACTOR_BREAKABLE";
    OpenRoom({ActorFile("vase", "Static", "",
                        {{g, "sebble_breakVelocity", "4"}, {g, "sebble_breakOnPlayerContact", "1"},
                         {g, "sebble_breakOnAnyCharacterContact", "1"}}),
              ActorFile("pot", "Static", "", {{g, "sebble_breakOnAnyCharacterContact", "1"}})});
    ASSERT_NE(Spawn("vase"), nullptr);
    EXPECT_TRUE(breakable.settings.breakOnContact);
    EXPECT_TRUE(breakable.settings.playerContactOnly);
    EXPECT_FLOAT_EQ(breakable.settings.breakVelocity, 4.0f);
    ASSERT_NE(Spawn("pot"), nullptr);
    EXPECT_TRUE(breakable.settings.breakOnContact);
    EXPECT_FALSE(breakable.settings.playerContactOnly);
}

// Placements past the capacity: the phantom pool takes each one as an
// empty placement the frame may hand an entity to; one of a scale no phantom
// takes is refused by the instance pool once it is full, and counted.
TEST_F(ActorLoadTest, PlacementsPastTheCapacityWaitAsPhantomsOrAreRefused)
{
    OpenRoom({ActorFile("bird", "Static", "", {{"ATTRIB_GROUP_ACTOR_TEST", "max_visible_at_once", "2"}})});
    const uint32_t key = Key(ActorPath("bird"));
    EXPECT_NE(Spawn("bird"), nullptr);
    EXPECT_NE(Morvek::SpawnActor("bird2", "room", key, Vec4(), Quat(), Vec4(1, 1, 1)), nullptr);
    EXPECT_EQ(Morvek::SpawnActor("bird3", "room", key, Vec4(4, 0, 0, 1), Quat(), Vec4(1, 1, 1)), nullptr);
    EXPECT_EQ(Find("room/bird3"), nullptr);
    const Morvek::PhantomPoolItem* phantoms = Morvek::PhantomPoolFind(key);
    ASSERT_NE(phantoms, nullptr);
    EXPECT_EQ(phantoms->maxCount, 2);
    ASSERT_EQ(phantoms->phantoms.size(), 3u);
    EXPECT_EQ(phantoms->rens.size(), 2u);
    EXPECT_EQ(phantoms->phantoms[1]->renID, phantoms->rens[1]) << "a made entity stands at its placement";
    EXPECT_EQ(phantoms->phantoms[2]->renID, Morvek::kNoRen) << "the third placement waits empty";
    EXPECT_FLOAT_EQ(phantoms->phantoms[2]->matrix.m[3][0], 4.0f);

    // Twelve times the size: no phantom, so the instance pool holds the count.
    EXPECT_NE(Morvek::SpawnActor("giant1", "room", key, Vec4(), Quat(), Vec4(12, 12, 12)), nullptr);
    EXPECT_NE(Morvek::SpawnActor("giant2", "room", key, Vec4(), Quat(), Vec4(12, 12, 12)), nullptr);
    EXPECT_EQ(Morvek::SpawnActor("giant3", "room", key, Vec4(), Quat(), Vec4(12, 12, 12)), nullptr);
    const Morvek::RenInstancePool::Entry* entry = Morvek::GetRenInstancePool().Find(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->refusals, 1);
    ASSERT_EQ(entry->placements.size(), 2u);
    EXPECT_NE(entry->placements[1].ren, Morvek::kNoRen);
    EXPECT_EQ(Find("room/giant3"), nullptr);
    EXPECT_EQ(phantoms->phantoms.size(), 3u);
}

TEST_F(ActorLoadTest, TwoCachedSpawnsOfOneNameGetDifferentNames)
{
    OpenRoom({ActorFile("bird", "Static", "")});
    const RenID first = Morvek::SpawnCachedActor(Key(ActorPath("bird")), "bird", Vec4(), Quat());
    const RenID second = Morvek::SpawnCachedActor(Key(ActorPath("bird")), "bird", Vec4(), Quat());
    ASSERT_NE(first, Morvek::kNoRen);
    ASSERT_NE(second, Morvek::kNoRen);
    EXPECT_NE(Morvek::RenGetNameCrc(first), Morvek::RenGetNameCrc(second));
    EXPECT_EQ(Morvek::SpawnCachedActor(0, "bird", Vec4(), Quat()), Morvek::kNoRen);
    EXPECT_EQ(Morvek::SpawnCachedActor(Key(ActorPath("nobody")), "bird", Vec4(), Quat()), Morvek::kNoRen);
}

TEST_F(ActorLoadTest, APlayerIsSeenInWhicheverSectorItWalksInto)
{
    OpenRoom({ActorFile("hero", "Player", ""), ActorFile("crate", "Static", "")});
    const Morvek::Ren* hero = Spawn("hero");
    const Morvek::Ren* crate = Spawn("crate");
    ASSERT_TRUE(hero && crate);
    ASSERT_NE(Morvek::RenGetLocationComp(hero), nullptr);
    EXPECT_TRUE(Morvek::RenGetLocationComp(hero)->sectors.IsMobile());
    EXPECT_FALSE(Morvek::RenGetLocationComp(crate)->sectors.IsMobile());
}

// Actors with a model: the display set-up that follows the component
// bindings, with the marker's display options, lighting options, lighting
// groups and the probe-only switch.
class ActorDisplayTest : public ActorLoadTest {
protected:
    static constexpr uint32_t kProbeOnlyGroup = 0x5A6D0F47;
    static constexpr uint32_t kProbeOnlySwitch = 0x3ED91B16;

    void SetUp() override
    {
        ActorLoadTest::SetUp();
        RegisterMarkerGroups();
        Morvek::InitRenderItemPool();
        Morvek::ResetModelInstanceHeaders();
        Morvek::ResetDisplayHooks();
        Morvek::gpDisplayManager = &display;
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::DisplayManager,
                                  [](RenID ren) { Morvek::gpDisplayManager->DestroyComp(ren); });
        Morvek::gpMorvekGfx = &gfx;
        Def::DefInitAttribMap(marker);
    }
    void TearDown() override
    {
        Def::DefAttribMapClear(marker);
        Morvek::RenDestroyAll(false);
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::DisplayManager, nullptr);
        Morvek::gpDisplayManager = nullptr;
        Morvek::gpMorvekGfx = nullptr;
        Morvek::GetIBL()->ReleaseProbes();
        if (modelItem)
            modelItem->mData = nullptr;
        Morvek::ResetModelInstanceHeaders();
        Morvek::InitRenderItemPool();
        ActorLoadTest::TearDown();
    }

    // The display options group and the probe-only group, which the data's
    // schemas define; the probe-only switch is known only by its CRC.
    static void RegisterMarkerGroups()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        static const std::string switchName = WorldTest::NameWithCrc("probe_only_", kProbeOnlySwitch);
        ASSERT_FALSE(switchName.empty());
        const uint32_t markerClass = NameCrc("ATTRIB_CLASS_MARKER");
        static Def::AttribTagSpec displayTags[] = {
            {NameCrc("AlphaSortBias"), "AlphaSortBias", Def::DT_FLOAT, 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
            {NameCrc("NoPositionDistortion"), "NoPositionDistortion", Def::DT_BOOL, 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
            {NameCrc("DrawInMiniMap"), "DrawInMiniMap", Def::DT_BOOL, 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
            {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
        static Def::AttribTagSpec probeTags[] = {
            {kProbeOnlySwitch, switchName.c_str(), Def::DT_BOOL, 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
            {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
        static Def::AttribTagGroup displayGroup = {Morvek::kDisplayOptionsGroup, "display options", "Display Options", 0,
                                                   {markerClass, 0, 0, 0}, displayTags, 0, nullptr, nullptr, nullptr};
        static Def::AttribTagGroup probeGroup = {kProbeOnlyGroup, "probe only", "Probe Only", 0, {markerClass, 0, 0, 0},
                                                 probeTags, 0, nullptr, nullptr, nullptr};
        Def::RegisterAttribTagGroup(&displayGroup);
        Def::RegisterAttribTagGroup(&probeGroup);
    }

    // The room with a one-mesh model and actors showing it (name, attributes).
    void OpenRoomWithModel(const std::vector<std::pair<std::string, std::vector<WorldWriter::Attrib>>>& actors)
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& [name, attribs] : actors)
            files.push_back(ActorFile(name, "Static", "<mkeyGTOModel>" + std::string(kModel) + "</mkeyGTOModel>", attribs));
        OpenRoom(files);
        modelItem = AssetCatalog::AddItem(Key(kModel), ASSET_TYPE_GTO_MODEL, 0, kModel, nullptr, nullptr);
        modelItem->mData = &model.model;
        model.model.crc = Key(kModel);
    }
    Morvek::Ren* Place(const std::string& name)
    {
        const DefActor* def = nullptr;
        AutoLockDefAsset lock(Key(ActorPath(name)), int(ASSET_TYPE_ACTOR), &def, kAutoLockNone);
        return Morvek::ActorLoad(0, name.c_str(), def, Key(ActorPath(name)), Vec4(), Quat(), Vec4(1, 1, 1), "room",
                                 nullptr, nullptr, &marker);
    }
    static Morvek::ModelInstance* InstanceOf(const Morvek::Ren* ren)
    {
        const Morvek::DisplayComp* comp = ren ? Morvek::gpDisplayManager->FindComp(ren->renID) : nullptr;
        return comp ? comp->GetModelInstance() : nullptr;
    }

    static constexpr const char* kModel = "Plenk/Models/rock.gto";
    Morvek::DisplayManager display;
    Morvek::MorvekGfx gfx;
    DisplayTest::TestModel model{{"Body"}};
    AssetCatalogItem* modelItem = nullptr;
    Def::AttribMap marker;
};

TEST_F(ActorDisplayTest, TheMarkersDisplayOptionsAndLightingOptionsReachTheInstance)
{
    OpenRoomWithModel({{"rock", {}}});
    Def::AttribMapSetFloat(marker, NameCrc("AlphaSortBias"), 0.25f);
    Def::AttribMapSetBool(marker, NameCrc("NoPositionDistortion"), 1);
    Def::AttribMapSetBool(marker, NameCrc("DrawInMiniMap"), 1);
    Def::AttribMapSetBool(marker, NameCrc("castsDynShadows"), 1);
    Def::AttribMapSetBool(marker, NameCrc("visible"), 0);   // the other five take the group's defaults
    Morvek::ModelInstance* instance = InstanceOf(Place("rock"));
    ASSERT_NE(instance, nullptr);
    const Morvek::ModelInstanceHeader* h = instance->header;
    EXPECT_EQ(instance->alphaSortBias, 0.25f);
    EXPECT_EQ(h->itemHeaders[0]->sortBias, 0.25f);
    EXPECT_EQ(h->flags & 0x7F, Morvek::kCastsDynShadows | Morvek::kCastsIBL | Morvek::kReceiveDynShadows |
                                   Morvek::kReceiveDynLighting);
    EXPECT_NE(h->flags & Morvek::kNoPositionDistortion, 0);
    EXPECT_NE(h->flags & Morvek::kDrawInMiniMap, 0);

    // Without the marker's groups the actor's own lighting options hold.
    Def::DefAttribMapClear(marker);
    Def::DefInitAttribMap(marker);
    Morvek::ModelInstance* plain = InstanceOf(Place("rock"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->alphaSortBias, 0.0f);
    EXPECT_EQ(plain->header->flags & (Morvek::kNoPositionDistortion | Morvek::kDrawInMiniMap), 0);
    EXPECT_EQ(plain->header->flags & Morvek::kVisible, Morvek::kVisible);
}

// A figure whose actor links a jiggle definition and a chore set, populated
// as the world does it: the model's skeleton reaches its animation, the
// jiggle bone binds to it, and the animation's react pass with the engine's
// jiggle slots runs one jiggle update a frame, six in the frame after a
// prime; switched off, the pose stays as the animation gave it.
int gActorJiggleRuns = 0;
void (*gActorBoundRunJiggle)(RenID) = nullptr;

TEST_F(ActorDisplayTest, AJiggleFiguresReactPassRunsOneJiggleUpdateAFrameAndSixAfterAPrime)
{
    const char* group = "ATTRIB_GROUP_ACTOR_TEST";
    const std::string tail = "Plenk/Actors/tail.meshjiggle.xml";
    model.SetSkeleton({"Root", "Tail"}, {-1, 0});
    std::vector<std::pair<std::string, std::string>> files = {
        ActorFile("tailed", "AI", "<mkeyGTOModel>" + std::string(kModel) + "</mkeyGTOModel>",
                  {{group, "mesh_jiggle", tail}, {group, "sebble_components_chore_resource", "still"}}),
        ActorFile("plain", "AI", "<mkeyGTOModel>" + std::string(kModel) + "</mkeyGTOModel>",
                  {{group, "sebble_components_chore_resource", "still"}}),
        {tail, "<?xml version=\"1.0\"?>\n<MeshJiggleDef><mBones><E><mBoneName>Tail</mBoneName>"
               "<mAxisSpring>60</mAxisSpring><mPlaneSpring>30</mPlaneSpring><mRotateSpring>2</mRotateSpring>"
               "<mAxisDamp>1</mAxisDamp><mPlaneDamp>1</mPlaneDamp><mRotateDamp>0.2</mRotateDamp>"
               "<mAxisMoveLimit>0.2</mAxisMoveLimit><mPlaneMoveLimit>0.2</mPlaneMoveLimit><mRotateAngleLimit>40</mRotateAngleLimit>"
               "<mMass>0.5</mMass><mRotInertia>0.1</mRotInertia><mGravity>1</mGravity></E></mBones></MeshJiggleDef>\n"}};
    OpenRoom(files);
    modelItem = AssetCatalog::AddItem(Key(kModel), ASSET_TYPE_GTO_MODEL, 0, kModel, nullptr, nullptr);
    modelItem->mData = &model.model;
    model.model.crc = Key(kModel);

    Morvek::AnimationManager animation;
    Morvek::MeshJiggleManager jiggle;
    Morvek::gpAnimationManager = &animation;
    Morvek::gpMeshJiggleManager = &jiggle;
    Morvek::GetDisplayHooks().hasSkeletonBinding = [](RenID ren) { return Morvek::AnimationManager::GetChoreManager(ren) != nullptr; };
    Morvek::GetDisplayHooks().bindModelInstance = [](RenID ren, Morvek::ModelInstance* instance) {
        if (Morvek::ChoreManager* chores = Morvek::AnimationManager::GetChoreManager(ren))
            chores->BindModelSkeleton(instance);
    };
    Morvek::AnimationCompServices& services = Morvek::GetAnimationCompServices();
    const Morvek::AnimationCompServices savedServices = services;
    Morvek::BindMeshJiggleServices(services);
    gActorBoundRunJiggle = services.runJiggle;
    services.runJiggle = [](RenID ren) {
        ++gActorJiggleRuns;
        gActorBoundRunJiggle(ren);
    };

    const Morvek::Ren* tailed = Place("tailed");
    const Morvek::Ren* plain = Place("plain");
    ASSERT_TRUE(tailed && plain);
    EXPECT_TRUE(services.hasJiggle(tailed->renID));
    EXPECT_FALSE(services.hasJiggle(plain->renID)) << "no jiggle component";
    const Morvek::MeshJiggleComp* comp = jiggle.FindComp(tailed->renID);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->mSim.mDisabled, 0) << "bound to the figure's skeleton";
    Morvek::AnimationComp* anim = animation.GetAnimationComp(tailed->renID);
    ASSERT_TRUE(anim && anim->choreManager);
    const Morvek::Animation::Controller& pose = anim->choreManager->GetController();
    const int bone = pose.GetSkeleton() ? pose.GetSkeleton()->FindBoneIndex(NameCrc("Tail"), true) : -1;
    ASSERT_GE(bone, 0);

    // One frame: the animation's pose before the react pass, the one shown after it.
    const auto frame = [&](Vec4* animated) {
        animation.ThinkAll(1.0f / 30.0f);
        animation.MoveAll(1.0f / 30.0f);
        *animated = pose.GetModel()[bone].t;
        animation.ReactAll(1.0f / 30.0f);
        return pose.GetModel()[bone].t;
    };
    Vec4 animated;
    jiggle.mEnabled = 0;
    for (int i = 0; i < 3; ++i) {
        const Vec4 shown = frame(&animated);
        EXPECT_EQ(std::memcmp(&shown, &animated, sizeof shown), 0) << "switched off, the animation alone shows";
    }
    jiggle.mEnabled = 1;
    gActorJiggleRuns = 0;
    float moved = 0.0f;
    for (int i = 0; i < 10; ++i) {
        const Vec4 shown = frame(&animated);
        moved = std::max(moved, std::fabs(shown.x - animated.x) + std::fabs(shown.y - animated.y) + std::fabs(shown.z - animated.z));
    }
    EXPECT_EQ(gActorJiggleRuns, 10) << "one jiggle update a frame, none for the figure without jiggle bones";
    EXPECT_GT(moved, 1e-4f) << "the bone sags off its animated pose";

    gActorJiggleRuns = 0;
    anim->RequestJigglePrime();
    frame(&animated);
    EXPECT_EQ(gActorJiggleRuns, 6);
    EXPECT_EQ(anim->jigglePrime, 0);
    frame(&animated);
    EXPECT_EQ(gActorJiggleRuns, 7);

    services = savedServices;
    Morvek::RenDestroyAll(false);
    jiggle.DestroyAllComps();
    animation.DestroyAll();
    Morvek::gpMeshJiggleManager = nullptr;
    Morvek::gpAnimationManager = &this->animation;
    Morvek::ResetDisplayHooks();
}

// A breakable actor: actor load gives it its destructible component, the end
// of population starts the kit on it and builds its kit object, and the
// actor's model records that a destructible was made, also when the actor is
// loaded again.
TEST_F(ActorDisplayTest, ABreakableActorStartsTheKitAtTheEndOfPopulationAndItsModelIsMarkedMade)
{
    constexpr uint32_t kMaterialTag = 0x37B9EC60;   // known to the data only by its CRC
    static Def::AttribTagSpec tags[] = {
        {kMaterialTag, nullptr, Def::DT_STRING, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("destructible test"), "destructible test", "Destructible", 0,
                                        {NameCrc("ATTRIB_CLASS_MARKER"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
    TetCube cube;
    model.model.dmmData = &cube.data;
    Morvek::DMMManager* saved = Morvek::gpDMMManager;
    {
        Morvek::DMMManager destruction;
        Morvek::gpDMMManager = &destruction;
        OpenRoomWithModel({{"rock", {}}});
        AssetCatalogItem* record = AssetCatalog::AddItem(Key(kModel), ASSET_TYPE_MODEL, 0, kModel, nullptr, nullptr);
        ASSERT_NE(record, nullptr);
        Def::AttribMapSetString(marker, kMaterialTag, "stone");
        const Morvek::Ren* first = Place("rock");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(Morvek::GetDMMComp(first->renID), nullptr);
        EXPECT_EQ(destruction.mScene, nullptr) << "only the record until the world is populated";
        EXPECT_EQ(record->mFlags & 0xC00000u, 0x400000u);
        destruction.PostWorldLoad();
        ASSERT_NE(destruction.mScene, nullptr);
        EXPECT_NE(Morvek::GetDMMComp(first->renID)->mObject, nullptr);
        const Morvek::Ren* second = Place("rock");
        ASSERT_NE(second, nullptr);
        EXPECT_NE(Morvek::GetDMMComp(second->renID)->mObject, nullptr) << "made ready at once after population";
        EXPECT_EQ(record->mFlags & 0xC00000u, 0x400000u);
        destruction.DestroyAllComps();
    }
    Morvek::gpDMMManager = saved;
    model.model.dmmData = nullptr;
}

// A level's breakable actor names a destructible attribute of every family
// (kit object, collision kinds, the switches copied at construction and at
// the binding of its siblings, sub-meshes and strain, break-down, pushes and
// impacts, links, stand-ins, volumes) under a name of its CRC, as the data
// does: the actor load keeps each, its component takes the ones it copies,
// and the others read as set where the destruction code asks for them. An
// actor that names none reads every default: no group nor link group of its
// own (-1), the second sub-mesh none, the strain shown up to 1, no break-down.
TEST_F(ActorDisplayTest, ALevelsBreakableActorSetsEachFamilyOfDestructibleAttributesAndOneNamingNoneReadsTheDefaults)
{
    Morvek::RegisterDestructionAttribSchema();
    enum Kind { kFlag, kWhole, kNumber, kText };
    struct Attribute {
        uint32_t tag;
        Kind kind;
        const char* value;   // what the level sets
        const char* fallback;   // what an actor that names it reads
    } const attributes[] = {
        // kit object: materials, node allowance, group, states, preparation, mesh fallback
        {0x37B9EC60, kText, "stone", ""}, {0xA344EC0A, kText, "Shared/Materials/Broken.material", ""},
        {0x549B8D08, kNumber, "2.5", "0"}, {0x704FA785, kWhole, "2", "-1"}, {0x42BDE395, kFlag, "1", "0"},
        {0x644F10D8, kFlag, "1", "0"}, {0xBFE3E07B, kFlag, "1", "0"}, {0xD7379993, kFlag, "1", "0"},
        {0xB6EB9E83, kFlag, "1", "0"}, {0xADB4BD3E, kFlag, "1", "0"},
        // collision kinds
        {0xE799E6F5, kFlag, "1", "0"}, {0x4D4CF489, kFlag, "1", "0"}, {0x9C49EE66, kFlag, "1", "0"},
        {0xC5A6A0BA, kFlag, "1", "0"}, {0xC4C3B3FE, kFlag, "1", "0"},
        // switches copied at construction and at the siblings' binding
        {0x066F1523, kFlag, "1", "0"}, {0xB96A30C0, kFlag, "1", "0"}, {0xCF6B52D5, kFlag, "1", "0"},
        {0xA0A64AA3, kFlag, "1", "0"}, {0x9AECEE89, kFlag, "1", "0"}, {0x3F0215D1, kFlag, "1", "0"},
        {0xF32C2B44, kFlag, "1", "0"}, {0xFF1BFC54, kFlag, "1", "0"}, {0x52D346DD, kFlag, "1", "0"},
        {0xCAC5AE25, kFlag, "1", "0"},
        // sub-meshes and strain
        {0xD410617A, kWhole, "2", "0"}, {0x98889020, kWhole, "3", "1"}, {0xAB111FBD, kWhole, "4", "-1"},
        {0xFEB12386, kNumber, "0.25", "0"}, {0xC2BC1CDF, kNumber, "0.75", "1"},
        // break-down
        {0xF6DD92DC, kNumber, "0.5", "-1"}, {0x8165FA96, kNumber, "3", "1"}, {0x71E2D9B4, kNumber, "4", "0"},
        // pushes and impacts
        {0x755503B9, kNumber, "2", "1"}, {0x01645681, kNumber, "1.5", "0"}, {0xD36573C3, kNumber, "2.5", "0"},
        {0xE67A0B4C, kNumber, "0.5", "0"}, {0x23E0E730, kNumber, "3.5", "0"}, {0x28D604D1, kNumber, "4.5", "0"},
        {0xE60B8A53, kNumber, "0.75", "0"}, {0xEA5D57F9, kFlag, "1", "0"}, {0xF8271C0D, kNumber, "6", "0"},
        {0x102EC3EF, kFlag, "1", "0"}, {0x87B6887B, kNumber, "0.125", "0"},
        // links and stand-ins
        {0x22F06EC1, kWhole, "7", "-1"}, {0xE8C4EA4E, kWhole, "3", "0"},
        // volumes
        {0x8F61D296, kFlag, "1", "0"}, {0xDBDE210E, kFlag, "1", "0"}, {0x252471BF, kFlag, "1", "0"},
        {0xF6C11AB6, kFlag, "1", "0"}, {0x2C51259D, kText, "ice", ""}, {0xA3DBC396, kText, "glass", ""},
    };
    std::vector<WorldWriter::Attrib> named;
    for (const Attribute& a : attributes) {
        const std::string name = WorldTest::NameWithCrc("dmm_", a.tag);
        ASSERT_FALSE(name.empty());
        named.push_back({"ATTRIB_GROUP_DESTRUCTIBLE", name, a.value});
    }
    TetCube cube;
    model.model.dmmData = &cube.data;
    Morvek::DMMManager* saved = Morvek::gpDMMManager;
    {
        Morvek::DMMManager destruction;
        Morvek::gpDMMManager = &destruction;
        OpenRoomWithModel({{"set", named}, {"plain", {{"ATTRIB_GROUP_DESTRUCTIBLE", WorldTest::NameWithCrc("dmm_", 0x37B9EC60), "stone"}}}});
        ASSERT_NE(AssetCatalog::AddItem(Key(kModel), ASSET_TYPE_MODEL, 0, kModel, nullptr, nullptr), nullptr);
        Morvek::Ren* set = Place("set");
        Morvek::Ren* plain = Place("plain");
        ASSERT_TRUE(set && plain);
        const Morvek::DMMComp* setComp = Morvek::GetDMMComp(set->renID);
        const Morvek::DMMComp* plainComp = Morvek::GetDMMComp(plain->renID);
        ASSERT_TRUE(setComp && plainComp);
        // What construction copies.
        constexpr uint32_t kCopied = Morvek::kDMMSectorBound | Morvek::kDMMFullStrain | Morvek::kDMMHeldWhenGripped |
                                     Morvek::kDMMGrippablePieces;
        constexpr uint32_t kCopied2 = Morvek::kDMM2FreshGroupOnPush | Morvek::kDMM2DebrisTetProxies;
        EXPECT_EQ(setComp->mFlags & kCopied, kCopied);
        EXPECT_EQ(setComp->mFlags2 & kCopied2, kCopied2);
        EXPECT_EQ(plainComp->mFlags & kCopied, 0u);
        EXPECT_EQ(plainComp->mFlags2 & kCopied2, 0u);
        EXPECT_EQ(setComp->mSubMeshMode, 2);
        EXPECT_EQ(setComp->mSubMeshA, 3);
        EXPECT_EQ(setComp->mSubMeshB, 4);
        EXPECT_FLOAT_EQ(setComp->mStrainDisplayMin, 0.25f);
        EXPECT_FLOAT_EQ(setComp->mStrainDisplayMax, 0.75f);
        EXPECT_FLOAT_EQ(setComp->mBreakThreshold, 0.5f);
        EXPECT_FLOAT_EQ(setComp->mFadeTime, 3.0f);
        EXPECT_EQ(plainComp->mSubMeshMode, 0);
        EXPECT_EQ(plainComp->mSubMeshA, 1);
        EXPECT_EQ(plainComp->mSubMeshB, -1);
        EXPECT_FLOAT_EQ(plainComp->mStrainDisplayMax, 1.0f);
        EXPECT_FLOAT_EQ(plainComp->mBreakThreshold, -1.0f);
        destruction.PostWorldLoad();
        ASSERT_TRUE(setComp->mObject && plainComp->mObject);
        // The kit object's group, the collision kinds and the siblings' switches.
        EXPECT_TRUE(setComp->mFlags & Morvek::kDMMGroup2);
        EXPECT_FALSE(plainComp->mFlags & Morvek::kDMMGroup2);
        EXPECT_EQ(setComp->mCollisionMask, 0x35u) << "kinds 0, 2, 4 and 5; the fourth turned off";
        EXPECT_EQ(plainComp->mCollisionMask, 0x8u) << "the fourth kind alone";
        EXPECT_EQ(setComp->mFlags & ((1u << 21) | (1u << 27)), (1u << 21) | (1u << 27));
        EXPECT_EQ(setComp->mFlags2 & 0x18u, 0x18u);
        EXPECT_EQ(plainComp->mFlags & ((1u << 21) | (1u << 27)), 0u);
        EXPECT_EQ(plainComp->mFlags2 & 0x18u, 0u);
        // Every attribute as the destruction code reads it.
        for (const Attribute& a : attributes) {
            SCOPED_TRACE(testing::Message() << std::hex << a.tag);
            for (Morvek::Ren* ren : {set, plain}) {
                const char* expected = ren == set ? a.value : a.fallback;
                if (ren == plain && a.tag == 0x37B9EC60)
                    expected = "stone";
                switch (a.kind) {
                case kFlag: EXPECT_EQ(Morvek::RenRecordAttribGetBoolean(ren, a.tag), std::atoi(expected) != 0); break;
                case kWhole: EXPECT_EQ(Morvek::RenRecordAttribGetInt(ren, a.tag), std::atoi(expected)); break;
                case kNumber: EXPECT_FLOAT_EQ(Morvek::RenRecordAttribGetFloat(ren, a.tag), float(std::atof(expected))); break;
                case kText: {
                    const char* read = Morvek::RenRecordAttribGetString(ren, a.tag);
                    EXPECT_STREQ(read ? read : "", expected);
                    break;
                }
                }
            }
        }
        destruction.DestroyAllComps();
    }
    Morvek::gpDMMManager = saved;
    model.model.dmmData = nullptr;
}

// The off-screen device of the renderer's tests, made inside a test.
class DeviceHolder : public renderer_test::DeviceTest {
public:
    void Up() { SetUp(); }
    void Down() { TearDown(); }
    void TestBody() override {}
};

// A breakable actor of a populated world in the engine's frame: the engine's
// destruction step moves its kit object, its model's items draw through its
// tet texture, whose records follow the kit's nodes; a frame whose load buffer
// is held elsewhere steps nothing and its items keep last frame's texture.
TEST_F(ActorDisplayTest, ABreakableActorIsSteppedByTheFramesDestructionStepAndDrawsThroughItsTetTexture)
{
    constexpr uint32_t kMaterialTag = 0x37B9EC60;   // known to the data only by its CRC
    static Def::AttribTagSpec tags[] = {
        {kMaterialTag, nullptr, Def::DT_STRING, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("destructible frame test"), "destructible frame test", "Destructible", 0,
                                        {NameCrc("ATTRIB_CLASS_MARKER"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    static bool registered = false;
    if (!registered) {
        registered = true;
        Def::RegisterAttribTagGroup(&group);
    }
    // A pillar of three stacked cells (0.6 square, 1.8 high), five tets each;
    // node x + 2z + 4 * level.
    Morvek::ModelDMMData pillar;
    float corners[16 * 3];
    for (int i = 0; i < 16; ++i) {
        corners[3 * i + 0] = 0.6f * float(i & 1);
        corners[3 * i + 1] = 0.6f * float(i >> 2);
        corners[3 * i + 2] = 0.6f * float((i >> 1) & 1);
    }
    const uint32_t cell[20] = {1, 0, 2, 4, 2, 3, 1, 7, 1, 5, 4, 7, 4, 6, 2, 7, 1, 2, 4, 7};
    uint32_t tets[60];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 20; ++i) {
            const uint32_t corner = cell[i];   // a cube's corner: bit 0 x, bit 1 y, bit 2 z
            tets[20 * c + i] = (corner & 1u) + 2u * ((corner >> 2) & 1u) + 4u * (uint32_t(c) + ((corner >> 1) & 1u));
        }
    pillar.tetVertexCount = 16;
    pillar.tetVertices = corners;
    pillar.tetIndexCount = 60;
    pillar.tetIndices = tets;
    model.model.dmmData = &pillar;

    DeviceHolder device;
    device.Up();
    const Morvek::DisplayHooks savedHooks = Morvek::GetDisplayHooks();
    const Morvek::DMMServices savedServices = Morvek::GetDMMServices();
    Morvek::BindDMMDisplayHooks(Morvek::GetDisplayHooks());
    Morvek::GetDMMServices().frameTime = [] { return 1.0f / 30.0f; };
    Morvek::DMMManager* saved = Morvek::gpDMMManager;
    {
        Morvek::DMMManager destruction;
        Morvek::gpDMMManager = &destruction;
        OpenRoomWithModel({{"pillar", {}}});
        ASSERT_NE(AssetCatalog::AddItem(Key(kModel), ASSET_TYPE_MODEL, 0, kModel, nullptr, nullptr), nullptr);
        Def::AttribMapSetString(marker, kMaterialTag, "stone");
        const Morvek::Ren* ren = Place("pillar");
        ASSERT_NE(ren, nullptr);
        destruction.PostWorldLoad();
        Morvek::DMMComp* comp = Morvek::GetDMMComp(ren->renID);
        ASSERT_TRUE(comp && comp->mObject);
        ASSERT_EQ(comp->mTetCount, 15u);
        Morvek::ModelInstance* instance = InstanceOf(ren);
        ASSERT_TRUE(instance && instance->header && instance->header->itemCount > 0);
        Morvek::RenderItem* item = instance->header->itemHeaders[0]->renderItem;
        auto* draw = dynamic_cast<Morvek::DMMRendererDrawCallback*>(item->drawCallback);
        ASSERT_NE(draw, nullptr) << "the model's items draw through the tets";
        ASSERT_NE(item->tetTexture, nullptr);

        EXPECT_FALSE(comp->HasFlags(Morvek::kDMMActivated)) << "made by the load, it waits";
        // The script's wake: nothing holds it, so it falls.
        ASSERT_TRUE(comp->EnableObject());
        comp->Unfreeze();
        comp->mObject->ClearObjectState(Pixelux::kObjectFrozen | Pixelux::kObjectAsleep);
        const auto frame = [&] {
            destruction.Think();
            destruction.PrePhysics();
            MorvekDestructionStep(gpMorvekEngine, 1.0f / 30.0f);
            destruction.React();
            destruction.Submit();
        };
        // The texture the items draw: its tets' records, each the x of its
        // four corners, then y, then z, then the strain display.
        const auto drawnRecords = [&] {
            std::vector<float> out;
            auto* texture = static_cast<Morvek::TextureResource*>(item->tetTexture->mData);
            void* data = nullptr;
            int pitch = 0;
            if (!texture || FAILED(texture->LockLevel(&data, &pitch, D3DLOCK_READONLY, 0)) || !data)
                return out;
            for (uint32_t row = 0; row < texture->height; ++row) {
                const auto* f = reinterpret_cast<const float*>(static_cast<const unsigned char*>(data) + row * size_t(pitch));
                out.insert(out.end(), f, f + 128);
            }
            texture->UnlockLevel(0);
            out.resize(size_t(comp->mTetCount) * 16);
            return out;
        };
        const auto kitNodes = [&] {
            std::vector<float> out;
            const Pixelux::Tet* t = comp->mObject->BeginTets();
            for (uint32_t i = 0; i < comp->mTetCount; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    for (int k = 0; k < 4; ++k) {
                        const Pixelux::Vector& p = t[i].GetNode(k)->GetPos();
                        out.push_back(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
                    }
            return out;
        };
        const auto positionsOf = [&](const std::vector<float>& records) {
            std::vector<float> out;
            for (size_t i = 0; i < records.size(); ++i)
                if (i % 16 < 12)
                    out.push_back(records[i]);
            return out;
        };
        const auto lowestY = [](const std::vector<float>& positions) {
            float lowest = positions.empty() ? 0.0f : positions[4];
            for (size_t i = 0; i < positions.size(); ++i)
                if (i % 12 >= 4 && i % 12 < 8)
                    lowest = std::min(lowest, positions[i]);
            return lowest;
        };

        const uint32_t steps = destruction.mScene->GetStepCount();
        frame();
        frame();
        ASSERT_EQ(destruction.mScene->GetStepCount(), steps + 2);
        ASSERT_TRUE(draw->Draws());
        EXPECT_EQ(item->tetTexture->mData, comp->mTetTextures[comp->mTetTextureDrawIndex]) << "the texture just written";
        const std::vector<float> written = drawnRecords();
        const std::vector<float> nodes = kitNodes();
        ASSERT_EQ(nodes.size(), size_t(15 * 12));
        EXPECT_EQ(positionsOf(written), nodes) << "the drawn records are the kit's nodes";
        EXPECT_LT(lowestY(nodes), 0.0f) << "the pillar has fallen";

        ASSERT_NE(JovAcquireLoadBuffer(0x400000), nullptr);
        frame();
        JovReleaseLoadBuffer();
        EXPECT_EQ(destruction.mScene->GetStepCount(), steps + 2) << "no step while the buffer is held";
        EXPECT_TRUE(draw->Draws());
        EXPECT_EQ(kitNodes(), nodes);
        EXPECT_EQ(drawnRecords(), written) << "the items draw last frame's records";

        frame();
        EXPECT_EQ(destruction.mScene->GetStepCount(), steps + 3);
        const std::vector<float> moved = kitNodes();
        EXPECT_EQ(positionsOf(drawnRecords()), moved);
        EXPECT_LT(lowestY(moved), lowestY(nodes)) << "still falling, and drawn so";

        // The world's pillar waited for the script's wake; one the actor
        // loader places once the world is up is live without one.
        const Morvek::Ren* later = Place("pillar");
        ASSERT_NE(later, nullptr);
        Morvek::DMMComp* laterComp = Morvek::GetDMMComp(later->renID);
        ASSERT_TRUE(laterComp && laterComp->mObject);
        EXPECT_TRUE(laterComp->HasFlags(Morvek::kDMMActivated));
        EXPECT_EQ(destruction.mActiveBreakables.find(later->renID), laterComp);
        EXPECT_EQ(laterComp->mObject->GetObjectState() & Pixelux::kObjectDeactivated, 0u);
        destruction.DestroyAllComps();
    }
    Morvek::gpDMMManager = saved;
    Morvek::GetDMMServices() = savedServices;
    Morvek::GetDisplayHooks() = savedHooks;
    model.model.dmmData = nullptr;
    device.Down();
}

TEST_F(ActorDisplayTest, LightingGroupsComeFromTheMarkerElseTheActorElseGroupZero)
{
    const char* groups = "ATTRIB_GROUP_LIGHTING_GROUPS_RUNTIME";
    OpenRoomWithModel({{"rock", {}}, {"lamp", {{groups, "Group_5", "1"}}}});
    Def::AttribMapSetBool(marker, NameCrc("Group_3"), 1);
    const Morvek::ModelInstance* marked = InstanceOf(Place("lamp"));
    Def::DefAttribMapClear(marker);
    Def::DefInitAttribMap(marker);
    const Morvek::ModelInstance* own = InstanceOf(Place("lamp"));
    const Morvek::ModelInstance* plain = InstanceOf(Place("rock"));
    ASSERT_TRUE(marked && own && plain);
    EXPECT_EQ(marked->sectorMask, 1u << 3);
    EXPECT_EQ(own->sectorMask, 1u << 5);
    EXPECT_EQ(plain->sectorMask, 1u);
}

TEST_F(ActorDisplayTest, AProbeOnlyActorIsHiddenAndHandedToTheLightProbes)
{
    OpenRoomWithModel({{"rock", {}}});
    Def::AttribMapSetBool(marker, kProbeOnlySwitch, 1);
    gfx.bakedLighting = false;
    EXPECT_EQ(Place("rock"), nullptr);   // only built when baked lighting is on

    gfx.bakedLighting = true;
    const int before = Morvek::GetIBL()->CaptureCount();
    const Morvek::Ren* ren = Place("rock");
    const Morvek::ModelInstance* instance = InstanceOf(ren);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ren->flags & Morvek::kRenFlagVisible, 0u);
    EXPECT_NE(instance->header->itemHeaders[0]->itemFlags & Morvek::kItemHidden, 0u);
    ASSERT_EQ(Morvek::GetIBL()->CaptureCount(), before + 1);
    const Morvek::IBLCaptureEntry& entry = Morvek::GetIBL()->CaptureEntry(before);
    EXPECT_EQ(entry.model, &model.model);
    EXPECT_EQ(entry.asset, modelItem);

    // The switch off: an ordinary visible actor.
    Def::AttribMapSetBool(marker, kProbeOnlySwitch, 0);
    const Morvek::Ren* shown = Place("rock");
    ASSERT_NE(InstanceOf(shown), nullptr);
    EXPECT_NE(shown->flags & Morvek::kRenFlagVisible, 0u);
    EXPECT_EQ(Morvek::GetIBL()->CaptureCount(), before + 1);
}

TEST_F(ActorLoadTest, AnActorLinkingAJiggleDefinitionGetsItsComponentLoadedAndHoldingTheDefinition)
{
    const char* group = "ATTRIB_GROUP_ACTOR_TEST";
    const std::string tail = "Plenk/Actors/tail.meshjiggle.xml";
    OpenRoom({ActorFile("tailed", "AI", "", {{group, "mesh_jiggle", tail}}),
              ActorFile("lost", "AI", "", {{group, "mesh_jiggle", "Plenk/Actors/lost.meshjiggle.xml"}}),
              ActorFile("plain", "AI", ""),
              {tail, "<?xml version=\"1.0\"?>\n<MeshJiggleDef><mBones><E><mBoneName>Tail</mBoneName>"
                     "<mMass>2</mMass></E></mBones></MeshJiggleDef>\n"}});
    Morvek::MeshJiggleManager jiggle;
    Morvek::gpMeshJiggleManager = &jiggle;
    Morvek::Ren* tailed = Spawn("tailed");
    Morvek::Ren* lost = Spawn("lost");
    Morvek::Ren* plain = Spawn("plain");
    ASSERT_TRUE(tailed && lost && plain);

    Morvek::MeshJiggleComp* comp = jiggle.FindComp(tailed->renID);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->mDefType, Def::DefTypeFromName("DT_MESHJIGGLE"));
    EXPECT_NE(comp->mDefData, nullptr);
    EXPECT_NE(comp->mDefItem, nullptr) << "the component holds the definition's lock";
    EXPECT_EQ(comp->mLoaded, 1);
    ASSERT_EQ(comp->mSim.mBoneCount, 1u);
    EXPECT_EQ(comp->mSim.mBoneRecords[0].mInvMass, 0.5f);
    EXPECT_EQ(comp->mSim.mDisabled, 1) << "no skeleton of the owner to bind to";
    // A link to a missing definition still makes a component, which simulates nothing.
    Morvek::MeshJiggleComp* empty = jiggle.FindComp(lost->renID);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->mDefData, nullptr);
    EXPECT_EQ(empty->mSim.mBoneCount, 0u);
    EXPECT_EQ(jiggle.FindComp(plain->renID), nullptr);
    EXPECT_EQ(jiggle.Comps().size(), 2u);

    jiggle.DestroyComp(tailed->renID);
    EXPECT_EQ(jiggle.FindComp(tailed->renID), nullptr);
    jiggle.DestroyAllComps();
    Morvek::gpMeshJiggleManager = nullptr;
}

// The actors' cloth attribute, which the engine knows by its tag CRC only;
// the attribute schemas name it in the miscellaneous group.
const std::string& ClothTag()
{
    static const std::string tag = "cloth_items_2711qwjz";
    EXPECT_EQ(NameCrc(tag.c_str()), 0x3B8E96F8u);
    return tag;
}

TEST_F(ActorLoadTest, AnActorListingClothItemsGetsRecordsThatHoldEachItemUntilTheEntityGoes)
{
    const std::string& tag = ClothTag();
    ASSERT_FALSE(tag.empty());
    const char* group = "ATTRIB_GROUP_ACTOR_MISC";
    const std::string cape = "Plenk/Actors/cape.clothitem.xml";
    const auto list = [](const std::vector<std::string>& items) {
        std::string xml = "<mClothItemList>";
        for (const std::string& item : items)
            xml += "<E><mClothItem>" + item + "</mClothItem></E>";
        return xml + "</mClothItemList>";
    };
    OpenRoom({ActorFile("caped", "AI", "", {{group, tag, list({cape, "Plenk/Actors/lost.clothitem.xml", cape})}}),
              ActorFile("bare", "AI", "", {{group, tag, list({})}}), ActorFile("plain", "AI", ""),
              {cape, "<?xml version=\"1.0\"?>\n<ClothItemDef><mSubMeshName>cape</mSubMeshName></ClothItemDef>\n"}});
    Morvek::ClothManager cloth;
    Morvek::gpClothManager = &cloth;
    Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::ClothManager, [](RenID ren) {
        if (Morvek::gpClothManager)
            Morvek::gpClothManager->DestroyComp(ren);
    });
    AssetCatalogItem* item = AssetCatalog::FindItem(Key(cape), ASSET_TYPE_CLOTHITEM);
    const int32_t locksBefore = item ? item->mLockCount.load() : 0;

    Morvek::Ren* caped = Spawn("caped");
    Morvek::Ren* bare = Spawn("bare");
    Morvek::Ren* plain = Spawn("plain");
    ASSERT_TRUE(caped && bare && plain);
    Morvek::ClothComp* comp = cloth.FindComp(caped->renID);
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->mEntities.size(), 2u) << "the missing item makes no record";
    item = AssetCatalog::FindItem(Key(cape), ASSET_TYPE_CLOTHITEM);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mLockCount.load(), locksBefore + 2) << "each record holds the item";
    for (Morvek::ClothEntity* entity : comp->mEntities) {
        EXPECT_EQ(entity->mDefinition.mType, Def::DefTypeFromName("DT_CLOTHITEM"));
        const Def::FieldHandle name = entity->mDefinition.find("mSubMeshName");
        ASSERT_EQ(name.mKind, Def::DT_STRING);
        EXPECT_STREQ(*static_cast<char* const*>(name.mData), "cape");
        EXPECT_TRUE(entity->mCreated) << "the pieces are made after every manager's components";
        EXPECT_EQ(entity->mOwner, caped->renID);
    }
    Morvek::ClothComp* empty = cloth.FindComp(bare->renID);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->mEntities.empty());
    EXPECT_EQ(cloth.FindComp(plain->renID), nullptr);

    Morvek::RenDestroy(caped->renID);
    EXPECT_EQ(cloth.FindComp(caped->renID), nullptr) << "the bound destroy step reached the manager";
    EXPECT_EQ(item->mLockCount.load(), locksBefore);
    Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::ClothManager, nullptr);
    cloth.DestroyAllComps();
    Morvek::gpClothManager = nullptr;
}

} // namespace
