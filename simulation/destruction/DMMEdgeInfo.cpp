/*
 * Keeps a ground rectangle and a tet record pointer for each bound edge, found by the edge's
 * address through a one-entry cache that inserting and erasing both empty. Deleting a tet record
 * also deletes its grab body.
 */
#include "simulation/destruction/DMMEdgeInfo.h"

#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <algorithm>

namespace Morvek {

DMMInfoManager gDMMInfoManager;

namespace {

constexpr jov::AllocCategory kTetUserDataCategory = 3;

} // namespace

DMMTetUserData::~DMMTetUserData()
{
    delete grabBody;
    grabBody = nullptr;
}

void* DMMTetUserData::operator new(size_t size)
{
    return jov_alloc(16, size, kTetUserDataCategory, "DMMTetUserData", __FILE__, __LINE__);
}

void DMMTetUserData::operator delete(void* p)
{
    jov_free(p);
}

DMMEdgeInfo::DMMEdgeInfo(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const void* data)
    : userData(static_cast<const DMMTetUserData*>(data))
{
    SetRect(a, b);
}

void DMMEdgeInfo::SetRect(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    // The corners may come in any order: x, z of (5, 2) and (1, 7) give 1, 2, 5, 7.
    rect[0] = std::min(a.x, b.x);
    rect[1] = std::min(a.z, b.z);
    rect[2] = std::max(a.x, b.x);
    rect[3] = std::max(a.z, b.z);
}

DMMEdgeInfo* DMMInfoManager::GetDMMInfo(const Edge* edge)
{
    if (edge && edge == lastEdge)
        return lastInfo;
    ++searches;
    const auto found = infos.find(edge);
    // A miss leaves the cache alone, so asking again searches again.
    if (found == infos.end())
        return nullptr;
    lastEdge = edge;
    lastInfo = &found->second;
    return lastInfo;
}

void DMMInfoManager::InsertDMMInfo(const Edge* edge, const DMMEdgeInfo& info)
{
    lastEdge = nullptr;
    lastInfo = nullptr;
    infos[edge] = info;
}

void DMMInfoManager::EraseDMMInfo(const Edge* edge)
{
    infos.erase(edge);
    // Otherwise lastInfo would point into the erased entry.
    lastEdge = nullptr;
    lastInfo = nullptr;
}

} // namespace Morvek
