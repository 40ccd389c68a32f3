// Melee weapons over real characters, move sets and a physics world: the
// blade box swept through targets during contact windows, the hit list of a
// window, the targets a blade may not hurt, the point test, and the blade's
// state with its look's effects, cues and trails.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/GlaiveDefSchema.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimPlaybackNodeFactory.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "fx/effects/EffectSystems.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CampaignState.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/TrailEffect.h"
#include "fx/effects/VfxManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCharacter.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"
#include "JovTech/System/Tonvel/CueHookManager.h"

#include "game/behaviours/BehaviorSklMgr.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using namespace MoveSetTest;
using namespace Morvek;
using VintraMath::Vec4;

namespace {

// One call of the executeAbility service as the tests see it. The service in SetUp fills the
// fields in this order from the owner, the AbilityData's target, the ability's asset key and the
// hit location's part. A part of 0 means the hit named no body part.
struct Hit {
    RenID owner, target;
    uint32_t ability;
    uint32_t part = 0;   // the body part the hit names
};

// The answers the service lambdas and FakeAI give, and the log of what the blades did. A test
// fills ais, held, slots and currentSlot to say who wields what, then reads hits. The lambdas
// capture nothing, so they reach it through gRecord.
struct Record {
    std::set<RenID> ais;
    std::map<RenID, RenID> held;            // player -> weapon
    std::map<RenID, std::vector<RenID>> slots;   // AI -> weapons by slot
    std::map<RenID, int> currentSlot;
    std::vector<Hit> hits;
};
// Points at the running fixture's own record. SetUp sets it before the managers and services that
// read it, and TearDown clears it after they are gone.
Record* gRecord = nullptr;

// Decides who counts as an AI from the record alone, so a test turns a plain character into an AI
// wielder by inserting its id into record.ais.
class FakeAI : public AIManager {
public:
    // The null test gives a plain no while no fixture has a record installed.
    bool HasAIComp(RenID ren) const override { return gRecord && gRecord->ais.count(ren) != 0; }
};

// Cue hooks that remember what each played, stopped and faded.
class RecordingCueHooks : public CueHookManager {
public:
    // A hook that writes one line of text per call into its owner's log, so a test can check both
    // which cues were touched and in what order.
    class Hook : public CueHook {
    public:
        // Only logs and leaves the base hook untouched. The text must match BladeTest::Play, for
        // example "play 4097" for cue 0x1001.
        void Play(const Vec4*, bool) override { owner->log.push_back("play " + std::to_string(cueDef)); }
        void Stop(bool destroy) override
        {
            // A hook with no cue set leaves no line, so stopping an idle hook does not disturb a
            // test that compares the whole log.
            if (cueDef != 0)
                owner->log.push_back("stop " + std::to_string(cueDef));
            // Called after the logging, so the line names the cue the hook held when it was asked
            // to stop.
            CueHook::Stop(destroy);
        }
        void FadeOut(float time, int a, int b) override
        {
            // std::to_string prints a float with six decimals, so a fade of cue 0x1002 over 0.1
            // seconds with 1 and 3 reads "fade 4098 0.100000 1 3". Expected texts have to be built
            // with std::to_string too.
            owner->log.push_back("fade " + std::to_string(cueDef) + " " + std::to_string(time) + " " +
                                 std::to_string(a) + " " + std::to_string(b));
        }
        // A plain back pointer into the object that contains this hook. Copying or moving a
        // RecordingCueHooks would leave the hooks logging into the old one.
        RecordingCueHooks* owner = nullptr;
    };
    RecordingCueHooks()
    {
        for (Hook& h : hooks)
            h.owner = this;
    }
    // Handles count from 1, so 0 can mean that none was given: the first call returns 1, the
    // sixteenth 16, and later calls 0. Handles are not returned to the pool, so a test has sixteen
    // in total.
    uint32_t AllocateHandleHook(uint32_t) override { return used < hooks.size() ? uint32_t(++used) : 0; }
    // Handle 1 is hooks[0]. Handle 0 and handles not yet given out yield null instead of an index
    // outside the array.
    CueHook* GetHook(uint32_t handle) override { return handle >= 1 && handle <= used ? &hooks[handle - 1] : nullptr; }

    std::array<Hook, 16> hooks;
    size_t used = 0;
    std::vector<std::string> log;
};

// These paths are used twice: as names of the files that SetUp writes into the room, and through
// Key() as the asset keys the tests compare. Both uses must keep the same spelling.
constexpr const char* kSlash = "Plenk/Abilities/slash.ability.xml";
constexpr const char* kLook = "Plenk/Weapons/blue.glaivedef.xml";
constexpr const char* kCinematicLook = "Plenk/Weapons/gold.glaivedef.xml";
constexpr const char* kLampLook = "Plenk/Weapons/lamp.glaivedef.xml";        // a light placed by the "tip" Ren
constexpr const char* kPlainLampLook = "Plenk/Weapons/plainlamp.glaivedef.xml";   // a light on the second locator
constexpr const char* kSwordActor = "Plenk/Actors/sword.actor.xml";
constexpr const char* kGemCampaign = "Plenk/Campaigns/gems.plenkcampaign.xml";
constexpr const char* kPlainCampaign = "Plenk/Campaigns/plain.plenkcampaign.xml";
// Leaves the PlenkCampaign element open on purpose. Each campaign file in SetUp appends its own
// content, if it has some, and the closing tag.
constexpr const char* kCampaignStates = "<PlenkCampaign><mCampaignStateMachines><E><mCampaignName>front</mCampaignName>"
                                        "<mCampaignLevelStates><E><mType>LevelStateType_Level</mType><mName>room</mName>"
                                        "</E></mCampaignLevelStates></E></mCampaignStateMachines>";

constexpr const char* kSwingClip = "Plenk/Anims/swing.animations";
// Holds one chore, "Attack", with one block, "Swing", which plays the swing clip. The test of an
// AI's attack block starts it by these two names.
constexpr const char* kBruteChores = "Plenk/Anims/brute.choreset.xml";

// The common ground of the melee tests: files, services, managers and a physics world, built
// before each test and taken down after it. Tests make characters with the helpers, open contact
// windows with Window, run frames with ReactAll and read the outcome from record.
class MeleeTest : public Fixture {
protected:
    // Order matters here: the record and the reset services come before the managers, and the
    // game's component class is installed before Make creates the first game component. A failed
    // ASSERT leaves the rest of the set-up undone.
    void SetUp() override
    {
        Fixture::SetUp();
        RegisterGlaiveDefSchema();
        RegisterCampaignSchema();
        RegisterMeleeWeaponAttribSchema();
        // A state that runs the slash ability by itself. A wielder on the "swinger" move set is
        // therefore in a damaging swing from the start, without a test having to drive it there.
        MoveSetWrite::MacroState swing("Swing");
        swing.abilities = {{kSlash}};
        OpenRoom({{MoveSetWrite::Path("main"), MoveSetWrite::Write({"Idle", {{"Idle"}}})},
                  {MoveSetWrite::Path("swinger"), MoveSetWrite::Write({"Swing", {swing}})},
                  {kLook, "<Emberbrand><mFXOn>Plenk/FX/blue_on.vfx</mFXOn><mFXOff>Plenk/FX/blue_off.vfx</mFXOff>"
                          "<mFXAncillary>Plenk/FX/blue_glow.vfx</mFXAncillary></Emberbrand>"},
                  {kCinematicLook, "<Emberbrand><mFXOn>Plenk/FX/gold_on.vfx</mFXOn></Emberbrand>"},
                  {kLampLook, "<Emberbrand><mFXOn>Plenk/FX/lamp_on.vfx</mFXOn>"
                              "<mLightEnabledColor>0.2 0.4 1 1</mLightEnabledColor><mLightLocatorName>tip</mLightLocatorName>"
                              "<mLightEnabledOuterRadius>3.5</mLightEnabledOuterRadius>"
                              "<mLightEnabledInnerRadius>1.5</mLightEnabledInnerRadius>"
                              "<mLightDisabledColor>0.1 0.1 0.2 1</mLightDisabledColor>"
                              "<mLightDisabledOuterRadius>0.75</mLightDisabledOuterRadius>"
                              "<mLightDisabledInnerRadius>0.25</mLightDisabledInnerRadius></Emberbrand>"},
                  {kPlainLampLook, "<Emberbrand><mLightEnabledColor>1 0 0 1</mLightEnabledColor>"
                                   "<mLightEnabledOuterRadius>2</mLightEnabledOuterRadius></Emberbrand>"},
                  {kGemCampaign, std::string(kCampaignStates) +
                                     "<mGlaiveColorGems><E><mName>Ruby</mName><mColor><mFXOn>Plenk/FX/ruby_on.vfx</mFXOn>"
                                     "<mLightLocatorName>tip</mLightLocatorName></mColor></E>"
                                     "<E><mName>Jade</mName><mColor><mFXOn>Plenk/FX/jade_on.vfx</mFXOn></mColor>"
                                     "<mStyle>2</mStyle></E></mGlaiveColorGems></PlenkCampaign>"},
                  {kPlainCampaign, std::string(kCampaignStates) + "</PlenkCampaign>"},
                  {kSwingClip, AnimWrite::StillRootClipFile("swing")},
                  {kBruteChores, ChoreSetWrite::Write(ChoreSetWrite::ChoreSet({ChoreSetWrite::Chore(
                                     "Attack", {ChoreSetWrite::Block("Swing", {}, {ChoreSetWrite::AnimData(kSwingClip)})})}))},
                  {kSwordActor, "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mAttribs><ATTRIB_GROUP_ACTOR_MELEE_WEAPON>"
                                "<MeleeHumVolume>0.25</MeleeHumVolume><MeleeLookDef>Plenk/Weapons/blue.glaivedef.xml"
                                "</MeleeLookDef></ATTRIB_GROUP_ACTOR_MELEE_WEAPON></mAttribs></Actor>\n"}});
        RegisterCharacterAttribSchema();
        MorvekResetEngineTime();
        // The reset comes first and the step is set after it. The step must not be zero, because a
        // react pass with a zero step runs no trace and no state update.
        gEngineFrameTime = 1.0f / 30.0f;
        gRecord = &record;
        ResetQuorvaneServices();
        ResetGameCompHooks();
        InstallGameQuorvaneComp();
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpCharacterManager = new CharacterManager;
        gpPlayerManager = new PlayerManager;
        gpAIManager = new FakeAI;
        gpMeleeWeaponManager = new MeleeWeaponManager;
        // The manager only borrows the fixture's member, so TearDown clears the pointer and does
        // not delete it.
        gpCueHookManager = &cues;
        QuorvaneServices& s = GetQuorvaneServices();
        // A player without an entry gets one holding 0 from the map's operator[], which reads as
        // no weapon.
        s.playerHeldWeapon = [](RenID player) { return gRecord->held[player]; };
        // A negative slot asks for the current one, which is 0 for an AI without an entry. With
        // slots {left, right} and current slot 1, slot -1 gives right and slot 0 gives left.
        s.aiMeleeWeapon = [](RenID ai, int slot) {
            const std::vector<RenID>& weapons = gRecord->slots[ai];
            if (slot < 0)
                slot = gRecord->currentSlot[ai];
            // A slot past the end, or an AI with no weapons at all, gives 0 instead of reading
            // outside the list.
            return slot < int(weapons.size()) ? weapons[size_t(slot)] : RenID(0);
        };
        // Records the hit and reports success without applying damage, so a target's health does
        // not change and the same target can be used for many hits. The two flags are ignored.
        s.executeAbility = [](RenID owner, const AbilityAssetKey& ability, AbilityData& data, bool, bool) {
            gRecord->hits.push_back(Hit{owner, data.target, ability.assetKey, uint32_t(data.hitLocation.part)});
            return true;
        };

        physics = std::make_unique<MorvekPhysicsManager_Havok>();
        // One MiB of memory that Havok works in through a raw pointer. The vector must not be
        // resized or freed until the physics manager is gone, which is why TearDown resets physics
        // itself.
        physicsStack.resize(1 << 20);
        ASSERT_TRUE(physics->Init(physicsStack.data(), physicsStack.size(), false, nullptr, nullptr));
        // Kept as a plain pointer that this fixture does not delete. TearDown resets the physics
        // manager and then only clears the pointer.
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        WorldTest::UseCollisionWorld(world);
    }
    // Takes things down so that what uses something goes before what it uses: weapons first, then
    // the managers, then trails and the collision world's binding, and only then the physics
    // itself.
    void TearDown() override
    {
        delete gpMeleeWeaponManager;
        gpMeleeWeaponManager = nullptr;
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpGameManager;   // the sweep box goes with it, before the world
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        delete gpAIManager;
        gpAIManager = nullptr;
        gpCueHookManager = nullptr;
        TrailEffectManager::DestroyAll();
        // Unbound before the physics manager is reset, so nothing can query a world that no longer
        // exists.
        WorldTest::UseCollisionWorld(nullptr);
        physics.reset();
        world = nullptr;
        SetGameCompFactory(nullptr, 0);
        ResetGameCompHooks();
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        // Cleared only after the managers and services that read it are gone, since the service
        // lambdas use it without a null test.
        gRecord = nullptr;
        Fixture::TearDown();
    }

    // A character with its move set, game and character components.
    RenID Make(const char* name, const Vec4& position = Vec4(0, 0, 0, 1), const char* moveSet = "main")
    {
        // The name matters beyond labelling: SpawnMeleeWeapon is given the wielder by the checksum
        // of this name, so a weapon for this Ren must be spawned with NameCrc of the same text.
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        // The location comes first, so the Ren has a place to store the position set on the next
        // line.
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, position);
        Character(id, moveSet);
        gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        // Runs after both components have been created, so either one can find the other while it
        // is being initialised.
        gpGameManager->InitCrossComp(id);
        gpCharacterManager->InitCharacterComp(id);
        return id;
    }
    // A player swinging a held weapon; the swing's state runs the slash.
    RenID MakeWielder(MeleeWeaponComp** weaponOut, bool fullEffects = true)
    {
        // Stands three units behind the origin, away from where the targets are placed. The bare
        // weapon's box stays at the origin, so the distance does not stop the wielder from hitting
        // them.
        const RenID player = Make("hero", Vec4(0, 0, -3, 1), "swinger");
        gpPlayerManager->GetOrCreateComp(player, 0);
        const RenID weapon = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("hero"), fullEffects);
        MeleeWeaponComp* comp = gpMeleeWeaponManager->GetMeleeWeaponComp(weapon);
        // Spawning leaves the weapon without a wielder, so it has to be set here. The held entry
        // on the next line is the other half: it lets the manager find the weapon from the player.
        comp->SetOwnerRen(player);
        record.held[player] = weapon;
        *weaponOut = comp;
        return player;
    }
    // A target whose body is a fixed cube of half extent 0.25 at (x, -1.2):
    // a bladeless wielder's unit box at the origin, lowered 0.1 each frame
    // from its raised previous pose, sweeps into its top.
    RenID MakeTarget(const char* name, float x)
    {
        // The cube's top lies at -1.2 + 0.25 = -0.95. A box of half extent 1 that moves from 0.1
        // up down to the origin takes its lower face from -0.9 to -1.0 and crosses that top.
        // Sideways, x = 0.6 covers 0.35 to 0.85, inside the box, while x = 6 starts at 5.75,
        // outside it.
        const RenID id = Make(name, Vec4(x, -1.2f, 0, 1));
        MorvekPhysicsEntity_Havok* cube = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, -1.2f, 0.25f, x);
        cube->SetTypeFlags(MorvekCollisionFlags::kStatic);
        // Ties the body to its Ren, so a contact with the cube can be traced back to the target.
        // It is set before the body enters the world.
        cube->owner = id;
        EXPECT_TRUE(world->AddEntity(cube));
        return id;
    }
    void Window(RenID wielder, int trace, bool open)
    {
        // Relies on the contact window events following one another in the enumeration: trace 0 is
        // window A, 1 is B and 2 is C.
        events.GetEventComp(wielder)->SetCountedFlag(kIn_MeleeContactWindowA + trace, open);
    }
    // Counts over the whole test, because record.hits is emptied only where a test does so itself.
    int HitsOn(RenID target) const
    {
        int n = 0;
        for (const Hit& h : record.hits)
            n += h.target == target;
        return n;
    }

    // A member rather than a global object, so each test starts with no AIs, no weapons and no
    // hits.
    Record record;
    RecordingCueHooks cues;
    std::vector<unsigned char> physicsStack;
    std::unique_ptr<MorvekPhysicsManager_Havok> physics;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

// The blade box and the hit list.

TEST_F(MeleeTest, ATargetInTheBladeIsDamagedOnceAWindowWhateverTracesAndFramesTouchIt)
{
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    const RenID grunt = MakeTarget("grunt", 0.0f);
    // Shares the frames but lies outside the box, so the check for a single hit in total also
    // shows that the sweep does not reach everything in the world.
    MakeTarget("far", 6.0f);

    Window(hero, 0, true);
    Window(hero, 1, true);
    // The first pass of a window sweeps no distance, which leaves three passes with two traces
    // each, or six chances to touch the grunt. The hit list must reduce them to one hit.
    for (int frame = 0; frame < 4; ++frame)
        gpMeleeWeaponManager->ReactAll();
    ASSERT_EQ(HitsOn(grunt), 1);
    EXPECT_EQ(record.hits[0].owner, hero);
    EXPECT_EQ(record.hits[0].ability, Key(kSlash));
    EXPECT_EQ(record.hits.size(), 1u);
    EXPECT_TRUE(weapon->IsInHitList(grunt));
    EXPECT_EQ(weapon->CountHitCharacters(), 1);

    // Closing a window keeps the list; opening one again empties it.
    Window(hero, 0, false);
    Window(hero, 1, false);
    // A trace notices its window's end in a react pass, so wasActive still holds the old value
    // until this call.
    gpMeleeWeaponManager->ReactAll();
    EXPECT_FALSE(weapon->traces[0].wasActive);
    EXPECT_TRUE(weapon->IsInHitList(grunt));
    // Uses a third trace on purpose: the list belongs to the whole weapon, and a window opening on
    // another trace than before empties it too.
    Window(hero, 2, true);
    gpMeleeWeaponManager->ReactAll();   // the window's first frame sweeps no distance
    EXPECT_FALSE(weapon->IsInHitList(grunt));
    gpMeleeWeaponManager->ReactAll();
    // Two in total, one from each window, as the hits of the first were not cleared.
    EXPECT_EQ(HitsOn(grunt), 2);
    EXPECT_TRUE(weapon->traces[2].wasActive);
}

TEST_F(MeleeTest, AFrameOfTimeStepZeroRunsNoTraceAndNoStateUpdate)
{
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    const RenID grunt = MakeTarget("grunt", 0.0f);
    Window(hero, 0, true);
    weapon->SetRequired(true);
    // Suppression is only noted here and applied by a react pass, unlike SetRequired, which lit
    // the blade at once. The blade therefore stays lit through the pass with a zero step.
    weapon->SetSuppressed(true);
    gEngineFrameTime = 0.0f;
    gpMeleeWeaponManager->ReactAll();
    EXPECT_EQ(HitsOn(grunt), 0);
    // The trace has not seen its window open yet. The next pass with a real step counts as the
    // window's first, sweeps no distance, and leaves the hit to the pass after it.
    EXPECT_FALSE(weapon->traces[0].wasActive);
    EXPECT_TRUE(weapon->suppressedPending);
    EXPECT_TRUE(weapon->lit);
    gEngineFrameTime = 1.0f / 30.0f;
    gpMeleeWeaponManager->ReactAll();
    EXPECT_TRUE(weapon->traces[0].wasActive);
    EXPECT_FALSE(weapon->lit);   // suppression took effect at this react pass
    gpMeleeWeaponManager->ReactAll();
    EXPECT_EQ(HitsOn(grunt), 1);
}

TEST_F(MeleeTest, TargetsTheBladeMayNotHurtAreListedButNotDamaged)
{
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    // The three cubes stand side by side within the box, at x = -0.6, 0 and 0.6. Each is 0.5 wide,
    // so gaps of 0.1 keep them apart and one sweep meets all three.
    const RenID proof = MakeTarget("proof", 0.0f);
    RenAttribSetBoolean(proof, NameCrc("MeleeProof"), true);
    const RenID locked = MakeTarget("locked", 0.6f);
    // The flags can only be set after MakeTarget, which creates the game component that holds the
    // health.
    GetGameQuorvaneComp(locked)->health.flags |= 0x2;
    const RenID invulnerable = MakeTarget("invulnerable", -0.6f);
    GetGameQuorvaneComp(invulnerable)->health.flags |= 0x20;

    Window(hero, 0, true);
    for (int frame = 0; frame < 3; ++frame)
        gpMeleeWeaponManager->ReactAll();
    EXPECT_TRUE(record.hits.empty());
    // Being listed is what keeps a refused target from being tried again on every frame of the
    // window.
    for (RenID r : {proof, locked, invulnerable})
        EXPECT_TRUE(weapon->IsInHitList(r));
    // The rebuff reaches the wielder once, though the proof target stays in the blade.
    MoveSetStateMachine& main = manager.GetMoveSetStateMachine(hero)->Layer(0);
    EXPECT_TRUE(TestSignal(main.inSignals, kIn_WasMeleeCountered));
    // Lowered by hand, so that the check after one more pass would show the signal being raised a
    // second time.
    WriteSignal(main.inSignals, kIn_WasMeleeCountered, false);
    gpMeleeWeaponManager->ReactAll();
    EXPECT_FALSE(TestSignal(main.inSignals, kIn_WasMeleeCountered));
}

TEST_F(MeleeTest, WielderAndTargetInDifferentAreaVolumesCannotHitEachOther)
{
    // Only two different sides that are both non-zero keep a hit away. Side 0 on either character
    // means no restriction, so 0 against 2 and 1 against 0 both hit.
    const struct {
        int wielderSide, targetSide;
        bool hit;
    } cases[] = {{1, 2, false}, {2, 1, false}, {1, 1, true}, {0, 2, true}, {1, 0, true}};
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    const RenID grunt = MakeTarget("grunt", 0.0f);
    for (const auto& c : cases) {
        record.hits.clear();
        // Both the recorded hits and the list are emptied for each row. A grunt still listed from
        // an earlier row would be refused for that reason and hide the effect of the sides.
        weapon->ClearHitList();
        FindCharacterComp(hero)->zoneSide = c.wielderSide;
        FindCharacterComp(grunt)->zoneSide = c.targetSide;
        GameDamage at;
        at.InitHitInfo(Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 0), grunt, Vec4(-1, 0, 0, 0), nullptr);
        // Feeds a contact straight to the blade, so no contact window, sweep or physics body takes
        // part. The wielder's swing state still supplies the ability.
        EXPECT_EQ(weapon->OnBladeHit(at, hero), c.hit) << c.wielderSide << " " << c.targetSide;
        EXPECT_EQ(HitsOn(grunt), c.hit ? 1 : 0);
        // A target refused for its side stays off the list, unlike a melee proof one, so it can
        // still be hit in the same window once the sides allow it.
        EXPECT_EQ(weapon->IsInHitList(grunt), c.hit);
    }
}

TEST_F(MeleeTest, AHitOnABodyABehaviourDrivesNamesTheBonePartItMet)
{
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    const RenID grunt = MakeTarget("grunt", 0.0f);
    AnimationManager animations;
    gpAnimationManager = &animations;
    animations.CreateAnimationComp(grunt, 0);
    AnimationComp* animation = animations.GetAnimationComp(grunt);
    ASSERT_NE(animation, nullptr);
    // The behaviour character is given to the component, which is why the test does not delete it
    // and lets DestroyAll take down the components at the end.
    animation->behaviorCharacter = new BehaviorSklMgr;   // the component's own
    if (!animation->choreManager)
        animation->choreManager = ChoreManager::Create(grunt, "");
    // Stand-ins for the bodies' entities: the bodies only compare them.
    static char arm = 0, shin = 0, elsewhere = 0;
    auto* armBody = reinterpret_cast<MorvekPhysicsEntity_Base*>(&arm);
    auto* shinBody = reinterpret_cast<MorvekPhysicsEntity_Base*>(&shin);
    // Gives the behaviour one part, so while it drives, the arm's entity answers with this name
    // and other entities with none.
    BehaviorSklMgr::Of(animation->behaviorCharacter)->AddPart(NameCrc("lArm[1]"), armBody);
    // The grunt's physics: a hit body that follows its shin's bone, and one that follows no bone.
    PhysicsComp physics(grunt, RenGetRecord(grunt));
    // This local hides the fixture's physics manager of the same name. It is hung on the Ren's
    // record by hand, so it must be taken off again before it goes out of scope.
    RenGetRecord(grunt)->physics = &physics;
    physics.bodies.push_back({shinBody, NameCrc("lShin[0]"), 3, 0});
    // Has a name but the bone index -1. The name must not be reported, which is what separates
    // following a bone from merely being named.
    physics.bodies.push_back({reinterpret_cast<MorvekPhysicsEntity_Base*>(&elsewhere), NameCrc("prop"), -1, 1});
    // Each entity is tried under both sources of names. While the behaviour drives, only its own
    // parts answer; otherwise only bodies that follow a bone do. The arm thus names its part when
    // driven and gives 0 when animated, and an unknown or null entity gives 0.
    const struct {
        bool driven;
        void* entity;
        uint32_t part;
    } cases[] = {
        {true, armBody, NameCrc("lArm[1]")}, {true, &elsewhere, 0}, {true, nullptr, 0},
        {false, armBody, 0},   // the behaviour body answers only while it drives
        {false, shinBody, NameCrc("lShin[0]")},
        {false, &elsewhere, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.driven ? "driven " : "animated ") << c.part);
        animation->behaviorDriving = c.driven;
        // The component and its chore manager each keep this state, so both are switched to keep
        // them in agreement.
        animation->choreManager->SetBehaviorDriving(c.driven);
        record.hits.clear();
        weapon->ClearHitList();
        GameDamage at;
        at.InitHitInfo(Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 0), grunt, Vec4(-1, 0, 0, 0), c.entity);
        // An ASSERT, because the next lines read record.hits[0], which exists only if the blade
        // accepted the hit.
        ASSERT_TRUE(weapon->OnBladeHit(at, hero));
        ASSERT_EQ(record.hits.size(), 1u);
        EXPECT_EQ(record.hits[0].part, c.part);
    }
    physics.bodies.clear();   // stand-ins, not the component's to delete
    RenGetRecord(grunt)->physics = nullptr;
    animation->behaviorDriving = false;
    animations.DestroyAll();
    gpAnimationManager = nullptr;
}

TEST_F(MeleeTest, AFullHitListRefusesTheRenItCannotHoldInsteadOfHittingItEveryFrame)
{
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    // Needs no body, since the contact is handed to OnBladeHit directly.
    const RenID grunt = Make("grunt");
    // The ids only have to differ from each other and from the grunt's, because the list stores
    // them without needing a Ren behind each.
    for (uint32_t i = 0; i < MeleeWeaponComp::kMaxHits; ++i)
        EXPECT_TRUE(weapon->AddToHitList(RenID(0x70000 + i)));
    EXPECT_FALSE(weapon->AddToHitList(grunt));
    EXPECT_EQ(weapon->hitCount, MeleeWeaponComp::kMaxHits);
    GameDamage at;
    at.InitHitInfo(Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 0), grunt, Vec4(-1, 0, 0, 0), nullptr);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(weapon->OnBladeHit(at, hero));
    EXPECT_EQ(HitsOn(grunt), 0);
}

TEST_F(MeleeTest, AnAIWielderWithoutADamageAbilityListsTheTargetAndRunsNothing)
{
    // Gets a weapon but no damage ability. An AI's blade uses the ability it has been handed, not
    // that of a move set state as the player's swing does.
    const RenID ai = Make("ai");
    record.ais.insert(ai);
    const RenID weapon = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("ai"), false);
    record.slots[ai] = {weapon};
    MeleeWeaponComp* comp = gpMeleeWeaponManager->GetMeleeWeaponComp(weapon);
    comp->SetOwnerRen(ai);
    const RenID grunt = Make("grunt");
    GameDamage at;
    at.InitHitInfo(Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 0), grunt, Vec4(-1, 0, 0, 0), nullptr);
    EXPECT_FALSE(comp->OnBladeHit(at, ai));
    // Listed although the hit returned false, so the missing ability is not looked up again for
    // this target during the window.
    EXPECT_TRUE(comp->IsInHitList(grunt));
    EXPECT_TRUE(record.hits.empty());
}

// The sweep measures the blade against the wielder's own character body
// while the box's previous and current centres both lie strictly inside it.
TEST_F(MeleeTest, TheWieldersBodyIsTheSweepsReferenceOnlyWhileTheBladeStaysInsideIt)
{
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    MeleeWeaponComp::BladeTrace& trace = weapon->traces[0];
    EXPECT_EQ(weapon->ReferenceBodyOf(trace), nullptr);   // no physics at all

    // Hides the fixture's member of the same name. It is installed only now, because the check
    // above needs the state without a physics manager, and it is uninstalled before the local is
    // destroyed.
    PhysicsManager physics;
    gpPhysicsManager = &physics;
    PhysicsComp* body = physics.GetOrCreatePhysicsComp(hero);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(weapon->ReferenceBodyOf(trace), nullptr);   // a physics component without a character
    VintraMath::Mat44 place;
    // Row 3 of the matrix holds the translation, so this puts the character body at z = -3, where
    // MakeWielder placed the hero.
    place.m[3][2] = -3.0f;
    body->CreateCharacter(place);
    ASSERT_NE(body->character, nullptr);
    Vec4 lo, hi;
    // The cases are built from the body's actual bounds instead of fixed numbers, so they still
    // hold if the character's size changes.
    ASSERT_TRUE(body->character->GetWorldAabb(lo, hi));
    const Vec4 mid(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z), 1.0f);
    // Both centres must lie inside, so each outside case moves only one of them. A centre exactly
    // on a face counts as outside here, whereas the weapon's point test counts the face as inside.
    struct Case {
        const char* what;
        Vec4 previous, current;
        bool reference;
    } const cases[] = {
        {"both centres inside", mid, mid, true},
        {"the blade left the body", mid, Vec4(mid.x, hi.y + 0.1f, mid.z, 1.0f), false},
        {"the blade came from outside", Vec4(hi.x + 0.5f, mid.y, mid.z, 1.0f), mid, false},
        {"a centre on the box's face", Vec4(lo.x, mid.y, mid.z, 1.0f), mid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int axis = 0; axis < 3; ++axis) {
            // Reads x, y and z as consecutive floats starting at x. Only the translations of the
            // two poses are written, as the rule looks at the centres and not at the rotation.
            trace.previousPose.m[3][axis] = (&c.previous.x)[axis];
            trace.pose.m[3][axis] = (&c.current.x)[axis];
        }
        EXPECT_EQ(weapon->ReferenceBodyOf(trace), c.reference ? body->character : nullptr);
    }
    gpPhysicsManager = nullptr;
}

// An AI's swing hits with the ability of the attack whose animation opened
// the contact window: the window's service hands it to the active weapon.
TEST_F(MeleeTest, AnAttacksAbilityGoesToTheAIsActiveBladeAndAWindowWithoutAnAttackKeepsIt)
{
    BindMeleeWeaponServices();
    const RenID ai = Make("twin");
    record.ais.insert(ai);
    const RenID left = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("twin"), false);
    const RenID right = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("twin"), false);
    record.slots[ai] = {left, right};
    // Makes the weapon in slot 1, right, the active one. Using slot 1 shows that the service
    // follows the current slot and does not just take the first weapon.
    record.currentSlot[ai] = 1;
    MeleeWeaponComp* const l = gpMeleeWeaponManager->GetMeleeWeaponComp(left);
    MeleeWeaponComp* const r = gpMeleeWeaponManager->GetMeleeWeaponComp(right);
    l->SetOwnerRen(ai);
    r->SetOwnerRen(ai);
    // The slot is empty after SetUp's reset and is filled by BindMeleeWeaponServices, so this
    // checks the binding before calling through it.
    ASSERT_NE(GetQuorvaneServices().setMeleeDamageAbility, nullptr);
    GetQuorvaneServices().setMeleeDamageAbility(ai, AbilityAssetKey{Key(kSlash), -1});
    EXPECT_EQ(r->damageAbility.assetKey, Key(kSlash));
    EXPECT_TRUE(l->damageAbility.IsEmpty());

    // A window that names no playing attack opens the trace and leaves the ability as it was.
    GetGameQuorvaneComp(ai)->ApplyWindow(NameCrc("MeleeContactWindowB"), true, 0.0f, 4321);
    EXPECT_TRUE(r->IsTraceActive(1));
    EXPECT_EQ(r->damageAbility.assetKey, Key(kSlash));
    GetGameQuorvaneComp(ai)->ApplyWindow(NameCrc("MeleeContactWindowB"), false, 0.0f, 0);
    EXPECT_FALSE(r->IsTraceActive(1));
    // Reset drops the ability, so a weapon that is used again does not hit with an attack it was
    // given earlier.
    r->Reset();
    EXPECT_TRUE(r->damageAbility.IsEmpty());
}

// Through a playing attack block: the contact window an AI's swing opens
// hands the block's ability (the AI's, lent when the block started) to the
// AI's active blade; a player's blade keeps its own.
TEST_F(MeleeTest, AnAIsContactWindowGivesItsBladeTheAbilityOfThePlayingAttackBlock)
{
    BindMeleeWeaponServices();
    AnimationManager animations;
    gpAnimationManager = &animations;
    // A copy, because the services are shared by the whole program. The test puts it back at the
    // end so later tests do not get its ability.
    const GameAnimServices savedAnim = GetGameAnimServices();
    // Offers the slash to whoever asks, the player included. The player's row can then only end
    // with an empty ability because the window does not hand one to a player's blade.
    GetGameAnimServices().getAIAbility = [](RenID, AbilityAssetKey& key, AbilityData& data) {
        key = AbilityAssetKey{Key(kSlash), -1};
        data.Initialize();
        return true;
    };
    // Chore managers make the game's block controllers, as the game's animation start-up has them.
    Animation::PlaybackManagerInterfaceCreator::SetInstance(Animation::PlaybackManagerInterfaceCreator::Instance(),
                                                            new GameAnimPlaybackManagerInterfaceCreator);
    RegisterGameAnimationDefCallbacks();
    ASSERT_TRUE(Animation::LoadChoreSetsByName(kBruteChores));
    struct Row {
        const char* name;
        // The same steps for both owners; only the way the weapon is registered differs, through
        // the AI's slots or the player's held entry.
        bool ai;
    } const rows[] = {{"brute", true}, {"hero", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RenID owner = Make(row.name);
        const RenID weapon = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc(row.name), false);
        MeleeWeaponComp* blade = gpMeleeWeaponManager->GetMeleeWeaponComp(weapon);
        blade->SetOwnerRen(owner);
        if (row.ai) {
            record.ais.insert(owner);
            record.slots[owner] = {weapon};
        } else {
            gpPlayerManager->GetOrCreateComp(owner, 0);
            record.held[owner] = weapon;
        }
        gpAnimationManager->CreateAnimationComp(owner, 0);
        AnimationComp* animation = gpAnimationManager->GetAnimationComp(owner);
        ASSERT_NE(animation, nullptr);
        if (!animation->choreManager)
            animation->choreManager = ChoreManager::Create(owner, "");
        ASSERT_TRUE(animation->choreManager->SetChoreSet(kBruteChores));
        // The serial returned here goes into OnAnimWindowBegin below, and it is how the window
        // finds the block that opened it and the ability lent to that block. A serial of 0 means
        // nothing started.
        const Animation::PlaybackHandle swing = animation->PlayChoreBlock(NameCrc("Attack"), NameCrc("Swing"), false);
        ASSERT_NE(swing.mSerial, 0);
        GetGameQuorvaneComp(owner)->OnAnimWindowBegin(NameCrc("MeleeContactWindowA"), 0.0f, uint32_t(swing.mSerial));
        EXPECT_TRUE(blade->IsTraceActive(0));
        EXPECT_EQ(blade->damageAbility.assetKey, row.ai ? Key(kSlash) : 0u);
    }
    // The animation components go first, while the chore sets they were playing from are still
    // loaded. After that the shared services and the plain playback creator are put back.
    gpAnimationManager->DestroyAll();
    Animation::ChoreSet::DestroyAll(Animation::ChoreSet::GetLoadedChoreSets());
    gpAnimationManager = nullptr;
    GetGameAnimServices() = savedAnim;
    Animation::PlaybackManagerInterfaceCreator::SetInstance(Animation::PlaybackManagerInterfaceCreator::Instance(),
                                                            new Animation::PlaybackManagerInterfaceCreator);
}

TEST_F(MeleeTest, ThePointTestCountsACharacterOnABoxFaceAsInside)
{
    MeleeWeaponComp* weapon = nullptr;
    const RenID hero = MakeWielder(&weapon);
    const RenID onFace = Make("onFace", Vec4(1, 0, 0, 1));
    const RenID outside = Make("outside", Vec4(0, 1.01f, 0, 1));
    const RenID centre = Make("centre", Vec4(0, 0, 0, 1));
    // Switches the weapon from sweeping its box through the physics world to testing character
    // positions. That is why these characters are made without bodies.
    weapon->pointTest = true;
    MeleeWeaponComp::BladeTrace& trace = weapon->traces[0];
    trace.pose = VintraMath::Mat44();
    // With the identity pose, the box reaches from -1 to 1 on each axis. The character at x = 1 is
    // inside, the one at y = 1.01 is outside, and the hero at z = -3 is well outside.
    trace.extents = Vec4(1, 1, 1, 0);
    EXPECT_TRUE(weapon->DetectHits(trace));
    EXPECT_EQ(HitsOn(onFace), 1);
    EXPECT_EQ(HitsOn(centre), 1);
    EXPECT_EQ(HitsOn(outside), 0);
    EXPECT_EQ(HitsOn(hero), 0);
    // Listed characters are not collected again.
    EXPECT_FALSE(weapon->DetectHits(trace));
    EXPECT_EQ(record.hits.size(), 2u);
}

TEST_F(MeleeTest, PlayersAndAIsFindTheirWeapons)
{
    MeleeWeaponComp* held = nullptr;
    const RenID hero = MakeWielder(&held);
    MeleeWeaponComp* out[4] = {};
    // A capacity of 0 and a null array are both answered with 0 weapons and nothing written.
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeapons(hero, out, 0), 0);
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeapons(hero, nullptr, 4), 0);
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeapons(hero, out, 4), 1);
    EXPECT_EQ(out[0], held);
    EXPECT_EQ(gpMeleeWeaponManager->GetActiveMeleeWeapon(hero), held);
    // A held Ren without a component still gives one entry.
    record.held[hero] = Make("stick");
    // The count follows the held Rens, not the components, so a caller has to check each entry for
    // null before using it.
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeapons(hero, out, 4), 1);
    EXPECT_EQ(out[0], nullptr);

    const RenID ai = Make("twin");
    record.ais.insert(ai);
    const RenID left = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("twin"), false);
    const RenID right = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("twin"), false);
    EXPECT_NE(left, right);
    record.slots[ai] = {left, right};
    record.currentSlot[ai] = 1;
    MeleeWeaponComp* const l = gpMeleeWeaponManager->GetMeleeWeaponComp(left);
    MeleeWeaponComp* const r = gpMeleeWeaponManager->GetMeleeWeaponComp(right);
    // Active is the weapon in the current slot, 1 here, and the other is the one in the remaining
    // slot.
    EXPECT_EQ(gpMeleeWeaponManager->GetActiveMeleeWeapon(ai), r);
    EXPECT_EQ(gpMeleeWeaponManager->GetOtherMeleeWeapon(ai), l);
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeapons(ai, out, 4), 2);
    gpMeleeWeaponManager->SetWeaponsSuppressed(ai, true);
    EXPECT_TRUE(l->suppressedPending && r->suppressedPending);

    // A second request returns the existing component, even though its effects flag differs from
    // the one the weapon was spawned with.
    EXPECT_EQ(gpMeleeWeaponManager->CreateMeleeWeaponComp(left, true), l);   // one component per Ren
    gpMeleeWeaponManager->DestroyMeleeWeaponComp(left);
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeaponComp(left), nullptr);
    // Slot 0 still names the Ren, but its component is gone, so the lookup gives null and not a
    // stale pointer.
    EXPECT_EQ(gpMeleeWeaponManager->GetOtherMeleeWeapon(ai), nullptr);
}

// A hand's weapon, as the grabs ask for it through the attachments: the Ren
// held at the hand's point that is a melee or a ranged weapon; a held Ren
// that is neither, or a weapon held at another point, is none.
TEST_F(MeleeTest, TheHandsWeaponIsTheHeldMeleeOrRangedWeapon)
{
    // BindMeleeWeaponServices also writes the attachment services, which outlive this fixture, so
    // they are saved before the call and put back at the end.
    const AttachmentServices saved = GetAttachmentServices();
    BindMeleeWeaponServices();
    RangedWeaponManager ranged;
    RangedWeaponManager* const savedRanged = gpRangedWeaponManager;
    gpRangedWeaponManager = &ranged;
    const RenID hero = Make("hero");
    AttachmentComp* hands = gpAttachmentManager->GetOrCreateComp(hero);
    ASSERT_NE(hands, nullptr);
    const uint32_t left = NameCrc("lHand"), right = NameCrc("rHand");
    hands->CreateAttachPoint(left, 0, nullptr, true);
    hands->CreateAttachPoint(right, 0, nullptr, true);
    struct Case {
        const char* what;
        int weapon;   // 0 none, 1 melee, 2 ranged
        uint32_t point;
        bool found;
    };
    const Case cases[] = {
        {"a stick", 0, left, false},
        {"a sword", 1, left, true},
        {"a pistol", 2, left, true},
        {"a sword in the other hand", 1, right, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new Ren, so a weapon component created for one case cannot make a later
        // stick look like a weapon.
        const RenID held = Make(c.what);
        if (c.weapon == 1)
            gpMeleeWeaponManager->CreateMeleeWeaponComp(held, false);
        else if (c.weapon == 2)
            ranged.CreateRangedWeaponComp(held);
        ASSERT_TRUE(hands->AttachToPointByName(c.point, held));
        // Asks for the left hand in each case. The sword at the right point is a real weapon, but
        // it must not be found there.
        EXPECT_EQ(hands->FindAttachedWeapon(left), c.found ? held : kNoRen);
        // Frees the point, as three of the four cases attach to the same one.
        hands->FindAttachPoint(c.point)->Detach();
    }
    ranged.DestroyAll();
    gpRangedWeaponManager = savedRanged;
    GetAttachmentServices() = saved;
}

TEST_F(MeleeTest, AWeaponWithoutAnActorIsABareRenWithEffectsAndAttachments)
{
    // An actor that cannot be found does not make spawning fail: the weapon is a bare Ren that
    // still has a position, effects and its melee component. Callers therefore cannot take a
    // non-zero id as proof that the actor was loaded.
    const RenID weapon = gpMeleeWeaponManager->SpawnMeleeWeapon(Key("Plenk/Actors/missing.actor.xml"), NameCrc("hero"),
                                                                true);
    ASSERT_NE(weapon, 0u);
    MeleeWeaponComp* comp = gpMeleeWeaponManager->GetMeleeWeaponComp(weapon);
    ASSERT_NE(comp, nullptr);
    EXPECT_TRUE(comp->fullEffects);
    EXPECT_EQ(comp->wielder, 0u);
    EXPECT_NE(gpVfxManager->FindComp(weapon), nullptr);
    EXPECT_NE(RenGetPosition(weapon), nullptr);
    // Each trace looks for its own pair of bones, named by its index, so trace 1 uses
    // "collision[1]" and trace 2 "collisionExtent[2]".
    EXPECT_EQ(comp->traces[1].baseBone, NameCrc("collision[1]"));
    EXPECT_EQ(comp->traces[2].extentBone, NameCrc("collisionExtent[2]"));
    Vec4 thrown;
    MeleeWeaponComp::GetThrownBladeExtents(thrown);
    EXPECT_EQ(thrown.y, 0.5f);
}

TEST_F(MeleeTest, TheEffectPoolHandsOutIdleRensAndReplacesOnesThatLostTheirEffects)
{
    // Hides the fixture's manager of move sets, which other tests reach by this same name.
    MeleeWeaponManager& manager = *gpMeleeWeaponManager;
    EXPECT_EQ(manager.GetIdleEffectComp(), nullptr);   // nothing spawned yet
    manager.SpawnEffectRens();
    std::set<RenID> pooled;
    for (int i = 0; i < MeleeWeaponManager::kEffectRens; ++i) {
        ASSERT_TRUE(RenIsValid(manager.EffectRen(i)));
        ASSERT_NE(RenGetPosition(manager.EffectRen(i)), nullptr);
        pooled.insert(manager.EffectRen(i));
    }
    // A set keeps equal ids once, so the full size shows that no Ren was pooled twice.
    EXPECT_EQ(pooled.size(), size_t(MeleeWeaponManager::kEffectRens));
    // An index below or past the pool gives 0 and does not read outside it.
    EXPECT_EQ(manager.EffectRen(-1), 0u);
    EXPECT_EQ(manager.EffectRen(MeleeWeaponManager::kEffectRens), 0u);

    // Busy Rens (running an effect) are passed over; the first idle one is handed out.
    const auto startEffects = [] {
        // StartHook only notes that an effect is wanted; UpdateAll starts it, and needs this
        // factory to make one. The factory is removed straight after, so nothing else in the test
        // creates effects.
        GetVisualEffectMgr()->effectFactory = [](uint32_t) { return new fx::Effect; };
        gpVfxManager->UpdateAll();
        GetVisualEffectMgr()->effectFactory = nullptr;
    };
    gpVfxManager->FindComp(manager.EffectRen(0))->StartHook(Key("Plenk/FX/spark.vfx"));
    EXPECT_EQ(manager.GetIdleEffectComp()->renID, manager.EffectRen(0));   // wanted, not yet running
    startEffects();
    VfxComp* idle = manager.GetIdleEffectComp();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->renID, manager.EffectRen(1));

    // A Ren whose component went is replaced by a new one, and the search goes on.
    const RenID lost = manager.EffectRen(1);
    gpVfxManager->DestroyComp(lost);
    // One call does two things here: it puts a new Ren into slot 1 and still answers with slot 2.
    // The replacement is not handed out by the call that made it.
    idle = manager.GetIdleEffectComp();
    ASSERT_NE(idle, nullptr);
    EXPECT_NE(manager.EffectRen(1), lost);
    EXPECT_NE(gpVfxManager->FindComp(manager.EffectRen(1)), nullptr);
    EXPECT_EQ(idle->renID, manager.EffectRen(2));

    for (int i = 0; i < MeleeWeaponManager::kEffectRens; ++i)
        gpVfxManager->FindComp(manager.EffectRen(i))->StartHook(Key("Plenk/FX/spark.vfx"));
    startEffects();
    // With an effect running on each pooled Ren the answer is null and the pool does not grow, so
    // callers must cope without an effect.
    EXPECT_EQ(manager.GetIdleEffectComp(), nullptr);

    manager.DestroyAll();
    GetVisualEffectMgr()->DestroyAllEffects();
    for (int i = 0; i < MeleeWeaponManager::kEffectRens; ++i)
        EXPECT_EQ(manager.EffectRen(i), 0u);
}

TEST_F(MeleeTest, AWeaponSpawnedFromItsActorTakesItsVolumesAndLookFromTheActor)
{
    const RenID weapon = gpMeleeWeaponManager->SpawnMeleeWeapon(Key(kSwordActor), NameCrc("hero"), true);
    ASSERT_NE(weapon, 0u);
    // Hides the fixture's hit record for the rest of this test.
    const Ren* record = RenGetRecord(weapon);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->actorItem, nullptr);   // made by actor load, not a bare Ren
    MeleeWeaponComp* comp = gpMeleeWeaponManager->GetMeleeWeaponComp(weapon);
    ASSERT_NE(comp, nullptr);
    // The actor file sets only the hum volume and the look, so 0.25 shows that the file is read,
    // and the ignite volume below shows what an unset attribute gives.
    EXPECT_FLOAT_EQ(comp->humVolume, 0.25f);
    EXPECT_FLOAT_EQ(comp->igniteVolume, 1.0f);   // the attribute's default
    const EmberbrandDef* look = comp->GetLookDef();
    ASSERT_NE(look, nullptr);
    EXPECT_NE(look->mFXOn, 0u);
    EXPECT_NE(gpVfxManager->FindComp(weapon), nullptr);
    RenDestroy(weapon);
}

// Blade state, look and cues.

class BladeTest : public MeleeTest {
protected:
    void SetUp() override
    {
        MeleeTest::SetUp();
        hero = MakeWielder(&blade);
        const RenID weapon = blade->weapon;
        // The weapon is a bare Ren, so its look and cues are given as attributes after spawning.
        // They must be in place before GetLookDef is called below.
        RenAttribSetValue(weapon, NameCrc("MeleeLookDef"), Def::DT_ASSET, Key(kLook));
        RenAttribSetValue(weapon, NameCrc("MeleeIgniteCue"), Def::DT_ASSET, kIgnite);
        RenAttribSetValue(weapon, NameCrc("MeleeHumCue"), Def::DT_ASSET, kHum);
        RenAttribSetValue(weapon, NameCrc("MeleeExtinguishCue"), Def::DT_ASSET, kOut);
        effects = gpVfxManager->FindComp(weapon);
        ASSERT_NE(effects, nullptr);
        look = blade->GetLookDef();
        ASSERT_NE(look, nullptr);
        ASSERT_NE(look->mFXOn, 0u);
    }
    void TearDown() override
    {
        // One test turns the engine's audio off. Resetting it here covers the case where a failed
        // ASSERT leaves that test early, which would silence the cues for the tests after it.
        gEngineAudioOff = false;
        MeleeTest::TearDown();
    }
    // True from the moment an effect is asked for until it is let go, whether or not an update has
    // started it yet.
    bool Wanted(uint32_t effect) const { return effects->IsHookWanted(effect); }
    static std::string Play(uint32_t cue) { return "play " + std::to_string(cue); }

    // The cues only need different ids, as the recording hooks write the id down and play nothing.
    static constexpr uint32_t kIgnite = 0x1001, kHum = 0x1002, kOut = 0x1003;
    RenID hero = 0;
    MeleeWeaponComp* blade = nullptr;
    VfxComp* effects = nullptr;
    const EmberbrandDef* look = nullptr;
};

TEST_F(BladeTest, LightingAndPuttingOutTheBladeSwitchTheLookAndPlayItsCues)
{
    blade->SetRequired(true);
    EXPECT_TRUE(blade->lit);
    EXPECT_TRUE(Wanted(look->mFXOn));
    EXPECT_TRUE(Wanted(look->mFXAncillary));
    // Compares the whole log, so it checks the order, ignite before hum, and that nothing else was
    // played.
    EXPECT_EQ(cues.log, (std::vector<std::string>{Play(kIgnite), Play(kHum)}));
    cues.log.clear();
    // The wanted hooks start their effects at the next update.
    GetVisualEffectMgr()->effectFactory = [](uint32_t) { return new fx::Effect; };
    gpVfxManager->UpdateAll();
    GetVisualEffectMgr()->effectFactory = nullptr;
    ASSERT_NE(effects->FindHook(look->mFXAncillary), nullptr);
    // The pointer is kept now because the hook gives up its effect when the blade goes out, and
    // the effect could not be reached through it afterwards.
    const fx::Effect* ancillary = effects->FindHook(look->mFXAncillary)->effect;
    ASSERT_NE(ancillary, nullptr);

    blade->SetRequired(false);   // nothing asks for it and nothing forbids it: it stays lit
    EXPECT_TRUE(blade->lit);
    blade->SetNotAllowed(true);
    EXPECT_FALSE(blade->lit);
    EXPECT_FALSE(Wanted(look->mFXOn));
    EXPECT_TRUE(Wanted(look->mFXOff));
    EXPECT_FALSE(Wanted(look->mFXAncillary));
    // Stopped softly, not killed: it still runs, let go by its hook.
    EXPECT_TRUE(ancillary->Has(fx::EffectSharedData::kStopped) && ancillary->Has(fx::EffectSharedData::kActive));
    EXPECT_EQ(effects->FindHook(look->mFXAncillary)->effect, nullptr);
    GetVisualEffectMgr()->DestroyAllEffects();
    ASSERT_EQ(cues.log.size(), 2u);
    // The extinguish cue is played first, then the hum fades over 0.1 seconds instead of stopping
    // at once.
    EXPECT_EQ(cues.log[0], Play(kOut));
    EXPECT_EQ(cues.log[1], "fade " + std::to_string(kHum) + " " + std::to_string(0.1f) + " 1 3");

    // With the engine's audio off the blade changes silently.
    cues.log.clear();
    gEngineAudioOff = true;
    // Lights the blade and puts it out again, so both directions are covered by the check for an
    // empty log.
    blade->SetNotAllowed(false);
    blade->SetRequired(true);
    blade->SetNotAllowed(true);
    EXPECT_FALSE(blade->lit);
    EXPECT_TRUE(cues.log.empty());
}

TEST_F(BladeTest, AHiddenBladeWaitsForUnhideAndThenLightsWithoutASound)
{
    blade->Hide();
    // The request is remembered while the blade is hidden. Unhide then acts on it, so it does not
    // have to be made again.
    blade->SetRequired(true);
    EXPECT_FALSE(blade->lit);
    EXPECT_FALSE(Wanted(look->mFXOn));
    blade->Unhide();
    EXPECT_TRUE(blade->lit);
    EXPECT_TRUE(Wanted(look->mFXOn));
    EXPECT_TRUE(Wanted(look->mFXAncillary));
    EXPECT_TRUE(cues.log.empty());
    // Hiding again puts it out at once, effects killed and the hum faded.
    blade->Hide();
    EXPECT_FALSE(blade->lit);
    EXPECT_FALSE(Wanted(look->mFXOn));
    EXPECT_FALSE(effects->FindActiveHook());
}

// Colour gems come from the current campaign: an index from a save or a
// script outside its list is refused and changes nothing; a gem's look is
// the blade's own copy, and the blade is out until its state lights it.
TEST_F(BladeTest, AColourGemOfTheCampaignGivesTheBladeItsLookAndABadIndexIsRefused)
{
    CampaignState& campaign = *GameManager::GetCampaignState();
    ASSERT_TRUE(campaign.LoadCampaign(Key(kGemCampaign)));
    blade->SetRequired(true);
    ASSERT_TRUE(blade->lit);
    // The campaign has two gems, so 2 is the first index past the end. The negative one checks the
    // lower bound.
    for (const int bad : {2, -1, 1000})
        EXPECT_FALSE(blade->EquipColorGem(bad)) << bad;
    EXPECT_TRUE(blade->lit);
    EXPECT_EQ(blade->GetLookDef(), look);

    ASSERT_TRUE(blade->EquipColorGem(0));
    EXPECT_FALSE(blade->lit);
    const EmberbrandDef* ruby = blade->GetLookDef();
    // A different pointer from the look the attribute gave, as the gem's look is copied into the
    // blade.
    ASSERT_NE(ruby, look);
    EXPECT_EQ(ruby->mFXOn, Key("Plenk/FX/ruby_on.vfx"));
    EXPECT_STREQ(ruby->mLightLocatorName, "tip");
    // Equipping put the blade out but did not withdraw the request, so one state update is enough
    // to light it again with the new look.
    blade->UpdateBladeState(false);
    EXPECT_TRUE(blade->lit);
    EXPECT_TRUE(Wanted(ruby->mFXOn));
    // Replaces the blade's copy, so the ruby pointer must not be read after this line.
    ASSERT_TRUE(blade->EquipColorGem(1));   // the ruby copy goes
    EXPECT_EQ(blade->GetLookDef()->mFXOn, Key("Plenk/FX/jade_on.vfx"));

    // A campaign without gems, or none at all, refuses every index.
    ASSERT_TRUE(campaign.LoadCampaign(Key(kPlainCampaign)));
    EXPECT_FALSE(blade->EquipColorGem(0));
    campaign.LoadCampaign(0);
    EXPECT_FALSE(blade->EquipColorGem(0));
    // Still the jade look although its campaign has been unloaded, which holds only because the
    // blade keeps a copy and does not point into the campaign.
    EXPECT_EQ(blade->GetLookDef()->mFXOn, Key("Plenk/FX/jade_on.vfx"));

    // An enemy's weapon without full effects takes no gem.
    ASSERT_TRUE(campaign.LoadCampaign(Key(kGemCampaign)));
    blade->fullEffects = false;
    EXPECT_FALSE(blade->EquipColorGem(0));
    blade->fullEffects = true;
    campaign.LoadCampaign(0);
}

TEST_F(BladeTest, NotAllowedLockedWinsOverRequiredAndForcedOnWinsOutsideCinematics)
{
    blade->SetRequired(true);
    // The lock also drops the request that was already there. While it lasts, a request for true
    // is refused and one for false is taken.
    blade->SetNotAllowedLocked(true);
    EXPECT_FALSE(blade->lit);
    EXPECT_FALSE(blade->required);
    blade->SetRequired(true);
    EXPECT_FALSE(blade->required);
    blade->SetRequired(false);   // still accepted
    EXPECT_FALSE(blade->required);

    // Forced on wins over not allowed, suppression and losing control.
    MoveSetStateMachine& main = manager.GetMoveSetStateMachine(hero)->Layer(0);
    WriteSignal(main.outSignals, kOut_OutOfControl, true);
    blade->SetSuppressed(true);
    // Suppression and the out of control signal take effect only in a react pass, so both checks
    // have to come after one.
    gpMeleeWeaponManager->ReactAll();
    EXPECT_TRUE(blade->outOfControl);
    EXPECT_FALSE(blade->lit);
    blade->SetForcedOn(true);
    EXPECT_TRUE(blade->lit);

    // A cinematic decides alone and clears forced on.
    blade->StartCinematicUse(0, false);
    EXPECT_FALSE(blade->forcedOn);
    EXPECT_FALSE(blade->lit);
    blade->ExtendBlade();
    EXPECT_TRUE(blade->lit);
    blade->EndCinematicUse();
    EXPECT_FALSE(blade->cinematic);
    // The ordinary rules apply again at once. The forced state was cleared when the cinematic
    // began, so nothing is left to hold against the three reasons to be out.
    EXPECT_FALSE(blade->lit);   // not allowed, suppressed and out of control again
}

TEST_F(BladeTest, TheLoopCuePlaysWhileForcedOnUnlessBlocked)
{
    blade->SetLoopCue(0x2001);
    blade->SetForcedOn(true);
    EXPECT_TRUE(blade->loopPlaying);
    EXPECT_EQ(cues.log.back(), Play(0x2001));
    blade->SetLoopCueBlocked(true);
    // Blocking stops the cue that is already playing, although the blade is still forced on.
    EXPECT_FALSE(blade->loopPlaying);
    EXPECT_EQ(cues.log.back(), "stop " + std::to_string(0x2001));
}

TEST_F(BladeTest, ACinematicLookIsHeldOnceAndLetGoAtTheEnd)
{
    AssetCatalogItem* gold = AssetCatalog::FindAsset(Key(kCinematicLook), ASSET_TYPE_GLAIVEDEF, false);
    ASSERT_NE(gold, nullptr);
    // Later counts are compared with this one, since the catalog may already hold locks of its own
    // on the look.
    const int32_t before = gold->mLockCount;
    blade->StartCinematicUse(Key(kCinematicLook), true);
    ASSERT_NE(blade->cinematicLook, nullptr);
    EXPECT_EQ(blade->GetLookDef(), blade->cinematicLook);
    EXPECT_TRUE(blade->lit);
    EXPECT_TRUE(Wanted(blade->cinematicLook->mFXOn));
    // A second start while in cinematic use lets the first lock go.
    blade->StartCinematicUse(Key(kCinematicLook), true);
    // One more than before, not two: the second start took a lock and released the one from the
    // first.
    EXPECT_EQ(gold->mLockCount, before + 1);
    blade->EndCinematicUse();
    EXPECT_EQ(gold->mLockCount, before);
    EXPECT_EQ(blade->cinematicLook, nullptr);
    EXPECT_EQ(blade->GetLookDef(), look);
    // A look that is not in the catalog still starts cinematic use.
    blade->StartCinematicUse(Key("Plenk/Weapons/none.glaivedef.xml"), true);
    // Cinematic use begins without its look, so it still has to be ended, as the next lines do.
    EXPECT_TRUE(blade->cinematic);
    EXPECT_EQ(blade->cinematicLook, nullptr);
    blade->EndCinematicUse();
}

TEST_F(BladeTest, TrailLengthsKeepTwoTo247PointsAndAtMost62SecondsOfSamples)
{
    // The count is the length, at most 62 seconds, times the rate, held between 2 and 247. At rate
    // 30, 0.01 seconds gives 0.3 and is raised to 2, and 1000 seconds gives 62 * 30 = 1860 and is
    // cut to 247. At rate 2 the same length gives 124. The length of 1e30 checks that the limit
    // applies before the value becomes an integer.
    const struct {
        float length;
        int rate, points;
    } cases[] = {{0.01f, 30, 2}, {1.0f, 30, 30}, {1000.0f, 30, 247}, {1.0e30f, 30, 247}, {1000.0f, 2, 124}, {0.5f, 8, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(MeleeWeaponComp::TrailPointCount(c.length, c.rate), c.points) << c.length << " " << c.rate;
    // A weapon without a trail starts none.
    EXPECT_FALSE(blade->StartTrail(Key("Plenk/Trails/blade.trail.xml"), 1.0f));
}

// The blade's light: made once, on the attached Ren the look names or else
// on the weapon's second locator, lit and unlit from the look's values, and
// gone with the weapon.
TEST_F(BladeTest, TheBladesLightIsMadeOnceWhereItsLookSaysAndFollowsTheLitAndUnlitLook)
{
    // One row per way of placing the light. The plain look sets no inner radius and no unlit
    // values, so zeros are expected for them.
    struct Case {
        const char* look;
        const char* point;                  // the weapon's attach point that holds the light
        float height;                       // that point's offset
        float litRed, litOuter, litInner;
        float outRed, outOuter, outInner;
    } const cases[] = {
        {kLampLook, "lightPosition", 0.8f, 0.2f, 3.5f, 1.5f, 0.1f, 0.75f, 0.25f},
        {kPlainLampLook, "locator2", 0.3f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        const RenID ren = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("hero"), true);
        MeleeWeaponComp* weapon = gpMeleeWeaponManager->GetMeleeWeaponComp(ren);
        weapon->SetOwnerRen(hero);
        RenAttribSetValue(ren, NameCrc("MeleeLookDef"), Def::DT_ASSET, Key(c.look));
        AttachmentComp* attachments = gpAttachmentManager->FindComp(ren);
        ASSERT_NE(attachments, nullptr);
        // The two points have different heights, 0.8 and 0.3, so the offset checked below tells
        // which of them the light was placed from.
        const float tipAt[3] = {0.0f, 0.8f, 0.0f}, locatorAt[3] = {0.0f, 0.3f, 0.0f};
        const RenID tip = RenCreate("tip", 0)->renID;
        // Both looks get the tip Ren and the locator. Only the look that names "tip" uses the tip;
        // the other one must go to the locator although a tip is there.
        ASSERT_TRUE(attachments->AttachToPoint(attachments->AddAttachPoint(NameCrc("tipPoint"), 0, tipAt, nullptr, false),
                                               tip));
        attachments->AddAttachPoint(NameCrc("locator2"), 0, locatorAt, nullptr, true);

        weapon->SetRequired(true);
        // The light is made while the weapons are submitted, not when the blade is lit, so it has
        // to be looked for after this call.
        gpMeleeWeaponManager->SubmitAll(0);
        const RenID light = weapon->light;
        ASSERT_NE(light, 0u);
        const LightComp* comp = gpLightManager->FindComp(light);
        ASSERT_NE(comp, nullptr);
        ASSERT_NE(comp->light, nullptr);
        EXPECT_FLOAT_EQ(comp->light->data.colour.x, c.litRed);
        EXPECT_FLOAT_EQ(comp->light->range, c.litOuter);
        EXPECT_FLOAT_EQ(comp->light->data.innerRadius, c.litInner);
        EXPECT_NE(comp->light->flags & kLightCastsShadows, 0u);
        EXPECT_NE(comp->light->flags & kLightChanged, 0u);
        const AttachPoint* point = attachments->FindAttachPoint(NameCrc(c.point));
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->attached, light);
        EXPECT_FLOAT_EQ(point->offset.m[3][1], c.height);

        // Later frames keep the one light.
        const size_t lights = gpLightManager->Comps().size();
        gpMeleeWeaponManager->SubmitAll(0);
        gpMeleeWeaponManager->SubmitAll(1);
        EXPECT_EQ(weapon->light, light);
        EXPECT_EQ(gpLightManager->Comps().size(), lights);

        // The light stays when the blade goes out and only takes the look's unlit colour and
        // radii, so comp remains usable here.
        weapon->SetNotAllowed(true);
        gpMeleeWeaponManager->SubmitAll(0);
        EXPECT_FLOAT_EQ(comp->light->data.colour.x, c.outRed);
        EXPECT_FLOAT_EQ(comp->light->range, c.outOuter);
        EXPECT_FLOAT_EQ(comp->light->data.innerRadius, c.outInner);

        gpMeleeWeaponManager->DestroyMeleeWeaponComp(ren);
        EXPECT_FALSE(RenIsValid(light));
    }
}

TEST_F(BladeTest, NoLightWithoutFullEffectsALookOrAnAwakeWielder)
{
    // Each of the three weapons lacks one thing: this one a look, the next full effects, and the
    // last a wielder at first. A light that appears too early can thus be traced to one condition.
    const RenID bare = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("hero"), true);
    MeleeWeaponComp* unlooked = gpMeleeWeaponManager->GetMeleeWeaponComp(bare);
    unlooked->SetOwnerRen(hero);
    const RenID plain = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("grunt"), false);
    MeleeWeaponComp* enemy = gpMeleeWeaponManager->GetMeleeWeaponComp(plain);
    enemy->SetOwnerRen(hero);
    RenAttribSetValue(plain, NameCrc("MeleeLookDef"), Def::DT_ASSET, Key(kPlainLampLook));
    const RenID lamp = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("hero"), true);
    MeleeWeaponComp* lit = gpMeleeWeaponManager->GetMeleeWeaponComp(lamp);
    RenAttribSetValue(lamp, NameCrc("MeleeLookDef"), Def::DT_ASSET, Key(kPlainLampLook));

    gpMeleeWeaponManager->SubmitAll(0);
    EXPECT_EQ(lit->light, 0u);     // no wielder yet
    lit->SetOwnerRen(hero);
    // The wielder is set now but suspended, which holds the light back just as having no wielder
    // did.
    RenSetSuspended(hero, true);
    gpMeleeWeaponManager->SubmitAll(0);
    EXPECT_EQ(lit->light, 0u);
    EXPECT_EQ(enemy->light, 0u);
    RenSetSuspended(hero, false);
    gpMeleeWeaponManager->SubmitAll(0);
    // Submitting again after the wielder wakes is enough, so a weapon that was refused earlier is
    // tried anew.
    EXPECT_NE(lit->light, 0u);
    EXPECT_EQ(enemy->light, 0u);      // an enemy's weapon without full effects never has one
    EXPECT_EQ(unlooked->light, 0u);   // nor does a weapon without a look
}

TEST_F(BladeTest, TheGameComponentsWindowsReachTheBladeThroughTheWeaponOperations)
{
    BindMeleeWeaponServices();
    GameQuorvaneComp& game = *GetGameQuorvaneComp(hero);
    game.ApplyWindow(NameCrc("GlaiveRequired"), true, 0.0f, 0);
    EXPECT_TRUE(blade->lit);
    game.ApplyWindow(NameCrc("GlaiveSeriouslyNotAllowed"), true, 0.0f, 0);
    EXPECT_FALSE(blade->lit);
    game.ApplyWindow(NameCrc("GlaiveRequired"), true, 0.0f, 0);   // refused while seriously not allowed
    EXPECT_FALSE(blade->required);
    game.ApplyWindow(NameCrc("GlaiveSeriouslyNotAllowed"), false, 0.0f, 0);
    // Lifting the lock does not bring back the request it dropped, so the blade lights only when
    // it is required again.
    game.ApplyWindow(NameCrc("GlaiveRequired"), true, 0.0f, 0);
    EXPECT_TRUE(blade->lit);

    // Another id than the hero's own is enough here, as the list only stores it. The character
    // component's clearing must then reach the held blade through the bound services.
    blade->AddToHitList(hero + 1);
    FindCharacterComp(hero)->ClearProtectedMeleeIDs();
    EXPECT_EQ(blade->hitCount, 0u);
}

} // namespace
