// Delivery of trigger-volume enter and exit events: the volume task's
// results, and the crossings of plane volumes, which the task does not test.
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "engine/entity/LocationComp.h"

#include <algorithm>
#include <vector>

namespace Morvek {

namespace {

VolumeEventHooks gHooks;

bool Entered(const VolumeEnterExitRecord* results, uint32_t count, RenID volumeOwner)
{
    for (uint32_t i = 0; i < count; ++i)
        if (results[i].enter && results[i].volumeOwner == volumeOwner)
            return true;
    return false;
}

// The volumes the entity has been told it is inside: its list without the
// enters still to deliver, with the exits still to deliver.
void RewindToDelivered(GameCompVolumeHeader& record, const VolumeEnterExitRecord* pending, uint32_t count)
{
    RenID told[kVolumeHeaderSlots] = {};
    int n = 0;
    for (const RenID volume : record.volumes)
        if (volume != 0 && !Entered(pending, count, volume))
            told[n++] = volume;
    for (uint32_t i = 0; i < count && n < kVolumeHeaderSlots; ++i)
        if (!pending[i].enter && std::find(told, told + n, pending[i].volumeOwner) == told + n)
            told[n++] = pending[i].volumeOwner;
    std::copy(told, told + kVolumeHeaderSlots, record.volumes);
}

} // namespace

VolumeEventHooks& GetVolumeEventHooks() { return gHooks; }
void ResetVolumeEventHooks() { gHooks = VolumeEventHooks{}; }

void VolumeManager::UpdateAll()
{
    if (!mTaskHeader || !gHooks.findGameComp)
        return;
    const VolumeEnterExitRecord* results = mTaskHeader->results;
    const uint32_t count = std::min(mTaskHeader->resultCount, kVolumeTaskResults);
    for (uint32_t i = 0; i < count; ++i) {
        const VolumeEnterExitRecord& result = results[i];
        GameCompVolumeHeader* record = nullptr;
        bool dead = false;
        if (!gHooks.findGameComp(result.entity, &record, &dead))
            continue;
        if (!dead) {
            const auto event = result.enter ? gHooks.enter : gHooks.exit;
            if (event)
                event(result.entity, result.volumeOwner);
            continue;
        }
        // A dead entity leaves every volume it was told it entered, once; the
        // rest of its results this frame are not delivered.
        uint32_t end = i;
        while (end < count && results[end].entity == result.entity)
            ++end;
        if (record)
            RewindToDelivered(*record, results + i, end - i);
        if (gHooks.exitAll)
            gHooks.exitAll(result.entity);
        i = end - 1;
    }
}

void VolumeManager::ProcessRenVolumeEvents(RenID entity, int mode)
{
    const Ren* ren = RenGetRecord(entity);
    const LocationComp* location = RenGetLocationComp(ren);
    GameCompVolumeHeader* record = nullptr;
    bool dead = false;
    if (!location || !gHooks.findGameComp || !gHooks.findGameComp(entity, &record, &dead) || !record ||
        record->mask < 0)
        return;
    const VintraMath::Vec4 current = location->Position();
    const VintraMath::Vec4 previous = location->prevPosition;
    const uint16_t mask = uint16_t(record->mask);

    // The events may change the plane list: the volumes are chosen first.
    struct Crossing {
        RenID volume;
        int direction;
    };
    std::vector<Crossing> crossings;
    if (mode == 1) {
        const VolumeComp* nearest = nullptr;
        float nearestWeight = 0.0f;
        for (const VolumeComp* v : mPlaneVolumes.vector()) {
            if ((v->groupMask & mask) == 0 || !v->IsEnabled())
                continue;
            const float distance = VolumeComp::DistanceToPoint(v, current);
            const float weight = (v->flags & kVolumeFlagPaired) ? distance : 3.0f * distance;
            if (!nearest || weight < nearestWeight)
                nearest = v, nearestWeight = weight;
        }
        if (nearest)
            crossings.push_back({nearest->renID, 1});
    } else {
        for (const VolumeComp* v : mPlaneVolumes.vector()) {
            int direction = 0;
            if (VolumeComp::TestPlaneCrossing(v, previous, current, direction, mask))
                crossings.push_back({v->renID, direction});
        }
    }
    for (const Crossing& c : crossings) {
        const auto event = c.direction > 0 ? gHooks.enter : gHooks.exit;
        if (event)
            event(entity, c.volume);
    }
}

} // namespace Morvek
