/*
 * Binds passes by the CRC of their names and owns them: a pass is deleted when another replaces
 * it, or with the manager. The top-level list borrows the same pointers and keeps them in the
 * order they were added.
 */
#include "JovTech/System/MorvekRenderer/RenderPass.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>

namespace Morvek {

RenderPassManager::~RenderPassManager()
{
    for (auto& entry : m_passes)
        delete entry.second;
}

void RenderPassManager::AddPass(const char* passName, RenderPass* pass, bool notTopLevel)
{
    auto [it, added] = m_passes.emplace(NameCrc(passName), pass);
    if (!added && it->second != pass) {
        // A destroyed pass must not stay in the drawing order.
        RenderPass* const old = it->second;
        // Closes the gap without reordering: {A, old, B} becomes {A, B} and the count drops to 2.
        RenderPass** const end = std::remove(m_topLevel, m_topLevel + m_topLevelCount, old);
        std::fill(end, m_topLevel + m_topLevelCount, nullptr);
        m_topLevelCount = int(end - m_topLevel);
        delete old;
        it->second = pass;
    }
    if (!notTopLevel && m_topLevelCount < kMaxTopLevel)
        m_topLevel[m_topLevelCount++] = pass;
}

RenderPass* RenderPassManager::FindPass(const char* passName) const
{
    auto it = m_passes.find(NameCrc(passName));
    return it == m_passes.end() ? nullptr : it->second;
}

} // namespace Morvek
