/*
 * Turns the posed positions of a model's locators into 32 morph weights for a render item and
 * sends them as vertex shader constants. FillMorphInputs takes the model and pose from the item's
 * instance; SetupMorphFactors then looks up the mesh's name key, has ComputeMorphFactors fill the
 * array and lets DecideMorphing choose whether it is sent. The morphing bit in the item's flags
 * carries that decision from phase to phase, so phase 5 has to handle an item before phase 1 reads
 * the bit.
 */
#include "JovTech/System/MorvekRenderer/Scene/MorphFactors.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

constexpr int kMaxTranslationSlot = 10;
constexpr int kGroups = 8;
constexpr int kFirstType = kPsdAxisStart; // -2 .. 3 are kept per group
constexpr int kTypes = 6;

const PsdLocator* Locators(const Model& model)
{
    return reinterpret_cast<const PsdLocator*>(model.psdLocators);
}

// A model without a skeleton counts as having no bones, so the range checks on a locator's bone
// reject it before the pose is indexed.
int BoneCount(const Model& model) { return model.skeleton ? model.skeleton->boneCount : 0; }

// x, y, z of a - b scaled to unit length; zero stays zero.
void UnitDifference(float out[3], const float a[4], const float b[4])
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = length > 0.0f ? d[i] / length : 0.0f;
}

// Measures how well each direction point lines up with the group's axis, seen from the axis start,
// and scales the four results to a vector of unit length. The caller must have checked that the
// skeleton and its bind matrices exist. When two locators share a type and group, the later one
// wins.
void GroupFactors(const Model& model, uint32_t key, const BonePoseEntry* pose, int group, float factors[kMorphFactorCount])
{
    float point[kTypes][4];
    bool have[kTypes] = {};
    for (auto& p : point) {
        p[0] = p[1] = p[2] = 0.0f;
        p[3] = 1.0f;
    }
    const PsdLocator* locators = Locators(model);
    for (int i = 0; i < model.psdLocatorCount; ++i) {
        const PsdLocator& l = locators[i];
        if (l.submeshNameCrc != key || l.group != group || l.type < kFirstType || l.type > 3)
            continue;
        if (l.bone < 0 || l.bone >= BoneCount(model))
            continue;
        // The locator in the bind pose, then carried by the bone's current pose.
        const float local[4] = {l.x, l.y, l.z, 1.0f};
        float bind[4];
        VintraMath::Mat44MulVec4_UA(bind, reinterpret_cast<const float*>(&model.skeleton->bindWorld[l.bone]), local);
        const BonePoseEntry& entry = pose[l.bone];
        alignas(16) float posed[16];
        VintraMath::QuatToMat44(posed, entry.rotation);
        posed[12] = entry.translation[0];
        posed[13] = entry.translation[1];
        posed[14] = entry.translation[2];
        posed[15] = 1.0f;
        VintraMath::Mat44MulVec4_UA(point[l.type - kFirstType], posed, bind);
        have[l.type - kFirstType] = true;
    }

    // These weights stand when either axis end is missing. They leave about 0.001 (0.999 / 1000)
    // in each stored factor, well under kMorphActivity.
    float w[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    const int start = kPsdAxisStart - kFirstType, end = kPsdAxisEnd - kFirstType;
    if (have[start] && have[end]) {
        float axis[3];
        UnitDifference(axis, point[end], point[start]);
        for (int t = 0; t < 4; ++t) {
            w[t] = 0.0f;
            // The index is t + 2, because the axis start and end take entries 0 and 1.
            if (have[t - kFirstType]) {
                float direction[3];
                UnitDifference(direction, point[t - kFirstType], point[start]);
                // Maps the cosine from -1..1 to 0..1: along the axis gives 1, a right angle 0.5,
                // the opposite way 0. A point lying on the axis start has a zero direction and
                // gets 0.5.
                w[t] = 0.5f + 0.5f * (direction[0] * axis[0] + direction[1] * axis[1] + direction[2] * axis[2]);
            }
        }
    }

    float r[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // With both axis ends but no direction locator every weight is 0; r then keeps 1, 0, 0, 0 and
    // the stored factors are exactly 0.
    if (w[0] + w[1] + w[2] + w[3] > 0.0f) {
        float e[4], lengthSquared = 0.0f;
        for (int i = 0; i < 4; ++i) {
            // The 0.001 prevents a division by zero at w = 1 and caps e near 1000. A w of 0.5
            // gives about 2 and 0 about 1, so a close match outweighs the rest after scaling.
            e[i] = 1.0f / (1.0f - w[i] + 0.001f);
            lengthSquared += e[i] * e[i];
        }
        const float length = std::sqrt(lengthSquared);
        for (int i = 0; i < 4; ++i)
            r[i] = e[i] / length;
    }
    // r[0] only takes part in the scaling and is not stored. Group 2 writes factors 2, 10 and 18;
    // 24 to 31 stay 0 in this mode.
    factors[group] = r[1];
    factors[8 + group] = r[2];
    factors[16 + group] = r[3];
}

} // namespace

void ComputeMorphFactors(const Model& model, uint32_t key, const BonePoseEntry* pose, float factors[kMorphFactorCount])
{
    // The parameter is really a pointer, so the size is spelled out from the count. Clearing first
    // lets the early return leave valid zeros.
    std::memset(factors, 0, sizeof(float) * kMorphFactorCount);
    const PsdLocator* locators = Locators(model);
    if (!locators || !pose)
        return;
    bool translation = false, grouped = false;
    for (int i = 0; i < model.psdLocatorCount; ++i) {
        if (locators[i].submeshNameCrc != key)
            continue;
        if (locators[i].type == kPsdTranslation)
            translation = true;
        else
            grouped = true;
    }

    // A single translation locator for the mesh selects this mode, and the mesh's direction
    // locators are then ignored.
    if (translation) {
        for (int i = 0; i < model.psdLocatorCount; ++i) {
            const PsdLocator& l = locators[i];
            if (l.submeshNameCrc != key || l.type != kPsdTranslation)
                continue;
            if (l.bone < 0 || l.bone >= BoneCount(model) || l.slot < 0 || l.slot > kMaxTranslationSlot)
                continue;
            const float* t = pose[l.bone].translation;
            factors[3 * l.slot] = t[0];
            factors[3 * l.slot + 1] = t[1];
            // Slot 10 puts x and y in factors 30 and 31; its z would be index 32, past the end.
            if (3 * l.slot <= 29)
                factors[3 * l.slot + 2] = t[2];
        }
    } else if (grouped && model.skeleton && model.skeleton->bindWorld) {
        for (int group = 0; group < kGroups; ++group)
            GroupFactors(model, key, pose, group, factors);
    }
}

bool DecideMorphing(uint32_t& itemFlags, const float factors[kMorphFactorCount], int renderPhase, bool phase3DepthWrite)
{
    if (renderPhase == 5) {
        itemFlags |= kRenderItemMorphing;
        bool active = false;
        for (int i = 0; i < kMorphFactorCount; ++i)
            active |= factors[i] <= -kMorphActivity || factors[i] >= kMorphActivity;
        if (!active && !phase3DepthWrite) {
            itemFlags &= ~kRenderItemMorphing;
            return false;
        }
    } else if (renderPhase == 1 && !(itemFlags & kRenderItemMorphing)) {
        return false;
    }
    // Phases other than 1 and 5 set the bit as well, so a later phase 1 finds it set until phase 5
    // decides again.
    itemFlags |= kRenderItemMorphing;
    return true;
}

void FillMorphInputs(const RenderItem* item, MorphFactorInputs& inputs)
{
    const ModelInstance* instance = item ? item->instance : nullptr;
    if (!instance || !instance->header)
        return;
    const ModelInstanceHeader& header = *instance->header;
    // A level out of range gives a null model, which makes SetupMorphFactors return early.
    inputs.lodModel = header.currentLod < kMaxLods ? instance->lodModels[header.currentLod] : nullptr;
    inputs.pose = static_cast<const BonePoseEntry*>(header.bonePalette);
}

void SetupMorphFactors(RenderItem* item, const MorphFactorInputs& inputs, IDirect3DDevice9* device)
{
    const ModelMesh* mesh = item && item->header ? item->header->mesh : nullptr;
    if (!mesh || mesh->hasMorphs == 0 || !inputs.lodModel)
        return;
    const Model& model = *inputs.lodModel;
    uint32_t key = 0;
    for (int i = 0; i < model.meshCount; ++i)
        if (model.meshes[i].index == mesh->index)
            key = model.meshes[i].submeshNameCrc;

    float factors[kMorphFactorCount];
    ComputeMorphFactors(model, key, inputs.pose, factors);
    // Decided before the device and registers are checked, so the item's bit is current even when
    // nothing can be sent.
    if (!DecideMorphing(item->flags, factors, inputs.renderPhase, inputs.phase3DepthWrite))
        return;
    if (device && inputs.factorRegister >= 0 && inputs.scaleRegister >= 0) {
        device->SetVertexShaderConstantF(UINT(inputs.factorRegister), factors, kMorphFactorCount / 4);
        // Zeros are sent when there are no parameters, so the register does not keep an earlier
        // draw's scale.
        static const float kNoScale[4] = {0, 0, 0, 0};
        device->SetVertexShaderConstantF(UINT(inputs.scaleRegister), inputs.morphParameters ? inputs.morphParameters : kNoScale, 1);
    }
}

} // namespace Morvek
