// The point of a line segment nearest a given point, in three dimensions
// (points of three floats; a fourth, when present, is neither read nor
// written). The climbable edges use it to find where a character is nearest
// an edge.
#pragma once

namespace Morvek {

// out := the point of segment a-b closest to p. A segment shorter than
// 0.00001 is the point a; a point that does not project inside the segment
// takes the nearer end (b on a tie).
void ClosestPointOnSegment(float* out, float const* a, float const* b, float const* p);
// p projects between the ends: (b − a)·(p − a) ≥ 0 and (a − b)·(p − b) ≥ 0;
// a comparison with a NaN counts as satisfied.
bool SegmentProjectionInside(float const* a, float const* b, float const* p);
// With dir the unit direction a→b and length the segment's length: a, b or
// a + t·dir for t = dir·(p − a), clamped to the segment.
void ProjectOntoSegment(float* out, float const* p, float const* a, float const* b, float const* dir, float length);

} // namespace Morvek
