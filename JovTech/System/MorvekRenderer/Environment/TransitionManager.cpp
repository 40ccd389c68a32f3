/*
 * Keeps, per layer, a list of base values and a list of ramps, both keyed by the target's address,
 * and writes the results through those addresses. Values come in through SetBaseValue, ramps
 * through StartTransition, which first tries to record a base value to return to. Update then does
 * a layer's frame: base values for the targets that no ramp drives, then the ramps, written and
 * moved on. Since pointers are stored, a target must outlive its entries. The lists are fixed
 * arrays with counts, and entries beyond a count are stale.
 */
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"


#include <cmath>

namespace Morvek::fx {

TransitionManager* gpTransitionManager = nullptr;

namespace {

// Base values dropped per kind (float, vector).
int gDroppedBaseValues[2] = {0, 0};

// A float travels in the first component with zeros behind it, so one V4 serves both kinds; a
// vector target is read as four floats.
VintraMath::V4 ReadTarget(const Transitioner& ramp)
{
    if (ramp.kind == Transitioner::kFloat)
        return ramp.floatTarget ? VintraMath::V4(*ramp.floatTarget, 0, 0, 0) : VintraMath::V4(0, 0, 0, 0);
    return ramp.vectorTarget ? VintraMath::V4LoadUA(reinterpret_cast<const float*>(ramp.vectorTarget))
                             : VintraMath::V4(0, 0, 0, 0);
}

} // namespace

TransitionManager* TransitionManager::Create()
{
    if (!gpTransitionManager)
        gpTransitionManager = new TransitionManager;
    return gpTransitionManager;
}

TransitionManager::TransitionManager()
{
    // Update measures distance from here, so a layer's first step is taken from (1, 1, 1).
    for (VintraMath::V4& position : m_lastPositions)
        position = VintraMath::V4(1, 1, 1, 1);
}

void TransitionManager::RecordBaseValue(void* target, int kind, const VintraMath::V4& value, int layer)
{
    if (!ValidLayer(layer) || !target)
        return;
    BaseValue* const bases = m_bases[layer];
    int& count = m_baseCounts[layer];
    for (int i = count - 1; i >= 0; --i) {
        if (bases[i].address != target)
            continue;
        // Writing a vector through an address first given as a float would
        // overwrite the three floats that follow it.
        if (bases[i].kind != kind) {
            // Counted under the kind of the rejected value, not the kind on record.
            ++gDroppedBaseValues[kind];
            return;
        }
        bases[i].value = value;
        return;
    }
    if (count >= kMaxEntries) {
        ++gDroppedBaseValues[kind];
        return;
    }
    bases[count++] = BaseValue{target, kind, value};
}

template <>
void TransitionManager::SetBaseValue<float>(float* target, const float& value, int layer)
{
    RecordBaseValue(target, Transitioner::kFloat, VintraMath::V4(value, 0, 0, 0), layer);
}

template <>
void TransitionManager::SetBaseValue<VintraMath::V4>(VintraMath::V4* target, const VintraMath::V4& value, int layer)
{
    RecordBaseValue(target, Transitioner::kVector, value, layer);
}

int TransitionManager::DroppedBaseValues(int kind)
{
    return kind == Transitioner::kFloat || kind == Transitioner::kVector ? gDroppedBaseValues[kind] : 0;
}

const TransitionManager::BaseValue* TransitionManager::FindBaseValue(const void* target, int layer) const
{
    if (!ValidLayer(layer))
        return nullptr;
    for (int i = m_baseCounts[layer] - 1; i >= 0; --i)
        if (m_bases[layer][i].address == target)
            return &m_bases[layer][i];
    return nullptr;
}

void TransitionManager::CreateBaseValueIfNotAlready(const Transitioner& ramp, int layer)
{
    void* const target = const_cast<void*>(ramp.Target());
    if (!target || !ValidLayer(layer) || FindBaseValue(target, layer))
        return;
    RecordBaseValue(target, ramp.kind, ReadTarget(ramp), layer);
}

void TransitionManager::StartTransition(const Transitioner& ramp, int layer)
{
    if (!ValidLayer(layer) || !ramp.Target())
        return;
    // Has to come before Apply: once the ramp has written, the target's own value is gone and the
    // ramp's would be recorded as the base. If the base list is full the ramp still starts, but
    // has nothing to fall back to when it is removed.
    CreateBaseValueIfNotAlready(ramp, layer);
    ramp.Apply();
    Transitioner* const ramps = m_transitioners[layer];
    int& count = m_transitionerCounts[layer];
    for (int i = 0; i < count; ++i) {
        if (ramps[i].Target() == ramp.Target()) {
            ramps[i] = ramp;
            return;
        }
    }
    if (count < kMaxEntries) {
        ramps[count++] = ramp;
        return;
    }
    // The clamp keeps this last write within the ramp's duration. With the ramp gone, its target
    // takes its base value again, if it has one, when the layer is next applied.
    Transitioner& first = ramps[0];
    if (first.elapsed > first.duration)
        first.elapsed = first.duration;
    first.Apply();
    first = ramp;
}

const Transitioner* TransitionManager::GetTransitioner(int layer, int index) const
{
    if (!ValidLayer(layer) || index < 0 || index >= m_transitionerCounts[layer])
        return nullptr;
    return &m_transitioners[layer][index];
}

float TransitionManager::CurrentValue(const float* target) const
{
    if (!target)
        return 0.0f;
    for (int layer = 0; layer < kLayers; ++layer) {
        for (int i = 0; i < m_transitionerCounts[layer]; ++i) {
            const Transitioner& ramp = m_transitioners[layer][i];
            if (ramp.kind == Transitioner::kFloat && ramp.floatTarget == target) {
                // Elapsed time may stand past the end until the next Update clamps it.
                const float t = ramp.elapsed > ramp.duration ? ramp.duration : ramp.elapsed;
                return ramp.curve.eval(t)[0];
            }
        }
    }
    return *target;
}

void TransitionManager::ClearBaseValues(int layer)
{
    if (ValidLayer(layer))
        m_baseCounts[layer] = 0;
}

void TransitionManager::ApplyBaseValues(int layer)
{
    if (!ValidLayer(layer))
        return;
    const Transitioner* const transitioners = m_transitioners[layer];
    const int count = m_transitionerCounts[layer];
    for (int b = 0; b < m_baseCounts[layer]; ++b) {
        const BaseValue& base = m_bases[layer][b];
        bool driven = false;
        // Only ramps of the same layer hold a base value back; a ramp in another layer does not.
        for (int t = 0; t < count && !driven; ++t)
            driven = transitioners[t].Target() == base.address;
        if (driven || !base.address)
            continue;
        if (base.kind == Transitioner::kFloat)
            *static_cast<float*>(base.address) = base.value[0];
        else if (base.kind == Transitioner::kVector)
            VintraMath::V4StoreUA(static_cast<float*>(base.address), base.value);
    }
}

void TransitionManager::Update(float step, const VintraMath::V4& position, int layer)
{
    // This return also leaves the last position alone, so the first distance after transitions are
    // switched back on covers the movement in between.
    if (GetGfxState() && !GetGfxState()->environmentTransitions)
        return;
    if (!ValidLayer(layer))
        return;
    Transitioner* const transitioners = m_transitioners[layer];
    int& count = m_transitionerCounts[layer];
    ApplyBaseValues(layer);

    const VintraMath::V4 moved = VintraMath::V4Sub(m_lastPositions[layer], position);
    const float squared = VintraMath::V4Dot3(moved, moved);
    const float distance = squared > 0.0f ? std::sqrt(squared) : 0.0f;
    m_lastPositions[layer] = position;

    // Backwards, so that the record moved into a freed slot was handled already.
    for (int t = count - 1; t >= 0; --t) {
        Transitioner& transitioner = transitioners[t];
        if (transitioner.elapsed > transitioner.duration) {
            if (transitioner.removeWhenDone) {
                transitioner = transitioners[--count];
                continue;
            }
            // A kept ramp is clamped here and goes on writing its last value, which also keeps the
            // base value out.
            transitioner.elapsed = transitioner.duration;
        }
        // Written before it is advanced, so the end is written too. With removeWhenDone, a
        // duration of 2 and steps of 1, three updates write times 0, 1 and 2; the third then
        // passes the end and frees the slot, and the base value returns in the fourth.
        transitioner.Apply();
        if (transitioner.advance == Transitioner::kByTime)
            transitioner.elapsed += step;
        else if (transitioner.advance == Transitioner::kByDistance)
            transitioner.elapsed += distance;
        if (transitioner.elapsed > transitioner.duration && transitioner.removeWhenDone)
            transitioner = transitioners[--count];
    }
}

} // namespace Morvek::fx
