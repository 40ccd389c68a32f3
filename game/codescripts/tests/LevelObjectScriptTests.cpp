// The level-object code scripts over recorded services: the names they
// compare against, attaching by group key, the electrified object's arcs,
// the explodable object's fuse, limiter and blast, the grip-loosened
// object's lift and detach, and the look-at object's message component;
// then the electrified object's arcs as lightning links through the real
// services.

#include "game/codescripts/tests/CodeScriptTestSupport.h"

#include "game/codescripts/CodeScripts.h"
#include "game/codescripts/LevelObjectScripts.h"
#include "game/powers/VurorGripComp.h"

#include "engine/base/GameMessages.h"

#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "fx/lightning/LightningSystem.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"

#include <cstring>

#include <cmath>

using namespace Morvek;
using namespace CodeScriptTest;

namespace {

// --- names ------------------------------------------------------------------

struct NamesRow {
    CodeScriptClass c;
    // In table order: text i must hash to the class's name at index i, and text 0 is the group
    // key, except for the auto-blocker, whose texts hold no group.
    std::vector<const char*> texts;
};

TEST(CodeScriptNamesTest, EachClassComparesAgainstExactlyItsTexts)
{
    const std::vector<NamesRow> rows = {
        {CodeScriptClass::ElectrifiedObject,
         {"ATTRIB_GROUP_CODESCRIPT_ELECTRIFIEDOBJECT", "cs_ges_SparkVFX", "cs_ges_MinSparkPause",
          "cs_ges_MinSparkDuration"}},
        {CodeScriptClass::ExplodableObject,
         {"ATTRIB_GROUP_CODESCRIPT_EXPLODABLEOBJECT", "cs_exp_damage", "cs_exp_blastradius", "cs_exp_blastforce",
          "cs_exp_ExplosionEffect", "cs_exp_ExplosionEffect1", "cs_exp_ExplosionEffect2", "cs_exp_ExplosionEffect3",
          "cs_exp_ExplosionEffect4", "cs_exp_ExplosionSoundFX", "cs_exp_delay", "cs_exp_DelaySoundFX",
          "cs_exp_DelayVFX", "cs_exp_camerashake", "cs_exp_ExplosionCollisionTaggerType"}},
        {CodeScriptClass::VurorObject,
         {"ATTRIB_GROUP_CODESCRIPT_VUROROBJECT", "cs_fob_GrabTimeThreshold", "cs_fob_DetachSound", "cs_fob_DetachVFX",
          "cs_fob_BreakOnDetach", "Lift", "Drop"}},
        {CodeScriptClass::LaserArmObject,
         {"ATTRIB_GROUP_CODESCRIPT_LASERARMS", "cs_larm_BeamVFX", "cs_larm_ContactVFX", "cs_larm_ExplosionVFX",
          "cs_larm_SparkVFX", "cs_larm_BeamDamage", "cs_larm_BeamVuror", "cs_larm_BeamPulseDuration",
          "cs_larm_AnimatedActor", "cs_larm_Active", "Lift", "Replace"}},
        {CodeScriptClass::LookAtObject,
         {"ATTRIB_GROUP_CODESCRIPT_LOOKATOBJECT", "cs_lookat_blocking", "MsgNotifyVisibility"}},
        {CodeScriptClass::QuorrlCilia,
         {"ATTRIB_GROUP_CODESCRIPT_QUORRLCILIA", "cs_cilia_BloodVFX", "cs_cilia_ManagerName", "cs_cilia_MaxVelocity",
          "cs_cilia_GrabDistance"}},
        {CodeScriptClass::QuorrlCiliaManager,
         {"ATTRIB_GROUP_CODESCRIPT_QUORRLCILIAMANAGER", "csm_ComputeGroups", "csm_MaxSpeed", "csm_MinSpeed",
          "csm_SlowDownStep"}},
        {CodeScriptClass::AutoBlocker,
         {"BlockRanged", "BlockRangedDirectionFront", "BlockRangedDirectionFront", "BlockRangedDirectionLeftHand",
          "BlockRangedAll"}},
    };
    // A class added to the enumeration without a row here fails at once.
    ASSERT_EQ(rows.size(), size_t(CodeScriptClass::Count));
    for (const NamesRow& row : rows) {
        // Checked before the loop so that no index runs past the end of the class's table.
        ASSERT_EQ(CodeScriptNameCount(row.c), int(row.texts.size())) << row.texts[0];
        for (size_t i = 0; i < row.texts.size(); ++i)
            EXPECT_EQ(CodeScriptName(row.c, int(i)), NameCrc(row.texts[i])) << row.texts[i];
    }
    // These two checks tie the named index constants to their texts, so inserting a name in the
    // middle of a table without moving the constants shows up.
    EXPECT_EQ(CodeScriptName(CodeScriptClass::ExplodableObject, kExpTaggerType),
              NameCrc("cs_exp_ExplosionCollisionTaggerType"));
    EXPECT_EQ(CodeScriptName(CodeScriptClass::LaserArmObject, kLarmReplace), NameCrc("Replace"));
    // 0.17453292 radians is 10 degrees, a cosine of about 0.985.
    EXPECT_FLOAT_EQ(AutoBlockerFrontCosine(), std::cos(0.17453292f));
}

// --- attaching -----------------------------------------------------------------

class LevelObjectTest : public CodeScriptFixture {};

// Calls the general attach function on entities with no key, two keys and one key, then on handles
// that name no entity.
TEST_F(LevelObjectTest, ScriptsAttachOnlyByTheirGroupKey)
{
    const RenID plain = MakeRen("plain");
    const RenID both = MakeRen("both");
    SetGroup(both, CodeScriptClass::ExplodableObject);
    SetGroup(both, CodeScriptClass::VurorObject);
    const RenID look = MakeRen("look");
    SetGroup(look, CodeScriptClass::LookAtObject);

    AttachCodeScripts(plain);
    AttachCodeScripts(both);
    AttachCodeScripts(look);
    AttachCodeScripts(0);
    // The handle differs from the entity's own only above the low 16 bits. The count of 2 below
    // shows that it added nothing.
    AttachCodeScripts(both + 0x10000);   // a stale handle

    EXPECT_EQ(gpScriptManager->FindScriptComp(plain), nullptr);
    ScriptComp* comp = gpScriptManager->FindScriptComp(both);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->CodeScriptCount(), 2u);
    EXPECT_NE(comp->FindCodeScript(VurorObject::kTypeName), nullptr);
    EXPECT_NE(comp->FindCodeScript(ExplodableObject::kTypeName), nullptr);
    EXPECT_EQ(comp->FindCodeScript(LookAtObject::kTypeName), nullptr);
    EXPECT_NE(gpScriptManager->GetCodeScript(look, LookAtObject::kTypeName), nullptr);
    EXPECT_NE(gpGameMessageMgr->FindMessageComp(look), nullptr);   // the look-at object hears messages
}

// --- electrified object ------------------------------------------------------------

TEST_F(LevelObjectTest, ElectrifiedObjectWithoutAttachmentsArcsToNothing)
{
    const RenID ren = MakeRen("coil");
    SetGroup(ren, CodeScriptClass::ElectrifiedObject);
    // The one asset the coil has, and the one preparation expected when it initialises.
    SetAsset(ren, "cs_ges_SparkVFX", 77);
    SetFloat(ren, "cs_ges_MinSparkDuration", 0.5f);
    SetFloat(ren, "cs_ges_MinSparkPause", 1.0f);
    AttachElectrifiedObject(ren);
    auto* script = static_cast<ElectrifiedObject*>(gpScriptManager->GetCodeScript(ren, ElectrifiedObject::kTypeName));
    ASSERT_NE(script, nullptr);

    Frame(0.1f);   // initialisation
    EXPECT_EQ(script->state, 2);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"prepare 77"}));
    // The first draw picks the end point, here out of none, and the second lengthens the arc.
    Draws() = {0.5f, 0.25f};
    Frame(0.1f);   // the first arc starts in the first frame after initialisation
    ASSERT_EQ(services.Count("lightning "), 1);
    // Without a marker the arc still starts, aimed at entity 0.
    EXPECT_EQ(services.calls.back(), "lightning " + services.Ren(ren) + "->0 effect 77 10 0 1 UNKNOWN");
    // Time since initialisation 0.1, plus the least duration 0.5, plus the second draw 0.25, so
    // the arc is due to stop at 0.85.
    EXPECT_FLOAT_EQ(script->nextStop, 0.1f + 0.5f + 0.25f);
    for (const RenID end : script->endPoints)
        EXPECT_EQ(end, 0u);
}

// Follows one coil with all five markers through an arc, the pause after it and the next arc. The
// recorded texts show each start and stop, and the draws fix which marker is chosen and how long
// each phase lasts.
TEST_F(LevelObjectTest, ElectrifiedObjectIndexFourSelectsShockVolume)
{
    const RenID ren = MakeRen("coil");
    SetGroup(ren, CodeScriptClass::ElectrifiedObject);
    SetFloat(ren, "cs_ges_MinSparkDuration", 0.3f);
    SetFloat(ren, "cs_ges_MinSparkPause", 1.0f);
    const char* names[] = {"lightningMarker0", "lightningMarker1", "lightningMarker2", "lightningMarker3", "shockVol"};
    // The index the script draws refers to this name order, which makes the shock volume number 4.
    for (int i = 0; i < 5; ++i)
        services.attachments[ren].push_back({names[i], MakeRen(names[i])});
    AttachElectrifiedObject(ren);
    auto* script = static_cast<ElectrifiedObject*>(gpScriptManager->GetCodeScript(ren, ElectrifiedObject::kTypeName));

    Frame(0.1f);
    // The product is 4.9995, and truncation makes it 4. The second draw adds nothing, so the arc
    // lasts the least 0.3 s and is due to stop at 0.1 + 0.3 = 0.4.
    Draws() = {0.9999f, 0.0f};   // 0.9999 × 5 − 0.000001 → 4
    Frame(0.1f);
    EXPECT_EQ(script->endPointIndex, 4);
    const std::string shock = services.Ren(services.attachments[ren][4].second);
    EXPECT_EQ(services.calls.back(), "lightning " + services.Ren(ren) + "->" + shock + " effect 0 10 0 1 UNKNOWN");

    // A single draw is used up when an arc ends, for the extra length of the pause. With 0 the
    // pause is the least 1.0 s and runs until 1.4.
    Draws() = {0.0f};
    Frame(0.3f);   // elapsed 0.4: the arc ends; the pause starts
    EXPECT_EQ(services.calls.back(), "stop lightning " + services.Ren(ren) + "->" + shock);
    EXPECT_FALSE(script->sparking);
    // Brings the elapsed time to 0.9, still short of 1.4; the 0.6 s frame below takes it to 1.5.
    Frame(0.5f);
    EXPECT_EQ(services.Count("lightning "), 1);   // still pausing
    Draws() = {0.0f, 0.0f};
    Frame(0.6f);
    EXPECT_EQ(services.Count("lightning "), 2);
    // The tiny subtraction makes the product negative, but truncation goes towards zero, so the
    // index can't become -1.
    EXPECT_EQ(script->endPointIndex, 0);   // 0 × 5 − 0.000001 truncates to 0
}

// The same arcs through the level objects' own services, which start and
// stop the visual-effect manager's lightning links: a world with the
// lightning system started over a one-definition library list.
class ElectrifiedLinkTest : public CodeScriptFixture {
protected:
    // Records the calls and hands the lightning ones on to the real services.
    struct PassingServices : RecordingServices {
        void StartLightningBetween(RenID from, RenID to, uint32_t effect, float duration, float fade, bool arc,
                                   const char* tag) override
        {
            // Recorded first and then passed on. The calls name their class, so they skip virtual
            // dispatch; otherwise the second would come straight back here.
            RecordingServices::StartLightningBetween(from, to, effect, duration, fade, arc, tag);
            LevelObjectServices::StartLightningBetween(from, to, effect, duration, fade, arc, tag);
        }
        void StopLightningBetween(RenID from, RenID to) override
        {
            RecordingServices::StopLightningBetween(from, to);
            LevelObjectServices::StopLightningBetween(from, to);
        }
    };

    // The order matters: the catalog must be open before assets are added, and the assets must be
    // there before the lightning system starts, as it gets its definitions from them.
    void SetUp() override
    {
        CodeScriptFixture::SetUp();
        // Open can fail with a fatal assertion, which by itself would end just that function. This
        // ends SetUp as well.
        ASSERT_NO_FATAL_FAILURE(root.Open("electrified_links"));
        TempCatalogRoot::StartCatalog();
        // The library list holds one name, "arc", and the two XML assets added next are that
        // definition's own file and its single enabled part.
        AddAsset(fx::StringToLightningDefName(fx::Lightning::kLibraryList), ASSET_TYPE_LIGHTNINGVFX_DEFINITION,
                 "arc\n");
        AddAsset(NameCrc("arc.xml"), ASSET_TYPE_XML, "");
        AddAsset(NameCrc("arc.s1.xml"), ASSET_TYPE_XML, "<parameter name=\"mEnabled\" type=\"BOOL\" value=\"1\"/>\n");
        fx::Lightning::DefaultSparkEffectKey() = 0;
        LightningSystemInitialize();
        // The manager reads the clock through this pointer, so the time that Frame adds also
        // brings a link closer to its end.
        manager.gameTime = &gEngineGameTime;
        gpVfxManager = &manager;
        // Takes the place of the base fixture's recorder. Tests of this class have to look at
        // passing, since services receives no calls from here on.
        SetLevelObjectServices(&passing);
    }
    void TearDown() override
    {
        // The links are dropped before the lightning system they use is shut down, and the assets
        // go after both.
        manager.WorldUnLoad();
        fx::Lightning::Shutdown();
        gpVfxManager = nullptr;
        for (const auto& [key, type] : files) {
            if (AssetCatalogItem* item = AssetCatalog::FindAsset(key, type, false)) {
                // The fixture allocated these bytes, so it frees them and clears the pointer
                // before the item is removed, leaving nothing that points at freed memory.
                jov_free(item->mData);
                item->mData = nullptr;
            }
            AssetCatalog::RemoveItem(key, type);
        }
        root.Close();
        // Comes last, as it deletes the managers and entities and withdraws the pointer to passing
        // while that member still exists.
        CodeScriptFixture::TearDown();
    }
    // Adds an asset from memory and remembers its key and type for TearDown, which uses that list
    // to free the bytes.
    void AddAsset(uint32_t key, uint32_t type, const std::string& text)
    {
        // The block is one byte longer than the text, so an empty text still gets a block. The
        // catalog is told the text's own size.
        auto* bytes = static_cast<char*>(jov_alloc(16, text.size() + 1, 14, "test", __FILE__, __LINE__));
        std::memcpy(bytes, text.data(), text.size());
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, type, 0, bytes, uint32_t(text.size())), nullptr);
        files.emplace_back(key, type);
    }
    // A frame of the world: the scripts think, the links follow their Rens
    // and end, the lightning grows its bolts.
    void WorldFrame(float step)
    {
        // The scripts go first, so a link they start in this frame is already updated and drawn in
        // the same frame.
        Frame(step);
        manager.UpdateLightningSlots();
        fx::Lightning::UpdateAll(step);
    }
    // Both ends must match and the slot must be active, so null means the link has ended or was
    // not started.
    const VfxManager::LightningSlot* Running(RenID from, RenID to)
    {
        for (const VfxManager::LightningSlot& slot : manager.LightningSlots())
            if (slot.active && slot.source == from && slot.target == to)
                return &slot;
        return nullptr;
    }
    // Marker i stands at (i 0 2), so the end of a bolt tells which marker it goes to. The two
    // arguments are the least arc length and the least pause, and the draws add to them.
    RenID Coil(float minDuration, float minPause)
    {
        const RenID ren = MakeRen("coil", Vec4(0, 1, 0, 1));
        SetGroup(ren, CodeScriptClass::ElectrifiedObject);
        SetFloat(ren, "cs_ges_MinSparkDuration", minDuration);
        SetFloat(ren, "cs_ges_MinSparkPause", minPause);
        const char* names[] = {"lightningMarker0", "lightningMarker1", "lightningMarker2", "lightningMarker3",
                               "shockVol"};
        for (int i = 0; i < 5; ++i)
            passing.attachments[ren].push_back({names[i], MakeRen(names[i], Vec4(float(i), 0, 2, 1))});
        AttachElectrifiedObject(ren);
        return ren;
    }

    TempCatalogRoot root;
    std::vector<std::pair<uint32_t, uint32_t>> files;
    VfxManager manager;
    PassingServices passing;
};

TEST_F(ElectrifiedLinkTest, AnArcHoldsARunningLinkForItsTenSecondsBetweenTheObjectAndItsMarker)
{
    const RenID coil = Coil(20.0f, 1.0f);   // the object holds the arc longer than the link lasts
    WorldFrame(0.1f);                        // initialisation
    // 0.3 × 5 is 1.5, which truncates to marker 1. The hold is 20.5 s, so the object's own stop
    // can't come before the link's ten seconds are up.
    Draws() = {0.3f, 0.5f};                  // marker 1; the arc's extra hold
    WorldFrame(0.1f);                        // the arc starts at game time 0.2
    const RenID marker = passing.attachments[coil][1].second;
    const VfxManager::LightningSlot* slot = Running(coil, marker);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->nodeCount, 2);
    ASSERT_NE(slot->effect, nullptr);
    // The link's end is fixed when it starts: game time 0.2 plus the 10 s the script passes as
    // duration.
    EXPECT_FLOAT_EQ(slot->due, 0.2f + 10.0f);

    for (int i = 0; i < 98; ++i)   // 9.8 s more: still running at game time 10.0
        WorldFrame(0.1f);
    // The same slot as before, so one link has been running all along and wasn't restarted.
    ASSERT_EQ(Running(coil, marker), slot);
    EXPECT_NE(slot->effect->firstBolt, nullptr) << "the link draws a bolt from the object to the marker";
    // Target 1 is the marker's end of the link, and marker 1 stands at (1 0 2).
    EXPECT_FLOAT_EQ(slot->effect->targets[1].position[0], 1.0f);
    EXPECT_FLOAT_EQ(slot->effect->targets[1].position[2], 2.0f);

    // Takes the game time from 10.0 to 10.3.
    for (int i = 0; i < 3; ++i)    // past 10.2: its time is up
        WorldFrame(0.1f);
    EXPECT_EQ(Running(coil, marker), nullptr);
    EXPECT_EQ(passing.Count("stop lightning"), 0);   // it ended with its time, not by a stop
}

TEST_F(ElectrifiedLinkTest, TheObjectsStopEndsTheLinkAndTheNextArcStartsAnother)
{
    const RenID coil = Coil(0.3f, 1.0f);
    WorldFrame(0.1f);
    Draws() = {0.0f, 0.0f};   // marker 0, no extra hold: the arc lasts 0.3 s
    WorldFrame(0.1f);
    const RenID first = passing.attachments[coil][0].second;
    ASSERT_NE(Running(coil, first), nullptr);
    Draws() = {0.0f};         // no extra pause
    WorldFrame(0.3f);         // elapsed 0.4: the object stops its arc
    EXPECT_EQ(passing.Count("stop lightning"), 1);
    EXPECT_EQ(Running(coil, first), nullptr);
    // Counts all the slots, so a link left running to some other marker would show as well.
    int running = 0;
    for (const VfxManager::LightningSlot& slot : manager.LightningSlots())
        running += slot.active;
    EXPECT_EQ(running, 0);

    Draws() = {0.9999f, 0.0f};   // the shock volume
    // The arc ended at an elapsed 0.4 and the pause lasts 1.0 s, so this frame brings the next
    // start, now to marker 4.
    WorldFrame(1.0f);            // past the pause: the next arc
    EXPECT_NE(Running(coil, passing.attachments[coil][4].second), nullptr);
}

// --- explodable object ---------------------------------------------------------------

class ExplodableTest : public CodeScriptFixture {
protected:
    // The caller picks the fuse length and the rest is fixed. Just two of the five effect slots
    // are filled, 1 and 3, so choosing an effect has to pass over the empty ones. The barrel
    // counts as breakable, which the arming and break calls need.
    RenID MakeBarrel(const char* name, const Vec4& at, float delay)
    {
        const RenID ren = MakeRen(name, at);
        SetGroup(ren, CodeScriptClass::ExplodableObject);
        SetFloat(ren, "cs_exp_damage", 40.0f);
        SetFloat(ren, "cs_exp_blastradius", 6.0f);
        SetFloat(ren, "cs_exp_blastforce", 900.0f);
        SetAsset(ren, "cs_exp_ExplosionEffect1", 11);
        SetAsset(ren, "cs_exp_ExplosionEffect3", 13);
        SetAsset(ren, "cs_exp_ExplosionSoundFX", 21);
        SetFloat(ren, "cs_exp_delay", delay);
        SetAsset(ren, "cs_exp_DelaySoundFX", 22);
        SetAsset(ren, "cs_exp_DelayVFX", 23);
        services.breakables.insert(ren);
        AttachExplodableObject(ren);
        return ren;
    }
    static ExplodableObject* Script(RenID ren)
    {
        return static_cast<ExplodableObject*>(gpScriptManager->GetCodeScript(ren, ExplodableObject::kTypeName));
    }
    // A message known here only by its name: the handler reads nothing of it.
    static void SendNamed(const char* name, RenID ren)
    {
        GameMessage message(NameCrc(name), 0);
        Send(message, ren);
    }
};

TEST_F(ExplodableTest, LightningThenBreakExplodesAfterTheDelayWithItsCueEffectAndLightning)
{
    const RenID ren = MakeBarrel("barrel", Vec4(1, 2, 3, 1), 0.5f);
    ExplodableObject* script = Script(ren);
    Frame(0.1f);
    EXPECT_EQ(script->state, ExplodableObject::kArmed);
    // Arming asks the breakable to report a break instead of carrying it out, which gives the
    // script time to run its fuse first.
    EXPECT_EQ(services.calls.back(), "notify instead of break " + services.Ren(ren) + " 1");

    SendNamed("MsgNotifyVurorLightning", ren);
    Frame(0.1f);
    EXPECT_EQ(script->state, ExplodableObject::kArmed);   // the fuse request waits for a break
    SendNamed("MsgNotifyVurorLightning", ren);             // a second hit changes nothing
    // The lightning is just remembered at this point. It decides the length of the fuse once a
    // break arrives.
    EXPECT_TRUE(script->fuseRequested);

    services.calls.clear();
    // The state changes while the message is handled, but the fuse's cue, effect and lightning
    // wait for the next frame.
    Send(MsgNotifyBreak(), ren);
    EXPECT_EQ(script->state, ExplodableObject::kDetonating);
    Frame(0.1f);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"cue 22 (1 2 3) 1", "effect on " + services.Ren(ren) + " 23",
                                                        "prop lightning " + services.Ren(ren) + " 0"}));
    Frame(0.1f);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(script->state, ExplodableObject::kDetonating);   // 0.4 s of 0.5 have passed
    // 1.5 less the tiny amount truncates to 1, the second filled slot, which holds effect 13.
    Draws() = {0.75f};   // 0.75 × 2 − 0.000001 → the second of the two effects
    Frame(0.15f);
    EXPECT_EQ(script->state, ExplodableObject::kExploded);
    // The fuse ran for several frames, yet its lightning was started just once.
    EXPECT_EQ(services.Count("prop lightning"), 1);
    EXPECT_EQ(services.Count("trigger 13 (1 2 3)"), 1);
    EXPECT_EQ(services.Count("break "), 1);
    // The exploded object is taken out of sight and out of the world by its flags, not destroyed,
    // so that Reset can bring it back.
    EXPECT_FALSE(RenGetRecord(ren)->flags & kRenFlagVisible);
    EXPECT_FALSE(RenGetRecord(ren)->flags & kRenFlagInWorld);
    // Set on exploding: the seconds until the object counts as finished.
    EXPECT_FLOAT_EQ(script->timer, 3.0f);

    gpScriptManager->FindScriptComp(ren)->FindCodeScript(ExplodableObject::kTypeName)->Reset();
    EXPECT_EQ(script->state, ExplodableObject::kNew);
    EXPECT_TRUE(RenGetRecord(ren)->flags & kRenFlagVisible);
    EXPECT_TRUE(RenGetRecord(ren)->flags & kRenFlagInWorld);
    EXPECT_EQ(services.calls.back(), "restore " + services.Ren(ren));
}

TEST_F(ExplodableTest, WithoutLightningABreakExplodesAfterOneHundredthOfASecond)
{
    // The delay of 2 s isn't used because no lightning came before the break. With 0 and -1
    // lightning does come, but gives no fuse. All three explode after the same short time.
    for (const float delay : {2.0f, 0.0f, -1.0f}) {
        services.calls.clear();
        const RenID ren = MakeBarrel("barrel", Vec4(0, 0, 0, 1), delay);
        // 0.3 s is also longer than the 0.2 s that must lie between explosions, so the barrel of
        // the previous round can't hold this one back.
        Frame(0.3f);   // armed (and the limiter clear)
        if (delay > 0.0f) {
            Send(MsgNotifyBreak(), ren);
        } else {
            SendNamed("MsgNotifyVurorLightning", ren);   // a fuse of no length is no fuse
            Send(MsgNotifyOnDeath(), ren);
        }
        // 0.005 s is less than the 0.01 s wait, and the next step takes it to 0.011.
        Frame(0.005f);
        EXPECT_EQ(Script(ren)->state, ExplodableObject::kDetonating) << delay;
        Frame(0.006f);
        EXPECT_EQ(Script(ren)->state, ExplodableObject::kExploded) << delay;
        EXPECT_EQ(services.Count("cue 22"), 0) << delay;
        // Removes this round's script so that the next round's frames drive just the new barrel.
        gpScriptManager->DestroyScriptComp(ren);
    }
}

TEST_F(ExplodableTest, TwoTimersEndingInOneFrameExplodeAtLeastTwoTenthsApart)
{
    const RenID first = MakeBarrel("first", Vec4(0, 0, 0, 1), 0.0f);
    const RenID second = MakeBarrel("second", Vec4(5, 0, 0, 1), 0.0f);
    Frame(0.3f);
    Send(MsgNotifyBreak(), first);
    Send(MsgNotifyBreak(), second);
    // Both waits of 0.01 s end in this frame. The first barrel explodes, and the limiter makes the
    // second wait.
    Frame(0.05f);
    const float firstTime = gEngineGameTime;
    EXPECT_EQ(Script(first)->state, ExplodableObject::kExploded);
    EXPECT_EQ(Script(second)->state, ExplodableObject::kDetonating);
    float secondTime = -1.0f;
    // Twenty steps of 0.03 s allow 0.6 s, well past the expected gap, so a barrel that never
    // explodes fails the test instead of hanging it.
    for (int i = 0; i < 20 && secondTime < 0.0f; ++i) {
        Frame(0.03f);
        if (Script(second)->state == ExplodableObject::kExploded)
            secondTime = gEngineGameTime;
        else
            EXPECT_LT(Script(second)->timer, 0.0f);   // it keeps its negative timer
    }
    ASSERT_GT(secondTime, 0.0f);
    EXPECT_GE(secondTime - firstTime, 0.2f - 1e-5f);
    // The second barrel goes off in the first frame after the gap has passed, so it is late by
    // less than one step: with steps of 0.03 s that is about 0.21 s.
    EXPECT_LT(secondTime - firstTime, 0.2f + 0.03f + 1e-5f);
}

TEST_F(ExplodableTest, WithNoEffectKeysItStillPlaysItsCuePushesAndDamages)
{
    const RenID ren = MakeRen("bare", Vec4(4, 0, 0, 1));
    SetGroup(ren, CodeScriptClass::ExplodableObject);
    SetFloat(ren, "cs_exp_damage", 25.0f);
    SetFloat(ren, "cs_exp_blastradius", 3.0f);
    SetFloat(ren, "cs_exp_blastforce", 50.0f);
    SetAsset(ren, "cs_exp_ExplosionSoundFX", 21);
    // Given as text and passed to the blast as the hash of that text.
    SetString(ren, "cs_exp_ExplosionCollisionTaggerType", "Mine");
    AttachExplodableObject(ren);
    Frame(0.3f);
    // A death message sets the object off just as a break does.
    Send(MsgNotifyOnDeath(), ren);
    services.calls.clear();
    Frame(0.05f);
    const std::string id = services.Ren(ren);
    char push[160], damage[160];
    std::snprintf(push, sizeof(push), "explode victims (4 0 0) from %s force 50 radius 3 tagger %u flag 0 kind %u",
                  id.c_str(), NameCrc("Mine"), NameCrc("Grenade"));
    std::snprintf(damage, sizeof(damage), "radial damage (4 0 0) radius 3 by %s amount 25 type 26 flag 0", id.c_str());
    // Comparing the whole list also proves what is missing: no effect trigger, no camera shake and
    // no break, as this object has neither the keys nor a breakable.
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"cue 21 (4 0 0) 1", "kill effects " + id, push, damage}));
}

TEST_F(ExplodableTest, ExplodedObjectFinishesAfterThreeSeconds)
{
    const RenID ren = MakeBarrel("barrel", Vec4(0, 0, 0, 1), 0.0f);
    Frame(0.3f);
    Send(MsgNotifyBreak(), ren);
    Frame(0.05f);
    ASSERT_EQ(Script(ren)->state, ExplodableObject::kExploded);
    // Leaves 0.1 s of the three seconds, which the following frame of 0.2 uses up.
    Frame(2.9f);
    EXPECT_EQ(Script(ren)->state, ExplodableObject::kExploded);
    Frame(0.2f);
    EXPECT_EQ(Script(ren)->state, ExplodableObject::kFinished);
    Send(MsgNotifyBreak(), ren);   // a finished object ignores further breaks
    Frame(0.1f);
    EXPECT_EQ(Script(ren)->state, ExplodableObject::kFinished);
}

// --- grip-loosened object ---------------------------------------------------------------

class VurorObjectTest : public CodeScriptFixture {
protected:
    // The crate has to be held for 0.5 s to come loose, and the caller chooses whether it also
    // breaks then.
    RenID MakeCrate(bool breakOnDetach)
    {
        const RenID ren = MakeRen("crate", Vec4(0, 1, 0, 1));
        SetGroup(ren, CodeScriptClass::VurorObject);
        SetFloat(ren, "cs_fob_GrabTimeThreshold", 0.5f);
        SetAsset(ren, "cs_fob_DetachSound", 31);
        SetAsset(ren, "cs_fob_DetachVFX", 32);
        SetBool(ren, "cs_fob_BreakOnDetach", breakOnDetach);
        services.breakables.insert(ren);
        AttachVurorObject(ren);
        return ren;
    }
    static VurorObject* Script(RenID ren)
    {
        return static_cast<VurorObject*>(gpScriptManager->GetCodeScript(ren, VurorObject::kTypeName));
    }
};

TEST_F(VurorObjectTest, IgnoresGripsOtherThanLiftAndGripsWhileNotWaiting)
{
    const RenID ren = MakeCrate(false);
    // The script hasn't had its first frame yet, so the lift is dropped and not kept for later.
    Send(MsgNotifyVurorGrip(NameCrc("Lift"), 0), ren);   // not yet waiting
    EXPECT_EQ(Script(ren)->state, VurorObject::kNew);
    Frame(0.1f);
    ASSERT_EQ(Script(ren)->state, VurorObject::kWaiting);
    for (const char* grip : {"QuickGrip", "Drop", "Throw", "Replace"}) {
        Send(MsgNotifyVurorGrip(NameCrc(grip), 0), ren);
        EXPECT_EQ(Script(ren)->state, VurorObject::kWaiting) << grip;
    }
    Send(MsgNotifyVurorGrip(NameCrc("Lift"), 0), ren);
    EXPECT_EQ(Script(ren)->state, VurorObject::kLifted);
    Send(MsgNotifyBreak(), ren);   // a break while lifted is ignored
    EXPECT_EQ(Script(ren)->state, VurorObject::kLifted);
}

TEST_F(VurorObjectTest, LiftDetachesAfterTheThresholdEvenWhenTheGripEnded)
{
    const RenID ren = MakeCrate(true);
    Frame(0.1f);
    Send(MsgNotifyVurorGrip(NameCrc("Lift"), 0), ren);
    // Doesn't cancel the lift: once lifted, the crate comes loose when the time is up, held or
    // not.
    Send(MsgNotifyVurorGrip(NameCrc("Drop"), 0), ren);   // the grip ends at once
    // 0.3 s is under the threshold of 0.5, and the second frame makes it 0.6.
    Frame(0.3f);
    EXPECT_EQ(Script(ren)->state, VurorObject::kLifted);
    services.calls.clear();
    Frame(0.3f);
    EXPECT_EQ(Script(ren)->state, VurorObject::kDetached);
    // The order is part of the check: the break, then the effect, then the sound, the last two at
    // the crate's own position.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"break " + services.Ren(ren), "trigger 32 (0 1 0)",
                                                        "cue 31 (0 1 0) 1"}));
    Frame(3.1f);
    EXPECT_EQ(Script(ren)->state, VurorObject::kFinished);
}

TEST_F(VurorObjectTest, BreakWhileWaitingDetachesAtOnce)
{
    const RenID ren = MakeCrate(false);
    Frame(0.1f);
    // A death counts as a break here. The crate detaches while the message is handled, with no
    // lift, threshold or further frame.
    Send(MsgNotifyOnDeath(), ren);
    EXPECT_EQ(Script(ren)->state, VurorObject::kDetached);
    EXPECT_EQ(services.Count("break "), 0);   // not asked to break on detach
}

} // namespace
