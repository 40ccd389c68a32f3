// Morvek::DrawListSort: puts a pass's draw list into drawing order. Depths
// and distances are measured against the sort camera, which follows the
// active view.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <cstdint>

namespace Morvek::DrawListSort {

enum Kind : int {
    kScene = 3,        // decals first, then near to far
    kSweep = 4,        // layered by bias, overlapping depth ranges resolved by plane side (or kLayered when off)
    kCreation = 6,     // allocation serial ascending
    kLayered = 7,      // bias descending, then the scene order
};

constexpr uint32_t kMaxSweepRecords = 1024;
constexpr float kHugeHalfDiagonalSqr = 25000000.0f;

// One header during a sweep ordering.
struct SweepRecord {
    VintraMath::Vec4 normal;           // world z axis normalised; (0, 0, 1) when degenerate
    VintraMath::Vec4 centre;           // world centre, w = 1
    float farDepth;
    float nearDepth;
    float bias;
    uint32_t huge;                     // world half-diagonal longer than 5,000
    uint32_t groupMark;                // set on the record that closes an overlap group
    RenderItemHeader* header;
};

// One sweep event: the start (+1) or end (-1) of a record's depth range.
struct SweepInfoUI {
    float key;
    uint32_t index;
    int32_t delta;
};

// Ends before starts at equal depth.
struct SweepSelector {
    bool operator()(const SweepInfoUI& a, const SweepInfoUI& b) const
    {
        return a.key < b.key || (a.key == b.key && a.delta < b.delta);
    }
};

void Sort(RenderItemHeader** first, RenderItemHeader** last, int kind);  // in place; other kinds leave the range alone
void SetSortCamera(const VintraMath::Mat44& worldToView, const VintraMath::Mat44& cameraToWorld);
void SetSweepEnabled(bool enabled);
bool IsSweepEnabled();
float Depth(const VintraMath::Vec4& worldPoint);                        // along the sort camera's depth axis
SweepRecord MakeSweepRecord(RenderItemHeader* header);

} // namespace Morvek::DrawListSort
