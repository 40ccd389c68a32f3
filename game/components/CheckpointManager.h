// Checkpoints: where the player restarts after death. The manager remembers
// the last checkpoint reached; each checkpoint remembers the sectors the
// player walked through after reaching it and the music then playing.
// Reaching the next checkpoint records those sectors as visited in player
// 0's progression record and, at a save point, commits the progress and
// asks the user interface to auto-save.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class Sector;

class alignas(16) CheckpointComp {
public:
    explicit CheckpointComp(RenID owner) : renID(owner) {}

    void AddSector(const Sector* sector);                     // once each, in the order entered
    void GetSectors(std::vector<const Sector*>& out) const { out = mSectors; }
    void ClearSectors() { mSectors.clear(); }
    const std::vector<const Sector*>& Sectors() const { return mSectors; }
    const char* GetAction() const;                            // the "checkpoint_action" attribute; null when unset

    RenID renID = kNoRen;
    int32_t musicState = 0;   // the music transition when it was reached; 0 for none

private:
    std::vector<const Sector*> mSectors;
};

class CheckpointManager {
public:
    CheckpointManager();
    virtual ~CheckpointManager();
    CheckpointManager(const CheckpointManager&) = delete;
    CheckpointManager& operator=(const CheckpointManager&) = delete;

    CheckpointComp* CreateCheckpointComp(RenID ren);   // get-or-create; null for no entity
    CheckpointComp* FindComp(RenID ren) { return mComps.find(ren); }
    void DestroyComp(RenID ren);
    void DestroyAllComps();                            // and no last checkpoint
    // Makes the entity the last checkpoint (see the .cpp); nothing for 0, a
    // dead entity, the current one, or without player 0's progression record.
    void SetLastCheckpoint(RenID ren);
    RenID GetLastCheckpoint() const { return mLastCheckpoint; }

private:
    SortedCompPtrList<CheckpointComp> mComps;
    RenID mLastCheckpoint = kNoRen;
};

extern CheckpointManager* gpCheckpointManager; // the process-wide manager; null until the engine creates it

// Name CRCs of the checkpoint's attributes and of their group.
uint32_t CheckpointSavepointTag();   // "checkpoint_savepoint": reaching it saves
uint32_t CheckpointActionTag();      // "checkpoint_action": read on respawn
uint32_t CheckpointGroupCrc();       // "ATTRIB_GROUP_CHECKPOINT"

} // namespace Morvek
