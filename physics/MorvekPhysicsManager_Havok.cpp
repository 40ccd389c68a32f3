/*
 * Brings the physics kit up once per process, keeps it running and takes it down again. Init
 * installs the allocation hooks, memory, error reporter and viewers, and has to succeed before
 * worker threads can get kit state of their own. Each frame's time feeds a clock that now and then
 * asks CollectGarbage to hand memory back. Creation and destruction of objects is passed on to the
 * registered listeners. Shutdown empties the shared registries while the kit still works, and only
 * then quits the kit.
 */
#include "physics/MorvekPhysicsManager_Havok.h"

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/JovProfile.h"

#include "hkDebugDisplay.h"
#include "hkMemory.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// The newest manager constructed; its destructor clears this only if it still names that manager.
MorvekPhysicsManager_Havok* gManager = nullptr;
// Kept outside the manager, so StepCounters works whether or not one exists.
int32_t gStepCounters[4] = {};

// The kit's allocation hooks take int sizes; the engine's take size_t.
MorvekPhysicsManager_Base::AllocFunc gAlloc = nullptr;
MorvekPhysicsManager_Base::FreeFunc gFree = nullptr;

// Clamps before converting, because a negative int would turn into a huge size_t: a size of -5
// becomes 0, an alignment of 0 becomes 1. Init installs this adapter only for a non-null hook, so
// gAlloc is not tested here.
void* KitAllocate(int size, int alignment)
{
    return gAlloc(size_t(std::max(size, 0)), size_t(std::max(alignment, 1)));
}

void KitRelease(void* block)
{
    gFree(block);
}

// Kit messages that report nothing this engine acts on.
constexpr int kQuietMessageIds[] = {0x337d3f13, int(0xad7644dd), int(0xad8455dd), int(0xad8155dd), 0x74a9aa26};

constexpr int kStackTraceFrames = 20;
// Takes the trace's lines and drops them; having no captures, the lambda converts to the plain
// function pointer the tracer wants.
constexpr hkStackTracer::printFunc kDiscardStackLine = [](const char*, void*) {};

// Null and repeated listeners are ignored but still answer true, so the result does not tell
// whether the list grew.
template <class Listener>
bool AddOnce(std::vector<Listener*>& list, Listener* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
    return true;
}

// Erasing keeps the order of the remaining listeners, and with it the order in which they are
// notified. One removal is enough, as AddOnce admits no duplicates.
template <class Listener>
bool RemoveFirst(std::vector<Listener*>& list, Listener* listener)
{
    const auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Destroys a list's objects from its head; each leaves the list before its
// destructor runs, so a destructor that forgets to leave cannot loop.
template <class T>
void DestroyAll(std::vector<T*>& list)
{
    // Starts from the front each time and holds no iterator over the delete, since a destructor
    // may take further objects off the same list.
    while (!list.empty()) {
        T* object = list.front();
        list.erase(list.begin());
        delete object;
    }
}

} // namespace

// --- kit messages ---------------------------------------------------------

const char* hkMorvekErrorReporter::KindName(int kind)
{
    switch (kind) {
    case MESSAGE_REPORT: return "Report";
    case MESSAGE_WARNING: return "Warning";
    case MESSAGE_ASSERT: return "Assert";
    case MESSAGE_ERROR: return "Error";
    default: return "";
    }
}

void hkMorvekErrorReporter::Format(char* out, size_t outSize, int kind, int id, const char* description,
                                   const char* file, int line)
{
    if (out == nullptr || outSize == 0)
        return;
    // snprintf cuts at the buffer and always terminates.
    std::snprintf(out, outSize, "%s(%d): [0x%x] %s : '%s'", file ? file : "", line, unsigned(id), KindName(kind),
                  description ? description : "");
}

int hkMorvekErrorReporter::message(Message kind, int id, const char* description, const char* file, int line)
{
    // An id of -1 means the current section's id. It is resolved first so that the test below
    // looks at the real id; a switched-off id answers 0 even for an assert.
    if (id == -1)
        id = currentSectionId();
    if (!isEnabled(id))
        return 0;
    char text[kMessageBytes];
    Format(text, sizeof text, kind, id, description, file, line);
    const bool stop = kind == MESSAGE_ASSERT || kind == MESSAGE_ERROR;
    if (stop) {
        hkStackTracer tracer;
        hkUlong frames[kStackTraceFrames];
        const int count = tracer.getStackTrace(frames, kStackTraceFrames);
        // The two innermost frames are left out: a full 20 frames pass on 18, and two or fewer
        // pass on none.
        if (count > 2)
            tracer.dumpStackTrace(frames + 2, count - 2, kDiscardStackLine, nullptr);
    }
    return stop ? 1 : 0;
}

// --- external threads -------------------------------------------------------

MorvekPhysicsExternalThread_Havok::~MorvekPhysicsExternalThread_Havok()
{
    // A virtual call in a destructor reaches this class's own Quit, not an override in a derived
    // class.
    Quit();
}

bool MorvekPhysicsExternalThread_Havok::Init(int stackSize)
{
    hkMemory* memory = hkMemory::getInstance();
    // Refuses before the kit's main memory exists, and also a second Init without a Quit between,
    // which would lose the first thread memory and its stack.
    if (memory == nullptr || m_threadMemory != nullptr || stackSize <= 0)
        return false;
    m_threadMemory = new hkThreadMemory(memory, 16);
    // Makes the thread memory current for the calling thread, which is why Init has to run on the
    // thread it serves.
    hkBaseSystem::initThread(m_threadMemory);
    m_stackArea = memory->allocateChunk(stackSize, hkMemory::MEMORY_CLASS_STACK);
    // Kept because Quit has to give the chunk back with the same size it was allocated with.
    m_stackSize = stackSize;
    m_threadMemory->setStackArea(m_stackArea, stackSize);
    return true;
}

bool MorvekPhysicsExternalThread_Havok::Quit()
{
    // Nothing to undo counts as success, so the destructor can follow an explicit Quit or a failed
    // Init.
    if (m_threadMemory == nullptr)
        return true;
    // Detached first, so the thread memory does not point at a stack chunk that has been handed
    // back.
    m_threadMemory->setStackArea(nullptr, 0);
    hkMemory* memory = m_threadMemory->getMainMemory();
    // Only the served thread may clear its kit resources; when Quit runs on another thread, that
    // thread's own state stays untouched.
    if (hkThreadMemory::getInstance() == m_threadMemory)
        hkBaseSystem::clearThreadResources();
    if (m_stackArea)
        memory->deallocateChunk(m_stackArea, m_stackSize, hkMemory::MEMORY_CLASS_STACK);
    m_threadMemory->removeReference();  // the main memory goes with its last thread memory
    m_threadMemory = nullptr;
    m_stackArea = nullptr;
    m_stackSize = 0;
    return true;
}

void MorvekPhysicsWorkerThreadStart(void** threadSlot)
{
    auto* thread = new MorvekPhysicsExternalThread_Havok;
    if (!thread->Init(MorvekPhysicsManager_Havok::kExternalThreadStack)) {
        // On failure the slot receives null, which the end hook accepts.
        delete thread;
        thread = nullptr;
    }
    // Without a slot nobody could find the state later to delete it, so it is given up at once.
    if (threadSlot)
        *threadSlot = thread;
    else
        delete thread;
}

void MorvekPhysicsWorkerThreadEnd(void** threadSlot)
{
    if (threadSlot == nullptr)
        return;
    // Deleting null does nothing, and the slot is cleared afterwards, so ending twice is harmless.
    delete static_cast<MorvekPhysicsExternalThread_Havok*>(*threadSlot);
    *threadSlot = nullptr;
}

// --- manager ----------------------------------------------------------------

MorvekPhysicsManager_Havok::MorvekPhysicsManager_Havok()
{
    gManager = this;
}

MorvekPhysicsManager_Havok::~MorvekPhysicsManager_Havok()
{
    // Works after an explicit Shutdown too, because each part is tested before it is released.
    Shutdown();
    if (gManager == this)
        gManager = nullptr;
}

MorvekPhysicsManager_Havok* MorvekPhysicsManager_Havok::Get()
{
    return gManager;
}

int32_t* MorvekPhysicsManager_Havok::StepCounters()
{
    return gStepCounters;
}

bool MorvekPhysicsManager_Havok::Init(void* stackBuffer, size_t stackSize, bool visualDebugger, AllocFunc alloc,
                                      FreeFunc release)
{
    // The kit's own flag also catches a kit started by another manager, which this one must
    // neither start again nor shut down.
    if (m_initialized || hkBaseSystem::isInitialized())
        return false;  // one kit per process
    // Stored before the adapters are installed, since the kit may call them from then on. A null
    // hook installs no adapter, so the pair is judged separately.
    gAlloc = alloc;
    gFree = release;
    hkSystemMemory::setAllocator(alloc ? KitAllocate : nullptr, release ? KitRelease : nullptr);

    auto* memory = new hkPoolMemory;
    auto* threadMemory = new hkThreadMemory(memory, 16);
    hkBaseSystem::init(memory, threadMemory, nullptr, nullptr);
    auto* reporter = new hkMorvekErrorReporter;
    // The kit takes over the creation reference, so none is released here; the pointer stays
    // usable for the message settings at the end.
    hkError::replaceInstance(reporter);
    memory->removeReference();
    m_initialized = true;
    // Needs the thread memory that init has just made current. The result is not checked: a null
    // or empty buffer leaves the stack area unset and Init still succeeds.
    RegisterThreadMemory(stackBuffer, stackSize);
    threadMemory->removeReference();

    m_physicsContext = new hkpPhysicsContext;
    hkpPhysicsContext::registerAllPhysicsProcesses();
    m_visualDebugger = visualDebugger;
    // The debugger is given the context, so the context and its processes have to be registered
    // beforehand.
    if (visualDebugger) {
        hkArray<hkProcessContext*> contexts;
        contexts.pushBack(m_physicsContext);
        m_debugger = new hkVisualDebugger(contexts);
        m_debugger->serve(kVisualDebuggerPort);
    }
    for (int id : kQuietMessageIds)
        reporter->setEnabled(id, false);
    return true;
}

bool MorvekPhysicsManager_Havok::RegisterThreadMemory(void* buffer, size_t size)
{
    hkThreadMemory* threadMemory = hkThreadMemory::getInstance();
    if (buffer == nullptr || size == 0 || threadMemory == nullptr)
        return false;
    // The kit counts in int, so a size of 3,000,000,000 is registered as 2,147,483,647. The buffer
    // is not copied and must stay alive until the stack area is cleared or replaced.
    threadMemory->setStackArea(buffer, int(std::min<size_t>(size, 0x7fffffff)));
    return true;
}

size_t MorvekPhysicsManager_Havok::GetMemorySize() const
{
    const hkThreadMemory* threadMemory = hkThreadMemory::getInstance();
    return threadMemory ? size_t(threadMemory->getStackSize()) : 0;
}

bool MorvekPhysicsManager_Havok::SetFrameTime(float seconds)
{
    if (seconds == 0.0f)
        return true;
    m_accumulatedTime += seconds;
    // The clock restarts from zero and drops the excess: frames of 4 seconds fire at 12, not at
    // 10, and the extra 2 are lost. It restarts even when the heap figure is above 1,048,575 bytes
    // and the tidy is skipped, so the next chance comes a full interval later.
    if (m_accumulatedTime >= kGarbageInterval) {
        if (jov_heap_reserved_bytes(jov::GameHeapID(6), false) <= 0xFFFFF)
            CollectGarbage();
        m_accumulatedTime = 0.0f;
    }
    return true;
}

bool MorvekPhysicsManager_Havok::UpdateVisualDebugger(MorvekPhysicsWorld_Base*, const float* cameraFrom,
                                                      const float* cameraTo, const float* cameraUp, float nearPlane,
                                                      float farPlane, float fov)
{
    // The camera moves only when all three vectors are given, yet the debugger below is stepped
    // either way.
    if (cameraFrom && cameraTo && cameraUp)
        hkDebugDisplay::getInstance().updateCamera(hkVector4(cameraFrom[0], cameraFrom[1], cameraFrom[2]),
                                                   hkVector4(cameraTo[0], cameraTo[1], cameraTo[2]),
                                                   hkVector4(cameraUp[0], cameraUp[1], cameraUp[2]), nearPlane, farPlane,
                                                   fov, "Game Camera");
    if (m_debugger)
        m_debugger->step(0.0f);
    return true;
}

bool MorvekPhysicsManager_Havok::CollectGarbage()
{
    // Counts attempts, including those that find no kit memory.
    ++m_garbageCollections;
    hkMemory* memory = hkMemory::getInstance();
    if (memory == nullptr)
        return false;
    // Free memory is gathered first so that the release after it has more to give back; the answer
    // is that of the release alone.
    memory->garbageCollect();
    return memory->releaseUnusedMemory() == HK_SUCCESS;
}

bool MorvekPhysicsManager_Havok::Shutdown()
{
    // Runs even if Init never succeeded here, as the registries are shared and not tied to one
    // manager.
    MorvekPhysicsRegistry& registry = MorvekPhysicsRegistry::Get();
    DestroyAll(registry.volumes);
    MorvekPhysicsCharacter_Havok::DestroyAllCharacters();
    MorvekPhysicsCharacterCollisionListener_Havok::DestroyAllListeners();
    // Constraints go before entities and worlds: a constraint's destructor calls its world to be
    // removed, so that world must still exist.
    DestroyAll(registry.constraints);
    DestroyAll(registry.entities);
    DestroyAll(registry.contactListeners);
    DestroyAll(registry.collisionFilters);
    DestroyAll(registry.worlds);
    // The debugger was built on the context, so it stops before the context is released.
    if (m_debugger) {
        m_debugger->shutdown();
        m_debugger->removeReference();
        m_debugger = nullptr;
    }
    if (m_physicsContext) {
        m_physicsContext->removeReference();
        m_physicsContext = nullptr;
    }
    // True only for the manager whose own Init started the kit, so one that was refused does not
    // quit it for the others.
    if (m_initialized) {
        // The area is the caller's buffer, so the kit lets go of it before quitting.
        if (hkThreadMemory* threadMemory = hkThreadMemory::getInstance())
            threadMemory->setStackArea(nullptr, 0);
        hkBaseSystem::quit();
        // Reset only after quitting, because memory freed during the quit has to return through
        // the hook that supplied it.
        hkSystemMemory::setAllocator(nullptr, nullptr);
        m_initialized = false;
    }
    return true;
}

bool MorvekPhysicsManager_Havok::IsEntityRegistered(const MorvekPhysicsEntity_Base* entity)
{
    return MorvekPhysicsRegistry::Contains(MorvekPhysicsRegistry::Get().entities, entity);
}

bool MorvekPhysicsManager_Havok::IsConstraintRegistered(const MorvekPhysicsConstraint_Base* constraint)
{
    return MorvekPhysicsRegistry::Contains(MorvekPhysicsRegistry::Get().constraints, constraint);
}

bool MorvekPhysicsManager_Havok::AddEntityListener(MorvekPhysicsEntityListener* listener) { return AddOnce(m_entityListeners, listener); }
bool MorvekPhysicsManager_Havok::RemoveEntityListener(MorvekPhysicsEntityListener* listener) { return RemoveFirst(m_entityListeners, listener); }
bool MorvekPhysicsManager_Havok::AddConstraintListener(MorvekPhysicsConstraintListener* listener) { return AddOnce(m_constraintListeners, listener); }
bool MorvekPhysicsManager_Havok::RemoveConstraintListener(MorvekPhysicsConstraintListener* listener) { return RemoveFirst(m_constraintListeners, listener); }
bool MorvekPhysicsManager_Havok::AddCollisionListenerListener(MorvekPhysicsCollisionListenerListener* listener)
{
    return AddOnce(m_collisionListenerListeners, listener);
}
bool MorvekPhysicsManager_Havok::RemoveCollisionListenerListener(MorvekPhysicsCollisionListenerListener* listener)
{
    return RemoveFirst(m_collisionListenerListeners, listener);
}

// Slots 0 to 3 are registry sizes, 4 is the character listener count and 5 to 8 are the step
// counters, with i = 3 filling out[8], the last of the nine. Worlds and volumes are not reported.
void MorvekPhysicsManager_Havok::GetObjectCounts(int32_t out[kStatCount])
{
    const MorvekPhysicsRegistry& registry = MorvekPhysicsRegistry::Get();
    out[0] = int32_t(registry.entities.size());
    out[1] = int32_t(registry.constraints.size());
    out[2] = int32_t(registry.collisionFilters.size());
    out[3] = int32_t(registry.contactListeners.size());
    out[4] = int32_t(MorvekPhysicsCharacterCollisionListener_Havok::Count());
    for (int i = 0; i < 4; ++i)
        out[5 + i] = gStepCounters[i];
}

void MorvekPhysicsManager_Havok::NotifyEntityCreated(MorvekPhysicsEntity_Base* entity)
{
    // Works on a copy, so a listener may add or remove listeners from inside its callback. Such
    // changes count from the next notification, and a listener removed midway is still called and
    // must live until the round ends.
    const std::vector<MorvekPhysicsEntityListener*> listeners = m_entityListeners;
    for (MorvekPhysicsEntityListener* listener : listeners)
        listener->EntityCreated(entity);
}

void MorvekPhysicsManager_Havok::NotifyCollisionListenerCreated(MorvekCollisionListener* created)
{
    const std::vector<MorvekPhysicsCollisionListenerListener*> listeners = m_collisionListenerListeners;
    for (MorvekPhysicsCollisionListenerListener* listener : listeners)
        listener->CollisionListenerCreated(created);
}

void MorvekPhysicsManager_Havok::NotifyCollisionListenerDestroyed(MorvekCollisionListener* destroyed)
{
    // Copied as in NotifyEntityCreated, so a listener can remove itself in answer to the loss.
    const std::vector<MorvekPhysicsCollisionListenerListener*> listeners = m_collisionListenerListeners;
    for (MorvekPhysicsCollisionListenerListener* listener : listeners)
        listener->CollisionListenerDestroyed(destroyed);
}

void MorvekPhysicsManager_Havok::NotifyEntityDestroyed(MorvekPhysicsEntity_Base* entity)
{
    const std::vector<MorvekPhysicsEntityListener*> listeners = m_entityListeners;
    for (MorvekPhysicsEntityListener* listener : listeners)
        listener->EntityDestroyed(entity);
}

void MorvekPhysicsManager_Havok::NotifyConstraintCreated(MorvekPhysicsConstraint_Base* constraint)
{
    const std::vector<MorvekPhysicsConstraintListener*> listeners = m_constraintListeners;
    for (MorvekPhysicsConstraintListener* listener : listeners)
        listener->ConstraintCreated(constraint);
}

void MorvekPhysicsManager_Havok::NotifyConstraintDestroyed(MorvekPhysicsConstraint_Base* constraint)
{
    const std::vector<MorvekPhysicsConstraintListener*> listeners = m_constraintListeners;
    for (MorvekPhysicsConstraintListener* listener : listeners)
        listener->ConstraintDestroyed(constraint);
}

// Only remembers the value for GetStep; the memory clock does not read it.
void MorvekPhysicsManager_Havok::SetStep(float dt)
{
    m_step = dt;
}

// Feeds dt itself to the clock, not the remembered step, so the two may differ within a frame.
void MorvekPhysicsManager_Havok::FrameUpdate(float dt)
{
    SetFrameTime(dt);
}
