// The engine's two message senders, and the "messages", "scripts" and
// "player" modules over a recording source: what the scripts' handlers are
// given, what the visual scripts hear, and what each function hands on.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/modules/MessageScriptModules.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Morvek::RenID;
using Route = std::tuple<uint32_t, RenID, RenID>;

// Takes the place of the visual scripts and keeps each routed event as name checksum, sender and
// receiver, in order of arrival.
struct RecordingVisualScripts : Morvek::McGuffinSystem {
    void RouteEvent(uint32_t eventCrc, RenID sender, RenID receiver) override
    {
        routes.emplace_back(eventCrc, sender, receiver);
    }
    std::vector<Route> routes;
};

// A morvek script that records each call: the message's fields, the number
// of arguments and the second one.
const char* kRecordingMorvek = R"(
    morvek = morvek or {}
    calls = {}
    local function describe(kind, m, ...)
        local target = select(2, ...)
        calls[#calls + 1] = string.format('%s %s owner=%s target=%s time=%s args=%d second=%s', kind, m.name,
            tostring(m.owner ~= nil), tostring(m.target ~= nil), tostring(m.time), select('#', ...),
            tostring(target ~= nil))
    end
    function morvek.SendMsg(m, target) describe('send', m, m, target) if m.name == 'Raise' then error('handler failed') end end
    function morvek.BroadcastMsg(m) describe('broadcast', m, m) end
)";

// State behind the recording source. It is global because the source's functions capture nothing,
// so it outlives a test and TearDown has to clear it. The set keeps ids sorted and holds each one
// once.
std::set<RenID> gListeners;
std::vector<std::string> gProfiles;
int gDebugDraw = 0;

// Builds a source whose answers are fixed by simple rules on the id or index, so a test can tell
// from a result which arguments the module handed on.
MorvekLua::MessageScriptSource RecordingSource()
{
    using Source = MorvekLua::MessageScriptSource;
    Source source;
    // Writes only as many ids as fit but returns the full number: with three listeners and room
    // for two, it fills two places and returns 3.
    source.listeners = [](RenID* out, int capacity) {
        int count = 0;
        for (RenID ren : gListeners)
            if (count++ < capacity)
                out[count - 1] = ren;
        return count;
    };
    // Ids from 100 upwards count as dead and are refused. Attaching a live id again succeeds and
    // leaves the set as it was.
    source.attachListener = [](RenID ren) {
        if (ren >= 100)
            return false;  // dead
        gListeners.insert(ren);
        return true;
    };
    // Only id 7 has a script; any other id gets -1, which IsRunning must turn into false. A read
    // leaves the flag alone, and each request returns the state after the change.
    source.scriptFlag = [](RenID ren, Source::ScriptFlag flag, Source::FlagChange change) {
        if (ren != 7)
            return -1;
        if (flag == Source::kRunning)
            return 1;
        if (change != Source::kRead)
            gDebugDraw = change == Source::kSet || (change == Source::kToggle && !gDebugDraw);
        return gDebugDraw;
    };
    // Fills as many places as it is offered, so the length of the script's table reveals the limit
    // that the module itself applies.
    source.scriptRensInRadius = [](const float*, float, RenID* out, int maximum) {
        for (int i = 0; i < maximum; ++i)
            out[i] = RenID(i + 1);
        return maximum;
    };
    source.recordProfile = [](const char* name, int32_t value) { gProfiles.push_back(std::to_string(value) + " " + name); };
    // Only controller 0 has sticks. The sign of x tells the sides apart: 1 for the left one and -1
    // for the right one.
    source.stickDir2D = [](int index, bool right, float out[4]) {
        if (index != 0)
            return false;
        out[0] = right ? -1.0f : 1.0f;
        return true;
    };
    return source;
}

// Sends messages through a host whose morvek script and visual scripts both record, so a test can
// compare what each side heard.
class MessageSenders : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // The message name and the source are set before the host starts, so the modules find both
        // when it comes up.
        MorvekLua::RegisterMessageName("MsgNotifyOnHit", NameCrc("MsgNotifyOnHit"));
        MorvekLua::SetMessageScriptSource(RecordingSource());
        StartHostWithVectors({{"morvek", kRecordingMorvek}});
        // Installed after the start, so that mVisual.routes holds only what the test itself sends.
        Morvek::gpMcGuffinSystem = &mVisual;
    }
    void TearDown() override
    {
        // The pointer refers to a member of this fixture and must be cleared before that member is
        // destroyed.
        Morvek::gpMcGuffinSystem = nullptr;
        MorvekLua::SetMessageScriptSource({});
        gListeners.clear();
        gProfiles.clear();
        gDebugDraw = 0;
        ScriptHostTest::TearDown();
    }

    RecordingVisualScripts mVisual;
};

TEST_F(MessageSenders, TheScriptsHearTheMessageTableAndTheVisualScriptsTheRoute)
{
    MorvekLua::SendMsg("Open", 5, 0, 1.5f);
    MorvekLua::SendMsg("Open", 5, 9, 0.0f);
    MorvekLua::BroadcastMsg("PostLoadWorld", 0, 2.0f);
    // Checked before the failing send, which is expected to set the flag.
    EXPECT_EQ(mErrorFlag, 0);
    MorvekLua::SendMsg("Raise", 3, 4, 0.0f);  // the handler fails: routed all the same
    EXPECT_NE(mErrorFlag, 0);
    // An id of 0 reaches the handlers as nil, hence target=false in the first line and owner=false
    // for the broadcast.
    EXPECT_EQ(Eval("table.concat(calls, '\\n')"),
              "send Open owner=true target=false time=1.5 args=2 second=false\n"
              "send Open owner=true target=true time=0 args=2 second=true\n"
              "broadcast PostLoadWorld owner=false target=false time=2 args=1 second=false\n"
              "send Raise owner=true target=true time=0 args=2 second=true");
    // A broadcast is routed with receiver 0. The last entry belongs to the send whose handler
    // raised an error.
    const std::vector<Route> expected = {
        {NameCrc("Open"), 5, 0}, {NameCrc("Open"), 5, 9}, {NameCrc("PostLoadWorld"), 0, 0}, {NameCrc("Raise"), 3, 4}};
    EXPECT_EQ(mVisual.routes, expected);
}

TEST_F(MessageSenders, ThousandsOfSendsLeaveTheStackAsItWas)
{
    // A value placed on the stack beforehand exposes a sender that removes too much as well as one
    // that leaves something behind.
    lua_pushinteger(L(), 1);
    const int top = lua_gettop(L());
    ASSERT_TRUE(Run("function morvek.SendMsg() end function morvek.BroadcastMsg() end"));
    // Each round routes two events, 2000 in all. Even one slot lost per call would add up to a
    // visible difference in the top.
    for (int i = 0; i < 1000; ++i) {
        MorvekLua::SendMsg("Tick", 1, 2, 0.0f);
        MorvekLua::BroadcastMsg("Tick", 1, 0.0f);
    }
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(mVisual.routes.size(), 2000u);
    // The path without a handler has to restore the stack too, and the event adds one route to
    // reach 2001.
    ASSERT_TRUE(Run("morvek = nil"));  // no handler at all: an error each, and still routed
    MorvekLua::BroadcastMsg("Tick", 1, 0.0f);
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(mVisual.routes.size(), 2001u);
    lua_settop(L(), 0);
}

TEST_F(MessageSenders, MessagesModuleNamesTypesRoutesAndAddsListeners)
{
    EXPECT_EQ(Eval("messages.MsgNotifyOnHit == stricrc32('MsgNotifyOnHit')"), "true");
    EXPECT_EQ(Eval("type(messages.MsgNotifyOnHit)"), "userdata");
    ASSERT_TRUE(Run("calls = {} messages.McGuffinRouteEvent('Open', str2renid('5'), str2renid('6'))"));
    EXPECT_EQ(Eval("#calls"), "0");  // the scripts' handlers are not called
    EXPECT_EQ(mVisual.routes, (std::vector<Route> {{NameCrc("Open"), 5, 6}}));
    // The order matters, as each case builds on the listeners left by the one before. Attaching a
    // live id returns one value, which is nil, whereas a dead id returns none. The repeated call
    // for 5 must still leave one listener.
    const std::pair<const char*, const char*> cases[] = {
        {"select('#', messages.AttachListener(str2renid('5')))", "1"},
        {"messages.AttachListener(str2renid('5'))", "nil"},
        {"select('#', messages.AttachListener(str2renid('200')))", "0"},  // dead
        {"#messages.GetAllRens()", "1"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_EQ(gListeners, (std::set<RenID> {5}));
}

TEST_F(MessageSenders, ScriptsAndPlayerFunctionsReachTheirSource)
{
    // scripts.SendMsg takes no time here, and the handler sees it as 0.
    ASSERT_TRUE(Run("calls = {} scripts.SendMsg(str2renid('1'), str2renid('2'), 'Open')"));
    EXPECT_EQ(Eval("calls[1]"), "send Open owner=true target=true time=0 args=2 second=true");
    // The debug-draw cases form a sequence: each read expects the state left by the change just
    // before it. Parentheses cut a call to one value, so a function that returns nothing also
    // reads as nil. A request for 1000 scripts is capped at 256, and a radius or a maximum of 0
    // gives an empty table.
    const std::pair<const char*, const char*> cases[] = {
        {"#scripts.GetAllInRadius(math.Vector(), 0, 10)", "0"},
        {"#scripts.GetAllInRadius(math.Vector(), 5, 0)", "0"},
        {"#scripts.GetAllInRadius(math.Vector(), 5, 1000)", "256"},
        {"#scripts.GetAllInRadius(math.Vector(), 5, 3)", "3"},
        {"scripts.IsRunning(str2renid('7'))", "true"},
        {"scripts.IsRunning(str2renid('8'))", "false"},
        {"scripts.GetDebugDraw(str2renid('7'))", "false"},
        {"(scripts.ToggleDebugDraw(str2renid('7')))", "nil"},
        {"scripts.GetDebugDraw(str2renid('7'))", "true"},
        {"(scripts.DisableDebugDraw(str2renid('7')))", "nil"},
        {"scripts.GetDebugDraw(str2renid('7'))", "false"},
        {"(scripts.EnableDebugDraw(str2renid('7')))", "nil"},
        {"scripts.GetDebugDraw(str2renid('7'))", "true"},
        {"math.VectorGet(player.GetLeftStickDir2D(0), 'x')", "1"},
        {"math.VectorGet(player.GetRightStickDir2D(0), 'x')", "-1"},
        {"select('#', player.GetLeftStickDir2D(5))", "0"},
        {"select('#', player.GetLeftStickDir2D('a', 5))", "0"},  // the index is the last argument
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    ASSERT_TRUE(Run("scripts.RecordProfile(string.rep('n', 300), 12) scripts.RecordProfile('zero', 0)"));
    // Two calls leave one record: a value of 0 is not passed on, and the name of 300 characters is
    // cut to 250.
    ASSERT_EQ(gProfiles.size(), 1u);
    EXPECT_EQ(gProfiles[0], "12 " + std::string(250, 'n'));
}

} // namespace
