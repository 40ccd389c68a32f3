// The static world of each sector as one anchored destructible object. Its
// program of its own: the request for a proxy is an entity's own tag here,
// while the manager tests register the same tag as an actor's, and a tag's
// first registration stays for the process.
#include "simulation/destruction/tests/DMMPhysicsTestSupport.h"

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include "DMMObject.h"

#include <iterator>
#include <string>
#include <vector>

namespace DMMTest {
namespace {

using VintraMath::Vec4;

constexpr uint32_t kAttrObjectProxyRequest = 0xB81D0F4C;

class DMMSectorObjectTest : public DMMPhysicsFixture {
protected:
    void SetUp() override
    {
        DMMPhysicsFixture::SetUp();
        static Def::AttribTagSpec tags[] = {
            {kAttrObjectProxyRequest, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
            {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
        static Def::AttribTagGroup group = {NameCrc("dmm sector object tags"), "dmm sector object tags", "DMM", 0,
                                            {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
        Def::RegisterAttribTagGroup(&group);
        mPlainItem = AssetCatalog::GetOrAddItem(NameCrc("Plenk/Models/plain.gto"), ASSET_TYPE_GTO_MODEL, 0, &mPlain, 1);
        ASSERT_NE(mPlainItem, nullptr);
    }
    void TearDown() override
    {
        Morvek::ResetSectors();
        mManager.reset();   // its sector objects go with its scene
        if (mPlainItem)
            mPlainItem->mData = nullptr;   // the test's own
        DMMPhysicsFixture::TearDown();
    }

    Morvek::Model mPlain;   // a model without a tetrahedral mesh
    AssetCatalogItem* mPlainItem = nullptr;
};

// Each sector's object is made of five tets for every fixed shape of the
// sector's members that ask for a proxy and show a model without a
// tetrahedral mesh (one with a mesh is a breakable of its own); it is
// anchored and asleep and no component owns it. A sector with no such
// member keeps a null entry, whatever else it holds.
TEST_F(DMMSectorObjectTest, EachSectorsStaticWorldIsOneAnchoredObjectAndASectorWithoutOneHasNone)
{
    struct Member {
        bool fixed, asks, plainModel;
    };
    struct Case {
        const char* what;
        std::vector<Member> members;
        uint32_t shapes;   // the boxes its object is made of; 0: a null entry
    };
    const Case cases[] = {
        {"two fixed boxes asking", {{true, true, true}, {true, true, true}}, 2},
        {"empty", {}, 0},
        {"a dynamic body asking", {{false, true, true}}, 0},
        {"a fixed box not asking", {{true, false, true}}, 0},
        {"a fixed box asking with a tetrahedral mesh", {{true, true, false}}, 0},
        {"one of each", {{true, true, true}, {false, true, true}, {true, false, true}}, 1},
    };
    std::vector<Morvek::Sector*> sectors;
    for (size_t i = 0; i < std::size(cases); ++i) {
        sectors.push_back(Morvek::AppendSector());
        ASSERT_NE(sectors.back(), nullptr);
    }
    MorvekPhysics::BoxShapeDesc box;
    box.halfExtents = {1.0f, 1.0f, 1.0f};
    int made = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
        for (const Member& m : cases[i].members) {
            const std::string name = "member" + std::to_string(made);
            const Morvek::RenID ren = Breakable(name.c_str(), 0.0f, nullptr);
            // Each member's box 3 further along x than the last, all 2 up.
            const Vec4 where(3.0f * float(made++), 2.0f, 0.0f, 1.0f);
            GivePhysics(ren, {world->CreateBoxBody(m.fixed, box, where)});
            if (m.asks)
                Morvek::RenAttribSetBoolean(ren, kAttrObjectProxyRequest, true);
            if (m.plainModel)
                Morvek::RenGetRecord(ren)->display->modelAsset = mPlainItem;
            Morvek::MoveSectorMember(ren, nullptr, sectors[i]);
        }

    Manager().StartUp();
    ASSERT_NE(Manager().mScene, nullptr);
    Manager().BuildSectorStaticObjects();
    ASSERT_EQ(Manager().mSectorObjectCount, uint32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        Pixelux::Object* object = Manager().mSectorObjects[i];
        if (c.shapes == 0) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetNumNodes(), 8 * c.shapes);
        EXPECT_EQ(object->GetNumTets(), 5 * c.shapes);
        EXPECT_NE(object->GetObjectState() & 0x800, 0u);
        EXPECT_NE(object->GetObjectState() & Pixelux::kObjectDeactivated, 0u) << "asleep until the streaming wakes it";
        EXPECT_EQ(object->GetUserData(), nullptr) << "no component owns it";
        int anchored = 0;
        for (Pixelux::Node* node = object->BeginNodes(); node != object->EndNodes(); ++node)
            anchored += (node->GetNodeState() & Morvek::kDMMNodeAnchored) != 0;
        EXPECT_EQ(anchored, int(8 * c.shapes));
        // Its boxes stand where the bodies are, in world space.
        Pixelux::Vector lo, hi;
        ASSERT_TRUE(object->GetBoundingBox(&lo, &hi));
        EXPECT_NEAR(lo.y, 1.0f, 1e-4f);
        EXPECT_NEAR(hi.y, 3.0f, 1e-4f);
    }
    // A rebuild with the sectors gone leaves no entries.
    Morvek::ResetSectors();
    Manager().BuildSectorStaticObjects();
    EXPECT_EQ(Manager().mSectorObjectCount, 0u);
    EXPECT_EQ(Manager().mSectorObjects, nullptr);
}

} // namespace
} // namespace DMMTest
