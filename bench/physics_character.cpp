// 100 character proxies (capsules 2 m high) walking in circles on a floor
// 100 m across among 200 boxes of 10 kg. Each iteration is one step of every
// proxy: a support check straight down and an integrate; the world's own
// step runs outside the timing. The µs-per-proxy-step counter is the figure
// to compare (the library prints it with an "s" suffix; the figure is µs).

#include "hkpCharacterProxy.h"
#include "hkpConvexShapes.h"
#include "hkpShapeUtilities.h"
#include "hkpWorld.h"
#include "sdk/havok/tests/KitTestWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A Crowd owns the world, the boxes and the proxies for one benchmark call, and the loop drives
// them all through it. In each iteration every proxy reads its support state, takes its new
// velocity from it and integrates; then the world steps by the same kDt with the clock paused. The
// scene is not rebuilt between iterations, so the proxies and boxes carry their positions and
// speeds from one to the next.
constexpr hkReal kDt = 1.0f / 60.0f;

hkpRigidBody* addBox(hkpWorld* world, const hkVector4& halfExtents, const hkVector4& position,
                     hkpMotion::MotionType type, hkReal mass)
{
    return addBody(world, new hkpBoxShape(halfExtents, 0.0f), type, position, mass);
}

struct Crowd {
    hkpWorld* world = nullptr;
    std::vector<hkpCharacterProxy*> proxies;

    Crowd()
    {
        hkpWorldCinfo info;
        info.setBroadPhaseWorldSize(1000.0f);
        info.m_gravity.set(0, -9.8f, 0);
        world = new hkpWorld(info);
        addBox(world, hkVector4(50, 0.5f, 50), hkVector4(0, -0.5f, 0), hkpMotion::MOTION_FIXED, 0);
        // Rows of 20 boxes 4 m apart, ten rows 8 m apart: i = 0 stands at (-38, -38), i = 199 at
        // (38, 34). The centre height equals the half extent, so the boxes start resting on the
        // floor, whose top is at y = 0.
        for (int i = 0; i < 200; ++i)
            addBox(world, hkVector4(0.4f, 0.4f, 0.4f),
                   hkVector4(-40.0f + 4.0f * static_cast<hkReal>(i % 20) + 2.0f, 0.4f,
                             -40.0f + 8.0f * static_cast<hkReal>(i / 20) + 2.0f),
                   hkpMotion::MOTION_DYNAMIC, 10.0f);
        // The segment from 0.4 to 1.6 plus the radius of 0.4 spans y = 0 to 2, so a proxy's
        // position is at its feet. All 100 phantoms share this one shape.
        auto* capsule = new hkpCapsuleShape(hkVector4(0, 0.4f, 0), hkVector4(0, 1.6f, 0), 0.4f);
        for (int i = 0; i < 100; ++i) {
            auto* phantom = new hkpSimpleShapePhantom(capsule, hkTransform::getIdentity());
            world->addPhantom(phantom);
            hkpCharacterProxyCinfo c;
            c.m_position.set(-40.0f + 8.0f * static_cast<hkReal>(i % 10), 0.01f, -36.0f + 8.0f * static_cast<hkReal>(i / 10));
            c.m_shapePhantom = phantom;
            c.m_keepDistance = 0.01f;
            // 0.7853982 rad is 45 degrees.
            c.m_maxSlope = 0.7853982f;
            c.m_refreshManifoldInCheckSupport = true;
            proxies.push_back(new hkpCharacterProxy(c));
            phantom->removeReference();
        }
        capsule->removeReference();
    }
    // The phantom is reached through its proxy, so it has to leave the world before that proxy is
    // released; the world goes last.
    ~Crowd()
    {
        for (hkpCharacterProxy* p : proxies) {
            world->removePhantom(p->getShapePhantom());
            p->removeReference();
        }
        world->removeReference();
    }
};

void BM_CharacterProxySteps(benchmark::State& state)
{
    Crowd crowd;
    int step = 0;
    for (auto _ : state) {
        const hkReal t = static_cast<hkReal>(step) * kDt;
        for (size_t i = 0; i < crowd.proxies.size(); ++i) {
            hkpCharacterProxy* p = crowd.proxies[i];
            // Neighbours are one radian apart, so they head in different directions. At 2 m/s and
            // one radian a second each aims for a circle of 2 m radius.
            const hkReal phase = t + static_cast<hkReal>(i);
            hkpSurfaceInfo ground;
            p->checkSupport(hkVector4(0, -1, 0), ground);
            // Any state but SUPPORTED gains 9.8 / 60, about 0.163 m/s, of downward speed a step; a
            // supported proxy keeps the vertical speed it already has.
            const hkReal fall = ground.m_supportedState == hkpSurfaceInfo::SUPPORTED ? 0.0f : -9.8f * kDt;
            p->setLinearVelocity(hkVector4(2.0f * std::cos(phase), p->getLinearVelocity()(1) + fall, 2.0f * std::sin(phase)));
            p->integrate(hkStepInfo(t, t + kDt), crowd.world->getGravity());
        }
        state.PauseTiming();
        crowd.world->stepDeltaTime(kDt);
        ++step;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(crowd.proxies.size()));
    // Inverted, the rate is time / (iterations * 100 * 1e-6): an iteration of 1 ms shows as 10,
    // that is 10 µs per proxy.
    state.counters["us_per_proxy_step"] = benchmark::Counter(
        static_cast<double>(crowd.proxies.size()) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharacterProxySteps)->Unit(benchmark::kMillisecond);

} // namespace
