#pragma once
// Morph factors of skinned meshes: the blend weights of a mesh's morph
// shapes, measured from pose-space locators (points fixed to bones) in the
// current pose, and the decision whether a render item draws as morphing.
// The factors go to the vertex constants "gMorphFactors" (8 registers) and
// "gMorphTextureScaleFactors" (1 register).

#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Morvek {

struct Model;
struct RenderItem;

// A locator record of the model file, 32 bytes as the reader delivers it.
struct PsdLocator {
    float x, y, z;           // the point, relative to the bone
    int32_t bone;            // -1: none
    int32_t slot;            // translation locators
    int32_t type;            // kPsd* below
    uint32_t submeshNameCrc; // the mesh it drives
    int32_t group;           // 0 to 7
};
static_assert(sizeof(PsdLocator) == 32);

enum : int32_t {
    kPsdTranslation = -3,
    kPsdAxisStart = -2,
    kPsdAxisEnd = -1,
    // 0 to 3: direction locators; 4 is accepted and ignored
};

// One bone of a posed instance's palette: translation (w unused), rotation.
struct BonePoseEntry {
    float translation[4];
    float rotation[4];       // quaternion
};
static_assert(sizeof(BonePoseEntry) == 32);

constexpr int kMorphFactorCount = 32;        // 8 registers
constexpr uint32_t kRenderItemMorphing = 0x100;
constexpr float kMorphActivity = 0.04f;      // a factor this far from 0 makes the item morph

// The locators of `model` that drive the mesh named `submeshNameCrc`, turned
// into factors (all 32 written; 0 when no locator matches). `pose` holds one
// entry per skeleton bone. Translation locators above slot 10 and locators
// whose bone is outside the skeleton are skipped.
void ComputeMorphFactors(const Model& model, uint32_t submeshNameCrc, const BonePoseEntry* pose, float factors[kMorphFactorCount]);

// The morph state of an item for the render phase: phase 5 decides from the
// factors (active when one is at least 0.04 from 0, or when phase 3 writes
// depth), phase 1 keeps what phase 5 decided, other phases always morph.
// True when the factors are to be sent; bit 0x100 of `itemFlags` updated.
bool DecideMorphing(uint32_t& itemFlags, const float factors[kMorphFactorCount], int renderPhase, bool phase3DepthWrite);

// What SetupMorphFactors reads besides the item.
struct MorphFactorInputs {
    const Model* lodModel = nullptr;     // the instance's model at its current LOD
    const BonePoseEntry* pose = nullptr; // the instance's bone palette
    const float* morphParameters = nullptr; // four floats, the model's morph texture scale
    int factorRegister = -1;             // "gMorphFactors" of the vertex variation, -1: none
    int scaleRegister = -1;              // "gMorphTextureScaleFactors", -1: none
    int renderPhase = 1;
    bool phase3DepthWrite = false;
};

// The model of the item's instance at the header's current LOD and the
// header's bone palette; left as they are for an item without an instance.
void FillMorphInputs(const RenderItem* item, MorphFactorInputs& inputs);

// Run after the skinning matrices of an item went up: nothing for a mesh
// without morphs (or an item without mesh or model); otherwise the factors
// computed, the morphing bit decided and, when both registers exist, the
// factors and the scale vector sent.
void SetupMorphFactors(RenderItem* item, const MorphFactorInputs& inputs, IDirect3DDevice9* device);

} // namespace Morvek
