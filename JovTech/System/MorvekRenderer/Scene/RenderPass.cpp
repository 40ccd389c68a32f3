/*
 * Creates passes with their starting settings and registers them under names. Registration keeps
 * two structures in step: the binder, which owns the passes, and a short array of plain pointers
 * that gives the drawing order. A pass being replaced therefore has to leave the array before the
 * binder destroys it.
 */
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <algorithm>

namespace Morvek {

void* RenderPass::operator new(size_t size)
{
    return jov_alloc(16, size, jov::kCategoryCurrentHeapA, "RenderPass", __FILE__, __LINE__);
}

void RenderPass::operator delete(void* p) { jov_free(p); }

RenderPass::RenderPass()
{
    // Most passes have one or two sub-passes and inputs; the vectors free
    // themselves should a reservation throw.
    subPasses.reserve(2);
    inputs.reserve(2);
    SetDefaults();
}

void RenderPass::SetDefaults()
{
    renderItem = nullptr;
    passKind = 0;
    faceMode = 0;
    settingsWord = 0;
    enabled = true;
    lastFace = false;
    settingsByte = false;
    clearVector = VintraMath::Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    // -1 marks two of the six words, so a plain zero fill would not give the same state.
    const int32_t settingValues[6] = {0, 0, 0, -1, 0, -1};
    std::copy(settingValues, settingValues + 6, settings);
    settingsFlag = false;
    width = -1;
    height = -1;
    settingsLast = 0;
    depthBuffer = nullptr;
    lastWord = 0;
    // Reserving only raises capacity, so calling this on a filled pass keeps its inputs and
    // sub-passes.
    inputs.reserve(4);
    subPasses.reserve(3);
}

void RenderPassManager::AddPass(const char* passName, RenderPass* pass, bool notTopLevel)
{
    // Looked up before AddBinding, while the old pointer is still valid to compare.
    RenderPass* const old = m_passes.LookupBinding(passName);
    if (old != nullptr && old != pass) {
        // The binder destroys the pass it replaces, which must not stay in the drawing order.
        RenderPass** const end = std::remove(m_topLevel, m_topLevel + m_topLevelCount, old);
        // With A, B, C listed and B replaced, A and C stay in order, the third slot becomes null
        // and the count drops to 2. The new pass then goes to the end, not into B's place.
        std::fill(end, m_topLevel + m_topLevelCount, nullptr);
        m_topLevelCount = int(end - m_topLevel);
    }
    // When the list is full the pass is still bound by name but gets no place in the drawing
    // order.
    if (!notTopLevel && m_topLevelCount < kMaxTopLevel)
        m_topLevel[m_topLevelCount++] = pass;
    m_passes.AddBinding(passName ? passName : "", pass);
}

uint32_t RenderPassManager::DrawListBits() const
{
    uint32_t bits = 0;
    m_passes.ForEach([&bits](const RenderPass* pass) {
        for (const RenderPass::SubPass& sub : pass->subPasses)
            bits |= sub.drawListBits;
    });
    return bits;
}

} // namespace Morvek
