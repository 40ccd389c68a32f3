#include "animation/gamelayer/AttachmentManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"

#include <algorithm>
#include <iterator>

namespace Morvek {

AttachmentManager* gpAttachmentManager = nullptr;

AttachmentManager::AttachmentManager() = default;
AttachmentManager::~AttachmentManager() = default;

void AttachmentManager::ReactAll() {}

void AttachmentManager::DestroyComp(RenID ren)
{
    mLinks.erase(ren);
    for (auto it = mLinks.begin(); it != mLinks.end();)
        it = it->second.parent == ren ? mLinks.erase(it) : std::next(it);
}

void AttachmentManager::DestroyAllComps()
{
    mLinks.clear();
}

void AttachmentManager::AttachRen(RenID parent, RenID child)
{
    if (parent != kNoRen && child != kNoRen && parent != child)
        mLinks[child] = Link{parent, 0};
}

void AttachmentManager::AttachToBonePoint(RenID parent, uint32_t pointCrc, uint32_t, const VintraMath::Vec4&,
                                          const VintraMath::Vec4&, RenID child)
{
    if (parent != kNoRen && child != kNoRen && parent != child)
        mLinks[child] = Link{parent, pointCrc};
}

void AttachmentManager::AttachToWorldPoint(RenID parent, uint32_t pointCrc, uint32_t, const VintraMath::Mat44&, RenID child)
{
    // The point is made where the child is, so the child keeps its place.
    if (parent != kNoRen && child != kNoRen && parent != child)
        mLinks[child] = Link{parent, pointCrc};
}

void AttachmentManager::PropagateSectorToAttached(RenID root)
{
    for (const auto& [child, link] : mLinks) {
        if (link.parent != root)
            continue;
        if (Ren* ren = RenGetRecord(child); ren && ren->location)
            ren->location->InheritSectors(root);
        PropagateSectorToAttached(child);
    }
}

RenID AttachmentManager::GetParent(RenID child) const
{
    const auto it = mLinks.find(child);
    return it != mLinks.end() ? it->second.parent : kNoRen;
}

uint32_t AttachmentManager::GetAttachPoint(RenID child) const
{
    const auto it = mLinks.find(child);
    return it != mLinks.end() ? it->second.point : 0;
}

std::vector<RenID> AttachmentManager::AttachmentRoots() const
{
    std::vector<RenID> roots;
    for (const auto& [child, link] : mLinks)
        if (mLinks.find(link.parent) == mLinks.end() &&
            (roots.empty() || std::find(roots.begin(), roots.end(), link.parent) == roots.end()))
            roots.push_back(link.parent);
    return roots;
}

} // namespace Morvek
