/*
 * Checks which callbacks the element hub and the element traverser make, for which kinds and in
 * what order. The hub tests register callbacks, then create, change or delete elements and compare
 * what was recorded. The traverser tests register for a phase and run a list of element ids
 * through it. The callbacks are static functions, so the fixture passes its own address as their
 * user word and they write to its vectors.
 */
#include "ui_runtime/kernel/ElementGraph.h"
#include "ui_runtime/kernel/ElementTraverser.h"
#include "ui_runtime/kernel/tests/HubFixture.h"

#include <string>

namespace {

using namespace Kivra;
using Heard = std::pair<CElement*, AttributeId>;

// Logs creations and deletions as text, with a flag beside each entry telling whether the hub
// still held the element at that moment.
class UiHubTriggers : public KivraTest::HubTest {
protected:
    static void Created(CElement* element, uintptr_t user) { Log(user, "created", element); }
    static void Deleting(CElement* element, uintptr_t user) { Log(user, "deleting", element); }
    static void Log(uintptr_t user, const char* what, CElement* element)
    {
        // The name and the flag are taken during the call, because a deleted element can't be
        // asked afterwards.
        auto* self = reinterpret_cast<UiHubTriggers*>(user);
        self->calls.push_back(std::string(what) + " " + element->GetKind()->name);
        self->wasLive.push_back(self->hub.ContainsElement(element));
    }
    std::vector<std::string> calls;
    std::vector<bool> wasLive;
};

TEST_F(UiHubTriggers, AttributeTriggersFireForTheKindAndEveryKindDerivedFromIt)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> registeredKinds;
        uint32_t changedKind;
        size_t expectedCalls;
    };
    // A trigger is called once per registered kind that the changed element is or derives from. A
    // component is also a group, so two registrations of the same trigger give 2 calls. It doesn't
    // work downwards: a model registration hears nothing from a plain node.
    const Case cases[] = {
        {"asset heard on a model", {Attr::Kind::Asset}, Attr::Kind::Model, 1},
        {"group and component on a component", {Attr::Kind::Group, Attr::Kind::Component}, Attr::Kind::Component, 2},
        {"node not heard on a behaviour", {Attr::Kind::Node}, Attr::Kind::Behavior, 0},
        {"model not heard on its base node", {Attr::Kind::Model}, Attr::Kind::Node, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        for (uint32_t kind : c.registeredKinds)
            Record(kind, Slot::Element::active);
        CElement* element = Make(c.changedKind);
        element->SetBoolAttribute(Slot::Element::active, false);
        EXPECT_EQ(heard.size(), c.expectedCalls);
        for (const Heard& h : heard)
            EXPECT_EQ(h, Heard(element, Slot::Element::active));
        // The rows share one hub and one trigger, so a registration left behind could add calls to
        // a later row.
        for (uint32_t kind : c.registeredKinds)
            hub.UnregisterTrigger(kind, Slot::Element::active, &trigger);
    }
}

TEST_F(UiHubTriggers, TheLastUnregisteredRecordFreesItsBucketAndRegisteringRecreatesIt)
{
    const AttributeId slot = Slot::Node::position;
    // Both kinds register on one slot and share its bucket. Removing the node record leaves the
    // text record, so the bucket stays until that goes too.
    Record(Attr::Kind::Node, slot);
    Record(Attr::Kind::Text, slot);
    hub.UnregisterTrigger(Attr::Kind::Node, slot, &trigger);
    EXPECT_TRUE(hub.HasTriggerBucket(slot));
    hub.UnregisterTrigger(Attr::Kind::Text, slot, &trigger);
    EXPECT_FALSE(hub.HasTriggerBucket(slot));

    Record(Attr::Kind::Node, slot);
    EXPECT_TRUE(hub.HasTriggerBucket(slot));
    CElement* node = Make(Attr::Kind::Node);
    node->SetVectorAttribute(slot, SVector3Value{1, 2, 3, 0});
    EXPECT_EQ(heard, (std::vector<Heard>{{node, slot}}));
}

TEST_F(UiHubTriggers, CreationTriggersHearEveryKindFirstThenTheOwnKindWhileTheElementIsLive)
{
    // Making the node calls both records and making the text calls just the any-kind one. Deleting
    // the node calls the any-kind deleting callback, and the null one in nodes is passed over. The
    // text goes after any is unregistered, so the log stops at four entries.
    CElementCreationTriggers any{&Created, &Deleting, reinterpret_cast<uintptr_t>(this)};
    CElementCreationTriggers nodes{&Created, nullptr, reinterpret_cast<uintptr_t>(this)};
    hub.RegisterCreationTriggers(Attr::Kind::Node, &nodes);
    hub.RegisterCreationTriggers(CElementHub::kAnyKind, &any);

    CElement* node = Make(Attr::Kind::Node);
    CElement* text = Make(Attr::Kind::Text);   // a node kind, but not "node" itself
    hub.DeleteElement(node);
    EXPECT_FALSE(hub.ContainsElement(node));
    hub.UnregisterCreationTriggers(CElementHub::kAnyKind, &any);
    hub.DeleteElement(text);
    EXPECT_FALSE(hub.ContainsElement(text));

    EXPECT_EQ(calls, (std::vector<std::string>{"created node", "created node", "created text", "deleting node"}));
    EXPECT_EQ(wasLive, (std::vector<bool>(4, true)));
    // The trigger records are locals and the fixture's hub outlives them, so both are withdrawn
    // before the test returns.
    hub.UnregisterCreationTriggers(Attr::Kind::Node, &nodes);
}

class UiTraverser : public KivraTest::HubTest {
protected:
    static void Visit(int32_t phase, CElement* element, uintptr_t user)
    {
        reinterpret_cast<UiTraverser*>(user)->log.push_back(std::to_string(phase) + ":" + element->GetKind()->name);
    }
    static void State(int32_t phase, int32_t state, uintptr_t user)
    {
        reinterpret_cast<UiTraverser*>(user)->log.push_back(std::to_string(phase) + (state == 0 ? " begins" : " ends"));
    }
    CElementTraverser traverser{&hub};
    CElementTraverseTriggers visit{&UiTraverser::Visit, 0x7FFFFFFF, reinterpret_cast<uintptr_t>(this)};
    CElementTraverseStateChangeTrigger state{&UiTraverser::State, reinterpret_cast<uintptr_t>(this)};
    std::vector<std::string> log;
};

TEST_F(UiTraverser, TraversalMatchesTheExactKindInEachPhaseBetweenTheStateNotices)
{
    const uint32_t kinds[] = {Attr::Kind::Behavior, Attr::Kind::Text};
    traverser.RegisterTraverse(1, kinds, 2, &visit);
    traverser.RegisterStateChange(1, &state);
    const ElementRef list[] = {Make(Attr::Kind::Behavior)->GetElementID(), Make(Attr::Kind::Contract)->GetElementID(),
                               Make(Attr::Kind::Text)->GetElementID(), kNoElement,
                               Make(Attr::Kind::Text)->GetElementID()};
    // The contract has no registration, and the empty reference ends the list, so the second text
    // is not reached although the count is 5.
    traverser.TraverseAll(list, 5, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"1 begins", "1:behavior", "1:text", "1 ends"}));

    log.clear();
    // The list now starts at its empty reference: nothing is visited, yet the phase still begins
    // and ends.
    traverser.Traverse(1, list + 3, 2);   // headed by none
    EXPECT_EQ(log, (std::vector<std::string>{"1 begins", "1 ends"}));

    log.clear();
    // A count of 1 withdraws just the first kind, the behaviour, and leaves the text registered.
    traverser.UnregisterTraverse(1, kinds, 1, &visit);
    traverser.Traverse(1, list, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"1 begins", "1:text", "1 ends"}));
}

TEST_F(UiTraverser, ADeletedElementInTheListIsPassedOver)
{
    const uint32_t kinds[] = {Attr::Kind::Node};
    traverser.RegisterTraverse(0, kinds, 1, &visit);
    CElement* gone = Make(Attr::Kind::Node);
    // The list holds ids, read before the deletion. The deleted element's id is skipped and the
    // walk goes on, where an empty reference would end it.
    const ElementRef list[] = {gone->GetElementID(), Make(Attr::Kind::Node)->GetElementID(), kNoElement};
    hub.DeleteElement(gone);
    traverser.Traverse(0, list, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"0:node"}));
}

} // namespace
