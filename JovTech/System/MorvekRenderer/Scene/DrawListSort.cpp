#include "JovTech/System/MorvekRenderer/Scene/DrawListSort.h"

#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"

#include <algorithm>
#include <cmath>

namespace Morvek::DrawListSort {

namespace {

struct SortCamera {
    float depthAxis[4] = {0.0f, 0.0f, 1.0f, 0.0f};   // third column of the world-to-view matrix
    float position[3] = {0.0f, 0.0f, 0.0f};
};

SortCamera gCamera;
bool gSweepEnabled = false;

constexpr float kDegenerateAxisSqr = 1.1920929e-07f;
constexpr uint32_t kMaxSweepEvents = 2 * kMaxSweepRecords;

// The values the list orders compare, worked out once per header.
struct SortValues {
    float bias;
    uint32_t decal;
    float depth;
    uint32_t serial;
    RenderItemHeader* header;
};

// Lists the frame renderer sorts are at most this long; longer ranges are
// compared header by header instead.
constexpr uint32_t kValueSlots = kDrawListSlots;
SortValues gValues[kValueSlots];

SortValues ValuesOf(RenderItemHeader* h)
{
    return SortValues{h->sortBias, (h->flags & kListDecal) ? 1u : 0u, Depth(h->WorldCentre()),
                      h->renderItem ? h->renderItem->serial : 0u, h};
}

bool SceneBefore(const SortValues& a, const SortValues& b)
{
    if (a.decal != b.decal)
        return a.decal > b.decal;
    return a.depth < b.depth;
}

bool LayeredBefore(const SortValues& a, const SortValues& b)
{
    if (a.bias != b.bias)
        return a.bias > b.bias;
    return SceneBefore(a, b);
}

bool CreationBefore(const SortValues& a, const SortValues& b)
{
    return a.serial < b.serial;
}

template <class Before>
void SortBy(RenderItemHeader** first, RenderItemHeader** last, Before before)
{
    const size_t n = size_t(last - first);
    if (n <= kValueSlots) {
        for (size_t i = 0; i < n; ++i)
            gValues[i] = ValuesOf(first[i]);
        std::sort(gValues, gValues + n, before);
        for (size_t i = 0; i < n; ++i)
            first[i] = gValues[i].header;
    } else {
        std::sort(first, last, [&](RenderItemHeader* a, RenderItemHeader* b) { return before(ValuesOf(a), ValuesOf(b)); });
    }
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float PlaneDistance(const SweepRecord& r)
{
    const float toCamera[3] = {gCamera.position[0] - r.centre.x, gCamera.position[1] - r.centre.y,
                               gCamera.position[2] - r.centre.z};
    return Dot3(toCamera, &r.normal.x);
}

// Orders records whose depth ranges overlap: by end of range, and within a
// group of overlapping ranges by the camera's side of each record's plane,
// the group's closer staying last.
void OverlapSweep(SweepRecord* records, uint32_t count)
{
    SweepInfoUI events[kMaxSweepEvents];
    uint32_t eventCount = 0;
    for (uint32_t i = 0; i < count && eventCount + 2 <= kMaxSweepEvents; ++i) {
        events[eventCount++] = SweepInfoUI{records[i].nearDepth, i, +1};
        events[eventCount++] = SweepInfoUI{records[i].farDepth, i, -1};
    }
    std::sort(events, events + eventCount, SweepSelector());

    uint32_t endOrder[kMaxSweepRecords];
    uint32_t ended = 0;
    int32_t open = 0;
    for (uint32_t e = 0; e < eventCount; ++e) {
        open += events[e].delta;
        if (events[e].delta < 0 && ended < kMaxSweepRecords) {
            records[events[e].index].groupMark = open == 0 ? 1u : 0u;
            endOrder[ended++] = events[e].index;
        }
    }

    SweepRecord sorted[kMaxSweepRecords];
    for (uint32_t k = 0; k < ended; ++k)
        sorted[k] = records[endOrder[k]];
    std::copy(sorted, sorted + ended, records);

    uint32_t groupStart = 0;
    for (uint32_t j = 0; j < ended; ++j) {
        if (!records[j].groupMark)
            continue;
        if (j - groupStart >= 2) {
            std::sort(records + groupStart, records + j,
                      [](const SweepRecord& a, const SweepRecord& b) { return PlaneDistance(a) < PlaneDistance(b); });
        }
        groupStart = j + 1;
    }
}

void SweepSort(RenderItemHeader** first, RenderItemHeader** last)
{
    const uint32_t count = uint32_t(std::min<size_t>(size_t(last - first), kMaxSweepRecords));
    SweepRecord records[kMaxSweepRecords];
    for (uint32_t i = 0; i < count; ++i)
        records[i] = MakeSweepRecord(first[i]);
    std::sort(records, records + count, [](const SweepRecord& a, const SweepRecord& b) { return a.bias > b.bias; });

    uint32_t runStart = 0;
    while (runStart < count) {
        uint32_t runEnd = runStart + 1;
        while (runEnd < count && records[runEnd].bias == records[runStart].bias)
            ++runEnd;
        if (runEnd - runStart >= 2) {
            SweepRecord* begin = records + runStart;
            SweepRecord* end = records + runEnd;
            SweepRecord* firstPlain = std::partition(begin, end, [](const SweepRecord& r) { return r.huge != 0; });
            std::sort(begin, firstPlain, [](const SweepRecord& a, const SweepRecord& b) { return a.nearDepth < b.nearDepth; });
            if (firstPlain != end)
                OverlapSweep(firstPlain, uint32_t(end - firstPlain));
        }
        runStart = runEnd;
    }
    for (uint32_t i = 0; i < count; ++i)
        first[i] = records[i].header;
}

} // namespace

float Depth(const VintraMath::Vec4& p)
{
    return p.x * gCamera.depthAxis[0] + p.y * gCamera.depthAxis[1] + p.z * gCamera.depthAxis[2] + gCamera.depthAxis[3];
}

SweepRecord MakeSweepRecord(RenderItemHeader* header)
{
    const auto& m = header->world.m;
    const float h[3] = {header->halfExtents.x, header->halfExtents.y, header->halfExtents.z};
    float extent[3][3];
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 3; ++k)
            extent[a][k] = h[a] * m[a][k];
    float diagonal[3];
    for (int k = 0; k < 3; ++k)
        diagonal[k] = extent[0][k] + extent[1][k] + extent[2][k];

    SweepRecord r{};
    r.centre = header->WorldCentre();
    const float* axis = gCamera.depthAxis;
    const float spread = std::fabs(Dot3(extent[0], axis)) + std::fabs(Dot3(extent[1], axis)) + std::fabs(Dot3(extent[2], axis));
    const float depth = Depth(r.centre);
    r.farDepth = depth + spread;
    r.nearDepth = depth - spread;
    r.bias = header->sortBias;
    r.huge = Dot3(diagonal, diagonal) > kHugeHalfDiagonalSqr ? 1u : 0u;
    const float lengthSqr = Dot3(m[2], m[2]);
    if (lengthSqr > kDegenerateAxisSqr) {
        const float inv = 1.0f / std::sqrt(lengthSqr);
        r.normal = VintraMath::Vec4(m[2][0] * inv, m[2][1] * inv, m[2][2] * inv, 0.0f);
    } else {
        r.normal = VintraMath::Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    }
    r.header = header;
    return r;
}

void Sort(RenderItemHeader** first, RenderItemHeader** last, int kind)
{
    if (!first || last - first < 2)
        return;
    switch (kind) {
    case kScene: SortBy(first, last, SceneBefore); break;
    case kCreation: SortBy(first, last, CreationBefore); break;
    case kLayered: SortBy(first, last, LayeredBefore); break;
    case kSweep:
        if (gSweepEnabled)
            SweepSort(first, last);
        else
            SortBy(first, last, LayeredBefore);
        break;
    default: break;
    }
}

void SetSortCamera(const VintraMath::Mat44& worldToView, const VintraMath::Mat44& cameraToWorld)
{
    for (int r = 0; r < 4; ++r)
        gCamera.depthAxis[r] = worldToView.m[r][2];
    for (int k = 0; k < 3; ++k)
        gCamera.position[k] = cameraToWorld.m[3][k];
}

void SetSweepEnabled(bool enabled)
{
    gSweepEnabled = enabled;
}

bool IsSweepEnabled()
{
    return gSweepEnabled;
}

} // namespace Morvek::DrawListSort
