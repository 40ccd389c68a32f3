/*
 * Gathers the services records that the game's start-up fills into one list and reports which of
 * their slots are still open. Data runs one way: the list is built afresh from the live getters
 * and managers, each record is asked for its empty slots, and the names are written to a text
 * file. Nothing here fills a slot, so a report shows the state at the moment of the call and is
 * only useful once start-up has done its installing.
 */
#include "game/hooks/ServiceRecords.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/GameComp.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "fx/particles/Sequencer.h"
#include "game/components/CharacterComp.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/player/AutoBlocker.h"
#include "game/player/MiniGames.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerManager.h"
#include "JovTech/System/UI/UIServices.h"
#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/CinematicScriptModule.h"
#include "JovTech/System/ScriptEngine/modules/DebugScriptModules.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "physics/CollisionSystem.h"
#include "physics/CollisionTagger.h"
#include "physics/PhysicsManager.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMSoundTable.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "platform/win32/ComBase.h"

#include <cstdio>
#include <string>

namespace GameHooks {

namespace {

// CoCreateInstance's classes whose makers live above the COM layer: each is a
// slot the program's start-up fills by installing the constructor.
const jov::ServiceSlot kComClassSlots[] = {
    JOV_SERVICE_SLOT(QEL::ComClassConstructors, xaudio2),
    JOV_SERVICE_SLOT(QEL::ComClassConstructors, directSound),
    JOV_SERVICE_SLOT(QEL::ComClassConstructors, saxReader),
    JOV_SERVICE_SLOT(QEL::ComClassConstructors, domDocument),
    JOV_SERVICE_SLOT(QEL::ComClassConstructors, schemaCollection),
};

// Built by hand from the slot table above, where the other records go through MakeServiceRecord.
jov::ServiceRecord ComClassRecord()
{
    // Static because the returned record keeps this object's address; a local would leave it
    // dangling.
    static QEL::ComClassConstructors installed;
    // Assigned on each call rather than in the initialiser, which would run once and freeze the
    // first state seen. Records handed out earlier point at the same object, so they see the
    // refresh too.
    installed = QEL::InstalledComClassConstructors();
    return {"ComClassConstructors", &installed, sizeof installed, kComClassSlots};
}

} // namespace

// The order of the entries is the order of the report. A new services record is missing from the
// check until it is added here.
std::vector<jov::ServiceRecord> GameServiceRecords()
{
    using jov::MakeServiceRecord;
    static const Morvek::PhysicsCompHooks kNoPhysicsManager{};
    static const Morvek::PlayerManager::SpawnHooks kNoPlayerManager{};
    return {
        MakeServiceRecord("QuorvaneServices", Morvek::GetQuorvaneServices()),
        MakeServiceRecord("MoveSetBodyServices", Morvek::GetMoveSetBodyServices()),
        MakeServiceRecord("GameCompHooks", Morvek::GetGameCompHooks()),
        MakeServiceRecord("FinishingMoveServices", Morvek::GetFinishingMoveServices()),
        MakeServiceRecord("AutoBlockerServices", Morvek::GetAutoBlockerServices()),
        MakeServiceRecord("VurorLockContestServices", Morvek::GetVurorLockContestServices()),
        MakeServiceRecord("PlayerInputHooks", Morvek::GetPlayerInputHooks()),
        MakeServiceRecord("PlayerManager::SpawnHooks",
                          Morvek::gpPlayerManager ? Morvek::gpPlayerManager->spawnHooks : kNoPlayerManager),
        MakeServiceRecord("SpawnerBuildHooks", Morvek::GetSpawnerBuildHooks()),
        MakeServiceRecord("AnimationCompServices", Morvek::GetAnimationCompServices()),
        MakeServiceRecord("GameAnimServices", Morvek::GetGameAnimServices()),
        MakeServiceRecord("ClothServices", Morvek::GetClothServices()),
        MakeServiceRecord("DMMServices", Morvek::GetDMMServices()),
        MakeServiceRecord("SoundTableServices", Pixelux::GetSoundTableServices()),
        MakeServiceRecord("CueHookServices", Morvek::GetCueHookServices()),
        MakeServiceRecord("ChoreManagerServices", Morvek::GetChoreManagerServices()),
        MakeServiceRecord("AttachmentServices", Morvek::GetAttachmentServices()),
        MakeServiceRecord("SplineServices", Morvek::GetSplineServices()),
        MakeServiceRecord("SplineAnimServices", Morvek::GetSplineAnimServices()),
        MakeServiceRecord("PhysicsCompHooks", Morvek::gpPhysicsManager ? Morvek::gpPhysicsManager->hooks : kNoPhysicsManager),
        MakeServiceRecord("CollisionSystem::Hooks", ::CollisionSystem::GetHooks()),
        MakeServiceRecord("CollisionTagger::Services", ::CollisionTagger::GetServices()),
        MakeServiceRecord("RenSubsystemHooks", Morvek::GetRenHooks()),
        MakeServiceRecord("LocationHooks", Morvek::GetLocationHooks()),
        MakeServiceRecord("LightRendererHooks", Morvek::GetLightRendererHooks()),
        MakeServiceRecord("DisplayHooks", Morvek::GetDisplayHooks()),
        MakeServiceRecord("VolumeEventHooks", Morvek::GetVolumeEventHooks()),
        MakeServiceRecord("VurorGripPlayerHooks", Morvek::GetVurorGripPlayerHooks()),
        MakeServiceRecord("GlaiveThrowHooks", Morvek::GetGlaiveThrowHooks()),
        MakeServiceRecord("VfxServices", Morvek::GetVfxServices()),
        MakeServiceRecord("TrailServices", ::GetTrailServices()),
        MakeServiceRecord("SequencerSoundServices", Morvek::fx::GetSequencerSoundServices()),
        ComClassRecord(),
        MakeServiceRecord("UIServices", Morvek::GetUIServices()),
        MakeServiceRecord("MiniGameUIHooks", Morvek::GetMiniGameUIHooks()),
        MakeServiceRecord("PlayerRespawnHooks", Morvek::GetPlayerRespawnHooks()),
        MakeServiceRecord("PlayerActivityLogHooks", Morvek::GetPlayerActivityLogHooks()),
        MakeServiceRecord("ProgressionUIHooks", Morvek::GetProgressionUIHooks()),
        MakeServiceRecord("EdlScriptSource", MorvekLua::GetEdlScriptSource()),
        MakeServiceRecord("AnimationScriptSource", MorvekLua::GetAnimationScriptSource()),
        MakeServiceRecord("DebugScriptSource", MorvekLua::GetDebugScriptSource()),
    };
}

// Flattens the records' open slots into one list; an empty result means that no listed record has
// an open slot.
std::vector<std::string> EmptyGameServiceSlots()
{
    std::vector<std::string> empty;
    // The inner list is not used again after its loop, so its strings are moved out instead of
    // copied.
    for (const jov::ServiceRecord& record : GameServiceRecords())
        for (std::string& slot : jov::EmptyServiceSlots(record))
            empty.push_back(std::move(slot));
    return empty;
}

// With no open slots this still succeeds and leaves an empty file, so an empty file means a
// completed check.
bool WriteEmptyGameServiceSlots(const char* path)
{
    // Written beside and renamed over, so a reader never sees half a list.
    const std::string partial = std::string(path) + ".partial";
    // Mode "w" truncates, so a partial file left by an earlier failed run is overwritten.
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr)
        return false;
    bool written = true;
    // The print stands before "&& written" so that it runs for every slot even after a failure;
    // the other way round would skip the rest. If the second of three lines fails, the third is
    // still attempted and the result stays false. A good line returns at least 1, for its newline.
    for (const std::string& slot : EmptyGameServiceSlots())
        written = std::fprintf(file, "%s\n", slot.c_str()) > 0 && written;
    // Closing comes first in the expression so that the file is closed even after a failed print.
    // It also flushes the buffer, so a full disk may show up only here.
    written = std::fclose(file) == 0 && written;
    // After a failed write the rename is skipped, which leaves the file at the path as it was.
    return written && std::rename(partial.c_str(), path) == 0;
}

} // namespace GameHooks
