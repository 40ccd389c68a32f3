// Every progression record of the running game, one per profile, found by
// the profile that owns it or by the player entity it is bound to; loads
// save slots into records.
#pragma once

#include "game/player/PlayerDravnPersistance.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Morvek {

class PlayerDravnPersistanceManager {
public:
    PlayerDravnPersistanceManager();
    virtual ~PlayerDravnPersistanceManager();  // unbinds the player controllers from their records first

    virtual void ThinkAll(); // save-data bookkeeping

    PlayerDravnPersistance* CreateRecord();                              // a reset record, appended
    PlayerDravnPersistance* FindByProfile(int32_t key) const;            // the first record of that profile; null for none
    PlayerDravnPersistance* FindByProfileUnbound(int32_t key) const;     // the first of that profile whose bound flag is clear
    PlayerDravnPersistance* FindOrCreateByProfile(int32_t key);          // made and given the key when missing
    PlayerDravnPersistance* FindByRen(RenID ren) const;                  // the first record bound to that entity
    // The record bound to ren; else, for a nonzero ren, the first record
    // bound to no entity; else a new one. The result is bound to ren.
    PlayerDravnPersistance* FindOrAssignByRen(RenID ren);
    // The profile's record (made when missing) takes the slot's 33,440
    // bytes, checked and with training-room statistics dropped, bound to no
    // entity; null for null data. The caller's bytes are left as they are.
    PlayerDravnPersistance* LoadFromSlot(int32_t key, const uint8_t* slot);
    // The profile's record leaves its player controller and its entity and
    // is owned by no profile; its data and bound flag stay.
    void ReleaseProfile(int32_t key);

    int GetRecordCount() const { return int(mRecords.size()); }
    PlayerDravnPersistance* GetRecord(int index) const;                  // creation order; null outside

    // Training rooms' level blocks leave the data-tracking block, the
    // others close up in order; a checkpoint whose level lost its block is
    // cleared with the secondary objective's texts.
    static void PruneLoadedSlot(PlayerDravnPersistentData& data);

protected:
    virtual std::unique_ptr<PlayerDravnPersistance> NewRecord();        // the record type this manager makes

private:
    std::vector<std::unique_ptr<PlayerDravnPersistance>> mRecords;
};

extern PlayerDravnPersistanceManager* gpPlayerDravnPersistanceManager; // the process-wide manager; null until the engine creates it

// The record player 0's controller is bound to, else profile 0's; null
// without the manager or either record.
PlayerDravnPersistance* PlayerZeroRecord();
// The record of a player's entity: its controller's, else the one bound to
// it; null for none.
PlayerDravnPersistance* RecordOfPlayer(RenID player);
// The game services' progression slots (ranks, difficulty, the unlock
// counts, the progress counters, the checkpoint fields, the save slot and
// the auto-save request) read and write these records.
void BindProgressionServices();

} // namespace Morvek
