// "volume" through the script host: volumes switched off and on, which
// volume holds a point under a group mask, shaping a volume with and without
// a display component, and hiding the moving props of an area.
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefUserData.h"

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace {

// Builds box volumes straight through the volume manager, so the script functions under test are
// not needed for their own set-up.
class VolumeModuleTest : public Fixture {
protected:
    // A box volume of the size around the position with the group mask.
    RenID Volume(const char* name, const Vec4& at, float size, uint16_t mask)
    {
        const RenID id = MakePlain(name, at);
        VolumeComp* volume = gpVolumeManager->GetOrCreateComp(id);
        volume->SetShapeType(kVolumeShapeBox);
        volume->SetExtents(Vec4(size, size, size, 0));
        volume->SetGroupMask(mask);
        // Comes last, once shape, extents and mask are set, so that the broadphase entry is made
        // from the final box.
        gpVolumeManager->UpdateCompBroadphase(id);
        return id;
    }
    // Reads the record without a null check, so it may only be asked about a living Ren.
    static bool Visible(RenID ren) { return (RenGetRecord(ren)->flags & kRenFlagVisible) != 0; }
};

TEST_F(VolumeModuleTest, RegistersItsFunctionsAndGroupFlags)
{
    EXPECT_EQ(VolumeScriptFunctions().size(), 12u);
    // The names come from the module's own list, so a listed function that did not reach the
    // script table is reported by name.
    for (const MorvekLua::FunctionRecord& f : VolumeScriptFunctions())
        EXPECT_EQ(Eval("type(volume." + std::string(f.name) + ")"), "function") << f.name;
    // The groups are single bits, 1 << 12, 1 << 13 and 1 << 14, and kAll is the full 16 bits.
    EXPECT_EQ(Eval("volume.volumeFlags.kPlayer .. ' ' .. volume.volumeFlags.kNPC .. ' ' .. volume.volumeFlags.kProp .. ' ' .. volume.volumeFlags.kAll"),
              "4096 8192 16384 65535");
}

TEST_F(VolumeModuleTest, TheDefinitionSystemsVolumeFlagsReachTheTaggingTable)
{
    // The game's schemas hold "VolumeFlags"; its tagging script ran as "volume" registered.
    ASSERT_NE(Def::FindUserDataSchema(Def::GetDynamicDefUserDataList(), "VolumeFlags"), nullptr);
    EXPECT_EQ(Eval("tagging.volumeFlags.kAny"), "0");
    EXPECT_EQ(Eval("type(tagging.volumeFlags.Player)"), "number");
    // The tagging table having flags of its own must leave the module's table as it was
    // registered.
    EXPECT_EQ(Eval("volume.volumeFlags.kProp"), "16384");
}

TEST_F(VolumeModuleTest, ADisabledVolumeHoldsNoPointUntilEnabled)
{
    // A mask of 0 does not stop IsInside, which is asked about one given volume and not about a
    // group.
    Volume("box", Vec4(0, 0, 0, 1), 4.0f, 0);
    MakePlain("inside", Vec4(0.5f, 0, 0, 1));
    EXPECT_EQ(Eval("volume.IsInside(box, inside)"), "true");
    EXPECT_EQ(Eval("volume.Disable(box)"), "true");
    EXPECT_EQ(Eval("volume.IsInside(box, inside)"), "false");
    EXPECT_EQ(Eval("volume.IsInside(box, Vector(0, 0, 0))"), "false");
    EXPECT_EQ(Eval("volume.Enable(box)"), "true");
    EXPECT_EQ(Eval("volume.IsInside(box, Vector(0, 0, 0))"), "true");
    EXPECT_EQ(Eval("volume.Enable(inside)"), "false");   // no volume
    EXPECT_EQ(Eval("volume.IsInside(box, nil)"), "false");
    // The scale is the box's extents as they were set. A Ren without a volume gives a zero vector
    // instead of nil.
    EXPECT_EQ(Eval("volume.GetScale(box).x"), "4");
    EXPECT_EQ(Eval("volume.GetScale(inside).x"), "0");
    EXPECT_EQ(Eval("volume.ToggleDebugDraw()"), "false");
}

TEST_F(VolumeModuleTest, TheContainingVolumeHonoursTheGroupMask)
{
    // The two boxes overlap, with centres only 0.5 apart. The origin lies in both, so the mask
    // alone decides which one is returned.
    Volume("props", Vec4(0, 0, 0, 1), 4.0f, kVolumeGroupProp);
    Volume("players", Vec4(0, 0, 0.5f, 1), 4.0f, kVolumeGroupPlayer | kVolumeGroupNPC);
    const RenID gone = MakePlain("gone", Vec4(0, 0, 0, 1));
    EXPECT_EQ(Eval("volume.GetContaining(Vector(0, 0, 0), volume.volumeFlags.kPlayer) == players"), "true");
    EXPECT_EQ(Eval("volume.GetContaining(Vector(0, 0, 0), volume.volumeFlags.kProp) == props"), "true");
    // Without a mask either volume would be a right answer, so only nil is ruled out.
    EXPECT_NE(Eval("volume.GetContaining(Vector(0, 0, 0))"), "nil");
    EXPECT_EQ(Eval("volume.GetContaining(Vector(50, 0, 0))"), "nil");
    RenDestroy(gone);
    EXPECT_EQ(Eval("volume.GetContaining(gone)"), "nil");
    // Masks are 16-bit whole numbers.
    for (const char* bad : {"0/0", "1e30", "65536", "-1"})
        EXPECT_NE(ErrorOf(std::string("volume.GetContaining(Vector(0, 0, 0), ") + bad + ")").find("bad argument"),
                  std::string::npos) << bad;
}

// The same call has two effects. A Ren without a display is moved itself, while one with a display
// stays where it is and its volume gets a local offset.
TEST_F(VolumeModuleTest, SetVolumeMovesARenWithoutADisplayAndShiftsTheVolumeOfOneWithIt)
{
    const RenID bare = MakePlain("bare", Vec4(0, 0, 0, 1));
    EXPECT_EQ(Eval("volume.SetVolume(bare, Vector(5, 0, 0), Vector(2, 2, 2), 'Box', volume.volumeFlags.kProp)"), "true");
    EXPECT_NEAR(RenGetPosition(bare)->x, 5.0f, 1e-6f);
    EXPECT_EQ(gpVolumeManager->Find(bare)->shapeType, kVolumeShapeBox);
    EXPECT_EQ(gpVolumeManager->Find(bare)->GetGroupMask(), kVolumeGroupProp);
    EXPECT_EQ(Eval("volume.IsInside(bare, Vector(5.5, 0, 0))"), "true");
    const RenID shown = MakePlain("shown", Vec4(0, 0, 0, 1));
    alignas(16) unsigned char fakeDisplay[16] = {};
    RenGetRecord(shown)->display = reinterpret_cast<DisplayComp*>(fakeDisplay);   // only its presence is read
    // The result is kept and checked only after the fake display has been taken out again, so
    // nothing else can use it as a real component.
    const bool set = Eval("volume.SetVolume(shown, Vector(5, 0, 0), Vector(2, 2, 2), 'Box')") == "true";
    RenGetRecord(shown)->display = nullptr;
    EXPECT_TRUE(set);
    EXPECT_NEAR(RenGetPosition(shown)->x, 0.0f, 1e-6f);
    // The 5 that moved the first Ren shows up here as the volume's offset, with the Ren still at
    // 0.
    EXPECT_NEAR(gpVolumeManager->Find(shown)->localOffset.x, 5.0f, 1e-6f);
    EXPECT_EQ(Eval("volume.SetVolume(nil, 1, 2)"), "false");   // a dead Ren reads nothing more
    EXPECT_NE(ErrorOf("volume.SetVolume(bare, {5, 0, 0}, Vector(1, 1, 1), 'Box')").find("invalid vector"), std::string::npos);
}

// Only moving bodies inside the area may be hidden: the fixed crate, the keyframed one and the one
// at x = 10 stand for the three reasons to be left alone.
TEST_F(VolumeModuleTest, HidingKeepsTheFirstListAndRestoringShowsEachOnce)
{
    Volume("area", Vec4(0, 0, 0, 1), 6.0f, 0);
    const RenID a = Crate("a", Vec4(1, 0, 0, 1));
    const RenID b = Crate("b", Vec4(-1, 0, 0, 1));
    const RenID fixed = Crate("fixed", Vec4(0, 0, 1, 1), 1.0f, hkpMotion::MOTION_FIXED);
    const RenID keyframed = Crate("keyframed", Vec4(0, 0, -1, 1), 1.0f, hkpMotion::MOTION_KEYFRAMED);
    // The motion type given to Crate is followed by a switch of the whole component to keyframed.
    Comp(keyframed)->MakeAllKeyframed();
    const RenID outside = Crate("outside", Vec4(10, 0, 0, 1));
    ASSERT_TRUE(Run("volume.HideAllDynamicObjectsInVolume(area)"));
    EXPECT_FALSE(Visible(a));
    EXPECT_FALSE(Visible(b));
    EXPECT_TRUE(Visible(fixed));
    EXPECT_TRUE(Visible(keyframed));
    EXPECT_TRUE(Visible(outside));
    // Both crates are already hidden by now. A second call that replaced the list with its own
    // empty finding would leave the restore below nothing to show.
    ASSERT_TRUE(Run("volume.HideAllDynamicObjectsInVolume(area)"));   // nothing new
    // a shown by someone else in between is shown once more and the list ends empty.
    RenSetVisible(a, true, true);
    RenSetVisible(a, false, true);
    ASSERT_TRUE(Run("volume.RestoreAllHiddenDynamicObjects()"));
    EXPECT_TRUE(Visible(a));
    EXPECT_TRUE(Visible(b));
    // Hidden directly, outside the module, so a second restore that shows it would prove that the
    // list still held it.
    RenSetVisible(b, false, true);
    ASSERT_TRUE(Run("volume.RestoreAllHiddenDynamicObjects()"));
    EXPECT_FALSE(Visible(b));   // the list was emptied
}

TEST_F(VolumeModuleTest, ListsTheRensInsideButNotTheVolumesOwn)
{
    Volume("area", Vec4(0, 0, 0, 1), 4.0f, 0);
    MakePlain("in1", Vec4(1, 0, 0, 1));
    MakePlain("in2", Vec4(0, 1, 0, 1));
    MakePlain("out", Vec4(9, 0, 0, 1));
    ASSERT_TRUE(Run("inside = volume.GetAllRensInside(area) owners = volume.GetAllRens()"));
    // The area's own Ren sits at the centre of its box and would make this 3 if it were counted.
    EXPECT_EQ(Eval("#inside"), "2");
    // GetAllRens lists the Rens that have a volume, so the three plain ones do not appear.
    EXPECT_EQ(Eval("#owners"), "1");
    EXPECT_EQ(Eval("owners[1] == area"), "true");
    EXPECT_EQ(Eval("#volume.GetAllRensInside(in1)"), "0");
}

} // namespace
