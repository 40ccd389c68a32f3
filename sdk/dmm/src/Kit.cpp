// The kit object, its hooks and its scenes, over the C library's aligned
// allocation when no hooks are installed, and the processor count of the
// thread's affinity mask for how far parallel work is split.
#include "DMMKit.h"

#include "DMMScene.h"
#include "KitHooks.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace Pixelux {
namespace {

void* KitDefaultMalloc(size_t size, size_t alignment, const char*)
{
    // Plain malloc already meets these alignments. An alignment of 0 also leaves here, before the
    // division below.
    if (alignment < alignof(std::max_align_t))
        return std::malloc(size);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at 32 become 131 /
    // 32 * 32 = 128. A size of 0 asks for one whole alignment unit instead.
    size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}
bool KitDefaultMallocTest(size_t, size_t, const char*) { return true; }
// realloc promises no more than the fundamental alignment for a block it moves, so a block that
// needs a stricter one must not be resized here.
void* KitDefaultRealloc(void* block, size_t newSize) { return std::realloc(block, newSize); }
void KitDefaultFree(void* block) { std::free(block); }

// Runs the job on the calling thread before returning, so handle 0 is truthful and the default
// finished tests and waits have nothing to do.
uint32_t KitDefaultCall(JobFunction job, void* user, uintptr_t data)
{
    job(user, data);
    return 0;
}
bool KitDefaultFinished(uint32_t) { return true; }
void KitDefaultWaitUntilFinished(uint32_t) {}
uint32_t KitDefaultNewGroup() { return 0; }
bool KitDefaultGroupFinished(uint32_t) { return true; }
void KitDefaultWaitUntilGroupFinished(uint32_t) {}

// The installed hooks. Jobs on worker threads read them; the application
// installs them on its main thread while no kit call runs.
struct KitHookTable {
    // malloc, realloc and free have to come from the same allocator. Blocks are released through
    // whichever hook is installed at that moment, so exchanging them while blocks are live hands
    // those blocks to the wrong one.
    MallocFunction malloc = KitDefaultMalloc;
    MallocTestFunction mallocTest = KitDefaultMallocTest;
    ReallocFunction realloc = KitDefaultRealloc;
    FreeFunction free = KitDefaultFree;
    MultiProcCallFunction call = KitDefaultCall;
    MultiProcFinishedFunction finished = KitDefaultFinished;
    MultiProcWaitUntilFinishedFunction waitUntilFinished = KitDefaultWaitUntilFinished;
    MultiProcNewGroupFunction newGroup = KitDefaultNewGroup;
    MultiProcGroupFinishedFunction groupFinished = KitDefaultGroupFinished;
    MultiProcWaitUntilGroupFinishedFunction waitUntilGroupFinished = KitDefaultWaitUntilGroupFinished;
};

KitHookTable& Hooks()
{
    // Built on first use, so a hook can be installed even from another file's static initialiser.
    static KitHookTable table;
    return table;
}

}  // namespace

namespace kit {

void* Allocate(size_t size, size_t alignment, const char* tag)
{
    KitHookTable& hooks = Hooks();
    // A refusal by the test returns null without calling the malloc hook. Reallocate does not ask
    // the test.
    if (!hooks.mallocTest(size, alignment, tag))
        return nullptr;
    return hooks.malloc(size, alignment, tag);
}

void* Reallocate(void* block, size_t newSize) { return Hooks().realloc(block, newSize); }

void Release(void* block)
{
    if (block)
        Hooks().free(block);
}

void RunJobs(uint32_t count, JobFunction job, void* user)
{
    KitHookTable& hooks = Hooks();
    // The call hook receives no group handle, so the group is opened before the first job is
    // handed over.
    const uint32_t group = hooks.newGroup();
    for (uint32_t i = 0; i < count; ++i)
        hooks.call(job, user, i);
    hooks.waitUntilGroupFinished(group);
}

void RunShares(uint32_t shares, JobFunction job, void* user)
{
    // A single share runs directly and touches no hook; zero shares run nothing.
    if (shares <= 1) {
        if (shares == 1)
            job(user, 0);
        return;
    }
    KitHookTable& hooks = Hooks();
    const uint32_t group = hooks.newGroup();
    for (uint32_t s = 1; s < shares; ++s)
        hooks.call(job, user, s);
    // The caller works on share 0 itself after handing out the rest, so 4 shares make 3 hook
    // calls. With the default hooks the order is 1, 2, 3, 0, so shares must not depend on each
    // other's order.
    job(user, 0);
    hooks.waitUntilGroupFinished(group);
}

uint32_t ShareCount(uint64_t work, uint64_t workPerShare)
{
    // Read once, from the affinity mask of the first thread that asks; later changes of the mask
    // are not seen. A failed query counts as one processor, which also keeps the clamp's upper
    // bound from being 0 through this value.
    static const uint32_t processors = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int n = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
        return uint32_t(n < 1 ? 1 : n);
    }();
    // Rounds up: 1000 units at 300 per share want 1299 / 300 = 4 shares, cut to 2 on two
    // processors. No work still gives 1, as does a workPerShare of 0.
    const uint64_t wanted = workPerShare ? (work + workPerShare - 1) / workPerShare : 1;
    return uint32_t(std::clamp<uint64_t>(wanted, 1, std::min(processors, kMaxShares)));
}

}  // namespace kit

DMM* GetDMM(uint32_t version, bool flag, int)
{
    if (version != kDMMVersion)
        return nullptr;
    // Every successful call returns this same object and overwrites its flag, so the last caller's
    // flag holds.
    static DMM kit;
    kit.m_factoryFlag = flag;
    return &kit;
}

// In this and the other setters null puts the default back, so the table never holds a null hook
// and callers need no check.
void DMM::SetMalloc(MallocFunction f) { Hooks().malloc = f ? f : KitDefaultMalloc; }
void DMM::SetMallocTest(MallocTestFunction f) { Hooks().mallocTest = f ? f : KitDefaultMallocTest; }
void DMM::SetRealloc(ReallocFunction f) { Hooks().realloc = f ? f : KitDefaultRealloc; }
void DMM::SetFree(FreeFunction f) { Hooks().free = f ? f : KitDefaultFree; }
void DMM::SetMultiProcCall(MultiProcCallFunction f) { Hooks().call = f ? f : KitDefaultCall; }
void DMM::SetMultiProcFinished(MultiProcFinishedFunction f) { Hooks().finished = f ? f : KitDefaultFinished; }
void DMM::SetMultiProcWaitUntilFinished(MultiProcWaitUntilFinishedFunction f)
{
    Hooks().waitUntilFinished = f ? f : KitDefaultWaitUntilFinished;
}
void DMM::SetMultiProcNewGroup(MultiProcNewGroupFunction f) { Hooks().newGroup = f ? f : KitDefaultNewGroup; }
void DMM::SetMultiProcGroupFinished(MultiProcGroupFinishedFunction f)
{
    Hooks().groupFinished = f ? f : KitDefaultGroupFinished;
}
void DMM::SetMultiProcWaitUntilGroupFinished(MultiProcWaitUntilGroupFinishedFunction f)
{
    Hooks().waitUntilGroupFinished = f ? f : KitDefaultWaitUntilGroupFinished;
}

MallocFunction DMM::GetMalloc() const { return Hooks().malloc; }
MallocTestFunction DMM::GetMallocTest() const { return Hooks().mallocTest; }
ReallocFunction DMM::GetRealloc() const { return Hooks().realloc; }
FreeFunction DMM::GetFree() const { return Hooks().free; }
MultiProcCallFunction DMM::GetMultiProcCall() const { return Hooks().call; }
MultiProcFinishedFunction DMM::GetMultiProcFinished() const { return Hooks().finished; }
MultiProcWaitUntilFinishedFunction DMM::GetMultiProcWaitUntilFinished() const { return Hooks().waitUntilFinished; }
MultiProcNewGroupFunction DMM::GetMultiProcNewGroup() const { return Hooks().newGroup; }
MultiProcGroupFinishedFunction DMM::GetMultiProcGroupFinished() const { return Hooks().groupFinished; }
MultiProcWaitUntilGroupFinishedFunction DMM::GetMultiProcWaitUntilGroupFinished() const
{
    return Hooks().waitUntilGroupFinished;
}

void DMM::ApplyMode(int mode, int argument)
{
    m_mode = mode;
    m_modeArgument = argument;
}

Scene* DMM::CreateScene()
{
    // The block comes from the hooks, so the scene is built in place and must end through
    // DestroyScene, not delete.
    void* block = kit::Allocate(sizeof(Scene), alignof(Scene), "Scene");
    if (!block)
        return nullptr;
    Scene* scene = new (block) Scene(this);
    Material* defaultMaterial = scene->CreateMaterial();
    if (!defaultMaterial) {
        // The scene is already constructed here, so it takes the full teardown rather than just
        // giving back its block.
        DestroyScene(scene);
        return nullptr;
    }
    scene->SetDefaultMaterial(defaultMaterial);
    return scene;
}

void DMM::DestroyScene(Scene* scene)
{
    if (!scene)
        return;
    // Release runs while the scene's members are still alive; the destructor and the return of the
    // block follow in that order.
    scene->Release();
    scene->~Scene();
    kit::Release(scene);
}

}  // namespace Pixelux
