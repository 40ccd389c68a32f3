// The kit's reports on a pooled body: the event codes, the copy of the
// kit's values, and who hears an event.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "game/behaviours/BehaviorKit.h"
#include "physics/MorvekPhysicsObjects.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Block = BehaviorData::ParameterOverrideData;
using Feedback = BehaviorData::Feedback;

// The kit's side of a call: the name and values it writes before calling.
void Write(Feedback& feedback, const char* name, std::vector<ART::FeedbackValue> values)
{
    // Clearing the whole array and copying at most one byte less than its size keeps the name
    // terminated even when it is cut. The list of values must fit in m_values, since the loop
    // below copies as many as it is given.
    std::memset(feedback.m_name, 0, sizeof feedback.m_name);
    std::strncpy(feedback.m_name, name, sizeof feedback.m_name - 1);
    feedback.m_numValues = int32_t(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        feedback.m_values[i] = values[i];
}
// CopyData picks a value's bank by its type tag, so this maker and the three after it set the tag
// together with the member that goes with it.
ART::FeedbackValue Int(int32_t v)
{
    ART::FeedbackValue value{};
    value.type = ART::kFeedbackInt;
    value.value.i = v;
    return value;
}
ART::FeedbackValue Float(float v)
{
    ART::FeedbackValue value{};
    value.type = ART::kFeedbackFloat;
    value.value.f = v;
    return value;
}
ART::FeedbackValue Bool(bool v)
{
    ART::FeedbackValue value{};
    value.type = ART::kFeedbackBool;
    value.value.b = v;
    return value;
}
// Holds the bare pointer: what it points to must live until the feedback's values have been
// copied.
ART::FeedbackValue Object(void* v)
{
    ART::FeedbackValue value{};
    value.type = ART::kFeedbackObject;
    value.value.object = v;
    return value;
}

struct Heard {
    int code;
    std::string name;
};
// The log is held by reference, so several recorders can write into one list and the order between
// them can be read from it; the tag tells whose entry is whose.
struct Recorder : BehaviorFeedback {
    Recorder(std::vector<Heard>& log, const char* tag) : log(log), tag(tag) {}
    void OnBehaviorEvent(int index, BehaviorParams const& params, BehaviorContact const* contact) override
    {
        const char* text = nullptr;
        params.GetName(0, text);
        log.push_back({index, std::string(tag) + ":" + (text ? text : "")});
        EXPECT_EQ(contact, nullptr);
        // The event runs under the feedback lock: another thread cannot take it.
        std::atomic<bool> taken{true};
        // The try has to come from another thread, because this one is already inside the locked
        // call. If it does get the lock it gives it back at once, on the same thread.
        std::thread other([&] {
            taken = jov_mutex_trylock(&BehaviorKit::GetFeedbackLock());
            if (taken)
                jov_mutex_unlock(&BehaviorKit::GetFeedbackLock());
        });
        // Joined before the result is read and before the flag the thread refers to goes out of
        // scope.
        other.join();
        // One event heard with the lock free turns this false for good, so a single check after
        // many events covers them all.
        lockHeld = lockHeld && !taken;
    }
    std::vector<Heard>& log;
    const char* tag;
    bool lockHeld = true;
};

TEST(BehaviorFeedback, EventNamesAndTheirFirstFloatGiveTheCodes)
{
    struct Case {
        const char* name;
        std::vector<ART::FeedbackValue> values;
        int code;
    };
    // The same float means different things under different names: 3 gives code 3 for "Writhe" but
    // 0 for "Arm Reach Line". For "Break Fall" 3 and 3.5 both give 3 while 4 gives 0, so the
    // fraction is not what decides there. Code 0 is still reported to the listener.
    const Case cases[] = {
        {"Arm Reach Object", {Float(1)}, 1},
        {"Arm Reach Line", {Float(2)}, 2},
        {"Arm Reach Line", {Float(3)}, 0},
        {"Break Fall", {Float(3.5f)}, 3},
        {"Break Fall", {Float(3)}, 3},
        {"Break Fall", {Float(4)}, 0},
        {"Break Fall", {Float(2)}, 4},
        {"Break Fall", {Float(1)}, 5},
        {"Break Fall", {Float(0)}, 0},
        {"Protect Head", {Float(3)}, 3},
        {"Standing Electrocute", {Float(3)}, 3},
        {"Writhe", {Float(3)}, 3},
        {"Writhe", {Float(1)}, 0},
        {"Stagger", {}, 0},
        {"Stagger", {Int(4)}, 0},  // an int is not the first float
        {"Stagger", {Float(4)}, 6},
        {"Stagger", {Float(10)}, 7},
        {"Stagger", {Float(2)}, 8},
        {"Stagger", {Float(7)}, 9},
        {"Stagger", {Float(8)}, 10},
        {"Stagger", {Float(6)}, 11},
        {"Stagger", {Float(9)}, 12},
        {"Tumble", {Float(1)}, 14},
        {"Tumble", {Float(2)}, 3},
        {"Constrain Left Hand", {}, 15},
        {"constrain right hand", {Float(99)}, 16},  // names are compared by their folding CRC
        {"UnConstrain Left Hand", {}, 17},
        {"UnConstrain Right Hand", {}, 18},
        {"Hang Fall", {}, 19},
        {"Motion Transfer In", {}, 20},
        {"Motion Transfer Out", {}, 21},
        {"BlendFrameDone", {}, 22},
        {"Something Else", {Float(1)}, 0},
    };
    std::vector<Heard> log;
    Recorder listener(log, "a");
    BehaviorSklMgr manager;
    manager.AddFeedback(&listener);
    Feedback feedback;
    // The owner is the link from a report to its listeners: the event goes to those registered
    // with this manager.
    feedback.owner = &manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.values.empty() ? -1.0f : c.values[0].value.f));
        log.clear();
        Write(feedback, c.name, c.values);
        EXPECT_EQ(feedback.onBehaviourEvent(), -1);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].code, c.code);
        EXPECT_EQ(log[0].name, std::string("a:") + c.name);
    }
    // Nothing in the loop resets this flag, so it shows only that an event was raised at some
    // point.
    EXPECT_TRUE(feedback.eventRaised);
    EXPECT_TRUE(listener.lockHeld);
}

TEST(BehaviorFeedback, ValuesGoToTheirBanksInOrderAndObjectsByPosition)
{
    Feedback feedback;
    Block block;
    // int, float, int: ints 0 and 1, float 0.
    Write(feedback, "x", {Int(7), Float(0.5f), Int(-3)});
    // Each type is counted on its own: -3 is third in the list but second among the ints, so it is
    // read at int 1, and 0.5 is float 0 although it stands at position 1.
    feedback.CopyData(block);
    int32_t i0 = 0, i1 = 0, i2 = 0;
    float f0 = 0.0f, f1 = 0.0f;
    EXPECT_TRUE(block.GetParamC(0, i0));
    EXPECT_TRUE(block.GetParamC(1, i1));
    EXPECT_FALSE(block.GetParamC(2, i2));
    EXPECT_EQ(i0, 7);
    EXPECT_EQ(i1, -3);
    EXPECT_TRUE(block.GetParamA(0, f0));
    EXPECT_EQ(f0, 0.5f);
    EXPECT_FALSE(block.GetParamA(1, f1));

    // Position 1 is a part's rigid body, read as its physics entity; position
    // 2 a point, read as vector 0 with |scalar| over float 0.
    MorvekPhysicsEntity_Havok entity;
    hkpRigidBodyCinfo info;
    hkpShape* shape = new hkpBoxShape(hkVector4(0.1f, 0.1f, 0.1f), 0.0f);
    info.m_shape = shape;
    auto* body = new hkpRigidBody(info);
    // The body holds its own reference to the shape by now, so the maker's is given up; dropped
    // any earlier, it would have destroyed the shape.
    shape->removeReference();
    entity.SetRigidBody(body);  // takes the reference
    ART::FeedbackPoint point{{1.0f, 2.0f, 3.0f}, -6.5f};
    // Float(2.0f) and the point's scalar both aim at float 0, and the point wins: -6.5 is read
    // back as 6.5. The bool at position 3 is still flag 0, as flags are counted by type and only
    // objects go by position.
    Write(feedback, "y", {Float(2.0f), Object(body), Object(&point), Bool(true), Object(&point)});
    feedback.CopyData(block);
    MorvekPhysicsEntity_Base* e = nullptr;
    EXPECT_TRUE(block.GetPointerC(0, e));
    EXPECT_EQ(e, &entity);
    float v[3] = {};
    EXPECT_TRUE(block.GetVector(0, v));
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_TRUE(block.GetParamA(0, f0));
    EXPECT_EQ(f0, 6.5f);
    bool b = false;
    EXPECT_TRUE(block.GetFlagParam(0, b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(block.GetPointerC(1, e));  // objects past position 2 are not read

    // A count the kit never writes is held to the list.
    Write(feedback, "z", {});
    feedback.m_numValues = 1000;
    // No expectation follows because the call is the check: it has to come back without walking
    // through 1000 values.
    feedback.CopyData(block);
}

TEST(BehaviorFeedback, AFreeBodysEventReachesNobodyAndLeavesItsBlock)
{
    std::vector<Heard> log;
    Recorder listener(log, "a");
    BehaviorSklMgr manager;
    manager.AddFeedback(&listener);
    // The owner is left unset, so the listener registered above cannot be reached from this
    // feedback.
    Feedback feedback;
    Write(feedback, "Writhe", {Float(3)});
    EXPECT_EQ(feedback.onBehaviourEvent(), -1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(feedback.eventRaised);
    float f = 0.0f;
    // The 3 written above never got into the event block: without an owner the values are not
    // copied either.
    EXPECT_FALSE(feedback.event.GetParamA(0, f));
}

TEST(BehaviorFeedback, ListenersHearInTheOrderTheyRegistered)
{
    std::vector<Heard> log;
    Recorder first(log, "first"), second(log, "second"), third(log, "third");
    BehaviorSklMgr manager;
    // The order of registering differs from the order the recorders were made in, so the log can
    // only match if the manager keeps the former.
    manager.AddFeedback(&second);
    manager.AddFeedback(&first);
    manager.AddFeedback(&third);
    // The repeat must not move the listener either: placed again at the end, "second" would be
    // heard last instead of first.
    manager.AddFeedback(&second);  // once only
    Feedback feedback;
    feedback.owner = &manager;
    Write(feedback, "Hang Fall", {});
    feedback.onBehaviourEvent();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "second:Hang Fall");
    EXPECT_EQ(log[1].name, "first:Hang Fall");
    EXPECT_EQ(log[2].name, "third:Hang Fall");
}

// Requests, successes, failures and finishes keep their own block with the
// behaviour's name and tell nobody.
TEST(BehaviorFeedback, TheOtherReportsKeepTheirOwnBlocks)
{
    std::vector<Heard> log;
    Recorder listener(log, "a");
    BehaviorSklMgr manager;
    manager.AddFeedback(&listener);
    Feedback feedback;
    feedback.owner = &manager;
    // Member pointers tie each report to its own flag and block, so one loop puts all four through
    // the same checks.
    struct Case {
        int (Feedback::*call)();
        bool Feedback::*status;
        Block Feedback::*block;
        const char* name;
    } const cases[] = {
        {&Feedback::onBehaviourRequest, &Feedback::requested, &Feedback::request, "asked"},
        {&Feedback::onBehaviourSuccess, &Feedback::succeeded, &Feedback::success, "won"},
        {&Feedback::onBehaviourFailure, &Feedback::failed, &Feedback::failure, "lost"},
        {&Feedback::onBehaviourFinish, &Feedback::finished, &Feedback::finish, "done"},
    };
    // Goes up by one a row, 1 for the request to 4 for the finish, so a value read back tells
    // which report wrote it.
    float value = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(feedback, c.name, {Float(value)});
        // Still false although earlier rows have reported, so no report sets another's flag.
        EXPECT_FALSE(feedback.*c.status);
        EXPECT_EQ((feedback.*c.call)(), -1);
        EXPECT_TRUE(feedback.*c.status);
        const char* text = nullptr;
        ASSERT_TRUE((feedback.*c.block).GetName(0, text));
        EXPECT_STREQ(text, c.name);
        float f = 0.0f;
        EXPECT_TRUE((feedback.*c.block).GetParamA(0, f));
        EXPECT_EQ(f, value);
        value += 1.0f;
    }
    // Each block holds its own report.
    float f = 0.0f;
    // The request was the first row, so it must still hold 1; had the later reports shared its
    // block, it would hold 4.
    feedback.request.GetParamA(0, f);
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(log.empty());
}

} // namespace
