// The destructible component's small operations that scripts, the world
// and the affectors call (material of the tets, collision group by handle,
// the affector list, the return to the world), and the material property
// editor: its pages, its three levels and the value steps.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "simulation/destruction/DMMMaterialMap.h"

#include "DMMMaterial.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Morvek::DMMComp;
using Morvek::RenID;

class DMMScriptOpsTest : public DMMTest::DMMCastFixture {
protected:
    // The materials file has to be in place before StartUp, so that stone, glass and wood can be
    // found by name in the tests.
    void SetUp() override
    {
        DMMCastFixture::SetUp();
        AddXml(Morvek::kDMMMaterialsFile, "<DMM_MATERIALS><stone/><glass/><wood/></DMM_MATERIALS>");
        Manager().StartUp();
    }
    Pixelux::Material* Material(const char* name) { return Manager().FindMaterial(name); }
    // Needs a component whose kit object is built, since mObject is used unchecked. A tet without
    // a material gives a null entry, so the result has one entry per tet, in tet order.
    static std::vector<Pixelux::Material*> TetMaterials(const DMMComp* comp)
    {
        std::vector<Pixelux::Material*> out;
        for (Pixelux::Tet* t = comp->mObject->BeginTets(); t != comp->mObject->EndTets(); ++t)
            out.push_back(t->GetMaterial());
        return out;
    }
};

TEST_F(DMMScriptOpsTest, TheMaterialNameIsTheFirstTetsAndAnUnknownMaterialChangesNoTet)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(Material("glass"), nullptr);
    EXPECT_STREQ(cube->GetMaterialName(), "stone");

    ASSERT_TRUE(cube->ApplyMaterial("glass"));
    EXPECT_EQ(TetMaterials(cube), std::vector<Pixelux::Material*>(5, Material("glass")));
    // Only the first of the five tets loses its material. The other four are still glass, yet the
    // name becomes an empty string, not null.
    cube->mObject->BeginTets()[0].SetMaterial(nullptr);
    EXPECT_STREQ(cube->GetMaterialName(), "") << "the other tets' material does not count";
    cube->mObject->BeginTets()[0].SetMaterial(Material("wood"));
    EXPECT_STREQ(cube->GetMaterialName(), "wood");

    // The tets are mixed at this point, one wood and four glass, so a failed call that touched
    // even one of them would show in the comparison.
    const std::vector<Pixelux::Material*> before = TetMaterials(cube);
    for (const char* unknown : {"nothing", ""}) {
        EXPECT_FALSE(cube->ApplyMaterial(unknown)) << unknown;
        EXPECT_EQ(TetMaterials(cube), before) << unknown;
    }

    // A component with no kit object has no tets to read or change: its name is empty and applying
    // even a known material fails.
    DMMComp unbuilt(Morvek::kNoRen);
    EXPECT_STREQ(unbuilt.GetMaterialName(), "");
    EXPECT_FALSE(unbuilt.ApplyMaterial("glass"));
}

TEST_F(DMMScriptOpsTest, TheCollisionGroupByHandleIsZeroWithoutAKitObject)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    const RenID waiting = Breakable("waiting", 5.0f);
    // This makes the component but not its kit object, which is the state the "waiting" case
    // needs; the assertions below confirm both halves.
    ASSERT_TRUE(Manager().SetUpCompHeader(waiting, nullptr));
    ASSERT_NE(Manager().FindComp(waiting), nullptr);
    ASSERT_EQ(Manager().FindComp(waiting)->mObject, nullptr);
    const RenID plain = Morvek::RenCreate("plain", 0)->renID;
    const RenID gone = Morvek::RenCreate("gone", 0)->renID;
    // The handle is kept after its object is destroyed, so it is stale rather than null.
    Morvek::RenDestroy(gone);

    struct Case {
        const char* what;
        RenID ren;
        int group;   // after setting 4
    };
    const Case cases[] = {
        {"a built object", cube->mRenID, 4}, {"no kit object yet", waiting, 0}, {"no destructible", plain, 0},
        {"a stale handle", gone, 0},         {"the null handle", Morvek::kNoRen, 0},
    };
    for (const Case& c : cases) {
        // The set is made through every handle, including those with nothing behind them, so both
        // functions must cope with stale and null handles. The waiting component reads 0 here
        // although it has stored the 4.
        Morvek::DMMSetCollisionGroupOfRen(c.ren, 4);
        EXPECT_EQ(Morvek::DMMGetCollisionGroupOfRen(c.ren), c.group) << c.what;
    }
    EXPECT_EQ(Manager().FindComp(waiting)->mCollisionGroup, 4) << "kept for the kit object to come";
}

TEST_F(DMMScriptOpsTest, AnAffectorIsListedOnceAndOnlyAMovingProxyBackInTheWorldAsksForTheActiveProxiesAgain)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Emptied first so that the comparison sees only the handles added below. The second 7 comes
    // after 9 and must neither be appended nor move the first one.
    cube->mRenIDs.clear();
    cube->AddRenID(RenID(7));
    cube->AddRenID(RenID(9));
    cube->AddRenID(RenID(7));
    EXPECT_EQ(cube->mRenIDs, (std::vector<RenID>{RenID(7), RenID(9)}));

    struct Case {
        const char* what;
        uint32_t kind;   // flag bits
        bool dirties;
    };
    const Case cases[] = {
        {"a breakable", 0u, false},
        {"an object proxy", Morvek::kDMMReactsToGrip, true},
        {"a character proxy", Morvek::kDMMReactsToGrip | Morvek::kDMMCharacterProxy, true},
        {"a static proxy", Morvek::kDMMReactsToGrip | Morvek::kDMMStaticProxy, false},
    };
    for (const Case& c : cases) {
        DMMComp comp(Morvek::kNoRen);
        // Each kind starts as removed from the world, and the dirty flag is cleared before the
        // call, so a true value can only come from OnAddedToWorld. The static proxy carries the
        // grip flag too, but its static bit keeps the streaming from being asked again.
        comp.mFlags = c.kind | Morvek::kDMMRemovedFromWorld;
        Manager().mStreamDirty = false;
        comp.OnAddedToWorld();
        EXPECT_FALSE(comp.HasFlags(Morvek::kDMMRemovedFromWorld)) << c.what;
        EXPECT_EQ(Manager().mStreamDirty, c.dirties) << c.what;
    }
}

// --- the property editor --------------------------------------------------------

class DMMEditorTest : public DMMScriptOpsTest {
protected:
    // Goes forward only and relies on the pages wrapping after eight toggles. A page outside 0 to
    // 7 would loop forever.
    void OnPage(int page)
    {
        while (Manager().mMenuMode != page)
            Manager().ToggleMenu();
    }
    // The members stand in the order level, material, property, which is how the tables below
    // read: {1, 2, 24} is the property level, third material, last property.
    struct Cursor {
        int level, material, property;
        bool operator==(const Cursor&) const = default;
    };
    Cursor At() { return {Manager().mMenuLevel, Manager().mMenuMaterial, Manager().mMenuProperty}; }
};

TEST_F(DMMEditorTest, SevenTogglesReachPageSevenTheEighthPageZeroAndOnlyPageTwoTakesButtons)
{
    Morvek::DMMManager& m = Manager();
    m.mMenuMaterialCount = 3;
    // The cursor starts away from every end, at the middle level, so a button taken on the wrong
    // page would move it: up and down change the property, left and right the level.
    m.mMenuMaterial = 1, m.mMenuProperty = 5, m.mMenuLevel = 1;
    for (int i = 1; i <= 8; ++i) {
        m.ToggleMenu();
        EXPECT_EQ(m.mMenuMode, i % 8);
        if (m.mMenuMode == Morvek::kDMMMenuMaterialPage)
            continue;
        for (const int button : {'U', 'D', 'L', 'R'})
            m.MenuButton(button);
        EXPECT_EQ(At(), (Cursor{1, 1, 5})) << "page " << m.mMenuMode;
    }
}

TEST_F(DMMEditorTest, ButtonsMoveWithinALevelAndBetweenLevels)
{
    Manager().mMenuMaterialCount = 3;
    OnPage(Morvek::kDMMMenuMaterialPage);
    struct Step {
        int button;
        Cursor after;
    };
    // The material cursor stops at 0 and 2, while the property cursor wraps over 25 entries: up
    // from 0 gives 24, and down from 24 gives 0. Left at level 0, right at level 2 and an unknown
    // button leave everything as it is. Going back a level keeps the material chosen.
    const Step steps[] = {
        {'U', {0, 0, 0}},  {'D', {0, 1, 0}},  {'D', {0, 2, 0}},  {'D', {0, 2, 0}},   // the material ends hold
        {'L', {0, 2, 0}},  {'X', {0, 2, 0}},  {'R', {1, 2, 0}},                        // into the properties
        {'U', {1, 2, 24}}, {'D', {1, 2, 0}},  {'U', {1, 2, 24}}, {'D', {1, 2, 0}},     // the properties wrap
        {'R', {2, 2, 0}},  {'R', {2, 2, 0}},  {'L', {1, 2, 0}},  {'L', {0, 2, 0}},
        {'U', {0, 1, 0}},  {'U', {0, 0, 0}},  {'U', {0, 0, 0}},
    };
    int i = 0;
    for (const Step& s : steps) {
        Manager().MenuButton(s.button);
        EXPECT_EQ(At(), s.after) << "step " << i << " '" << char(s.button) << "'";
        ++i;
    }
}

TEST_F(DMMEditorTest, TheValueLevelStepsTheSelectedPropertyOfTheSelectedMaterial)
{
    Morvek::DMMManager& m = Manager();
    Pixelux::Material* glass = Material("glass");
    ASSERT_NE(glass, nullptr);
    // The list is replaced so that index 1 is surely glass. The count is a separate field and has
    // to be set to match it.
    m.mMaterials = {Material("stone"), glass};
    m.mMenuMaterialCount = 2;
    OnPage(Morvek::kDMMMenuMaterialPage);
    // Down selects material 1, the first right enters the properties and the second the value
    // level, giving {2, 1, 0}.
    m.MenuButton('D');
    m.MenuButton('R');
    m.MenuButton('R');
    ASSERT_EQ(At(), (Cursor{2, 1, 0}));

    struct Case {
        int property;
        float start;
        float up, down;   // after 'U' from start, then after 'D' from there
    };
    const Case cases[] = {
        {0, 2.0f, 20.0f, 2.0f},     // toughness by a factor of 10
        {3, 5.0f, 50.0f, 5.0f},     // Young's modulus likewise
        {2, 0.5f, 1.5f, 0.5f},      // drag by 1
        {13, 3.0f, 4.0f, 3.0f},     // an integer property by 1
        {17, 0.25f, 0.25f, 0.25f},  // an unnamed property has no step: nothing changes
        {24, 0.75f, 0.75f, 0.75f},
    };
    for (const Case& c : cases) {
        // The property is chosen by writing the cursor directly, because at the value level up and
        // down change the value instead. The level stays 2 through all the cases.
        m.mMenuProperty = c.property;
        m.SetMaterialValue(glass, c.property, c.start);
        // Read before the buttons, so that a step applied to the wrong material shows up as a
        // change in stone.
        const float stone = m.GetMaterialValue(m.mMaterials[0], c.property);
        m.MenuButton('U');
        EXPECT_FLOAT_EQ(m.GetMaterialValue(glass, c.property), c.up) << c.property;
        m.MenuButton('D');
        EXPECT_FLOAT_EQ(m.GetMaterialValue(glass, c.property), c.down) << c.property;
        EXPECT_EQ(m.GetMaterialValue(m.mMaterials[0], c.property), stone) << "only the selected material";
    }
}

TEST_F(DMMEditorTest, WithNoMaterialsListedTheValueLevelDoesNothing)
{
    Morvek::DMMManager& m = Manager();
    OnPage(Morvek::kDMMMenuMaterialPage);
    m.MenuButton('D');
    EXPECT_EQ(m.mMenuMaterial, -1) << "the cursor of an empty list";
    // The levels can still be entered with the material cursor at -1, so the value level has to
    // check it before using it as an index into the materials.
    m.MenuButton('R');
    m.MenuButton('R');
    ASSERT_EQ(m.mMenuLevel, 2);
    m.MenuButton('U');
    m.MenuButton('D');
    EXPECT_EQ(At(), (Cursor{2, -1, 0}));
}

TEST_F(DMMEditorTest, IntegerPropertiesRoundHalfUpAndAnUnknownPropertyReadsMinusOneHundredMillion)
{
    Morvek::DMMManager& m = Manager();
    Pixelux::Material* stone = Material("stone");
    ASSERT_NE(stone, nullptr);
    struct Case {
        float set;
        int stored;
    };
    // The results match adding a half and rounding down: 3.5 gives 4, 3.49 becomes 3.99 and gives
    // 3, and -0.5 becomes 0. Rounding halves away from zero would give -1 for the last of these.
    for (const Case& c : {Case{3.5f, 4}, Case{3.49f, 3}, Case{-0.5f, 0}, Case{7.0f, 7}}) {
        m.SetMaterialValue(stone, 13, c.set);
        EXPECT_EQ(stone->Get(Pixelux::kMinIterations), c.stored) << c.set;
        EXPECT_EQ(m.GetMaterialValue(stone, 13), float(c.stored)) << c.set;
    }
    // 25 is one past the last property and -1 one before the first, so both ends of the range are
    // tried.
    EXPECT_EQ(m.GetMaterialValue(stone, 25), -100000000.0f);
    EXPECT_EQ(m.GetMaterialValue(stone, -1), -100000000.0f);
    const float toughness = m.GetMaterialValue(stone, 0);
    // Setting an unknown property must be ignored; property 0 is compared to catch a write that
    // falls through to it.
    m.SetMaterialValue(stone, 25, 5.0f);
    EXPECT_EQ(m.GetMaterialValue(stone, 0), toughness);
}

} // namespace
