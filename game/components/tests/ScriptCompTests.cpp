// Script components over a test catalog whose "scripts" and "morvek" module
// scripts record the calls the components make: attaching script files,
// starting and stopping by active sectors, messages reaching the scripts
// through the installed poster, code scripts, and the profile records.

#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "game/components/CodeScript.h"
#include "game/components/ScriptManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

using namespace Morvek;

namespace {

// Every call into "scripts" is noted by name (and script name where given).
const char* const kRecordingScripts = R"(
scripts.calls = {}
local function note(text) scripts.calls[#scripts.calls + 1] = text end
function scripts.AddImmediateScript(ren, name, fn) note("AddImmediateScript " .. name); scripts.fn = fn end
function scripts.AddDeferredScript(ren, name, fn) note("AddDeferredScript " .. name) end
function scripts.RemoveScript(ren) note("RemoveScript") end
function scripts.Start(ren) note("Start") end
function scripts.Stop(ren) note("Stop") end
function scripts.ActivateDeferredScripts(ren) note("ActivateDeferredScripts") end
function scripts.Reset() note("Reset") end
function scripts.Log() return table.concat(scripts.calls, ",") end
)";

// SendMsg keeps the received messages in order, but lastTargetMatches is overwritten by each call,
// so it speaks for the latest message alone.
const char* const kRecordingMorvek = R"(
morvek.messages = {}
function morvek.SendMsg(message, target)
    morvek.messages[#morvek.messages + 1] = message
    morvek.lastTargetMatches = (message.target == target)
end
)";

// Code scripts are looked up by the address of their type name, not its text, so a test has to
// pass these same constants when it adds and when it finds.
const char* const kTestCodeScriptName = "TestCodeScript";
const char* const kOtherCodeScriptName = "OtherCodeScript";

// Lives outside the scripts because they write to it from their destructors, when their own
// members are about to go.
std::vector<std::string> gCodeNotes;

class TestCodeScript : public CodeScript {
public:
    TestCodeScript(Ren* owner, const char* typeName, std::string tag)
        : CodeScript(owner, typeName), mTag(std::move(tag)) {}
    // The note on deletion lets a test see that the component owns the scripts given to it, and in
    // which order it deletes them.
    ~TestCodeScript() override { gCodeNotes.push_back("delete " + mTag); }
    void Think() override { gCodeNotes.push_back("think " + mTag); }

private:
    std::string mTag;
};

class ScriptCompTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // Apart from the two recorders, the catalog holds one script that works and three that
        // fail in different ways: a wrong return type, a syntax error, and an error raised while
        // the file runs. A name left out of this list, such as "missing", gives the fourth
        // failure.
        StartHost({{"scripts", kRecordingScripts},
                   {"morvek", kRecordingMorvek},
                   {"good", "return function() end"},
                   {"returnstable", "return {}"},
                   {"broken", "return function( end"},
                   {"raises", "error('no')"}});
        RenInitTable(false);
        MorvekResetEngineTime();
        gpLocationManager = new LocationManager;
        gpGameMessageMgr = new GameMessageMgr;
        gpScriptManager = new ScriptManager;
        gCodeNotes.clear();
        // The visible mask belongs to the global sector system and several tests overwrite it, so
        // the old value is kept for TearDown to put back.
        mVisibleBefore = GetSectorSystem().visibleMask[0];
    }
    // The script manager goes first, while the message manager, the entities and their locations
    // still exist; the location manager goes after the entities that have components in it. The
    // notes are cleared after these deletions because a code script's destructor adds to them.
    void TearDown() override
    {
        delete gpScriptManager;
        gpScriptManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        RenDestroyAll(false);
        delete gpLocationManager;
        gpLocationManager = nullptr;
        GetSectorSystem().visibleMask[0] = mVisibleBefore;
        MorvekResetEngineTime();
        gCodeNotes.clear();
        ScriptHostTest::TearDown();
    }

    // An entity with a location in the given sectors (0: none).
    static RenID MakeRen(const char* name, uint64_t sectors = 0)
    {
        // The sector mask is written straight into the location, so a test picks its sectors as
        // bits: 0x2 is bit 1, and 0 puts the entity in no sector at all.
        Ren* ren = RenCreate(name, 0);
        LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID);
        location->sectors.sectors = sectors;
        return ren->renID;
    }

    // Joins the recorded calls with commas in the order they were made; with no calls the result
    // is an empty string.
    std::string Calls() { return Eval("scripts.Log()"); }

    uint64_t mVisibleBefore = 0;
};

TEST_F(ScriptCompTest, MessageReachesSendMsgOnlyForARenWithALuaScript)
{
    const RenID withScript = MakeRen("withScript");
    const RenID without = MakeRen("without");
    gpGameMessageMgr->GetOrCreateMessageComp(withScript);
    gpGameMessageMgr->GetOrCreateMessageComp(without);
    ASSERT_TRUE(gpScriptManager->GetOrCreateScriptComp(withScript)->AttachScript("good"));
    gpScriptManager->GetOrCreateScriptComp(without);   // a component but no Lua script

    // The receiver is the second argument and the other entity the third. The receiver has a Lua
    // script here, so the message arrives in morvek.SendMsg.
    gpGameMessageMgr->SendMessage(MsgNotifyBreak(), withScript, without);
    EXPECT_EQ(Eval("#morvek.messages"), "1");
    // SetUp reset the engine clock and this test does not advance it, hence a time of 0.
    EXPECT_EQ(Eval("morvek.messages[1].time"), "0");
    EXPECT_EQ(Eval("morvek.lastTargetMatches"), "true");
    EXPECT_EQ(Eval("morvek.messages[1].owner ~= nil"), "true");

    // With the two swapped, the receiver has a component but no Lua script. The count stays at 1,
    // so a script on the other entity is not enough.
    gpGameMessageMgr->SendMessage(MsgNotifyBreak(), without, withScript);
    EXPECT_EQ(Eval("#morvek.messages"), "1");
}

TEST_F(ScriptCompTest, AttachRegistersImmediateOrDeferredAndRefusesWhatIsNoFunction)
{
    const RenID ren = MakeRen("ren");
    ScriptComp* comp = gpScriptManager->GetOrCreateScriptComp(ren);

    // This file loads and runs, but returns a table. It is refused before anything is registered,
    // so the call log stays empty.
    EXPECT_FALSE(comp->AttachScript("returnstable"));
    EXPECT_FALSE(comp->HasScripts());
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(TraceHas("Script file didn't return a function: returnstable for ren: "));

    // Syntax error, raised error and unknown name all end the same way: false, and no call into
    // "scripts".
    EXPECT_FALSE(comp->AttachScript("broken"));
    EXPECT_FALSE(comp->AttachScript("raises"));
    EXPECT_FALSE(comp->AttachScript("missing"));
    EXPECT_EQ(Calls(), "");

    EXPECT_TRUE(comp->AttachScript("good"));
    // Deferral is a state of the manager, not an argument of the attach, so the same call on the
    // same component now registers through AddDeferredScript.
    gpScriptManager->SetDeferredAttach();
    EXPECT_TRUE(comp->AttachScript("good"));
    EXPECT_EQ(Calls(), "AddImmediateScript good,AddDeferredScript good");

    // Ends the deferral and activates the waiting scripts with a single call, so later attaches
    // are immediate again.
    gpScriptManager->InitPostWorldLoad();
    EXPECT_FALSE(gpScriptManager->IsDeferredAttach());
    EXPECT_EQ(Calls(), "AddImmediateScript good,AddDeferredScript good,ActivateDeferredScripts");
}

// A failed second attach leaves the first script registered: it still hears Stop and RemoveScript.
TEST_F(ScriptCompTest, FailedSecondAttachKeepsTheFirstScriptsCalls)
{
    const RenID ren = MakeRen("ren", 1);
    // The entity is in sector bit 0 and no sector is visible, so the next ThinkAll has to stop it.
    GetSectorSystem().visibleMask[0] = 0;
    ScriptComp* comp = gpScriptManager->GetOrCreateScriptComp(ren);
    ASSERT_TRUE(comp->AttachScript("good"));
    EXPECT_FALSE(comp->AttachScript("returnstable"));
    EXPECT_TRUE(comp->HasScripts());
    gpScriptManager->ThinkAll();
    gpScriptManager->DestroyScriptComp(ren);
    // Stop comes from ThinkAll and RemoveScript from destroying the component. Had the refused
    // attach cleared the component's record of its scripts, both would be absent.
    EXPECT_EQ(Calls(), "AddImmediateScript good,Stop,RemoveScript");
    EXPECT_EQ(gpScriptManager->FindScriptComp(ren), nullptr);
}

TEST_F(ScriptCompTest, LeavingAndReturningToActiveSectorsStopsAndStartsOnce)
{
    const RenID ren = MakeRen("ren", 0x2);
    // 0x2 & 0x6 is 0x2, not zero, so the entity starts out active.
    GetSectorSystem().visibleMask[0] = 0x6;
    ScriptComp* comp = gpScriptManager->GetOrCreateScriptComp(ren);
    ASSERT_TRUE(comp->AttachScript("good"));
    comp->AddCodeScript(new TestCodeScript(RenGetRecord(ren), kTestCodeScriptName, "a"));

    gpScriptManager->ThinkAll();
    // A component counts as running from the start, so its first active frame sends no Start.
    EXPECT_EQ(Calls(), "AddImmediateScript good");
    // 0x2 & 0x4 is 0. Two inactive frames follow, yet one Stop is expected, because the call is
    // made on the change of state and not on every frame.
    GetSectorSystem().visibleMask[0] = 0x4;   // its sector goes inactive
    gpScriptManager->ThinkAll();
    gpScriptManager->ThinkAll();
    EXPECT_FALSE(comp->IsRunning());
    GetSectorSystem().visibleMask[0] = 0x2;
    gpScriptManager->ThinkAll();
    gpScriptManager->ThinkAll();
    EXPECT_EQ(Calls(), "AddImmediateScript good,Stop,Start");
    // The code script thought only in the three active frames.
    EXPECT_EQ(gCodeNotes, (std::vector<std::string>{"think a", "think a", "think a"}));
}

TEST_F(ScriptCompTest, ARenWithoutSectorsIsAlwaysActive)
{
    const RenID ren = MakeRen("ren", 0);
    // With no sector bits the mask test would give 0 and read as inactive, so an entity without
    // sectors has to be treated as a case of its own.
    GetSectorSystem().visibleMask[0] = 0;
    ScriptComp* comp = gpScriptManager->GetOrCreateScriptComp(ren);
    ASSERT_TRUE(comp->AttachScript("good"));
    comp->AddCodeScript(new TestCodeScript(RenGetRecord(ren), kTestCodeScriptName, "a"));
    gpScriptManager->ThinkAll();
    gpScriptManager->ThinkAll();
    EXPECT_TRUE(comp->IsRunning());
    EXPECT_EQ(Calls(), "AddImmediateScript good");
    EXPECT_EQ(gCodeNotes.size(), 2u);
}

TEST_F(ScriptCompTest, CodeScriptsAreFoundByTypeNamePointerAndDeletedOnRestart)
{
    const RenID ren = MakeRen("ren");
    ScriptComp* comp = gpScriptManager->GetOrCreateScriptComp(ren);
    // The component takes ownership of these objects. After Restart below, first and second point
    // to deleted scripts and must not be used.
    auto* first = new TestCodeScript(RenGetRecord(ren), kTestCodeScriptName, "a");
    auto* second = new TestCodeScript(RenGetRecord(ren), kOtherCodeScriptName, "b");
    comp->AddCodeScript(first);
    comp->AddCodeScript(second);
    // Shares its type name with the first script; the lookup below returns the one added earlier.
    comp->AddCodeScript(new TestCodeScript(RenGetRecord(ren), kTestCodeScriptName, "c"));
    ASSERT_TRUE(comp->AttachScript("good"));

    EXPECT_EQ(gpScriptManager->GetCodeScript(ren, kTestCodeScriptName), first);
    EXPECT_EQ(comp->FindCodeScript(kOtherCodeScriptName), second);
    const std::string sameText = kTestCodeScriptName;   // equal text, another pointer
    EXPECT_EQ(comp->FindCodeScript(sameText.c_str()), nullptr);
    // This entity has no script component at all, which also gives null and not a failure.
    EXPECT_EQ(gpScriptManager->GetCodeScript(MakeRen("other"), kTestCodeScriptName), nullptr);

    // Restart deletes the code scripts in the order they were added and removes the Lua script
    // without a Stop, while the component itself survives and still counts as running.
    comp->Restart();
    EXPECT_EQ(gCodeNotes, (std::vector<std::string>{"delete a", "delete b", "delete c"}));
    EXPECT_EQ(comp->CodeScriptCount(), 0u);
    EXPECT_FALSE(comp->HasScripts());
    EXPECT_TRUE(comp->IsRunning());
    EXPECT_EQ(Calls(), "AddImmediateScript good,RemoveScript");
}

TEST_F(ScriptCompTest, DestroyingEveryComponentRemovesScriptsThenResets)
{
    ASSERT_TRUE(gpScriptManager->GetOrCreateScriptComp(MakeRen("a"))->AttachScript("good"));
    gpScriptManager->GetOrCreateScriptComp(MakeRen("b"));
    // Entity id 0 gets no component, so the count below is 2.
    EXPECT_EQ(gpScriptManager->GetOrCreateScriptComp(0), nullptr);
    EXPECT_EQ(gpScriptManager->ScriptCompCount(), 2u);
    gpScriptManager->DestroyAll();
    EXPECT_EQ(gpScriptManager->ScriptCompCount(), 0u);
    // Only "a" had a Lua script, so there is one RemoveScript for two components, and Reset
    // follows once the components are gone.
    EXPECT_EQ(Calls(), "AddImmediateScript good,RemoveScript,Reset");
}

TEST_F(ScriptCompTest, ARadiusQueryOffersTheScriptedRensInTheWorldUpToItsMaximum)
{
    // Being in the world is set apart from having a position, so an entity can stand within the
    // radius and still be left out of the answer.
    const auto placed = [](const char* name, float x, bool inWorld) {
        const RenID id = MakeRen(name);
        gpScriptManager->GetOrCreateScriptComp(id);
        Ren* ren = RenGetRecord(id);
        RenRecordSetPosition(ren, VintraMath::Vec4(x, 0, 0, 1));
        if (inWorld)
            RenAddToWorld(ren, VintraMath::Vec4(x, 0, 0, 1));
        else
            RenRemoveFromWorld(ren);
        return id;
    };
    // Made before the closer one on purpose of the order check: results come in the order of
    // creation, not of distance.
    const RenID near = placed("near", 1.0f, true);
    const RenID nearer = placed("nearer", 0.5f, true);
    placed("away", 1.0f, false);   // out of the world
    placed("far", 9.0f, true);
    auto found = std::make_unique<CompsInRadius<ScriptComp>>();
    EXPECT_EQ(gpScriptManager->GetScriptCompsInRadius(VintraMath::Vec4(0, 0, 0, 1), 2.0f, *found, 8), 2);
    EXPECT_EQ(found->comps[0]->renID, near);
    EXPECT_EQ(found->comps[1]->renID, nearer);
    // The maximum ends the search at one result, although two entities qualify.
    EXPECT_EQ(gpScriptManager->GetScriptCompsInRadius(VintraMath::Vec4(0, 0, 0, 1), 2.0f, *found, 1), 1);
    // The closest entity is 0.5 away, so a radius of 0 finds nothing.
    EXPECT_EQ(gpScriptManager->GetScriptCompsInRadius(VintraMath::Vec4(0, 0, 0, 1), 0.0f, *found, 8), 0);
    EXPECT_EQ(gpScriptManager->GetScriptCompsInRadius(VintraMath::Vec4(0, 0, 0, 1), 2.0f, *found, 0), 0);
}

TEST_F(ScriptCompTest, SixteenthProfileRecordReplacesTheSmallestAndRecordsExpire)
{
    // Fills every record with rising values, which makes record 0, with 100, the smallest.
    for (int i = 0; i < kScriptProfileRecordCount; ++i)
        gpScriptManager->RecordProfile(("zone" + std::to_string(i)).c_str(), 100 + i);
    // The newcomer gets in although 7 is below every stored value: a full table gives up its
    // smallest record without comparing it with the new one.
    gpScriptManager->RecordProfile("newcomer", 7);   // replaces zone0, the smallest
    EXPECT_STREQ(gpScriptManager->ProfileRecord(0).name, "newcomer");
    EXPECT_EQ(gpScriptManager->ProfileRecord(0).value, 7);
    EXPECT_EQ(gpScriptManager->ProfileRecord(1).value, 101);

    // Longer than the record's name field, so the copy must be cut to kScriptProfileNameLength
    // characters.
    const std::string longName(400, 'x');
    gpScriptManager->RecordProfile(longName.c_str(), 3);   // replaces "newcomer"
    EXPECT_EQ(std::string(gpScriptManager->ProfileRecord(0).name), std::string(kScriptProfileNameLength, 'x'));

    // Lifetimes run down by the frame time in ThinkAll. After 2.0 seconds the records remain; 1.5
    // more make 3.5 and they have expired.
    gEngineFrameTime = 2.0f;
    gpScriptManager->ThinkAll();
    EXPECT_EQ(gpScriptManager->ProfileRecord(0).value, 3);
    gEngineFrameTime = 1.5f;
    gpScriptManager->ThinkAll();
    // An expired record returns to its empty state, with value 0, no name and a full lifetime
    // ready for the next use.
    for (int i = 0; i < kScriptProfileRecordCount; ++i) {
        EXPECT_EQ(gpScriptManager->ProfileRecord(i).value, 0) << i;
        EXPECT_STREQ(gpScriptManager->ProfileRecord(i).name, "") << i;
        EXPECT_FLOAT_EQ(gpScriptManager->ProfileRecord(i).timeToLive, kScriptProfileLifetime) << i;
    }
}

TEST_F(ScriptCompTest, FullTableOfLargeValuesReplacesRecordZero)
{
    // Calls with the same name are not merged. Each takes its own record, which is why record 1
    // still holds 2000001 at the end.
    for (int i = 0; i < kScriptProfileRecordCount; ++i)
        gpScriptManager->RecordProfile("big", 2000000 + i);
    gpScriptManager->RecordProfile("next", 5);
    EXPECT_STREQ(gpScriptManager->ProfileRecord(0).name, "next");
    EXPECT_EQ(gpScriptManager->ProfileRecord(1).value, 2000001);
}

TEST_F(ScriptCompTest, DestroyingTheRenDropsItsComponent)
{
    const RenID ren = MakeRen("ren");
    ASSERT_TRUE(gpScriptManager->GetOrCreateScriptComp(ren)->AttachScript("good"));
    // The component is destroyed directly through the manager. The repeat must be harmless and
    // must not send a second RemoveScript.
    gpScriptManager->DestroyScriptComp(ren);
    gpScriptManager->DestroyScriptComp(ren);   // a second time finds nothing
    EXPECT_EQ(Calls(), "AddImmediateScript good,RemoveScript");
}

} // namespace
