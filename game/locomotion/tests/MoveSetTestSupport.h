// Move-set tests: move-set files written into a level pack and loaded
// through the catalog, a body that records what the move set asks of it,
// and the move-set and event managers installed for the test.
#pragma once

#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MicroState.h"
#include "game/locomotion/MoveSetBody.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "tests/support/MoveSetWriter.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace MoveSetTest {

using Morvek::RenID;

uint32_t Crc(const std::string& name);
int InSignal(const std::string& name);    // its "MovesetInSignals" value, -1 when absent
int OutSignal(const std::string& name);   // its "MovesetOutSignals" value, -1 when absent

// Chores play until told otherwise; chores named in `overlays` are
// overlays, chores named in `missing` do not start.
class RecordingBody : public Morvek::MoveSetBody {
public:
    Morvek::ChorePlaybackHandle PlayChoreBlock(RenID owner, uint32_t chore, uint32_t block) override;
    Morvek::ChorePlaybackHandle PlayChoreBlockFrom(RenID owner, uint32_t chore, uint32_t block,
                                                   const Morvek::ChorePlaybackHandle& from) override;
    bool IsOverlayChore(RenID, uint32_t chore, uint32_t) override { return overlays.count(chore) != 0; }
    uint32_t ChoreId(RenID, uint32_t chore, uint32_t) override { return chore; }
    bool IsPlaying(RenID, const Morvek::ChorePlaybackHandle& handle) override { return playing.count(handle.words[0]) != 0; }
    bool HasActiveBlock(RenID) override { return activeBlock; }
    void RefreshPlayback(RenID, const Morvek::ChorePlaybackHandle&) override {}
    void StopPlayback(RenID, const Morvek::ChorePlaybackHandle& handle) override;
    bool IsIncomingOfTransition(RenID, const Morvek::ChorePlaybackHandle&) override { return false; }
    void PlayLocomotion(RenID owner) override;
    bool ExecuteAbility(RenID owner, const AbilityAssetKey& ability, bool rangedTargetOnRight) override;
    void RunMoveSetAbility(RenID owner) override;
    void StartReaction(RenID owner, const Morvek::ReactionDefData& reaction) override;
    void UpdateReaction(RenID, const Morvek::ReactionDefData&) override { ++reactionUpdates; }
    void EndReaction(RenID owner, const Morvek::ReactionDefData& reaction) override;

    void End(const std::string& chore);   // the chore's playbacks stop playing
    int Count(const std::string& entry) const;

    std::set<uint32_t> overlays, missing;
    std::set<uint32_t> playing;                      // handle words[0]
    std::map<uint32_t, uint32_t> choreOfHandle;      // handle words[0] -> chore CRC
    std::map<uint32_t, std::string> names;           // chore CRC -> name, for the log
    std::vector<std::string> log;
    bool activeBlock = true;
    bool abilityStarts = true;
    int reactionUpdates = 0;
    uint32_t nextHandle = 1;
};

class Fixture : public WorldTest::WorldFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the move sets (name, file) into the level pack and opens it.
    void Open(const std::vector<std::pair<std::string, MoveSetWrite::MoveSet>>& sets);
    // A character with the move sets on its layers (empty: none), its
    // event component and its move set initialised, and a health of 100
    // unless the test gave it one.
    Morvek::MoveSetComp* Character(RenID ren, const std::string& main, const std::string& cover = "",
                                   const std::string& overlay = "");
    void Declare(const std::vector<std::string>& chores, const std::vector<std::string>& overlayChores = {});

    RecordingBody body;
    Morvek::MoveSetManager manager;
    Morvek::EventManager events;
    Morvek::MoveSetBody* previousBody = nullptr;
};

} // namespace MoveSetTest
