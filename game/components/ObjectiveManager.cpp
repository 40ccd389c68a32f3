/*
 * Keeps one objective component per entity and animates the highlight glow of those that ask for
 * it. Init reads the entity's attributes and copies the glow's timing from the preferences;
 * ThinkAll then advances each component once a frame. A glow ramps up, falls to a settled level,
 * pulses there, and fades out when no longer requested. The components share one highlight colour
 * in the graphics state, so when several glow, the last to think sets it.
 */
#include "game/components/ObjectiveManager.h"

#include "game/schemas/CampaignSchema.h"

#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

ObjectiveManager* gpObjectiveManager = nullptr;

const ObjectiveAttribTags& GetObjectiveAttribTags()
{
    static const ObjectiveAttribTags tags{NameCrc("objective_trackable"), NameCrc("objective_hidden_from_map"),
                                          NameCrc("objective_highlight"), NameCrc("objective_marker_kind")};
    return tags;
}

namespace {

ModelInstance* ModelInstanceOf(const Ren* ren)
{
    return ren && ren->display ? ren->display->GetModelInstance() : nullptr;
}

uint32_t SetIf(uint32_t flags, uint32_t bit, bool on) { return on ? flags | bit : flags & ~bit; }

} // namespace

void ObjectiveComp::Init()
{
    const ObjectiveAttribTags& tags = GetObjectiveAttribTags();
    // Bits outside kClearedAtInit and those set below survive, so Init can be run again on an
    // existing component.
    flags &= ~kClearedAtInit;
    flags = SetIf(flags, kTrackable, RenAttribGetBoolean(renID, tags.trackable));
    flags = SetIf(flags, kHiddenFromMap, RenAttribGetBoolean(renID, tags.hiddenFromMap));
    flags = SetIf(flags, kHighlightRequested, RenAttribGetBoolean(renID, tags.highlight));
    // With the showing bit off, a requested highlight starts again from zero on the next Think.
    flags &= ~kHighlightShowing;
    markerKind = RenAttribGetInt(renID, tags.markerKind);
    // Copied once: later changes of the preferences leave this marker alone.
    const PlenkPrefsDef* prefs = GetGamePrefs();
    rampInTime = prefs->mfRampInTime;
    peakIntensity = prefs->mfPeakIntensity;
    rampDownEnd = prefs->mfRampDownTime;
    settleIntensity = prefs->mfTargetIntensity;
    pulseRate = prefs->mfPulseRate;
    pulseMagnitude = prefs->mfPulseIntensityMag;
}

void ObjectiveComp::Think(float dt)
{
    GfxState* gfx = GetGfxState();
    if (flags & kHighlightRequested) {
        // Runs once per highlight. If the request returns during a fade, the bit is still set, so
        // the glow carries on from its current intensity and elapsed time.
        if (!(flags & kHighlightShowing)) {
            flags |= kHighlightShowing;
            intensity = pulseTime = elapsed = 0.0f;
            ModelInstance* instance = ModelInstanceOf(entity);
            // listed is set only when the add succeeded, so Unlist never removes an instance this
            // component did not add.
            if (instance && gfx && gfx->AddModelInstance(instance))
                listed = instance;
        }
        // The ramp's small constants are per frame, not per second: with a
        // ramp-in of 0.5 s and a peak of 1 the glow climbs dt + 0.0003 a frame.
        const float e = elapsed;
        // elapsed is never negative, so this branch implies rampInTime is above zero and the
        // division is valid; the next branch guarantees the same for its own divisor.
        if (e < rampInTime) {
            intensity = std::min(std::max(intensity + peakIntensity * dt + 0.0001f / rampInTime + 0.0001f, 0.0f),
                                 peakIntensity);
        } else if (e < rampDownEnd) {
            // rampDownEnd counts from the start of the highlight: with 0.5 and 1.5 the fall lasts
            // one second. From a peak of 1 to a settled 0.4, it loses 0.6 * dt + 0.0002 a frame.
            const float fall =
                (peakIntensity - settleIntensity) * dt + 0.0001f / (rampDownEnd - rampInTime) + 0.0001f;
            intensity = std::min(std::max(intensity - fall, settleIntensity), peakIntensity);
        } else {
            pulseTime += dt;
            // pulseRate is in radians per second. A settled level of 0.4 with a magnitude of 0.2
            // swings between 0.2 and 0.6.
            intensity = std::min(std::max(std::sin(pulseTime * pulseRate) * pulseMagnitude + settleIntensity, 0.0f),
                                 peakIntensity);
        }
        elapsed += dt;
    } else if (flags & kHighlightShowing) {
        // A full intensity of 1 fades in about a sixth of a second. The bit is cleared once the
        // value drops below zero, so a negative colour is never written.
        intensity -= 6.0f * dt;
        if (intensity < 0.0f) {
            flags &= ~kHighlightShowing;
            Unlist();
        }
    }
    if ((flags & kHighlightShowing) && gfx) {
        const DefSchemaVector& colour = GetGamePrefs()->mTargetingLightColor;
        gfx->highlightColour = VintraMath::Vec4(colour.x * intensity, colour.y * intensity, colour.z * intensity,
                                                colour.w * intensity);
    }
}

void ObjectiveComp::Unlist()
{
    if (GfxState* gfx = GetGfxState(); gfx && listed)
        gfx->RemoveModelInstance(listed);
    listed = nullptr;
}

ObjectiveManager::ObjectiveManager() = default;

ObjectiveManager::~ObjectiveManager()
{
    for (ObjectiveComp* comp : mComps) {
        comp->Unlist();
        delete comp;
    }
}

void ObjectiveManager::ThinkAll()
{
    const float dt = gEngineFrameTime;
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->Think(dt);
}

ObjectiveComp* ObjectiveManager::CreateObjectiveComp(RenID ren)
{
    Ren* slot = RenGetRecord(ren);
    if (!slot)
        return nullptr;
    // An entity has at most one component; asking again returns the existing one unchanged.
    if (ObjectiveComp* comp = mComps.find(ren))
        return comp;
    auto* comp = new ObjectiveComp(slot, ren);
    mComps.insert(comp);
    return comp;
}

ObjectiveComp* ObjectiveManager::InitObjectiveComp(RenID ren)
{
    ObjectiveComp* comp = mComps.find(ren);
    if (comp)
        comp->Init();
    return comp;
}

// An existing component is initialised again, and an entity without a record gives null, since the
// lookup then finds nothing.
ObjectiveComp* ObjectiveManager::CreateAndInitObjectiveComp(RenID ren)
{
    CreateObjectiveComp(ren);
    return InitObjectiveComp(ren);
}

void ObjectiveManager::DestroyComp(RenID ren)
{
    if (ObjectiveComp* comp = mComps.find(ren)) {
        // Taken out of the list before deletion, so ThinkAll and the radius search cannot meet a
        // freed component.
        mComps.erase(comp);
        comp->Unlist();
        delete comp;
    }
}

int ObjectiveManager::GetObjectivesInRadius(const VintraMath::Vec4& centre, float radius,
                                            CompsInRadius<ObjectiveComp>& result, int maximum) const
{
    return GetAllInRadiusLocal(SortedCompBegin(mComps), SortedCompEnd(mComps), centre, radius, result, maximum);
}

} // namespace Morvek
