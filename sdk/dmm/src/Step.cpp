// The scene's step. A small, deterministic model of breaking material:
//
// 1. Each awake object (not asleep, deactivated or frozen) wakes from
//    sleep when pushed; its nodes take gravity, their vuror forces, repulsor
//    impulses and dragger blends, and move by semi-implicit Euler. Anchored
//    and frozen nodes stay; nodes driven by MoveToward go to their target.
// 2. Per island, four islands solved side by side: position constraints on
//    the six edge lengths and the volume of every tet against the shape it
//    has yielded to, with compliance from Young's modulus and Poisson's
//    ratio, for as many iterations as the materials' iteration limits give.
// 3. On the calling thread, in scene order: tet links as springs between
//    the two centroids, then contacts between objects (tet boxes in each
//    object's box tree, tet against tet by GJK), whose penetration is
//    projected away and which fill the summaries and the full report.
// 4. Per island: velocities from the positions, damping, a node that came
//    out not finite put back where it began, and plastic flow of each tet's
//    yielded shape.
// 5. On the calling thread: fracture where a node's strain (or a Fracture
//    request) reaches its material's toughness, sleep after a second still,
//    and the gathered pushes cleared.
//
// Steps 2 and 4 run in a few shares of consecutive islands of about equal
// work, as many as the work is worth and the processors allow: the calling
// thread runs the lightest share and worker jobs the others (none when the
// work is small). Shares touch only their own islands' nodes and tets and
// their own slice of the scratch, so the result does not depend on how
// the islands are shared out or how many workers run them.
#include "DMMKit.h"
#include "DMMScene.h"
#include "KitHooks.h"
#include "KitMath.h"
#include "KitTree.h"

#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include <emmintrin.h>

namespace Pixelux {
namespace kit {
namespace {

constexpr float kStepEpsilon = 1.1920929e-7f;
constexpr float kBaseDamping = 0.05f;      // per second, on top of the materials' own
constexpr float kSleepSpeed = 0.05f;       // nodes slower than this (root mean square) ...
constexpr float kSleepTime = 1.0f;         // ... for this long: the object sleeps
constexpr float kLargestPoisson = 0.45f;
// Corner pairs of a tet's six edges.
constexpr int kTetEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
constexpr float kFriction = 0.5f;          // share of a contact node's sliding taken away each step

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Sub(const Vector& a, const Vector& b) { return Vector{a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }
Vector Cross(const Vector& a, const Vector& b)
{
    return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
void AddScaled(Vector& v, const Vector& d, float s)
{
    v.x += d.x * s;
    v.y += d.y * s;
    v.z += d.z * s;
}
float Length(const Vector& v) { return std::sqrt(Dot(v, v)); }

bool HasPushes(const Node& n)
{
    return n.GetRepulsorCount() || n.GetDraggerCount() || n.GetFractureCount() || n.IsDriven() ||
           n.GetVuror().x != 0.0f || n.GetVuror().y != 0.0f || n.GetVuror().z != 0.0f;
}

Vector Centroid(const Tet& t)
{
    Vector c;
    for (int k = 0; k < 4; ++k)
        AddScaled(c, t.GetNode(k)->GetPos(), 0.25f);
    return c;
}

float RestVolume6(const Tet& t)
{
    return Determinant(EdgeMatrix(t.GetNode(0)->GetPosMaterial(), t.GetNode(1)->GetPosMaterial(),
                                  t.GetNode(2)->GetPosMaterial(), t.GetNode(3)->GetPosMaterial()));
}

}  // namespace

struct IslandJob {
    Object* object;
    Island* island;
    void* lambdas;    // one solve record per tet of the island; null: solved without keeping any
    int iterations;
    float dt;
    Vector gravity;
    uint32_t nanMended;
};

// The island jobs of a step and how they are cut into shares: share s runs
// the islands [shareFirst[s], shareEnd[s]).
struct StepJobs {
    IslandJob* jobs;
    uint32_t count;
    uint32_t shareFirst[kMaxShares];
    uint32_t shareEnd[kMaxShares];
};

constexpr uint32_t kSolveLanes = 4;  // islands solved side by side
// Work below which a share is not worth waking a worker for (a futex call
// on the calling thread, and a worker that may not be running yet), in tet
// passes of the solver and in tets and nodes of the finish.
constexpr uint64_t kSolveWorkPerShare = 1024;
constexpr uint64_t kFinishWorkPerShare = 4096;

struct Stepper {
    static bool Steps(const Object& o)
    {
        return !(o.m_state & (kObjectAsleep | kObjectDeactivated | kObjectFrozen)) && o.m_tetCount > 0;
    }

    static float W(const Node& n) { return n.m_object->m_stepping ? n.m_invMass : 0.0f; }

    // The yielded shape's edge matrix (the rest shape until the tet yields).
    static Mat3 Shape(const Tet& t)
    {
        if (t.m_hasPlastic)
            return FromRows(t.m_plastic);
        return EdgeMatrix(t.m_nodes[0]->m_posMaterial, t.m_nodes[1]->m_posMaterial, t.m_nodes[2]->m_posMaterial,
                          t.m_nodes[3]->m_posMaterial);
    }

    static void Integrate(IslandJob& job)
    {
        const Island& island = *job.island;
        const bool objectFrozen = job.object->m_state & kObjectFrozen;
        const float dt = job.dt;
        for (uint32_t i = 0; i < island.m_nodeCount; ++i) {
            Node& n = *island.m_nodes[i];
            float mass = 0.0f;
            for (uint32_t k = 0; k < n.m_tetCount; ++k) {
                const Tet& t = *n.m_tets[k];
                const float density = t.m_material ? t.m_material->Get(kDensity) : 0.0f;
                mass += std::fabs(RestVolume6(t)) / 6.0f * density * 0.25f;
            }
            const bool fixed = (n.m_state & (kNodeAnchored | kNodeFrozen)) || objectFrozen;
            n.m_invMass = fixed || n.m_driven || !(mass > FLT_MIN) ? 0.0f : 1.0f / mass;
            n.m_lastFinite = n.m_pos;
            if (!Finite(n.m_pos) || !Finite(n.m_vel)) {
                Mend(n, job);
                continue;
            }
            if (fixed) {
                n.m_vel = Vector{0.0f, 0.0f, 0.0f, n.m_vel.w};
                continue;
            }
            if (!n.m_driven) {
                AddScaled(n.m_vel, job.gravity, dt);
                AddScaled(n.m_vel, n.m_vuror, dt * n.m_invMass);
                AddScaled(n.m_vel, n.m_repulsor, n.m_invMass);
                if (n.m_draggerCount) {
                    Vector target = n.m_dragTarget;
                    const float inv = 1.0f / float(n.m_draggerCount);
                    target.x *= inv, target.y *= inv, target.z *= inv;
                    const float a = std::clamp(n.m_dragRate * inv * dt, 0.0f, 1.0f);
                    AddScaled(n.m_vel, Sub(target, n.m_vel), a);
                }
            }
            AddScaled(n.m_pos, n.m_vel, dt);
            if (!Finite(n.m_pos) || !Finite(n.m_vel))
                Mend(n, job);
        }
    }

    static void Mend(Node& n, IslandJob& job)
    {
        n.m_pos = Finite(n.m_lastFinite) ? n.m_lastFinite : n.m_posMaterial;
        n.m_vel = Vector{};
        n.m_invMass = 0.0f;  // held for the rest of this step so that nothing spreads
        ++job.nanMended;
    }

    static void Correct(Node& n, const Vector& d, float s)
    {
        Vector p = n.m_pos;
        AddScaled(p, d, s);
        if (Finite(p))
            n.m_pos = p;
    }

    // What one tet's constraints need through a step: rest lengths of its
    // six edges and its volume (of the yielded shape), both compliances, and
    // the sums of the corrections made so far.
    struct TetSolve {
        float rest[6];
        float volume;
        float edgeCompliance;
        float volumeCompliance;
        float lambda[7];
        bool active;
    };

    static void PrepareSolve(const Tet& t, float dt, TetSolve* out)
    {
        std::memset(out, 0, sizeof(*out));
        const Material* m = t.m_material;
        const float young = m ? m->Get(kYoungsModulus) : 0.0f;
        if (!(young > 0.0f))
            return;
        const float poisson = std::clamp(m->Get(kPoissonsRatio), 0.0f, kLargestPoisson);
        const float bulk = young / (3.0f * (1.0f - 2.0f * poisson));
        out->edgeCompliance = 1.0f / (young * dt * dt);
        out->volumeCompliance = 1.0f / (bulk * dt * dt);
        const Mat3 shape = Shape(t);
        for (int e = 0; e < 6; ++e) {
            float r[3];
            for (int k = 0; k < 3; ++k) {
                const float pi = kTetEdges[e][0] ? shape.m[k][kTetEdges[e][0] - 1] : 0.0f;
                const float pj = shape.m[k][kTetEdges[e][1] - 1];
                r[k] = pj - pi;
            }
            out->rest[e] = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        }
        out->volume = Determinant(shape);
        out->active = true;
    }

    // One pass over the tet's constraints. Without kept sums (keep false)
    // each pass starts them from 0.
    static void SolveTet(Tet& t, TetSolve& c, bool keep)
    {
        if (!c.active)
            return;
        if (!keep)
            std::memset(c.lambda, 0, sizeof(c.lambda));
        for (int e = 0; e < 6; ++e) {
            Node& a = *t.m_nodes[kTetEdges[e][0]];
            Node& b = *t.m_nodes[kTetEdges[e][1]];
            const float wa = a.m_invMass, wb = b.m_invMass;
            if (wa + wb <= 0.0f)
                continue;
            Vector d = Sub(b.m_pos, a.m_pos);
            const float len = Length(d);
            if (!(len > FLT_EPSILON))
                continue;
            d.x /= len, d.y /= len, d.z /= len;
            const float dl = (c.rest[e] - len - c.edgeCompliance * c.lambda[e]) / (wa + wb + c.edgeCompliance);
            if (!std::isfinite(dl))
                continue;
            c.lambda[e] += dl;
            Correct(a, d, -wa * dl);
            Correct(b, d, wb * dl);
        }
        Node* n[4] = {t.m_nodes[0], t.m_nodes[1], t.m_nodes[2], t.m_nodes[3]};
        const Vector e1 = Sub(n[1]->m_pos, n[0]->m_pos), e2 = Sub(n[2]->m_pos, n[0]->m_pos),
                     e3 = Sub(n[3]->m_pos, n[0]->m_pos);
        Vector g[4];
        g[1] = Cross(e2, e3);
        g[2] = Cross(e3, e1);
        g[3] = Cross(e1, e2);
        g[0] = Vector{-(g[1].x + g[2].x + g[3].x), -(g[1].y + g[2].y + g[3].y), -(g[1].z + g[2].z + g[3].z), 0.0f};
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
            sum += n[k]->m_invMass * Dot(g[k], g[k]);
        if (!(sum > 0.0f))
            return;
        const float dl = (c.volume - Dot(e1, g[1]) - c.volumeCompliance * c.lambda[6]) / (sum + c.volumeCompliance);
        if (!std::isfinite(dl))
            return;
        c.lambda[6] += dl;
        for (int k = 0; k < 4; ++k)
            Correct(*n[k], g[k], n[k]->m_invMass * dl);
    }

    static void Solve(IslandJob& job)
    {
        const Island& island = *job.island;
        TetSolve* kept = reinterpret_cast<TetSolve*>(job.lambdas);
        if (kept)
            for (uint32_t t = 0; t < island.m_tetCount; ++t)
                PrepareSolve(*island.m_tets[t], job.dt, kept + t);
        for (int it = 0; it < job.iterations; ++it) {
            for (uint32_t t = 0; t < island.m_tetCount; ++t) {
                if (kept) {
                    SolveTet(*island.m_tets[t], kept[t], true);
                } else {
                    TetSolve c;
                    PrepareSolve(*island.m_tets[t], job.dt, &c);
                    SolveTet(*island.m_tets[t], c, false);
                }
            }
        }
    }

    static void Finish(IslandJob& job)
    {
        const Island& island = *job.island;
        const float dt = job.dt;
        float damping = kBaseDamping;
        for (uint32_t t = 0; t < island.m_tetCount; ++t) {
            const Material* m = island.m_tets[t]->m_material;
            if (m)
                damping = std::max(damping, kBaseDamping + std::max(0.0f, m->Get(kYoungsModulusDamp)) +
                                                std::max(0.0f, m->Get(kRaleighDamp)));
        }
        const float keep = 1.0f / (1.0f + damping * dt);
        for (uint32_t i = 0; i < island.m_nodeCount; ++i) {
            Node& n = *island.m_nodes[i];
            if (!Finite(n.m_pos)) {
                Mend(n, job);
                continue;
            }
            if (n.m_state & (kNodeAnchored | kNodeFrozen) || (job.object->m_state & kObjectFrozen))
                continue;
            const Vector moved = Sub(n.m_pos, n.m_lastFinite);
            n.m_vel = Vector{moved.x / dt, moved.y / dt, moved.z / dt, n.m_vel.w};
            if (!n.m_driven)
                n.m_vel.x *= keep, n.m_vel.y *= keep, n.m_vel.z *= keep;
            if (!Finite(n.m_vel))
                Mend(n, job);
        }
        for (uint32_t t = 0; t < island.m_tetCount; ++t)
            Yield(*island.m_tets[t], dt);
    }

    // Plastic flow: past the yield strain the yielded shape creeps towards
    // the present one, until its own strain against the rest shape reaches
    // the largest yield.
    static void Yield(Tet& t, float dt)
    {
        const Mat3 now = EdgeMatrix(t.m_nodes[0]->m_pos, t.m_nodes[1]->m_pos, t.m_nodes[2]->m_pos, t.m_nodes[3]->m_pos);
        const Mat3 shape = Shape(t);
        t.m_strain = StrainSquared(now, shape);
        const Material* m = t.m_material;
        if (!m)
            return;
        const float yield = m->Get(kYield), maxYield = m->Get(kMaxYield), creep = m->Get(kCreep);
        if (!(yield > 0.0f) || !(creep > 0.0f) || !(std::sqrt(t.m_strain) > yield))
            return;
        const float a = std::clamp(creep * dt, 0.0f, 1.0f);
        Mat3 next{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                next.m[i][j] = shape.m[i][j] + (now.m[i][j] - shape.m[i][j]) * a;
        const float detNext = Determinant(next), detShape = Determinant(shape);
        if (!(std::fabs(detNext) > FLT_EPSILON) || (detNext > 0.0f) != (detShape > 0.0f))
            return;  // never yield to a flat or turned-over shape
        const Mat3 rest = EdgeMatrix(t.m_nodes[0]->m_posMaterial, t.m_nodes[1]->m_posMaterial,
                                     t.m_nodes[2]->m_posMaterial, t.m_nodes[3]->m_posMaterial);
        if (maxYield > 0.0f && std::sqrt(StrainSquared(next, rest)) > maxYield)
            return;
        ToRows(next, t.m_plastic);
        t.m_hasPlastic = true;
        t.m_strain = StrainSquared(now, next);
    }

    // --- Four islands at once ------------------------------------------------
    //
    // The constraint passes are a chain of square roots and divisions, each
    // waiting on the last. Islands share no nodes, so four of them are solved
    // side by side, one per lane, each in its own tet and pass order with the
    // same operations as SolveTet: the result is the same to the bit.

    static __m128 FiniteMask(__m128 v)
    {
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
        return _mm_cmplt_ps(magnitude, _mm_set1_ps(FLT_MAX * 2.0f));  // false for NaN and infinities
    }

    struct LanePoints {
        __m128 x, y, z, w;
    };

    static LanePoints LoadPoints(Node* const* nodes)
    {
        LanePoints p{_mm_loadu_ps(&nodes[0]->m_pos.x), _mm_loadu_ps(&nodes[1]->m_pos.x),
                     _mm_loadu_ps(&nodes[2]->m_pos.x), _mm_loadu_ps(&nodes[3]->m_pos.x)};
        _MM_TRANSPOSE4_PS(p.x, p.y, p.z, p.w);
        return p;
    }

    static void StorePoints(Node* const* nodes, LanePoints p)
    {
        _MM_TRANSPOSE4_PS(p.x, p.y, p.z, p.w);
        _mm_storeu_ps(&nodes[0]->m_pos.x, p.x);
        _mm_storeu_ps(&nodes[1]->m_pos.x, p.y);
        _mm_storeu_ps(&nodes[2]->m_pos.x, p.z);
        _mm_storeu_ps(&nodes[3]->m_pos.x, p.w);
    }

    static __m128 LoadInvMass(Node* const* nodes)
    {
        return _mm_setr_ps(nodes[0]->m_invMass, nodes[1]->m_invMass, nodes[2]->m_invMass, nodes[3]->m_invMass);
    }

    // Correct for each lane in ok: p += d * s where the result is finite.
    static void CorrectLanes(LanePoints& p, __m128 dx, __m128 dy, __m128 dz, __m128 s, __m128 ok)
    {
        const __m128 x = _mm_add_ps(p.x, _mm_mul_ps(dx, s));
        const __m128 y = _mm_add_ps(p.y, _mm_mul_ps(dy, s));
        const __m128 z = _mm_add_ps(p.z, _mm_mul_ps(dz, s));
        ok = _mm_and_ps(ok, _mm_and_ps(FiniteMask(x), _mm_and_ps(FiniteMask(y), FiniteMask(z))));
        p.x = Select(ok, x, p.x);
        p.y = Select(ok, y, p.y);
        p.z = Select(ok, z, p.z);
    }

    static __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

    // One pass of SolveTet (sums kept) over one tet per lane: n[k] holds
    // corner k of every lane (four distinct nodes within a lane), live the
    // lanes that solve (the others are written back as they were). The
    // corners stay in registers from the first edge to the volume.
    static void SolveTetLanes(Node* const (&n)[4][4], TetSolve* const (&c)[4], __m128 live)
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 sign = _mm_set1_ps(-0.0f);
        LanePoints p[4] = {LoadPoints(n[0]), LoadPoints(n[1]), LoadPoints(n[2]), LoadPoints(n[3])};
        const __m128 w[4] = {LoadInvMass(n[0]), LoadInvMass(n[1]), LoadInvMass(n[2]), LoadInvMass(n[3])};
        const __m128 ec = _mm_setr_ps(c[0]->edgeCompliance, c[1]->edgeCompliance, c[2]->edgeCompliance,
                                      c[3]->edgeCompliance);
        alignas(16) float lambdas[7][4];
        for (int e = 0; e < 7; ++e)
            for (int l = 0; l < 4; ++l)
                lambdas[e][l] = c[l]->lambda[e];
        for (int e = 0; e < 6; ++e) {
            const int ia = kTetEdges[e][0], ib = kTetEdges[e][1];
            const __m128 wa = w[ia], wb = w[ib];
            const __m128 ws = _mm_add_ps(wa, wb);
            __m128 m = _mm_and_ps(live, _mm_cmpnle_ps(ws, zero));
            LanePoints& pa = p[ia];
            LanePoints& pb = p[ib];
            __m128 dx = _mm_sub_ps(pb.x, pa.x), dy = _mm_sub_ps(pb.y, pa.y), dz = _mm_sub_ps(pb.z, pa.z);
            const __m128 len = _mm_sqrt_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
            m = _mm_and_ps(m, _mm_cmpgt_ps(len, _mm_set1_ps(FLT_EPSILON)));
            dx = _mm_div_ps(dx, len), dy = _mm_div_ps(dy, len), dz = _mm_div_ps(dz, len);
            const __m128 rest = _mm_setr_ps(c[0]->rest[e], c[1]->rest[e], c[2]->rest[e], c[3]->rest[e]);
            const __m128 lambda = _mm_load_ps(lambdas[e]);
            const __m128 dl = _mm_div_ps(_mm_sub_ps(_mm_sub_ps(rest, len), _mm_mul_ps(ec, lambda)), _mm_add_ps(ws, ec));
            m = _mm_and_ps(m, FiniteMask(dl));
            _mm_store_ps(lambdas[e], Select(m, _mm_add_ps(lambda, dl), lambda));
            CorrectLanes(pa, dx, dy, dz, _mm_mul_ps(_mm_xor_ps(wa, sign), dl), m);
            CorrectLanes(pb, dx, dy, dz, _mm_mul_ps(wb, dl), m);
        }
        const __m128 e1x = _mm_sub_ps(p[1].x, p[0].x), e1y = _mm_sub_ps(p[1].y, p[0].y), e1z = _mm_sub_ps(p[1].z, p[0].z);
        const __m128 e2x = _mm_sub_ps(p[2].x, p[0].x), e2y = _mm_sub_ps(p[2].y, p[0].y), e2z = _mm_sub_ps(p[2].z, p[0].z);
        const __m128 e3x = _mm_sub_ps(p[3].x, p[0].x), e3y = _mm_sub_ps(p[3].y, p[0].y), e3z = _mm_sub_ps(p[3].z, p[0].z);
        const auto cross = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz, __m128* out) {
            out[0] = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
            out[1] = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
            out[2] = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
        };
        __m128 g[4][3];
        cross(e2x, e2y, e2z, e3x, e3y, e3z, g[1]);
        cross(e3x, e3y, e3z, e1x, e1y, e1z, g[2]);
        cross(e1x, e1y, e1z, e2x, e2y, e2z, g[3]);
        for (int k = 0; k < 3; ++k)
            g[0][k] = _mm_xor_ps(_mm_add_ps(_mm_add_ps(g[1][k], g[2][k]), g[3][k]), sign);
        const auto dot = [](const __m128* a, __m128 bx, __m128 by, __m128 bz) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a[0], bx), _mm_mul_ps(a[1], by)), _mm_mul_ps(a[2], bz));
        };
        __m128 sum = zero;
        for (int k = 0; k < 4; ++k)
            sum = _mm_add_ps(sum, _mm_mul_ps(w[k], dot(g[k], g[k][0], g[k][1], g[k][2])));
        __m128 m = _mm_and_ps(live, _mm_cmpgt_ps(sum, zero));
        const __m128 vc = _mm_setr_ps(c[0]->volumeCompliance, c[1]->volumeCompliance, c[2]->volumeCompliance,
                                      c[3]->volumeCompliance);
        const __m128 volume = _mm_setr_ps(c[0]->volume, c[1]->volume, c[2]->volume, c[3]->volume);
        const __m128 lambda = _mm_load_ps(lambdas[6]);
        const __m128 dl = _mm_div_ps(_mm_sub_ps(_mm_sub_ps(volume, dot(g[1], e1x, e1y, e1z)), _mm_mul_ps(vc, lambda)),
                                     _mm_add_ps(sum, vc));
        m = _mm_and_ps(m, FiniteMask(dl));
        _mm_store_ps(lambdas[6], Select(m, _mm_add_ps(lambda, dl), lambda));
        for (int k = 0; k < 4; ++k)
            CorrectLanes(p[k], g[k][0], g[k][1], g[k][2], _mm_mul_ps(w[k], dl), m);
        for (int k = 0; k < 4; ++k)
            StorePoints(n[k], p[k]);
        for (int e = 0; e < 7; ++e)
            for (int l = 0; l < 4; ++l)
                c[l]->lambda[e] = lambdas[e][l];
    }

    // Solve for up to four islands' jobs at once: those with kept sums in
    // lanes, the others one by one. An island alone goes without the lanes:
    // three idle lanes cost more than the scalar passes, which give the same
    // result.
    static void SolveBatch(IslandJob* jobs, uint32_t count)
    {
        if (count == 1) {
            Solve(jobs[0]);
            return;
        }
        int passes = 0;
        uint32_t longest = 0;
        for (uint32_t l = 0; l < count; ++l) {
            IslandJob& job = jobs[l];
            if (!job.lambdas) {
                Solve(job);
                continue;
            }
            bool distinct = true;
            for (uint32_t t = 0; t < job.island->m_tetCount && distinct; ++t) {
                Node* const* q = job.island->m_tets[t]->m_nodes;
                distinct = q[0] != q[1] && q[0] != q[2] && q[0] != q[3] && q[1] != q[2] && q[1] != q[3] && q[2] != q[3];
            }
            if (!distinct) {  // the lanes keep a tet's corners apart; such a tet is solved as it stands
                Solve(job);
                job.lambdas = nullptr;
                continue;
            }
            TetSolve* kept = reinterpret_cast<TetSolve*>(job.lambdas);
            for (uint32_t t = 0; t < job.island->m_tetCount; ++t)
                PrepareSolve(*job.island->m_tets[t], job.dt, kept + t);
            passes = std::max(passes, job.iterations);
            longest = std::max(longest, job.island->m_tetCount);
        }
        Node idle;  // the corners of a lane with nothing to solve
        TetSolve idleSolve{};
        const __m128 laneBit[4] = {_mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0)),
                                   _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0)),
                                   _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0)),
                                   _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1))};
        for (int it = 0; it < passes; ++it) {
            for (uint32_t t = 0; t < longest; ++t) {
                Node* corners[4][4];
                TetSolve* c[4];
                __m128 live = _mm_setzero_ps();
                for (uint32_t l = 0; l < 4; ++l) {
                    const IslandJob* job = l < count ? jobs + l : nullptr;
                    TetSolve* s = job && job->lambdas && it < job->iterations && t < job->island->m_tetCount
                                      ? reinterpret_cast<TetSolve*>(job->lambdas) + t
                                      : nullptr;
                    if (s && s->active) {
                        const Tet& tet = *job->island->m_tets[t];
                        for (int k = 0; k < 4; ++k)
                            corners[k][l] = tet.m_nodes[k];
                        c[l] = s;
                        live = _mm_or_ps(live, laneBit[l]);
                    } else {
                        for (int k = 0; k < 4; ++k)
                            corners[k][l] = &idle;
                        c[l] = &idleSolve;
                    }
                }
                if (_mm_movemask_ps(live))
                    SolveTetLanes(corners, c, live);
            }
        }
    }

    // Cuts the jobs into shares of about equal work, in runs of unit islands,
    // and puts the lightest share first, for the calling thread: it waits for
    // the others once it is done. Returns how many shares there are.
    static uint32_t CutShares(StepJobs& all, uint32_t unit, uint64_t workPerShare,
                              uint64_t (*work)(const IslandJob* jobs, uint32_t count))
    {
        const uint32_t runs = (all.count + unit - 1) / unit;
        const auto runWork = [&](uint32_t r) { return work(all.jobs + r * unit, std::min(unit, all.count - r * unit)); };
        uint64_t total = 0;
        for (uint32_t r = 0; r < runs; ++r)
            total += runWork(r);
        const uint32_t shares = std::min(ShareCount(total, workPerShare), runs);
        uint64_t weight[kMaxShares] = {};
        uint32_t cut = 0;
        uint64_t done = 0;
        all.shareFirst[0] = 0;
        for (uint32_t r = 0; r < runs; ++r) {
            const uint64_t w = runWork(r);
            done += w;
            weight[cut] += w;
            if (r + 1 < runs && cut + 1 < shares && done * shares >= total * (cut + 1)) {
                all.shareEnd[cut] = (r + 1) * unit;
                all.shareFirst[++cut] = (r + 1) * unit;
            }
        }
        all.shareEnd[cut++] = all.count;
        uint32_t lightest = 0;
        for (uint32_t s = 1; s < cut; ++s)
            lightest = weight[s] < weight[lightest] ? s : lightest;
        std::swap(all.shareFirst[0], all.shareFirst[lightest]);
        std::swap(all.shareEnd[0], all.shareEnd[lightest]);
        return cut;
    }

    // Islands solved side by side take as many passes over as many tets as
    // the largest of them needs.
    static uint64_t SolveWork(const IslandJob* jobs, uint32_t count)
    {
        uint64_t passes = 0, longest = 0, nodes = 0;
        for (uint32_t l = 0; l < count; ++l) {
            passes = std::max<uint64_t>(passes, uint64_t(jobs[l].iterations));
            longest = std::max<uint64_t>(longest, jobs[l].island->m_tetCount);
            nodes += jobs[l].island->m_nodeCount;
        }
        return passes * longest + nodes;
    }

    static uint64_t FinishWork(const IslandJob* jobs, uint32_t count)
    {
        uint64_t work = 0;
        for (uint32_t l = 0; l < count; ++l)
            work += uint64_t(jobs[l].island->m_tetCount) + jobs[l].island->m_nodeCount;
        return work;
    }

    // A share's islands, in batches of kSolveLanes from the share's start
    // (a multiple of it): the batches of the whole step's islands.
    static void IntegrateAndSolveShare(void* user, uintptr_t share)
    {
        StepJobs& all = *static_cast<StepJobs*>(user);
        const uint32_t end = all.shareEnd[share];
        for (uint32_t first = all.shareFirst[share]; first < end; first += kSolveLanes) {
            const uint32_t count = std::min(kSolveLanes, end - first);
            for (uint32_t l = 0; l < count; ++l)
                Integrate(all.jobs[first + l]);
            SolveBatch(all.jobs + first, count);
        }
    }

    static void FinishShare(void* user, uintptr_t share)
    {
        StepJobs& all = *static_cast<StepJobs*>(user);
        for (uint32_t i = all.shareFirst[share]; i < all.shareEnd[share]; ++i)
            Finish(all.jobs[i]);
    }

    // --- Tet links ---------------------------------------------------------

    static void SolveLinks(Scene& scene, float dt)
    {
        for (uint32_t i = 0; i < scene.m_linkCount; ++i) {
            const TetLink& link = scene.m_links[i];
            if (!(link.strength > 0.0f) || link.tetA >= link.objectA->m_tetCount || link.tetB >= link.objectB->m_tetCount)
                continue;
            Tet& a = link.objectA->m_tets[link.tetA];
            Tet& b = link.objectB->m_tets[link.tetB];
            Vector d = Sub(Centroid(a), Centroid(b));
            const float len = Length(d);
            if (!(len > FLT_EPSILON))
                continue;
            d.x /= len, d.y /= len, d.z /= len;
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += (W(*a.m_nodes[k]) + W(*b.m_nodes[k])) / 16.0f;
            const float compliance = 1.0f / (link.strength * dt * dt);
            if (!(sum > 0.0f))
                continue;
            const float dl = -(len - link.restLength) / (sum + compliance);
            for (int k = 0; k < 4; ++k) {
                Correct(*a.m_nodes[k], d, W(*a.m_nodes[k]) * dl * 0.25f);
                Correct(*b.m_nodes[k], d, -W(*b.m_nodes[k]) * dl * 0.25f);
            }
            // Damping: the centroids' relative motion along the link this
            // step loses damping x dt of itself (all of it at most).
            const float keep = std::clamp(link.damping * dt, 0.0f, 1.0f);
            if (!(keep > 0.0f))
                continue;
            Vector moved;
            for (int k = 0; k < 4; ++k) {
                if (a.m_object->m_stepping)
                    AddScaled(moved, Sub(a.m_nodes[k]->m_pos, a.m_nodes[k]->m_lastFinite), 0.25f);
                if (b.m_object->m_stepping)
                    AddScaled(moved, Sub(b.m_nodes[k]->m_pos, b.m_nodes[k]->m_lastFinite), -0.25f);
            }
            const float dd = -keep * Dot(moved, d) / sum;
            for (int k = 0; k < 4; ++k) {
                Correct(*a.m_nodes[k], d, W(*a.m_nodes[k]) * dd * 0.25f);
                Correct(*b.m_nodes[k], d, -W(*b.m_nodes[k]) * dd * 0.25f);
            }
        }
    }

    // --- Contacts ----------------------------------------------------------

    static bool MayCollide(const Object& a, const Object& b)
    {
        return (a.m_collideBits & b.m_groupBits) || (b.m_collideBits & a.m_groupBits);
    }

    static void RefreshTree(Object& o, uint32_t step)
    {
        if (o.m_treeStep == step)
            return;
        o.m_treeStep = step;
        btDbvt* tree = static_cast<btDbvt*>(o.m_tree);
        for (uint32_t t = 0; t < o.m_tetCount; ++t) {
            btDbvtVolume volume = TetVolume(o.m_tets[t]);
            tree->update(static_cast<btDbvtNode*>(o.m_leaves[t]), volume);
        }
    }

    // The tet's velocity as this step moves it (before constraints and
    // contacts correct it); 0 for an object the step leaves where it is.
    static Vector TetVelocity(const Tet& t)
    {
        Vector v;
        if (!t.m_object->m_stepping)
            return v;
        for (int k = 0; k < 4; ++k)
            AddScaled(v, t.m_nodes[k]->m_vel, 0.25f);
        return v;
    }

    struct PairCollide : btDbvt::ICollide {
        Scene* scene;
        Object* a;
        Object* b;
        float dt;
        void Process(const btDbvtNode* la, const btDbvtNode* lb) override
        {
            Stepper::TetPair(*scene, a->m_tets[la->dataAsInt], b->m_tets[lb->dataAsInt], dt);
        }
    };

    // Whether a face plane of t has every corner of o more than the contact
    // margin beyond it. GJK's distance never falls below the true distance,
    // so it would find such a pair apart too: the pair goes without it, for
    // the same contacts. The slack covers the rounding of the plane's gap.
    static bool FaceHoldsApart(const Tet& t, const Tet& o)
    {
        constexpr float kApartSlack = 1e-4f;
        for (int f = 0; f < 4; ++f) {
            const Vector& a = t.m_nodes[(f + 1) & 3]->m_pos;
            const Vector n = Cross(Sub(t.m_nodes[(f + 2) & 3]->m_pos, a), Sub(t.m_nodes[(f + 3) & 3]->m_pos, a));
            const float side = Dot(n, Sub(t.m_nodes[f]->m_pos, a));
            if (!(side != 0.0f))
                continue;  // a flat tet
            const float gap = (kContactMargin + kApartSlack) * Length(n);
            const float outward = side > 0.0f ? -1.0f : 1.0f;
            int beyond = 0;
            for (int k = 0; k < 4; ++k)
                beyond += outward * Dot(n, Sub(o.m_nodes[k]->m_pos, a)) > gap ? 1 : 0;
            if (beyond == 4)
                return true;
        }
        return false;
    }

    static void TetPair(Scene& scene, Tet& ta, Tet& tb, float dt)
    {
        if (FaceHoldsApart(ta, tb) || FaceHoldsApart(tb, ta))
            return;
        btVector3 pa[4], pb[4];
        for (int k = 0; k < 4; ++k) {
            const Vector& p = ta.m_nodes[k]->m_pos;
            const Vector& q = tb.m_nodes[k]->m_pos;
            pa[k] = btVector3(p.x, p.y, p.z);
            pb[k] = btVector3(q.x, q.y, q.z);
        }
        btConvexPointCloudShape shapeA(pa, 4, btVector3(1, 1, 1), false);
        btConvexPointCloudShape shapeB(pb, 4, btVector3(1, 1, 1), false);
        shapeA.setMargin(0.0f);
        shapeB.setMargin(0.0f);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depthSolver;
        btGjkPairDetector gjk(&shapeA, &shapeB, &simplex, &depthSolver);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA.setIdentity();
        input.m_transformB.setIdentity();
        btPointCollector result;
        gjk.getClosestPoints(input, result, nullptr);
        if (!result.m_hasResult || !(result.m_distance < kContactMargin))
            return;
        Vector normal{float(result.m_normalOnBInWorld.x()), float(result.m_normalOnBInWorld.y()),
                      float(result.m_normalOnBInWorld.z()), 0.0f};
        const float nl = Length(normal);
        if (nl > FLT_EPSILON)
            normal.x /= nl, normal.y /= nl, normal.z /= nl;
        // The separating direction: of the two tets' surface faces, the one
        // along whose normal they overlap least (GJK's own direction for two
        // tets inside their objects).
        float overlap = FLT_MAX;
        bool found = false;
        for (int side = 0; side < 2; ++side) {
            const Tet& t = side ? ta : tb;
            for (int f = 0; f < 4; ++f) {
                Vector n;
                if (!SurfaceNormal(t, f, &n))
                    continue;
                if (side)
                    n.x = -n.x, n.y = -n.y, n.z = -n.z;  // a's outward normal, turned to point from b to a
                const float o = Overlap(ta, tb, n);
                if (o < overlap)
                    overlap = o, normal = n, found = true;
            }
        }
        if (!found && !(nl > FLT_EPSILON))
            return;
        if (!found)
            overlap = Overlap(ta, tb, normal);
        const Vector position{float(result.m_pointInWorld.x()), float(result.m_pointInWorld.y()),
                              float(result.m_pointInWorld.z()), 0.0f};
        const Vector va = TetVelocity(ta), vb = TetVelocity(tb);
        const float normalVelocity = Dot(Sub(va, vb), normal);
        const float relativeSpeed = Length(Sub(va, vb));

        // Nodes of a below b's top along the normal and nodes of b above a's
        // bottom go back, each side by its share; part of their sliding goes.
        if (overlap > 0.0f) {
            float wa = 0.0f, wb = 0.0f;
            for (int k = 0; k < 4; ++k)
                wa += W(*ta.m_nodes[k]), wb += W(*tb.m_nodes[k]);
            if (wa + wb > 0.0f) {
                const float shareA = wa / (wa + wb), shareB = wb / (wa + wb);
                float topB = -FLT_MAX, bottomA = FLT_MAX;
                for (int k = 0; k < 4; ++k) {
                    topB = std::max(topB, Dot(tb.m_nodes[k]->m_pos, normal));
                    bottomA = std::min(bottomA, Dot(ta.m_nodes[k]->m_pos, normal));
                }
                for (int k = 0; k < 4; ++k) {
                    Node& a = *ta.m_nodes[k];
                    const float inA = topB - Dot(a.m_pos, normal);
                    if (inA > 0.0f && W(a) > 0.0f) {
                        Correct(a, normal, inA * shareA);
                        Rub(a, vb, normal, dt);
                    }
                    Node& b = *tb.m_nodes[k];
                    const float inB = Dot(b.m_pos, normal) - bottomA;
                    if (inB > 0.0f && W(b) > 0.0f) {
                        Correct(b, normal, -inB * shareB);
                        Rub(b, va, normal, dt);
                    }
                }
            }
        }
        Record(scene, ta, tb, position, normal, normalVelocity, relativeSpeed);
        // A resting object that is struck wakes for the next step.
        if (normalVelocity < -kSleepSpeed) {
            ta.m_object->m_state &= ~kObjectAsleep;
            tb.m_object->m_state &= ~kObjectAsleep;
        }
    }

    // Friction: takes kFriction of the node's sliding this step, relative to
    // the other side's velocity and across the contact normal, away. Applied
    // once per touching tet pair, it never reverses the sliding.
    static void Rub(Node& n, const Vector& other, const Vector& normal, float dt)
    {
        Vector slide = Sub(n.m_pos, n.m_lastFinite);
        AddScaled(slide, other, -dt);
        AddScaled(slide, normal, -Dot(slide, normal));
        Correct(n, slide, -kFriction);
    }

    // Outward unit normal of face f (the corners other than f) when no other
    // tet of the object has the same three nodes.
    static bool SurfaceNormal(const Tet& t, int f, Vector* normal)
    {
        const Node* a = t.m_nodes[(f + 1) & 3];
        const Node* b = t.m_nodes[(f + 2) & 3];
        const Node* c = t.m_nodes[(f + 3) & 3];
        for (uint32_t k = 0; k < a->m_tetCount; ++k) {
            const Tet* o = a->m_tets[k];
            if (o == &t)
                continue;
            int shared = 0;
            for (const Node* n : o->m_nodes)
                shared += (n == b || n == c) ? 1 : 0;
            if (shared == 2)
                return false;
        }
        Vector n = Cross(Sub(b->m_pos, a->m_pos), Sub(c->m_pos, a->m_pos));
        const float len = Length(n);
        if (!(len > FLT_EPSILON))
            return false;
        n.x /= len, n.y /= len, n.z /= len;
        if (Dot(n, Sub(t.m_nodes[f]->m_pos, a->m_pos)) > 0.0f)
            n.x = -n.x, n.y = -n.y, n.z = -n.z;
        *normal = n;
        return true;
    }

    // How far b reaches past a's lowest point along n (n from b to a).
    static float Overlap(const Tet& a, const Tet& b, const Vector& n)
    {
        float top = -FLT_MAX, bottom = FLT_MAX;
        for (int k = 0; k < 4; ++k) {
            top = std::max(top, Dot(b.m_nodes[k]->m_pos, n));
            bottom = std::min(bottom, Dot(a.m_nodes[k]->m_pos, n));
        }
        return top - bottom;
    }

    static void Record(Scene& scene, Tet& ta, Tet& tb, const Vector& position, const Vector& normal, float nv,
                       float relativeSpeed)
    {
        if (scene.m_contactCount < scene.m_contactCapacity) {
            CONTACT& c = static_cast<CONTACT*>(scene.m_contactWork)[scene.m_contactCount++];
            c = CONTACT{};
            c.tetA = &ta;
            c.tetB = &tb;
            c.materialA = ta.m_material;
            c.materialB = tb.m_material;
            c.position = position;
            c.normal = normal;
            c.normalVelocity = nv;
        } else {
            ++scene.m_droppedContacts;
        }
        ContactSummary* summaries = static_cast<ContactSummary*>(scene.m_work);
        ContactSummary* s = nullptr;
        bool swapped = false;
        for (uint32_t i = 0; i < scene.m_summaryCount && !s; ++i) {
            if (summaries[i].materialA == ta.m_material && summaries[i].materialB == tb.m_material)
                s = summaries + i;
            else if (summaries[i].materialA == tb.m_material && summaries[i].materialB == ta.m_material)
                s = summaries + i, swapped = true;
        }
        if (!s) {
            if (scene.m_summaryCount >= scene.m_workCapacity)
                return;
            s = summaries + scene.m_summaryCount++;
            *s = ContactSummary{};
            s->materialA = ta.m_material;
            s->materialB = tb.m_material;
            s->maxSpeed = -1.0f;
        }
        const float speed = nv < 0.0f ? relativeSpeed : 0.0f;
        if (speed > s->maxSpeed) {
            s->maxSpeed = speed;
            s->position = position;
            s->tetA = swapped ? &tb : &ta;
            s->tetB = swapped ? &ta : &tb;
        }
        if (speed >= scene.m_statisticsSpeed) {
            // meanSpeed holds the sum until the step ends.
            ++s->count;
            s->meanSpeed += speed;
        }
    }

    static void Contacts(Scene& scene, float dt)
    {
        scene.m_contactCount = 0;
        scene.m_summaryCount = 0;
        scene.m_droppedContacts = 0;
        for (uint32_t i = 0; i < scene.m_objectCount; ++i)
            if (!(scene.m_objects[i]->m_state & kObjectDeactivated))
                scene.m_objects[i]->GetBoundingBox(&scene.m_objects[i]->m_boxMin, &scene.m_objects[i]->m_boxMax);
        for (uint32_t i = 0; i < scene.m_objectCount; ++i) {
            Object& a = *scene.m_objects[i];
            if ((a.m_state & kObjectDeactivated) || a.m_tetCount == 0)
                continue;
            for (uint32_t j = i + 1; j < scene.m_objectCount; ++j) {
                Object& b = *scene.m_objects[j];
                if ((b.m_state & kObjectDeactivated) || b.m_tetCount == 0 || !(a.m_stepping || b.m_stepping) ||
                    !MayCollide(a, b))
                    continue;
                const Vector &amin = a.m_boxMin, &amax = a.m_boxMax, &bmin = b.m_boxMin, &bmax = b.m_boxMax;
                if (amin.x > bmax.x + kContactMargin || bmin.x > amax.x + kContactMargin ||
                    amin.y > bmax.y + kContactMargin || bmin.y > amax.y + kContactMargin ||
                    amin.z > bmax.z + kContactMargin || bmin.z > amax.z + kContactMargin)
                    continue;
                a.EnsureTopology();
                b.EnsureTopology();
                RefreshTree(a, scene.m_stepCount);
                RefreshTree(b, scene.m_stepCount);
                PairCollide collide;
                collide.scene = &scene;
                collide.a = &a;
                collide.b = &b;
                collide.dt = dt;
                btDbvt* tree = static_cast<btDbvt*>(a.m_tree);
                tree->collideTTpersistentStack(tree->m_root, static_cast<btDbvt*>(b.m_tree)->m_root, collide);
            }
        }
        ContactSummary* summaries = static_cast<ContactSummary*>(scene.m_work);
        for (uint32_t i = 0; i < scene.m_summaryCount; ++i)
            summaries[i].meanSpeed = summaries[i].count ? summaries[i].meanSpeed / float(summaries[i].count) : 0.0f;
    }

    // --- Fracture ----------------------------------------------------------

    static float Toughness(const Node& n)
    {
        float toughness = 0.0f;
        for (uint32_t k = 0; k < n.m_tetCount; ++k) {
            const Material* m = n.m_tets[k]->m_material;
            const float t = m ? m->Get(kToughness) : 0.0f;
            if (t > 0.0f && (toughness == 0.0f || t < toughness))
                toughness = t;
        }
        return toughness;  // 0: the node does not break
    }

    static int SplitLimit(const Object& o)
    {
        int limit = 1;
        for (uint32_t t = 0; t < o.m_tetCount; ++t)
            if (o.m_tets[t].m_material)
                limit = std::max(limit, o.m_tets[t].m_material->Get(kSplitLimit));
        return limit;
    }

    // The node's most stretched edge, as a unit direction; false when none is.
    static bool MostStrainedEdge(const Node& n, Vector* direction)
    {
        float worst = 0.0f;
        for (uint32_t k = 0; k < n.m_neighborCount; ++k) {
            const Node& o = *n.m_neighbors[k];
            const Vector now = Sub(o.m_pos, n.m_pos);
            const float rest = Length(Sub(o.m_posMaterial, n.m_posMaterial));
            const float len = Length(now);
            if (!(rest > FLT_EPSILON) || !(len > FLT_EPSILON))
                continue;
            const float stretch = std::fabs(len / rest - 1.0f);
            if (stretch > worst) {
                worst = stretch;
                *direction = Vector{now.x / len, now.y / len, now.z / len, 0.0f};
            }
        }
        return worst > 0.0f;
    }

    // Cracks the node's island along the plane through the node with the
    // given normal: every node of the island whose tets lie on both sides
    // gives the tets on the positive side a new node of its own, appended to
    // the node array. Stops quietly when the node allowance is used up.
    static uint32_t Crack(Object& o, Node& origin, const Vector& normal)
    {
        const Vector at = origin.m_pos;
        Island& island = *origin.m_tets[0]->m_island;
        uint32_t made = 0;
        for (uint32_t i = 0; i < island.m_nodeCount; ++i) {
            Node& n = *island.m_nodes[i];
            uint32_t positive = 0;
            for (uint32_t k = 0; k < n.m_tetCount; ++k)
                positive += Dot(Sub(Centroid(*n.m_tets[k]), at), normal) > 0.0f ? 1 : 0;
            if (positive == 0 || positive == n.m_tetCount)
                continue;
            if (o.m_nodeCount >= o.m_maxNodes)
                break;
            Node* split = new (o.m_nodes + o.m_nodeCount) Node;
            split->m_pos = n.m_pos;
            split->m_posMaterial = n.m_posMaterial;
            split->m_vel = n.m_vel;
            split->m_state = n.m_state;
            split->m_lastFinite = n.m_lastFinite;
            split->m_object = &o;
            split->m_index = o.m_nodeCount++;
            for (uint32_t k = 0; k < n.m_tetCount; ++k) {
                Tet& t = *n.m_tets[k];
                if (!(Dot(Sub(Centroid(t), at), normal) > 0.0f))
                    continue;
                for (Node*& corner : t.m_nodes)
                    if (corner == &n)
                        corner = split;
            }
            ++made;
        }
        if (made)
            o.m_topologyValid = false;
        return made;
    }

    static void Fracture(Object& o)
    {
        int cracks = SplitLimit(o);
        for (uint32_t i = 0; i < o.m_nodeCount && cracks > 0 && o.m_nodeCount < o.m_maxNodes; ++i) {
            o.EnsureTopology();
            Node& n = o.m_nodes[i];
            if (n.m_tetCount == 0)
                continue;
            const float toughness = Toughness(n);
            if (!(toughness > 0.0f))
                continue;
            Vector normal;
            bool crack = false;
            const float requested = Length(n.m_fracture);
            if (n.m_fractureCount && requested >= toughness) {
                normal = Vector{n.m_fracture.x / requested, n.m_fracture.y / requested, n.m_fracture.z / requested, 0.0f};
                crack = true;
            } else {
                float strain = 0.0f;
                for (uint32_t k = 0; k < n.m_tetCount; ++k)
                    strain = std::max(strain, n.m_tets[k]->m_strain);
                crack = std::sqrt(strain) >= toughness && MostStrainedEdge(n, &normal);
            }
            if (crack && Crack(o, n, normal) > 0)
                --cracks;
        }
    }

    // --- The step ----------------------------------------------------------

    static void Sleep(Object& o, float dt)
    {
        // Still: the nodes' root-mean-square speed under kSleepSpeed.
        float squares = 0.0f;
        bool pushed = false;
        for (uint32_t i = 0; i < o.m_nodeCount; ++i) {
            squares += Dot(o.m_nodes[i].m_vel, o.m_nodes[i].m_vel);
            pushed = pushed || HasPushes(o.m_nodes[i]);
        }
        const bool still = o.m_nodeCount == 0 || squares < kSleepSpeed * kSleepSpeed * float(o.m_nodeCount);
        o.m_restTime = still && !pushed ? o.m_restTime + dt : 0.0f;
        if (o.m_restTime >= kSleepTime) {
            o.m_state |= kObjectAsleep;
            for (uint32_t i = 0; i < o.m_nodeCount; ++i)
                o.m_nodes[i].m_vel = Vector{0.0f, 0.0f, 0.0f, o.m_nodes[i].m_vel.w};
        }
    }

    static void Step(Scene& scene, float dt, void* buffer, size_t bytes)
    {
        ++scene.m_stepCount;
        // Objects that step: a pushed sleeper wakes first, and so does one
        // given a velocity (falling asleep stilled every node).
        uint32_t islandCount = 0;
        uint32_t tetCount = 0;
        for (uint32_t i = 0; i < scene.m_objectCount; ++i) {
            Object& o = *scene.m_objects[i];
            o.m_nanMended = 0;
            if ((o.m_state & kObjectAsleep) && !(o.m_state & kObjectDeactivated)) {
                for (uint32_t n = 0; n < o.m_nodeCount; ++n)
                    if (HasPushes(o.m_nodes[n]) || Dot(o.m_nodes[n].m_vel, o.m_nodes[n].m_vel) > 0.0f) {
                        o.m_state &= ~kObjectAsleep;
                        o.m_restTime = 0.0f;
                        break;
                    }
            }
            o.m_stepping = Steps(o);
            if (o.m_stepping) {
                o.EnsureTopology();
                islandCount += o.m_islandCount;
                tetCount += o.m_tetCount;
            }
        }

        // Scratch: the island jobs, then each island's constraint sums. What
        // does not fit is solved without sums at the lowest iteration count.
        unsigned char* scratch = static_cast<unsigned char*>(buffer);
        const size_t jobBytes = (size_t(islandCount) * sizeof(IslandJob) + 15) & ~size_t(15);
        IslandJob local{};
        const bool listed = buffer && jobBytes <= bytes;
        bool short_ = !listed && islandCount > 0;
        size_t used = listed ? jobBytes : 0;
        StepJobs jobs{listed ? reinterpret_cast<IslandJob*>(scratch) : nullptr, islandCount, {}, {}};
        uint32_t job = 0;
        for (uint32_t i = 0; i < scene.m_objectCount; ++i) {
            Object& o = *scene.m_objects[i];
            if (!o.m_stepping)
                continue;
            for (uint32_t k = 0; k < o.m_islandCount; ++k) {
                Island& island = o.m_islands[k];
                IslandJob& j = listed ? jobs.jobs[job++] : local;
                j = IslandJob{&o, &island, nullptr, 1, dt, scene.m_gravity, 0};
                int lowest = 0, highest = 1;
                for (uint32_t t = 0; t < island.m_tetCount; ++t) {
                    if (const Material* m = island.m_tets[t]->m_material) {
                        lowest = std::max(lowest, m->Get(kMinIterations));
                        highest = std::max(highest, m->Get(kMaxIterations));
                    }
                }
                lowest = std::max(1, std::min(lowest, highest));
                const size_t need = sizeof(TetSolve) * island.m_tetCount;
                if (listed && used + need <= bytes) {
                    j.lambdas = scratch + used;
                    j.iterations = highest;
                    used += need;
                } else {
                    j.iterations = lowest;
                    short_ = true;
                }
                if (!listed) {
                    Integrate(j);
                    Solve(j);
                    o.m_nanMended += j.nanMended;
                }
            }
        }
        if (listed && islandCount)
            RunShares(CutShares(jobs, kSolveLanes, kSolveWorkPerShare, SolveWork), IntegrateAndSolveShare, &jobs);
        if (short_)
            ++scene.m_shortSteps;

        SolveLinks(scene, dt);
        Contacts(scene, dt);

        if (listed && islandCount) {
            RunShares(CutShares(jobs, 1, kFinishWorkPerShare, FinishWork), FinishShare, &jobs);
            for (uint32_t i = 0; i < islandCount; ++i)
                jobs.jobs[i].object->m_nanMended += jobs.jobs[i].nanMended;
        } else {
            for (uint32_t i = 0; i < scene.m_objectCount; ++i) {
                Object& o = *scene.m_objects[i];
                if (!o.m_stepping)
                    continue;
                for (uint32_t k = 0; k < o.m_islandCount; ++k) {
                    local = IslandJob{&o, o.m_islands + k, nullptr, 1, dt, scene.m_gravity, 0};
                    Finish(local);
                    o.m_nanMended += local.nanMended;
                }
            }
        }

        for (uint32_t i = 0; i < scene.m_objectCount; ++i) {
            Object& o = *scene.m_objects[i];
            if (o.m_stepping) {
                Fracture(o);
                Sleep(o, dt);
            }
            for (uint32_t n = 0; n < o.m_nodeCount; ++n)
                o.m_nodes[n].ClearPushes();
            o.m_stepping = false;
        }
    }
};

}  // namespace kit

void Scene::Step(float dt, void* buffer, size_t bytes)
{
    if (!(dt > kit::kStepEpsilon) || !std::isfinite(dt))
        return;
    kit::Stepper::Step(*this, dt, buffer, bytes);
}

}  // namespace Pixelux
