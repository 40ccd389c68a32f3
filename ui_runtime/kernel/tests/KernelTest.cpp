/*
 * Runs a kernel through creating, updating, rendering, stacking and destroying presentations, and
 * checks what it announces and which events it delivers. Notifications arrive in a static callback
 * that appends them to the fixture, while event handlers from the base fixture log to a separate
 * list. The tests then compare these records with the expected order and look at the presentation
 * stack. Event lifetime is checked by resolving ids, since a freed event no longer resolves.
 */
#include "ui_runtime/kernel/tests/KernelFixture.h"

#include <utility>

namespace {

using namespace Kivra;
using Strings = std::vector<std::string>;

// The kernel belongs to the base class and so is destroyed after the vectors declared here.
// Listeners that write to them must be gone before then.
class UiKernel : public KivraTest::KernelTest {
public:
    ~UiKernel() override
    {
        // Takes this fixture's listener off each kind until the count stops falling, as a test may
        // have registered it more than once. With one registration the count goes from 1 to 0, and
        // the next pass sees 0 twice and leaves the loop.
        for (int kind = 0; kind < CKernel::kNotifyListCount; ++kind) {
            while (true) {
                const uint32_t before = kernel.GetNotifyCount(CKernel::ENotifyType(kind));
                kernel.UnregisterNotify(CKernel::ENotifyType(kind), &UiKernel::Heard, this, -1);
                if (kernel.GetNotifyCount(CKernel::ENotifyType(kind)) == before)
                    break;
            }
        }
    }
    // Every notification as (kind, presentation), and during a pop what the kernel calls current.
    static void Heard(CKernel::ENotifyType kind, CPresentation* presentation, void* user)
    {
        // The current presentation is read inside the callback, because it has changed by the time
        // PopPresentation returns.
        UiKernel* self = static_cast<UiKernel*>(user);
        self->notes.emplace_back(int(kind), presentation);
        if (kind == CKernel::E_NOTIFY_POP)
            self->currentDuringPop.push_back(self->kernel.GetCurrentPresentation());
    }
    void ListenTo(std::initializer_list<CKernel::ENotifyType> kinds)
    {
        for (const auto kind : kinds)
            kernel.RegisterNotify(kind, &UiKernel::Heard, this, -1);
    }
    // Passes the same function and user pointer as ListenTo, so that the registration made there
    // is the one removed.
    void UnlistenTo(std::initializer_list<CKernel::ENotifyType> kinds)
    {
        for (const auto kind : kinds)
            kernel.UnregisterNotify(kind, &UiKernel::Heard, this, -1);
    }
    // The tests compare plain numbers: 1 is create, 2 destroy, 5 active, 6 push, 7 pop, 8 render
    // begin, 9 render and 10 render end.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const auto& note : notes)
            kinds.push_back(note.first);
        return kinds;
    }

    std::vector<std::pair<int, CPresentation*>> notes;
    std::vector<CPresentation*> currentDuringPop;
};

TEST_F(UiKernel, CreatedPresentationsAreAnnouncedInOrderAndReadBackNullTerminated)
{
    ListenTo({CKernel::E_NOTIFY_CREATE});
    // A braced list is evaluated from left to right, so the creation order is a, b, c and the
    // announcements can be compared by position.
    CPresentation* made[] = {kernel.CreatePresentation("a"), kernel.CreatePresentation("b"),
                             kernel.CreatePresentation("c")};
    EXPECT_EQ(notes, (std::vector<std::pair<int, CPresentation*>>{{1, made[0]}, {1, made[1]}, {1, made[2]}}));
    CPresentation* const* list = kernel.GetPresentations();
    EXPECT_EQ(list[0], made[0]);
    EXPECT_EQ(list[1], made[1]);
    EXPECT_EQ(list[2], made[2]);
    EXPECT_EQ(list[3], nullptr);
    EXPECT_STREQ(made[1]->GetName(), "b");
    // Creating a presentation neither pushes it nor makes it active.
    EXPECT_EQ(kernel.GetCurrentPresentation(), nullptr);
    EXPECT_FALSE(made[0]->IsActive());

    // With the listener gone, making a fourth presentation must leave the count of notes at three.
    UnlistenTo({CKernel::E_NOTIFY_CREATE});
    kernel.CreatePresentation("d");
    EXPECT_EQ(notes.size(), 3u);
}

TEST_F(UiKernel, AnEmptyKernelsUpdateOnlyClearsTheGlobalEvents)
{
    ListenTo({CKernel::E_NOTIFY_PUSH, CKernel::E_NOTIFY_POP});
    kernel.FireEventByName("gone", nullptr);
    kernel.FireEventByName("kept", nullptr);
    // Both ids are copied out first, since the update empties the list they stand in.
    const ElementRef gone = kernel.GetGlobalEvents()[0], kept = kernel.GetGlobalEvents()[1];
    // An event with auto delete off leaves the global list like the other one but is not freed.
    SetAutoDelete(*Resolve(kept), false);

    kernel.Update(40, nullptr);
    EXPECT_TRUE(kernel.GetGlobalEvents().empty());
    EXPECT_FALSE(Resolve(gone));
    EXPECT_TRUE(Resolve(kept));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(kernel.GetUpdateTime(), 0);   // no presentation took the time
    EXPECT_TRUE(Resolve(kernel.GetUpdateEvent()));
}

TEST_F(UiKernel, EachPresentationTakesTheNextTimeAndTheLastIsReused)
{
    struct Case {
        std::vector<int32_t> times;
        size_t presentations;
        std::vector<int32_t> expected;
    };
    // The times end at -1. With 10, 20 and three presentations the third takes 20 again; with 5,
    // 6, 7 and two presentations the 7 goes unused.
    const Case cases[] = {
        {{30, -1}, 2, {30, 30}},
        {{10, 20, -1}, 3, {10, 20, 20}},
        {{5, 6, 7, -1}, 2, {5, 6}},
    };
    std::vector<int32_t> got;
    // The unary plus used below turns this lambda into a plain function pointer, which works just
    // because it captures nothing. The kernel and the result vector therefore travel through the
    // user word.
    auto note = [](CElement&, uintptr_t user, int32_t) {
        auto* pair = reinterpret_cast<std::pair<CKernel*, std::vector<int32_t>*>*>(user);
        pair->second->push_back(pair->first->GetUpdateTime());
        return true;
    };
    std::pair<CKernel*, std::vector<int32_t>*> context{&kernel, &got};
    CHandleEventTriggers onUpdate{+note, reinterpret_cast<uintptr_t>(&context), 1};
    std::vector<CPresentation*> presentations;
    for (int i = 0; i < 3; ++i) {
        presentations.push_back(kernel.CreatePresentation("p"));
        presentations.back()->GetEventRegistrar().RegisterHandler(kNoElement, "onUpdate", &onUpdate, 0);
    }
    for (const Case& c : cases) {
        got.clear();
        // Each row takes the first few of the same three presentations and closes the list with a
        // null, as the kernel gets no count.
        std::vector<CPresentation*> list(presentations.begin(), presentations.begin() + std::ptrdiff_t(c.presentations));
        list.push_back(nullptr);
        kernel.UpdatePresentations(c.times.data(), list.data());
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_TRUE(kernel.GetPresentationStack().empty());   // the update leaves the stack as it found it
}

TEST_F(UiKernel, RenderAnnouncesBeginEachPresentationAndEndAndLeavesThemPushed)
{
    ListenTo({CKernel::E_NOTIFY_RENDERBEGIN, CKernel::E_NOTIFY_RENDER, CKernel::E_NOTIFY_RENDEREND});
    // With no presentation loaded there is not even a begin or end notice.
    kernel.Render(nullptr);
    EXPECT_TRUE(notes.empty());

    CPresentation* a = kernel.CreatePresentation("a");
    CPresentation* b = kernel.CreatePresentation("b");
    // A null list stands for the loaded presentations. Begin and end carry a null presentation,
    // and both presentations stay on the stack with the last one rendered on top.
    kernel.Render(nullptr);
    EXPECT_EQ(notes, (std::vector<std::pair<int, CPresentation*>>{{8, nullptr}, {9, a}, {9, b}, {10, nullptr}}));
    EXPECT_EQ(kernel.GetPresentationStack().size(), 2u);
    EXPECT_EQ(kernel.GetCurrentPresentation(), b);
}

TEST_F(UiKernel, DuringAPopTheOutgoingPresentationIsStillCurrent)
{
    CPresentation* below = kernel.CreatePresentation("below");
    CPresentation* top = kernel.CreatePresentation("top");
    ListenTo({CKernel::E_NOTIFY_PUSH, CKernel::E_NOTIFY_POP, CKernel::E_NOTIFY_ACTIVE});
    kernel.PushPresentation(below);
    kernel.PushPresentation(top);
    kernel.PopPresentation();
    EXPECT_EQ(kernel.GetCurrentPresentation(), below);
    kernel.PopPresentation();
    EXPECT_EQ(kernel.GetCurrentPresentation(), nullptr);
    kernel.PopPresentation();   // empty: nothing, and nothing told
    // Activation doesn't need the stack: top was popped before this and still becomes active.
    kernel.SetPresentationActive(top, true);
    EXPECT_TRUE(top->IsActive());
    EXPECT_EQ(currentDuringPop, (std::vector<CPresentation*>{top, below}));
    EXPECT_EQ(Kinds(), (std::vector<int>{6, 6, 7, 7, 5}));
}

TEST_F(UiKernel, QueuedEventsAndThenTheUpdateEventReachEveryPresentationInTurn)
{
    CPresentation* first = kernel.CreatePresentation("first");
    CPresentation* second = kernel.CreatePresentation("second");
    Listen(first, kNoElement, "*", "first");
    Listen(second, kNoElement, "*", "second");
    const ElementRef button = first->CreateElement("node", nullptr)->GetElementID();
    const ElementRef targeted = Event(button, "click");
    kernel.QueueEvent(&targeted);
    kernel.FireEventByName("everyone", nullptr);

    CPresentation* const list[] = {first, second, nullptr};
    kernel.Update(100, list);
    // The global event reaches both presentations and runs ahead of the click, although the click
    // was queued first. The click goes to the first presentation alone, because that one owns the
    // button.
    EXPECT_EQ(seen, (Strings{"first:everyone", "first:click", "first:onUpdate", "second:everyone", "second:onUpdate"}));
    EXPECT_FALSE(Resolve(targeted));
    kernel.Update(200, list);
    EXPECT_TRUE(Resolve(kernel.GetUpdateEvent()));   // the kernel's own, never deleted
    EXPECT_EQ(GetEventName(*Resolve(kernel.GetUpdateEvent())), std::string("onUpdate"));
}

// A destroyed presentation leaves the stack wherever it stood, so the stack
// never hands it out; its elements and context data go with it.
TEST_F(UiKernel, DestroyingAPresentationRemovesItFromEveryPlaceOnTheStack)
{
    CPresentation* doomed = kernel.CreatePresentation("doomed");
    CPresentation* other = kernel.CreatePresentation("other");
    ListenTo({CKernel::E_NOTIFY_DESTROY, CKernel::E_NOTIFY_POP});
    kernel.PushPresentation(doomed);
    kernel.PushPresentation(other);
    kernel.FireEvent(nullptr, "ping", doomed);   // pushes it again, and it stays
    kernel.PushPresentation(other);
    // From the bottom up the stack is doomed, other, doomed, other.
    ASSERT_EQ(kernel.GetPresentationStack().size(), 4u);

    kernel.DestroyPresentation(doomed);
    // Destroy is announced first, followed by a single pop although two entries leave the stack.
    EXPECT_EQ(Kinds(), (std::vector<int>{2, 7}));
    EXPECT_EQ(notes[0].second, doomed);
    for (CPresentation* entry : kernel.GetPresentationStack())
        EXPECT_EQ(entry, other);
    EXPECT_EQ(kernel.GetPresentationStack().size(), 2u);
    EXPECT_EQ(kernel.GetPresentations()[0], other);
    EXPECT_EQ(kernel.GetPresentations()[1], nullptr);
    kernel.PopPresentation();
    kernel.PopPresentation();
    EXPECT_EQ(kernel.GetCurrentPresentation(), nullptr);
    // Destroying null must simply return.
    kernel.DestroyPresentation(nullptr);
}

// An event aimed at an element no loaded presentation owns is never run:
// the kernel frees it unless its owner keeps it.
TEST_F(UiKernel, AnEventQueuedForNoPresentationIsFreedUnlessItIsKept)
{
    kernel.CreatePresentation("loaded");
    CElement* stray = kernel.GetElementHub().CreateElement(Attr::Kind::Node, nullptr, 999);
    const ElementRef freed = Event(stray->GetElementID(), "lost");
    const ElementRef kept = Event(stray->GetElementID(), "kept");
    SetAutoDelete(*Resolve(kept), false);
    // No update runs in this test, so QueueEvent itself has to decide the fate of both events.
    kernel.QueueEvent(&freed);
    kernel.QueueEvent(&kept);
    EXPECT_FALSE(Resolve(freed));
    EXPECT_TRUE(Resolve(kept));
    EXPECT_EQ(kernel.GetPresentations()[0]->GetEventProcessor().GetQueuedCount(), 0u);
}

} // namespace
