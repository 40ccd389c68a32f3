/*
 * Keeps a component per checkpoint Ren and moves player 0's progression record forward as
 * checkpoints are reached. Sectors gather on a checkpoint's component first; they enter the
 * record's visited table when SetLastCheckpoint moves on to a different checkpoint. That call also
 * writes the new checkpoint's name and path, and commits and autosaves at savepoints. The record
 * is reached through service callbacks, which may be unset.
 */
#include "game/components/CheckpointManager.h"

#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/base/GameMessageMgr.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <algorithm>

namespace Morvek {

CheckpointManager* gpCheckpointManager = nullptr;

uint32_t CheckpointSavepointTag()
{
    static const uint32_t crc = NameCrc("checkpoint_savepoint");
    return crc;
}

uint32_t CheckpointActionTag()
{
    static const uint32_t crc = NameCrc("checkpoint_action");
    return crc;
}

uint32_t CheckpointGroupCrc()
{
    static const uint32_t crc = NameCrc("ATTRIB_GROUP_CHECKPOINT");
    return crc;
}

namespace {

// Player 0's progression record, when player 0 has a player component and a record.
bool PlayerZeroProgress(CheckpointProgress& out)
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    if (player == kNoRen || !gpPlayerManager->GetPlayerComp(player))
        return false;
    const QuorvaneServices& services = GetQuorvaneServices();
    return services.checkpointProgress && services.checkpointProgress(out) && out.sectors;
}

int CurrentMusicTransition()
{
    const QuorvaneServices& services = GetQuorvaneServices();
    return services.currentMusicTransition ? services.currentMusicTransition() : 0;
}

// A sector already in the table is skipped; a new one takes the first empty
// slot; with none left it is dropped.
void RecordVisitedSector(uint32_t* table, uint32_t id)
{
    // Zero marks an empty slot, so an id of 0 is refused. With slots 5, 9, 0, 0, id 9 changes
    // nothing and id 7 takes the third slot.
    uint32_t* const end = table + CheckpointProgress::kSectorSlots;
    if (id == 0 || std::find(table, end, id) != end)
        return;
    uint32_t* const empty = std::find(table, end, 0u);
    if (empty != end)
        *empty = id;
}

} // namespace

void CheckpointComp::AddSector(const Sector* sector)
{
    if (!sector || std::find(mSectors.begin(), mSectors.end(), sector) != mSectors.end())
        return;
    // The pointer is kept without ownership and read again when the next checkpoint is reached, so
    // the sector must still exist then.
    mSectors.push_back(sector);
    CheckpointProgress progress;
    // Written only while it is still 0, so later sectors leave the first one in place.
    if (PlayerZeroProgress(progress) && progress.firstSector && *progress.firstSector == 0)
        *progress.firstSector = sector->nameCrc;
}

const char* CheckpointComp::GetAction() const
{
    return RenAttribGetString(renID, CheckpointActionTag());
}

CheckpointManager::CheckpointManager() = default;

CheckpointManager::~CheckpointManager()
{
    DestroyAllComps();
}

CheckpointComp* CheckpointManager::CreateCheckpointComp(RenID ren)
{
    if (ren == kNoRen)
        return nullptr;
    if (CheckpointComp* comp = mComps.find(ren))
        return comp;
    auto* comp = new CheckpointComp(ren);
    mComps.insert(comp);
    return comp;
}

void CheckpointManager::DestroyComp(RenID ren)
{
    if (CheckpointComp* comp = mComps.find(ren)) {
        mComps.erase(comp);
        delete comp;
    }
}

void CheckpointManager::DestroyAllComps()
{
    // The list holds dangling pointers until the clear below; nothing may search it in between.
    for (CheckpointComp* comp : mComps)
        delete comp;
    mComps.clear();
    mLastCheckpoint = kNoRen;
}

void CheckpointManager::SetLastCheckpoint(RenID ren)
{
    Ren* record = RenGetRecord(ren);
    if (ren == kNoRen || !record || ren == mLastCheckpoint)
        return;
    CheckpointProgress progress;
    // Leaving before mLastCheckpoint changes lets the same checkpoint be tried again once a record
    // exists.
    if (!PlayerZeroProgress(progress))
        return;
    // Null on the first checkpoint, or when the previous one's component was destroyed; then no
    // sectors are recorded.
    if (const CheckpointComp* last = mComps.find(mLastCheckpoint)) {
        for (const Sector* sector : last->Sectors())
            RecordVisitedSector(progress.sectors, sector->nameCrc);
        // The service is tested here because CurrentMusicTransition gives 0 without it, which
        // would overwrite the stored value.
        if (progress.musicTransition && GetQuorvaneServices().currentMusicTransition)
            *progress.musicTransition = CurrentMusicTransition();
    }
    CheckpointComp* comp = CreateCheckpointComp(ren);
    comp->musicState = CurrentMusicTransition();
    if (gpGameMessageMgr)
        gpGameMessageMgr->GetOrCreateMessageComp(ren);
    // Name and path go in before the commit below, so the record already names this checkpoint
    // when progress is committed.
    if (progress.checkpointName)
        *progress.checkpointName = RenRecordGetNameCrc(record);
    if (progress.checkpointPath)
        *progress.checkpointPath = record->pathKey;
    if (Def::AttribMapHasTagInGroup(record->attribs, CheckpointGroupCrc()) &&
        RenAttribGetBoolean(ren, CheckpointSavepointTag())) {
        const QuorvaneServices& services = GetQuorvaneServices();
        const int slot = services.currentSaveSlot ? services.currentSaveSlot() : -1;
        // A negative slot, including the -1 used without a slot service, becomes slot 0.
        if (services.commitSinglePlayerProgress)
            services.commitSinglePlayerProgress(slot < 0 ? 0 : slot);
        if (services.triggerAutoSave)
            services.triggerAutoSave();
    }
    mLastCheckpoint = ren;
}

} // namespace Morvek
