/*
 * Turns volume crossings into sound: an ordinary volume starts its sources on entry and stops them
 * on exit, while a plane works out which side the entity is on and picks a preset and music from
 * it. The first such choice can create a mate volume for the way back, which takes over the source
 * on the far side. Music goes through the global music manager's slot, and music flagged when a
 * source is added waits for Think. Everything about the world is asked of mWorld, without which
 * crossings are ignored.
 */
#include "JovTech/System/Tonvel/PlaneManager.h"

#include "JovTech/System/Tonvel/MusicManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstdio>

namespace Morvek {

PlaneManager* gpPlaneManager = nullptr;

PlaneManager::PlaneManager() = default;
PlaneManager::~PlaneManager() = default;

// A source is listed once per volume, but flagged music is taken even from a repeat, and the
// latest flag replaces an earlier one.
void PlaneManager::AddSource(uint32_t volume, uint32_t source, uint32_t flaggedMusic)
{
    std::vector<uint32_t>& sources = mSources[volume];
    if (std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
    if (flaggedMusic != 0)
        mPendingMusic = flaggedMusic;
}

void PlaneManager::RemoveSource(uint32_t volume, uint32_t source)
{
    const auto it = mSources.find(volume);
    if (it != mSources.end())
        it->second.erase(std::remove(it->second.begin(), it->second.end(), source), it->second.end());
}

const std::vector<uint32_t>& PlaneManager::SourcesOf(uint32_t volume) const
{
    // Shared empty list, so an unknown volume still yields a valid reference and gains no map
    // entry.
    static const std::vector<uint32_t> kNone;
    const auto it = mSources.find(volume);
    return it == mSources.end() ? kNone : it->second;
}

uint32_t PlaneManager::MateOf(uint32_t volume) const
{
    const auto it = mMates.find(volume);
    return it == mMates.end() ? 0 : it->second;
}

void PlaneManager::OnVolumeEnter(uint32_t entity, uint32_t volume) { OnVolume(entity, volume, true); }

void PlaneManager::OnVolumeExit(uint32_t entity, uint32_t volume) { OnVolume(entity, volume, false); }

void PlaneManager::OnVolume(uint32_t entity, uint32_t volume, bool enter)
{
    if (!mWorld)
        return;
    if (mWorld->IsPlane(volume)) {
        Cross(entity, volume);
        return;
    }
    // A copy: starting a cue may hook further volumes.
    const std::vector<uint32_t> sources = SourcesOf(volume);
    for (const uint32_t source : sources) {
        if (enter)
            mWorld->StartSource(source);
        else
            mWorld->StopSource(source);
    }
}

uint32_t PlaneManager::MakeMate(uint32_t plane, bool positive, const std::string& preset)
{
    char name[256];
    std::snprintf(name, sizeof name, "planeMate_%u", unsigned(MateCount()));
    const uint32_t mate = mWorld->CreateMateVolume(plane, name, positive, preset);
    // Linked both ways, so crossing the mate finds the plane as its mate and doesn't make a third
    // volume.
    if (mate != 0) {
        mMates[plane] = mate;
        mMates[mate] = plane;
    }
    return mate;
}

// Entry and exit are handled alike, since only the side reported now matters.
void PlaneManager::Cross(uint32_t entity, uint32_t plane)
{
    bool side = false;
    if (!mWorld || !mWorld->SideOf(plane, entity, side))
        return;

    // A source on the far side of a plane with several is the far source; the
    // music of a source on the entity's side is the music to play.
    const std::vector<uint32_t> sources = SourcesOf(plane);
    uint32_t farSource = 0, music = 0;
    for (const uint32_t source : sources) {
        bool sourceSide = false;
        uint32_t sourceMusic = 0;
        if (!mWorld->SourceOf(plane, source, sourceSide, sourceMusic))
            continue;
        // A plane's only source counts as near on either side. If several qualify, the last one in
        // the list decides.
        if (sources.size() > 1 && sourceSide != side)
            farSource = source;
        else
            music = sourceMusic;
    }

    // The mate volume, made once, notices the crossing back and carries the
    // preset for the other side; the far source moves to it.
    const auto mateOnce = [&](const std::string& preset) {
        if (MateOf(plane) != 0)
            return;
        const uint32_t mate = MakeMate(plane, side, preset);
        // Nothing is recorded on failure, so a later crossing can try again.
        if (mate == 0)
            return;
        mWorld->HookVolume(mate, farSource);
        // Taken off the plane once the mate has it, so it isn't considered at the plane again.
        if (farSource != 0)
            RemoveSource(plane, farSource);
    };

    std::string kept;
    if (mWorld->HasPresetGroup(plane)) {
        std::string farPreset, nearPreset;
        const bool hasFar = mWorld->Preset(plane, true, farPreset);
        const bool hasNear = mWorld->Preset(plane, false, nearPreset);
        if (!hasFar || farPreset.empty()) {
            kept = hasNear ? nearPreset : std::string();
        } else {
            std::string chosen = nearPreset;
            kept = farPreset;
            // With far "A" and near "B", side true activates "A" and keeps "B" for the mate; side
            // false does the reverse. With no near preset "A" is activated and the mate gets an
            // empty name.
            if (!hasNear || nearPreset.empty() || side) {
                chosen = farPreset;
                kept = hasNear ? nearPreset : std::string();
            }
            mWorld->ActivatePreset(NameCrc(chosen.c_str()));
            mateOnce(kept);
        }
    }

    if (music != 0) {
        CueHook* slot = gpMusicManager ? gpMusicManager->Slot(kMusicSlot) : nullptr;
        // Compares the cue set and not whether it sounds, so a track still pending isn't
        // restarted.
        if (!slot || slot->cueDef != music) {
            if (!musicSuppressed && gpMusicManager) {
                // Must come before PlayMusic, which would cut the old track short; this moves it
                // to the fading hook first.
                gpMusicManager->StopMusic(kMusicSlot, MusicManager::kLinearEnvelope, MusicManager::kNoKnee, kMusicFadeOut);
                gpMusicManager->PlayMusic(kMusicSlot, music, MusicManager::kLinearEnvelope, MusicManager::kNoKnee, 0.0f, kMusicFadeIn);
            }
            mateOnce(kept);
        }
    }
}

// Holds flagged music until the world has loaded. It is then used up even when music is suppressed
// or there is no manager.
void PlaneManager::Think()
{
    if (mPendingMusic == 0 || (mWorld && mWorld->WorldLoading()))
        return;
    if (!musicSuppressed && gpMusicManager)
        gpMusicManager->PlayMusic(kMusicSlot, mPendingMusic, MusicManager::kLinearEnvelope, MusicManager::kNoKnee, 0.0f, kMusicFadeIn);
    mPendingMusic = 0;
}

void PlaneManager::Reset()
{
    mSources.clear();
    mMates.clear();
    mPendingMusic = 0;
}

} // namespace Morvek
