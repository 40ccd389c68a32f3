/*
 * Runs kernel updates over a small tree and checks what the scene graph makes of them: the local
 * times of clocks, the list of active elements and the events raised by attribute sets. A test
 * queues its events first and then calls Update with an absolute time in milliseconds; the events
 * take effect within that update, so results are read right after it. Elements need a path to the
 * root set by the fixture to be reached by an update. The context, the presentation and the root
 * are shared by all helpers.
 */
#include "ui_runtime/kernel/SceneGraphContext.h"
#include "ui_runtime/kernel/tests/KernelFixture.h"

#include <algorithm>

namespace {

using namespace Kivra;
using Strings = std::vector<std::string>;

class UiSceneGraph : public KivraTest::KernelTest {
public:
    // The presentation already exists here, because member initializers run before the constructor
    // body.
    UiSceneGraph()
    {
        root = Make("scene");
        p->SetRootElement(root->GetElementID());
    }
    CElement* Make(const char* kind, CElement* parent = nullptr)
    {
        CElement* element = p->CreateElement(kind, nullptr);
        if (parent)
            p->SetParent(element->GetElementID(), parent->GetElementID());
        return element;
    }
    void Update(int32_t time)
    {
        // The kernel takes a list ended by null, so this updates only the one presentation.
        CPresentation* const list[] = {p, nullptr};
        kernel.Update(time, list);
    }
    void Queue(CElement* target, const char* name)
    {
        const ElementRef ref = Event(target->GetElementID(), name);
        kernel.QueueEvent(&ref);
    }
    // Queues a change of the named attribute. The event is returned so that the caller can still
    // add param2, the new value, which works because nothing is handled before the next Update.
    // With a null target the event is added to the presentation directly, and the caller supplies
    // the targets as a list.
    CElement* QueueSet(CElement* target, const char* name, const char* attribute)
    {
        CElement* event = kernel.CreateEvent(target ? target->GetElementID() : kNoElement, name, nullptr, -1);
        event->SetStringAttribute(Slot::Event::param1, attribute);
        const ElementRef ref = event->GetElementID();
        if (target) {
            kernel.QueueEvent(&ref);
        } else {
            SetTargetId(*event, kNoElement);
            p->AddEvent(ref);
        }
        return event;
    }
    static int32_t TimeOf(const CElement* clock)
    {
        // No test expects -999, so a clock without a stored time fails instead of passing as 0.
        int32_t time = -999;
        clock->ReadInt32Attribute(Slot::TimeContext::time, time, true);
        return time;
    }
    bool Listed(const CElement* element) const
    {
        const CSceneGraph& graph = p->GetSceneGraph();
        const ElementRef* list = graph.GetActiveList();
        // The search is bounded by the active count, so entries behind it are not considered.
        return std::find(list, list + graph.GetActiveCount(), element->GetElementID()) != list + graph.GetActiveCount();
    }

    CSceneGraphContext context{&kernel};
    CPresentation* p = kernel.CreatePresentation("scene graph");
    CElement* root = nullptr;
};

// Each step: the clock event queued before the update at that time, and the
// component's local time after it.
struct Step {
    const char* event;   // null for none; "goto" sends "gototime" 1.5 s
    int32_t updateTime;
    int32_t localTime;
};

TEST_F(UiSceneGraph, ClocksStartPauseResumeAndJumpAtTheirUpdates)
{
    struct Scenario {
        const char* what;
        bool startsPaused;
        int32_t offset;
        std::vector<Step> steps;
    };
    // In the second scenario the pause at 1000 keeps 700, the time last shown, and not 1000. Play
    // at 2000 continues from there, so the update at 2300 shows 700 + 300 = 1000. In the third,
    // 1.5 s shows as 1500 at update 200 and 1600 at 300.
    const Scenario scenarios[] = {
        {"initial play state 1 shows the offset once, then 0 until play", true, 250,
         {{nullptr, 100, 250}, {nullptr, 400, 0}, {nullptr, 900, 0}, {"play", 1000, 0}, {nullptr, 1300, 300}}},
        {"pause and play 500 ms later resume at the paused time", false, 0,
         {{nullptr, 0, 0}, {nullptr, 700, 700}, {"pause", 1000, 700}, {nullptr, 1500, 700}, {"play", 2000, 700},
          {nullptr, 2300, 1000}}},
        {"gototime while running jumps at the next update", false, 0,
         {{nullptr, 0, 0}, {"goto", 200, 1500}, {nullptr, 300, 1600}}},
        {"gototime while paused moves the pause time and stays paused", false, 0,
         {{nullptr, 0, 0}, {nullptr, 100, 100}, {"pause", 150, 100}, {"goto", 200, 1500}, {nullptr, 900, 1500},
          {"play", 1000, 1500}, {nullptr, 1100, 1600}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        // The update times start over in each scenario, so each gets its own clock, and deleting
        // it afterwards keeps it out of the next one's updates.
        CElement* clock = Make("component", root);
        if (s.startsPaused)
            clock->SetInt32Attribute(Slot::TimeContext::initialplaystate, 1);
        if (s.offset)
            clock->SetInt32Attribute(Slot::TimeContext::offset, s.offset);
        for (const Step& step : s.steps) {
            if (step.event && std::string(step.event) == "goto") {
                CElement* jump = kernel.CreateEvent(clock->GetElementID(), "gototime", nullptr, -1);
                jump->SetFloatAttribute(Slot::Event::time, 1.5f);
                const ElementRef ref = jump->GetElementID();
                kernel.QueueEvent(&ref);
            } else if (step.event) {
                Queue(clock, step.event);
            }
            Update(step.updateTime);
            EXPECT_EQ(TimeOf(clock), step.localTime) << "at " << step.updateTime;
        }
        // The scenarios all end with a running clock: those that were paused have had their play
        // event.
        EXPECT_EQ(IsPaused(*clock), false);
        kernel.GetElementHub().DeleteElement(clock);
    }
}

TEST_F(UiSceneGraph, LoopingModesFoldTheTimeByTheirLoopLength)
{
    struct Case {
        int32_t mode;   // -1: unset
        int32_t time;
        int32_t expected;
    };
    // With a loop of 1000, mode 1 or none wraps: 2500 gives 500. Mode 2 runs back and forth: 1200
    // gives 2000 - 1200 = 800, and 2200 is going forward again at 200. Mode 3 goes there and back
    // once, then stays at 0 from 2000 on. Mode 0 clamps to the range 0 to 1000, so 1700 gives 1000
    // and -300 gives 0.
    const Case cases[] = {
        {1, 2500, 500}, {-1, 2500, 500}, {2, 2200, 200}, {2, 1200, 800}, {3, 1200, 800}, {3, 2000, 0},
        {3, 2700, 0}, {0, 500, 500}, {0, 1000, 1000}, {0, 1700, 1000}, {0, -300, 0},
    };
    for (const Case& c : cases) {
        // The time is computed directly from the attributes, so the clock needs neither a parent
        // nor an update.
        CElement* clock = Make("component");
        clock->SetInt32Attribute(Slot::TimeContext::looptime, 1000);
        if (c.mode >= 0)
            clock->SetInt32Attribute(Slot::TimeContext::playmode, c.mode);
        EXPECT_EQ(ComputeLocalTime(*clock, c.time), c.expected) << "mode " << c.mode << " at " << c.time;
    }
}

TEST_F(UiSceneGraph, ATimeWindowIncludesBothEndsAndAReturningClockRestartsAtZero)
{
    CElement* node = Make("node", root);
    node->SetInt32Attribute(Slot::Asset::timeoffset, 1000);
    node->SetInt32Attribute(Slot::Asset::duration, 500);
    CElement* clock = Make("component", root);
    clock->SetInt32Attribute(Slot::Asset::timeoffset, 1000);
    clock->SetInt32Attribute(Slot::Asset::duration, 500);
    // This element has no window of its own and has to follow its parent's.
    CElement* below = Make("node", node);

    // An offset of 1000 and a duration of 500 cover 1000 to 1500, with both ends inside; one
    // millisecond to either side is out.
    const std::pair<int32_t, bool> window[] = {{999, false}, {1000, true}, {1250, true}, {1500, true}, {1501, false}};
    for (const auto& [time, inside] : window) {
        Update(time);
        EXPECT_EQ(Listed(node), inside) << time;
        EXPECT_EQ(Listed(below), inside) << time;
        EXPECT_EQ(CacheGActive(*below), inside) << time;
    }
    EXPECT_TRUE(Listed(root));

    Update(1200);   // back inside: the clock restarts
    // The restarted clock counts from this update, not from the one at 1200: at 1450 it shows 1450
    // - 1300 = 150.
    Update(1300);
    EXPECT_EQ(TimeOf(clock), 0);
    Update(1450);
    EXPECT_EQ(TimeOf(clock), 150);

    root->SetBoolAttribute(Slot::Element::active, false);
    Update(1460);
    EXPECT_EQ(p->GetSceneGraph().GetActiveCount(), 0u);
    // An empty list still holds its end marker, so a reader that stops at kNoElement needs no
    // count.
    EXPECT_EQ(p->GetSceneGraph().GetActiveList()[0], kNoElement);
}

// The "set" changes "slide", the "onslidechange" it raises runs in the same
// update after it and restarts the component's clock before "onUpdate".
TEST_F(UiSceneGraph, ASetOfTheSlideRestartsTheComponentClockInTheSameUpdate)
{
    CElement* component = Make("component", root);
    component->SetInt32Attribute(Slot::Component::slide, 1);
    // Registered for no particular element, the listener hears the event although it is aimed at
    // the component.
    Listen(p, kNoElement, "onslidechange", "heard", 0x40000000);
    Update(0);
    Update(500);
    ASSERT_EQ(TimeOf(component), 500);

    QueueSet(component, "set", "slide")->SetInt32Attribute(Slot::Event::param2, 2);
    Update(800);
    EXPECT_EQ(*component->GetInt32Attribute(Slot::Component::slide, nullptr, true), 2);
    // Without the restart the clock would show 800 here. The next update, 100 ms later, confirms
    // that it counts from this one.
    EXPECT_EQ(TimeOf(component), 0);
    // A single entry means that writing the slide directly at the start raised no event; the
    // queued "set" did.
    EXPECT_EQ(seen, (Strings{"heard:onslidechange"}));
    Update(900);
    EXPECT_EQ(TimeOf(component), 100);
}

TEST_F(UiSceneGraph, ActivatingParentsRaisesOneEventPerComponentBelowThem)
{
    CElement* first = Make("group", root);
    CElement* second = Make("group", root);
    CElement* a = Make("component", first);
    CElement* b = Make("component", second);
    CElement* c = Make("component", b);
    Make("scene", second);   // a clock, but not a component
    for (CElement* component : {a, b, c})
        component->SetStringAttribute(Slot::Asset::name, component == a ? "a" : component == b ? "b" : "c");
    // A lambda without captures can become a plain function pointer, which the unary plus below
    // does. The fixture therefore travels through the integer user value and is cast back here.
    auto note = [](CElement& event, uintptr_t user, int32_t) {
        UiSceneGraph* self = reinterpret_cast<UiSceneGraph*>(user);
        const CElement* target = self->Resolve(GetTargetId(event));
        self->seen.push_back(target->GetStringAttribute(Slot::Asset::name, nullptr, true)->c_str());
        return true;
    };
    CHandleEventTriggers activated{+note, reinterpret_cast<uintptr_t>(this), 0};
    p->GetEventRegistrar().RegisterHandler(kNoElement, "oncomponentactivate", &activated, 0);

    // The batch has no target of its own; its list names both parents, and the value in param2
    // applies to each.
    CElement* batch = QueueSet(nullptr, "setbatch", "active");
    batch->SetBoolAttribute(Slot::Event::param2, true);
    const ElementRef parents[] = {first->GetElementID(), second->GetElementID()};
    batch->SetElementRefArrayAttribute(Slot::Event::targetidlist, parents, 2);
    first->SetBoolAttribute(Slot::Element::active, false);
    Update(0);
    // The events come in the order of the parent list, and c is reported although it lies below
    // another component. The second group was never switched off, so setting it to true raises
    // events even without a change.
    EXPECT_EQ(seen, (Strings{"a", "b", "c"}));
    EXPECT_TRUE(*first->GetBoolAttribute(Slot::Element::active, nullptr, true));

    // The first round's names have to go, or they would be compared again below.
    seen.clear();
    QueueSet(second, "set", "active")->SetBoolAttribute(Slot::Event::param2, true);
    QueueSet(first, "set", "active")->SetBoolAttribute(Slot::Event::param2, false);   // false raises nothing
    Update(10);
    EXPECT_EQ(seen, (Strings{"b", "c"}));
    EXPECT_FALSE(*first->GetBoolAttribute(Slot::Element::active, nullptr, true));
}

TEST_F(UiSceneGraph, TheContextMarksEachPresentationAndFollowsTheCurrentOne)
{
    // The context was built before the presentation, so its data are already attached.
    EXPECT_NE(p->FindData(CSceneGraphContextData::kType), nullptr);
    CPresentation* other = kernel.CreatePresentation("other");
    kernel.PushPresentation(other);
    EXPECT_EQ(context.GetCurrentPresentation(), other);
    EXPECT_EQ(context.GetCurrentData(), other->FindData(CSceneGraphContextData::kType));
    kernel.PushPresentation(p);
    // Popping the second push brings back the presentation below it on the stack.
    kernel.PopPresentation();
    EXPECT_EQ(context.GetCurrentPresentation(), other);
    kernel.DestroyPresentation(other);
    // Destroying the current presentation leaves the context with none; it must not keep a pointer
    // to the deleted one.
    EXPECT_EQ(context.GetCurrentPresentation(), nullptr);
}

} // namespace
