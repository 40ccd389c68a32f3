/*
 * Passes the UI runtime's allocation calls through one replaceable table of three functions, which
 * starts out as the engine allocator's. The pointer to the table is never null, so the calls use
 * it unchecked.
 */
#include "JovTech/System/UI/Alloc/KivraAlloc.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

namespace Morvek {
namespace {

constexpr jov::AllocCategory kKivraCategory = 24;
constexpr size_t kKivraAlignment = 16;

void* EngineRealloc(void* block, size_t size, const char*, const char*, int)
{
    return jov_realloc(block, kKivraAlignment, size, kKivraCategory);
}

void* EngineAllocTagged(size_t size, const char* file, const char* function, int line)
{
    if (size == 0)
        return nullptr;
    // The function name goes before the file here, the reverse of this hook's own parameter order.
    return jov_alloc(kKivraAlignment, size, kKivraCategory, function, file, line);
}

void EngineFree(void* block)
{
    jov_free(block);
}

const KivraHeapHooks kEngineHooks{EngineRealloc, EngineAllocTagged, EngineFree};
// The runtime's pools are taken before main and given back after it; a plain
// pointer (constant-initialised) is in place before either.
const KivraHeapHooks* gKivraHooks = &kEngineHooks;

} // namespace

const KivraHeapHooks& EngineKivraHeapHooks() { return kEngineHooks; }

const KivraHeapHooks* SetKivraHeapHooks(const KivraHeapHooks* hooks)
{
    const KivraHeapHooks* previous = gKivraHooks;
    // Null puts the engine's table back, which keeps the pointer valid; the returned table lets a
    // caller restore what it replaced.
    gKivraHooks = hooks ? hooks : &kEngineHooks;
    return previous;
}

void* KivraAlloc(void* block, size_t size, const char* file, const char* function, int line)
{
    return gKivraHooks->realloc(block, size, file, function, line);
}

void* KivraAllocTagged(size_t size, const char* file, const char* function, int line)
{
    return gKivraHooks->allocTagged(size, file, function, line);
}

void KivraFree(void* block)
{
    // Filtered here, so a replacement free hook never sees null.
    if (block)
        gKivraHooks->free(block);
}

} // namespace Morvek
