// The destruction manager's frame passes: the kit step and its contact
// summaries (collision messages, breakable hits, contact effects), the
// spaced effects, the react pass's leavers and the activation of objects.
#include "simulation/destruction/tests/DMMFrameTestSupport.h"

#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMReporting.h"

#include "DMMContact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using DMMTest::DMMFrameFixture;
using Morvek::DMMComp;

// Adds hand-made contact summaries to the frame fixture, so the message pass can be tested without
// simulating a collision. Results are read from the fixture's log and from the manager's own
// lists.
class DMMStepTest : public DMMFrameFixture {
protected:
    // One summary between a tet of each side (null: a tet of a kit object
    // without a component).
    Pixelux::ContactSummary Summary(Pixelux::Tet* a, Pixelux::Tet* b, float meanSpeed = 2.0f)
    {
        // The defaults describe an ordinary contact: a count above zero, and a top speed of 2.0,
        // which is too slow to start contact effects. A test that wants effects raises maxSpeed
        // itself.
        Pixelux::ContactSummary s;
        s.position = {1.0f, 2.0f, 3.0f, 0.0f};
        s.tetA = a;
        s.tetB = b;
        s.count = 3;
        s.meanSpeed = meanSpeed;
        s.maxSpeed = meanSpeed;
        return s;
    }
    void Process(std::vector<Pixelux::ContactSummary>& summaries)
    {
        // The manager only borrows the vector's storage for this one call. Both fields are put
        // back afterwards, so no pointer is left to a vector that the caller is about to destroy.
        Manager().mContacts = summaries.data();
        Manager().mContactCount = int(summaries.size());
        Manager().ProcessContactMessages();
        Manager().mContacts = nullptr;
        Manager().mContactCount = 0;
    }
};

TEST_F(DMMStepTest, TheKitStepsOnlyForAFrameStepAboveTheFloatEpsilon)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    Pixelux::Scene* scene = Manager().mScene;
    std::vector<unsigned char> buffer(0x400000);
    struct Case {
        float dt;
        // The steps expected for each frame time. 1.1920929e-7 is the float epsilon itself and
        // does not step, so the comparison is strict; 2.4e-7 is just above it and does.
        uint32_t steps;
    } const cases[] = {{0.0f, 0}, {-0.1f, 0}, {1.1920929e-7f, 0}, {2.4e-7f, 1}, {1.0f / 30.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        // The scene is shared by all the cases and its counter keeps rising, so each case compares
        // with the count taken just before its own call.
        const uint32_t before = scene->GetStepCount();
        Manager().Step(c.dt, buffer.data(), uint32_t(buffer.size()));
        EXPECT_EQ(scene->GetStepCount() - before, c.steps);
    }
}

TEST_F(DMMStepTest, AnObjectHearsOfACollisionOnlyWhenItsLastMessageIsOverThirtyFramesBack)
{
    DMMComp* a = Cube("a", 0.0f);
    DMMComp* b = Cube("b", 3.0f);
    ASSERT_TRUE(a && b);
    struct Case {
        int32_t aAgo, bAgo;
        // One object whose last message is 31 frames back is enough for both messages to go out:
        // {31, 30} gives 2, as {31, 31} does. With both at 30 or less there are none.
        size_t messages;
    } const cases[] = {{30, 30, 0}, {31, 30, 2}, {30, 31, 2}, {31, 31, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aAgo << " " << c.bAgo);
        log.collisions.clear();
        // The frame is made signed before the subtraction, so a frame number smaller than the gap
        // gives a negative stamp instead of wrapping round.
        a->mLastCollisionFrame = int32_t(log.frame) - c.aAgo;
        b->mLastCollisionFrame = int32_t(log.frame) - c.bAgo;
        std::vector<Pixelux::ContactSummary> summaries{Summary(a->mObject->BeginTets(), b->mObject->BeginTets())};
        Process(summaries);
        EXPECT_EQ(log.collisions.size(), c.messages);
        if (c.messages == 2) {
            // One message goes each way, with the object on side A named first in the first
            // message. The order is part of what is checked.
            EXPECT_EQ(log.collisions[0], std::make_pair(a->mRenID, b->mRenID));
            EXPECT_EQ(log.collisions[1], std::make_pair(b->mRenID, a->mRenID));
            EXPECT_FLOAT_EQ(log.collisionSpeeds[0], 2.0f);
        }
    }
}

TEST_F(DMMStepTest, OnlyTheFirstSummaryOfAPairInOneStepSendsMessagesAndHits)
{
    DMMComp* a = Cube("a", 0.0f);
    DMMComp* b = Cube("b", 3.0f);
    ASSERT_TRUE(a && b);
    // The two summaries name different tets of the same two cubes, so the second can be recognised
    // as a repeat only through the components. Sending for both would log four messages instead of
    // two.
    std::vector<Pixelux::ContactSummary> summaries{Summary(a->mObject->BeginTets(), b->mObject->BeginTets()),
                                                   Summary(a->mObject->BeginTets() + 1, b->mObject->BeginTets() + 2)};
    Process(summaries);
    EXPECT_EQ(log.collisions.size(), 2u);
    EXPECT_EQ(log.breaks, (std::vector<Morvek::RenID>{a->mRenID, b->mRenID}));
}

TEST_F(DMMStepTest, ASummaryWithoutTwoDifferentComponentsSendsNothingAndHitsNothing)
{
    DMMComp* a = Cube("a", 0.0f);
    ASSERT_NE(a, nullptr);
    // This kit object has tets but no component, which makes it the side that cannot be told of a
    // collision.
    Pixelux::Object* loose = LooseObject();
    struct Case {
        const char* what;
        Pixelux::Tet* tetA;
        Pixelux::Tet* tetB;
    } const cases[] = {
        {"side B has no component", a->mObject->BeginTets(), loose->BeginTets()},
        {"side A has no component", loose->BeginTets(), a->mObject->BeginTets()},
        {"both sides one component", a->mObject->BeginTets(), a->mObject->BeginTets() + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stamp goes back to 0 before each case, so that a message sent in one case could not
        // silence the next.
        a->mLastCollisionFrame = 0;
        std::vector<Pixelux::ContactSummary> summaries{Summary(c.tetA, c.tetB, 8.0f)};
        Process(summaries);
        EXPECT_TRUE(log.collisions.empty());
        EXPECT_TRUE(log.breaks.empty());
    }
}

TEST_F(DMMStepTest, ContactEffectsStartForTheFirstFastSummaryOfTwoDifferentMaterials)
{
    DMMComp* a = Cube("a", 0.0f);
    DMMComp* b = Cube("b", 3.0f);
    ASSERT_TRUE(a && b);
    // The scene's materials own their records: the materials map frees them.
    auto material = [&](uint32_t effect) {
        Pixelux::Material* m = Manager().mScene->CreateMaterial();
        auto* info = new Morvek::DMMMaterialInfo;
        info->mImpactEffect = effect;
        m->SetUserData(info);
        return m;
    };
    Pixelux::Material* stone = material(11);
    Pixelux::Material* wood = material(22);
    Pixelux::Material* plain = material(0);
    struct Case {
        const char* what;
        float maxSpeed;
        uint32_t count;
        Pixelux::Material* materialA;
        Pixelux::Material* materialB;
        // The effects expected from the first summary, side A before side B. An empty list means
        // that the first summary does not qualify, and the second one is then expected to supply
        // them.
        std::vector<uint32_t> effects;
    } const cases[] = {
        {"exactly 5.0", 5.0f, 3, stone, wood, {11, 22}},
        {"just below", 4.99f, 3, stone, wood, {}},
        {"no counted contact", 9.0f, 0, stone, wood, {}},
        {"one material on both sides", 9.0f, 3, stone, stone, {}},
        {"one side without material", 9.0f, 3, nullptr, wood, {22}},
        {"materials without effects", 9.0f, 3, plain, plain, {}},
        {"no effect on one side", 9.0f, 3, plain, wood, {22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.effects.clear();
        a->mLastCollisionFrame = b->mLastCollisionFrame = 0;
        std::vector<Pixelux::ContactSummary> summaries{Summary(a->mObject->BeginTets(), b->mObject->BeginTets())};
        summaries[0].maxSpeed = c.maxSpeed;
        summaries[0].count = c.count;
        summaries[0].materialA = c.materialA;
        summaries[0].materialB = c.materialB;
        // A second qualifying summary: the scan stops at the first.
        summaries.push_back(summaries[0]);
        // The materials are swapped against the first summary, so the order of the ids shows which
        // one fired: 11, 22 comes from the first and 22, 11 from the second.
        summaries[1].materialA = wood;
        summaries[1].materialB = stone;
        summaries[1].maxSpeed = 9.0f;
        summaries[1].count = 3;
        Process(summaries);
        std::vector<uint32_t> started;
        for (const DMMTest::FakeEffect& e : log.effects)
            started.push_back(e.id);
        // For instance, a top speed of 4.99 fails the first summary, the scan moves on, and the
        // second one at 9.0 starts 22 and then 11.
        const std::vector<uint32_t> expected = c.effects.empty() ? std::vector<uint32_t>{22, 11} : c.effects;
        EXPECT_EQ(started, expected);
    }
}

TEST_F(DMMStepTest, TheFiftyFirstSpacedEffectIsRefusedUntilTheThinkPassDropsFinishedOnes)
{
    Manager().StartUp();
    VintraMath::Mat44 at = VintraMath::Mat44::Identity();
    for (int i = 0; i < 50; ++i) {
        // Row 3 of the matrix holds the position. The effects stand 10 apart, at 0 to 490, far
        // enough from each other that spacing refuses none of them.
        at.m[3][0] = float(10 * i);
        EXPECT_TRUE(Manager().TriggerSpacedEffect(7, 4.0f, at)) << i;
    }
    // At 5000 no kept effect is near, so this refusal can only come from the limit of fifty.
    at.m[3][0] = 5000.0f;
    EXPECT_FALSE(Manager().TriggerSpacedEffect(7, 4.0f, at));
    // Entries 0, 2, 4 and so on finish, which leaves the 25 at 10, 30, up to 490. The effect at 10
    // has to survive, because the spacing checks below measure from it.
    for (size_t i = 0; i < log.effects.size(); i += 2)
        log.effects[i].running = false;
    // Finished effects hold their places until this pass drops them; only then is there room for
    // another.
    Manager().Think();
    EXPECT_EQ(Manager().mContactEffectCount, 25);
    EXPECT_TRUE(Manager().TriggerSpacedEffect(7, 4.0f, at));
    // A kept effect closer than the distance refuses; one exactly at it does not.
    at.m[3][0] = 10.0f + 1.9f;
    // The 4.0 behaves as a squared distance: 1.9 away gives 3.61, which is below 4 and refused,
    // while 2.0 away gives exactly 4 and is accepted.
    EXPECT_FALSE(Manager().TriggerSpacedEffect(7, 4.0f, at));
    at.m[3][0] = 10.0f + 2.0f;
    EXPECT_TRUE(Manager().TriggerSpacedEffect(7, 4.0f, at));
}

TEST_F(DMMStepTest, TwoCubesMovingTogetherCollideInTheStepAndEachHearsOfTheOther)
{
    DMMComp* a = Cube("a", 0.0f);
    DMMComp* b = Cube("b", 1.05f);
    ASSERT_TRUE(a && b);
    // Without gravity the cubes move by the velocities set below and nothing else, so they meet
    // head on.
    Manager().mScene->SetGravity({});
    b->SetCollisionGroup(3);   // breakables of their own groups pass through each other
    for (DMMComp* c : {a, b}) {
        // The component's hold and the kit's own frozen and asleep bits are both lifted; a cube
        // still held by either might not take up its velocity.
        c->Unfreeze();
        c->mObject->ClearObjectState(Pixelux::kObjectFrozen | Pixelux::kObjectAsleep);
    }
    // The cubes close at 6 units a second, which is 0.2 in a step of 1/30 second, so from 1.05
    // apart they meet well within the ten steps allowed.
    a->mObject->SetNodesVelocity(a->mObject->BeginNodes(), a->mObject->EndNodes(), {3.0f, 0.0f, 0.0f, 0.0f});
    b->mObject->SetNodesVelocity(b->mObject->BeginNodes(), b->mObject->EndNodes(), {-3.0f, 0.0f, 0.0f, 0.0f});
    std::vector<unsigned char> buffer(0x400000);
    for (int frame = 0; frame < 10 && log.collisions.empty(); ++frame) {
        // The test advances the frame number itself before each step, because the thirty-frame gap
        // between messages is counted in these frames.
        ++log.frame;
        Manager().Step(1.0f / 30.0f, buffer.data(), uint32_t(buffer.size()));
    }
    ASSERT_EQ(log.collisions.size(), 2u);
    EXPECT_EQ(log.collisions[0].first, a->mRenID);
    EXPECT_EQ(log.collisions[1].first, b->mRenID);
    // The contacts of the next frames are within the thirty.
    for (int frame = 0; frame < 5; ++frame) {
        ++log.frame;
        Manager().Step(1.0f / 30.0f, buffer.data(), uint32_t(buffer.size()));
    }
    EXPECT_EQ(log.collisions.size(), 2u);
    EXPECT_EQ(Manager().mContacts, nullptr);  // given back after every step
}

// After each step the reports hold their own copy of the step's full contact
// report (the kit's memory is given back) and the one before it; the view of
// the contact summaries goes at the end of the step.
TEST_F(DMMStepTest, TheReportsKeepCopiesOfTheLastTwoFullContactReportsAcrossSteps)
{
    using Morvek::DMMReporting::Reports;
    Reports& reports = Reports::Instance();
    // The reports are a single shared instance, so copies left by an earlier test would end the
    // loop below before the cubes had met.
    reports.Reset(true);
    DMMComp* a = Cube("a", 0.0f);
    DMMComp* b = Cube("b", 1.05f);
    ASSERT_TRUE(a && b);
    Manager().mScene->SetGravity({});
    b->SetCollisionGroup(3);
    for (DMMComp* c : {a, b}) {
        c->Unfreeze();
        c->mObject->ClearObjectState(Pixelux::kObjectFrozen | Pixelux::kObjectAsleep);
    }
    a->mObject->SetNodesVelocity(a->mObject->BeginNodes(), a->mObject->EndNodes(), {3.0f, 0.0f, 0.0f, 0.0f});
    b->mObject->SetNodesVelocity(b->mObject->BeginNodes(), b->mObject->EndNodes(), {-3.0f, 0.0f, 0.0f, 0.0f});
    std::vector<unsigned char> buffer(0x400000);
    // Steps until the first full contact report arrives, for at most ten frames; the assertion
    // after the loop catches a run without contacts.
    for (int frame = 0; frame < 10 && reports.mFullContacts.mCount == 0; ++frame) {
        ++log.frame;
        Manager().Step(1.0f / 30.0f, buffer.data(), uint32_t(buffer.size()));
    }
    ASSERT_GT(reports.mFullContacts.mCount, 0u);
    EXPECT_TRUE(reports.mFullContacts.mOwned);
    EXPECT_EQ(Manager().mFullReport, nullptr) << "the kit's own report went back";
    EXPECT_EQ(reports.mContactSummaries.mData, nullptr) << "the summaries' view ends with the step";
    for (uint32_t i = 0; i < reports.mFullContacts.mCount; ++i) {
        const Pixelux::CONTACT& c = reports.mFullContacts.mData[i];
        // A contact may have a side without a tet. Where there is one, it must belong to one of
        // the two cubes, which shows that the copied pointers still lead to live objects.
        for (const Pixelux::Tet* tet : {c.tetA, c.tetB})
            EXPECT_TRUE(tet == nullptr || tet->GetObjectA() == a->mObject || tet->GetObjectA() == b->mObject);
    }
    // The contacts are copied into the test's own storage, because the next step may replace or
    // free what mData points to.
    const std::vector<Pixelux::CONTACT> first(reports.mFullContacts.mData,
                                              reports.mFullContacts.mData + reports.mFullContacts.mCount);
    ++log.frame;
    Manager().Step(1.0f / 30.0f, buffer.data(), uint32_t(buffer.size()));
    // Whether the cubes still touch in this step is left open. If they do, the earlier report has
    // moved into the previous slot; if not, it stays where it was. The count alone cannot always
    // tell these apart, so the first contact's velocity is compared too.
    if (reports.mFullContacts.mCount > 0) {
        ASSERT_EQ(reports.mPreviousFullContacts.mCount, first.size());
        EXPECT_EQ(reports.mPreviousFullContacts.mData[0].normalVelocity, first[0].normalVelocity);
    } else {
        EXPECT_EQ(reports.mFullContacts.mCount, first.size()) << "a step without contacts keeps the last copy";
    }
    // The copies hold pointers to tets of this test's cubes, so the shared instance is emptied
    // before those cubes go away.
    reports.Reset(true);
}

TEST_F(DMMStepTest, SeveralExpiredBreakablesLeaveTheWorldInOneReactPass)
{
    // Three of the four cubes leave during the same pass, so the pass has to cope with its list
    // shrinking under it. The fourth shows that only the expired ones go.
    std::vector<DMMComp*> cubes{Cube("a", 0.0f), Cube("b", 3.0f), Cube("c", 6.0f), Cube("d", 9.0f)};
    for (DMMComp* c : cubes)
        ASSERT_NE(c, nullptr);
    for (size_t i = 0; i < 3; ++i) {
        cubes[i]->mTargetTime = 0.0f;   // fading, with less than a frame to go
        cubes[i]->mFadeTimer = 0.01f;
    }
    Manager().React();
    for (size_t i = 0; i < cubes.size(); ++i) {
        SCOPED_TRACE(i);
        const bool left = i < 3;
        // The entity's record, the manager's active list and the component's flag must all agree
        // on who left. The component itself outlives its leaving, since it is still read here.
        EXPECT_EQ((Morvek::RenGetRecord(cubes[i]->mRenID)->flags & Morvek::kRenFlagInWorld) == 0, left);
        EXPECT_EQ(Manager().mActiveBreakables.find(cubes[i]->mRenID) == nullptr, left);
        EXPECT_EQ(cubes[i]->HasFlags(Morvek::kDMMActivated), !left);
    }
}

TEST_F(DMMStepTest, EnablingAnActiveObjectAndDisablingAnInactiveOneTouchNothing)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Out of the simulation behind the component's back: an enable that
    // called the kit would clear it.
    cube->mObject->SetObjectState(Pixelux::kObjectDeactivated);
    // Enabling an object that is already active reports success, and the bit set above survives
    // because the kit is not called.
    EXPECT_TRUE(cube->EnableObject());
    EXPECT_TRUE(cube->mObject->GetObjectState() & Pixelux::kObjectDeactivated);
    // The bit is taken off by hand so that the real disable below has to set it itself.
    cube->mObject->ClearObjectState(Pixelux::kObjectDeactivated);

    EXPECT_TRUE(cube->DisableObject());
    EXPECT_TRUE(cube->mObject->GetObjectState() & Pixelux::kObjectDeactivated);
    EXPECT_EQ(Manager().mActiveBreakables.find(cube->mRenID), nullptr);
    // A disabled object moves from the active list to the dirty list, where it waits for the
    // submit pass, and its flag records that it is listed.
    EXPECT_EQ(Manager().mDirtyBreakables.find(cube->mRenID), cube);
    EXPECT_TRUE(cube->HasFlags(Morvek::kDMMListedDirty));
    cube->mObject->ClearObjectState(Pixelux::kObjectDeactivated);
    // Unlike a repeated enable, a repeated disable reports false. The bit was cleared just before,
    // so its staying clear shows that the kit was not called.
    EXPECT_FALSE(cube->DisableObject());
    EXPECT_FALSE(cube->mObject->GetObjectState() & Pixelux::kObjectDeactivated);

    // Woken again before the submit pass: no longer dirty, frozen until hit.
    cube->mObject->SetObjectState(Pixelux::kObjectDeactivated);
    EXPECT_TRUE(cube->EnableObject());
    EXPECT_EQ(Manager().mActiveBreakables.find(cube->mRenID), cube);
    EXPECT_EQ(Manager().mDirtyBreakables.find(cube->mRenID), nullptr);
    EXPECT_TRUE(cube->mObject->GetObjectState() & Morvek::kDMMObjectFrozen);

    // An entity that left the world stays out.
    Morvek::RenRemoveFromWorld(cube->mRen);
    // Leaving the world has already deactivated the component, and from then on enabling it fails
    // instead of bringing it back.
    EXPECT_FALSE(cube->HasFlags(Morvek::kDMMActivated));
    EXPECT_FALSE(cube->EnableObject());
}

TEST_F(DMMStepTest, AStaticProxyOnlyTogglesItsAwakeBit)
{
    DMMComp* cube = Cube("cube", 0.0f, false);
    ASSERT_NE(cube, nullptr);
    cube->mFlags |= Morvek::kDMMReactsToGrip | Morvek::kDMMStaticProxy;
    // Enabling succeeds by setting the awake flag alone. The proxy enters neither the active list
    // here nor the dirty list when it is disabled.
    EXPECT_TRUE(cube->EnableObject());
    EXPECT_TRUE(cube->HasFlags(Morvek::kDMMProxyAwake));
    EXPECT_EQ(Manager().mActiveBreakables.find(cube->mRenID), nullptr);
    EXPECT_TRUE(cube->DisableObject());
    EXPECT_FALSE(cube->HasFlags(Morvek::kDMMProxyAwake));
    EXPECT_EQ(Manager().mDirtyBreakables.find(cube->mRenID), nullptr);

    // A proxy that is not static cannot be activated.
    cube->mFlags &= ~Morvek::kDMMStaticProxy;
    // The object still reacts to grip; with the static flag gone, the enable is refused.
    EXPECT_FALSE(cube->EnableObject());
}

TEST_F(DMMStepTest, AProxyWithHalfASecondOfActiveTimeStaysAwakeThreeFifthSecondFrames)
{
    struct Case {
        const char* what;
        bool overlapping;
        // The awake state after each frame of 0.2 seconds. Alone, the proxy has 0.5, 0.3 and 0.1
        // left as the first three frames begin and nothing at the fourth, so it sleeps from there.
        // An overlap keeps it awake past its time.
        std::vector<bool> awake;
    } const cases[] = {
        {"alone", false, {true, true, true, false, false}},
        {"over an active breakable", true, {true, true, true, true, true}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DMMComp* proxy = Cube(c.what, 10.0f * float(n++), false);
        ASSERT_NE(proxy, nullptr);
        proxy->mFlags |= Morvek::kDMMReactsToGrip;
        proxy->SetActiveTime(0.5f);
        // The repeated call must not list the proxy twice. The size expected is n, not 1, because
        // the proxy of the first case is still listed when the second one runs.
        proxy->SetActiveTime(0.5f);
        EXPECT_EQ(Manager().mActiveProxies.size(), size_t(n));
        for (Morvek::DMMAxisSortNode& node : proxy->mSortNodes)
            node.flags = c.overlapping ? (node.flags | Morvek::kDMMSortOverlapBits) : (node.flags & ~Morvek::kDMMSortOverlapBits);
        std::vector<bool> awake;
        for (int frame = 0; frame < 5; ++frame) {
            // There is no buffer for the overlap test, and 8196 bytes is below the smallest size
            // it runs with, so the overlap bits set by hand above stay as they are.
            Manager().UpdateActiveProxies(0.2f, nullptr, 8196);
            awake.push_back(proxy->HasFlags(Morvek::kDMMProxyAwake));
        }
        EXPECT_EQ(awake, c.awake);
    }
}

TEST_F(DMMStepTest, AContactRestartsATakeoverWithFourFramesLeftButNotWithFive)
{
    DMMComp* proxy = Cube("proxy", 0.0f, false);
    DMMComp* other = Cube("other", 3.0f);
    ASSERT_TRUE(proxy && other);
    proxy->mFlags |= Morvek::kDMMReactsToGrip;
    Pixelux::CONTACT contact;
    contact.tetA = proxy->mObject->BeginTets();
    contact.tetB = other->mObject->BeginTets();
    struct Case {
        int32_t framesLeft;
        int32_t after;
        // The group tells whether the takeover restarted. With 5 frames left nothing changes and
        // the proxy keeps group 9; with 4 or 0 it goes back to 5 frames, takes group 3 and gets 8
        // filter refresh frames.
        int group;
    } const cases[] = {{5, 5, 9}, {4, 5, 3}, {0, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesLeft);
        // The group, the takeover count and the refresh count are set anew for each case, since a
        // restart changes all three.
        proxy->SetCollisionGroup(9);
        proxy->mTakeoverFrames = c.framesLeft;
        proxy->mFilterRefreshFrames = 0;
        proxy->NoteProxyContact(&contact, 0, 0.016f, other->mRenID, other);
        EXPECT_EQ(proxy->mTakeoverFrames, c.after);
        EXPECT_EQ(proxy->mCollisionGroup, c.group);
        EXPECT_EQ(proxy->mFilterRefreshFrames, c.group == 3 ? 8 : 0);
    }
    // An affector of the other object holding the proxy: nothing at all.
    other->mRenIDs.push_back(proxy->mRenID);
    // With 0 frames left the contact would normally restart the takeover at 5, as the table shows,
    // so a count still at 0 proves that the contact was ignored.
    proxy->mTakeoverFrames = 0;
    proxy->NoteProxyContact(&contact, 0, 0.016f, other->mRenID, other);
    EXPECT_EQ(proxy->mTakeoverFrames, 0);
}

} // namespace

namespace {

// The step's proxy overlap test writes its boxes and results into the load
// buffer: with more active proxies than its smallest buffer holds, it writes
// nothing past the buffer, the proxies it reaches get their overlap bits
// from the test (none meets the breakable here), and those beyond keep the
// bits they had.
TEST_F(DMMStepTest, ProxiesPastTheOverlapBufferKeepTheirBitsAndNothingIsWrittenBeyondIt)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // The cube is there to fill the index: both axis lists need a first node for the overlap test
    // to have something to compare against.
    ASSERT_TRUE(Morvek::DMMSpatialIndex().head[0] && Morvek::DMMSpatialIndex().head[1]);
    constexpr uint32_t kBuffer = 0x100000;      // the smallest buffer the test runs with
    // 0x100000 / 48 is 21845, and the 8 on top make 21853 proxies, so at least the last few find
    // no room.
    constexpr size_t kProxies = kBuffer / 48 + 8;  // more than fit at 48 bytes a proxy
    std::vector<std::unique_ptr<DMMComp>> proxies;
    proxies.reserve(kProxies);
    for (size_t i = 0; i < kProxies; ++i) {
        auto proxy = std::make_unique<DMMComp>(Morvek::RenID(1000000 + i));  // no entity behind it
        // The boxes lie around x = 500, far from the cube at 0, so a proxy that is really tested
        // must lose its overlap bits.
        proxy->mWorldBox = VintraMath::BoundingBox(VintraMath::Vec4(500.0f, 0.0f, 0.0f), VintraMath::Vec4(501.0f, 1.0f, 1.0f));
        // Setting the bits beforehand makes the outcome readable: cleared means the test reached
        // this proxy, still set means it did not.
        for (Morvek::DMMAxisSortNode& node : proxy->mSortNodes)
            node.flags |= Morvek::kDMMSortOverlapBits;
        Manager().mActiveProxies.insert(proxy.get());
        proxies.push_back(std::move(proxy));
    }
    constexpr size_t kGuard = 4096;
    // The buffer is longer than the size passed on, and its tail keeps the fill value 0xA5 unless
    // something writes past the end.
    std::vector<unsigned char> buffer(kBuffer + kGuard, 0xA5);
    Manager().UpdateProxyOverlaps(buffer.data(), kBuffer);
    EXPECT_TRUE(std::all_of(buffer.begin() + kBuffer, buffer.end(), [](unsigned char b) { return b == 0xA5; }))
        << "written past the buffer";
    size_t tested = 0;
    // Counts the leading run of proxies whose bits were cleared. From the first one that kept
    // them, all later ones must have kept theirs on both sort nodes.
    while (tested < kProxies && !(proxies[tested]->mSortNodes[0].flags & Morvek::kDMMSortOverlapBits))
        ++tested;
    // More than 10926 must have been tested, so a pass that gave up early or did nothing would
    // fail here.
    EXPECT_GT(tested, kProxies / 2) << "the proxies the buffer holds are tested";
    EXPECT_LT(tested, kProxies);
    for (size_t i = tested; i < kProxies; ++i)
        for (const Morvek::DMMAxisSortNode& node : proxies[i]->mSortNodes)
            ASSERT_EQ(node.flags & Morvek::kDMMSortOverlapBits, Morvek::kDMMSortOverlapBits) << "proxy " << i;
    // The manager's list holds plain pointers to proxies owned by this function, so it is emptied
    // before they are destroyed.
    Manager().mActiveProxies.clear();
}

} // namespace
