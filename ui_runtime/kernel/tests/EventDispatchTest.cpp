/*
 * Checks the way of an event from queue to handlers: the order of handlers, the processing phases,
 * deletion after the run, nested firing and observers. Events reach a presentation through its own
 * queue, through the kernel's global list or by immediate dispatch. Phase 0 steps see an event
 * first, phase 1 calls the registered handlers, and phase 2 receives what no handler claimed.
 * Listeners made with Listen append "label:event name" to seen, so most tests compare that list. A
 * kernel update also raises onUpdate, which appears last in the expected lists.
 */
#include "ui_runtime/kernel/tests/KernelFixture.h"

namespace {

using namespace Kivra;
using Strings = std::vector<std::string>;

class UiEventDispatch : public KivraTest::KernelTest {
public:
    // Member initialisers run in declaration order after the base class is built, so the kernel
    // exists before p, and p before e.
    CPresentation* p = kernel.CreatePresentation("dispatch");
    ElementRef e = p->CreateElement("node", nullptr)->GetElementID();

    // Processes a single event without a kernel update, so no onUpdate mixes into the list. The
    // presentation is the current one just for the length of the call.
    void RunNow(ElementRef event)
    {
        kernel.PushPresentation(p);
        p->ProcessEvents(nullptr, event, false);
        kernel.PopPresentation();
    }
};

TEST_F(UiEventDispatch, HandlersRunByTargetThenNameThenPriorityInRegistrationOrder)
{
    // Registered first and with the lowest priority, yet expected last: a handler for all names
    // runs after those for the exact name, and priority orders handlers within one such group.
    Listen(p, kNoElement, "*", "any", -100);
    Listen(p, kNoElement, "click", "later", 7);
    Listen(p, kNoElement, "click", "again", 7);
    Listen(p, kNoElement, "click", "first", 3);
    Listen(p, e, "*", "E any");
    Listen(p, e, "click", "E click", 50);
    Listen(p, kNoElement, "other", "other");

    RunNow(Event(e, "click"));
    // Handlers of the target come first, then those for all targets. Among the exact names the
    // lower number wins, 3 before 7, and the two at 7 keep their order of registration.
    EXPECT_EQ(seen, (Strings{"E click:click", "E any:click", "first:click", "later:click", "again:click", "any:click"}));

    seen.clear();
    RunNow(Event(kNoElement, "click"));   // untargeted: only the handlers of every target
    EXPECT_EQ(seen, (Strings{"first:click", "later:click", "again:click", "any:click"}));

    seen.clear();
    // recorders[1] belongs to the second Listen call, "later". "again" has the same name and
    // priority but stays, since the handler object tells them apart.
    p->GetEventRegistrar().UnregisterHandler(kNoElement, "click", &recorders[1]->record, 0);
    RunNow(Event(kNoElement, "click"));
    EXPECT_EQ(seen, (Strings{"first:click", "again:click", "any:click"}));
}

// Phase 2 sees exactly what no phase-1 step handled; an event reference
// stands for the events it lists and is never dispatched itself.
TEST_F(UiEventDispatch, PhaseTwoSeesOnlyUnhandledEventsAndReferencesDispatchTheirEvents)
{
    // The last argument is what the listener returns: true marks the event as handled and keeps it
    // from phase 2, false lets it through.
    Listen(p, kNoElement, "handled", "h", 0x3FFFFFFF, true);
    Listen(p, kNoElement, "ignored", "i", 0x3FFFFFFF, false);
    Listen(p, kNoElement, "eventref", "ref");
    // Collects names into the list passed as the user value. It captures nothing, which is why it
    // can be turned into a plain function pointer below.
    auto phase2 = [](CElement& event, uintptr_t user) {
        reinterpret_cast<Strings*>(user)->push_back(GetEventName(event));
        return false;
    };
    Strings leftOver;
    CEventProcessorTriggers late{+phase2, reinterpret_cast<uintptr_t>(&leftOver), 0};
    p->GetEventProcessor().AddProcessorTrigger(2, &late);

    const ElementRef referenced[] = {Event(kNoElement, "handled"), Event(kNoElement, "ignored")};
    CElement* reference = kernel.GetElementHub().CreateElement(Attr::Kind::EventRef, nullptr, p->GetID());
    SetEventName(*reference, "eventref");
    reference->SetElementRefArrayAttribute(Slot::EventRef::referenceeventarray, referenced, 2);
    const ElementRef referenceRef = reference->GetElementID();
    // The reference is queued first, so its two events run before the two queued directly.
    p->AddEvent(referenceRef);
    p->AddEvent(Event(kNoElement, "ignored"));
    p->AddEvent(Event(kNoElement, "handled"));
    kernel.Update(0, nullptr);

    // The first two entries come from the reference and the last two from the queue. "ref" never
    // appears, although a listener for that name is registered.
    EXPECT_EQ(seen, (Strings{"h:handled", "i:ignored", "i:ignored", "h:handled"}));
    // One "ignored" comes through the reference and one directly. onUpdate joins them because no
    // listener here handles it.
    EXPECT_EQ(leftOver, (Strings{"ignored", "ignored", "onUpdate"}));
    EXPECT_FALSE(Resolve(referenceRef));   // run and deleted
    // The trigger is a local registered by address, so it is taken out before it goes out of
    // scope.
    p->GetEventProcessor().RemoveProcessorTrigger(2, &late);
}

// A phase-0 step's event joins the run it was raised in; a phase-1 handler's waits for the next.
TEST_F(UiEventDispatch, PhaseZeroEventsRunInTheSameUpdateAndPhaseOneEventsInTheNext)
{
    struct Raiser {
        UiEventDispatch* test;
        static bool InPhase0(CElement& event, uintptr_t user)
        {
            // The callbacks are static, so the object travels in the user value and is cast back
            // here.
            Raiser* self = reinterpret_cast<Raiser*>(user);
            // Reacting to "start" alone matters: phase 0 also sees the event raised here, and
            // answering each one would go on without end.
            if (std::string(GetEventName(event)) == "start")
                self->test->p->AddEvent(self->test->Event(kNoElement, "from phase 0"));
            return false;
        }
        static bool InPhase1(CElement& event, uintptr_t user, int32_t)
        {
            Raiser* self = reinterpret_cast<Raiser*>(user);
            self->test->seen.push_back(std::string("handled:") + GetEventName(event));
            if (std::string(GetEventName(event)) == "start")
                self->test->p->AddEvent(self->test->Event(kNoElement, "from phase 1"));
            return true;
        }
    } raiser{this};
    CEventProcessorTriggers early{&Raiser::InPhase0, reinterpret_cast<uintptr_t>(&raiser), 0};
    CHandleEventTriggers handler{&Raiser::InPhase1, reinterpret_cast<uintptr_t>(&raiser), 0};
    p->GetEventProcessor().AddProcessorTrigger(0, &early);
    p->GetEventRegistrar().RegisterHandlerForAll(kNoElement, &handler, 0);

    p->AddEvent(Event(kNoElement, "start"));
    kernel.Update(0, nullptr);
    // "from phase 0" was added while "start" was being prepared and still runs in this update.
    // "from phase 1" is already queued but does not appear until the next one.
    EXPECT_EQ(seen, (Strings{"handled:start", "handled:from phase 0", "handled:onUpdate"}));
    seen.clear();
    kernel.Update(0, nullptr);
    EXPECT_EQ(seen, (Strings{"handled:from phase 1", "handled:onUpdate"}));
    p->GetEventProcessor().RemoveProcessorTrigger(0, &early);
}

TEST_F(UiEventDispatch, EventsByNameAreGlobalAndSetTheirClassOnlyWhenGiven)
{
    Listen(p, kNoElement, "*", "any");
    kernel.FireEventByName("onScreenReady", "UIContract");
    kernel.FireEventByName("plain", nullptr);
    // Firing by name just queues the events until the next update. This is an ASSERT because the
    // lines below index the list.
    ASSERT_EQ(kernel.GetGlobalEvents().size(), 2u);
    const CElement* withClass = Resolve(kernel.GetGlobalEvents()[0]);
    const CElement* without = Resolve(kernel.GetGlobalEvents()[1]);
    EXPECT_TRUE(IsGlobalEvent(*withClass));
    EXPECT_EQ(*withClass->GetStringAttribute(Slot::Event::class_, nullptr, true), "UIContract");
    EXPECT_FALSE(without->HasAttribute(Slot::Event::class_, true));
    EXPECT_EQ(GetTargetId(*without), kNoElement);
    // A global event belongs to no presentation, which is stored as -1.
    EXPECT_EQ(without->GetPresentationId(), -1);

    // Handles are kept because the update deletes both events, after which the two pointers must
    // not be used.
    const ElementRef refs[] = {withClass->GetElementID(), without->GetElementID()};
    kernel.Update(0, nullptr);
    // The presentation's listener hears global events too, in the order they were fired.
    EXPECT_EQ(seen, (Strings{"any:onScreenReady", "any:plain", "any:onUpdate"}));
    EXPECT_FALSE(Resolve(refs[0]));
    EXPECT_FALSE(Resolve(refs[1]));
}

TEST_F(UiEventDispatch, AnEventThatIsNotAutoDeletedSurvivesItsRunAndFiresAgain)
{
    Listen(p, kNoElement, "*", "any");
    const ElementRef kept = Event(kNoElement, "kept", p->GetID());
    // Events delete themselves after a run by default, so "kept" has to be switched off, while
    // "once" is left as it is.
    SetAutoDelete(*Resolve(kept), false);
    const ElementRef once = Event(kNoElement, "once", p->GetID());
    // DispatchEvent runs the event at once, so no update is needed between the calls, and "kept"
    // can go through it twice.
    kernel.DispatchEvent(&kept);
    kernel.DispatchEvent(&once);
    kernel.DispatchEvent(&kept);
    EXPECT_EQ(seen, (Strings{"any:kept", "any:once", "any:kept"}));
    EXPECT_TRUE(Resolve(kept));
    EXPECT_FALSE(Resolve(once));
    SetAutoDelete(*Resolve(kept), true);
    // Switching back to the default removes the attribute instead of storing true: an absent value
    // already means that the event is deleted after its run.
    EXPECT_FALSE(Resolve(kept)->HasAttribute(Slot::Event::autodelete, true));
}

// A handler may fire an event at once; the outer dispatch still calls the
// rest of its own handlers, and a handler that deletes its event ends it.
TEST_F(UiEventDispatch, AHandlerFiringOrDeletingEventsLeavesTheOuterDispatchSound)
{
    // One handler serves three names: it fires "inner" from inside "outer", deletes "doomed" while
    // that is being dispatched, and does nothing more for "inner", which ends the nesting after
    // one level.
    struct Nested {
        UiEventDispatch* test;
        static bool Fire(CElement& event, uintptr_t user, int32_t)
        {
            Nested* self = reinterpret_cast<Nested*>(user);
            if (std::string(GetEventName(event)) == "outer")
                self->test->kernel.FireEvent(nullptr, "inner", self->test->p);
            else if (std::string(GetEventName(event)) == "doomed") {
                // The handle is copied into a local first, because the event it came from is gone
                // once the delete returns.
                const ElementRef ref = event.GetElementID();
                self->test->kernel.DeleteEvent(&ref);
            }
            return true;
        }
    } nested{this};
    CHandleEventTriggers firing{&Nested::Fire, reinterpret_cast<uintptr_t>(&nested), 0};
    for (const char* name : {"outer", "inner", "doomed"})
        p->GetEventRegistrar().RegisterHandler(kNoElement, name, &firing, 0);
    // These two recorders come after the firing handler, so they show whether the rest of the list
    // is still called.
    Listen(p, kNoElement, "outer", "after", 10);
    Listen(p, kNoElement, "doomed", "never", 10);

    kernel.FireEvent(nullptr, "outer", p);
    kernel.FireEvent(nullptr, "doomed", p);
    // "after" ran although another event was dispatched in the middle of its own. "never" is
    // missing because its event no longer existed when its turn came.
    EXPECT_EQ(seen, (Strings{"after:outer"}));
}

} // namespace

namespace {

using namespace Kivra;

// An observer hears each event after its handlers, with the listeners that were called.
class UiEventObservers : public KivraTest::KernelTest, public CEventDispatch::IEvents {
public:
    void OnEventDispatched(CElement& event, const CEventRegistrar::TListenerList& listeners) override
    {
        // Notes how many handler calls have been recorded so far, which proves that the handlers
        // ran before the observer did.
        heard.push_back(std::string(GetEventName(event)) + " after " + std::to_string(seen.size()) + " with " +
                        std::to_string(listeners.size()));
    }
    std::vector<std::string> heard;
};

TEST_F(UiEventObservers, AnObserverHearsEveryDispatchedEventAfterItsHandlers)
{
    CPresentation* p = kernel.CreatePresentation("observed");
    Listen(p, kNoElement, "click", "a");
    Listen(p, kNoElement, "*", "b");
    p->GetEventDispatch().AddObserver(this);
    kernel.FireEvent(nullptr, "click", p);
    kernel.FireEvent(nullptr, "hover", p);
    p->GetEventDispatch().RemoveObserver(this);
    kernel.FireEvent(nullptr, "click", p);
    // The click reaches both listeners, so seen holds 2. The hover reaches just the wildcard,
    // bringing it to 3 with one listener. The last click comes after the observer was removed and
    // leaves no entry.
    EXPECT_EQ(heard, (std::vector<std::string>{"click after 2 with 2", "hover after 3 with 1"}));
}

} // namespace
