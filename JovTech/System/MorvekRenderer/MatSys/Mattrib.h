// Material attributes: one named, typed value that a material or a material
// routine carries (a render-state setting, a shader constant or a texture),
// the pools their records and single values come from, the sampler settings
// a texture attribute may carry, and the editing descriptions of enum values.
#pragma once

#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

struct AssetCatalogItem;

// The value kind of an attribute. Codes 27 to 29 bind to samplers, the
// others to constant registers.
enum MattribType : int32_t {
    MATTRIB_NONE = 0,
    MATTRIB_INT = 2,
    MATTRIB_INT_AS_BOOL = 3,
    MATTRIB_BOOL = 4,
    MATTRIB_FLOAT = 5,
    MATTRIB_VEC4 = 7,
    MATTRIB_MAT44 = 8,
    MATTRIB_INT_LIST = 11,
    MATTRIB_INT_AS_BOOL_LIST = 12,
    MATTRIB_BIT_LIST = 13,
    MATTRIB_FLOAT_LIST = 14,
    MATTRIB_VEC4_LIST = 15,
    MATTRIB_MAT44_LIST = 16,
    MATTRIB_INT_ARRAY = 19,
    MATTRIB_INT_AS_BOOL_ARRAY = 20,
    MATTRIB_BOOL_ARRAY = 21,
    MATTRIB_FLOAT_ARRAY = 22,
    MATTRIB_VEC4_ARRAY = 23,
    MATTRIB_MAT44_ARRAY = 24,
    MATTRIB_TEXTURE = 27,
    MATTRIB_TEXTURE_ARRAY = 28,
    MATTRIB_TEXTURE_LIST = 29,
};

inline bool MattribIsSampler(int32_t type) { return type >= MATTRIB_TEXTURE && type <= MATTRIB_TEXTURE_LIST; }

// The storage a growable-list attribute (types 11, 12, 14, 15, 16, 29) points at.
template <class T>
struct MattribList {
    T* begin = nullptr;
    T* end = nullptr;
    uint32_t size() const { return uint32_t(end - begin); }
};

// The storage a bit-list attribute (type 13) points at: bits from (start word,
// bit) up to, not including, (finish word, bit).
struct MattribBitList {
    const uint32_t* startWord = nullptr;
    uint32_t startBit = 0;
    const uint32_t* finishWord = nullptr;
    uint32_t finishBit = 0;
    uint32_t size() const { return uint32_t((finishWord - startWord) * 32) + finishBit - startBit; }
    bool bit(uint32_t i) const
    {
        const uint32_t at = startBit + i;
        return (startWord[at / 32] >> (at % 32)) & 1u;
    }
};

namespace Morvek {

// The heap the pools of materials, passes, routines and attributes draw from.
constexpr jov::GameHeapID kMaterialHeap = 1;

// Sampler settings of a texture attribute whose material file asked for
// other than the default sampling.
struct SamplerOverride {
    uint32_t addressU = 1, addressV = 1, addressW = 1;   // wrap
    uint32_t magFilter = 2, minFilter = 3, mipFilter = 2; // linear, anisotropic, linear
    bool degamma = false;

    bool IsDefault() const;
    uint32_t PackedWord() const; // the sampler word: filters in bits 0-11, addresses in 12-26
};

// Editing descriptions that tools read; this system only keeps them.
class UiData {
public:
    virtual ~UiData() = default;
};

class EnumData : public UiData {
public:
    int32_t selected = -1;
    std::vector<const char*> names; // a name's position is its value
protected:
    EnumData(const char* const* table, size_t count);
};

class BlendTypesData : public EnumData { public: BlendTypesData(); };
class BlendOpsData : public EnumData { public: BlendOpsData(); };
class CompareFuncTypesData : public EnumData { public: CompareFuncTypesData(); };
class CullTypesData : public EnumData { public: CullTypesData(); };

} // namespace Morvek

// One named, typed material value. A pool slot starts cleared.
struct Mattrib {
    enum Flags : uint8_t { kOwnsValue = 0x1, kPerInstance = 0x2 };
    enum class Element : uint8_t { None, Int, Bool, Float, Vec4, Mat44, Texture }; // the value's element type

    char* name = nullptr;          // our own copy
    void* value = nullptr;
    int32_t type = MATTRIB_NONE;
    int32_t constantIndex = -1;    // register or sampler that wiring stored (for the pixel shader)
    int32_t vertexIndex = -1;      // the same for the vertex shader (samplers from 257): a constant
                                   // both shaders read may sit in different registers of each
    uint32_t nameCrc = 0;
    Morvek::SamplerOverride* samplerOverride = nullptr;
    Morvek::UiData* uiData = nullptr;
    uint16_t count = 0;
    uint8_t flags = kOwnsValue;
    bool pooled = true;            // a single value from a typed value pool (else from the heap)
    Element element = Element::None;

    Mattrib() = default;
    ~Mattrib() { Destroy(); }      // the pool's free runs it
    Mattrib(const Mattrib&) = delete;
    Mattrib& operator=(const Mattrib&) = delete;

    class MattribPool;

    template <class T>
    void Construct(int32_t type, const char* name, const T* values, unsigned count, bool ownsValue);
    template <class T>
    void Replace(int32_t type, const char* name, const T* values, unsigned count, bool ownsValue); // drops UI data and override
    Mattrib* clone() const;        // same type, name, count, ownership and value; no UI data, no override
    void Destroy();                // releases what it owns and leaves the record cleared
    void* SetExtraData(void* record); // attaches a sampler override (deleting the one before); returns it

    bool OwnsValue() const { return (flags & kOwnsValue) != 0; }
    bool IsPerInstance() const { return (flags & kPerInstance) != 0; }
    template <class T>
    T* Value() const { return static_cast<T*>(value); }

private:
    void Clear();
};

// The one pool of attributes, created on first use and never destroyed.
class Mattrib::MattribPool {
public:
    static MattribPool& Instance();

    template <class T>
    Mattrib* AllocMattrib(int32_t type, const char* name, const T* values, unsigned count, Morvek::UiData* uiData,
                          bool ownsValue);
    void FreeMattrib(Mattrib* attribute); // destroys it, returns the slot and lowers the live count
    uint32_t LiveCount() const { return mLive.load(); }

private:
    MattribPool();
    Mattrib* AllocSlot();

    std::atomic<uint32_t> mLive{0};
    JOVMemPool<Mattrib> mPool;
};

// The six typed pools of single attribute values, destroyed at exit.
class MattribDataPools {
public:
    static MattribDataPools& Instance();
    ~MattribDataPools();

    template <class T>
    JOVMemPool<T>& Pool();

    JOVMemPool<VintraMath::Mat44> mat44;
    JOVMemPool<VintraMath::Vec4> vec4;
    JOVMemPool<bool> bools;
    JOVMemPool<int> ints;
    JOVMemPool<float> floats;
    JOVMemPool<AssetCatalogItem*> textures;

private:
    MattribDataPools();
};

// ---------------------------------------------------------------------------

template <> inline JOVMemPool<VintraMath::Mat44>& MattribDataPools::Pool<VintraMath::Mat44>() { return mat44; }
template <> inline JOVMemPool<VintraMath::Vec4>& MattribDataPools::Pool<VintraMath::Vec4>() { return vec4; }
template <> inline JOVMemPool<bool>& MattribDataPools::Pool<bool>() { return bools; }
template <> inline JOVMemPool<int>& MattribDataPools::Pool<int>() { return ints; }
template <> inline JOVMemPool<float>& MattribDataPools::Pool<float>() { return floats; }
template <> inline JOVMemPool<AssetCatalogItem*>& MattribDataPools::Pool<AssetCatalogItem*>() { return textures; }

namespace MattribDetail {
template <class T> constexpr Mattrib::Element ElementOf();
template <> constexpr Mattrib::Element ElementOf<int>() { return Mattrib::Element::Int; }
template <> constexpr Mattrib::Element ElementOf<bool>() { return Mattrib::Element::Bool; }
template <> constexpr Mattrib::Element ElementOf<float>() { return Mattrib::Element::Float; }
template <> constexpr Mattrib::Element ElementOf<VintraMath::Vec4>() { return Mattrib::Element::Vec4; }
template <> constexpr Mattrib::Element ElementOf<VintraMath::Mat44>() { return Mattrib::Element::Mat44; }
template <> constexpr Mattrib::Element ElementOf<AssetCatalogItem*>() { return Mattrib::Element::Texture; }

void SetName(Mattrib& attribute, const char* name);
void* AllocArray(size_t bytes); // 16-byte aligned, zero-filled
} // namespace MattribDetail

template <class T>
void Mattrib::Construct(int32_t type_, const char* name_, const T* values, unsigned count_, bool ownsValue)
{
    MattribDetail::SetName(*this, name_);
    count = uint16_t(count_);
    type = type_;
    flags = uint8_t((flags & ~kOwnsValue) | (ownsValue ? kOwnsValue : 0));
    element = MattribDetail::ElementOf<T>();
    if (!ownsValue)
        return;
    if (count != 1) {
        T* array = static_cast<T*>(MattribDetail::AllocArray(sizeof(T) * count));
        if (array != nullptr && values != nullptr)
            for (uint16_t i = 0; i < count; ++i)
                array[i] = values[i];
        value = array;
        return;
    }
    pooled = true;
    T* slot = MattribDataPools::Instance().Pool<T>().Alloc();
    if (slot == nullptr) {
        pooled = false;
        slot = new T();
        std::memset(static_cast<void*>(slot), 0, sizeof(T));
    }
    if (values != nullptr)
        *slot = *values;
    value = slot;
}

template <class T>
void Mattrib::Replace(int32_t type_, const char* name_, const T* values, unsigned count_, bool ownsValue)
{
    Destroy();
    Construct(type_, name_, values, count_, ownsValue);
}

template <class T>
Mattrib* Mattrib::MattribPool::AllocMattrib(int32_t type, const char* name, const T* values, unsigned count,
                                             Morvek::UiData* uiData, bool ownsValue)
{
    Mattrib* attribute = AllocSlot();
    attribute->Construct(type, name, values, count, ownsValue);
    attribute->uiData = uiData;
    return attribute;
}
