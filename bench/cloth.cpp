// Cloth: eight hanging capes of 32 x 32 particles stepped frame after frame
// as the manager does, their frame tasks run by one or four workers: the core
// case (self- and body collision off), and the same capes against sixteen
// body shapes and a floor with self-collision on while the owner walks and
// turns. Reported per frame: the main thread's time for the direct steps and
// the task chains (main_ms), and the wall time from the kick to the end of
// the wait (the manual time). A third case times the self-collision pair
// finder alone: its first run after setup, and a run where nothing moved.
#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothServices.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "bench/BenchMorvekDevice.h"
#include "bench/BenchSideBySide.h"
#include "bench/BenchWorkers.h"
#include "platform/win32/ShellSupport.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 32;
constexpr int kPieces = 8;
constexpr float kFrameStep = 1.0f / 30.0f;
constexpr int kTimedFrames = 150;

const char* const kCapeDefinition =
    "<ClothItemDef><mSubMeshName>cape</mSubMeshName>"
    "<mExpansionSpringCoMin>40</mExpansionSpringCoMin><mExpansionSpringCoMax>80</mExpansionSpringCoMax>"
    "<mCompressionSpringCoMin>20</mCompressionSpringCoMin><mCompressionSpringCoMax>40</mCompressionSpringCoMax>"
    "<mBendingCompSpringCo>2</mBendingCompSpringCo><mDampCo>0.05</mDampCo><mClothDensity>0.01</mClothDensity>"
    "<mGravityMultiplier>1</mGravityMultiplier><mSkinnedVertRestorationStr>5</mSkinnedVertRestorationStr>"
    "<mSkinnedVertRestorationRopeLen>0.5</mSkinnedVertRestorationRopeLen>"
    "<mBracketBindingMinVal>0</mBracketBindingMinVal><mBracketBindingMaxVal>1</mBracketBindingMaxVal>";
const char* const kCollideDefinition =
    "<mCollideRepulsionMaxDist>0.03</mCollideRepulsionMaxDist><mCollideRepulsionSprStr>500</mCollideRepulsionSprStr>"
    "<mCollideRepulsionDampStr>2</mCollideRepulsionDampStr><mBodyAccurateRepulsionsOn>1</mBodyAccurateRepulsionsOn>"
    "<mUsesSelfCollision>1</mUsesSelfCollision><mSelfCollisionRepulseDist>0.04</mSelfCollisionRepulseDist>"
    "<mSelfCollisionRepulseStr>50</mSelfCollisionRepulseStr><mSelfCollisionRepulseExclDist>0.12</mSelfCollisionRepulseExclDist>";

// The owner stands on flat ground: the floor slab lies under it.
bool BenchGrounded(uint32_t, uint8_t& grounded, VintraMath::Vec4& normal)
{
    grounded = 1;
    normal = VintraMath::Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    return true;
}

// A keyframed body of the shape, moved by the translation; the entity holds it.
MorvekPhysicsEntity_Havok* BenchBody(hkpConvexShape* shape, float x, float y, float z)
{
    auto* moved = new hkpConvexTranslateShape(shape, hkVector4(x, y, z));
    shape->removeReference();
    hkpRigidBodyCinfo info;
    info.m_shape = moved;
    info.m_motionType = hkpMotion::MOTION_KEYFRAMED;
    auto* body = new hkpRigidBody(info);
    moved->removeReference();
    return new MorvekPhysicsEntity_Havok(nullptr, body);
}

// One caped entity: a 32 x 32 grid sub-mesh held along its top row, and eight cloth items over it.
class CapeScene {
public:
    explicit CapeScene(bool collide = false) : collides(collide)
    {
        using namespace Morvek;
        savedGfx = gpMorvekGfx;
        gpMorvekGfx = &gfx;
        gfx.clothSwitch = true;
        gfx.NextFrameId();
        ResetClothConfiguration([](const char*, double, bool) { return 1.0; });
        Def::ClearDefSchemas();
        RegisterSchemaClothItem();
        RenInitTable(false);
        gpAnimationManager = &animation;
        manager = std::make_unique<ClothManager>();  // no scheduler: the bench's workers run the list
        manager->mFrameStep = &frameStep;
        gpClothManager = manager.get();
        ren = RenCreate("caped", 0);
        location.ren = ren;
        location.renID = ren->renID;
        ren->location = &location;
        animation.CreateAnimationComp(ren->renID, 0);
        displays = std::make_unique<DisplayManager>();
        display = std::make_unique<DisplayComp>(*displays, ren->renID, 0);
        ren->display = display.get();
        modelItem.mData = &model;
        display->modelAsset = &modelItem;
        body = std::make_unique<PhysicsComp>(ren->renID, ren);
        ren->physics = body.get();
        if (collides) {
            // Sixteen shapes about the cape's fall: spheres, capsules and boxes in turn.
            kit = std::make_unique<MorvekPhysicsManager_Havok>();
            stack.resize(1 << 20);
            kit->Init(stack.data(), stack.size(), false, nullptr, nullptr);
            for (int i = 0; i < 16; ++i) {
                const float x = 0.1f * float(i % 4) * 4.0f, y = 1.3f - 0.3f * float(i / 4), z = 0.25f;
                hkpConvexShape* shape = i % 3 == 0   ? static_cast<hkpConvexShape*>(new hkpSphereShape(0.12f))
                                        : i % 3 == 1 ? static_cast<hkpConvexShape*>(new hkpCapsuleShape(hkVector4(-0.1f, 0, 0), hkVector4(0.1f, 0, 0), 0.08f))
                                                     : new hkpBoxShape(hkVector4(0.1f, 0.08f, 0.1f), 0.0f);
                body->bodies.push_back({BenchBody(shape, x, y, z), uint32_t(i + 1), -1, 1});
            }
            savedServices = GetClothServices();
            GetClothServices().playerSupport = BenchGrounded;
        } else {
            body->bodies.push_back({});  // one body part without a rigid body: nothing to collide with
        }
        BuildMesh();
        const Def::DefTypeHandle type = Def::DefTypeFromName("DT_CLOTHITEM");
        Def::DefAssetNames names;
        const std::string text = std::string(kCapeDefinition) + (collides ? kCollideDefinition : "") + "</ClothItemDef>";
        Def::DefXMLReadFile(&definition, type, "bench.clothitem.xml", &names, text.c_str(), text.size(), true);
        ClothComp* comp = manager->CreateComp(ren->renID);
        for (int i = 0; i < kPieces; ++i)
            comp->AddClothItem(Def::BlockHandle{type, definition ? definition->mData : nullptr});
        manager->CreatePieces(ren->renID);
        manager->PrepareRender();
        ready = definition && comp->mEntities.size() == size_t(kPieces) && comp->mEntities[0]->mPiece &&
                comp->mEntities[0]->mPiece->mSetUp;
    }
    ~CapeScene()
    {
        using namespace Morvek;
        manager->DestroyAllComps();
        manager.reset();
        gpClothManager = nullptr;
        display->modelInstance = nullptr;
        ren->location = nullptr;
        display.reset();
        displays.reset();
        instance.reset();
        for (VertexBuffer* b : buffers)
            VertexBuffer::Delete(b);
        if (indices)
            IndexBuffer::Delete(indices);
        model.meshes = nullptr;
        body.reset();
        kit.reset();
        if (collides)
            GetClothServices() = savedServices;
        animation.DestroyAll();
        gpAnimationManager = nullptr;
        RenDisposeTable();
        if (definition)
            Def::DefinitionDelete(definition);
        Def::ClearDefSchemas();
        ReleaseClothRings();
        ResetClothConfiguration(nullptr);
        gpMorvekGfx = savedGfx;
    }

    // The wait's results taken back and the render hand-off.
    void TakeBack()
    {
        frameStep = kFrameStep;
        manager->FinishFrame();
        manager->PrepareRender();
    }
    // The owner walks along x and turns a little every frame.
    void Walk()
    {
        heading += 0.02f;
        location.matrix.m[0][0] = std::cos(heading), location.matrix.m[0][2] = -std::sin(heading);
        location.matrix.m[2][0] = std::sin(heading), location.matrix.m[2][2] = std::cos(heading);
        location.matrix.m[3][0] += 0.03f;
    }
    // What Update does before its kick: every piece's direct step and task chain.
    void Step()
    {
        jov::TaskList& list = *manager->TaskList();
        list.Reset();
        for (size_t i = 0; i < manager->Comps().size(); ++i)
            manager->Comps()[i]->BeginFrame();
        for (size_t i = 0; i < manager->Comps().size(); ++i)
            manager->Comps()[i]->Step(*manager);
    }

    bool ready = false;
    bool collides = false;
    std::unique_ptr<Morvek::ClothManager> manager;
    Morvek::LocationComp location;

private:
    void BuildMesh()
    {
        using namespace Morvek;
        constexpr uint32_t kStride0 = 32, kStride1 = 8;
        const VertexElement elements[5] = {{0, 0, kElementFloat3, 0, kUsagePosition, 0, 12},
                                           {0, 12, kElementFloat3, 0, kUsageNormal, 0, 12},
                                           {0, 24, kElementFloat2, 0, kUsageColourAlt, 0, 8},
                                           {1, 0, kElementUByte4N, 0, kUsageBlendWeight, 0, 4},
                                           {1, 4, kElementUByte4, 0, kUsageBlendIndices, 0, 4}};
        format.CreateFromElements(9, elements, 5);
        const uint32_t count = kSide * kSide;
        VertexBuffer* s0 = VertexBuffer::Create(count, kStride0, 0, false);
        VertexBuffer* s1 = VertexBuffer::Create(count, kStride1, 0, false);
        buffers = {s0, s1};
        void* bytes0 = nullptr;
        void* bytes1 = nullptr;
        s0->Lock(0, 0, &bytes0, 0);
        s1->Lock(0, 0, &bytes1, 0);
        for (uint32_t v = 0; v < count; ++v) {
            const float position[3] = {float(v % kSide) * 0.05f, 1.5f, float(v / kSide) * 0.05f};
            const float normal[3] = {0, 1, 0};
            const float channel[2] = {v < uint32_t(kSide) ? 1.0f : 0.0f, collides ? 1.0f : 0.0f};
            auto* a = static_cast<uint8_t*>(bytes0) + v * kStride0;
            std::memcpy(a, position, 12);
            std::memcpy(a + 12, normal, 12);
            std::memcpy(a + 24, channel, 8);
            const uint8_t blend[8] = {255, 0, 0, 0, 0, 0, 0, 0};
            std::memcpy(static_cast<uint8_t*>(bytes1) + v * kStride1, blend, 8);
        }
        s0->Unlock();
        s1->Unlock();
        for (int r = 0; r + 1 < kSide; ++r) {
            if (r > 0)
                strip.push_back(uint16_t(r * kSide));
            for (int c = 0; c < kSide; ++c) {
                strip.push_back(uint16_t(r * kSide + c));
                strip.push_back(uint16_t((r + 1) * kSide + c));
            }
            if (r + 2 < kSide)
                strip.push_back(uint16_t((r + 1) * kSide + kSide - 1));
        }
        indices = IndexBuffer::Create(uint32_t(strip.size()), 0, count, 0, strip.data(), nullptr, 0, false);
        streams[0] = s0;
        streams[1] = s1;
        mesh.vertexElements = format.elements;
        mesh.vertexElementCount = int(format.count);
        mesh.vertexDeclaration = &format;
        mesh.vertexBuffers = streams;
        mesh.vertexBufferCount = 2;
        mesh.vertexCount = int(count);
        mesh.indexBuffer = indices;
        mesh.primitiveType = 5;
        mesh.bonePalette = palette;
        mesh.boneCount = 1;
        mesh.submeshNameCrc = NameCrc("cape");
        mesh.uniqueSubmeshNameCrc = mesh.submeshNameCrc;
        mesh.clothRender = 1;
        model.meshes = &mesh;
        model.meshCount = 1;
        instance = std::make_unique<ModelInstance>();
        instance->lodModels[0] = &model;
        display->modelInstance = instance.get();
    }

    QEL::CoreInitialisedForTest core;
    Morvek::MorvekGfx gfx;
    Morvek::MorvekGfx* savedGfx = nullptr;
    Morvek::AnimationManager animation;
    std::unique_ptr<Morvek::DisplayManager> displays;
    std::unique_ptr<Morvek::DisplayComp> display;
    std::unique_ptr<Morvek::ModelInstance> instance;
    AssetCatalogItem modelItem;
    Morvek::Model model;
    Morvek::ModelMesh mesh;
    Morvek::VertexFormat format;
    Morvek::VertexBuffer* streams[2] = {};
    std::vector<Morvek::VertexBuffer*> buffers;
    Morvek::IndexBuffer* indices = nullptr;
    std::vector<uint16_t> strip;
    uint8_t palette[2] = {0, 0};
    Def::Definition* definition = nullptr;
    Morvek::Ren* ren = nullptr;
    std::unique_ptr<Morvek::PhysicsComp> body;
    std::unique_ptr<MorvekPhysicsManager_Havok> kit;
    std::vector<unsigned char> stack;
    Morvek::ClothServices savedServices;
    float heading = 0.0f;
    float frameStep = 0.0f;
};

Morvek::Device* BenchDevice()
{
    static Morvek::Device* device = bench_support::CreateBenchMorvekDevice();
    return device;
}

// The manual time is the wall time from the kick to the end of the wait.
void RunCapes(benchmark::State& state, bool collide)
{
    if (!BenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    CapeScene scene(collide);
    if (!scene.ready) {
        state.SkipWithError("the capes were not set up");
        return;
    }
    bench_support::BenchWorkers workers(*scene.manager->TaskList(), int(state.range(0)));
    for (int i = 0; i < 10; ++i) {  // past the blend-in
        scene.TakeBack();
        if (collide)
            scene.Walk();
        scene.Step();
        workers.RunFrame();
    }
    double mainSeconds = 0.0;
    double iterations = 0.0;
    const Morvek::ClothIntegrator& solver = scene.manager->Comps()[0]->mEntities[0]->mPiece->mIntegration;
    for (auto _ : state) {
        scene.TakeBack();
        iterations += double(solver.mParams->mIterations - 1);
        if (collide)
            scene.Walk();
        const auto start = std::chrono::steady_clock::now();
        scene.Step();
        const auto kicked = std::chrono::steady_clock::now();
        workers.RunFrame();
        const auto done = std::chrono::steady_clock::now();
        mainSeconds += std::chrono::duration<double>(kicked - start).count();
        state.SetIterationTime(std::chrono::duration<double>(done - kicked).count());
    }
    scene.manager->FinishFrame();
    state.counters["main_ms"] = benchmark::Counter(mainSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["workers"] = double(state.range(0));
    state.counters["pieces"] = kPieces;
    state.counters["cg_iterations"] = benchmark::Counter(iterations, benchmark::Counter::kAvgIterations);
}

void BM_ClothCapes(benchmark::State& state) { RunCapes(state, false); }
// A fixed count of frames: the capes settle as they hang and the solver's
// iterations fall with them, so a time target would compare different work.
BENCHMARK(BM_ClothCapes)->Arg(1)->Arg(4)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The core case against sixteen body shapes and a floor, self-collision on, the owner walking and turning.
void BM_ClothCapesColliding(benchmark::State& state) { RunCapes(state, true); }
BENCHMARK(BM_ClothCapesColliding)->Arg(1)->Arg(4)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same eight capes as soft bodies of the installed Bullet library, on one
// thread: each cape's particles and its edge and bend springs taken from a
// constructed piece, the top row held, the same step, and as many position
// iterations as the cloth's solver ran on average (its CG iterations in the
// core case). With range 1 the capes meet the sixteen shapes, as kinematic
// rigid bodies, and the floor (Bullet's rigid contacts; no self-collision).
class BulletCapes {
public:
    BulletCapes(const Morvek::ClothPiece& piece, int iterations, bool collide, int count = kPieces)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        info.m_gravity = btVector3(0, -9.81f, 0);
        info.air_density = 0;
        info.m_sparsesdf.Initialize();
        const Morvek::ClothSkinPart& skin = piece.mSkin;
        std::vector<btVector3> positions;
        std::vector<btScalar> masses;
        for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
            const VintraMath::Vec4& at = skin.mParticleHot[i].mPos;
            positions.emplace_back(at.x, at.y, at.z);
            masses.push_back((skin.mParticleHot[i].mFlags & Morvek::kClothParticleFixed) ? 0.0f : skin.mParticleMass);
        }
        for (int c = 0; c < count; ++c) {
            auto* cape = new btSoftBody(&info, int(positions.size()), positions.data(), masses.data());
            btSoftBody::Material* bend = cape->appendMaterial();
            bend->m_kLST = 0.1f;
            for (uint32_t e = 0; e < skin.mStretchSpringCount; ++e)
                cape->appendLink(int(skin.mStretchSprings[e].mFirst), int(skin.mStretchSprings[e].mSecond));
            for (uint32_t e = 0; e < skin.mBendSpringCount; ++e)
                cape->appendLink(int(skin.mBendSprings[e].mFirst), int(skin.mBendSprings[e].mSecond), bend);
            cape->m_cfg.piterations = iterations;
            cape->m_cfg.kDP = 0.05f;
            cape->m_cfg.collisions = collide ? btSoftBody::fCollision::SDF_RS : 0;
            world.addSoftBody(cape);
        }
        if (collide) {
            shapes.push_back(std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.0f));
            AddBody(shapes.back().get(), btVector3(0, 0, 0));
            for (int i = 0; i < 16; ++i) {
                const btScalar x = 0.1f * btScalar(i % 4) * 4.0f, y = 1.3f - 0.3f * btScalar(i / 4), z = 0.25f;
                shapes.push_back(i % 3 == 0   ? std::unique_ptr<btCollisionShape>(new btSphereShape(0.12f))
                                 : i % 3 == 1 ? std::unique_ptr<btCollisionShape>(new btCapsuleShapeX(0.08f, 0.2f))
                                              : std::unique_ptr<btCollisionShape>(new btBoxShape(btVector3(0.1f, 0.08f, 0.1f))));
                AddBody(shapes.back().get(), btVector3(x, y, z));
            }
        }
    }
    ~BulletCapes()
    {
        for (int i = world.getSoftBodyArray().size() - 1; i >= 0; --i) {
            btSoftBody* cape = world.getSoftBodyArray()[i];
            world.removeSoftBody(cape);
            delete cape;
        }
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Step() { world.stepSimulation(kFrameStep, 0); }
    // The mean of |length - rest| / rest over every cape's first springs
    // (the stretch springs, appended first).
    double StretchError(uint32_t stretchSprings)
    {
        double sum = 0.0;
        uint64_t n = 0;
        for (int c = 0; c < world.getSoftBodyArray().size(); ++c) {
            const btSoftBody* cape = world.getSoftBodyArray()[c];
            for (uint32_t e = 0; e < stretchSprings && int(e) < cape->m_links.size(); ++e) {
                const btSoftBody::Link& link = cape->m_links[int(e)];
                sum += std::fabs(double((link.m_n[0]->m_x - link.m_n[1]->m_x).length()) - double(link.m_rl)) / double(link.m_rl);
                ++n;
            }
        }
        return n ? sum / double(n) : 0.0;
    }

private:
    void AddBody(btCollisionShape* shape, const btVector3& at)
    {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }

    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_BulletSoftCapes(benchmark::State& state)
{
    if (!BenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    // The cloth's own mean iteration count over its first frames sets Bullet's.
    int iterations = 0;
    std::unique_ptr<BulletCapes> capes;
    {
        CapeScene scene(state.range(0) != 0);
        if (!scene.ready) {
            state.SkipWithError("the capes were not set up");
            return;
        }
        const Morvek::ClothPiece& piece = *scene.manager->Comps()[0]->mEntities[0]->mPiece;
        bench_support::BenchWorkers workers(*scene.manager->TaskList(), 1);
        uint32_t sum = 0;
        for (int i = 0; i < 10 + kTimedFrames; ++i) {
            scene.TakeBack();
            if (scene.collides)
                scene.Walk();
            scene.Step();
            workers.RunFrame();
            if (i >= 10)
                sum += piece.mIntegration.mParams->mIterations - 1;
        }
        scene.manager->FinishFrame();
        iterations = std::max(1, int(std::lround(double(sum) / kTimedFrames)));
    }
    {
        // The springs and rest positions of a piece as constructed: the setup state.
        CapeScene fresh(false);
        capes = std::make_unique<BulletCapes>(*fresh.manager->Comps()[0]->mEntities[0]->mPiece, iterations,
                                              state.range(0) != 0);
    }
    for (int i = 0; i < 10; ++i)
        capes->Step();
    for (auto _ : state)
        capes->Step();
    state.counters["piterations"] = iterations;
    state.counters["pieces"] = kPieces;
}
BENCHMARK(BM_BulletSoftCapes)->Arg(0)->Arg(1)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);

// The mean of |length - rest| / rest over the stretch springs of every cape.
double ClothStretchError(Morvek::ClothManager& manager)
{
    double sum = 0.0;
    uint64_t n = 0;
    for (size_t c = 0; c < manager.Comps().size(); ++c)
        for (const auto& entity : manager.Comps()[c]->mEntities) {
            const Morvek::ClothSkinPart& skin = entity->mPiece->mSkin;
            for (uint32_t e = 0; e < skin.mStretchSpringCount; ++e) {
                const Morvek::ClothSpring& spring = skin.mStretchSprings[e];
                const VintraMath::Vec4& a = skin.mParticleHot[spring.mFirst].mPos;
                const VintraMath::Vec4& b = skin.mParticleHot[spring.mSecond].mPos;
                const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
                sum += std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - double(spring.mRestLength)) / double(spring.mRestLength);
                ++n;
            }
        }
    return n ? sum / double(n) : 0.0;
}

// A hash of every cape's particle positions, bit for bit: two builds that step
// the capes the same way print the same value.
double ClothPositionBits(Morvek::ClothManager& manager)
{
    uint32_t hash = 2166136261u;
    for (size_t c = 0; c < manager.Comps().size(); ++c)
        for (const auto& entity : manager.Comps()[c]->mEntities) {
            const Morvek::ClothSkinPart& skin = entity->mPiece->mSkin;
            for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
                uint32_t words[3];
                std::memcpy(words, &skin.mParticleHot[i].mPos.x, sizeof words);
                for (uint32_t w : words)
                    hash = (hash ^ w) * 16777619u;
            }
        }
    return double(hash >> 8);  // 24 bits: exact in the counter's printout
}

// The hanging capes beside Bullet's soft bodies made as stiff: Bullet's
// position iterations are the fewest whose springs, after the same 160
// frames, stretch no more than the cloth's do (searched on one cape). Then
// both step the eight capes frame by frame in turns, the cloth's tasks on one
// worker: a frame's wall time of each (the cloth's direct steps, kick and
// wait; Bullet's step on this thread) and the ratio, with both stretch errors
// and a hash of the cloth's positions after the probe's frames (`cloth_bits`).
void BM_SideBySide_ClothCapes_BulletEqualStiffness(benchmark::State& state)
{
    if (!BenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    // One scene at a time: a scene's end clears the globals the next one sets up.
    // The cloth's stretch after the frames the comparison runs.
    double clothError = 0.0, clothBits = 0.0;
    uint32_t stretchSprings = 0;
    {
        CapeScene probe(false);
        if (!probe.ready) {
            state.SkipWithError("the capes were not set up");
            return;
        }
        stretchSprings = probe.manager->Comps()[0]->mEntities[0]->mPiece->mSkin.mStretchSpringCount;
        bench_support::BenchWorkers workers(*probe.manager->TaskList(), 1);
        for (int i = 0; i < 10 + kTimedFrames; ++i) {
            probe.TakeBack();
            probe.Step();
            workers.RunFrame();
        }
        probe.manager->FinishFrame();
        clothError = ClothStretchError(*probe.manager);
        clothBits = ClothPositionBits(*probe.manager);
    }
    std::unique_ptr<BulletCapes> capes;
    int iterations = 0;
    {
        CapeScene fresh(false);
        const Morvek::ClothPiece& piece = *fresh.manager->Comps()[0]->mEntities[0]->mPiece;
        auto bulletError = [&](int k) {
            BulletCapes one(piece, k, false, 1);
            for (int i = 0; i < 10 + kTimedFrames; ++i)
                one.Step();
            return one.StretchError(stretchSprings);
        };
        int low = 1, high = 128;  // the stretch falls as the iterations grow
        if (bulletError(high) > clothError) {
            low = high;
        } else {
            while (low < high) {
                const int middle = (low + high) / 2;
                if (bulletError(middle) <= clothError)
                    high = middle;
                else
                    low = middle + 1;
            }
        }
        iterations = low;
        capes = std::make_unique<BulletCapes>(piece, iterations, false);
    }
    CapeScene scene(false);
    bench_support::BenchWorkers workers(*scene.manager->TaskList(), 1);
    auto clothFrame = [&] {
        scene.TakeBack();
        scene.Step();
        workers.RunFrame();
    };
    for (int i = 0; i < 10; ++i) {
        clothFrame();
        capes->Step();
    }
    bench_support::RunSideBySide(state, 1, clothFrame, [&] { capes->Step(); });
    scene.manager->FinishFrame();
    state.counters["piterations"] = iterations;
    state.counters["cloth_stretch"] = clothError;
    state.counters["cloth_bits"] = clothBits;
    state.counters["bullet_stretch"] = capes->StretchError(stretchSprings);
}
BENCHMARK(BM_SideBySide_ClothCapes_BulletEqualStiffness)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);

// The pair finder of one cape: its first run after setup (every overlap found
// from the setup order), then a run over the same positions (first_us, still_us).
void BM_ClothPairFinder(benchmark::State& state)
{
    if (!BenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    CapeScene scene(true);
    if (!scene.ready) {
        state.SkipWithError("the capes were not set up");
        return;
    }
    bench_support::BenchWorkers workers(*scene.manager->TaskList(), 1);
    for (int i = 0; i < 30; ++i) {  // the capes hang and fold
        scene.TakeBack();
        scene.Walk();
        scene.Step();
        workers.RunFrame();
    }
    scene.manager->FinishFrame();
    Morvek::ClothSelfCollider& self = scene.manager->Comps()[0]->mEntities[0]->mPiece->mSelfCollision;
    double first = 0.0, still = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        self.Release();
        self.Setup();
        self.PrepareStep(kFrameStep);
        self.Params()->mContactCapacity = 0;  // the pairs only
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        Morvek::ClothSelfCollideMain(self.Params());
        auto t1 = std::chrono::steady_clock::now();
        self.TakeBack();
        self.PrepareStep(kFrameStep);
        self.Params()->mContactCapacity = 0;
        auto t2 = std::chrono::steady_clock::now();
        Morvek::ClothSelfCollideMain(self.Params());
        auto t3 = std::chrono::steady_clock::now();
        self.TakeBack();
        first += std::chrono::duration<double>(t1 - t0).count();
        still += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t2).count());
    }
    state.counters["first_us"] = benchmark::Counter(first * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["still_us"] = benchmark::Counter(still * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["still_over_first"] = first > 0.0 ? still / first : 0.0;
}
// A fixed count: each iteration's untimed setup costs far more than the
// timed still run, so a time target would take minutes to reach.
BENCHMARK(BM_ClothPairFinder)->Iterations(40)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
