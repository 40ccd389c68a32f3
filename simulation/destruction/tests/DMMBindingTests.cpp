// What a destructible object takes from its entity: its own switches, the
// region and volume anchoring, and the rebuild at its scale.
#include "simulation/destruction/tests/DMMFrameTestSupport.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "DMMNode.h"
#include "DMMObject.h"

#include <algorithm>
#include <memory>

namespace DMMTest {
namespace {

using Morvek::DMMComp;
using VintraMath::Vec4;

constexpr uint32_t kAttrSweptShapeTarget = 0xF32C2B44;
constexpr uint32_t kAttrNoShieldStepUp = 0xFF1BFC54;
constexpr uint32_t kAttrRegionMode = 0x5A112B4D;
constexpr uint32_t kAttrRegionMargin = 0x57B3AC93;
constexpr uint32_t kAttrAnchorInVolume = 0xF6C11AB6;

// Makes the switches known to the attribute system, so that the tests can set them on an entity.
// The tables are static because the registration is given pointers to them, and the group points
// on to the tags; the zero entry ends the list.
void RegisterBindingTags()
{
    // The first switch is an actor tag (an entity inherits it), the rest are the entity's own.
    static Def::AttribTagSpec tags[] = {
        {kAttrSweptShapeTarget, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {kAttrNoShieldStepUp, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrRegionMode, nullptr, Def::DT_INT, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrRegionMargin, nullptr, Def::DT_FLOAT, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrAnchorInVolume, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("dmm binding tags"), "dmm binding tags", "DMM", 0,
                                        {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

// The cube of the fixture with one more rest node, unused by any tet, at its centre.
void AddCentreNode(Morvek::ModelDMMData& d)
{
    // The new array has room for 27 floats: the 24 of the eight corners, then the centre at 24 to
    // 26. The old array is freed only after the copy. This has to run before an object is built
    // from the model, or the object gets eight nodes.
    float* more = static_cast<float*>(jov_alloc(16, 9 * 3 * sizeof(float), 7, "test", "", 0));
    std::copy_n(d.tetVertices, 8 * 3, more);
    more[24] = more[25] = more[26] = 0.5f;
    jov_free(d.tetVertices);
    d.tetVertices = more;
    d.tetVertexCount = 9;
}

// The fixture registers the switches, then lets a test change attributes or volumes and call one
// binding step on a finished object. Anchored and Unanchor measure the result on the object's
// nodes, so that several cases can share one object.
class DMMBindingTest : public DMMFrameFixture {
protected:
    void SetUp() override
    {
        DMMFrameFixture::SetUp();
        RegisterBindingTags();
        mModel.breakable = 0;
    }
    void TearDown() override
    {
        // The destructible objects go first, while the volume and attachee managers still exist.
        // Deleting those is harmless in the tests that made none, since delete accepts null.
        mManager.reset();
        Morvek::gpDMMManager = nullptr;
        delete Morvek::gpVolumeManager;
        Morvek::gpVolumeManager = nullptr;
        delete Morvek::gpAttacheeManager;
        Morvek::gpAttacheeManager = nullptr;
        DMMFrameFixture::TearDown();
    }
    static int Anchored(const DMMComp* comp)
    {
        int n = 0;
        for (Pixelux::Node* node = comp->mObject->BeginNodes(); node != comp->mObject->EndNodes(); ++node)
            n += (node->GetNodeState() & Morvek::kDMMNodeAnchored) != 0;
        return n;
    }
    // Clears the anchor bit alone and leaves the nodes' other states. Without it the anchors of
    // one case would be counted in the next.
    static void Unanchor(DMMComp* comp)
    {
        comp->mObject->ClearNodeStates(comp->mObject->BeginNodes(), comp->mObject->EndNodes(), Morvek::kDMMNodeAnchored);
    }
    // A box volume of the size centred at the point, on an entity of its own.
    Morvek::RenID Volume(const char* name, const Vec4& centre, float size)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        auto location = std::make_unique<Morvek::LocationComp>();
        location->matrix.m[3][0] = centre.x, location->matrix.m[3][1] = centre.y, location->matrix.m[3][2] = centre.z;
        ren->location = location.get();
        mLocations.push_back(std::move(location));
        Morvek::VolumeComp* volume = Morvek::gpVolumeManager->GetOrCreateComp(ren->renID);
        EXPECT_NE(volume, nullptr);
        volume->SetShapeType(Morvek::kVolumeShapeBox);
        volume->SetExtents(Vec4(size, size, size));
        // Comes after the shape and the extents, so that a search finds the volume by its final
        // box.
        Morvek::gpVolumeManager->UpdateCompBroadphase(ren->renID);
        Morvek::RenAttribSetBoolean(ren->renID, kAttrAnchorInVolume, true);
        return ren->renID;
    }
};

TEST_F(DMMBindingTest, OnlyTheEntitysOwnSwitchesSetTheirBits)
{
    DMMComp* comp = Cube("cube", 0.0f, false);
    ASSERT_NE(comp, nullptr);
    // Both switches read as true on the entity, as the assertion below confirms for the first. The
    // binding has to tell them apart by where the tag belongs, not by the value.
    Morvek::RenAttribSetBoolean(comp->mRenID, kAttrSweptShapeTarget, true);  // the actor's
    Morvek::RenAttribSetBoolean(comp->mRenID, kAttrNoShieldStepUp, true);    // its own
    ASSERT_TRUE(Morvek::RenAttribGetBoolean(comp->mRenID, kAttrSweptShapeTarget));
    // Set beforehand, so that a zero afterwards shows that the binding clears the bit and does not
    // merely leave it unset.
    comp->mFlags |= 1u << 21;
    comp->BindSiblingComps();
    EXPECT_EQ(comp->mFlags & (1u << 21), 0u) << "inherited from the definition";
    EXPECT_NE(comp->mFlags & (1u << 27), 0u);
    EXPECT_NE(comp->mCollisionDamage, nullptr) << "the static defaults";
    // The defaults are shared, so the comp must not be marked as their owner.
    EXPECT_FALSE(comp->HasFlags(Morvek::kDMMOwnsCollisionDamage));
    EXPECT_EQ(comp->mDisplayComp, Morvek::RenGetRecord(comp->mRenID)->display);
}

// Modes by rest positions: the cube stands at x = 10, its rest nodes span 0 to 1.
TEST_F(DMMBindingTest, RegionModesAnchorByRestPositionsWhereverTheObjectStands)
{
    AddCentreNode(*mModel.dmmData);
    struct Case {
        int mode;
        float margin;
        int anchored;
    };
    // With a margin of 0.1, a count of 4 is half of the corners and 8 is all of them without the
    // centre. A corner is sqrt(3 * 0.25) = 0.87 from the centre, so in mode 8 a margin of 0.9
    // leaves out the corners as well. Modes 0 and 12 anchor nothing.
    const Case cases[] = {
        {0, 0.0f, 0},   {1, 0.1f, 4}, {4, 0.1f, 4}, {5, 0.1f, 4},  {7, 0.0f, 9},
        {8, 0.0f, 8},   // every node but the one at the centre
        {8, 0.9f, 0},   // the corners lie 0.87 from the centre
        {9, 0.1f, 8},   {10, 0.1f, 8}, {11, 0.1f, 8}, {12, 0.0f, 0},
    };
    // Placed at x = 10 so that current positions, 10 to 11, and rest positions, 0 to 1, cannot be
    // mistaken for each other.
    DMMComp* comp = Cube("cube", 10.0f, false);
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->mObject->GetNumNodes(), 9u);
    for (const Case& c : cases) {
        // One object serves for all cases: AnchorByRegion reads the attributes anew at each call,
        // so no rebuild is needed between them.
        Morvek::RenAttribSetInt(comp->mRenID, kAttrRegionMode, c.mode);
        Morvek::RenAttribSetFloat(comp->mRenID, kAttrRegionMargin, c.margin);
        Unanchor(comp);
        comp->AnchorByRegion();
        EXPECT_EQ(Anchored(comp), c.anchored) << "mode " << c.mode << " margin " << c.margin;
    }
}

TEST_F(DMMBindingTest, VolumesAttachedElsewhereOrOnlyTouchingAnchorNothing)
{
    // Only this test needs the two managers. They are made before the object and deleted in
    // TearDown.
    Morvek::gpVolumeManager = new Morvek::VolumeManager;
    Morvek::gpAttacheeManager = new Morvek::AttacheeManager;
    DMMComp* comp = Cube("cube", 0.0f, false);
    ASSERT_NE(comp, nullptr);
    const Morvek::RenID other = Breakable("other", 20.0f);
    struct Case {
        const char* what;
        Vec4 centre;
        int parent;  // 0 none, 1 this entity, 2 another
        int anchored;
    };
    // A box of size 1.2 around the cube's centre reaches from -0.1 to 1.1 and holds all eight
    // corners. Centred at x = -0.6 it ends at 0, where four corners lie right on its face, and
    // contact alone must not anchor them.
    const Case cases[] = {
        {"free", Vec4(0.5f, 0.5f, 0.5f), 0, 8},
        {"on this entity", Vec4(0.5f, 0.5f, 0.5f), 1, 8},
        {"on another entity", Vec4(0.5f, 0.5f, 0.5f), 2, 0},
        {"touching at x = 0", Vec4(-0.6f, 0.5f, 0.5f), 0, 0},
    };
    for (const Case& c : cases) {
        const Morvek::RenID volume = Volume(c.what, c.centre, 1.2f);
        if (c.parent)
            Morvek::gpAttacheeManager->GetOrCreateComp(volume)->SetParent(c.parent == 1 ? comp->mRenID : other);
        Unanchor(comp);
        comp->ApplyVolumes();
        EXPECT_EQ(Anchored(comp), c.anchored) << c.what;
        // Destroyed at once, so that the next case meets its own volume alone.
        Morvek::gpVolumeManager->DestroyComp(volume);
    }
}

// The first construction applies the entity's scale; so must the rebuild.
TEST_F(DMMBindingTest, AResetScaledObjectIsRebuiltAtItsScale)
{
    const Morvek::RenID ren = Breakable("big", 0.0f);
    const float scale[3] = {2.0f, 2.0f, 2.0f};
    // The scale is given with the header, before the object exists; EnsureCompReady then builds
    // it. The unit cube therefore reaches 2 along x.
    ASSERT_TRUE(Manager().SetUpCompHeader(ren, scale));
    DMMComp* comp = Manager().FindComp(ren);
    ASSERT_NE(comp, nullptr);
    ASSERT_TRUE(Manager().EnsureCompReady(comp, false));
    Pixelux::Vector lo, hi;
    ASSERT_TRUE(comp->mObject->GetBoundingBox(&lo, &hi));
    ASSERT_NEAR(hi.x, 2.0f, 1e-5f);

    // Pulls the first node out to 5 and flags the object as broken. A box back at 0 to 2 then
    // shows both that the shape was rebuilt and that the scale was not lost or applied twice,
    // which would give 1 or 4.
    comp->mObject->BeginNodes()->SetPos(Pixelux::Vector{5.0f, 5.0f, 5.0f});
    comp->mFlags |= Morvek::kDMMNaN;
    comp->Reset();
    ASSERT_TRUE(comp->mObject->GetBoundingBox(&lo, &hi));
    EXPECT_NEAR(hi.x, 2.0f, 1e-5f);
    EXPECT_NEAR(hi.y, 2.0f, 1e-5f);
    EXPECT_NEAR(lo.x, 0.0f, 1e-5f);
    EXPECT_EQ(comp->mObject->GetNumTets(), 5u);
    EXPECT_FALSE(comp->HasFlags(Morvek::kDMMNaN));
    EXPECT_EQ(comp->mTargetTime, -1.0f);

    // Proxy kinds are never rebuilt.
    comp->mFlags |= Morvek::kDMMReactsToGrip;
    // The same displacement again. This time the box must still reach 5 after Reset, because the
    // object is left as it is.
    comp->mObject->BeginNodes()->SetPos(Pixelux::Vector{5.0f, 5.0f, 5.0f});
    comp->Reset();
    ASSERT_TRUE(comp->mObject->GetBoundingBox(&lo, &hi));
    EXPECT_NEAR(hi.x, 5.0f, 1e-5f);
}

} // namespace
} // namespace DMMTest
