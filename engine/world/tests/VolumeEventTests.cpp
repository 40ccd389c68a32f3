// Trigger-volume events: entities walking through box volumes get one enter
// and one exit each, with the messages, the visual-script event and the
// cinematic hook in that order; dead entities leave every volume; group
// masks filter; plane volumes are crossed, or entered after a teleport.
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/LevelLoad.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;
using Log = std::vector<std::string>;

Log gLog;
std::map<RenID, std::string> gNames;

// An id that was never named prints as "?" and its number, which makes a stray sender readable in
// a failure; the count test also keeps operator[] from adding an empty entry.
std::string Name(RenID id) { return gNames.count(id) ? gNames[id] : "?" + std::to_string(id); }

bool Hear(const GameMessage& message, RenID sender, RenID receiver)
{
    // Any other message type is logged as "other" rather than dropped, so an unexpected message
    // breaks the exact comparisons below.
    const char* what = message.nameCrc == MsgNotifyEnterVolume::Type()  ? "enter"
                       : message.nameCrc == MsgNotifyExitVolume::Type() ? "exit"
                                                                        : "other";
    gLog.push_back(Name(receiver) + " hears " + what + " from " + Name(sender));
    return true;
}

std::string EventName(uint32_t crc)
{
    return crc == NameCrc("inside") ? "inside" : crc == NameCrc("outside") ? "outside" : "?";
}

// Takes the place of the global script system, so that a routed event becomes a log line between
// the messages and the cinematic line. The receiver is printed first: "script inside box from
// player".
struct EventRecordingScripts : McGuffinSystem {
    void RouteEvent(uint32_t eventCrc, RenID sender, RenID receiver) override
    {
        gLog.push_back("script " + EventName(eventCrc) + " " + Name(receiver) + " from " + Name(sender));
    }
};

class VolumeEventTest : public ::testing::Test {
protected:
    // The hooks are reset before anything is installed, because the destroy steps, the game
    // component binding and the cinematic hook set further down have to last for the whole test.
    void SetUp() override
    {
        ResetRenHooks();
        ResetGameCompHooks();
        ResetVolumeEventHooks();
        ResetLocationHooks();
        RenInitTable(false);
        gLog.clear();
        gNames.clear();
        gpLocationManager = new LocationManager;
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpVolumeManager = new VolumeManager;
        gpMcGuffinSystem = new EventRecordingScripts;
        // Destroying an entity has to reach both managers, or its game and message components
        // would outlive it. The lambdas read the global pointers when they run, not when they are
        // installed.
        SetRenDestroyStep(RenDestroyStep::GameManager, [](RenID ren) { gpGameManager->DestroyGameComp(ren); });
        SetRenDestroyStep(RenDestroyStep::GameMessageMgr, [](RenID ren) { gpGameMessageMgr->DestroyMessageComp(ren); });
        BindGameCompVolumeEvents();
        GetGameCompHooks().volumeTrigger = [](uint32_t eventCrc, RenID volume, RenID entity) {
            gLog.push_back("cinematic " + EventName(eventCrc) + " " + Name(volume) + " from " + Name(entity));
        };
    }
    // Entities go first, while the managers that the destroy steps dereference still exist. The
    // dead-entity test also calls this and SetUp by hand for each of its cases, so the pair has to
    // work repeatedly within one test.
    void TearDown() override
    {
        RenDestroyAll(false);
        delete gpMcGuffinSystem;
        gpMcGuffinSystem = nullptr;
        delete gpVolumeManager;
        gpVolumeManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
        ResetRenHooks();
        ResetGameCompHooks();
        ResetVolumeEventHooks();
        ResetLocationHooks();
    }

    Ren* Named(const char* name)
    {
        Ren* ren = RenCreateInPath(name, "volumes");
        // Names are kept by id, so several entities may share one: the 260 walkers of the capacity
        // test all print as "walker".
        gNames[ren->renID] = name;
        gpGameMessageMgr->GetOrCreateMessageComp(ren->renID)->RegisterHandler(CatchAllMessageKey(), Hear);
        return ren;
    }
    // A volume of the shape centred on its owner; a plane faces its owner's z axis.
    RenID Volume(const char* name, uint32_t shape, Vec4 position, Vec4 extents, uint16_t mask,
                 const VintraMath::Mat44* rotation = nullptr)
    {
        Ren* ren = Named(name);
        LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID);
        // The whole matrix is assigned before the position is set; the other way round, the
        // assignment would replace the matrix after the position had been applied.
        if (rotation)
            location->matrix = *rotation;
        location->SetPosition(position);
        VolumeComp* volume = gpVolumeManager->GetOrCreateComp(ren->renID);
        volume->SetShapeType(shape);
        volume->SetExtents(extents);
        volume->SetGroupMask(mask);
        // Refreshed last, when the owner's position and the volume's shape, extents and mask are
        // all in place.
        gpVolumeManager->UpdateCompBroadphase(ren->renID);
        return ren->renID;
    }
    // The size is the full edge length, not half of it: a box of size 2 at x = 10 reaches from 9
    // to 11.
    RenID Box(const char* name, Vec4 position, float size = 2.0f, uint16_t mask = kVolumeGroupPlayer)
    {
        return Volume(name, kVolumeShapeBox, position, Vec4(size, size, size), mask);
    }
    // An entity with a game component taking part in the volumes with the mask.
    GameComp* Mover(const char* name, Vec4 position, int32_t mask = kVolumeMaskPlayer)
    {
        Ren* ren = Named(name);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, position);
        GameComp* comp = gpGameManager->GetOrCreateGameComp(ren->renID);
        comp->SetMaxHealth(100);
        // Health is filled after the maximum is set, so the mover starts alive at 100; a mover
        // without health would lose its part in the volumes at its next result.
        comp->RefillHealth();
        comp->SetVolumeParticipation(true);
        // The header is reached only after participation is switched on; it is null again once an
        // entity has stopped taking part.
        comp->VolumeHeader()->mask = mask;
        gpLocationManager->FlushPrevPositions();
        return comp;
    }
    // One frame: the entity moves, then the react pass runs the volume task
    // with the game components' crossings and delivers the results.
    Log Walk(GameComp* comp, Vec4 to)
    {
        gLog.clear();
        // Flushed before the move, so that the previous position is where the entity stood and the
        // step from there to the new place is what a plane test sees. Flushing after the move
        // would leave a step of no length.
        gpLocationManager->FlushPrevPositions();
        RenRecordSetPosition(RenGetRecord(comp->Owner()), to);
        React();
        return gLog;
    }
    // Walk and the capacity test both run their frames through here, so the game components always
    // go before the volume manager.
    static void React()
    {
        gpGameManager->ProcessVolumesAll();
        gpVolumeManager->UpdateAll();
    }
    // The expected four lines of one enter, in delivery order: the volume is told first, then the
    // entity, then the script system, then the cinematic hook.
    static Log Enter(const std::string& entity, const std::string& volume)
    {
        return {volume + " hears enter from " + entity, entity + " hears enter from " + volume,
                "script inside " + volume + " from " + entity, "cinematic inside " + volume + " from " + entity};
    }
    static Log Exit(const std::string& entity, const std::string& volume)
    {
        return {volume + " hears exit from " + entity, entity + " hears exit from " + volume,
                "script outside " + volume + " from " + entity, "cinematic outside " + volume + " from " + entity};
    }
    // Keeps the order of its arguments, so for two volumes entered in one frame it expects all
    // four lines of the first before any line of the second.
    static Log Join(std::initializer_list<Log> parts)
    {
        Log all;
        for (const Log& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

TEST_F(VolumeEventTest, WalkingThroughABoxEntersOnceAndExitsOnce)
{
    Box("box", Vec4(10, 0, 0));
    GameComp* player = Mover("player", Vec4(0, 0, 0));
    // The box covers x from 9 to 11. At 5 the player is outside, at 9.5 it enters, 10.5 and 10.2
    // are moves within the box and log nothing, 15 is the exit, and 20 is a move outside with
    // nothing left to leave.
    EXPECT_EQ(Walk(player, Vec4(5, 0, 0)), Log{});
    EXPECT_EQ(Walk(player, Vec4(9.5f, 0, 0)), Enter("player", "box"));
    EXPECT_EQ(Walk(player, Vec4(10.5f, 0, 0)), Log{});
    EXPECT_EQ(Walk(player, Vec4(10.2f, 0.5f, 0)), Log{});
    // While the player is inside, its first slot holds the id of the volume's owner; the exit sets
    // the slot back to 0.
    EXPECT_EQ(player->VolumeHeader()->volumes[0], gpVolumeManager->Volumes().vector()[0]->GetOwner());
    EXPECT_EQ(Walk(player, Vec4(15, 0, 0)), Exit("player", "box"));
    EXPECT_EQ(player->VolumeHeader()->volumes[0], 0u);
    EXPECT_EQ(Walk(player, Vec4(20, 0, 0)), Log{});
}

TEST_F(VolumeEventTest, LeavingOneOfTwoOverlappingVolumesExitsOnlyThatOne)
{
    // Wide covers x from -5 to 5 and narrow from 2 to 4. The player goes to 3 (both), 1 (wide
    // alone) and 3.5 (both again), so wide is entered once and stays quiet while narrow is left
    // and entered anew.
    Box("wide", Vec4(0, 0, 0), 10.0f);
    Box("narrow", Vec4(3, 0, 0), 2.0f);
    GameComp* player = Mover("player", Vec4(-20, 0, 0));
    EXPECT_EQ(Walk(player, Vec4(3, 0, 0)), Join({Enter("player", "wide"), Enter("player", "narrow")}));
    EXPECT_EQ(Walk(player, Vec4(1, 0, 0)), Exit("player", "narrow"));
    EXPECT_EQ(Walk(player, Vec4(3.5f, 0, 0)), Enter("player", "narrow"));
}

TEST_F(VolumeEventTest, ADeadEntityLeavesEveryVolumeItWasToldItEntered)
{
    // Inside a, b and c when it dies; its next result ends its part in the volumes.
    struct Case {
        const char* what;
        Vec4 to;
    } const cases[] = {
        {"it moves out of a", Vec4(3.5f, 0, 0)},
        {"it moves into d as well", Vec4(0.9f, 0, 0)},
        {"it moves out of all three", Vec4(50, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a fresh world. The calls stay balanced, since the framework's own SetUp
        // comes before the loop and its TearDown after it.
        TearDown();
        SetUp();
        // Along x, a covers -3 to 1, b -4 to 4, c -3 to 5 and d 0.75 to 3.25. The start at 0 is in
        // the first three but not in d; 3.5 is out of a and past d, 0.9 is in all four, and 50 is
        // in none.
        Box("a", Vec4(-1, 0, 0), 4.0f);
        Box("b", Vec4(0, 0, 0), 8.0f);
        Box("c", Vec4(1, 0, 0), 8.0f);
        Box("d", Vec4(2, 0, 0), 2.5f);
        GameComp* player = Mover("player", Vec4(-20, 0, 0));
        Walk(player, Vec4(0, 0, 0));
        // Death alone is not what the test looks at: the exits are expected in the log of the next
        // walk, whichever way that walk goes.
        player->SetHealth(0);
        const Log log = Walk(player, c.to);
        int exits = 0;
        for (const char* volume : {"a", "b", "c"})
            for (const std::string& line : log)
                exits += line == "player hears exit from " + std::string(volume);
        // Three exits of four lines each make 12, so the size check below leaves no room for an
        // enter or a second exit.
        EXPECT_EQ(exits, 3);
        EXPECT_EQ(log.size(), 3u * 4u);  // no enter of d
        EXPECT_EQ(player->VolumeHeader(), nullptr);
        EXPECT_EQ(Walk(player, Vec4(0, 0, 0)), Log{});  // no further tests
    }
}

TEST_F(VolumeEventTest, GroupMasksChooseWhoAVolumeNotices)
{
    Box("players only", Vec4(0, 0, 0), 4.0f, kVolumeGroupPlayer);
    // A mask of 0xFFFF shares a bit with any mask that has one of its low 16 bits set, so this box
    // notices the npc that the first box passes over.
    Box("anyone", Vec4(0, 0, 0), 4.0f, 0xFFFF);
    GameComp* npc = Mover("npc", Vec4(-20, 0, 0), kVolumeMaskAI);
    GameComp* unfiltered = Mover("prop", Vec4(20, 0, 0), 0);
    EXPECT_EQ(Walk(npc, Vec4(0, 0, 0)), Enter("npc", "anyone"));
    // A mask of 0 is tested against every volume, whatever the volume's mask.
    EXPECT_EQ(Walk(unfiltered, Vec4(0, 0, 0)), Join({Enter("prop", "players only"), Enter("prop", "anyone")}));
}

TEST_F(VolumeEventTest, ResultsPastTheTaskCapacityComeTheNextFrame)
{
    // 260 entities walk into 16 volumes at once: 4,160 enters, of which the
    // last 64 find no room and come the next frame.
    const char* const names[16] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7",
                                   "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15"};
    for (const char* name : names)
        Box(name, Vec4(0, 0, 0), 4.0f, 0xFFFF);
    std::vector<GameComp*> walkers;
    for (int i = 0; i < 260; ++i)
        walkers.push_back(Mover("walker", Vec4(-20, 0, 0), kVolumeMaskAI));
    // One flush and then all the moves, so that the 4,160 enters fall into a single frame; calling
    // Walk for each mover would run a frame apiece and never fill the task.
    gpLocationManager->FlushPrevPositions();
    for (GameComp* walker : walkers)
        RenRecordSetPosition(RenGetRecord(walker->Owner()), Vec4(0, 0, 0));
    gLog.clear();
    React();
    // The count stops exactly at the capacity, and each result that fitted gives its four log
    // lines in the same frame.
    EXPECT_EQ(gpVolumeManager->TaskHeader()->resultCount, kVolumeTaskResults);
    EXPECT_EQ(gLog.size(), size_t(kVolumeTaskResults) * 4);
    gLog.clear();
    React();
    EXPECT_EQ(gLog.size(), 64u * 4u);
    gLog.clear();
    // A third frame stays silent, which shows that the late results were delivered once and not
    // queued again.
    React();
    EXPECT_EQ(gLog, Log{});
    // With 16 volumes around each walker, a filled last slot means that none of its enters was
    // lost on the way.
    for (GameComp* walker : walkers)
        EXPECT_NE(walker->VolumeHeader()->volumes[15], 0u);
}

TEST_F(VolumeEventTest, PlaneCrossingsFollowTheSideTheEntityComesFrom)
{
    // A 4 x 4 gate at x = 10 facing +z.
    Volume("gate", kVolumeShapePlane, Vec4(10, 0, 0), Vec4(4, 4, 0), kVolumeGroupPlayer);
    struct Case {
        const char* what;
        Vec4 from, to;
        Log expected;
    } const cases[] = {
        {"against the normal enters", Vec4(10, 0, 1), Vec4(10, 0, -1), Enter("player", "gate")},
        {"along the normal exits", Vec4(10, 0, -1), Vec4(10, 0, 1), Exit("player", "gate")},
        {"starting on the plane counts", Vec4(11, 1, 0), Vec4(11, 1, -1), Enter("player", "gate")},
        {"parallel to the plane", Vec4(9, 0, 0), Vec4(11, 0, 0), {}},
        {"beside the rectangle", Vec4(13, 0, 1), Vec4(13, 0, -1), {}},
        {"short of the plane", Vec4(10, 0, 3), Vec4(10, 0, 1), {}},
    };
    for (const Case& c : cases) {
        // A new player for each case, destroyed at the end, carries nothing over. The second case
        // expects an exit from a player that never entered: for a plane the direction of the step
        // decides, not a record of being inside.
        GameComp* player = Mover("player", c.from);
        EXPECT_EQ(Walk(player, c.to), c.expected) << c.what;
        RenDestroy(player->Owner());
    }
}

TEST_F(VolumeEventTest, PlaneCrossingNeedsASharedGroupAndAnEnabledVolume)
{
    const RenID gate = Volume("gate", kVolumeShapePlane, Vec4(0, 0, 0), Vec4(4, 4, 0), kVolumeGroupNPC);
    GameComp* player = Mover("player", Vec4(0, 0, 1));
    EXPECT_EQ(Walk(player, Vec4(0, 0, -1)), Log{});
    // Each step removes the previous obstacle and puts up another: first no shared group, then a
    // disabled gate, then the player's own mask. The walks go back and forth through z = 0, so
    // each of them does cross the plane.
    gpVolumeManager->Find(gate)->SetGroupMask(kVolumeGroupPlayer);
    gpVolumeManager->Find(gate)->SetEnabled(false);
    EXPECT_EQ(Walk(player, Vec4(0, 0, 1)), Log{});
    player->VolumeHeader()->mask = -1;  // no plane events at all
    gpVolumeManager->Find(gate)->SetEnabled(true);
    EXPECT_EQ(Walk(player, Vec4(0, 0, -1)), Log{});
}

TEST_F(VolumeEventTest, ATeleportOrSpawnEntersTheNearestPlanePreferringPairedOnes)
{
    // Seen from the origin the planes are 10, 4 and 1 away. The nearest is of another group, and
    // the paired one wins over the nearer unpaired one.
    Volume("far paired", kVolumeShapePlane, Vec4(10, 0, 0), Vec4(2, 2, 0), kVolumeGroupPlayer);
    Volume("near", kVolumeShapePlane, Vec4(0, 4, 0), Vec4(2, 2, 0), kVolumeGroupPlayer);
    Volume("nearest, other group", kVolumeShapePlane, Vec4(0, 1, 0), Vec4(2, 2, 0), kVolumeGroupNPC);
    for (VolumeComp* v : gpVolumeManager->PlaneVolumes().vector())
        if (Name(v->GetOwner()) == "far paired")
            v->flags |= kVolumeFlagPaired;
    GameComp* player = Mover("player", Vec4(-50, 0, 0));
    gLog.clear();
    LocationComp* location = RenGetRecord(player->Owner())->location;
    location->SetPosition(Vec4(0, 0, 0));
    // No React call follows: the enter is already in the log when the notification returns.
    location->NotifyTeleported(0);
    EXPECT_EQ(gLog, Enter("player", "far paired"));

    // So does a player spawned after a world load.
    PlayerManager players;
    MorvekBindPlayerSpawnHooks(players);
    gLog.clear();
    // The same plane is entered again although the player has not moved since the teleport, so an
    // earlier enter does not hold back a later evaluation.
    players.spawnHooks.evaluateVolumes(player->Owner());
    EXPECT_EQ(gLog, Enter("player", "far paired"));

    // A mask of 0 matches no plane here.
    player->VolumeHeader()->mask = 0;
    // This is the opposite of the box test, where a mask of 0 lets an entity enter volumes of any
    // group.
    gLog.clear();
    location->NotifyTeleported(0);
    EXPECT_EQ(gLog, Log{});
}

} // namespace
