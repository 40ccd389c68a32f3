// Checkpoints: visited sectors handed to player 0's progression record,
// the table's 128 slots, the first sector, save points and repeats.

#include "game/components/CheckpointManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

using namespace Morvek;

namespace {

// Runs a CheckpointManager against service callbacks and checks what ends up in a plain in-memory
// progress record. SetUp installs the callbacks, publishes both managers through their global
// pointers and gives one hero the player index 0. Each test then creates checkpoint entities,
// makes them the last one with SetLastCheckpoint and reads the record. Sectors are collected on
// the checkpoint's component and reach the record when the next checkpoint is set. The callbacks
// capture nothing and find the record through gRecord, which is valid only between SetUp and
// TearDown.
const char kCheckpointSchema[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_CHECKPOINT" name="Checkpoint" class1="ATTRIB_CLASS_MARKER">
    <Bool name="checkpoint_savepoint" value="0" flags="REN"/>
    <String name="checkpoint_action" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

// Player 0's record as the checkpoints see it, and what they asked of the save data.
struct RecordingProgress {
    // Zero reads as a free slot, so tests can plant visited sectors by writing ids here before a
    // checkpoint is reached.
    uint32_t sectors[CheckpointProgress::kSectorSlots] = {};
    uint32_t firstSector = 0, name = 0, path = 0;
    int32_t music = 0;
    std::vector<int> commits;
    int autoSaves = 0;
    // -1 means no slot is chosen; a save point reached in that state commits to slot 0.
    int saveSlot = -1;
    // What the game reports as playing now, as opposed to music, which the manager has recorded.
    // Keeping the two apart shows when a copy is made.
    int musicNow = 0;
};
RecordingProgress* gRecord = nullptr;

class CheckpointTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        WorldTest::ReadSchemaTextOnce(kCheckpointSchema, "checkpoint schema");
        ResetQuorvaneServices();
        gRecord = &record;
        QuorvaneServices& services = GetQuorvaneServices();
        // Hands out pointers into the record rather than copies, so whatever the manager writes is
        // visible to the test at once.
        services.checkpointProgress = [](CheckpointProgress& out) {
            out.sectors = gRecord->sectors;
            out.firstSector = &gRecord->firstSector;
            out.checkpointName = &gRecord->name;
            out.checkpointPath = &gRecord->path;
            out.musicTransition = &gRecord->music;
            return true;
        };
        services.commitSinglePlayerProgress = [](int slot) { gRecord->commits.push_back(slot); };
        services.triggerAutoSave = [] { ++gRecord->autoSaves; };
        services.currentSaveSlot = [] { return gRecord->saveSlot; };
        services.currentMusicTransition = [] { return gRecord->musicNow; };
        gpPlayerManager = &players;
        gpCheckpointManager = &checkpoints;
        // Player 0 has to exist before a checkpoint is set: without a component for that index
        // SetLastCheckpoint records nothing.
        player = RenCreate("hero", 0)->renID;
        players.GetOrCreateComp(player, 0);
    }
    void TearDown() override
    {
        // The components go while the globals, the services and gRecord are still in place, so
        // nothing that runs during their destruction meets a null pointer.
        checkpoints.DestroyAllComps();
        players.DestroyAllComps();
        gpCheckpointManager = nullptr;
        gpPlayerManager = nullptr;
        ResetQuorvaneServices();
        gRecord = nullptr;
        WorldFixture::TearDown();
    }
    const Sector* MakeSector(uint32_t id)
    {
        Sector& s = sectors.emplace_back();
        s.nameCrc = id;
        return &s;
    }
    // The attribute is written only for a save point; a plain checkpoint is left without it and
    // the manager then neither commits nor saves. It has to be set before SetLastCheckpoint, which
    // acts on it.
    static RenID Checkpoint(const char* name, bool savepoint = false)
    {
        const RenID ren = RenCreate(name, 0)->renID;
        if (savepoint)
            RenAttribSetBoolean(ren, NameCrc("checkpoint_savepoint"), true);
        return ren;
    }

    RecordingProgress record;
    PlayerManager players;
    CheckpointManager checkpoints;
    RenID player = kNoRen;
    // A deque because components keep the raw pointers given to AddSector: emplace_back on a deque
    // leaves existing elements where they are, while a growing vector would move them and leave
    // those pointers dangling.
    std::deque<Sector> sectors;
};

TEST_F(CheckpointTest, ReachingTheNextCheckpointRecordsTheSectorsWalkedSinceTheLastOnce)
{
    record.musicNow = 7;
    const RenID first = Checkpoint("first"), second = Checkpoint("second");
    checkpoints.SetLastCheckpoint(first);
    ASSERT_EQ(checkpoints.GetLastCheckpoint(), first);
    EXPECT_EQ(record.name, NameCrc("first"));
    CheckpointComp* comp = checkpoints.FindComp(first);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->musicState, 7);
    EXPECT_EQ(record.music, 0);   // nothing before it to record

    const Sector* a = MakeSector(11);
    const Sector* b = MakeSector(22);
    comp->AddSector(a);
    comp->AddSector(b);
    // Entering a sector a second time adds nothing, and the list keeps the order of first entry.
    comp->AddSector(a);
    EXPECT_EQ(comp->Sectors(), (std::vector<const Sector*>{a, b}));
    EXPECT_EQ(record.firstSector, 11u);   // the first sector entered, kept after

    record.sectors[0] = 22;   // already visited
    record.musicNow = 9;
    // Setting the second checkpoint hands over the first one's sectors, 11 and 22. The 22 is found
    // in slot 0 and not written again, 11 takes slot 1, and slot 2 stays 0.
    checkpoints.SetLastCheckpoint(second);
    EXPECT_EQ(record.sectors[0], 22u);
    EXPECT_EQ(record.sectors[1], 11u);
    EXPECT_EQ(record.sectors[2], 0u);
    EXPECT_EQ(record.music, 9);
    EXPECT_EQ(record.name, NameCrc("second"));

    // The same checkpoint again changes nothing.
    const RecordingProgress before = record;
    // A different transition makes a wrongly processed repeat visible: music and musicState would
    // turn from 9 to 3.
    record.musicNow = 3;
    checkpoints.SetLastCheckpoint(second);
    EXPECT_TRUE(std::equal(std::begin(record.sectors), std::end(record.sectors), std::begin(before.sectors)));
    EXPECT_EQ(record.music, before.music);
    EXPECT_EQ(checkpoints.FindComp(second)->musicState, 9);
    EXPECT_TRUE(record.commits.empty());   // neither is a save point
    EXPECT_EQ(record.autoSaves, 0);
}

TEST_F(CheckpointTest, AFullVisitedSectorTableIgnoresThe129thSector)
{
    // Ids 1000 to 1127 fill the 128 slots and none equals 5, so the new sector finds neither a
    // match nor a free slot.
    for (int i = 0; i < CheckpointProgress::kSectorSlots; ++i)
        record.sectors[i] = uint32_t(1000 + i);
    const RenID first = Checkpoint("first");
    checkpoints.SetLastCheckpoint(first);
    checkpoints.FindComp(first)->AddSector(MakeSector(5));
    // The hand-over happens here. Sector 5 is dropped, and the last slot keeps 1127 instead of
    // being overwritten.
    checkpoints.SetLastCheckpoint(Checkpoint("second"));
    EXPECT_EQ(std::count(std::begin(record.sectors), std::end(record.sectors), 5u), 0);
    EXPECT_EQ(record.sectors[127], 1127u);
}

TEST_F(CheckpointTest, ASavePointCommitsAndRaisesTheAutoSaveEachTimeItBecomesTheLast)
{
    const RenID save = Checkpoint("save", true), plain = Checkpoint("plain");
    checkpoints.SetLastCheckpoint(save);
    // The slot changes between the two visits so the commits can be told apart: the first gives 0,
    // the second 5.
    record.saveSlot = 5;
    // Without another checkpoint in between, the second call for the save point would be a repeat
    // and commit nothing.
    checkpoints.SetLastCheckpoint(plain);
    checkpoints.SetLastCheckpoint(save);
    EXPECT_EQ(record.commits, (std::vector<int>{0, 5}));   // slot 0 while none is chosen
    EXPECT_EQ(record.autoSaves, 2);
}

TEST_F(CheckpointTest, WithoutPlayerZeroOrItsRecordNothingIsRecorded)
{
    const RenID first = Checkpoint("first");
    // With no callback there is no record to write to, and the whole call is dropped: the last
    // checkpoint stays unset.
    GetQuorvaneServices().checkpointProgress = nullptr;
    checkpoints.SetLastCheckpoint(first);
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), kNoRen);

    // Supplies the sector table alone. The final successful call below shows that the manager
    // copes without the other pointers being filled in.
    GetQuorvaneServices().checkpointProgress = [](CheckpointProgress& out) {
        out.sectors = gRecord->sectors;
        return true;
    };
    // Now the record is available but player 0 is gone. The call must stop before it creates a
    // component for the checkpoint.
    players.DestroyAllComps();
    checkpoints.SetLastCheckpoint(first);
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), kNoRen);
    EXPECT_EQ(checkpoints.FindComp(first), nullptr);

    players.GetOrCreateComp(player, 0);
    checkpoints.SetLastCheckpoint(first);
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), first);
    // kNoRen is ignored; it does not clear the last checkpoint.
    checkpoints.SetLastCheckpoint(kNoRen);
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), first);
}

TEST_F(CheckpointTest, AnEntityDestroyedTakesItsCheckpointAlong)
{
    const RenID first = Checkpoint("first");
    RenAttribSetString(first, NameCrc("checkpoint_action"), "Respawn_Fall");
    checkpoints.SetLastCheckpoint(first);
    ASSERT_NE(checkpoints.FindComp(first), nullptr);
    EXPECT_STREQ(checkpoints.FindComp(first)->GetAction(), "Respawn_Fall");
    checkpoints.DestroyComp(first);
    EXPECT_EQ(checkpoints.FindComp(first), nullptr);
    // The last checkpoint's id is checked only after this call, which resets it as well as
    // dropping the components.
    checkpoints.DestroyAllComps();
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), kNoRen);
}

} // namespace
