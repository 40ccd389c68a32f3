// The visual-script runtime on scripts placed in a world: one node a frame,
// waits on named messages and timers, conditionals, the end block, restarts,
// slots and block nodes made from text. The library is a spy table that
// records what the scripts call.
#include "engine/world/McGuffinMarkers.h"
#include "engine/world/MarkerCreators.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/entity/RenFind.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;
using Morvek::McGuffinScriptSlot;
using Morvek::McGuffinSystem;
using Morvek::McGuffinValue;
using Morvek::RenID;

std::vector<std::string> gMarks;   // "text@me" per Mark call
// Receivers handed to the switchBrainOn hook, in call order. The hook and the spies capture
// nothing, so what they record lives at namespace scope and SetUp has to clear it before each run.
std::vector<RenID> gBrainsOn;

// Records a call together with the Ren the slot runs for. A script started without a Ren has me 0,
// which is why most expectations read like "a@0".
void SpyMark(int, McGuffinScriptSlot& slot, McGuffinValue* args, McGuffinValue&)
{
    // std::string must not be built from a null pointer, so an argument without text is recorded
    // as "?".
    gMarks.push_back(std::string(args[0].Text() ? args[0].Text() : "?") + "@" + std::to_string(slot.me));
}
// A false argument sets hold on the slot and a true one clears it.
void SpyWait(int, McGuffinScriptSlot& slot, McGuffinValue* args, McGuffinValue&) { slot.hold = !args[0].Bool(); }
void SpyNothing(int, McGuffinScriptSlot&, McGuffinValue*, McGuffinValue&) {}
// Goes back to the start through the global pointer, which is null between TearDown and the next
// SetUp, hence the check.
void SpyRestart(int, McGuffinScriptSlot& slot, McGuffinValue*, McGuffinValue&)
{
    if (Morvek::gpMcGuffinSystem)
        Morvek::gpMcGuffinSystem->GotoStart(slot);
}
// Gives conditionals a query that is true whatever the slot.
void SpyYes(int, McGuffinScriptSlot&, McGuffinValue*, McGuffinValue& result) { result.SetBool(true); }

// The fourth field lists the parameter types, one letter each: "s" is a string, and "ifab" stands
// for int, float, asset and bool in that order. Kill, RestartFromCheckpoint and Sum share
// SpyNothing, which SetUp also installs as restartFromCheckpointBlock, so the function alone does
// not tell these three apart.
const Morvek::McGuffinBlockEntry kSpyBlocks[] = {
    {"Mark", "Mark", SpyMark, "s", 0, "", "", ""},
    {"Wait", "Wait", SpyWait, "b", 0, "", "", ""},
    {"Kill", "Kill", SpyNothing, "r", 0, "", "", ""},
    {"RestartFromCheckpoint", "Restart From Checkpoint", SpyNothing, "r", 0, "", "", ""},
    {"Sum", "Sum", SpyNothing, "ifab", 0, "", "", ""},
};
const Morvek::McGuffinBlockEntry kSpyEnds[] = {{"Restart", "Restart Script", SpyRestart, "", 0, "", "end", ""}};
// The 'b' is the result type and has to agree with the SetBool in SpyYes.
const Morvek::McGuffinBlockEntry kSpyQueries[] = {{"Yes", "Yes", SpyYes, "", 'b', "", "", ""}};

// --- definition text -----------------------------------------------------------

std::string Lit(const char* type, const std::string& value)
{
    // Any type other than Bool, Int or Float falls through to the string member. Lit("Int", "7")
    // stores 7 in mcguffin_literal_type_int and writes Int as the literal type.
    std::string member = std::string("mcguffin_literal_type_") + (std::string(type) == "Bool"     ? "bool"
                                                                  : std::string(type) == "Int"    ? "int"
                                                                  : std::string(type) == "Float"  ? "float"
                                                                                                   : "string");
    // The value goes in unescaped, so a value holding markup characters would change the structure
    // of the definition.
    return "<E><mExpressionType>Literal</mExpressionType><mLiteral><mLiteralType>" + std::string(type) +
           "</mLiteralType><mLiteralAttribs><ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE><" + member + ">" + value + "</" + member +
           "></ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE></mLiteralAttribs></mLiteral></E>";
}
std::string Query(const char* name)
{
    return std::string("<E><mExpressionType>Query</mExpressionType><mQueryName>") + name + "</mQueryName></E>";
}
// An expression element's content for fields that hold one expression.
std::string Inner(const std::string& element) { return element.substr(3, element.size() - 7); }

// Common wrapper for the node kinds. The type text and the attribute member must name the same
// kind, as "Block" does with mcguffin_node_type_block; the body is what that member holds.
std::string Node(const char* name, const char* type, const char* member, const std::string& body)
{
    return std::string("<E><mNodeName>") + name + "</mNodeName><mNodeType>" + type +
           "</mNodeType><mTypeAttribs><ATTRIB_GROUP_MCGUFFIN_NODE_TYPE><" + member + ">" + body + "</" + member +
           "></ATTRIB_GROUP_MCGUFFIN_NODE_TYPE></mTypeAttribs></E>";
}
// params is a run of Lit elements set one after the other, in the order of the function's type
// letters. next is a node's name, not its index, and an empty one finishes the script after the
// call.
std::string Block(const char* name, const char* func, const std::string& params, const char* next)
{
    return Node(name, "Block", "mcguffin_node_type_block",
                std::string("<mFuncName>") + func + "</mFuncName><mFuncParams>" + params + "</mFuncParams><mNext>" + next +
                    "</mNext>");
}
// An end block carries no next node; where the script goes from here is up to the function it
// calls, such as SpyRestart.
std::string End(const char* name, const char* func)
{
    return Node(name, "End Block", "mcguffin_node_type_end_block", std::string("<mFuncName>") + func + "</mFuncName>");
}
std::string Cond(const char* name, const std::string& expression, const char* next, const char* otherwise)
{
    // mExpression holds a single expression directly, not a list, so Inner strips the list
    // element: 3 characters of opening tag and 4 of closing tag, which is the 7 taken off the
    // size.
    return Node(name, "Conditional", "mcguffin_node_type_conditional",
                "<mExpression>" + Inner(expression) + "</mExpression><mNext>" + next + "</mNext><mElse>" + otherwise +
                    "</mElse>");
}
// An empty sender or receiver is no filter. A filter is a Ren name, looked up in the world, so
// "/door" finds the marker placed as "door".
std::string Message(const char* event, const char* sender = "", const char* receiver = "")
{
    return std::string("<E><mEventType>Message</mEventType><mSender>") + sender + "</mSender><mReciever>" + receiver +
           "</mReciever><mEventName>" + event + "</mEventName></E>";
}
// std::to_string writes six decimals, so 5.0f becomes 5.000000.
std::string Timer(float seconds)
{
    return "<E><mEventType>Timer</mEventType><mWaitTime>" + std::to_string(seconds) + "</mWaitTime></E>";
}
// Has neither a name nor a time, so it registers no string or timer yield. A script whose event
// list holds just this stays waiting.
std::string Expression() { return "<E><mEventType>Expression</mEventType></E>"; }
// All events of the node share one next node, so the script goes on to the same place whichever
// event comes first. An empty list makes the node run again each frame instead of waiting.
std::string Events(const char* name, const std::string& events, const char* next)
{
    return Node(name, "Event", "mcguffin_node_type_event",
                "<mEvents>" + events + "</mEvents><mNext>" + std::string(next) + "</mNext>");
}
// start is the name of the first node to run, which need not be the first in the list. extra
// follows the node list and is where the owner and spawner lists go.
std::string Script(const char* start, const std::string& nodes, const std::string& extra = "")
{
    return std::string("<mName>test</mName><mStart>") + start + "</mStart><mNodeList>" + nodes + "</mNodeList>" + extra;
}

// The runtime's test room: scripts placed as inline markers of region "r".
class VisualScriptTest : public WorldTest::WorldFixture {
protected:
    // Loading markers starts scripts at once, so the library, the global pointer and the marker
    // creators must all be in place before a test calls Place.
    void SetUp() override
    {
        WorldFixture::SetUp();
        gMarks.clear();
        gBrainsOn.clear();
        Morvek::McGuffinLibrary library;
        library.blocks = kSpyBlocks;
        library.endBlocks = kSpyEnds;
        library.queries = kSpyQueries;
        library.switchBrainOn = [](RenID receiver) { gBrainsOn.push_back(receiver); };
        library.restartFromCheckpointBlock = SpyNothing;
        McGuffinSystem::InstallLibrary(library);
        Morvek::gpMcGuffinSystem = &runtime;
        Morvek::InstallMarkerCreators();
    }
    // Undoes SetUp in reverse: the runtime is reset while the global still points to it, then the
    // pointer and the spy library go, and the world last. The pair must stay repeatable, because
    // the mutation test calls both by hand for each copy.
    void TearDown() override
    {
        runtime.Reset();
        Morvek::gpMcGuffinSystem = nullptr;
        McGuffinSystem::InstallLibrary(Morvek::McGuffinLibrary{});
        WorldFixture::TearDown();
    }
    static WW::Marker ScriptMarker(const char* name, const std::string& definition)
    {
        WW::Marker m;
        m.type = "DT_MCGUFFIN_MARKER", m.name = name;
        m.fields = {{"mMcGuffinDef", definition, true}};
        return m;
    }
    // A plain named marker that serves as a Ren to own scripts, send or receive. Once placed it is
    // found as "r/main/" plus its name.
    static WW::Marker Xform(const char* name)
    {
        WW::Marker m;
        m.type = "DT_XFORM", m.name = name;
        return m;
    }
    // Loads the markers; scripts without owners start at once.
    void Place(std::vector<WW::Marker> markers)
    {
        WW::MarkerSet set;
        set.markers = std::move(markers);
        LoadMainSet(set);
    }
    // index counts all markers of the set from 0, not just scripts. With an Xform placed first,
    // the script behind it is InlineRef(1).
    Morvek::McGuffinRef InlineRef(uint32_t index) const
    {
        return Morvek::McGuffinRef{Key("Plenk/Levels/room/main.markerset.xml"), 1, index};
    }
    // Each step is one Update, and so at most one node per running script.
    void Frames(int count, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < count; ++i)
            runtime.Update(dt);
    }
    // The slot of the first script to start, which is the first ownerless script marker in the
    // set.
    const McGuffinScriptSlot& First() const { return runtime.Slot(0); }

    McGuffinSystem runtime;
};

// Marks "a", waits for the message or five seconds, then marks "c". Its wait registers one string
// yield and one timer yield, so the tests can see that whichever comes first removes the other.
const std::string kOpenOrTimer = Script("a", Block("a", "Mark", Lit("String", "a"), "wait") +
                                                 Events("wait", Message("Open") + Timer(5.0f), "c") +
                                                 Block("c", "Mark", Lit("String", "c"), ""));

TEST_F(VisualScriptTest, OneNodeAFrameAndTheFirstEventToComeWins)
{
    Place({ScriptMarker("s", kOpenOrTimer)});
    ASSERT_EQ(runtime.Count(), 1);
    Frames(1);
    EXPECT_EQ(gMarks, (std::vector<std::string>{"a@0"}));
    // The second frame runs the event node, which marks nothing and only registers the two waits.
    Frames(1);
    EXPECT_EQ(First().state, Morvek::kMcGuffinWaiting);
    EXPECT_EQ(runtime.StringYieldCount(), 1u);
    EXPECT_EQ(runtime.TimerYieldCount(), 1u);
    // The arguments are the event's hash, the sender and the receiver. Zero for both Rens is
    // enough here because the message has no filters.
    runtime.RouteEvent(NameCrc("Open"), 0, 0);
    EXPECT_EQ(runtime.TimerYieldCount(), 0u) << "the message cancels the timer";
    EXPECT_EQ(runtime.StringYieldCount(), 0u);
    EXPECT_EQ(gMarks.size(), 1u) << "the resumed script runs in the next frame";
    Frames(1);
    EXPECT_EQ(gMarks, (std::vector<std::string>{"a@0", "c@0"}));
    EXPECT_EQ(First().state, Morvek::kMcGuffinFinished) << "an empty next node ends the script";
    runtime.RouteEvent(NameCrc("Open"), 0, 0);
    Frames(3);
    EXPECT_EQ(gMarks.size(), 2u) << "a later message resumes nothing";
    EXPECT_EQ(runtime.SkippedCalls(), 0);
}

TEST_F(VisualScriptTest, TheTimerAloneResumesAfterItsSeconds)
{
    Place({ScriptMarker("s", kOpenOrTimer)});
    // Steps of 0.5 are exact in binary, so the sums hit 1.0, 5.5 and 6.0 without rounding and the
    // due time can be checked to the frame.
    Frames(2, 0.5f);  // the wait registers at 1.0 s: due at 6.0 s
    Frames(9, 0.5f);  // 5.5 s
    EXPECT_EQ(gMarks.size(), 1u);
    Frames(1, 0.5f);  // 6.0 s: due; the resume node runs in the same frame's slot pass
    // Node "c" has no next node, so this spare frame must not add another mark.
    Frames(1, 0.5f);
    EXPECT_EQ(gMarks, (std::vector<std::string>{"a@0", "c@0"}));
    EXPECT_EQ(runtime.StringYieldCount(), 0u) << "the timer cancels the message";
}

TEST_F(VisualScriptTest, MessagesMatchTheirSenderAndReceiverFilters)
{
    const std::string fromDoor = Script("w", Events("w", Message("Open", "/door"), "m") + Block("m", "Mark", Lit("String", "door"), ""));
    const std::string fromNobody = Script("w", Events("w", Message("Open", "no_such_ren"), "m") + Block("m", "Mark", Lit("String", "any"), ""));
    const std::string plain = Script("w", Events("w", Message("Open"), "m") + Block("m", "Mark", Lit("String", "plain"), ""));
    Place({Xform("door"), Xform("gate"), ScriptMarker("a", fromDoor), ScriptMarker("b", fromNobody), ScriptMarker("c", plain)});
    // The ids exist only after Place has loaded the markers, so they are looked up here.
    const RenID door = Find("r/main/door")->id, gate = Find("r/main/gate")->id;
    // Each script starts on its event node, so one frame is enough to register all three waits.
    Frames(1);
    ASSERT_EQ(runtime.StringYieldCount(), 3u);
    // The gate is not the sender script a asks for, so a keeps its wait while b and c resume.
    runtime.RouteEvent(NameCrc("Open"), gate, 0);
    Frames(1);
    EXPECT_EQ(gMarks, (std::vector<std::string>{"any@0", "plain@0"})) << "an unresolved sender name matches any sender";
    // The receiver is set this time, yet the script names none and so still matches.
    runtime.RouteEvent(NameCrc("Open"), door, gate);
    Frames(1);
    EXPECT_EQ(gMarks.back(), "door@0");
    EXPECT_EQ(runtime.StringYieldCount(), 0u);
}

TEST_F(VisualScriptTest, ExpressionEventsWaitForGoodAndAnEmptyEventListRunsEachFrame)
{
    Place({ScriptMarker("a", Script("w", Events("w", Expression(), "m") + Block("m", "Mark", Lit("String", "m"), ""))),
           ScriptMarker("b", Script("w", Events("w", "", "m") + Block("m", "Mark", Lit("String", "m"), "")))});
    Frames(20);
    EXPECT_EQ(runtime.Slot(0).state, Morvek::kMcGuffinWaiting);
    EXPECT_EQ(runtime.Slot(1).state, Morvek::kMcGuffinRunning);
    // The script with the empty list stays running on node 0. It never reaches "m", however many
    // frames pass.
    EXPECT_EQ(runtime.Slot(1).currentNode, 0);
    EXPECT_TRUE(gMarks.empty());
    EXPECT_EQ(runtime.StringYieldCount() + runtime.TimerYieldCount(), 0u);
}

TEST_F(VisualScriptTest, ConditionalsReadTheValuesWord)
{
    // The branch depends on whether the value's raw bits are zero, not on its number. Minus zero
    // equals 0.0 in a comparison, but its sign bit is set, so its word is non-zero and the script
    // takes next.
    struct Case {
        const char* what;
        std::string expression;
        const char* taken;
    } cases[] = {
        {"Float 0.0", Lit("Float", "0"), "else"},
        {"Float -0.0 has a non-zero word", Lit("Float", "-0.0"), "next"},
        {"Float 0.5", Lit("Float", "0.5"), "next"},
        {"Bool false", Lit("Bool", "0"), "else"},
        {"Int 7", Lit("Int", "7"), "next"},
        {"Int 0", Lit("Int", "0"), "else"},
        {"any String literal, even an empty one", Lit("String", ""), "next"},
        {"a query", Query("Yes"), "next"},
        {"an unknown query gives None", Query("NoSuchQuery"), "else"},
    };
    // One script per case, placed in case order. Slots run in that order, so gMarks[i] belongs to
    // cases[i].
    std::vector<WW::Marker> markers;
    for (const Case& c : cases)
        markers.push_back(ScriptMarker("s", Script("c", Cond("c", c.expression, "n", "e") + Block("n", "Mark", Lit("String", "next"), "") +
                                                            Block("e", "Mark", Lit("String", "else"), ""))));
    Place(markers);
    ASSERT_EQ(runtime.Count(), int(std::size(cases)));
    // The first frame evaluates each conditional and the second runs the Mark block it chose.
    Frames(2);
    ASSERT_EQ(gMarks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(gMarks[i], std::string(cases[i].taken) + "@0") << cases[i].what;
}

TEST_F(VisualScriptTest, AMistypedArgumentSkipsTheCallYetTheScriptMovesOn)
{
    // Mark takes "s", so the Int 3 keeps SpyMark from being called at all. The node still counts
    // as done and leads to "b" in the next frame.
    Place({ScriptMarker("s", Script("a", Block("a", "Mark", Lit("Int", "3"), "b") + Block("b", "Mark", Lit("String", "b"), "") ))});
    Frames(2);
    EXPECT_EQ(gMarks, (std::vector<std::string>{"b@0"}));
    EXPECT_EQ(runtime.SkippedCalls(), 1);
}

TEST_F(VisualScriptTest, RestartLoopsFromTheStartAndACheckpointRestartRevivesAFinishedScript)
{
    // No node leads to "k" in the second script; it is reached only through RestartFromCheckpoint
    // and then leads back to "a".
    Place({ScriptMarker("loop", Script("a", Block("a", "Mark", Lit("String", "a"), "r") + End("r", "Restart"))),
           ScriptMarker("cp", Script("a", Block("a", "Mark", Lit("String", "cp"), "w") + Events("w", Message("Never"), "") +
                                              Block("k", "RestartFromCheckpoint", "", "a")))});
    // The restart takes a frame of its own, so the loop marks in frames 1, 3 and 5.
    Frames(6);
    EXPECT_EQ(std::count(gMarks.begin(), gMarks.end(), "a@0"), 3) << "one pass every two frames";
    EXPECT_EQ(runtime.Slot(1).state, Morvek::kMcGuffinWaiting);
    runtime.RouteEvent(NameCrc("Never"), 0, 0);  // resumes at an empty name: finished
    EXPECT_EQ(runtime.Slot(1).state, Morvek::kMcGuffinFinished);
    // The script is put on its checkpoint node, index 2, even though it had finished. Nothing has
    // run yet at this point.
    runtime.RestartFromCheckpoint(0);
    EXPECT_EQ(runtime.Slot(1).state, Morvek::kMcGuffinRunning);
    EXPECT_EQ(runtime.Slot(1).currentNode, 2);
    // The frames run "k", then "a" with the second "cp" mark, then "w", which leaves the script
    // waiting again.
    Frames(3);
    EXPECT_EQ(std::count(gMarks.begin(), gMarks.end(), "cp@0"), 2);
    EXPECT_EQ(runtime.Slot(1).state, Morvek::kMcGuffinWaiting);
    runtime.RestartFromCheckpoint(0);
    EXPECT_EQ(runtime.StringYieldCount(), 0u) << "a restart drops the script's waits";
}

TEST_F(VisualScriptTest, SlotsAreReusedBelowTheCountAndAFullTableRefusesTheStart)
{
    // The marker has no owner, so loading it takes slot 0 and the first start by hand gets slot 1.
    Place({Xform("owner"), ScriptMarker("s", Script("w", Events("w", Message("Never"), "")))});
    const Morvek::McGuffinRef ref = InlineRef(1);
    const RenID owner = Find("r/main/owner")->id;
    EXPECT_EQ(runtime.StartScript(owner, 0, ref), 1);
    EXPECT_EQ(runtime.StartScript(owner, 0, ref), 2);
    EXPECT_EQ(runtime.StartScript(0, 0, ref), 3);
    // Frees slots 1 and 2. The count is the end of the used range rather than the number of live
    // scripts, so it stays at 4 with two holes in it.
    runtime.StopScriptsOfRen(owner);
    EXPECT_EQ(runtime.Count(), 4) << "slot 3 is still taken";
    EXPECT_EQ(runtime.StartScript(0, 0, ref), 1) << "the first free slot below the count";
    EXPECT_EQ(runtime.StartScript(0, 0, ref), 2);
    // The holes are filled by now, so each start must get the next index and raise the count by
    // one until the table is full.
    for (int i = runtime.Count(); i < McGuffinSystem::kSlotCount; ++i)
        ASSERT_EQ(runtime.StartScript(0, 0, ref), i);
    // Asked twice, to see that a refused start leaves the table as it was.
    EXPECT_EQ(runtime.StartScript(0, 0, ref), -1);
    EXPECT_EQ(runtime.StartScript(0, 0, ref), -1);
    EXPECT_EQ(runtime.Count(), McGuffinSystem::kSlotCount);
    EXPECT_EQ(runtime.StartScript(0, 0, Morvek::McGuffinRef{ref.key, 1, 99}), -1) << "no definition, no start";
}

TEST_F(VisualScriptTest, OwnerAndSpawnerScriptsStartForTheirRens)
{
    const std::string owned = Script("a", Block("a", "Mark", Lit("String", "owned"), ""), "<mOwnerList><E>keeper</E></mOwnerList>");
    const std::string spawned = Script("a", Block("a", "Mark", Lit("String", "spawned"), ""), "<mSpawnerList><E>pit</E></mSpawnerList>");
    Place({Xform("keeper"), Xform("pit"), Xform("imp"), ScriptMarker("o", owned), ScriptMarker("p", spawned)});
    EXPECT_EQ(runtime.Count(), 0) << "scripts with owners or spawners wait for them";
    const RenID keeper = Find("r/main/keeper")->id, pit = Find("r/main/pit")->id, imp = Find("r/main/imp")->id;
    // The Ren given here becomes the slot's me, which is what puts its id in the mark.
    runtime.StartScriptsForRen(keeper);
    runtime.StartScriptsForRen(imp);  // owns nothing
    // The spawner selects the script, but the script runs for the spawned Ren, so the mark carries
    // imp's id and not pit's.
    runtime.StartScriptsForSpawnedRen(pit, imp);
    runtime.StartScriptsForSpawnedRen(keeper, imp);  // spawns nothing
    Frames(1);
    EXPECT_EQ(gMarks, (std::vector<std::string>{"owned@" + std::to_string(keeper), "spawned@" + std::to_string(imp)}));
}

TEST_F(VisualScriptTest, TheAIResumeEventSwitchesTheReceiversBrainBackOn)
{
    // Scripts hold event names as text while the runtime knows this event by its hash alone, so
    // the test needs a name that hashes to that value.
    const std::string resume = WorldTest::NameWithCrc("ai", McGuffinSystem::kBrainBackOnEvent);
    ASSERT_FALSE(resume.empty());
    const std::string waits = Script("w", Events("w", Message(resume.c_str()), ""));
    const std::string other = Script("w", Events("w", Message("Other"), ""));
    Place({Xform("guard"), ScriptMarker("a", waits), ScriptMarker("b", waits), ScriptMarker("c", other)});
    const RenID guard = Find("r/main/guard")->id;
    Frames(1);
    // Resumes script c, which shows that a resumed script alone does not call the hook; the event
    // has to be the right one.
    runtime.RouteEvent(NameCrc("Other"), 0, guard);
    EXPECT_TRUE(gBrainsOn.empty()) << "other events leave the AI alone";
    runtime.RouteEvent(McGuffinSystem::kBrainBackOnEvent, 0, guard);
    EXPECT_EQ(gBrainsOn, (std::vector<RenID>{guard, guard})) << "once for each script it resumes";
    // Both scripts have been resumed already, so no wait is left and the hook is not called again.
    runtime.RouteEvent(McGuffinSystem::kBrainBackOnEvent, 0, guard);
    EXPECT_EQ(gBrainsOn.size(), 2u);
}

TEST_F(VisualScriptTest, AMenuActionPressedThisFrameReachesTheScriptsAsAnEventToThePlayer)
{
    // The hooks capture nothing, so what they read has to be static. The test changes both values
    // after the library is installed.
    static bool accepting = false;
    static RenID player = 0;
    // Starts from the installed library so that the spy blocks set up by the fixture stay in place
    // and just the two menu hooks are added.
    Morvek::McGuffinLibrary library = McGuffinSystem::Library();
    library.menuActionPressed = [](uint32_t action) { return accepting && action == NameCrc("MENU_ACCEPT"); };
    library.firstPlayer = [] { return player; };
    McGuffinSystem::InstallLibrary(library);
    const std::string toPlayer = Script("w", Events("w", Message("MenuAccept", "", "player"), "m") + Block("m", "Mark", Lit("String", "ok"), ""));
    const std::string cancel = Script("w", Events("w", Message("MenuCancel"), "m") + Block("m", "Mark", Lit("String", "cancel"), ""));
    Place({Xform("hero"), ScriptMarker("a", toPlayer), ScriptMarker("b", cancel)});
    player = Find("r/main/hero")->id;
    Frames(3);
    EXPECT_TRUE(gMarks.empty());
    // Held for a single frame. MENU_ACCEPT arrives as the event MenuAccept, so the script waiting
    // for MenuCancel stays where it is.
    accepting = true;
    Frames(1);
    accepting = false;
    EXPECT_EQ(gMarks, (std::vector<std::string>{"ok@0"})) << "the resumed script runs in the same frame's pass";
    EXPECT_EQ(runtime.Slot(1).state, Morvek::kMcGuffinWaiting);
}

TEST_F(VisualScriptTest, NodeNamesPreferAnExactMatchAndSkipOneLeadingSlash)
{
    Place({ScriptMarker("s", Script("a", Block("Door", "Mark", Lit("String", "1"), "") + Block("door", "Mark", Lit("String", "2"), "") +
                                             Block("DOOR2", "Mark", Lit("String", "3"), "")))});
    // The resolve hands back a catalog item along with the definition. It is held until the last
    // use of def and then released.
    AssetCatalogItem* held = nullptr;
    const McGuffinDef* def = Morvek::McGuffinResolveScriptRef(InlineRef(0), &held);
    ASSERT_NE(def, nullptr);
    // "door" matches node 1 exactly although node 0 would match without regard to case. "dOOr" has
    // no exact match and takes the first loose one, node 0. "//door" loses one slash, and the
    // "/door" left over names no node.
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"door", 1}, {"Door", 0}, {"dOOr", 0}, {"/door", 1}, {"//door", -1}, {"door2", 2}, {"", -1}, {"/", -1}, {nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(McGuffinSystem::FindNodeIndex(*def, c.name), c.index) << (c.name ? c.name : "null");
    Morvek::McGuffinReleaseScriptRef(held);
}

TEST_F(VisualScriptTest, BlockNodesFromTextParseEscapesTypesAndRefuseTheUnknown)
{
    const auto literal = [](const McGuffinBlockDef* block, uint32_t i) -> const McGuffinLiteralDef& {
        return block->mFuncParams[i].mLiteral;
    };
    // The text is a\,b once the C++ escape is read. The backslash keeps the comma from splitting
    // it, so Kill's single parameter becomes "a,b".
    McGuffinNodeDef* kill = Morvek::McGuffinBuildNodeDef("kill", "a\\,b");
    ASSERT_NE(kill, nullptr);
    const auto* block = static_cast<const McGuffinBlockDef*>(Def::AttribMapGetDef(kill->mTypeAttribs, 0, NameCrc("mcguffin_node_type_block")));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->mFuncName, "kill") << "the name as written";
    ASSERT_EQ(block->mFuncParamsCount, 1u);
    EXPECT_STREQ(Def::AttribMapGetString(literal(block, 0).mLiteralAttribs, NameCrc("mcguffin_literal_type_string")), "a,b");
    // block points into the node's attributes, so it must not be read after this; it is set again
    // for the next node.
    Morvek::McGuffinFreeNodeDef(kill);

    // Semicolon and comma both separate arguments. The text has three for the four letters "ifab":
    // 12 and 2.5 convert, the unknown asset becomes 0, and the bool left without text becomes
    // false.
    McGuffinNodeDef* sum = Morvek::McGuffinBuildNodeDef("Sum", "12;2.5,no_such_asset");
    ASSERT_NE(sum, nullptr);
    block = static_cast<const McGuffinBlockDef*>(Def::AttribMapGetDef(sum->mTypeAttribs, 0, NameCrc("mcguffin_node_type_block")));
    ASSERT_EQ(block->mFuncParamsCount, 4u);
    EXPECT_EQ(Def::AttribMapGetInt(literal(block, 0).mLiteralAttribs, NameCrc("mcguffin_literal_type_int")), 12);
    EXPECT_FLOAT_EQ(Def::AttribMapGetFloat(literal(block, 1).mLiteralAttribs, NameCrc("mcguffin_literal_type_float")), 2.5f);
    EXPECT_EQ(Def::AttribMapGetValue(literal(block, 2).mLiteralAttribs, NameCrc("mcguffin_literal_type_asset")), 0u);
    EXPECT_FALSE(Def::AttribMapGetBool(literal(block, 3).mLiteralAttribs, NameCrc("mcguffin_literal_type_bool"))) << "text used up";

    // Run as a node for a Ren: a temporary slot that nothing waits on afterwards.
    runtime.RunBlockNodeForRen(sum, 0);
    EXPECT_EQ(runtime.StringYieldCount(), 0u);
    Morvek::McGuffinFreeNodeDef(sum);

    EXPECT_EQ(Morvek::McGuffinBuildNodeDef("NoSuchBlock", "x"), nullptr);
}

// Damaged script definitions, a room of its own each: refused, or placed
// and run through waits, timers, conditionals, calls and restarts; every
// slot stays on a node of its definition, and what waits is the running
// scripts' own.
TEST_F(VisualScriptTest, MutatedScriptsRunOrAreRefused)
{
    // Undamaged, the script visits each node kind used in these tests: mark, conditional on a true
    // query, wait, two calls, then the restart back to "a".
    const std::string good =
        Script("a", Block("a", "Mark", Lit("String", "a"), "c") + Cond("c", Query("Yes"), "wait", "a") +
                        Events("wait", Message("Open", "", "door") + Timer(0.1f) + Expression(), "sum") +
                        Block("sum", "Sum", Lit("Int", "3") + Lit("Float", "2.5") + Lit("String", "x") + Lit("Bool", "1"),
                              "door") +
                        Block("door", "Kill", Lit("String", "door"), "r") + End("r", "Restart"));
    int placed = 0, refused = 0;
    Mutate::Mutator(std::string_view(good)).ForEach(300, [&](const Mutate::Copy& copy) {
        // The test framework has already set the fixture up, so each copy first tears down what is
        // there. The framework's own TearDown then ends the last room.
        TearDown();
        SetUp();
        // Only one capture may be open at a time, so it is closed before the early return below.
        // The text is dropped, as refused copies may log.
        testing::internal::CaptureStderr();
        Place({Xform("door"), ScriptMarker("s", std::string(copy.text()))});
        for (int frame = 0; frame < 12; ++frame) {
            // Frame 6 lasts a second, longer than the 0.1 s timer of the undamaged script, so such
            // a wait comes due within the run.
            Frames(1, frame == 6 ? 1.0f : 1.0f / 30.0f);
            if (frame == 3)
                runtime.RouteEvent(NameCrc("Open"), 0, 0);
            if (frame == 8)
                runtime.RestartFromCheckpoint(0);
        }
        testing::internal::GetCapturedStderr();
        // No slot was ever used, so the definition did not start. The return ends this copy only,
        // not the test.
        if (runtime.Count() == 0) {
            ++refused;
            return;
        }
        ++placed;
        for (int i = 0; i < runtime.Count(); ++i) {
            const McGuffinScriptSlot& slot = runtime.Slot(i);
            // Only a running slot must stand on a valid node; free, waiting and finished ones are
            // passed over.
            if (slot.IsFree() || slot.state != Morvek::kMcGuffinRunning)
                continue;
            AssetCatalogItem* held = nullptr;
            const McGuffinDef* def = Morvek::McGuffinResolveScriptRef(slot.script, &held);
            ASSERT_NE(def, nullptr) << copy.what();
            EXPECT_GE(slot.currentNode, 0) << copy.what();
            EXPECT_LT(uint32_t(slot.currentNode), def->mNodeListCount) << copy.what();
            Morvek::McGuffinReleaseScriptRef(held);
        }
        // The undamaged wait registers one message and one timer, and its expression event adds
        // nothing, hence two for each slot.
        EXPECT_LE(runtime.StringYieldCount() + runtime.TimerYieldCount(), 2u * size_t(runtime.Count())) << copy.what();
    });
    // Both outcomes must occur, or the loop would have tested only one side of the damage.
    EXPECT_GT(placed, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
