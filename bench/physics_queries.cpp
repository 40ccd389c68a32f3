// 1,000 fixed bodies (boxes, spheres, capsules, cylinders and two-box lists)
// scattered over a 100-unit cube, and 1,000 rays of up to 30 units inside it:
// the world's closest-hit cast, the same rays through a region-cache caster
// over the whole cube, and Bullet's own closest-hit ray test on the same
// world. Each iteration casts all 1,000 rays; the µs-per-ray counter is the
// figure to compare.

#include "WorldBackend.h"
#include "hkpCompoundShapes.h"
#include "hkpWorld.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Builds 1,000 bodies and 1,000 rays once, behind scene(), and the four benchmarks below cast into
// that one world without changing it. Two use the full rays, through the kit's world and through
// Bullet directly; the other two use rays shrunk into a central cube, through a region cache and
// through the world. Figures are therefore comparable within each pair, not across them.
// castEveryRay runs the kit's loops, and perRay turns the time of an iteration into time per ray.
struct Scene {
    hkpWorld* world = nullptr;
    std::vector<hkpWorldRayCastInput> rays;

    Scene()
    {
        hkpWorldCinfo info;
        info.setBroadPhaseWorldSize(1000.0f);
        world = new hkpWorld(info);
        // The fixed seed makes every run cast the same rays at the same bodies. Bodies draw first
        // from the same generator, so changing their number moves every ray as well.
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> p(-50, 50);
        std::uniform_real_distribution<float> d(-15, 15);
        for (int i = 0; i < 1000; ++i) {
            hkpShape* shape = nullptr;
            switch (i % 5) {
            case 0: shape = new hkpBoxShape(hkVector4(0.8f, 0.5f, 1.0f), 0.0f); break;
            case 1: shape = new hkpSphereShape(0.7f); break;
            case 2: shape = new hkpCapsuleShape(hkVector4(0, -0.5f, 0), hkVector4(0, 0.5f, 0), 0.4f); break;
            case 3: shape = new hkpCylinderShape(hkVector4(0, -0.5f, 0), hkVector4(0, 0.5f, 0), 0.5f, 0.0f); break;
            default: {
                // Two wrappers share one box and shift it by 0.6 either way, which leaves a gap of
                // 0.4 between the halves. Each creator's reference is dropped once the next owner
                // has the shape: the box after the wrappers, the wrappers after the list.
                const hkpConvexShape* box = new hkpBoxShape(hkVector4(0.4f, 0.4f, 0.4f), 0.0f);
                const hkpShape* children[2] = {new hkpConvexTranslateShape(box, hkVector4(-0.6f, 0, 0)),
                                               new hkpConvexTranslateShape(box, hkVector4(0.6f, 0, 0))};
                box->removeReference();
                shape = new hkpListShape(children, 2);
                children[0]->removeReference();
                children[1]->removeReference();
            }
            }
            hkpRigidBodyCinfo body;
            body.m_shape = shape;
            body.m_motionType = hkpMotion::MOTION_FIXED;
            body.m_position.set(p(rng), p(rng), p(rng));
            auto* b = new hkpRigidBody(body);
            shape->removeReference();
            // addEntity returns the body, so the creator's reference is dropped in the same
            // statement and the world alone keeps it.
            world->addEntity(b)->removeReference();
        }
        for (int i = 0; i < 1000; ++i) {
            hkpWorldRayCastInput ray;
            ray.m_from.set(p(rng), p(rng), p(rng));
            // Up to 15 on each axis gives a length of at most 15 * sqrt(3), about 26. The start
            // lies in the cube, but the end may be up to 15 outside it.
            ray.m_to.set(ray.m_from(0) + d(rng), ray.m_from(1) + d(rng), ray.m_from(2) + d(rng));
            rays.push_back(ray);
        }
    }
    ~Scene() { world->removeReference(); }

    // The rays shrunk about the origin into the cube [-20, 20]^3.
    std::vector<hkpWorldRayCastInput> raysInsideRegion() const
    {
        std::vector<hkpWorldRayCastInput> inside;
        for (const hkpWorldRayCastInput& ray : rays) {
            hkpWorldRayCastInput r = ray;
            for (int i = 0; i < 3; ++i) {
                r.m_from(i) *= 0.3f;
                // The difference comes from the untouched ray because r.m_from is already scaled.
                // The largest end, 50 + 15 = 65, becomes 15 + 4.5 = 19.5, still inside 20.
                r.m_to(i) = r.m_from(i) + (ray.m_to(i) - ray.m_from(i)) * 0.3f;
            }
            inside.push_back(r);
        }
        return inside;
    }
};

Scene& scene()
{
    // Built on the first call, which each benchmark makes before its timed loop, so the set-up is
    // never measured.
    static Scene s;
    return s;
}

// Casts every ray once per iteration with a fresh closest-hit collector.
template <typename Cast>
void castEveryRay(benchmark::State& state, const std::vector<hkpWorldRayCastInput>& rays, Cast&& cast)
{
    int hits = 0;
    for (auto _ : state)
        for (const hkpWorldRayCastInput& ray : rays) {
            // A reused collector would still hold the previous ray's hit.
            hkpClosestRayHitCollector closest;
            cast(ray, closest);
            hits += closest.hasHit() ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
}

void perRay(benchmark::State& state)
{
    // 1000 is the number of rays in the scene and has to change with it. An iteration of 500 µs
    // gives 5e-4 / 1e-3 = 0.5 µs per ray.
    state.counters["us_per_ray"] = benchmark::Counter(1000.0 * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WorldCastRay(benchmark::State& state)
{
    Scene& s = scene();
    castEveryRay(state, s.rays, [&](const hkpWorldRayCastInput& ray, hkpClosestRayHitCollector& c) { s.world->castRay(ray, c); });
    perRay(state);
}
BENCHMARK(BM_WorldCastRay)->Unit(benchmark::kMicrosecond);

void BM_CachedCasterCastRay(benchmark::State& state)
{
    Scene& s = scene();
    hkpBroadPhase* broadPhase = s.world->getBroadPhase();
    // The broad phase states how many bytes its cache needs; the vector owns them and must outlive
    // the casts. The cache is filled once before the loop, so its cost is not in the figure, and
    // it stays valid because the bodies neither move nor change in number.
    std::vector<unsigned char> memory(static_cast<size_t>(broadPhase->getAabbCacheSize()));
    auto* cache = reinterpret_cast<hkpBroadPhaseAabbCache*>(memory.data());
    // a region the size a batch of nearby casts would use: a 40-unit cube in the middle
    broadPhase->calcAabbCache(hkAabb{hkVector4(-20, -20, -20), hkVector4(20, 20, 20)}, cache);
    // The cache covers only the cube from -20 to 20, so the rays cast through it have to stay
    // inside.
    const std::vector<hkpWorldRayCastInput> inside = s.raysInsideRegion();
    hkpWorldRayCaster caster;
    castEveryRay(state, inside,
                 [&](const hkpWorldRayCastInput& ray, hkpClosestRayHitCollector& c) { caster.castRay(*broadPhase, ray, nullptr, cache, c); });
    perRay(state);
}
BENCHMARK(BM_CachedCasterCastRay)->Unit(benchmark::kMicrosecond);

// The baseline for the cached caster: the same shrunk rays through the ordinary world cast, so
// that a difference comes from the route and not from shorter rays.
void BM_WorldCastRaySameRaysAsCached(benchmark::State& state)
{
    Scene& s = scene();
    const std::vector<hkpWorldRayCastInput> inside = s.raysInsideRegion();
    castEveryRay(state, inside, [&](const hkpWorldRayCastInput& ray, hkpClosestRayHitCollector& c) { s.world->castRay(ray, c); });
    perRay(state);
}
BENCHMARK(BM_WorldCastRaySameRaysAsCached)->Unit(benchmark::kMicrosecond);

void BM_BulletRayTest(benchmark::State& state)
{
    Scene& s = scene();
    // The Bullet world underneath the kit's own, so the bodies are the very ones BM_WorldCastRay
    // hits and the gap between the two is the kit's overhead.
    btDiscreteDynamicsWorld& world = s.world->getBackend()->world;
    int hits = 0;
    for (auto _ : state)
        for (const hkpWorldRayCastInput& ray : s.rays) {
            const btVector3 from(ray.m_from(0), ray.m_from(1), ray.m_from(2));
            const btVector3 to(ray.m_to(0), ray.m_to(1), ray.m_to(2));
            // Made anew for each ray, since it holds that ray's ends and its closest hit so far.
            btCollisionWorld::ClosestRayResultCallback closest(from, to);
            world.rayTest(from, to, closest);
            hits += closest.hasHit() ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
    perRay(state);
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMicrosecond);

} // namespace
