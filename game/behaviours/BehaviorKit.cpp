/*
 * Starts, steps and stops one process-wide behaviour kit, and binds the animation layer's service
 * slots to the per-character managers. Its objects live in a single KitState reached through
 * Kit(), which Initialize fills and Shutdown empties again; the getters at the end read that same
 * state. Each frame the kit context is pre-stepped and then stepped, after which managers with
 * transforms set have their output marked ready. The slots bound in BindServices mostly turn a
 * generic character back into its manager and forward the call.
 */
#include "game/behaviours/BehaviorKit.h"

#include "game/behaviours/BehaviorSklMgr.h"

#include "animation/gamelayer/AnimationComp.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/VurizizeCollision.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <cstring>

namespace {

// Category and alignment go with each block the kit asks for, so the callbacks below need no
// per-call choice.
constexpr jov::AllocCategory kKitCategory = 9;
constexpr size_t kKitAlignment = 16;
constexpr const char* kAssetListFile = "Plenk/Assets/Vurizize/BehaviorAssets.xml";

// Process-wide: built by the first Initialize, kept until Shutdown.
struct KitState {
    // Shutdown leaves this set: the locks outlive the context, and a second Initialize must not
    // initialise them again.
    bool locksMade = false;
    jov_mutex_t allocationLock{};
    jov_mutex_t feedbackLock{};
    ART::MemoryCallbacks table;
    ARTLogger* logger = nullptr;
    ARTRandom* random = nullptr;
    ARTDebugDrawOutput* debugDraw = nullptr;
    // Held by value, so it is still there when a later Initialize registers it with a new context.
    ART::HavokPluginRegistrar registrar;
    ART::Context* context = nullptr;
    ART::HavokPlugin* plugin = nullptr;
    VurizizeCollisionFilter* filter = nullptr;
    // Only remembered, not owned. Shutdown compares against it, so that closing some other world
    // leaves the kit running.
    MorvekPhysicsWorld_Havok* world = nullptr;
    int debugLevel = 0;
};

KitState& Kit()
{
    // Made on first use, so a getter may be called before Initialize and then finds null pointers.
    static KitState state;
    return state;
}

void* KitAllocate(size_t size, const char* name, const char* file, int line, void*)
{
    jov::AutoMutex hold(Kit().allocationLock);
    return jov_alloc(kKitAlignment, size, kKitCategory, name, file, line);
}
void* KitAllocateZeroed(size_t size, const char* name, const char* file, int line, void*)
{
    jov::AutoMutex hold(Kit().allocationLock);
    void* block = jov_alloc(kKitAlignment, size, kKitCategory, name, file, line);
    // A failed allocation goes back to the caller as null, without the clearing.
    if (block)
        std::memset(block, 0, size);
    return block;
}
void KitFree(void* block, void*)
{
    jov::AutoMutex hold(Kit().allocationLock);
    jov_free(block);
}
void* KitReallocate(void* block, size_t size, const char*, const char*, int, void*)
{
    jov::AutoMutex hold(Kit().allocationLock);
    return jov_realloc(block, kKitAlignment, size, kKitCategory);
}

void MakeLocks(KitState& kit)
{
    // Both Initialize and the lock getters come through here, so whichever runs first makes the
    // locks.
    if (kit.locksMade)
        return;
    jov_mutex_init(&kit.allocationLock);
    jov_mutex_init(&kit.feedbackLock);
    kit.locksMade = true;
}

} // namespace

float ARTRandom::Random0to1() { return VintraMath::RandomFloat(); }
// The cast drops the fraction, and the small offset keeps a product that lands on a whole number
// in the bucket below. With u = 6 a draw of 0.5 gives 2.999999, cut to 2, so 3; a draw of 0 gives
// -0.000001, cut to 0, so 1.
int ARTRandom::Random1toU(int u) { return int(VintraMath::RandomFloat() * float(u) - 0.000001f) + 1; }
// Both ends belong to the range. With l = 3 and u = 5 there are three buckets: a draw of 0.5 gives
// 1.499999, cut to 1, so 4.
int ARTRandom::RandomLtoU(int l, int u) { return l + int(VintraMath::RandomFloat() * float(u - l + 1) - 0.000001f); }

void ARTDebugDrawOutput::UnpackColour(uint32_t argb, float out[4])
{
    // The packed order is alpha, red, green, blue from the top byte down, while the output puts
    // alpha last. 0xFF800000 gives red 128/255, about 0.502, green and blue 0, and alpha 1.
    out[0] = float((argb >> 16) & 0xFFu) / 255.0f;
    out[1] = float((argb >> 8) & 0xFFu) / 255.0f;
    out[2] = float(argb & 0xFFu) / 255.0f;
    out[3] = float((argb >> 24) & 0xFFu) / 255.0f;
}

void ARTDebugDrawOutput::drawLineNM(const hkVector4&, const hkVector4&, uint32_t colour)
{
    if (!enabled)
        return;
    UnpackColour(colour, lastColour);
    ++converted;
}

void ARTDebugDrawOutput::drawTextNM(const hkVector4&, const char*, uint32_t colour)
{
    if (!enabled)
        return;
    UnpackColour(colour, lastColour);
    ++converted;
}

bool BehaviorData::Initialize(MorvekPhysicsWorld_Havok* physicsWorld)
{
    KitState& kit = Kit();
    MakeLocks(kit);
    // Repeated starts keep the first context and its world; a different world passed here is not
    // taken up until Shutdown has run.
    if (kit.context)
        return true;

    // A manager that goes while it holds a body gives the body back first, so
    // that neither the body's feedback nor its listeners keep the freed manager.
    BehaviorSklMgr::releaseOnDestroy = [](BehaviorSklMgr& manager) { manager.Deactivate(nullptr); };
    // The table has to be complete before the context is made from it. Plain and aligned resizing
    // share one function, since its blocks have the fixed kit alignment either way.
    kit.table.allocate = KitAllocate;
    kit.table.allocateZeroed = KitAllocateZeroed;
    kit.table.free = KitFree;
    kit.table.reallocate = KitReallocate;
    kit.table.reallocateAligned = KitReallocate;
    kit.table.freeBuffer = KitFree;
    kit.table.user = nullptr;
    kit.logger = new ARTLogger;

    kit.context = new ART::Context(kit.table, 50, 255, 6);
    kit.context->registerPlugin(kit.registrar);
    kit.context->init(kit.logger);
    kit.plugin = kit.context->getPlugin(ART::HavokPlugin::kIdentifier);

    kit.random = new ARTRandom;
    kit.context->setRandomSource(kit.random);
    kit.debugDraw = new ARTDebugDrawOutput;
    kit.context->setDebugDrawOutput(kit.debugDraw);

    kit.filter = new VurizizeCollisionFilter(kit.context);
    kit.filter->Initialize();
    kit.world = physicsWorld;
    // Without a world the kit still starts, but neither the filter nor a Havok world is connected.
    if (physicsWorld) {
        physicsWorld->AddCollisionFilter(kit.filter);
        kit.context->setHavokWorld(physicsWorld->GetHavokWorld());
    }
    // Comes after the random source, the debug output and the world are set, so the plugins find
    // them in place.
    kit.context->initialisePlugins();

    static JovProfileZone zone{"BSKM###LoadAssets"};
    JovProfileScope scope(kKitCategory, &zone);
    return LoadAssets(kAssetListFile);
}

void BehaviorData::Shutdown(MorvekPhysicsWorld_Havok* physicsWorld)
{
    KitState& kit = Kit();
    if (!kit.context || kit.world != physicsWorld)
        return;
    // Must come before the pools go: Deactivate still sends stop messages through the context and
    // writes to the body's parts.
    for (BehaviorSklMgr* manager : BehaviorSklMgr::GetAll())
        manager->Deactivate(nullptr);  // no manager keeps a body of the pools that go
    BehaviorSklMgr::releaseOnDestroy = nullptr;
    DestroyAssets();  // the pools' entities first, while their agents live
    // The filter, random source, debug output and logger were handed to this context, so they are
    // deleted only after it.
    delete kit.context;  // takes its agents out of the world first
    kit.context = nullptr;
    kit.plugin = nullptr;
    delete kit.filter;   // leaves its world's filter list
    kit.filter = nullptr;
    kit.world = nullptr;
    delete kit.random;
    kit.random = nullptr;
    delete kit.debugDraw;
    kit.debugDraw = nullptr;
    delete kit.logger;
    kit.logger = nullptr;
}

void BehaviorData::PreStep(float step)
{
    // A zero step, as in a paused frame, leaves the kit untouched; so does a call while no context
    // exists.
    if (step == 0.0f || !Kit().context)
        return;
    Kit().context->preStep(step);
}

void BehaviorData::Step(float step)
{
    if (step == 0.0f || !Kit().context)
        return;
    Kit().context->step(step);
    Kit().context->updateOutput(step);
    // The flag goes up only after updateOutput, so a manager's output is not reported before a
    // step has produced it. Deactivate clears both flags.
    for (BehaviorSklMgr* manager : BehaviorSklMgr::GetAll())
        if (manager->transformsSet)
            manager->outputReady = true;
}

void BehaviorData::SetFrameTime(float seconds)
{
    if (Kit().plugin)
        Kit().plugin->setFrameTime(seconds);
}

void BehaviorData::SetDebugEnabled(bool on)
{
    // The switch lives in the output object, so it has no effect while the kit is down, and each
    // start begins with it off.
    if (Kit().debugDraw)
        Kit().debugDraw->enabled = on;
}

// Unlike the drawing switch this is kept in the state itself, so it can be set before the start
// and outlasts Shutdown.
void BehaviorData::SetDebugLevel(int level) { Kit().debugLevel = level; }

namespace BehaviorKit {

void BindServices()
{
    // The slot passes an untyped pointer and the cast is unchecked, so the caller must hand over
    // exactly a MorvekPhysicsWorld_Havok pointer.
    Morvek::GetAnimationCompServices().startBehaviorKit = [](void* physicsWorld) {
        return BehaviorData::Initialize(static_cast<MorvekPhysicsWorld_Havok*>(physicsWorld));
    };
    Morvek::GetAnimationCompServices().applyBehaviorPools = [](const BehaviorData& data) {
        BehaviorData::ApplyPoolSizes(data.poolSizes);
    };
    Morvek::AnimationCompServices& s = Morvek::GetAnimationCompServices();
    // Every character and block the animation component holds is made here,
    // so the casts below see only the glue's own.
    using Block = BehaviorData::ParameterOverrideData;
    using Macro = BehaviorSklMgr::MacroBehavior;
    s.createBehaviorCharacter = []() -> BehaviorCharacter* { return new BehaviorSklMgr; };
    s.newBehaviorParams = []() -> BehaviorParams* { return new Block; };
    s.initBehaviorCharacter = [](BehaviorCharacter& character, uint32_t bodyTypeCrc, const char* joints,
                                 Morvek::Animation::Controller* controller, const void* model, bool highQuality) {
        return BehaviorSklMgr::Of(&character)->Init(bodyTypeCrc, joints, controller, model, highQuality);
    };
    s.canActivateBehavior = [](const BehaviorCharacter& character) {
        return BehaviorSklMgr::Of(&character)->CanActivate();
    };
    s.startMacroBehavior = [](BehaviorCharacter& character, uint32_t nameCrc, Morvek::ChoreManager* chores,
                              const BehaviorParams* params, uint32_t userValue, uint32_t typeFlags,
                              uint32_t collisionWord) {
        return BehaviorSklMgr::Of(&character)->StartMacroBehavior(nameCrc, chores, Block::Of(params), userValue,
                                                                  typeFlags, collisionWord);
    };
    s.stopMacroBehavior = [](BehaviorCharacter& character, uint32_t nameCrc) {
        return BehaviorSklMgr::Of(&character)->StopMacroBehaviorByName(nameCrc);
    };
    s.startMacroBehaviorRecord = [](BehaviorCharacter& character, const BehaviorMacroRecord& record,
                                    Morvek::ChoreManager* chores, const BehaviorParams* params, uint32_t userValue,
                                    uint32_t typeFlags, uint32_t collisionWord) {
        return BehaviorSklMgr::Of(&character)->StartMacroBehaviorInternal(
            static_cast<const Macro&>(record), chores, Block::Of(params), userValue, typeFlags, collisionWord);
    };
    s.stopMacroBehaviorRecord = [](BehaviorCharacter& character, const BehaviorMacroRecord& record) {
        return BehaviorSklMgr::Of(&character)->StopMacroBehavior(static_cast<const Macro&>(record));
    };
    s.readMacroBehaviorFile = [](const char* fileName, std::vector<BehaviorMacroRecord*>& out, bool reload) {
        // A vector of Macro pointers does not convert to a vector of record pointers, so the
        // result is read here and copied over one by one. Entries already in out stay, and
        // whatever was read is appended even when the parse answers false.
        std::vector<Macro*> read;
        const bool ok = BehaviorSklMgr::ParseMacroBehaviorFile(fileName, read, reload);
        out.insert(out.end(), read.begin(), read.end());
        return ok;
    };
    s.stopAllBehaviours = [](BehaviorCharacter& character) {
        return BehaviorSklMgr::Of(&character)->StopAllBehaviours();
    };
    s.deactivateBehavior = [](BehaviorCharacter& character, Morvek::ChoreManager* chores) {
        return BehaviorSklMgr::Of(&character)->Deactivate(chores);
    };
    s.exchangeBehaviorPose = [](BehaviorCharacter& glued, Morvek::ChoreManager* chores,
                                const VintraMath::Mat44& world, float dt) {
        BehaviorSklMgr& character = *BehaviorSklMgr::Of(&glued);
        if (character.GetAssetPartCount() <= 0)
            return;
        ART::Matrix44 placed;
        // A raw byte copy, which relies on both matrix types storing their sixteen floats in the
        // same order.
        std::memcpy(placed.m, world.m, sizeof placed.m);
        // Capture comes first whether or not a behaviour drives; the kit's pose is applied only
        // while one does, and the after-physics update closes the exchange in both cases.
        character.CaptureIncomingTransforms(chores, placed);
        if (chores && chores->IsBehaviorDriving())
            character.ApplyKitPose(chores, placed);
        character.AfterPhysicsUpdate(dt, chores, placed);
    };
}

ART::Context* GetContext() { return Kit().context; }
ART::HavokPlugin* GetPlugin() { return Kit().plugin; }
ARTDebugDrawOutput* GetDebugDraw() { return Kit().debugDraw; }
VurizizeCollisionFilter* GetCollisionFilter() { return Kit().filter; }
MorvekPhysicsWorld_Havok* GetWorld() { return Kit().world; }
const ART::MemoryCallbacks& GetMemoryTable() { return Kit().table; }
jov_mutex_t& GetAllocationLock()
{
    // Makes the lock if need be, so a caller that comes before Initialize does not take an
    // uninitialised mutex.
    MakeLocks(Kit());
    return Kit().allocationLock;
}
jov_mutex_t& GetFeedbackLock()
{
    MakeLocks(Kit());
    return Kit().feedbackLock;
}
int GetDebugLevel() { return Kit().debugLevel; }

} // namespace BehaviorKit
