// The breaking-material kit's plain types: its four-float vector, the state
// words of objects, nodes and islands, and the signatures of the memory and
// worker hooks an application installs on the kit object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pixelux {

class DMM;
class Scene;
class Object;
class Node;
class Tet;
class Island;
class Material;

namespace kit {
struct Stepper;  // the scene's stepping, inside the kit
}

// x, y and z carry the value; w is kept as given and ignored by the kit.
struct alignas(16) Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Object state bits the kit itself reads. The other bits an application sets
// (0x800, 0x2000, 0x4000, 0x8000, 0x10000, 0x80000, 0x200000) are stored and
// returned as they are.
enum : uint32_t {
    kObjectAsleep = 0x80,          // asleep until something wakes it
    kObjectDeactivated = 0x100,    // not stepped; its islands never count as moving
    kObjectFrozen = 0x40000,       // held still as a whole
};

// Node state bits the kit reads; others (0x400000 and the rest) are stored.
enum : uint32_t {
    kNodeAnchored = 0x20,
    kNodeFrozen = 0x40,
};

// Island state bits, worked out from the island's nodes and its object.
enum : uint32_t {
    kIslandMoving = 0x40,          // loose: no anchored or frozen node, object awake, active and not frozen
    kIslandAnchored = 0x100000,    // holds an anchored node
    kIslandFrozen = 0x200000,      // holds a frozen node
};

// Memory hooks. The tag names what the kit allocates; it is never null.
using MallocFunction = void* (*)(size_t size, size_t alignment, const char* tag);
using MallocTestFunction = bool (*)(size_t size, size_t alignment, const char* tag);  // may the kit allocate this?
using ReallocFunction = void* (*)(void* block, size_t newSize);  // blocks the kit reallocates are 16-byte aligned
using FreeFunction = void (*)(void* block);

// Worker hooks. A job handle of 0 names a job that already ran.
using JobFunction = void (*)(void* user, uintptr_t data);
using MultiProcCallFunction = uint32_t (*)(JobFunction job, void* user, uintptr_t data);
using MultiProcFinishedFunction = bool (*)(uint32_t job);
using MultiProcWaitUntilFinishedFunction = void (*)(uint32_t job);
using MultiProcNewGroupFunction = uint32_t (*)();
using MultiProcGroupFinishedFunction = bool (*)(uint32_t group);
using MultiProcWaitUntilGroupFinishedFunction = void (*)(uint32_t group);

}  // namespace Pixelux
