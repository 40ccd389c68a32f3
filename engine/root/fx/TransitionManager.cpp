/*
 * Keeps, per layer, parameter addresses with their base values and the transitioners that write
 * over some of them. Records are added until Clear, and Update then restores undriven parameters
 * before it applies and advances the transitioners. Layers share nothing but the one manager, and
 * each has its own counts and last position.
 */
#include "engine/root/fx/TransitionManager.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <cmath>

namespace Morvek::fx {

TransitionManager* gpTransitionManager = nullptr;

TransitionManager* TransitionManager::Create()
{
    if (!gpTransitionManager)
        gpTransitionManager = new TransitionManager;
    return gpTransitionManager;
}

bool TransitionManager::AddBaseValue(int layer, void* address, int kind, const VintraMath::V4& value)
{
    if (!ValidLayer(layer) || m_baseCounts[layer] >= kMaxEntries)
        return false;
    // The address is kept, not the parameter, and Update writes through it, so it must stay valid
    // until Clear.
    m_bases[layer][m_baseCounts[layer]++] = BaseValue{address, kind, value};
    return true;
}

bool TransitionManager::AddTransitioner(int layer, const Transitioner& transitioner)
{
    if (!ValidLayer(layer) || m_transitionerCounts[layer] >= kMaxEntries)
        return false;
    m_transitioners[layer][m_transitionerCounts[layer]++] = transitioner;
    return true;
}

const Transitioner* TransitionManager::GetTransitioner(int layer, int index) const
{
    if (!ValidLayer(layer) || index < 0 || index >= m_transitionerCounts[layer])
        return nullptr;
    // Points into the layer's own array: a removal in Update can put another record in this slot.
    return &m_transitioners[layer][index];
}

void TransitionManager::Clear()
{
    // Only the counts drop to zero; parameters keep the values last written to them.
    for (int layer = 0; layer < kLayers; ++layer)
        m_baseCounts[layer] = m_transitionerCounts[layer] = 0;
}

void TransitionManager::Update(float step, const VintraMath::V4& position, int layer)
{
    if (gpMorvekGfx && !gpMorvekGfx->environmentTransitions)
        return;
    if (!ValidLayer(layer))
        return;
    Transitioner* const transitioners = m_transitioners[layer];
    int& count = m_transitionerCounts[layer];

    // Parameters that no transitioner drives go back to their base values.
    for (int b = 0; b < m_baseCounts[layer]; ++b) {
        const BaseValue& base = m_bases[layer][b];
        bool driven = false;
        // Tested before any removal below, so a parameter whose transitioner ends in this call
        // gets its base value back in the next one.
        for (int t = 0; t < count && !driven; ++t)
            driven = transitioners[t].Target() == base.address;
        if (driven || !base.address)
            continue;
        if (base.kind == Transitioner::kFloat)
            *static_cast<float*>(base.address) = base.value[0];
        else if (base.kind == Transitioner::kVector)
            *static_cast<VintraMath::V4*>(base.address) = base.value;
    }

    const VintraMath::V4 moved = VintraMath::V4Sub(m_lastPositions[layer], position);
    const float squared = VintraMath::V4Dot3(moved, moved);
    // Stays 0 for a NaN square too, as the comparison fails.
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
            // Holds a kept transitioner at its end: with duration 1 and step 0.4, elapsed runs 0,
            // 0.4, 0.8, 1.2, then is cut to 1 before Apply.
            transitioner.elapsed = transitioner.duration;
        }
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
