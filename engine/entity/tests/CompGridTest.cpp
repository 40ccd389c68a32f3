#include "engine/entity/CompGrid.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

struct Member {
    RenID renID;
};

class CompGridTest : public LocationFixture {
public:
    void SetUp() override
    {
        LocationFixture::SetUp();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
        for (int i = 0; i < 400; ++i)
            Join(spread(random), spread(random) * 0.1f, spread(random));
    }
    void Join(float x, float y, float z)
    {
        Ren* ren = Place("m", x, y, z);
        members.push_back(std::make_unique<Member>(Member{ren->renID}));
        list.insert(members.back().get());
    }

    // What a walk of the whole list finds, and what the grid finds.
    std::vector<RenID> Walk(const Vec4& centre, float radius, int max)
    {
        auto found = std::make_unique<CompsInRadius<Member>>();
        GetAllInRadiusLocal(SortedCompBegin(list), SortedCompEnd(list), centre, radius, *found, max);
        return Owners(*found);
    }
    std::vector<RenID> Search(const Vec4& centre, float radius, int max)
    {
        auto found = std::make_unique<CompsInRadius<Member>>();
        found->Reset(radius, centre, max);
        const bool used = grid.ForEachNear(list, centre, radius, [&](const Member* m) {
            if (found->count >= found->maxResults)
                return false;
            found->AddComp(m);
            return true;
        });
        EXPECT_TRUE(used) << "radius " << radius;
        return Owners(*found);
    }
    static std::vector<RenID> Owners(const CompsInRadius<Member>& found)
    {
        std::vector<RenID> owners;
        for (int i = 0; i < found.count; ++i)
            owners.push_back(found.comps[i]->renID);
        return owners;
    }

    std::vector<std::unique_ptr<Member>> members;
    SortedCompPtrList<Member> list;
    CompGridIndex grid;
};

} // namespace

// Whatever the entities did since the last search, the grid finds what a
// walk of the list finds, in the same order and with the same cut-off.
TEST_F(CompGridTest, FindsWhatAWalkFindsAfterMovesAndListChanges)
{
    struct Case {
        const char* what;
        void (*change)(CompGridTest&);
    };
    const Case cases[] = {
        {"nothing", [](CompGridTest&) {}},
        {"moved by the setter", [](CompGridTest& t) {
             for (size_t i = 0; i < t.list.size(); i += 3)
                 RenGetLocationComp(RenGetRecord(t.list[i]->renID))
                     ->SetPosition(Vec4(float(i % 17) - 8.0f, 0.0f, float(i % 13) - 6.0f, 1.0f));
         }},
        {"written in place, then told", [](CompGridTest& t) {
             LocationComp* location = RenGetLocationComp(RenGetRecord(t.list[5]->renID));
             location->matrix.m[3][0] = 1.0f, location->matrix.m[3][2] = 1.0f;
             BumpLocationEpoch();
         }},
        {"a member left the list", [](CompGridTest& t) { t.list.erase(t.list[t.list.size() / 2]); }},
        {"a member joined the list", [](CompGridTest& t) { t.Join(0.5f, 0.0f, 0.5f); }},
        {"a member out of the world and one at no finite place", [](CompGridTest& t) {
             RenRemoveFromWorld(RenGetRecord(t.list[0]->renID));
             RenGetLocationComp(RenGetRecord(t.list[1]->renID))
                 ->SetPosition(Vec4(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f));
         }},
        // Last, as the changes add up: the members' box too sparse for a table of its cells.
        {"a member far off", [](CompGridTest& t) {
             RenGetLocationComp(RenGetRecord(t.list[7]->renID))->SetPosition(Vec4(1.0e6f, 0.0f, -1.0e6f, 1.0f));
         }},
    };
    const struct {
        Vec4 centre;
        float radius;
        int max;
    } searches[] = {
        {Vec4(0, 0, 0, 1), 10.0f, 256},
        {Vec4(0, 0, 0, 1), 25.0f, 5},     // stops at the first five in list order
        {Vec4(-55, 3, 40, 1), 8.0f, 256}, // across cell edges and the crowd's rim
        {Vec4(7.9f, 0, -8.1f, 1), 0.5f, 256},
        {Vec4(100, 0, 100, 1), 20.0f, 256},
        {Vec4(1.0e6f, 0, -1.0e6f + 3.0f, 1), 6.0f, 256},
        {Vec4(-64, 0, 0, 1), 9.0f, 256},   // across the members' box's edge
    };
    for (const Case& c : cases) {
        Search(Vec4(0, 0, 0, 1), 10.0f, 256);   // a grid made before the change
        c.change(*this);
        for (const auto& s : searches)
            EXPECT_EQ(Search(s.centre, s.radius, s.max), Walk(s.centre, s.radius, s.max))
                << c.what << ", radius " << s.radius;
    }
}

// Over searches of many centres and radii, at cell corners and edges and
// far from the crowd: every member within the radius is handed over, with
// the owner the list keeps; none handed over lies farther across the ground
// than the radius (and the hair the search allows for rounding), though its
// cell may reach farther; and a search that stops early
// leaves nothing behind for the next one.
TEST_F(CompGridTest, HandsOverEveryMemberWithinTheRadiusAndNoneFarOff)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-70.0f, 70.0f), size(0.0f, 30.0f);
    std::vector<Vec4> centres = {Vec4(0, 0, 0, 1), Vec4(8, 0, 8, 1), Vec4(-16, 0, 24, 1), Vec4(7.999f, 0, -8.001f, 1)};
    for (int i = 0; i < 300; ++i)
        centres.push_back(Vec4(place(random), 0, place(random), 1));
    for (size_t c = 0; c < centres.size(); ++c) {
        const Vec4& centre = centres[c];
        const float radius = c < 4 ? 16.0f : size(random);
        if (c % 7 == 0)   // stopped after its first candidate
            grid.ForEachNear(list, centre, radius, [](const Member*) { return false; });
        std::vector<RenID> handed;
        const bool used = grid.ForEachNear(list, centre, radius, [&](const Member* m, RenID owner) {
            EXPECT_EQ(owner, m->renID);
            const Vec4* at = RenGetPosition(owner);
            const float dx = at->x - centre.x, dz = at->z - centre.z;
            EXPECT_LE(std::sqrt(dx * dx + dz * dz), radius * 1.0001f + 0.002f) << "centre " << c;
            handed.push_back(owner);
            return true;
        });
        ASSERT_TRUE(used) << "radius " << radius;
        EXPECT_TRUE(std::is_sorted(handed.begin(), handed.end())) << "centre " << c;
        for (const RenID owner : Walk(centre, radius, 256))
            EXPECT_TRUE(std::binary_search(handed.begin(), handed.end(), owner)) << "centre " << c << " missed " << owner;
    }
}

TEST_F(CompGridTest, LeavesWideSearchesAndSmallListsToTheWalk)
{
    const auto never = [](const Member*) {
        ADD_FAILURE() << "handed a candidate";
        return true;
    };
    EXPECT_FALSE(grid.ForEachNear(list, Vec4(0, 0, 0, 1), 1.0e18f, never));
    EXPECT_FALSE(grid.ForEachNear(list, Vec4(0, 0, 0, 1), std::numeric_limits<float>::quiet_NaN(), never));
    EXPECT_FALSE(grid.ForEachNear(list, Vec4(std::numeric_limits<float>::infinity(), 0, 0, 1), 5.0f, never));
    SortedCompPtrList<Member> few;
    for (int i = 0; i < 10; ++i)
        few.insert(members[size_t(i)].get());
    EXPECT_FALSE(grid.ForEachNear(few, Vec4(0, 0, 0, 1), 5.0f, never));
}
