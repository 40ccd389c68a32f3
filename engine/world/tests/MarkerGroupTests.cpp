// What a marker's attribute groups and extra lists give the entity it
// makes: a transform's spline, destruction affector and site, the nodes of
// a spline's event points, audio-event registration, and the preparation
// of a placed effect.
#include "engine/world/MarkerDispatch.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/entity/RenFind.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "animation/gamelayer/SplineManager.h"
#include "engine/entity/LocationComp.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioEventManager.h"
#include "game/components/SiteManager.h"
#include "simulation/destruction/DMMAffectorManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;
namespace fx = Morvek::fx;
using WorldWriter::Marker;

// The data's names for the attributes whose name CRCs the dispatch reads
// (chosen here for those CRCs), and the groups that hold them.
constexpr char kRadius[] = "affector_radius_apzkyllk";     // 0xDD78552D
// These strings are more than labels: the dispatch finds an attribute by the hash of its name, so
// changing a single character would stop it from being read. The raw schema text below repeats
// them and has to be changed together with them.
constexpr char kLockOnCollect[] = "affector_lock_auluydwy";  // 0x58505ADA
constexpr char kNodesLocked[] = "affector_hold_aivvully";    // 0x527A170A
constexpr char kPurpose[] = "site_purpose_acgnbjbf";         // 0xD44ECF95

// Declares the attribute groups that the markers in these tests use. The defaults matter: an
// affector that does not mention an attribute gets a radius of 1 and both switches off, so the
// tests write values that differ from these to show they were read.
const char kGroupSchemas[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_DMMAFFECTOR" name="Destruction Affector" class1="ATTRIB_CLASS_MARKER">
    <Float name="affector_radius_apzkyllk" value="1"/>
    <Bool name="affector_lock_auluydwy" value="0"/>
    <Bool name="affector_hold_aivvully" value="0"/>
  </AttribGroup>
  <AttribGroup id="ATTRIB_GROUP_SITES" name="Sites" class1="ATTRIB_CLASS_MARKER">
    <String name="site_purpose_acgnbjbf"/>
  </AttribGroup>
  <AttribGroup id="ATTRIB_GROUP_AUDIO_EVENT" name="Audio Events" class1="ATTRIB_CLASS_MARKER">
    <String name="audio_event_footstep" flags="REN"/>
    <String name="audio_event_land" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

// Visual-script nodes for event points whose function is "Fire".
struct NodeRecorder : Morvek::McGuffinSystem {
    // Stands in for the script system. It returns null for any function but "Fire", as for a name
    // with no script block behind it, and records the parameters of each event it accepts. Null
    // strings are read as empty ones, since building a std::string from null is undefined.
    void* CreateNodeForEvent(const void*, const char* function, const char* parameters) override
    {
        if (std::string(function ? function : "") != "Fire")
            return nullptr;
        parametersSeen.emplace_back(parameters ? parameters : "");
        return &parametersSeen;  // any non-null node
    }
    std::vector<std::string> parametersSeen;
};

class MarkerGroupTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The fixture object is new for every test but this flag is not, so the extra schemas are
        // read once per process.
        static bool schemasRead = false;
        if (!schemasRead) {
            schemasRead = true;
            WorldTest::ReadSchemaText(kGroupSchemas, "marker group schemas");
        }
        // New managers for each test, so no component or registered event carries over from the
        // one before.
        Morvek::gpSplineManager = new Morvek::SplineManager;
        Morvek::gpDMMAffectorManager = new Morvek::DMMAffectorManager;
        Morvek::gpSiteManager = new Morvek::SiteManager;
        Morvek::gpAudioEventManager = new Morvek::AudioEventManager;
        // Points at a member of the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        Morvek::gpMcGuffinSystem = &nodes;
        // The effect manager is a shared object that is not recreated here, so its two records are
        // emptied by hand before and after each test.
        GetVisualEffectMgr()->prepared.clear();
        GetVisualEffectMgr()->placedEffects.clear();
    }
    void TearDown() override
    {
        // Entities are destroyed while the managers holding their components still exist. Deleting
        // the managers first would leave entities whose components are already gone. The base
        // fixture is torn down last, in the reverse of the order in SetUp.
        Morvek::RenDestroyAll(false);
        Morvek::gpMcGuffinSystem = nullptr;
        delete Morvek::gpSplineManager;
        Morvek::gpSplineManager = nullptr;
        delete Morvek::gpDMMAffectorManager;
        Morvek::gpDMMAffectorManager = nullptr;
        delete Morvek::gpSiteManager;
        Morvek::gpSiteManager = nullptr;
        delete Morvek::gpAudioEventManager;
        Morvek::gpAudioEventManager = nullptr;
        GetVisualEffectMgr()->prepared.clear();
        GetVisualEffectMgr()->placedEffects.clear();
        WorldFixture::TearDown();
    }
    void Load(const WW::MarkerSet& set, std::vector<std::pair<std::string, std::string>> files = {})
    {
        LoadMainSet(set, std::move(files));
    }
    static Marker Xform(const char* name)
    {
        Marker m;
        m.type = "DT_XFORM", m.name = name, m.markerType = "Transform";
        return m;
    }
    NodeRecorder nodes;
};

// Guards the made-up names themselves. If one stopped hashing to the value the dispatch looks for,
// the tests below would fail because the attribute was never seen, and this check shows that cause
// directly.
TEST_F(MarkerGroupTest, TheCrcsTheDispatchReadsAreThoseOfTheDataNames)
{
    EXPECT_EQ(NameCrc(kRadius), 0xDD78552Du);
    EXPECT_EQ(NameCrc(kLockOnCollect), 0x58505ADAu);
    EXPECT_EQ(NameCrc(kNodesLocked), 0x527A170Au);
    EXPECT_EQ(NameCrc(kPurpose), 0xD44ECF95u);
}

TEST_F(MarkerGroupTest, TransformGroupsGiveASplineAnAffectorAimedAtTheParentAndASite)
{
    Marker rig = Xform("rig");
    Marker affector = Xform("affector");
    // The third attribute of the group is left out on purpose, so that nodesLocked is seen to keep
    // its default of false.
    affector.attribs = {{"ATTRIB_GROUP_DMMAFFECTOR", kRadius, "2.5"}, {"ATTRIB_GROUP_DMMAFFECTOR", kLockOnCollect, "1"}};
    rig.nested.push_back(affector);
    Marker site = Xform("lookout");
    site.attribs = {{"ATTRIB_GROUP_SITES", kPurpose, "Snipe"}};
    Marker curve = Xform("curve");
    // Empty attribute and value: the presence of the group alone is what gives the transform a
    // spline.
    curve.attribs = {{"ATTRIB_GROUP_BEZIER_TCURVES", "", ""}};
    // Two event points, of which the recorder accepts only the first. The second names a function
    // it does not know, so it must leave no node behind.
    curve.fields = {{"mpEventPoints",
                     "<E><time>1.5</time><mEventFunction>Fire</mEventFunction><mEventParams>volley</mEventParams></E>"
                     "<E><time>3</time><mEventFunction>NoSuchBlock</mEventFunction></E>",
                     true}};
    Marker plain = Xform("plain");
    plain.fields = curve.fields;  // event points without a spline make no nodes
    WW::MarkerSet set;
    set.markers = {rig, site, curve, plain};
    Load(set);

    const Morvek::Ren* rigRen = Find("r/main/rig");
    const Morvek::Ren* affectorRen = Find("r/main/rig/affector");
    ASSERT_NE(rigRen, nullptr);
    ASSERT_NE(affectorRen, nullptr);
    const Morvek::DMMAffectorComp* comp = Morvek::gpDMMAffectorManager->GetDMMAffectorComp(affectorRen->renID);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->radius, 2.5f);
    EXPECT_TRUE(comp->lockOnCollect);
    EXPECT_FALSE(comp->nodesLocked);
    // The affector takes the entity it is nested in as its target. The rig itself carries no
    // affector group and must get no component.
    EXPECT_EQ(comp->target, rigRen->renID);
    EXPECT_NE(affectorRen->flags2 & Morvek::kRenHasDMMAffector, 0u);
    EXPECT_EQ(Morvek::gpDMMAffectorManager->GetDMMAffectorComp(rigRen->renID), nullptr);

    const Morvek::SiteComp* lookout = Morvek::gpSiteManager->FindComp(Find("r/main/lookout")->renID);
    ASSERT_NE(lookout, nullptr);
    EXPECT_STREQ(lookout->purpose, "Snipe");
    EXPECT_EQ(lookout->purposeCrc, NameCrc("Snipe"));
    EXPECT_EQ(Morvek::gpSiteManager->GetClosestSite(NameCrc("Snipe"), VintraMath::Vec4(0, 0, 0, 1)), lookout);

    Morvek::SplineComp* spline = Morvek::gpSplineManager->FindComp(Find("r/main/curve")->renID);
    ASSERT_NE(spline, nullptr);
    EXPECT_FALSE(spline->mFollowsRen);
    // No curve field: constant curves at the marker's place over the range [0, 0].
    EXPECT_EQ(spline->mTMin, 0.0f);
    EXPECT_EQ(spline->mTMax, 0.0f);
    // Time 2 lies outside the range [0, 0], yet the result is still the marker's position, because
    // the curves are constant.
    const VintraMath::Vec4 at = spline->EvaluatePosition(2.0f);
    const VintraMath::Vec4* where = Morvek::RenGetPosition(Find("r/main/curve")->renID);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(at.x, where->x);
    EXPECT_EQ(at.y, where->y);
    EXPECT_EQ(at.z, where->z);
    ASSERT_EQ(spline->mMcGuffinNodes.size(), 1u);  // only the block function made a node
    EXPECT_EQ(spline->mMcGuffinNodes[0].time, 1.5f);
    // The plain marker carries the same "Fire" event. A single recorded "volley" therefore also
    // shows that no node was requested for it.
    EXPECT_EQ(nodes.parametersSeen, std::vector<std::string>{"volley"});
    EXPECT_EQ(Morvek::gpSplineManager->FindComp(Find("r/main/plain")->renID), nullptr);
}

TEST_F(MarkerGroupTest, MarkerEntitiesRegisterTheAudioEventsTheyCarry)
{
    Marker loud = Xform("loud");
    // The marker sets one of the two events in the group.
    loud.attribs = {{"ATTRIB_GROUP_AUDIO_EVENT", "audio_event_land", "thud"}};
    Marker quiet = Xform("quiet");
    WW::MarkerSet set;
    set.markers = {loud, quiet};
    Load(set);
    const Morvek::Ren* loudRen = Find("r/main/loud");
    ASSERT_NE(loudRen, nullptr);
    const std::vector<uint32_t>* events = Morvek::gpAudioEventManager->FindEvents(loudRen->renID);
    ASSERT_NE(events, nullptr);
    // What is registered is the hash of the attribute's name, not of its value "thud". The event
    // the marker left unset does not appear, and a marker with no events at all yields null, not
    // an empty list.
    EXPECT_EQ(*events, std::vector<uint32_t>{NameCrc("audio_event_land")});
    EXPECT_EQ(Morvek::gpAudioEventManager->FindEvents(Find("r/main/quiet")->renID), nullptr);
}

TEST_F(MarkerGroupTest, APlacedEffectIsPreparedAndItsKeyPlacedOnlyWhenItExists)
{
    const Def::DEF_MAP* assets = Def::DefGetType(Def::DefTypeFromName("DT_VISUALFX_ASSETS"));
    ASSERT_NE(assets, nullptr);
    // The root element of an effect file is the schema's definition name, or the type's own name
    // when it has none. Reading it from the schema keeps the test's files valid if that name
    // changes.
    const std::string element = assets->mDefinitionName ? assets->mDefinitionName : "DT_VISUALFX_ASSETS";
    Marker sparks;
    sparks.type = "DT_VFX", sparks.name = "sparks";
    sparks.fields = {{"mVisualFXKey", "Shared/Effects/sparks.vfx"}};
    Marker missing = sparks;
    missing.name = "missing", missing.fields = {{"mVisualFXKey", "Shared/Effects/nowhere.vfx"}};
    WW::MarkerSet set;
    set.markers = {sparks, missing};
    const std::string empty = "<" + element + "/>";
    // The failure asset is supplied along with the real effect, so the missing key has something
    // to fall back on. The test can then show that a fallback is not treated as the effect that
    // was asked for.
    Load(set, {{"Shared/Effects/sparks.vfx", empty}, {"Shared/Assets/FailureAssets/FailureAsset.vfx", empty}});

    const uint32_t key = fx::StringToVfxName("Shared/Effects/sparks");
    // The effect name without an extension and the full asset path must give the same key;
    // otherwise effects looked up by name would miss what the marker prepared.
    EXPECT_EQ(key, Key("Shared/Effects/sparks.vfx"));
    fx::Manager* effects = GetVisualEffectMgr();
    EXPECT_EQ(effects->prepared.count(key), 1u);
    // Fatal, because the bracket lookup on the next line would insert a zero entry for an absent
    // key and so satisfy its own check.
    ASSERT_EQ(effects->placedEffects.count(key), 1u);  // the marker's entity plays effects
    EXPECT_EQ(effects->placedEffects[key], 0);
    EXPECT_EQ(effects->prepared.count(Key("Shared/Effects/nowhere.vfx")), 0u);
    EXPECT_EQ(effects->prepared.size(), 1u);       // the missing effect stands in the failure asset:
    EXPECT_EQ(effects->placedEffects.size(), 1u);  // neither prepared nor placed
}

TEST(EffectNames, TheKeyOfAnEffectNameEndsInVfxWhateverTheCase)
{
    EXPECT_EQ(fx::StringToVfxName(nullptr), 0u);
    // The extension is added only where it is missing. "boom.VFX" already has it in another case
    // and is hashed as written, while "vfx" has no dot and so becomes "vfx.vfx". A null name gives
    // 0.
    EXPECT_EQ(fx::StringToVfxName("boom"), NameCrc("boom.vfx"));
    EXPECT_EQ(fx::StringToVfxName("boom.VFX"), NameCrc("boom.VFX"));
    EXPECT_EQ(fx::StringToVfxName("vfx"), NameCrc("vfx.vfx"));
    // With the extension added, 1504 characters go into the hash. A fixed buffer that cut the name
    // short would give a different key.
    const std::string longName(1500, 'a');  // the whole name, whatever its length
    EXPECT_EQ(fx::StringToVfxName(longName.c_str()), NameCrc((longName + ".vfx").c_str()));
}

} // namespace
