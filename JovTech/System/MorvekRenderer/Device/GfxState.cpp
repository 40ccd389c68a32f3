/*
 * Keeps the registered way to find the current GfxState and the highlight list with its latched
 * copy. Instances are added and removed in the live list, and LatchInstanceList snapshots it for a
 * later reader. GetGfxState answers null until a lookup is installed.
 */
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"

#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"

#include <algorithm>
#include <iterator>

namespace Morvek {

namespace {

GfxState* (*gLookup)() = nullptr;

} // namespace

GfxState::GfxState() : occlusionCulling(OcclusionQueryStore::OcclusionSwitchOn()) {}

GfxState* GetGfxState()
{
    return gLookup ? gLookup() : nullptr;
}

void SetGfxStateLookup(GfxState* (*lookup)())
{
    gLookup = lookup;
}

void GetScreenViewport(int* x, int* y, int* width, int* height)
{
    const GfxState* const gfx = GetGfxState();
    *x = 0;
    *y = 0;
    *width = gfx ? gfx->backBufferWidth : 0;
    *height = gfx ? gfx->backBufferHeight : 0;
}

bool GfxState::AddModelInstance(ModelInstance* instance)
{
    // The full check comes before the duplicate search, so a list of 256 answers false even for an
    // instance it already holds.
    if (!instance || m_highlightCount >= kMaxHighlights)
        return false;
    if (std::find(m_highlights, m_highlights + m_highlightCount, instance) != m_highlights + m_highlightCount)
        return true;
    m_highlights[m_highlightCount++] = instance;
    return true;
}

void GfxState::RemoveModelInstance(ModelInstance* instance)
{
    if (!instance)
        return;
    ModelInstance** const end = m_highlights + m_highlightCount;
    ModelInstance** const it = std::find(m_highlights, end, instance);
    if (it == end)
        return;
    // Order is not kept: removing A from A, B, C leaves C, B. The freed slot is nulled, so entries
    // past the count stay null.
    --m_highlightCount;
    *it = m_highlights[m_highlightCount];
    m_highlights[m_highlightCount] = nullptr;
}

void GfxState::LatchInstanceList()
{
    m_latchedCount = m_highlightCount;
    // Copying all 256 slots also overwrites leftovers of a longer earlier latch with null.
    std::copy(m_highlights, m_highlights + kMaxHighlights, m_latched);
}

void GfxState::ResetInstanceLists()
{
    targetInstance = latchedTargetInstance = nullptr;
    m_highlightCount = m_latchedCount = 0;
    std::fill(std::begin(m_highlights), std::end(m_highlights), nullptr);
    std::fill(std::begin(m_latched), std::end(m_latched), nullptr);
}

} // namespace Morvek
