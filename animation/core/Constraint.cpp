#include "animation/core/Constraint.h"

#include "animation/core/BlockEvent.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

namespace Morvek::Animation {

PlantConstraint::PlantConstraint(const Def::DefAdopt& adopt) : Constraint(adopt)
{
    // The word belongs to the runtime: whatever a stored block holds there
    // (a folded image, a file's bytes) is not a joint array of this object.
    if (mDefBlock)
        PlantBlock()->mJoints = nullptr;
}

PlantConstraint::PlantConstraint(const char* typeName) : Constraint(typeName)
{
    if (DefRAnimPlantConstraint* d = PlantBlock()) {
        d->mJoints = nullptr;
        d->mRootBone = int32_t(NameCrc("root[0]"));
    }
}

bool PlantConstraint::SetWindowEvents(BlockEvent* begin, BlockEvent* end)
{
    const bool pair = begin && end && begin->WindowType() == kWindowBegin && end->WindowType() == kWindowEnd &&
                      begin->GetPair() == end && end->GetPair() == begin;
    SetSinglePtr("mBeginEvent", pair ? begin : static_cast<BlockEvent*>(nullptr));
    SetSinglePtr("mEndEvent", pair ? end : static_cast<BlockEvent*>(nullptr));
    return pair;
}

namespace {
BlockEvent* SingleEvent(Def::DefBlockArrayItem const* items, uint32_t count)
{
    return count == 1 && items && items[0].mBlock ? static_cast<BlockEvent*>(Def::DefBlockObject(items[0].mBlock)) : nullptr;
}
} // namespace

BlockEvent* PlantConstraint::GetBeginEvent() const { return SingleEvent(PlantBlock()->mBeginEvent, PlantBlock()->mBeginEventCount); }
BlockEvent* PlantConstraint::GetEndEvent() const { return SingleEvent(PlantBlock()->mEndEvent, PlantBlock()->mEndEventCount); }

void PlantConstraint::SetBoneOffset(float x, float y, float z)
{
    PlantBlock()->mBoneOffset.x = x;
    PlantBlock()->mBoneOffset.y = y;
    PlantBlock()->mBoneOffset.z = z;
}

void PlantConstraint::SetPositions(const float* positions, const float* orientations, const void* const* clips, int count)
{
    const int n = count > 0 ? count : 0;
    Def::BlockHandle h{mDefType, mDefBlock};
    Def::FieldHandle pos = h.find("mPositions");
    pos.setArray(nullptr, 0);
    Def::FieldHandle orient = h.find("mOrientations");
    orient.setArray(nullptr, 0);
    for (int i = 0; positions && i < n; ++i) {
        pos.add();
        DefSchemaVector& v = PlantBlock()->mPositions[i];
        v.x = positions[3 * i];
        v.y = positions[3 * i + 1];
        v.z = positions[3 * i + 2];
    }
    for (int i = 0; orientations && i < n; ++i) {
        orient.add();
        DefRAnimVec4& q = PlantBlock()->mOrientations[i];
        q.x = orientations[4 * i];
        q.y = orientations[4 * i + 1];
        q.z = orientations[4 * i + 2];
        q.w = orientations[4 * i + 3];
    }
    mAnimations.assign(clips, clips ? clips + n : clips);
}

} // namespace Morvek::Animation
