#include "JovTech/System/Tonvel/PlaneManager.h"

#include <algorithm>

namespace Morvek {

PlaneManager* gpPlaneManager = nullptr;

PlaneManager::PlaneManager() = default;
PlaneManager::~PlaneManager() = default;

void PlaneManager::AddSource(uint32_t volume, uint32_t source)
{
    std::vector<uint32_t>& sources = mSources[volume];
    if (std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

const std::vector<uint32_t>& PlaneManager::SourcesOf(uint32_t volume) const
{
    static const std::vector<uint32_t> kNone;
    const auto it = mSources.find(volume);
    return it == mSources.end() ? kNone : it->second;
}

void PlaneManager::Reset() { mSources.clear(); }

} // namespace Morvek
