/*
 * Holds the shared array of instance headers and spreads an instance's placement to its render
 * items. Two counters divide the array into a front stack for multi-level headers and a back stack
 * for single-level ones; ModelInstance takes and returns slots by changing them through the
 * references handed out here. The transform methods all end in Set, which stores the world matrix
 * and copies it to the items with the scale.
 */
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"

#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <memory>

namespace Morvek {

namespace {

constexpr float kUnscaledTolerance = 1e-5f;

// Within [1 - 1e-5, 1 + 1e-5] with the bounds rounded to float, so that a
// scale written as 1.00001 still counts as 1.
bool NearOne(float c)
{
    return c >= 1.0f - kUnscaledTolerance && c <= 1.0f + kUnscaledTolerance;
}

struct HeaderStore {
    std::unique_ptr<ModelInstanceHeader[]> headers{new ModelInstanceHeader[kModelInstanceHeaderCount]};
    uint32_t multiLod = 0;
    uint32_t singleLod = 0;
};

HeaderStore& Store()
{
    // Never deleted, so header pointers and counter references stay valid until the process ends.
    static HeaderStore* store = new HeaderStore();
    return *store;
}

} // namespace

ModelInstanceHeader::ModelInstanceHeader()
{
    Reset();
}

// Restores the defaults of a header about to be used or just given up. It frees nothing:
// itemHeaders is merely forgotten, so its array must have been deleted or handed to another
// header.
void ModelInstanceHeader::Reset()
{
    scale = VintraMath::Vec4(1, 1, 1, 1);
    for (uint32_t& w : sectorWords)
        w = 0;
    owner = nullptr;
    boundsBox = nullptr;
    bonePalette = nullptr;
    flags = 0x3B;
    // Marks the distance as not computed, which lets InitSizeDistance fill it in.
    sizeDistance = -1.0f;
    secondDistance = 10.0f;
    viewBits = 0;
    itemHeaders = nullptr;
    itemCount = 0;
    alpha = 0xFF;
    display = 0xFF;
    lodCount = 1;
    boneCount = 0;
    state = 0;
    deformed = 0;
    minLod = -1;
    lowestLodSeen = 0xFF;
    currentLod = 0;
    targetLod = previousLod = 0;
    lodFade = 0x00FF;
    lodFlags = 0;
    lodLock = 0;
}

// Gives the matrix and scale to the items. The matrix must already contain the scale; s is passed
// on for the items' own record and is not multiplied in.
void ModelInstanceHeader::Set(const VintraMath::Mat44& m, const VintraMath::Mat44&, const VintraMath::Vec4& s)
{
    world = m;
    // With level 0 fixed, its items keep their former placement: level starts of 0, 3, 5 leave
    // items 0 to 2 alone and update 3 and 4.
    const uint32_t first = (state & kLodZeroFixed) ? lodStart[1] : 0;
    const bool unscaled = NearOne(s.x) && NearOne(s.y) && NearOne(s.z) && NearOne(s.w);
    for (uint32_t i = first; i < itemCount; ++i) {
        RenderItemHeader* h = itemHeaders[i];
        h->world = m;
        h->scale = s;
        h->unscaled = unscaled ? 1u : 0u;
    }
}

// Expects a matrix without the instance's scale. If kScaled is set, the three axis rows are
// multiplied by it; the fourth row, the position, is left alone, so scaling does not move the
// instance.
void ModelInstanceHeader::SetTransform(const VintraMath::Mat44* m)
{
    VintraMath::Mat44 copy = *m;
    if (flags & kScaled) {
        const float s[3] = {scale.x, scale.y, scale.z};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                copy.m[r][k] *= s[r];
    }
    Set(copy, *m, scale);
}

// Rescales the stored world matrix by the ratio of new to old scale, since the old one is already
// in it: going from 2 to 3 multiplies a row by 1.5. The current x, y and z must be non-zero
// because they are divided by. Setting kScaled makes later SetTransform calls apply the scale.
void ModelInstanceHeader::SetScale(const VintraMath::Vec4& newScale)
{
    flags |= kScaled;
    // The reciprocal as the vector unit gives it: an estimate refined once.
    const auto reciprocal = [](float x) {
        const float r = 1.0f / x;
        return r + r * (1.0f - x * r);
    };
    const float factor[3] = {newScale.x * reciprocal(scale.x), newScale.y * reciprocal(scale.y),
                             newScale.z * reciprocal(scale.z)};
    VintraMath::Mat44 m = world;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            m.m[r][k] *= factor[r];
    Set(m, m, scale);
    scale = VintraMath::Vec4(newScale.x, newScale.y, newScale.z, 1.0f);
}

void ModelInstanceHeader::SetTransformIdentity()
{
    const VintraMath::Mat44 identity;
    Set(identity, identity, scale);
}

ModelInstanceHeader* GetModelInstanceHeaders()
{
    return Store().headers.get();
}

ModelInstanceHeader* GetModelInstanceHeader(uint32_t n)
{
    return &GetModelInstanceHeaders()[n];
}

ModelInstanceHeader* GetModelInstanceHeaderFromBack(uint32_t n)
{
    // Counts from the end: n = 0 is the array's last header.
    return &GetModelInstanceHeaders()[kModelInstanceHeaderCount - 1 - n];
}

uint32_t& MultiLodHeaderCount()
{
    return Store().multiLod;
}

uint32_t& SingleLodHeaderCount()
{
    return Store().singleLod;
}

// Empties both stacks at once. Item arrays are not freed and instances keep their header pointers,
// so no instance may still hold a header when this is called.
void ResetModelInstanceHeaders()
{
    HeaderStore& s = Store();
    for (uint32_t i = 0; i < kModelInstanceHeaderCount; ++i)
        s.headers[i] = ModelInstanceHeader();
    s.multiLod = 0;
    s.singleLod = 0;
}

} // namespace Morvek
