// Game messages: delivery order, delayed delivery, broadcasts, and entities
// that go away while a message is being delivered to them.
#include "engine/entity/Ren.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string>
#include <vector>

using namespace Morvek;

namespace {

// Handlers append here and the tests compare the whole vector, so an entry that is missing, extra
// or out of order fails a test. It is shared by the tests, so SetUp clears it, and tests that
// deliver in several rounds clear it between rounds.
std::vector<std::string> gLog;
// Typed returns this value when it is called, so a test can change the outcome after the handler
// has been registered.
bool gTypedResult = false;

// Builds one log line from sender to receiver: Note("typed", 7, 5) appends "typed 7->5".
void Note(const std::string& what, RenID sender, RenID receiver)
{
    gLog.push_back(what + " " + std::to_string(sender) + "->" + std::to_string(receiver));
}

// The result decides how far delivery goes: true ends it here, false lets it go on to the
// catch-all handler, if there is one.
bool Typed(const GameMessage&, RenID sender, RenID receiver)
{
    Note("typed", sender, receiver);
    return gTypedResult;
}
bool TypedOther(const GameMessage&, RenID sender, RenID receiver)
{
    Note("typed2", sender, receiver);
    return true;
}
bool CatchAll(const GameMessage&, RenID sender, RenID receiver)
{
    Note("all", sender, receiver);
    return true;
}
// The poster gets the receiving entity first and the sender third, so they are swapped here to
// keep the sender->receiver form of the log.
void Script(RenID owner, const GameMessage&, RenID sender, float)
{
    Note("script", sender, owner);
}

// Takes the place of the global visual script system and logs whether the routed event is
// MsgNotifyOnDeath, as 1 or 0, followed by the sender: "route 1 6" is that event from entity 6.
// The receiver is not logged.
struct RecordingVisualScripts : McGuffinSystem {
    void RouteEvent(uint32_t eventCrc, RenID sender, RenID) override
    {
        gLog.push_back("route " + std::to_string(eventCrc == MsgNotifyOnDeath::Type()) + " " + std::to_string(sender));
    }
};

class GameMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRenHooks();
        RenInitTable(false);
        MorvekResetEngineTime();
        gLog.clear();
        gTypedResult = false;
        gpGameMessageMgr = new GameMessageMgr;
        // Ties component lifetime to entity lifetime: RenDestroy runs this step, which removes the
        // entity's message component. The lambda captures nothing and reads the global manager
        // when it runs, so it works on the manager of the current test.
        SetRenDestroyStep(RenDestroyStep::GameMessageMgr, [](RenID ren) { gpGameMessageMgr->DestroyMessageComp(ren); });
        // With this poster set, each delivery to a component also logs a "script" line. Tests that
        // only care about handlers set it to nullptr.
        SetScriptMessagePoster(Script);
    }
    void TearDown() override
    {
        SetScriptMessagePoster(nullptr);
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        // A test may allocate this system and leave the deletion to the fixture. In the other
        // tests the pointer is null and the delete does nothing.
        delete gpMcGuffinSystem;
        gpMcGuffinSystem = nullptr;
        RenDisposeTable();
        ResetRenHooks();
    }
    // Moves the clock before pumping, so a message that falls due exactly at the new time is
    // delivered by this call. A dt of 0 pumps without letting time pass.
    static void Pump(float dt)
    {
        gEngineGameTime += dt;
        gpGameMessageMgr->PumpAllDelayedMessages();
    }
};

// The script poster runs in every case, whatever handlers exist. The catch-all runs only when no
// typed handler is registered or the typed one returned false.
TEST_F(GameMessageTest, DeliveryGoesToScriptsThenTypedHandlerThenCatchAll)
{
    struct Case {
        bool typedRegistered;
        bool typedResult;
        bool catchAllRegistered;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {true, true, true, {"script 7->5", "typed 7->5"}},
        {true, false, true, {"script 7->5", "typed 7->5", "all 7->5"}},
        {false, false, true, {"script 7->5", "all 7->5"}},
        {true, false, false, {"script 7->5", "typed 7->5"}},
        {false, false, false, {"script 7->5"}},
    };
    for (const Case& c : cases) {
        // Starts each case without the handlers of the one before. In the first case entity 5 has
        // no component yet, so this call must also cope with nothing to remove.
        gpGameMessageMgr->DestroyMessageComp(5);
        MessageComp* comp = gpGameMessageMgr->GetOrCreateMessageComp(5);
        if (c.typedRegistered)
            comp->RegisterHandler(MsgNotifyOnDeath::Type(), Typed);
        if (c.catchAllRegistered)
            comp->RegisterHandler(CatchAllMessageKey(), CatchAll);
        gTypedResult = c.typedResult;
        gLog.clear();
        // The receiver comes before the sender in the arguments, so 5, 7 is logged as "7->5".
        gpGameMessageMgr->SendMessage(MsgNotifyOnDeath(), 5, 7);
        EXPECT_EQ(gLog, c.expected);
    }
}

// One key holds one handler: after Typed and then TypedOther are registered, only "typed2" shows
// up. The hit message has no handler under its type and no catch-all, so it adds just a "script"
// line.
TEST_F(GameMessageTest, HandlerRegistrationReplacesAndIgnoresNull)
{
    MessageComp* comp = gpGameMessageMgr->GetOrCreateMessageComp(5);
    EXPECT_EQ(comp->RegisterHandler(MsgNotifyOnDeath::Type(), nullptr), nullptr);
    comp->RegisterHandler(MsgNotifyOnDeath::Type(), Typed);
    comp->RegisterHandler(MsgNotifyOnDeath::Type(), TypedOther);
    // A handler keyed to another type never runs for this one.
    comp->RegisterHandler(MsgNotifyOnArrival::Type(), CatchAll);
    gpGameMessageMgr->SendMessage(MsgNotifyOnDeath(), 5, 1);
    gpGameMessageMgr->SendMessage(MsgNotifyOnHit(GameDamage()), 5, 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"script 1->5", "typed2 1->5", "script 1->5"}));
}

// Sending does not create a component for entity 6, and even the script poster stays silent. The
// pump goes well past the due time, so the empty log can't be put down to a message still waiting.
TEST_F(GameMessageTest, TargetWithoutMessageComponentReceivesNothing)
{
    gpGameMessageMgr->GetOrCreateMessageComp(5)->RegisterHandler(CatchAllMessageKey(), CatchAll);
    gpGameMessageMgr->SendMessage(MsgNotifyOnDeath(), 6, 1);
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), 6, 1, 0.0f);
    Pump(1.0f);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(GameMessageTest, DelayedMessagesArriveAtTheFirstPumpAtOrAfterTheirDueTimeInOrder)
{
    MessageComp* comp = gpGameMessageMgr->GetOrCreateMessageComp(5);
    comp->RegisterHandler(CatchAllMessageKey(), CatchAll);
    SetScriptMessagePoster(nullptr);
    // The sender ids serve as labels. The messages are queued latest first, with delays 0.5, 0.25,
    // 0 and -1, so delivery in queueing order would show up in the log.
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), 5, 3, 0.5f);
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), 5, 2, 0.25f);
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), 5, 1, 0.0f);
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), 5, 4, -1.0f);
    EXPECT_TRUE(gLog.empty()) << "delay 0 and below still waits for a pump";
    Pump(0.0f);
    // Only the count is checked here, which leaves open the order of the two messages that were
    // already due.
    EXPECT_EQ(gLog.size(), 2u);
    Pump(0.2f);
    EXPECT_EQ(gLog.size(), 2u);
    // Brings the clock to 0.25, when the message from sender 2 is due. The next pump reaches 0.5
    // and releases the one from sender 3.
    Pump(0.05f);
    Pump(0.25f);
    // The first two entries are compared with themselves, so this checks the total of four and the
    // order of the last two.
    EXPECT_EQ(gLog, (std::vector<std::string>{gLog[0], gLog[1], "all 2->5", "all 3->5"}));
    EXPECT_EQ(comp->Queue().size(), 0u);
}

TEST_F(GameMessageTest, DelayedMessageIsACloneAndKeepsItsFields)
{
    // Static locals can be used by lambdas without captures. They outlive a single run of the
    // test, hence the reset below.
    static float gotAmount;
    static RenID gotColliding;
    gotAmount = 0;
    gotColliding = 0;
    MessageComp* comp = gpGameMessageMgr->GetOrCreateMessageComp(5);
    comp->RegisterHandler(MsgNotifyOnHit::Type(), [](const GameMessage& m, RenID, RenID) {
        gotAmount = static_cast<const MsgNotifyOnHit&>(m).Get().damageAmount;
        return true;
    });
    comp->RegisterHandler(MsgNotifyCollision::Type(), [](const GameMessage& m, RenID, RenID) {
        gotColliding = static_cast<const MsgNotifyCollision&>(m).Get().collidingRen;
        return true;
    });
    {
        // The damage and both messages go out of scope before the pump, so the values 12.5 and 99
        // can only come from the copies held in the queue.
        GameDamage damage;
        damage.amount = 12.5f;
        MsgNotifyOnHit hit(damage);
        gpGameMessageMgr->SendDelayedMessage(hit, 5, 1, 0.0f);
        MsgNotifyCollision collision(VintraMath::Vec4(1, 2, 3), 4.0f, 99, nullptr);
        gpGameMessageMgr->SendDelayedMessage(collision, 5, 1, 0.0f);
    }
    Pump(0.0f);
    EXPECT_EQ(gotAmount, 12.5f);
    EXPECT_EQ(gotColliding, 99u);
}

TEST_F(GameMessageTest, MessageQueuedDuringAPumpWaitsForTheNext)
{
    static int deliveries;
    deliveries = 0;
    SetScriptMessagePoster(nullptr);
    gpGameMessageMgr->GetOrCreateMessageComp(5)->RegisterHandler(
        CatchAllMessageKey(), [](const GameMessage& m, RenID, RenID self) {
            ++deliveries;
            // The new message is due at once, because its delay is 0. If the running pump picked
            // it up, the handler would queue another and the pump would not end; instead the count
            // goes up by one per pump.
            gpGameMessageMgr->SendDelayedMessage(m, self, self, 0.0f);
            return true;
        });
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), 5, 5, 0.0f);
    Pump(0.0f);
    EXPECT_EQ(deliveries, 1);
    Pump(0.0f);
    EXPECT_EQ(deliveries, 2);
}

TEST_F(GameMessageTest, DestroyedTargetDropsItsQueue)
{
    // The entity has to be a real one from RenCreate, since the component is removed through the
    // destroy step that RenDestroy runs.
    const RenID ren = RenCreate("target", 0)->renID;
    gpGameMessageMgr->GetOrCreateMessageComp(ren)->RegisterHandler(CatchAllMessageKey(), CatchAll);
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), ren, 1, 0.0f);
    gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), ren, 1, 1.0f);
    RenDestroy(ren);
    EXPECT_EQ(gpGameMessageMgr->FindMessageComp(ren), nullptr);
    // Two seconds cover both delays, 0 and 1, so either message would be delivered here if it had
    // outlived its target.
    Pump(2.0f);
    EXPECT_TRUE(gLog.empty());
}

// A handler that destroys its own entity: the component stays alive until
// the delivery returns (AddressSanitizer sees any use after free).
TEST_F(GameMessageTest, HandlerThatDestroysItsOwnEntityDoesNotCrash)
{
    auto destroySelf = [](const GameMessage&, RenID, RenID self) {
        RenDestroy(self);
        gLog.push_back("destroyed");
        return false;  // would go on to the catch-all of a live component
    };
    SetScriptMessagePoster(nullptr);
    // Covers both delivery paths, the immediate broadcast and the pump, with the same expected
    // log.
    for (const bool delayed : {false, true}) {
        gLog.clear();
        const RenID ren = RenCreate("victim", 0)->renID;
        const RenID other = RenCreate("other", 0)->renID;
        MessageComp* comp = gpGameMessageMgr->GetOrCreateMessageComp(ren);
        comp->RegisterHandler(MsgNotifyOnDeath::Type(), destroySelf);
        comp->RegisterHandler(CatchAllMessageKey(), CatchAll);
        gpGameMessageMgr->GetOrCreateMessageComp(other)->RegisterHandler(CatchAllMessageKey(), CatchAll);
        if (delayed) {
            gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), ren, 1, 0.0f);
            // This second message waits in the queue of the entity that the first one destroys. It
            // must vanish with the component, or the catch-all would log it.
            gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnArrival(), ren, 1, 0.0f);
            // Shows that the pump carries on to other components after one has disappeared in the
            // middle of the walk.
            gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), other, 1, 0.0f);
            Pump(0.0f);
        } else {
            gpGameMessageMgr->BroadcastMessage(MsgNotifyOnDeath(), 1);
        }
        EXPECT_EQ(gLog, (std::vector<std::string>{"destroyed", "all 1->" + std::to_string(other)})) << delayed;
        EXPECT_EQ(gpGameMessageMgr->FindMessageComp(ren), nullptr);
        // Only the component of the other entity is left. Destroying that entity below lets the
        // next pass start with none.
        EXPECT_EQ(gpGameMessageMgr->MessageCompCount(), 1u);
        RenDestroy(other);
    }
}

TEST_F(GameMessageTest, BroadcastReachesEveryComponentIncludingTheSenderThenTheVisualScripts)
{
    gpMcGuffinSystem = new RecordingVisualScripts;
    SetScriptMessagePoster(nullptr);
    // Created out of order on purpose: the broadcast is expected to go by ascending id, 3, 6, 9.
    for (const RenID ren : {9u, 3u, 6u})
        gpGameMessageMgr->GetOrCreateMessageComp(ren)->RegisterHandler(CatchAllMessageKey(), CatchAll);
    gpGameMessageMgr->BroadcastMessage(MsgNotifyOnDeath(), 6);
    EXPECT_EQ(gLog, (std::vector<std::string>{"all 6->3", "all 6->6", "all 6->9", "route 1 6"}));
    gLog.clear();
    // The visual scripts are told at once even when the broadcast is delayed, while the components
    // wait for the pump. The final size of 4 is that one route line plus three deliveries, so the
    // pump does not route again.
    gpGameMessageMgr->BroadcastDelayedMessage(MsgNotifyOnDeath(), 6, 0.0f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"route 1 6"}));
    Pump(0.0f);
    EXPECT_EQ(gLog.size(), 4u);
}

// A handler that gives a new entity a message component: the walk over the
// receivers neither repeats one already reached nor misses one still due,
// wherever the new component sorts.
TEST_F(GameMessageTest, ReceiverAddedDuringABroadcastOrPumpLeavesEachReceiverReachedOnce)
{
    static RenID sNewcomer;
    auto addNewcomer = [](const GameMessage&, RenID sender, RenID self) {
        Note("all", sender, self);
        if (sNewcomer && !gpGameMessageMgr->FindMessageComp(sNewcomer))
            gpGameMessageMgr->GetOrCreateMessageComp(sNewcomer);
        return true;
    };
    SetScriptMessagePoster(nullptr);
    struct Case {
        RenID newcomer;
        bool delayed;
    };
    // Both ids sort before 6, whose handler adds the newcomer, so the entries after it shift. In a
    // walk by position over 3, 6, 9, entity 6 is at index 1; once 1 is inserted it moves to index
    // 2 and would be reached twice.
    const Case cases[] = {{1, false}, {1, true}, {4, false}, {4, true}};
    for (const Case& c : cases) {
        gpGameMessageMgr->DestroyAllMessageComps();
        gLog.clear();
        sNewcomer = c.newcomer;
        for (const RenID ren : {9u, 3u})
            gpGameMessageMgr->GetOrCreateMessageComp(ren)->RegisterHandler(CatchAllMessageKey(), CatchAll);
        gpGameMessageMgr->GetOrCreateMessageComp(6)->RegisterHandler(CatchAllMessageKey(), addNewcomer);
        if (c.delayed) {
            for (const RenID ren : {3u, 6u, 9u})
                gpGameMessageMgr->SendDelayedMessage(MsgNotifyOnDeath(), ren, 2, 0.0f);
            Pump(0.0f);
        } else {
            gpGameMessageMgr->BroadcastMessage(MsgNotifyOnDeath(), 2);
        }
        EXPECT_EQ(gLog, (std::vector<std::string>{"all 2->3", "all 2->6", "all 2->9"}))
            << "newcomer " << c.newcomer << (c.delayed ? " pump" : " broadcast");
        // Three receivers plus the newcomer. The newcomer has no handler and logs nothing, so this
        // count is what proves it was added.
        EXPECT_EQ(gpGameMessageMgr->MessageCompCount(), 4u);
    }
    sNewcomer = 0;
}

TEST(GameMessageTypes, IdentifiersAreNameCrcsAndScriptsCanNameThem)
{
    EXPECT_EQ(MsgNotifyOnHit::Type(), NameCrc("MsgNotifyOnHit"));
    EXPECT_EQ(MsgNotifyOnHit(GameDamage()).groupCrc, NameCrc("MSGGROUP_HEALTH"));
    EXPECT_EQ(MsgNotifyEnterVolume().groupCrc, NameCrc("MSGGROUP_VOLUMES"));
    // The key is the CRC of this exact spelling; changing a single character would give a
    // different key.
    EXPECT_EQ(CatchAllMessageKey(), NameCrc("__ALL_MESSAGS__"));
    EXPECT_EQ(MorvekLua::FindMessageNameCrc("MsgNotifyExitVolume"), NameCrc("MsgNotifyExitVolume"));
    EXPECT_EQ(MorvekLua::FindMessageNameCrc("MsgNotifyCineWatchEnded"), NameCrc("MsgNotifyCineWatchEnded"));
    // Every class has the base's size, so a base copy clones any of them.
    static_assert(sizeof(MsgNotifyCollision) == sizeof(GameMessage));
    MsgNotifyAIRecycled recycled;
    // Clone returns a heap object that the caller owns and has to delete.
    GameMessage* clone = recycled.Clone();
    EXPECT_EQ(clone->nameCrc, MsgNotifyAIRecycled::Type());
    delete clone;
}

TEST(GameMessageTypes, HitMessageWritesItsFieldsToAScriptTable)
{
    lua_State* L = luaL_newstate();
    GameDamage damage;
    damage.amount = 3.0f;
    damage.SetDamageType(7);
    damage.SetHitInfoFromDirection(VintraMath::Vec4(1, 2, 3, 1), VintraMath::Vec4(0, 0, 1, 0), 4);
    lua_newtable(L);
    const MsgNotifyOnHit hit(damage);
    // The qualified call writes the fields common to all messages, such as "name", and the next
    // call adds those of the hit. Both use index -1, which works only because each leaves the
    // stack as it found it; the check for a top of 1 confirms that.
    hit.GameMessage::PushToLua(L, -1);
    hit.PushToLua(L, -1);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getfield(L, 1, "damageAmount");
    EXPECT_EQ(lua_tonumber(L, -1), 3.0f);
    lua_getfield(L, 1, "damageType");
    EXPECT_EQ(lua_tonumber(L, -1), 7.0f);
    lua_getfield(L, 1, "name");
    // The type id is stored as a userdata whose pointer value is the CRC itself, not as a string
    // or number.
    EXPECT_EQ(lua_touserdata(L, -1), reinterpret_cast<void*>(uintptr_t(MsgNotifyOnHit::Type())));
    lua_getfield(L, 1, "hitPos");
    // An ASSERT, because the next line reads through the pointer and must not run if the field is
    // missing.
    ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    EXPECT_EQ(static_cast<float*>(lua_touserdata(L, -1))[2], 3.0f);
    lua_close(L);
}

// The fracture notices write only their own field, and a queued copy keeps type, group and payload.
TEST(GameMessageTypes, FractureMessagesWriteOnlyTheirOwnFieldAndCloneWhole)
{
    lua_State* L = luaL_newstate();
    const MsgNotifyDMMFracture fracture(6);
    const MsgNotifyDMMHitFracture hit(VintraMath::Vec4(1, 2, 3, 1));
    EXPECT_EQ(fracture.groupCrc, MessageGroupCrc(MessageGroup::Physics));
    EXPECT_EQ(hit.groupCrc, MessageGroupCrc(MessageGroup::Physics));
    lua_newtable(L);
    fracture.PushToLua(L, 1);
    lua_getfield(L, 1, "pieces");
    EXPECT_EQ(lua_tonumber(L, -1), 6.0f);
    // A nil "name" shows that the message's own PushToLua leaves out the base fields, which need
    // the separate base call.
    lua_getfield(L, 1, "name");
    EXPECT_TRUE(lua_isnil(L, -1));
    // Empties the stack so that the new table is at index 1 again, where the calls below expect
    // it.
    lua_settop(L, 0);
    lua_newtable(L);
    hit.PushToLua(L, 1);
    lua_getfield(L, 1, "hitPosition");
    ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    EXPECT_EQ(static_cast<float*>(lua_touserdata(L, -1))[1], 2.0f);
    lua_getfield(L, 1, "pieces");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);

    GameMessage* copy = fracture.Clone();
    EXPECT_EQ(copy->nameCrc, MsgNotifyDMMFracture::Type());
    EXPECT_EQ(copy->groupCrc, fracture.groupCrc);
    EXPECT_EQ(static_cast<const MsgNotifyDMMFracture*>(copy)->Get().pieces, 6);
    delete copy;
}

TEST(GameMessageTypes, HitMessageOfAnUnsetLocationUsesTheDefaults)
{
    // Braces are needed here: with parentheses, the line would declare a function instead of
    // creating a message.
    const MsgNotifyOnHit hit{GameDamage()};
    // With no hit information set, the message still carries a direction, with y and w at 1, and
    // damage type 2.
    EXPECT_EQ(hit.Get().hitDirection.y, 1.0f);
    EXPECT_EQ(hit.Get().hitDirection.w, 1.0f);
    EXPECT_EQ(hit.Get().damageType, 2);
}

} // namespace
