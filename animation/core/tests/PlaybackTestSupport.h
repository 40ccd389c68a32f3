#pragma once
// A loaded chore set of blocks over written clips for the playback tests,
// a four-bone chain, and a manager or a bare tree playing on it. Clips hold
// every bone still at a pose of their own (so what a frame samples is known
// exactly) except the root, which may move at a constant speed.

#include "animation/core/BlockController.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/Constraint.h"
#include "animation/core/ModifierNodes.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/core/PlaybackManager.h"
#include "animation/core/Pose.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TransitionNodes.h"
#include "animation/core/VecOps.h"
#include "animation/core/tests/ChoreSetTestSupport.h"

#include <memory>
#include <vector>

namespace PlaybackTest {

using namespace Morvek::Animation;
using PoseTest::Identity;
using PoseTest::Move;
using PoseTest::SameTransform;
using PoseTest::Turn;
using PoseTest::TurnZ;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

constexpr int kBones = 4;
constexpr const char* kSetName = "playback_set";
constexpr const char* kChoreName = "moves";

inline uint32_t Crc(const char* name) { return NameCrc(name); }

// A modifier node that does nothing, for trees that hold one.
class PlainModifier : public ModifierNode {
public:
    using ModifierNode::ModifierNode;
    std::string GetDebugString() const override { return "plain"; }
};

// Bone i of clip "pose k": a turn of 0.3·k·i about z and a step of k along y.
inline TQPair ClipBone(float k, int bone)
{
    TQPair tq = Turn(0.3f * k * float(bone));   // the root does not turn: its motion stays along the axes
    tq.t = Vec4(0.0f, k, 0.0f, 0.0f);
    return tq;
}

class PlaybackFixture : public ChoreSetTest::ChoreSetFixture {
protected:
    void SetUp() override
    {
        ChoreSetFixture::SetUp();
        mSet = new ChoreSet(kSetName);
        ChoreSet::GetLoadedChoreSets().push_back(mSet);
        mChore = new Chore();
        mChore->SetName(kChoreName);
        mSet->AddChore(mChore);
    }
    void TearDown() override
    {
        mManager.reset();
        ChoreSet::DestroyAll(ChoreSet::GetLoadedChoreSets());   // the blocks, and their overlay locks
        TearDownOverlays();
        ChoreSetFixture::TearDown();
    }

    // A clip of the seconds holding every bone at ClipBone(k); its root moves
    // by `rootMove` over the clip, and its last bone turns by `lastTurn`.
    void WriteClip(const char* name, double seconds, float k, Vec4 rootMove = Vec4(), Quat lastTurn = Quat())
    {
        std::vector<AnimWrite::Track> tracks;
        for (int b = 0; b < kBones; ++b) {
            TQPair end = ClipBone(k, b);
            if (b == 0)
                end.t = Vec4(end.t.x + rootMove.x, end.t.y + rootMove.y, end.t.z + rootMove.z, 0.0f);
            if (b == kBones - 1)
                end.q = VecOps::Mul(end.q, lastTurn);
            tracks.push_back(PoseTest::RawTrack(mChain.crcs[size_t(b)], {0.0, seconds}, {ClipBone(k, b), end}));
        }
        AnimWrite::Clip clip;
        clip.name = name;
        clip.tracks = tracks;
        AddLoadedClip(name, std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(clip)), false);
    }
    // A bound block of the chore over the clips (one column each of a
    // two-point curve running 0 to each clip's length).
    Block* MakeBlock(const char* name, std::vector<const char*> const& clips, std::vector<float> const& lengths,
                     int32_t loopCount = 1, uint32_t overlayKey = 0)
    {
        Block* block = NewBlock();
        block->SetName(name);
        block->SetOverlayKey(int32_t(overlayKey));
        std::vector<DefRAnimAnimInfo> infos;
        std::vector<float> points(clips.size() * 2);
        for (size_t i = 0; i < clips.size(); ++i) {
            DefRAnimAnimInfo info{};
            info.mAnimID = int32_t(NameCrc(clips[i]));
            info.mLengthOverride = -1.0f;
            info.mTranslationScale = 1.0f;
            infos.push_back(info);
            points[i] = 0.0f;
            points[clips.size() + i] = lengths[i];
        }
        block->SetAnimInfos(infos.data(), int(infos.size()));
        block->SetTimewarpCurve(new TimewarpCurve(int(clips.size()), points.data(), 2, "DT_RANIM_TIMEWARP_CURVE"));
        block->Def()->mLoopCount = loopCount;
        mChore->AddBlock(block);
        block->Bind();
        return block;
    }
    // A plant of the bone (the foot, bone 3, by default) over [begin, end]
    // of the block, its point at the target in the character's space; the
    // block is not given it.
    PlantConstraint* MakePlant(Block* block, float begin, float end, Vec4 target, bool ground = false, int bone = 3)
    {
        PlantConstraint* plant = ground ? new GroundPlantConstraint() : new PlantConstraint("DT_RANIM_PLANT_CONSTRAINT");
        std::string const name = "bone" + std::to_string(bone);
        plant->PlantBlock()->mBone = int32_t(NameCrc(name.c_str()));
        plant->PlantBlock()->mEndEffector = int32_t(NameCrc(name.c_str()));
        plant->PlantBlock()->mRootBone = int32_t(NameCrc("bone0"));
        auto* b = new BlockEvent("DT_RANIM_BLOCK_EVENT");
        auto* e = new BlockEvent("DT_RANIM_BLOCK_EVENT");
        b->SetEventU(begin);
        e->SetEventU(end);
        BlockEvent::PairWindow(*b, *e);
        EXPECT_TRUE(plant->SetWindowEvents(b, e));
        const void* clip = block->GetAnimClip(0);
        float const position[3] = {target.x, target.y, target.z};
        plant->SetPositions(position, nullptr, &clip, 1);
        plant->SetAnimations({clip});
        return plant;
    }
    // The block's only constraint: a plant as MakePlant makes it.
    PlantConstraint* AddPlant(Block* block, float begin, float end, Vec4 target, bool ground = false)
    {
        PlantConstraint* plant = MakePlant(block, begin, end, target, ground);
        Constraint* list[] = {plant};
        block->SetConstraints(list, 1);
        return plant;
    }
    // The block MakeBlock fills; a game layer's fixture gives its own class.
    virtual Block* NewBlock() { return new Block("DT_RANIM_BLOCK"); }
    // A block "name" over a new one-second clip of pose k.
    Block* SimpleBlock(const char* name, float k, int32_t loopCount = 1, Vec4 rootMove = Vec4(), uint32_t overlayKey = 0)
    {
        const std::string clip = std::string(name) + "_clip";
        WriteClip(clip.c_str(), 1.0, k, rootMove);
        return MakeBlock(name, {clip.c_str()}, {1.0f}, loopCount, overlayKey);
    }
    // A block of three clips (poses k, k + 1, k + 2, roots moving 1, 2 and 4
    // units along x per second) blended along one speed parameter placed at
    // 1, 2 and 4; `kind` is a registered parameter kind of at least one value.
    Block* MappedBlock(const char* name, float k, int32_t kind)
    {
        std::vector<std::string> names;
        const float speeds[] = {1.0f, 2.0f, 4.0f};
        for (int i = 0; i < 3; ++i) {
            names.push_back(std::string(name) + "_" + std::to_string(i));
            WriteClip(names.back().c_str(), 1.0, k + float(i), Vec4(speeds[i], 0, 0));
        }
        auto* block = new Block("DT_RANIM_BLOCK");
        block->SetName(name);
        std::vector<DefRAnimAnimInfo> infos(3);
        for (int i = 0; i < 3; ++i) {
            infos[size_t(i)].mAnimID = int32_t(NameCrc(names[size_t(i)].c_str()));
            infos[size_t(i)].mLengthOverride = -1.0f;
            infos[size_t(i)].mTranslationScale = 1.0f;
        }
        block->SetAnimInfos(infos.data(), 3);
        const float points[] = {0, 0, 0, 1, 1, 1};
        block->SetTimewarpCurve(new TimewarpCurve(3, points, 2, "DT_RANIM_TIMEWARP_CURVE"));
        block->Def()->mLoopCount = -1;
        block->Def()->mParamType = kind;
        auto* map = new ParamMapGrid1D(kind, 0, 0.0f);
        block->SetParamMap(map);
        const int dimension = 0;
        ParamComputer* computer = new ParamCompFixed(kind, &dimension, 1, speeds, 3);
        block->SetParamComputers(&computer, 1);
        mChore->AddBlock(block);
        block->Bind();
        return block;
    }
    // An overlay definition of full-weight local bones, published under the
    // name until the test ends; its key.
    uint32_t PublishOverlay(const char* name, std::vector<int> const& bones)
    {
        mOverlayNames.clear();
        for (int b : bones)
            mOverlayNames.push_back(PoseTest::BoneName(b));
        mOverlayBones.assign(bones.size(), DefAnimOverlayBone{});
        for (size_t i = 0; i < bones.size(); ++i) {
            mOverlayBones[i].mBoneName = mOverlayNames[i].data();
            mOverlayBones[i].mOverlayFactor = 1.0f;
        }
        mOverlay.mpOverlayBonesCount = uint32_t(bones.size());
        mOverlay.mpOverlayBones = mOverlayBones.data();
        const uint32_t key = NameCrc(name);
        EXPECT_NE(AssetCatalog::GetOrAddItem(key, ASSET_TYPE_ANIM_OVERLAY, 0, &mOverlay, sizeof mOverlay), nullptr);
        mOverlayKeys.push_back(key);
        return key;
    }
    void TearDownOverlays()
    {
        for (uint32_t key : mOverlayKeys)
            if (AssetCatalogItem* item = AssetCatalog::GetAssetItem(key, ASSET_TYPE_ANIM_OVERLAY, true)) {
                item->mData = nullptr;
                AssetCatalog::RemoveItem(key, ASSET_TYPE_ANIM_OVERLAY);
            }
        mOverlayKeys.clear();
    }
    // A manager bound to the set with the chain's skeleton.
    PlaybackManager& Manager()
    {
        if (!mManager) {
            mManager = std::make_unique<PlaybackManager>();
            mManager->RebuildTree();
            EXPECT_TRUE(mManager->SetChoreSet(kSetName));
            mManager->SetSkeleton(mChain.skeleton.get(), nullptr);
        }
        return *mManager;
    }
    void Frame(float dt)
    {
        Manager().BeginFrame(dt);
        Manager().Update(nullptr);
        ASSERT_TRUE(Manager().IsUpdateDone());
    }
    int CountNodes(AnimTypeInfo const& type)
    {
        int n = 0;
        for (PlaybackTreeIterator it(Manager().GetTree()->GetRoot()); !it.AtEnd(); it.Next())
            n += it.Current()->Is(type) ? 1 : 0;
        return n;
    }
    PlaybackHandle Play(Block* block, float duration = 0.0f)
    {
        return Manager().TransitionToBlock(block, nullptr, duration);
    }

    PoseTest::Rig mChain{PoseTest::Rig::Chain(kBones)};
    ChoreSet* mSet = nullptr;
    Chore* mChore = nullptr;
    std::unique_ptr<PlaybackManager> mManager;
    std::vector<std::string> mOverlayNames;
    std::vector<DefAnimOverlayBone> mOverlayBones;
    DefAnimOverlay mOverlay{};
    std::vector<uint32_t> mOverlayKeys;
};

// The expected blend of two still clip poses with target weight w.
inline TQPair BlendedBone(float kA, float kB, int bone, float w)
{
    TQPair a = ClipBone(kA, bone), b = ClipBone(kB, bone);
    Quat q = BlendRotations(a.q, b.q, w);
    NormalizeRotation(q);
    return TQPair(Vec4(a.t.x + (b.t.x - a.t.x) * w, a.t.y + (b.t.y - a.t.y) * w, a.t.z + (b.t.z - a.t.z) * w, 0.0f), q);
}

inline float Smoothstep(float s)
{
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    return s * s * (3.0f - 2.0f * s);
}

} // namespace PlaybackTest
