#include "engine/entity/SortedCompPtrList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace Morvek;

namespace {

struct TestComp {
    RenID renID;
};

std::vector<RenID> Owners(const SortedCompPtrList<TestComp>& list)
{
    std::vector<RenID> owners;
    for (const TestComp* c : list)
        owners.push_back(c->renID);
    return owners;
}

} // namespace

TEST(SortedCompPtrList, KeepsOwnersAscendingAsUnsignedHandles)
{
    TestComp a{0xDD090003}, b{0x00010007}, c{0xFFFE0000}, d{0x00020001};
    SortedCompPtrList<TestComp> list;
    for (TestComp* comp : {&a, &b, &c, &d})
        list.insert(comp);
    EXPECT_EQ(Owners(list), (std::vector<RenID>{0x00010007, 0x00020001, 0xDD090003, 0xFFFE0000}));
    EXPECT_EQ(list.find(0xDD090003), &a);
    EXPECT_EQ(list.find(0xFFFE0000), &c);
}

TEST(SortedCompPtrList, FindMissesOnEmptyListsAndOutsideTheOwners)
{
    SortedCompPtrList<TestComp> list;
    EXPECT_EQ(list.find(5), nullptr);
    TestComp a{10}, b{20};
    list.insert(&a);
    list.insert(&b);
    for (RenID id : {RenID(0), RenID(9), RenID(15), RenID(21), RenID(0xFFFFFFFF)})
        EXPECT_EQ(list.find(id), nullptr) << id;
    const auto& constList = list;
    EXPECT_EQ(constList.find(20), &b);
}

TEST(SortedCompPtrList, SharedOwnersInsertFirstAndEraseOnlyTheComponentAtTheirPlace)
{
    TestComp first{7}, second{7}, other{3};
    SortedCompPtrList<TestComp> list;
    list.insert(&first);
    list.insert(&other);
    list.insert(&second);  // goes before the equal owner
    EXPECT_EQ(list[1], &second);
    EXPECT_EQ(list.find(7), &second);
    list.erase(&first);    // not at the lower bound: stays
    EXPECT_EQ(list.size(), 3u);
    TestComp stranger{7};
    list.erase(&stranger);
    EXPECT_EQ(list.size(), 3u);
    list.erase(&second);
    EXPECT_EQ(list.find(7), &first);
    list.erase(&first);
    EXPECT_EQ(Owners(list), (std::vector<RenID>{3}));
}

TEST(SortedCompPtrList, InsertUniqueKeepsOneComponentPerOwner)
{
    TestComp a{4}, b{4}, c{2};
    SortedCompPtrList<TestComp> list;
    list.insertUnique(&a);
    list.insertUnique(&b);
    list.insertUnique(&c);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.find(4), &a);
    list.free(0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.vector().capacity(), 0u);
}

TEST(SortedCompPtrIterator, StepsToTheEndAndStaysThere)
{
    TestComp a{1}, b{2};
    SortedCompPtrList<TestComp> list;
    list.insert(&a);
    list.insert(&b);
    auto it = SortedCompBegin(list);
    EXPECT_EQ(*it, &a);
    it.prefetched_increment_2lines();
    it.prefetched_increment_2lines();
    EXPECT_TRUE(it == SortedCompEnd(list));
    it.prefetched_increment_2lines();
    EXPECT_TRUE(it == SortedCompEnd(list));
}

// A walk that steps with nextAfter serves the same owners in the same order
// as one that searches with indexAfter after every call, whatever the calls
// do to the list.
TEST(SortedCompPtrList, NextAfterWalksAsTheSearchingWalkDoes)
{
    enum Change { kNone, kEraseSelf, kEraseNext, kEraseEarlier, kInsertLater, kInsertEarlier, kInsertSameOwner };
    const struct {
        const char* what;
        Change change;
        size_t at;   // the step that changes the list
    } cases[] = {
        {"unchanged", kNone, 0},
        {"a call ends its own component", kEraseSelf, 2},
        {"a call ends the next one", kEraseNext, 1},
        {"a call ends one already served", kEraseEarlier, 3},
        {"a call adds one further on", kInsertLater, 1},
        {"a call adds one already passed", kInsertEarlier, 3},
        {"a call adds a second component to its owner", kInsertSameOwner, 2},
    };
    for (const auto& c : cases) {
        std::vector<RenID> served[2];
        for (int searching = 0; searching < 2; ++searching) {
            std::vector<TestComp> comps{{10}, {20}, {20}, {30}, {40}, {50}};
            TestComp later{45}, earlier{5}, twin{30};
            SortedCompPtrList<TestComp> list;
            for (TestComp& comp : comps)
                list.insert(&comp);
            size_t step = 0;
            for (size_t i = 0; i < list.size(); ++step) {
                TestComp* comp = list[i];
                const RenID owner = comp->renID;
                const uint32_t version = list.version();
                served[searching].push_back(owner);
                if (step == c.at) {
                    switch (c.change) {
                    case kNone: break;
                    case kEraseSelf: list.erase(comp); break;
                    case kEraseNext: list.erase(list[i + 1]); break;
                    case kEraseEarlier: list.erase(list[0]); break;
                    case kInsertLater: list.insert(&later); break;
                    case kInsertEarlier: list.insert(&earlier); break;
                    case kInsertSameOwner: list.insert(&twin); break;
                    }
                }
                i = searching ? list.indexAfter(owner) : list.nextAfter(i, comp, owner, version);
            }
        }
        EXPECT_EQ(served[0], served[1]) << c.what;
    }
}

// The record kept beside each component follows it through every insert and
// erase, whoever else shares its owner, and starts as a value-initialised one.
TEST(SortedCompPtrList, EachComponentsRecordFollowsItThroughInsertsAndErases)
{
    struct Record {
        int mark = 0;
    };
    TestComp a{20}, b{10}, c{20}, d{30}, stranger{20};
    SortedCompPtrList<TestComp, Record> list;
    list.insert(&a);
    list.payloadOf(&a)->mark = 1;
    list.insert(&b);   // before a
    list.payloadOf(&b)->mark = 2;
    list.insert(&c);   // before a, the same owner
    EXPECT_EQ(list.payloadOf(&c)->mark, 0);
    list.payloadOf(&c)->mark = 3;
    list.insert(&d);
    list.payloadOf(&d)->mark = 4;
    EXPECT_EQ(list.payloadOf(&stranger), nullptr);
    std::vector<int> marks;
    for (size_t i = 0; i < list.size(); ++i)
        marks.push_back(list.payloadAt(i).mark);
    EXPECT_EQ(marks, (std::vector<int>{2, 3, 1, 4}));
    list.erase(&c);
    list.eraseAt(0);
    EXPECT_EQ(list.payloadOf(&a)->mark, 1);
    EXPECT_EQ(list.payloadOf(&d)->mark, 4);
    EXPECT_EQ(list.payloadOf(&b), nullptr);
    EXPECT_EQ(list.takeAll().size(), 2u);
    list.insert(&b);
    EXPECT_EQ(list.payloadOf(&b)->mark, 0);
}

// Owners that share an entity slot (an old generation's component still
// listed when the slot is handed out again) are each found, whichever goes
// first, and a slot with no owner left finds nothing.
TEST(SortedCompPtrList, OwnersSharingASlotAreEachFoundWhicheverGoesFirst)
{
    const RenID oldOwner = 0x00010005, newOwner = 0x00070005, otherSlot = 0x00030006;
    const struct {
        const char* what;
        bool eraseOldFirst;
    } cases[] = {{"the old generation goes first", true}, {"the new generation goes first", false}};
    for (const auto& c : cases) {
        TestComp old{oldOwner}, twin{oldOwner}, young{newOwner}, other{otherSlot};
        SortedCompPtrList<TestComp> list;
        for (TestComp* comp : {&old, &other, &young, &twin})
            list.insert(comp);
        EXPECT_EQ(list.find(oldOwner), &twin) << c.what;
        EXPECT_EQ(list.find(newOwner), &young) << c.what;
        EXPECT_EQ(list.find(0x00020005), nullptr) << c.what;
        if (c.eraseOldFirst) {
            list.erase(&twin);
            list.erase(&old);
            EXPECT_EQ(list.find(oldOwner), nullptr) << c.what;
            EXPECT_EQ(list.find(newOwner), &young) << c.what;
        } else {
            list.erase(&young);
            EXPECT_EQ(list.find(newOwner), nullptr) << c.what;
            EXPECT_EQ(list.find(oldOwner), &twin) << c.what;
            list.erase(&twin);
            EXPECT_EQ(list.find(oldOwner), &old) << c.what;
        }
        list.erase(c.eraseOldFirst ? &young : &old);   // the slot's last owner
        EXPECT_EQ(list.find(oldOwner), nullptr) << c.what;
        EXPECT_EQ(list.find(newOwner), nullptr) << c.what;
        EXPECT_EQ(list.find(otherSlot), &other) << c.what;
    }
}

// Whatever sequence of changes a list goes through, a find gives what a walk
// of the list gives: the first component of the owner, else null; erase
// removes a component only at its owner's first place, as a model list does.
TEST(SortedCompPtrList, FindGivesTheOwnersFirstComponentThroughAnyChanges)
{
    std::minstd_rand draw(218u);
    std::vector<RenID> owners;   // four slots, three generations each: slots are often shared
    for (RenID generation = 1; generation <= 3; ++generation)
        for (RenID slot = 40; slot < 44; ++slot)
            owners.push_back(generation << 16 | slot);
    std::vector<TestComp> comps(96);
    for (size_t i = 0; i < comps.size(); ++i)
        comps[i].renID = owners[i % owners.size()];
    SortedCompPtrList<TestComp> list;
    std::vector<TestComp*> model;
    const auto place = [&model](RenID owner) {
        return std::lower_bound(model.begin(), model.end(), owner,
                                [](const TestComp* c, RenID id) { return c->renID < id; });
    };
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = draw() % 100;
        TestComp* comp = &comps[draw() % comps.size()];
        const bool listed = std::find(model.begin(), model.end(), comp) != model.end();
        if (op < 45 && !listed) {
            list.insert(comp);
            model.insert(place(comp->renID), comp);
        } else if (op < 55 && !listed) {
            list.insertUnique(comp);
            if (auto at = place(comp->renID); at == model.end() || (*at)->renID != comp->renID)
                model.insert(at, comp);
        } else if (op < 90) {
            list.erase(comp);
            if (auto at = place(comp->renID); at != model.end() && *at == comp)
                model.erase(at);
        } else if (op < 98 && !model.empty()) {
            const size_t i = draw() % model.size();
            list.eraseAt(i);
            model.erase(model.begin() + std::ptrdiff_t(i));
        } else if (op < 99) {
            EXPECT_EQ(list.takeAll(), model);
            model.clear();
        } else {
            list.clear();
            model.clear();
        }
        ASSERT_EQ(list.vector(), model) << "step " << step;
        for (const RenID owner : owners) {
            const auto at = place(owner);
            ASSERT_EQ(list.find(owner), at != model.end() && (*at)->renID == owner ? *at : nullptr)
                << "step " << step << " owner " << std::hex << owner;
        }
    }
}

// A component destroyed before it leaves the list is taken out by its owner
// and address alone: whatever its memory holds by then, only that component
// goes, from among its owner's, and a component the owner does not have
// leaves the list as it was.
TEST(SortedCompPtrList, EraseOfTakesOutAGoneComponentWithoutReadingIt)
{
    TestComp first{7}, second{7}, other{3}, stranger{7};
    SortedCompPtrList<TestComp> list;
    list.insert(&first);
    list.insert(&other);
    list.insert(&second);   // 3, then 7 as second and first
    first.renID = 3;        // what a destroyed component's memory may hold
    list.eraseOf(7, &stranger);
    list.eraseOf(3, &first);
    EXPECT_EQ(list.size(), 3u);
    list.eraseOf(7, &first);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], &other);
    EXPECT_EQ(list[1], &second);
    EXPECT_EQ(list.find(7), &second);
    list.eraseOf(7, &second);
    EXPECT_EQ(list.find(7), nullptr);
    EXPECT_EQ(list.find(3), &other);
}
