// Morvek::RenderPass and Morvek::RenderPassManager: the passes a view draws
// and the per-view registry that finds them by name and keeps the ordered
// list of top-level passes.
#pragma once

#include "JovTech/Core/LibJOV/FixedSizeString.h"

#include <cstdint>
#include <map>

namespace Morvek {

class RenderPass {
public:
    RenderPass() = default;
    virtual ~RenderPass() = default;

    FixedSizeString<128u> name;
};

class RenderPassManager {
public:
    static constexpr int kMaxTopLevel = 8;

    RenderPassManager() = default;
    ~RenderPassManager();                    // destroys every bound pass
    RenderPassManager(const RenderPassManager&) = delete;
    RenderPassManager& operator=(const RenderPassManager&) = delete;

    // Binds the pass under the name's CRC, destroying another pass bound
    // there (which also leaves the top-level list); unless notTopLevel,
    // appends it to the top-level list while that has room.
    void AddPass(const char* passName, RenderPass* pass, bool notTopLevel);
    RenderPass* FindPass(const char* passName) const;   // null when none is bound under the name
    int GetTopLevelCount() const { return m_topLevelCount; }
    RenderPass* GetTopLevel(int i) const { return i >= 0 && i < m_topLevelCount ? m_topLevel[i] : nullptr; }

private:
    uint32_t m_word = 0;
    std::map<uint32_t, RenderPass*> m_passes;
    RenderPass* m_topLevel[kMaxTopLevel] = {};
    int m_topLevelCount = 0;
};

} // namespace Morvek
