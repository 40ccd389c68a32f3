// The render adapter, the logic context and the contract context over a
// kernel of the test's own.
#include "ui_runtime/kernel/tests/KernelFixture.h"

#include "ui_runtime/kernel/ContractContext.h"
#include "ui_runtime/kernel/LogicContext.h"
#include "ui_runtime/kernel/RenderAdapter.h"

#include <memory>

namespace {

using namespace Kivra;
using Strings = std::vector<std::string>;

// Records what the kernel tells it as "begin", "present:<name>", "end", "deleted:<kind>".
class CRecordingAdapter : public CRenderAdapter {
public:
    // The address of the log is passed as the render context, which gives the case a known pointer
    // to compare. The log is held by reference and has to outlive the adapter.
    CRecordingAdapter(CKernel* kernel, Strings& log) : CRenderAdapter(kernel, &log), mLog(log) {}
    // The begin and end of a pass belong to no single presentation, so p must be null; a question
    // mark in the log shows otherwise.
    void OnRenderBegin(CPresentation* p) override { mLog.push_back(p ? "begin?" : "begin"); }
    void OnRenderPresentation(CPresentation* p) override { mLog.push_back(std::string("present:") + p->GetName()); }
    void OnRenderEnd(CPresentation* p) override { mLog.push_back(p ? "end?" : "end"); }
    void OnElementDeleted(CElement& e) override { mLog.push_back(std::string("deleted:") + e.GetKind()->name); }

private:
    Strings& mLog;
};

using UiRenderAdapter = KivraTest::KernelTest;

TEST_F(UiRenderAdapter, EachPassIsOneBeginAPresentationEachInOrderAndOneEnd)
{
    Strings log;
    auto adapter = std::make_unique<CRecordingAdapter>(&kernel, log);
    EXPECT_EQ(adapter->GetRenderContext(), &log);
    // Created in one order and listed in the other, so the log shows that rendering follows the
    // list and not the order of creation.
    CPresentation* list[] = {kernel.CreatePresentation("second"), kernel.CreatePresentation("first"), nullptr};
    std::swap(list[0], list[1]);
    kernel.Render(list);
    kernel.Render(list);
    EXPECT_EQ(log, (Strings{"begin", "present:first", "present:second", "end", "begin", "present:first", "present:second", "end"}));

    log.clear();
    CElementHub& hub = kernel.GetElementHub();
    for (const char* kind : {"imagebuffer", "image", "modelbuffer", "buffer"})
        hub.DeleteElement(list[0]->CreateElement(kind, nullptr));
    EXPECT_EQ(log, (Strings{"deleted:imagebuffer", "deleted:modelbuffer"}));

    // Destroying the adapter must detach it from the kernel; otherwise the Render and the deletion
    // below would call a dead object.
    adapter.reset();
    log.clear();
    kernel.Render(list);
    hub.DeleteElement(list[0]->CreateElement("imagebuffer", nullptr));
    EXPECT_TRUE(log.empty());
}

// Sets up two nodes as targets, with helpers to build logic events and the events that trigger
// them. A case runs an event and then reads seen, where each result that fires is logged under the
// result tag with its name.
class UiLogicContext : public KivraTest::KernelTest {
public:
    UiLogicContext() : p(kernel.CreatePresentation("logic"))
    {
        a = p->CreateElement("node", nullptr)->GetElementID();
        b = p->CreateElement("node", nullptr)->GetElementID();
    }
    // A result event kept by its logic event across runs.
    ElementRef Result(const char* name)
    {
        CElement* event = kernel.CreateEvent(a, name, nullptr, p->GetID());
        SetAutoDelete(*event, false);
        // The result is addressed to a, so the listener has to be on a as well, whichever node
        // triggers it.
        Listen(p, a, name, "result");
        return event->GetElementID();
    }
    // Fills a map first and creates the element from it, so that its attributes are there from the
    // start. Results fire in the order of the list; kNoElement as the active element sets no
    // condition.
    ElementRef Logic(ElementRef target, const char* name, const char* param1, int32_t param2, std::vector<ElementRef> results,
                     ElementRef activeElement = kNoElement)
    {
        CAttributeMapLogicEvent map(&kernel.GetElementHub().GetVariantHeap());
        map.Set<ElementRef>(Slot::Event::targetid, target);
        map.Set(Slot::Event::name, name);
        map.Set(Slot::Event::param1, param1);
        map.Set<int32_t>(Slot::Event::param2, param2);
        map.Set<ElementRef>(Slot::Event::activeelementid, activeElement);
        map.SetArray<ElementRef>(Slot::LogicEvent::resultslist, results.data(), uint32_t(results.size()));
        return p->CreateElementWithMap("logicevent", map)->GetElementID();
    }
    // Builds the event without queueing it, so it can be given to Run or placed in a reference.
    ElementRef Click(ElementRef target, const char* param1, int32_t param2, const char* name = "click")
    {
        CElement* event = kernel.CreateEvent(target, name, nullptr, p->GetID());
        event->SetStringAttribute(Slot::Event::param1, param1);
        event->SetInt32Attribute(Slot::Event::param2, param2);
        return event->GetElementID();
    }
    void Run(ElementRef event)
    {
        p->AddEvent(event);
        CPresentation* list[] = {p, nullptr};
        // Each run moves time on by 10, and the results the event causes are delivered within this
        // same update.
        kernel.Update(time += 10, list);
    }

    CLogicContext context{&kernel};
    CPresentation* p;
    ElementRef a, b;
    int32_t time = 0;
};

TEST_F(UiLogicContext, ALogicEventFiresOnlyForItsEventTargetAndParameters)
{
    Logic(a, "click", "x", 2, {Result("chosen")});
    struct Case {
        ElementRef target;
        const char* name;
        const char* param1;
        int32_t param2;
        bool fires;
    };
    // The first case matches in target, name and both parameters; each of the others differs in
    // one, which is enough to keep the logic event from firing.
    const Case cases[] = {
        {a, "click", "x", 2, true}, {b, "click", "x", 2, false}, {a, "press", "x", 2, false},
        {a, "click", "y", 2, false}, {a, "click", "x", 3, false}, {a, "click", "", 2, false},
    };
    for (const Case& c : cases) {
        seen.clear();
        Run(Click(c.target, c.param1, c.param2, c.name));
        EXPECT_EQ(seen, c.fires ? Strings{"result:chosen"} : Strings{}) << c.name << " " << c.param1 << " " << c.param2;
    }
}

TEST_F(UiLogicContext, AnInactiveActiveElementHoldsItAndReferencesExpandInOrder)
{
    CElement* hidden = p->CreateElement("node", nullptr);
    hidden->SetBoolAttribute(Slot::Element::active, false);
    // Event, target and parameters all match the click below; only the inactive element holds the
    // result back.
    Logic(a, "click", "x", 2, {Result("never")}, hidden->GetElementID());
    CElement* shown = p->CreateElement("node", nullptr);
    Logic(a, "click", "x", 5, {Result("shown")}, shown->GetElementID());
    Run(Click(a, "x", 2));
    EXPECT_EQ(seen, Strings{});

    Logic(a, "tap", "", 0, {Result("first"), Result("second")});
    Logic(b, "tap", "", 0, {Result("third")});
    CElement* reference = kernel.GetElementHub().CreateElement(Attr::Kind::EventRef, nullptr, p->GetID());
    // The two taps are reachable only through the reference. They are taken in array order, and
    // each brings the results of its logic event in list order.
    const ElementRef both[] = {Click(a, "", 0, "tap"), Click(b, "", 0, "tap")};
    reference->SetElementRefArrayAttribute(Slot::EventRef::referenceeventarray, both, 2);
    seen.clear();
    Run(reference->GetElementID());
    EXPECT_EQ(seen, (Strings{"result:first", "result:second", "result:third"}));
}

TEST_F(UiLogicContext, ADeletedLogicEventStopsMatching)
{
    const ElementRef logic = Logic(a, "click", "x", 2, {Result("chosen")});
    Run(Click(a, "x", 2));
    EXPECT_EQ(seen, Strings{"result:chosen"});
    kernel.GetElementHub().DeleteElement(Resolve(logic));
    seen.clear();
    Run(Click(a, "x", 2));
    EXPECT_EQ(seen, Strings{});
}

class UiContractContext : public KivraTest::KernelTest {
public:
    UiContractContext() : p(kernel.CreatePresentation("contracts")) { kernel.PushPresentation(p); }
    ElementRef Contract(const char* className)
    {
        CElement* e = p->CreateElement("contract", nullptr);
        if (className)
            e->SetStringAttribute(CContractContext::kClassName, className);
        return e->GetElementID();
    }
    void Traverse(const std::vector<ElementRef>& list)
    {
        kernel.GetElementTraverser().Traverse(1, list.data(), uint32_t(list.size()));
    }
    // Reads a bucket up to its first free slot. A bucket is shared by all class names that fall
    // into it, so the list may include contracts of other classes.
    std::vector<ElementRef> Found(const char* className) const
    {
        std::vector<ElementRef> found;
        const ElementRef* bucket = context.FindBucket(className);
        for (uint32_t i = 0; bucket && i < CContractContextData::kSlots && bucket[i] != kNoElement; ++i)
            found.push_back(bucket[i]);
        return found;
    }

    CContractContext context{&kernel};
    CPresentation* p;
};

TEST_F(UiContractContext, ContractsRegisterOnceInTraversalOrderSixToABucket)
{
    // Created as second, then first, and traversed the other way round: the order of traversal
    // decides. The repeats in both traversals add nothing.
    const ElementRef second = Contract("HUD"), first = Contract("HUD"), bare = Contract(nullptr);
    Traverse({first, bare, second, first});
    Traverse({second});
    EXPECT_EQ(Found("HUD"), (std::vector<ElementRef>{first, second}));
    // A contract without a class name is marked as initialized too, though it does not appear in
    // the HUD list.
    EXPECT_TRUE(*Resolve(bare)->GetBoolAttribute(CContractContext::kInitialized, nullptr));

    // Seven class names of one bucket: the seventh is not kept.
    std::vector<std::string> names;
    for (int i = 0; names.size() < 7; ++i) {
        const std::string name = "class" + std::to_string(i);
        if (CContractContext::BucketOf(name.c_str()) == CContractContext::BucketOf("Menu"))
            names.push_back(name);
    }
    std::vector<ElementRef> seven;
    for (const std::string& name : names)
        seven.push_back(Contract(name.c_str()));
    Traverse(seven);
    // The first six in traversal order stay. HUD has to fall into another bucket, or its two
    // contracts would take slots here.
    EXPECT_EQ(Found("Menu"), std::vector<ElementRef>(seven.begin(), seven.begin() + 6));
}

TEST_F(UiContractContext, AnUntargetedClassEventReachesACopyAtEachContract)
{
    const ElementRef one = Contract("HUD"), two = Contract("HUD"), other = Contract("Pause");
    Traverse({one, two, other});
    Listen(p, one, "show", "contract1");
    Listen(p, two, "show", "contract2");
    Listen(p, other, "show", "contract3");
    struct Case {
        ElementRef target;
        Strings expected;
    };
    // Without a target the event reaches both HUD contracts in the order they were traversed. With
    // one it goes to that element alone, even though other is a Pause contract and the event names
    // HUD.
    for (const Case& c : {Case{kNoElement, {"contract1:show", "contract2:show"}}, Case{other, {"contract3:show"}}}) {
        seen.clear();
        CElement* event = kernel.CreateEvent(c.target, "show", "HUD", p->GetID());
        SetAutoDelete(*event, false);
        SetGlobalEvent(*event, true);
        p->AddEvent(event->GetElementID());
        CPresentation* list[] = {p, nullptr};
        kernel.Update(10, list);
        EXPECT_EQ(seen, c.expected);
        EXPECT_NE(Resolve(event->GetElementID()), nullptr);   // the event itself goes on unchanged
    }
}

} // namespace
