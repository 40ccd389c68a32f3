/*
 * Answers a plane manager's questions about trigger volumes, entity positions and audio sources by
 * looking each ID up in the engine's managers at the moment of the call. No pointers are kept
 * between calls, so an entity that has gone simply makes the next query return false or the next
 * action do nothing. The queries feed decisions about which side of a plane a source is on, and
 * the action methods then carry them out: switching presets, building a mate volume, hooking it to
 * a source, and starting or stopping cues.
 */
#include "game/components/SoundPlaneWorld.h"

#include "game/components/AudioManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineAccess.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <cmath>

namespace Morvek {

namespace {

// The names are hashed once when the program starts.
const uint32_t kMixerPresetGroup = NameCrc("ATTRIB_GROUP_MIXER_PRESETS");
const uint32_t kFarSidePreset = NameCrc("PresetToActivateOnFarSide");
const uint32_t kNearSidePreset = NameCrc("PresetToActivateOnNearSide");

// Null both without a volume manager and when the ID has no volume, so callers need a single test.
VolumeComp* FindSoundVolume(uint32_t volume) { return gpVolumeManager ? gpVolumeManager->Find(volume) : nullptr; }

} // namespace

SoundPlaneWorld& GetSoundPlaneWorld()
{
    static SoundPlaneWorld world;
    return world;
}

bool SoundPlaneWorld::IsPlane(uint32_t volume)
{
    const VolumeComp* v = FindSoundVolume(volume);
    return v && v->shapeType == kVolumeShapePlane;
}

// On false, positive is left as the caller had it. A point that IsBehindPlane does not report as
// behind counts as positive.
bool SoundPlaneWorld::SideOf(uint32_t volume, uint32_t entity, bool& positive)
{
    const VolumeComp* v = FindSoundVolume(volume);
    const VintraMath::Vec4* at = RenGetPosition(entity);
    if (!v || !at)
        return false;
    positive = !VolumeComp::IsBehindPlane(v, *at);
    return true;
}

// Writes music only on success, after both the audio component and the side have been found.
bool SoundPlaneWorld::SourceOf(uint32_t volume, uint32_t source, bool& positive, uint32_t& music)
{
    AudioComp* comp = gpAudioManager ? gpAudioManager->FindAudioComp(source) : nullptr;
    if (!comp || !SideOf(volume, source, positive))
        return false;
    music = comp->GetFirstHook()->cueDef;
    return true;
}

bool SoundPlaneWorld::HasPresetGroup(uint32_t volume)
{
    const Ren* ren = RenGetRecord(volume);
    return ren && Def::AttribMapHasTagInGroup(ren->attribs, kMixerPresetGroup);
}

// False leaves name unchanged. The record is tested first, so attributes are read only for an
// entity that exists.
bool SoundPlaneWorld::Preset(uint32_t volume, bool farSide, std::string& name)
{
    const char* text = RenGetRecord(volume) ? RenAttribGetString(volume, farSide ? kFarSidePreset : kNearSidePreset)
                                            : nullptr;
    if (!text)
        return false;
    name = text;
    return true;
}

void SoundPlaneWorld::ActivatePreset(uint32_t presetCrc)
{
    if (gpAudioManager)
        gpAudioManager->ActivateMixerPreset(presetCrc, 1.0f);
}

// Returns 0 on failure. The mate copies the plane's shape, group mask and attributes, with its
// extents scaled by kMateScale.
uint32_t SoundPlaneWorld::CreateMateVolume(uint32_t plane, const char* name, bool positive, const std::string& preset)
{
    const VolumeComp* v = FindSoundVolume(plane);
    Ren* planeRen = RenGetRecord(plane);
    if (!v || !planeRen || !gpLocationManager)
        return 0;
    Ren* mate = RenCreate(name, RenRecordGetPath(planeRen));
    if (!mate)
        return 0;
    const RenID id = mate->renID;
    gpLocationManager->GetOrCreateLocationComp(id);
    // Five units off the plane, on the side the entity crossed to.
    VintraMath::Mat44 place = VolumeOwnerMatrix(v);
    const float* z = place.m[2];
    // The axis may carry scale, so the step is divided by its length: for z = (0, 0, 2) and an
    // offset of 5, step is 2.5 and the mate moves exactly 5. A zero axis leaves it on the plane.
    const float length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (length > 0.0f) {
        const float step = (positive ? PlaneManager::kMateOffset : -PlaneManager::kMateOffset) / length;
        for (int c = 0; c < 3; ++c)
            place.m[3][c] += z[c] * step;
    }
    RenRecordSetMatrix(RenGetRecord(id), place);

    VolumeComp* volume = gpVolumeManager->GetOrCreateComp(id);
    if (!volume) {
        // A Ren without its volume would be of no use, so it is removed before reporting failure.
        RenDestroy(id);
        return 0;
    }
    volume->SetShapeType(v->shapeType);
    const float scale = PlaneManager::kMateScale;
    volume->SetExtents(VintraMath::Vec4(v->extents.x * scale, v->extents.y * scale, v->extents.z * scale, 0.0f));
    volume->SetGroupMask(v->GetGroupMask());
    // A volume's flags are one byte: which volumes are mates the plane
    // manager's mate map tells.
    if (Ren* planeAgain = RenGetRecord(plane))
        RenCopyAttribs(RenGetRecord(id), &planeAgain->attribs);
    // Set after the copy, because the copied attributes can bring the plane's own presets along.
    RenAttribSetString(id, kFarSidePreset, preset.c_str());
    RenAttribSetString(id, kNearSidePreset, "");
    gpVolumeManager->UpdateCompBroadphase(id);
    return id;
}

void SoundPlaneWorld::HookVolume(uint32_t volume, uint32_t source)
{
    if (gpAudioManager)
        gpAudioManager->HookVolumeMixerPreset(volume, source);
}

void SoundPlaneWorld::StartSource(uint32_t source)
{
    if (AudioComp* comp = gpAudioManager ? gpAudioManager->FindAudioComp(source) : nullptr)
        comp->StartCue(0, false, 0);
}

void SoundPlaneWorld::StopSource(uint32_t source)
{
    if (AudioComp* comp = gpAudioManager ? gpAudioManager->FindAudioComp(source) : nullptr)
        comp->StopCue(0);
}

bool SoundPlaneWorld::WorldLoading() { return Engine().Loading(); }

} // namespace Morvek
