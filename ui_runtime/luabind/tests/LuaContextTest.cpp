// The Lua context: presentation data made and taken down with the
// presentations, behaviour chunks run once per script buffer with one
// "onInitialize" per behaviour, scriptlets, result texts, fired copies of
// event templates, and script errors reported without ending the process.
#include "ui_runtime/luabind/tests/LuaContextFixture.h"

#include "ui_runtime/luabind/LuaLibraries.h"

namespace {

using namespace Kivra;
using KivraTest::LuaContextTest;

// The fixture's own presentation and a second one are stacked, unstacked and destroyed in turn,
// and after each step the test checks which interpreter the context answers with. Order matters:
// the second destruction removes the last presentation, and from there the context must answer
// null instead of a closed state.
TEST_F(LuaContextTest, EachPresentationGetsItsOwnStateWithThePresentationGlobal)
{
    // An assertion and not an expectation, because the lines below hand this state straight to the
    // interpreter.
    ASSERT_NE(L(), nullptr);
    EXPECT_EQ(CLuaState::FromInterpreter(L())->GetUserPointer(), &context);
    EXPECT_TRUE(context.RunScript("check", "return tostring(Presentation)"));
    EXPECT_STREQ(context.GetResultText(), "CPresentation");
    lua_State* first = L();
    CPresentation* other = kernel.CreatePresentation("other");
    kernel.PushPresentation(other);
    EXPECT_NE(L(), first);
    EXPECT_TRUE(context.RunScript("mark", "marked = 1"));
    kernel.PopPresentation();
    EXPECT_EQ(L(), first);   // back on the one below
    // The mark was set in the other presentation's state, so here the global is nil, which the
    // helper reports as -1. Reading 1 would mean that the two presentations share globals.
    EXPECT_EQ(Global("marked"), -1.0f);
    kernel.PushPresentation(other);
    // Here the stack holds the fixture's presentation below and the other one on top, so this
    // takes one out from under the current one.
    kernel.DestroyPresentation(p);   // not the current one: the current one stays
    EXPECT_EQ(context.GetCurrentPresentation(), other);
    ASSERT_NE(L(), nullptr);
    EXPECT_TRUE(context.RunScript("after", "return tostring(Presentation)"));
    kernel.DestroyPresentation(other);   // the last one: none is current
    EXPECT_EQ(context.GetCurrentData(), nullptr);
    EXPECT_EQ(L(), nullptr);
    // The fixture's pointer names a presentation that was destroyed above, so it is cleared to
    // keep later code from using it.
    p = nullptr;
}

// Lua data is made when the context hears of a new presentation, so one created earlier has none.
// Pushing it must leave the current state null, and running a script must then return false
// without touching an interpreter.
TEST_F(LuaContextTest, PresentationsMadeBeforeTheContextGetNoLuaData)
{
    CKernel own;
    CPresentation* early = own.CreatePresentation("early");
    // The context has to be constructed after the presentation: swapping these two lines would
    // give the presentation its data and defeat the test.
    CLuaContext late(&own);
    own.PushPresentation(early);
    EXPECT_EQ(late.GetCurrentLuaState(), nullptr);
    EXPECT_FALSE(late.RunScript("x", "return 1"));
}

// Results are joined without separators and cut after the fourth, so 1, 'a', true, nil, 5 reads
// "1atruenil" and the 5 is lost. The failing rows cover a runtime error, which carries a
// traceback, a syntax error, and a __tostring that returns a number, where the chunk itself ran
// but turning its result into text failed.
TEST_F(LuaContextTest, ResultTextsHoldTheFirstFourResultsOrTheError)
{
    struct Case {
        const char* chunk;
        bool ok;
        const char* text;   // the start of the result text
    } const cases[] = {
        {"return 1, 'a', true, nil, 5", true, "1atruenil"},
        {"x = 1", true, ""},
        {"error('stop')", false, "[string \"case\"]:1: stop\nstack traceback:"},
        {"return = 1", false, "[string \"case\"]:1:"},
        {"return setmetatable({}, {__tostring = function() return 5 end})", false, "`tostring' must return a string"},
    };
    for (const Case& each : cases) {
        // The stack height is taken before the call, so that success and failure are both held to
        // leaving nothing behind on the Lua stack.
        const int top = lua_gettop(L());
        EXPECT_EQ(context.RunScript("case", each.chunk), each.ok) << each.chunk;
        // Searching backwards from position 0 can match only at the start, so this compares a
        // prefix. The rest of a traceback or parser message is left open.
        EXPECT_EQ(std::string(context.GetResultText()).rfind(each.text, 0), 0u) << each.chunk << " gave " << context.GetResultText();
        EXPECT_EQ(lua_gettop(L()), top);
    }
    EXPECT_TRUE(observer.errors.empty());   // RunScript tells no observer
}

// One print call reaches the observer as one string: the arguments are joined by a tab, the number
// 2 is turned into text, and no newline is added.
TEST_F(LuaContextTest, PrintsReachTheObservers)
{
    EXPECT_TRUE(context.RunScript("p", "print('a', 2)"));
    EXPECT_EQ(observer.prints, (std::vector<std::string>{"a\t2"}));
}

// The handlers are registered before the first traversal, so they are in place when the behaviours
// initialize. The traversal runs the shared chunk, and the following update delivers the events:
// two behaviours on one buffer give runs = 1 but inits = 2.
TEST_F(LuaContextTest, BehavioursSharingAScriptBufferRunItsChunkOnceAndEachGetsOnInitialize)
{
    // Both counters start from nil, hence the "or 0". A second run of the chunk would therefore
    // show as 2 and not raise an error.
    const ElementRef buffer = ScriptBuffer("runs = (runs or 0) + 1 selfWasBound = self ~= nil");
    const ElementRef first = Behaviour(buffer), second = Behaviour(buffer);
    const CLuaFunction onInit = Function("function(listener, event) inits = (inits or 0) + 1 end");
    for (const ElementRef behaviour : {first, second})
        context.RegisterEventCallback(p, behaviour, "onInitialize", behaviour, onInit);
    Traverse({first, second});
    EXPECT_EQ(Global("runs"), 1.0f);
    EXPECT_EQ(GlobalText("selfWasBound"), "");   // a boolean: read below
    lua_getglobal(L(), "selfWasBound");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
    lua_getglobal(L(), "self");
    EXPECT_TRUE(lua_isnil(L(), -1));   // only while the chunk runs
    lua_pop(L(), 1);
    Update();
    EXPECT_EQ(Global("inits"), 2.0f);
    Traverse({first, second});   // every frame walks them again: nothing new
    Update();
    EXPECT_EQ(Global("runs"), 1.0f);
    EXPECT_EQ(Global("inits"), 2.0f);
}

// Two reasons to skip a behaviour: its buffer is of type Python, or it has no buffer at all.
// Neither may raise an error, and the first must not be marked as initialized either.
TEST_F(LuaContextTest, ABehaviourOfAnotherScriptTypeOrWithoutABufferIsLeftAlone)
{
    const ElementRef other = Behaviour(ScriptBuffer("ran = 1", "Python"));
    const ElementRef none = p->CreateElement("behavior", nullptr)->GetElementID();
    Traverse({other, none});
    Update();
    EXPECT_EQ(Global("ran"), -1.0f);
    EXPECT_FALSE(Resolve(other)->HasAttribute(HashAttributeName("__luainitialized"), true));
}

// The chunk fails during the traversal and is reported there, once. The handler was registered
// from the host and not by the chunk, so it still exists, and the next update must call it.
TEST_F(LuaContextTest, AFailingBehaviourChunkIsReportedAndTheBehaviourStillInitializes)
{
    const ElementRef behaviour = Behaviour(ScriptBuffer("error('bad chunk')"));
    context.RegisterEventCallback(p, behaviour, "onInitialize", behaviour, Function("function() inits = 1 end"));
    Traverse({behaviour});
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_NE(observer.errors[0].find("bad chunk"), std::string::npos);
    Update();
    EXPECT_EQ(Global("inits"), 1.0f);
}

TEST_F(LuaContextTest, AScriptletEventRunsItsTextWithItsTargetAsSelf)
{
    const ElementRef target = Node();
    CElement* event = kernel.CreateEvent(target, "scriptlet", nullptr, p->GetID());
    // A number is stored because the helper that reads it back does not read booleans. The three
    // outcomes stay apart: 1 means self was bound, 0 that the text ran without it, -1 that it did
    // not run.
    event->SetStringAttribute(Slot::Event::param1, "scriptletRan = (self ~= nil) and 1 or 0");
    p->AddEvent(event->GetElementID());
    Update();
    EXPECT_EQ(Global("scriptletRan"), 1.0f);

    // Text that does not compile goes to the observer during the update, under a message that
    // mentions the scriptlet.
    CElement* broken = kernel.CreateEvent(target, "scriptlet", nullptr, p->GetID());
    broken->SetStringAttribute(Slot::Event::param1, "this is not lua");
    p->AddEvent(broken->GetElementID());
    Update();
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_NE(observer.errors[0].find("scriptlet"), std::string::npos);
}

TEST_F(LuaContextTest, FiringATemplateTwiceSendsTwoEventsEachDeletedAfterDelivery)
{
    const ElementRef target = Node();
    context.RegisterEventCallback(p, target, "custom", target, Function("function() fired = (fired or 0) + 1 end"));
    CElement* templ = kernel.CreateEvent(target, "custom", nullptr, p->GetID());
    SetAutoDelete(*templ, false);
    const ElementRef templateRef = templ->GetElementID();
    // Counted after the template was made, so whatever is added on top of this number is a copy.
    // Two firings give before + 2, and delivery brings the count back to before.
    const uint32_t before = kernel.GetElementHub().GetElementCount();
    context.FireEvent(templateRef, false);
    context.FireEvent(templateRef, true);   // through the kernel, routed by its target
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), before + 2);
    Update();
    EXPECT_EQ(Global("fired"), 2.0f);
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), before);
    ASSERT_NE(Resolve(templateRef), nullptr);   // the template stays for the next time
    // No update follows: the handler has run and the copy is gone by the time this call returns,
    // so the counter goes from 2 to 3 at once.
    context.FireEventNow(templateRef, false);
    EXPECT_EQ(Global("fired"), 3.0f);
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), before);
}

TEST_F(LuaContextTest, FiringATemplateWithoutATargetRaisesTheEventParameterError)
{
    CElement* templ = p->CreateElement("event", nullptr);
    SetEventName(*templ, "custom");
    // The function passed to lua_cpcall must be a plain C function, so the lambda can capture
    // nothing. What it needs travels in this struct as its one light userdata argument.
    struct Call {
        CLuaContext* context;
        ElementRef event;
    } call{&context, templ->GetElementID()};
    // The error is raised as a Lua error, so the call has to run in protected mode; outside it the
    // interpreter would panic. On failure the message is left on the stack, which is why it is
    // popped below.
    const int status = lua_cpcall(L(), [](lua_State* S) -> int {
        const Call* c = static_cast<const Call*>(lua_touserdata(S, 1));
        c->context->FireEvent(c->event, false);
        return 0;
    }, &call);
    ASSERT_NE(status, 0);
    EXPECT_STREQ(lua_tostring(L(), -1), "Insufficient/incorrect event parameters");
    lua_pop(L(), 1);
    EXPECT_STREQ(CLuaContext::GetErrorText(7), "Value should be a number or a string");
    // A code with no message gives an empty string and not null, so a caller can use the result
    // directly.
    EXPECT_STREQ(CLuaContext::GetErrorText(8), "");
}

// The original is traversed first, so its buffer's chunk has already run when the copy is made.
// The copy comes without the mark and gets its own onInitialize, while runs stays at 1 because the
// buffer is the same.
TEST_F(LuaContextTest, CloningABehaviourCopiesItWithoutItsLuaState)
{
    const ElementRef behaviour = Behaviour(ScriptBuffer("runs = (runs or 0) + 1"));
    Traverse({behaviour});
    const ElementRef copy = context.CloneElement(behaviour);
    ASSERT_NE(copy, kNoElement);
    EXPECT_FALSE(Resolve(copy)->HasAttribute(HashAttributeName("__luainitialized"), true));
    context.RegisterEventCallback(p, copy, "onInitialize", copy, Function("function() copyInit = 1 end"));
    Traverse({copy});
    Update();
    EXPECT_EQ(Global("runs"), 1.0f);
    EXPECT_EQ(Global("copyInit"), 1.0f);
}

TEST_F(LuaContextTest, AForcedCollectionGoesThroughTheCurrentState)
{
    // The table is local, so all 5000 inner tables become garbage when the chunk returns. The
    // count below is in whole kilobytes, and this is far more than one.
    ASSERT_TRUE(context.RunScript("garbage", "local t = {} for i = 1, 5000 do t[i] = {} end"));
    const int before = lua_gc(L(), LUA_GCCOUNT, 0);
    // A threshold of 0 asks for a collection right away, so the count must be lower on the next
    // line.
    lua_setgcthreshold(context.GetCurrentLuaState(), 0);
    EXPECT_LT(lua_gc(L(), LUA_GCCOUNT, 0), before);
}

// Live pool memory is compared between two equal runs, one with a context and one without. Over
// 1000 rounds even a single 16-byte block lost per presentation would show as 16000 bytes.
TEST(LuaContextLifetime, AThousandPresentationsLeaveNoStateAndNoPoolBlock)
{
    CMemoryPoolManager& pools = CMemoryPoolManager::GetGlobalManager();
    // Live bytes can sit in three places: the pools, the blocks too large for them, and what each
    // pool spilled. Leaving one out would let a leak there pass unseen.
    const auto liveBytes = [&pools] {
        long bytes = pools.GetPoolTotals().Get(SMemoryStatistics::kLiveBytes, 1) +
                     pools.GetOversizeStatistics().Get(SMemoryStatistics::kLiveBytes, 1);
        for (int i = 0; i < CMemoryPoolManager::kPoolCount; ++i)
            bytes += pools.GetPoolData(i).spilled.Get(SMemoryStatistics::kLiveBytes, 1);
        return bytes;
    };
    // The same cycles on a kernel without a context: what the hub keeps of
    // retired handles and grown lists is the kernel's, not the context's.
    const auto growth = [&liveBytes](bool withContext) {
        CKernel kernel;
        CLuaContext* context = withContext ? new CLuaContext(&kernel) : nullptr;
        // Read after the context was built, and compared before it is deleted, so the context's
        // own memory is not counted but anything it keeps for a destroyed presentation is.
        const long before = liveBytes();
        for (int i = 0; i < 1000; ++i) {
            CPresentation* p = kernel.CreatePresentation("many");
            kernel.PushPresentation(p);
            const ElementRef node = p->CreateElement("node", nullptr)->GetElementID();
            if (context) {
                // An element object is made in each state, so that taking the state down also has
                // to release a wrapper. The object stays on the stack while the script runs and is
                // popped afterwards.
                context->PushElementObject(node);
                EXPECT_TRUE(context->RunScript("work", "local t = {} for i = 1, 50 do t[i] = {i} end"));
                lua_pop(context->GetCurrentLuaState(), 1);
            }
            kernel.DestroyPresentation(p);
            if (context) {
                EXPECT_EQ(context->GetCurrentLuaState(), nullptr);
            }
        }
        const long grown = liveBytes() - before;
        delete context;
        return grown;
    };
    EXPECT_EQ(growth(true), growth(false));
}

} // namespace

#include "ui_runtime/framework/BGFDeserializer.h"
#include "ui_runtime/kernel/SceneGraphContext.h"

namespace {

// The demo's presentation as the engine reads it: its behaviour's chunk comes
// from the file's script buffer and runs when the presentation first renders.
TEST_F(LuaContextTest, TheDemosBehaviourRunsItsChunkFromThePresentationFile)
{
    Kivra::CSceneGraphContext sceneGraph(&kernel);   // its update builds the list the render pass walks
    Kivra::CPresentation* demo = kernel.CreatePresentation("demo");
    Kivra::CBGFDeserializer reader(&kernel);
    ASSERT_TRUE(reader.Import(QO_DEMO_DIR "/Plenk/Assets/Kivra/Export/qv_frontendintro.bgf", demo)) << reader.GetErrorString();
    kernel.PushPresentation(demo);
    kernel.SetPresentationActive(demo, true);
    // The kernel takes a list that ends with a null pointer.
    Kivra::CPresentation* list[] = {demo, nullptr};
    kernel.Update(0, list);
    kernel.Render(list);
    // A second render would print a second line if the chunk ran again, and the comparison below
    // allows exactly one.
    kernel.Render(list);   // once per script buffer
    EXPECT_EQ(observer.prints, (std::vector<std::string>{"frontend: CPresentation"}));
    EXPECT_TRUE(observer.errors.empty());
}

} // namespace
