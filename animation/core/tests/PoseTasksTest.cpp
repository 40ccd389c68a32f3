// The per-bone tasks of the playback nodes: fade timers, weighted clip sums,
// pose blends and normalisation, bone-to-track maps, model space, root
// motion and body velocities.
#include "animation/core/PoseTasks.h"
#include "animation/core/TrackSetData.h"
#include "animation/core/tests/PoseTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

using namespace Morvek::Animation;
using namespace PoseTest;

constexpr float kTol = 1e-5f;
using PoseTest::kHalfPi;

TEST(FadeWeightTest, FadesFollowASmoothstepAndRestAtTheirEnds)
{
    FadeWeight in;
    EXPECT_EQ(in.GetWeight(), 0.0f);  // reset: not fading in
    in.StartFadeIn(0.5f);
    EXPECT_EQ(in.GetWeight(), 0.0f);
    in.Advance(0.25f, 0.0f);
    EXPECT_NEAR(in.GetWeight(), 0.5f, kTol);
    in.Advance(0.125f, 0.0f);
    EXPECT_NEAR(in.GetWeight(), 0.84375f, kTol);  // a = 0.75: a²(3 − 2a)
    in.Advance(0.3f, 0.0f);
    EXPECT_FALSE(in.IsActive());
    EXPECT_EQ(in.GetWeight(), 1.0f);

    FadeWeight out;
    out.StartFadeOut(0.0f);
    EXPECT_EQ(out.GetWeight(), 1.0f);
    out.Advance(0.0f, 0.0f);
    EXPECT_EQ(out.GetWeight(), 1.0f);
    out.Advance(0.01f, 0.0f);
    EXPECT_EQ(out.GetWeight(), 0.0f);

    FadeWeight negative;
    negative.StartFadeIn(-2.0f);
    EXPECT_EQ(negative.mEnd, 0.0f);
}

// Two bones; the clip animates bone 1 only (its track is the clip's first).
struct TwoBoneClip {
    TwoBoneClip()
        : rig({-1, 0}, {Move(0, 0, 1), Move(0, 1, 0)}),
          clip(MakeClip({RawTrack(rig.crcs[1], {0.0, 1.0},
                                  {TQPair(Vec4(2, 0, 0, 0), TurnZ(kHalfPi)), TQPair(Vec4(4, 0, 0, 0), TurnZ(kHalfPi))})}))
    {
        map[0] = kNoTrack;
        map[1] = 0;
    }
    Rig rig;
    std::unique_ptr<ClipTest::LoadedClip> clip;
    uint8_t map[2];
};

TEST(PoseTasksTest, SampledClipsAreWeightedWithTheirTranslationScale)
{
    TwoBoneClip c;
    TQPair out[2];
    Vec4 last[2];
    Task::SampleAnimIntoPoseParams p;
    p.clip = c.clip->BlockBytes();
    p.time = 0.0f;
    p.boneToTrack = c.map;
    p.defaultPose = c.rig.bind.data();
    p.lastRotations = last;
    p.boneCount = 2;
    p.weight = 0.5f;
    p.translationScale = 2.0f;
    p.sumOut = out;
    Task::SampleAnimIntoPose(p);
    // Translation at full size (0.5 × 2), rotation at half.
    EXPECT_NEAR(out[1].t.x, 2.0f, kTol);
    EXPECT_NEAR(out[1].q.z, 0.5f * std::sin(kHalfPi / 2), kTol);
    EXPECT_NEAR(out[1].q.w, 0.5f * std::cos(kHalfPi / 2), kTol);
    // Bone 0 has no track: its bind transform, weighted.
    EXPECT_NEAR(out[0].t.z, 1.0f, kTol);
    EXPECT_NEAR(out[0].q.w, 0.5f, kTol);

    // Bones outside the subset keep the default pose at full weight.
    const uint8_t subset[] = {1};
    p.subset = subset;
    p.subsetCount = 1;
    Task::SampleAnimIntoPose(p);
    EXPECT_TRUE(SameTransform(out[0], c.rig.bind[0]));
    EXPECT_NEAR(out[1].t.x, 2.0f, kTol);
}

TEST(PoseTasksTest, OppositeRotationsOfASumAreTurnedToTheFirstClips)
{
    const Quat q = TurnZ(0.6f);
    const Quat negQ(-q.x, -q.y, -q.z, -q.w);
    Rig rig({-1});
    auto first = MakeClip({RawTrack(rig.crcs[0], {0.0, 1.0}, {TQPair(Vec4(), q), TQPair(Vec4(), q)})});
    auto second = MakeClip({RawTrack(rig.crcs[0], {0.0, 1.0}, {TQPair(Vec4(), negQ), TQPair(Vec4(), negQ)})});
    uint8_t map[1] = {0};
    TQPair sum[1];
    Vec4 last[1];
    Task::SampleAnimIntoPoseParams p;
    p.time = 0.5f;
    p.boneToTrack = map;
    p.defaultPose = rig.bind.data();
    p.lastRotations = last;
    p.boneCount = 1;
    p.weight = 0.5f;
    p.sumOut = sum;
    p.clip = first->BlockBytes();
    Task::SampleAnimIntoPose(p);
    p.clip = second->BlockBytes();
    p.accumulate = true;
    p.sumIn = sum;
    Task::SampleAnimIntoPose(p);
    EXPECT_TRUE(SameTransform(sum[0], TQPair(Vec4(), q)));
    EXPECT_GT(sum[0].q.w, 0.9f);  // not cancelled to zero
}

TEST(PoseTasksTest, BlendsNormaliseOnTheShorterPath)
{
    const Quat q = TurnZ(1.0f);
    const TQPair a[3] = {TQPair(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 2)), TQPair(Vec4(1, 0, 0, 0), q),
                         TQPair(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 0))};
    const TQPair b[3] = {TQPair(Vec4(2, 0, 0, 0), Quat(0, 0, 0, 1)), TQPair(Vec4(3, 0, 0, 0), Quat(-q.x, -q.y, -q.z, -q.w)),
                         TQPair(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 0))};
    TQPair out[3];
    Task::BlendPoses(a, b, 3, nullptr, 0, 0.0f, out);
    EXPECT_TRUE(SameTransform(out[0], Identity()));      // normalised
    EXPECT_TRUE(SameTransform(out[1], TQPair(Vec4(1, 0, 0, 0), q)));
    EXPECT_EQ(out[2].q.w, 0.0f);                         // all zeros stays all zeros
    Task::BlendPoses(a, b, 3, nullptr, 0, 0.5f, out);
    EXPECT_NEAR(out[0].t.x, 1.0f, kTol);
    EXPECT_TRUE(SameTransform(out[1], TQPair(Vec4(2, 0, 0, 0), q)));  // q and −q: the same turn
}

TEST(PoseTasksTest, BoneToTrackMapKeepsTheLaterTrackOfABoneAndNeverMapsTrack255)
{
    Rig rig(Rig::Chain(3));
    std::vector<AnimWrite::Track> tracks;
    tracks.push_back(RawTrack(rig.crcs[2], {0.0, 1.0}, {Identity(), Identity()}));
    tracks.push_back(RawTrack(rig.crcs[0], {0.0, 1.0}, {Identity(), Identity()}));
    tracks.push_back(RawTrack(rig.crcs[2], {0.0, 1.0}, {Identity(), Identity()}));
    auto clip = MakeClip(tracks);
    uint8_t map[3];
    Task::MapBonesToTracks(clip->BlockBytes(), rig.skeleton->GetBoneMap(), map, 3);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], kNoTrack);
    EXPECT_EQ(map[2], 2);

    // A track at index 255 of a larger clip stays unmapped.
    std::vector<AnimWrite::Track> many;
    for (int i = 0; i < 255; ++i)
        many.push_back(RawTrack(NameCrc(("other" + std::to_string(i)).c_str()), {0.0, 1.0}, {Identity(), Identity()}));
    many.push_back(RawTrack(rig.crcs[1], {0.0, 1.0}, {Identity(), Identity()}));
    auto big = MakeClip(many);
    Task::MapBonesToTracks(big->BlockBytes(), rig.skeleton->GetBoneMap(), map, 3);
    EXPECT_EQ(map[1], kNoTrack);
}

TEST(PoseTasksTest, LocalToModelComposesParentsFirstAndNormalises)
{
    const int parents[3] = {-1, 0, 1};
    const TQPair local[3] = {TQPair(Vec4(1, 0, 0, 0), Quat(0, 0, 0, 2)), TQPair(Vec4(1, 0, 0, 0), TurnZ(kHalfPi)),
                             Move(1, 0, 0)};
    TQPair model[3];
    Task::LocalToModel(local, parents, 3, model);
    EXPECT_TRUE(SameTransform(model[0], Move(1, 0, 0)));
    // Each model transform is renormalised before its children use it.
    EXPECT_TRUE(SameTransform(model[1], TQPair(Vec4(2, 0, 0, 0), TurnZ(kHalfPi))));
    EXPECT_TRUE(SameTransform(model[2], TQPair(Vec4(2, 1, 0, 0), TurnZ(kHalfPi))));
}

// Root tracks moving 1 m along x and 1 m along y over one second.
struct RootMotionRig {
    RootMotionRig()
        : forward(MakeClip({RawTrack(1, {0.0, 1.0}, {Move(0, 0, 0), Move(1, 0, 0)})})),
          sideways(MakeClip({RawTrack(1, {0.0, 1.0}, {Move(0, 0, 0), Move(0, 1, 0)})}))
    {
    }
    static Task::RootMotionEntry Entry(ClipTest::LoadedClip& clip, float weight, uint8_t column)
    {
        TrackSetData block = clip.Block();
        Task::RootMotionEntry e;
        e.weight = weight;
        e.keyCount = block.GetTrackKeyCount(0);
        e.keyTimes = block.GetTrackKeyTimes(0);
        e.keyData = block.GetTrackKeyData(0);
        e.format = block.GetTrackFormat(0);
        e.rootTrack = 0;
        e.column = column;
        return e;
    }
    std::unique_ptr<ClipTest::LoadedClip> forward, sideways;
};

// Model space bone by bone, as LocalToModel defines it: a bone's
// translation is its parent's plus its own turned by the parent's rotation;
// its rotation is the rotation its parent passes
// down times its own, each component's four products summed in pairs, then
// normalised as NormalizeRotation does. A bone passes its rotation down as
// composed while the squared length stays in [2^-20, 2^20], else
// normalised.
std::vector<VintraMath::TQPair> ModelSpaceBoneByBone(const std::vector<VintraMath::TQPair>& local,
                                                     const std::vector<int>& parents)
{
    using VintraMath::Quat;
    const size_t n = local.size();
    std::vector<VintraMath::TQPair> model(n);
    std::vector<Quat> passed(n);
    for (size_t i = 0; i < n; ++i) {
        const int p = parents[i];
        if (p < 0 || p >= int(i)) {
            model[i] = local[i];
        } else {
            // The bone's translation turned by the parent's rotation, as
            // (v + w·d) + u × d with d = 2 u × v.
            const Quat& u = model[size_t(p)].q;
            const VintraMath::Vec4& v = local[i].t;
            const float d[3] = {2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z), 2.0f * (u.x * v.y - u.y * v.x)};
            const float e[3] = {u.y * d[2] - u.z * d[1], u.z * d[0] - u.x * d[2], u.x * d[1] - u.y * d[0]};
            const VintraMath::Vec4& at = model[size_t(p)].t;
            model[i].t = VintraMath::Vec4(at.x + ((v.x + u.w * d[0]) + e[0]), at.y + ((v.y + u.w * d[1]) + e[1]),
                                          at.z + ((v.z + u.w * d[2]) + e[2]), at.w);
            const Quat& a = passed[size_t(p)];
            const Quat& b = local[i].q;
            // aw·(bx, by, bz, bw) + ax·(bw, −bz, by, −bx) + ay·(bz, bw, −bx, −by) + az·(−by, bx, bw, −bz)
            model[i].q = Quat((a.w * b.x + a.x * b.w) + (a.y * b.z + a.z * -b.y), (a.w * b.y + a.x * -b.z) + (a.y * b.w + a.z * b.x),
                              (a.w * b.z + a.x * b.y) + (a.y * -b.x + a.z * b.w), (a.w * b.w + a.x * -b.x) + (a.y * -b.y + a.z * -b.z));
        }
        const Quat composed = model[i].q;
        const float squared = composed.x * composed.x + composed.y * composed.y + composed.z * composed.z + composed.w * composed.w;
        NormalizeRotation(model[i].q);
        passed[i] = squared >= 0x1p-20f && squared <= 0x1p20f ? composed : model[i].q;
    }
    return model;
}

// The model-space pass against the composition and normalisation it stands
// for, bit for bit: eight chains from one root laid out one after another
// (a pose alone runs them four a step, a chain a lane, and a shorter last
// run), a branching skeleton, a chain, a parent that does not precede its
// child, a body, non-unit, zero and tiny rotations, huge and small ones
// that their children take normalised, and translations with a spare
// fourth lane of -0 that a copy of the parent keeps. The
// skeletons have one bone count, so that an order kept from one table is
// never used for the next.
// Six poses per skeleton: one call each, then all of them at once (four side
// by side and two more), every pose's bits as composing bone by bone gives.
TEST(PoseTasksTest, LocalToModelGivesTheBitsOfComposingAndNormalisingEachBone)
{
    using VintraMath::Quat;
    using VintraMath::TQPair;
    using VintraMath::Vec4;
    std::vector<int> skeletons[5];
    for (int i = 0; i < 48; ++i) {
        skeletons[0].push_back(i == 0 ? -1 : (i - 1) % 6 == 0 ? 0 : i - 1);  // chains of six from the root
        skeletons[1].push_back(i == 0 ? -1 : (i - 1) / 2);     // branching
        skeletons[2].push_back(i - 1);                         // a chain
        skeletons[3].push_back(i % 7 == 3 ? i + 2 : i % 5 == 0 ? -1 : (i * 5) % (i + 1));  // some parents at or after their bones
    }
    // A body: a spine with a head, two arms with twist bones and three
    // two-bone fingers, two legs and two tails of four. A pose alone takes its
    // joints four a step, their parents from the step before in their own
    // lanes, spread from one lane or one joint, or gathered, with lanes left
    // unstored.
    std::vector<int>& body = skeletons[4];
    body = {-1, 0, 1, 2, 3, 4, 5, 6};
    for (int side = 0; side < 2; ++side) {
        const int clavicle = int(body.size());
        body.insert(body.end(), {4, clavicle, clavicle + 1, clavicle + 1, clavicle + 3, clavicle + 3});
        for (int finger = 0; finger < 3; ++finger)
            body.insert(body.end(), {clavicle + 5, int(body.size())});
    }
    for (int leg = 0; leg < 2; ++leg)
        body.insert(body.end(), {1, int(body.size()), int(body.size()) + 1, int(body.size()) + 2});
    for (int tail = 0; tail < 2; ++tail)
        body.insert(body.end(), {2, int(body.size()), int(body.size()) + 1, int(body.size()) + 2});
    constexpr int kPoses = 6;
    for (size_t k = 0; k < std::size(skeletons); ++k) {
        const std::vector<int>& parents = skeletons[k];
        const int n = int(parents.size());
        const size_t bones = parents.size();
        std::vector<TQPair> local[kPoses], model[kPoses], together[kPoses], expected[kPoses];
        const TQPair* in[kPoses];
        TQPair* out[kPoses];
        for (int pose = 0; pose < kPoses; ++pose) {
            local[pose].resize(bones);
            model[pose].resize(bones);
            together[pose].resize(bones);
            expected[pose].resize(bones);
            for (int i = 0; i < n; ++i) {
                const float a = 0.37f * float(i + 1) + float(k) + 0.011f * float(i * i) + 0.7f * float(pose);
                local[pose][size_t(i)] =
                    TQPair(Vec4(std::sin(a) * 3.0f, 0.25f * float(i), std::cos(a * 1.7f), i % 2 ? -0.0f : 0.5f),
                           Quat(std::sin(a) * 1.3f, std::cos(a * 0.3f), 0.2f - std::sin(a * 2.0f), std::cos(a) * 0.9f));
            }
            local[pose][3].q = Quat(0.0f, 0.0f, 0.0f, 0.0f);     // left as it is
            local[pose][5].q = Quat(1e-5f, 0.0f, -1e-5f, 1e-4f);  // below the threshold too
            // Lengths whose squares leave [2^-20, 2^20] on their own or with
            // their parents': the children take the normalised rotation.
            local[pose][7].q = Quat(1200.0f, -300.0f, 500.0f, 900.0f * float(pose));
            local[pose][9].q = Quat(4e-4f, 6e-4f * float(pose % 3), -2e-4f, 5e-4f);
            expected[pose] = ModelSpaceBoneByBone(local[pose], parents);
            Task::LocalToModel(local[pose].data(), parents.data(), n, model[pose].data());
            in[pose] = local[pose].data();
            out[pose] = together[pose].data();
        }
        Task::LocalToModelOfPoses(in, parents.data(), n, out, kPoses);
        for (int pose = 0; pose < kPoses; ++pose)
            for (const std::vector<TQPair>* result : {&model[pose], &together[pose]})
                for (int i = 0; i < n; ++i) {
                    const TQPair& g = (*result)[size_t(i)];
                    const TQPair& e = expected[pose][size_t(i)];
                    const float got[8] = {g.t.x, g.t.y, g.t.z, g.t.w, g.q.x, g.q.y, g.q.z, g.q.w};
                    const float want[8] = {e.t.x, e.t.y, e.t.z, e.t.w, e.q.x, e.q.y, e.q.z, e.q.w};
                    for (int lane = 0; lane < 8; ++lane)
                        EXPECT_EQ(std::bit_cast<uint32_t>(got[lane]), std::bit_cast<uint32_t>(want[lane]))
                            << "skeleton " << k << " pose " << pose << (result == &model[pose] ? " alone" : " together")
                            << " bone " << i << " lane " << lane;
                }
    }
}

// Rotations whose squared lengths lie on every float a few hundred steps
// either side of 1 (where model space takes the reciprocal square root from
// a table) and past them: each joint has the bits of composing and
// normalising it bone by bone, whether its parent is the joint before (kept
// in registers), another joint or none.
TEST(PoseTasksTest, LocalToModelNormalisesLengthsNextToOneAsNormalizeRotationDoes)
{
    using VintraMath::Quat;
    using VintraMath::TQPair;
    using VintraMath::Vec4;
    constexpr int kBones = 40;
    std::vector<int> skeletons[3];
    for (int i = 0; i < kBones; ++i) {
        skeletons[0].push_back(-1);                                // roots alone
        skeletons[1].push_back(i - 1);                             // a chain
        skeletons[2].push_back(i % 4 == 0 ? i / 2 - 1 : i - 1);    // chains off earlier joints
    }
    for (size_t k = 0; k < std::size(skeletons); ++k) {
        const std::vector<int>& parents = skeletons[k];
        for (int step = -1000; step <= 1000; step += kBones) {
            std::vector<TQPair> local(kBones), model(kBones), expected(kBones);
            for (int i = 0; i < kBones; ++i) {
                const float a = 0.3f * float(i) + 0.001f * float(step);
                const float s = 1.0f + float(step + i) * 0x1p-25f;  // squared length about 1 + (step + i) 2^-24
                local[size_t(i)] = TQPair(Vec4(0.1f * float(i), 1.0f, -0.5f, 0.0f),
                                          Quat(std::cos(a) * 0.6f * s, std::sin(a) * 0.6f * s, 0.0f, 0.8f * s));
            }
            expected = ModelSpaceBoneByBone(local, parents);
            Task::LocalToModel(local.data(), parents.data(), kBones, model.data());
            for (int i = 0; i < kBones; ++i) {
                const TQPair& g = model[size_t(i)];
                const TQPair& e = expected[size_t(i)];
                const float got[8] = {g.t.x, g.t.y, g.t.z, g.t.w, g.q.x, g.q.y, g.q.z, g.q.w};
                const float want[8] = {e.t.x, e.t.y, e.t.z, e.t.w, e.q.x, e.q.y, e.q.z, e.q.w};
                for (int lane = 0; lane < 8; ++lane)
                    ASSERT_EQ(std::bit_cast<uint32_t>(got[lane]), std::bit_cast<uint32_t>(want[lane]))
                        << "skeleton " << k << " step " << step << " bone " << i << " lane " << lane;
            }
        }
    }
}

// Long chains against the same composition in doubles, normalising every
// bone: the rotations composed down the chain keep the model transforms as
// close whatever the local rotations' lengths, one pose alone and four side
// by side. Lengths that shrink or grow at every bone pass the composed
// range within tens of bones (a chain that never renormalised would lose
// its rotations to underflow or overflow); unit lengths show the rounding
// that builds up over 250 bones.
TEST(PoseTasksTest, LocalToModelKeepsLongChainsAsCloseAsDoubles)
{
    using VintraMath::Quat;
    using VintraMath::TQPair;
    using VintraMath::Vec4;
    constexpr int kBones = 250;
    struct Case {
        const char* name;
        float evenLength, oddLength;  // of the local rotations, by bone
    };
    const Case cases[] = {
        {"unit", 1.0f, 1.0f},
        {"shrinking", 0.8f, 0.8f},
        {"growing", 1.25f, 1.25f},
        {"alternating", 0.5f, 2.0f},
    };
    std::vector<int> parents(kBones);
    for (int i = 0; i < kBones; ++i)
        parents[size_t(i)] = i - 1;
    for (const Case& c : cases) {
        std::vector<TQPair> local[4], model[4], together[4];
        std::vector<std::array<double, 7>> exact[4];
        for (int pose = 0; pose < 4; ++pose) {
            local[pose].resize(kBones);
            model[pose].resize(kBones);
            together[pose].resize(kBones);
            exact[pose].resize(kBones);
            for (int i = 0; i < kBones; ++i) {
                const float a = 0.9f * float(i) + 0.4f * float(pose);
                Quat q(std::sin(a), std::cos(a * 1.3f), 0.5f * std::sin(a * 0.7f), 1.5f + std::cos(a * 0.2f));
                const float len = (i % 2 ? c.oddLength : c.evenLength) / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                q = Quat(q.x * len, q.y * len, q.z * len, q.w * len);
                local[pose][size_t(i)] = TQPair(Vec4(0.1f, 0.05f * std::cos(a), 0.02f, 0.0f), q);
            }
            // Doubles: the parent's unit rotation times the bone's, normalised;
            // the bone's translation turned by the parent's rotation.
            double pq[4] = {0, 0, 0, 1}, pt[3] = {0, 0, 0};
            for (int i = 0; i < kBones; ++i) {
                const TQPair& l = local[pose][size_t(i)];
                const double bx = l.q.x, by = l.q.y, bz = l.q.z, bw = l.q.w;
                const double ax = pq[0], ay = pq[1], az = pq[2], aw = pq[3];
                double q[4] = {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                               aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
                const double tx = l.t.x, ty = l.t.y, tz = l.t.z;
                const double t[3] = {
                    pt[0] + (1 - 2 * (ay * ay + az * az)) * tx + 2 * (ax * ay - az * aw) * ty + 2 * (ax * az + ay * aw) * tz,
                    pt[1] + 2 * (ax * ay + az * aw) * tx + (1 - 2 * (az * az + ax * ax)) * ty + 2 * (ay * az - ax * aw) * tz,
                    pt[2] + 2 * (ax * az - ay * aw) * tx + 2 * (ay * az + ax * aw) * ty + (1 - 2 * (ax * ax + ay * ay)) * tz};
                if (i == 0)
                    q[0] = bx, q[1] = by, q[2] = bz, q[3] = bw;
                const double r = 1.0 / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
                for (int k = 0; k < 4; ++k)
                    pq[k] = q[k] * r;
                for (int k = 0; k < 3; ++k)
                    pt[k] = i == 0 ? (k == 0 ? tx : k == 1 ? ty : tz) : t[k];
                exact[pose][size_t(i)] = {pq[0], pq[1], pq[2], pq[3], pt[0], pt[1], pt[2]};
            }
            Task::LocalToModel(local[pose].data(), parents.data(), kBones, model[pose].data());
        }
        const TQPair* in[4] = {local[0].data(), local[1].data(), local[2].data(), local[3].data()};
        TQPair* out[4] = {together[0].data(), together[1].data(), together[2].data(), together[3].data()};
        Task::LocalToModelOfPoses(in, parents.data(), kBones, out, 4);
        double worstRotation = 0.0, worstTranslation = 0.0;
        for (int pose = 0; pose < 4; ++pose)
            for (const std::vector<TQPair>* result : {&model[pose], &together[pose]})
                for (int i = 0; i < kBones; ++i) {
                    const TQPair& g = (*result)[size_t(i)];
                    const std::array<double, 7>& e = exact[pose][size_t(i)];
                    const double got[7] = {g.q.x, g.q.y, g.q.z, g.q.w, g.t.x, g.t.y, g.t.z};
                    for (int k = 0; k < 4; ++k)
                        worstRotation = std::max(worstRotation, std::fabs(got[k] - e[size_t(k)]));
                    for (int k = 4; k < 7; ++k)
                        worstTranslation = std::max(worstTranslation, std::fabs(got[k] - e[size_t(k)]));
                }
        EXPECT_LT(worstRotation, 2e-6) << c.name;
        EXPECT_LT(worstTranslation, 2e-5) << c.name;
    }
}

TEST(PoseTasksTest, RootMotionOfBlendedClipsKeepsTheirDistance)
{
    RootMotionRig rig;
    const float curve[] = {0, 0, 1, 1};
    const Task::RootMotionEntry entries[] = {RootMotionRig::Entry(*rig.forward, 0.5f, 0),
                                             RootMotionRig::Entry(*rig.sideways, 0.5f, 1)};
    Task::RootMotionResult result;
    Task::ComputeRootMotionParams p;
    p.curveTable = curve;
    p.curveDimension = 2;
    p.curvePointCount = 2;
    p.entries = entries;
    p.entryCount = 2;
    p.position = 0.0f;
    p.timeStep = 1.0f;
    p.out = &result;
    Task::ComputeRootMotion(p);
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(SameTransform(result.motion, Move(h, h, 0)));  // (0.5, 0.5) rescaled to length 1
    EXPECT_NEAR(result.position, 1.0f, kTol);

    // A clip without a root track adds the identity at its weight.
    Task::RootMotionEntry none;
    none.weight = 1.0f;
    p.entries = &none;
    p.entryCount = 1;
    Task::ComputeRootMotion(p);
    EXPECT_TRUE(SameTransform(result.motion, Identity()));
}

TEST(PoseTasksTest, RootMotionAcrossAWrapAddsOneFullCycle)
{
    RootMotionRig rig;
    const float curve[] = {0, 1};
    const Task::RootMotionEntry entry = RootMotionRig::Entry(*rig.forward, 1.0f, 0);
    Task::RootMotionResult result;
    Task::ComputeRootMotionParams p;
    p.curveTable = curve;
    p.curveDimension = 1;
    p.curvePointCount = 2;
    p.loop = true;
    p.entries = &entry;
    p.entryCount = 1;
    p.position = 0.5f;
    p.timeStep = 0.75f;
    p.out = &result;
    Task::ComputeRootMotion(p);
    EXPECT_NEAR(result.position, 0.25f, kTol);
    EXPECT_TRUE(SameTransform(result.motion, Move(0.75f, 0, 0)));  // 0.5 to the end, then 0.25 more
}

TEST(PoseTasksTest, BodyVelocitiesCarryBodiesToTheirTargetsWithinTheStep)
{
    const TQPair current[] = {Identity(), Move(1, 0, 0)};
    const TQPair target[] = {TQPair(Vec4(1, 0, 0, 0), TurnZ(kHalfPi)), Move(1, 0, 0)};
    const Vec4 offsets[] = {Vec4(1, 0, 0), Vec4(0, 0, 0)};
    const TQPair root = Move(0, 0, 0);
    Vec4 linear[2], angular[2];
    Task::ComputeBoneVelocities(current, target, root, offsets, 2, 0.5f, linear, angular);
    // The offset point moves from (1, 0, 0) to (1, 1, 0) within half a second.
    EXPECT_NEAR(linear[0].x, 0.0f, kTol);
    EXPECT_NEAR(linear[0].y, 2.0f, kTol);
    EXPECT_NEAR(angular[0].z, kHalfPi * 2.0f, 1e-4f);
    EXPECT_NEAR(linear[1].x, 0.0f, kTol);
    for (float step : {0.0f, 0.0001f}) {
        Task::ComputeBoneVelocities(current, target, root, offsets, 2, step, linear, angular);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(linear[i].x, 0.0f);
            EXPECT_EQ(linear[i].y, 0.0f);
            EXPECT_EQ(angular[i].z, 0.0f);
        }
    }
}

TEST(PoseTasksTest, BoneWalksComposeUpToTheirAncestor)
{
    const int parents[3] = {-1, 0, 1};
    const TQPair pose[3] = {Move(1, 0, 0), Move(0, 1, 0), Move(0, 0, 1)};
    TQPair out;
    Task::GetBoneWorldTransform(pose, Move(10, 0, 0), parents, 2, out);
    EXPECT_TRUE(SameTransform(out, Move(11, 1, 1)));
    Task::GetBoneTransformToAncestor(pose, parents, 2, 0, out);
    EXPECT_TRUE(SameTransform(out, Move(0, 1, 1)));
    Task::GetBoneTransformToAncestor(pose, parents, 2, 2, out);
    EXPECT_TRUE(SameTransform(out, Identity()));
    Task::GetBoneTransformToAncestor(pose, parents, 2, -1, out);
    EXPECT_TRUE(SameTransform(out, Move(1, 1, 1)));
}

} // namespace
