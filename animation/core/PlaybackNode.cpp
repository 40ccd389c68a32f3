#include "animation/core/PlaybackNode.h"

#include "animation/core/BlockConnection.h"
#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TransitionNodes.h"

#include <algorithm>

namespace Morvek::Animation {

PlaybackNode::PlaybackNode(PlaybackNode** children, int childCount)
    : mChildren(children), mChildCount(children ? childCount : 0)
{
}

void PlaybackNode::Reset()
{
    mState = kReady;
    mPose = nullptr;
}

bool PlaybackNode::Is(AnimTypeInfo const& type) const
{
    if (mTypeIdList == nullptr)
        mTypeIdList = &GetTypeIdList();
    return mTypeIdList->Contains(type.Id());
}

void PlaybackNode::SetChild(int slot, PlaybackNode* node)
{
    if (slot < 0 || slot >= mChildCount)
        return;
    mChildren[slot] = node;
    if (node)
        node->mParent = this;
}

PlaybackNode* PlaybackNode::GetChild(int slot) const
{
    return slot >= 0 && slot < mChildCount ? mChildren[slot] : nullptr;
}

int PlaybackNode::SlotOf(PlaybackNode const* child) const
{
    for (int i = 0; child && i < mChildCount; ++i)
        if (mChildren[i] == child)
            return i;
    return -1;
}

void PlaybackNode::Detach(PlaybackNode* replacement, PlaybackUpdateContext& context)
{
    if (mParent) {
        const int slot = mParent->SlotOf(this);
        if (slot >= 0)
            mParent->SetChild(slot, replacement);
    }
    mParent = nullptr;
    context.DeferDelete(this);
}

namespace {

bool IsAnyOf(PlaybackNode const& node, std::initializer_list<AnimTypeInfo const*> types)
{
    for (AnimTypeInfo const* t : types)
        if (t && node.Is(*t))
            return true;
    return false;
}

// What a walk up the tree meets: the node it came from and its parent.
struct WalkStep {
    PlaybackNode const* from;
    PlaybackNode const* parent;
};

// Calls visit for every (from, parent) pair from the node up to the stop
// node's parent (or the root).
template <class Visit>
void WalkUp(PlaybackNode const* node, PlaybackNode const* stop, Visit visit)
{
    for (PlaybackNode const* from = node; from && from->GetParent(); from = from->GetParent()) {
        visit(WalkStep{from, from->GetParent()});
        if (from == stop)
            break;
    }
}

TransitionNode const* AsTransition(PlaybackNode const* n)
{
    return n && n->Is(AnimTypes::TransitionNode) ? static_cast<TransitionNode const*>(n) : nullptr;
}

FadeNode const* AsFade(PlaybackNode const* n)
{
    return n && n->Is(AnimTypes::FadeNode) ? static_cast<FadeNode const*>(n) : nullptr;
}

bool IsSource(WalkStep const& s) { return s.parent->SlotOf(s.from) == 0; }
bool IsTarget(WalkStep const& s) { return s.parent->SlotOf(s.from) == 1; }

} // namespace

PlaybackNode* PlaybackNode::FindAncestor(std::initializer_list<AnimTypeInfo const*> wanted,
                                         std::initializer_list<AnimTypeInfo const*> const* passThrough) const
{
    for (PlaybackNode* n = mParent; n; n = n->mParent) {
        if (IsAnyOf(*n, wanted))
            return n;
        if (passThrough && !IsAnyOf(*n, *passThrough))
            return nullptr;
    }
    return nullptr;
}

PlaybackNode* PlaybackNode::FindAncestor(AnimTypeInfo const& wanted, AnimTypeInfo const& passThrough) const
{
    const std::initializer_list<AnimTypeInfo const*> pass{&passThrough};
    return FindAncestor({&wanted}, &pass);
}

PlaybackNode* PlaybackNode::FindAncestor(AnimTypeInfo const& wanted) const { return FindAncestor({&wanted}, nullptr); }

PlaybackNode* PlaybackNode::FindOverlayAbove(int side, std::initializer_list<AnimTypeInfo const*> stopTypes) const
{
    PlaybackNode const* from = this;
    for (PlaybackNode* p = mParent; p; from = p, p = p->mParent) {
        if (p->Is(AnimTypes::OverlayNode)) {
            const int slot = p->SlotOf(from);
            if ((side != 0 && side != 1) || slot == side)
                return p;
            continue;
        }
        if (IsAnyOf(*from, stopTypes))
            return nullptr;
    }
    return nullptr;
}

bool PlaybackNode::IsOnActivePath() const
{
    for (PlaybackNode const* from = this; from->mParent; from = from->mParent) {
        const WalkStep s{from, from->mParent};
        if (s.parent->Is(AnimTypes::OverlayNode) && IsTarget(s))
            return false;
        if (TransitionNode const* t = AsTransition(s.parent)) {
            if (t->IsActive() ? IsSource(s) : IsTarget(s))
                return false;
        }
        if (FadeNode const* f = AsFade(s.parent); f && f->IsFadingOut())
            return false;
    }
    return true;
}

bool PlaybackNode::IsUnderActiveTransition(PlaybackNode const* stop) const
{
    bool out = false;
    WalkUp(this, stop, [&](WalkStep const& s) {
        if (TransitionNode const* t = AsTransition(s.parent); t && t->IsActive() && IsSource(s))
            out = true;
        if (FadeNode const* f = AsFade(s.parent); f && f->IsFadingOut())
            out = true;
    });
    return out;
}

bool PlaybackNode::IsUnderIncomingTransition(PlaybackNode const* stop) const
{
    bool in = false;
    WalkUp(this, stop, [&](WalkStep const& s) {
        if (TransitionNode const* t = AsTransition(s.parent); t && t->IsActive() && IsTarget(s))
            in = true;
        if (FadeNode const* f = AsFade(s.parent); f && f->IsFadingIn())
            in = true;
    });
    return in;
}

float PlaybackNode::GetOutgoingWeight(PlaybackNode const* stop) const
{
    float w = 1.0f;
    WalkUp(this, stop, [&](WalkStep const& s) {
        if (TransitionNode const* t = AsTransition(s.parent); t && IsSource(s))
            w *= 1.0f - t->GetBlendWeight();
        if (FadeNode const* f = AsFade(s.parent); f && f->IsFadingOut())
            w *= f->GetWeight();
    });
    return w;
}

float PlaybackNode::GetIncomingWeight(PlaybackNode const* stop) const
{
    float w = 1.0f;
    WalkUp(this, stop, [&](WalkStep const& s) {
        if (TransitionNode const* t = AsTransition(s.parent); t && IsTarget(s))
            w *= t->GetBlendWeight();
        if (FadeNode const* f = AsFade(s.parent); f && f->IsFadingIn())
            w *= f->GetWeight();
    });
    return w;
}

float PlaybackNode::GetOutgoingTimeLeft(PlaybackNode const* stop) const
{
    float left = -1.0f;
    auto take = [&](float t) { left = left < 0.0f ? t : std::min(left, t); };
    WalkUp(this, stop, [&](WalkStep const& s) {
        if (TransitionNode const* t = AsTransition(s.parent); t && IsSource(s))
            take(t->GetTimeRemaining());
        if (FadeNode const* f = AsFade(s.parent); f && f->IsFadingOut())
            take(f->GetDuration() - f->GetElapsed());
    });
    return left;
}

float PlaybackNode::GetIncomingTimeLeft(PlaybackNode const* stop) const
{
    float left = 0.0f;
    WalkUp(this, stop, [&](WalkStep const& s) {
        if (TransitionNode const* t = AsTransition(s.parent); t && IsTarget(s))
            left = std::max(left, t->GetTimeRemaining());
        if (FadeNode const* f = AsFade(s.parent); f && f->IsFadingIn())
            left = std::max(left, f->GetDuration() - f->GetElapsed());
    });
    return left;
}

PlaybackNode* PlaybackNode::GetActiveLeaf()
{
    PlaybackNode* n = this;
    while (n && n->mChildCount > 0) {
        if (n->mChildCount == 1)
            n = n->mChildren[0];
        else if (TransitionNode const* t = AsTransition(n))
            n = n->mChildren[t->IsActive() ? 1 : 0];
        else
            n = n->mChildren[0];   // an overlay: its base
    }
    return n;
}

BlockNode* PlaybackNode::GetActiveBlockNode()
{
    PlaybackNode* leaf = GetActiveLeaf();
    return leaf && leaf->Is(AnimTypes::BlockNode) ? static_cast<BlockNode*>(leaf) : nullptr;
}

BlockNode* PlaybackNode::FindBlockNodeById(int32_t serial, PlaybackNode* root)
{
    for (PlaybackTreeIterator it(root); !it.AtEnd(); it.Next())
        if (it.Current()->Is(AnimTypes::BlockNode)) {
            auto* node = static_cast<BlockNode*>(it.Current());
            if (node->GetController().GetPlayingId() == serial)
                return node;
        }
    return nullptr;
}

BlockNode* PlaybackNode::FindBlockNodeByName(uint32_t choreCrc, uint32_t blockCrc, PlaybackNode* root)
{
    for (PlaybackTreeIterator it(root); !it.AtEnd(); it.Next())
        if (it.Current()->Is(AnimTypes::BlockNode)) {
            auto* node = static_cast<BlockNode*>(it.Current());
            Block const& block = node->GetBlock();
            if (block.GetChoreName() == choreCrc && uint32_t(block.Def()->mNameCrc) == blockCrc)
                return node;
        }
    return nullptr;
}

bool WrapBlockU(float& u, float lo, float hi, bool loopsForever, float period)
{
    if (u >= lo && u <= hi)
        return true;
    if (!loopsForever || !(period > 0.0f))
        return false;   // a period of 0 would never get there
    while (u < lo) {
        u += period;
        if (u > hi)
            return false;
    }
    while (u > hi) {
        u -= period;
        if (u < lo)
            return false;
    }
    return true;
}

namespace {

float CurvePeriod(Block const& block)
{
    const TimewarpCurve* curve = GetBlockCurve(block);
    return curve ? float(curve->GetTable().count - 1) : 0.0f;
}

} // namespace

float PlaybackNode::ComputeConnectedStartTime(BlockNode const& source, BlockNode const& target, float time)
{
    Block const& from = source.GetBlock();
    Block const& to = target.GetBlock();
    DefRAnimBlockConnection* connection = from.GetConnectionTo(to);
    if (connection == nullptr)
        return 0.0f;
    auto* object = static_cast<BlockConnection*>(Def::DefBlockObject(connection));
    BlockRegistration* registration = object ? object->GetRegistration() : nullptr;
    DefRAnimTimewarpBase const* base = registration ? registration->GetTimewarpBase() : nullptr;
    if (base == nullptr || base->mDimension < 2 || base->mNumCtrlPts < 1 ||
        base->mCtrlPtsCount < uint32_t(base->mNumCtrlPts) * uint32_t(base->mDimension))
        return 0.0f;
    TimewarpTable map;
    map.points = base->mCtrlPts;
    map.count = base->mNumCtrlPts;
    map.dimension = base->mDimension;
    const float last = float(map.count - 1);

    float u = time == -1.0f ? source.GetController().GetU() : time;
    const float lo = map.Evaluate(0, 0.0f), hi = map.Evaluate(0, last);
    if (!WrapBlockU(u, lo, hi, from.LoopsForever(), CurvePeriod(from)))
        return u < lo ? map.Evaluate(1, 0.0f) : map.Evaluate(1, last);
    float r = map.Evaluate(1, map.PositionOfValue(0, u));
    const float lo1 = map.Evaluate(1, 0.0f), hi1 = map.Evaluate(1, last);
    if (WrapBlockU(r, lo1, hi1, to.LoopsForever(), CurvePeriod(to)))
        return r;
    return r < lo1 ? lo1 : hi1;
}

void PlaybackNode::DeleteSubtree(PlaybackNode* root)
{
    PlaybackTreeIterator it(root);
    while (!it.AtEnd()) {
        PlaybackNode* node = it.Current();
        it.Next();
        delete node;
    }
}

void PlaybackNode::MarkSubtreeFadingOut(PlaybackNode* root)
{
    for (PlaybackTreeIterator it(root); !it.AtEnd(); it.Next())
        if (it.Current()->Is(AnimTypes::BlockNode))
            static_cast<BlockNode*>(it.Current())->MarkFadingOut();
}

PlaybackNode* PlaybackNode::FirstBelowModifiers(PlaybackNode* node)
{
    while (node && node->Is(AnimTypes::ModifierNode))
        node = node->GetChild(0);
    return node;
}

PlaybackNode* PlaybackTreeIterator::Descend(PlaybackNode* node)
{
    for (;;) {
        PlaybackNode* next = nullptr;
        for (int i = 0; i < node->GetChildCount() && next == nullptr; ++i)
            next = node->GetChild(i);
        if (next == nullptr)
            return node;
        node = next;
    }
}

void PlaybackTreeIterator::Begin(PlaybackNode* root)
{
    mRoot = root;
    mCurrent = root ? Descend(root) : nullptr;
}

void PlaybackTreeIterator::Next()
{
    if (mCurrent == nullptr || mCurrent == mRoot || mCurrent->GetParent() == nullptr) {
        mCurrent = nullptr;
        return;
    }
    PlaybackNode* parent = mCurrent->GetParent();
    for (int i = parent->SlotOf(mCurrent) + 1; i < parent->GetChildCount(); ++i)
        if (PlaybackNode* sibling = parent->GetChild(i)) {
            mCurrent = Descend(sibling);
            return;
        }
    mCurrent = parent;
}

} // namespace Morvek::Animation
