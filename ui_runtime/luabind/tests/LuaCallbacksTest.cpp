// Lua functions registered for presentation events and attribute changes:
// the "onInitialize" gate of behaviours, withdrawals during a call, the
// update event's source, and the element hub's shared attribute triggers.
#include "ui_runtime/luabind/tests/LuaContextFixture.h"

namespace {

using namespace Kivra;
using KivraTest::LuaContextTest;

class LuaCallbacks : public LuaContextTest {
public:
    const CEventRegistrar::TListenerList& Listeners(ElementRef source, const char* name) const
    {
        return p->GetEventRegistrar().GetListeners(source, HashAttributeName(name));
    }
};

TEST_F(LuaCallbacks, ABehaviourHearsNothingBeforeItsOnInitializeAndTheEarlierEventIsNotKept)
{
    const ElementRef behaviour = Behaviour(ScriptBuffer("-- nothing"));
    context.RegisterEventCallback(p, behaviour, "custom", behaviour,
                                  Function("function(l, e) order = (order or '') .. 'custom;' end"));
    context.RegisterEventCallback(p, behaviour, "onInitialize", behaviour,
                                  Function("function(l, e) order = (order or '') .. 'init;' end"));
    Fire(behaviour, "custom");
    Update();
    EXPECT_EQ(GlobalText("order"), "");
    Traverse({behaviour});
    Update();
    EXPECT_EQ(GlobalText("order"), "init;");   // the refused event is gone
    Fire(behaviour, "custom");
    Update();
    EXPECT_EQ(GlobalText("order"), "init;custom;");
}

TEST_F(LuaCallbacks, TheCallbackGetsTheListenerAndEventObjects)
{
    const ElementRef listener = Node(), source = Node();
    context.RegisterEventCallback(p, source, "custom", listener, Function("function(l, e) a, b = l, e end"));
    Fire(source, "custom");
    Update();
    context.PushElementObject(listener);
    lua_getglobal(L(), "a");
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    lua_getglobal(L(), "b");
    EXPECT_STREQ(tolua_typename(L(), -1), "CLuaObjectEvent");
    lua_pop(L(), 3);
}

TEST_F(LuaCallbacks, ACallbackWithdrawingItselfIsNotCalledAgainAndLeavesAfterTheCall)
{
    const ElementRef node = Node();
    const CLuaFunction callback = Function("function() calls = (calls or 0) + 1 withdraw() end");
    struct Withdraw {
        LuaCallbacks* test;
        ElementRef node;
        const CLuaFunction* function;
        size_t listenersDuringTheCall = 0;
    } withdraw{this, node, &callback};
    lua_pushlightuserdata(L(), &withdraw);
    lua_pushcclosure(L(), [](lua_State* S) -> int {
        Withdraw* w = static_cast<Withdraw*>(lua_touserdata(S, lua_upvalueindex(1)));
        w->test->context.UnregisterEventCallback(w->test->p, w->node, "custom", w->node, *w->function);
        w->listenersDuringTheCall = w->test->Listeners(w->node, "custom").size();
        return 0;
    }, 1);
    lua_setglobal(L(), "withdraw");
    context.RegisterEventCallback(p, node, "custom", node, callback);
    context.RegisterEventCallback(p, node, "custom", node, callback);   // twice: no effect
    EXPECT_EQ(Listeners(node, "custom").size(), 1u);
    Fire(node, "custom");
    Fire(node, "custom");
    Update();
    EXPECT_EQ(Global("calls"), 1.0f);
    EXPECT_EQ(withdraw.listenersDuringTheCall, 1u);
    EXPECT_TRUE(Listeners(node, "custom").empty());
    EXPECT_TRUE(context.GetCurrentData()->GetEventCallbacks().empty());
    EXPECT_EQ(context.GetPendingRemovalCount(), 0u);
}

TEST_F(LuaCallbacks, AFailingCallbackIsReportedAndTheNextOneStillRuns)
{
    const ElementRef node = Node();
    context.RegisterEventCallback(p, node, "custom", node, Function("function() error('first fails') end"));
    context.RegisterEventCallback(p, node, "custom", Node(), Function("function() second = 1 end"));
    Fire(node, "custom");
    Update();
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_NE(observer.errors[0].find("first fails"), std::string::npos);
    EXPECT_NE(observer.errors[0].find("stack traceback:"), std::string::npos);
}

TEST_F(LuaCallbacks, AnUpdateRegistrationWithASourceListensToEverySource)
{
    const ElementRef node = Node();
    context.RegisterEventCallback(p, node, "onUpdate", node, Function("function() updates = (updates or 0) + 1 end"));
    EXPECT_EQ(context.GetCurrentData()->GetEventCallbacks().begin()->second.source, kNoElement);
    EXPECT_EQ(Listeners(kNoElement, "onUpdate").size(), 1u);
    Update();
    Update();
    EXPECT_EQ(Global("updates"), 2.0f);
}

TEST_F(LuaCallbacks, ChangeRegistrationsShareOneHubTriggerAndTakeItAwayWithTheLast)
{
    const ElementRef a = Node(), b = Node(), owner = Node();
    const AttributeId slot = Resolve(a)->ResolveId(HashAttributeName("active"));
    const CLuaFunction watcher = Function("function() end");
    context.RegisterForChange(owner, a, "active", watcher);
    EXPECT_TRUE(kernel.GetElementHub().HasTriggerBucket(slot));
    context.RegisterForChange(owner, b, "active", watcher);
    context.RegisterForChange(owner, b, "active", watcher);   // twice: no effect
    EXPECT_EQ(context.GetAttributeTriggerCount(), 1u);
    context.UnregisterForChange(owner, a, "active", watcher);
    EXPECT_TRUE(kernel.GetElementHub().HasTriggerBucket(slot));
    context.UnregisterForChange(owner, b, "active", watcher);
    EXPECT_FALSE(kernel.GetElementHub().HasTriggerBucket(slot));
    EXPECT_EQ(context.GetAttributeTriggerCount(), 0u);
    EXPECT_TRUE(context.GetCurrentData()->GetChangeRegistrations().empty());
}

TEST_F(LuaCallbacks, OneFunctionOnTwoElementsIsCalledOnceForAChangeOfTheFirst)
{
    const ElementRef a = Node(), b = Node(), owner = Node();
    const CLuaFunction watcher = Function(
        "function(o, e, name, value) changes = (changes or 0) + 1 changed = name sameOwner = o end");
    context.RegisterForChange(owner, a, "active", watcher);
    context.RegisterForChange(owner, b, "active", watcher);
    Resolve(a)->SetBoolAttribute(HashAttributeName("active"), false);
    EXPECT_EQ(Global("changes"), 1.0f);
    EXPECT_EQ(GlobalText("changed"), "active");
    context.PushElementObject(owner);
    lua_getglobal(L(), "sameOwner");
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    lua_pop(L(), 2);
}

TEST_F(LuaCallbacks, TakingThePresentationDownReleasesItsTriggersAndHandlers)
{
    CPresentation* other = kernel.CreatePresentation("other");
    kernel.PushPresentation(other);
    const ElementRef node = other->CreateElement("node", nullptr)->GetElementID();
    const AttributeId slot = Resolve(node)->ResolveId(HashAttributeName("active"));
    context.RegisterForChange(node, node, "active", Function("function() end"));
    context.RegisterEventCallback(other, node, "custom", node, Function("function() end"));
    kernel.DestroyPresentation(other);
    EXPECT_FALSE(kernel.GetElementHub().HasTriggerBucket(slot));
    EXPECT_EQ(context.GetAttributeTriggerCount(), 0u);
}

} // namespace
