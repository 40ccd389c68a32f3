/*
 * Stores material attributes: a name with its CRC and a typed value, which is a single slot or an
 * array. Single values can come from a pool for their element type and arrays from the general
 * heap, so the count, the element and the pooled flag together decide how a value is released.
 * Attributes themselves live in a pool of their own that also counts the live ones. Sampler
 * overrides and the name lists of the render enums are kept here too.
 */
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <iterator>
#include <new>

namespace {

constexpr jov::AllocCategory kMattribCategory = 3;
constexpr const char* kPoolSource = "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry";

// The pooled flag must match where the slot came from, since a pool slot and a slot made with new
// are released differently.
template <class T>
void FreeSingle(Mattrib& a)
{
    T* slot = static_cast<T*>(a.value);
    if (a.pooled)
        MattribDataPools::Instance().Pool<T>().Free(slot);
    else
        delete slot;
}

// Hands on whether the source owns its value, so the clone follows the same ownership rule.
template <class T>
Mattrib* CloneAs(const Mattrib& a)
{
    return Mattrib::MattribPool::Instance().AllocMattrib<T>(a.type, a.name, static_cast<const T*>(a.value), a.count,
                                                            nullptr, a.OwnsValue());
}

const char* const kBlendTypes[] = {"BLEND_INVALID", "BLEND_ZERO", "BLEND_ONE", "BLEND_SRCCOLOR", "BLEND_INVSRCCOLOR",
                                   "BLEND_SRCALPHA", "BLEND_INVSRCALPHA", "BLEND_DESTALPHA", "BLEND_INVDESTALPHA",
                                   "BLEND_DESTCOLOR", "BLEND_INVDESTCOLOR", "BLEND_SRCALPHASAT", "BLEND_BOTHSRCALPHA",
                                   "BLEND_BOTHINVSRCALPHA", "BLEND_BLENDFACTOR", "BLEND_INVBLENDFACTOR"};
const char* const kBlendOps[] = {"BLENDOP_ADD", "BLENDOP_SUBTRACT", "BLENDOP_MIN", "BLENDOP_MAX", "BLENDOP_REVSUBTRACT",
                                 "BLENDOP_SIGNED_ADD", "BLENDOP_SIGNED_REVADD", "BLENDOP_SIGNED_REVSUBTRACT"};
const char* const kCompareFuncs[] = {"COMPFUNC_INVALID", "COMPFUNC_NEVER", "COMPFUNC_LESS", "COMPFUNC_EQUAL",
                                     "COMPFUNC_LEQUAL", "COMPFUNC_GREATER", "COMPFUNC_NOTEQUAL", "COMPFUNC_GEQUAL",
                                     "COMPFUNC_ALWAYS"};
const char* const kCullTypes[] = {"CULLFACE_INVALID", "0", "GL_CW", "GL_CCW"};

} // namespace

namespace Morvek {

bool SamplerOverride::IsDefault() const
{
    // Compared with a freshly built override, so the default values are written down in one place
    // only. A new field has to be added to this comparison.
    const SamplerOverride d;
    return addressU == d.addressU && addressV == d.addressV && addressW == d.addressW && magFilter == d.magFilter &&
           minFilter == d.minFilter && mipFilter == d.mipFilter && degamma == d.degamma;
}

uint32_t SamplerOverride::PackedWord() const
{
    // From the low bit up: mag, min and mip filter in 4 bits each, then addresses U, V and W in 5
    // bits each. Filters 2, 2, 1 with all addresses 1 give 0x421122. Larger values are cut to
    // their field, and degamma is not part of the word.
    return (magFilter & 0xF) | (minFilter & 0xF) << 4 | (mipFilter & 0xF) << 8 | (addressU & 0x1F) << 12 |
           (addressV & 0x1F) << 17 | (addressW & 0x1F) << 22;
}

EnumData::EnumData(const char* const* table, size_t count)
{
    names.reserve(count);
    // Table order is kept, so a name's index is its enum value: index 5 of the blend types is
    // BLEND_SRCALPHA.
    for (size_t i = 0; i < count; ++i)
        names.push_back(table[i]);
}

BlendTypesData::BlendTypesData() : EnumData(kBlendTypes, std::size(kBlendTypes)) {}
BlendOpsData::BlendOpsData() : EnumData(kBlendOps, std::size(kBlendOps)) {}
CompareFuncTypesData::CompareFuncTypesData() : EnumData(kCompareFuncs, std::size(kCompareFuncs)) {}
CullTypesData::CullTypesData() : EnumData(kCullTypes, std::size(kCullTypes)) {}

} // namespace Morvek

namespace MattribDetail {

void SetName(Mattrib& attribute, const char* name)
{
    // A null name is stored as an empty string. The previous name is not released here, so the
    // attribute must not own one yet.
    attribute.name = jov_strdup(name != nullptr ? name : "", kMattribCategory);
    attribute.nameCrc = NameCrc(attribute.name);
}

void* AllocArray(size_t bytes)
{
    void* array = jov_alloc(16, bytes, kMattribCategory, "Mattrib", __FILE__, __LINE__);
    // Elements start as zero. On failure the caller gets null, and Destroy returns the array with
    // jov_free.
    if (array != nullptr)
        std::memset(array, 0, bytes);
    return array;
}

} // namespace MattribDetail

// Only resets the fields and frees nothing, so whatever the attribute owns must be released first,
// as Destroy does. uiData is left alone.
void Mattrib::Clear()
{
    name = nullptr;
    value = nullptr;
    count = 0;
    type = MATTRIB_NONE;
    nameCrc = 0;
    constantIndex = -1;
    vertexIndex = -1;
    samplerOverride = nullptr;
    flags = kOwnsValue;
    pooled = true;
    element = Element::None;
}

void Mattrib::Destroy()
{
    jov_free(name);
    if (OwnsValue() && value != nullptr) {
        // The count tells an array from a single slot, so changing it after allocation would send
        // the value to the wrong release.
        if (count != 1) {
            jov_free(value);
        } else {
            // The element, not the material type, names the C++ type of the slot and with it the
            // pool.
            switch (element) {
            case Element::Int: FreeSingle<int>(*this); break;
            case Element::Bool: FreeSingle<bool>(*this); break;
            case Element::Float: FreeSingle<float>(*this); break;
            case Element::Vec4: FreeSingle<VintraMath::Vec4>(*this); break;
            case Element::Mat44: FreeSingle<VintraMath::Mat44>(*this); break;
            case Element::Texture: FreeSingle<AssetCatalogItem*>(*this); break;
            case Element::None: break;
            }
        }
    }
    delete samplerOverride;
    Clear();
    delete uiData;
    uiData = nullptr;
}

Mattrib* Mattrib::clone() const
{
    switch (element) {
    case Element::Int: return CloneAs<int>(*this);
    case Element::Bool: return CloneAs<bool>(*this);
    case Element::Float: return CloneAs<float>(*this);
    case Element::Vec4: return CloneAs<VintraMath::Vec4>(*this);
    case Element::Mat44: return CloneAs<VintraMath::Mat44>(*this);
    case Element::Texture:
    case Element::None: break;
    }
    // Textures and attributes without an element are both cloned as item pointers; the item itself
    // is not duplicated.
    return CloneAs<AssetCatalogItem*>(*this);
}

void* Mattrib::SetExtraData(void* record)
{
    // The attribute takes ownership. The record must be a SamplerOverride made with new, and not
    // the one already held, which is deleted first.
    delete samplerOverride;
    samplerOverride = static_cast<Morvek::SamplerOverride*>(record);
    return record;
}

Mattrib::MattribPool::MattribPool()
    : mPool(10000, 4, Morvek::kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kPoolSource)
{
}

Mattrib::MattribPool& Mattrib::MattribPool::Instance()
{
    // Never destroyed: attributes may be freed by objects torn down at exit.
    static MattribPool* pool = new MattribPool();
    return *pool;
}

Mattrib* Mattrib::MattribPool::AllocSlot()
{
    ++mLive;
    Mattrib* slot = mPool.Alloc();
    // Running out of slots throws, so callers never get null.
    if (slot == nullptr)
        throw jov::kAllocFailureText;
    return slot;
}

void Mattrib::MattribPool::FreeMattrib(Mattrib* attribute)
{
    if (attribute == nullptr)
        return;
    mPool.Free(attribute);
    --mLive;
}

// One pool for each element type, matching the cases in Destroy; a new element type needs both.
MattribDataPools::MattribDataPools()
    : mat44(160, 16, Morvek::kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kPoolSource),
      vec4(1650, 16, Morvek::kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kPoolSource),
      bools(1650, 4, Morvek::kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kPoolSource),
      ints(1200, 4, Morvek::kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kPoolSource),
      floats(2000, 4, Morvek::kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kPoolSource),
      textures(1650, 4, Morvek::kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kPoolSource)
{
}

MattribDataPools::~MattribDataPools() = default;

MattribDataPools& MattribDataPools::Instance()
{
    static MattribDataPools pools;
    return pools;
}
