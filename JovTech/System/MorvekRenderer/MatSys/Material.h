// Layer MatSys/ (library morvek_matsys): the material system: materials,
// their attributes and passes, shader flags and variations, wiring, and the
// materials service; it draws through the device layer only.
//
// Materials, their passes and the shared routines that turn a material's
// properties into render states and shader inputs.
#pragma once

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderFlags.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct AssetCatalogItem;
struct IDirect3DDevice9;

namespace Morvek {

class MaterialRegistry;
class Pass;
class StateRoutine;
class DrawRoutine;
struct VertexShaderVariation;
struct PixelShaderVariation;

enum MaterialFlags : uint32_t {
    kMaterialAlpha = 0x2,
    kMaterialOwnVertexShaders = 0x4,
    kMaterialAlphaTest = 0x8,
    kMaterialGlobal = 0x10,
    kMaterialRefractive = 0x20,
    kMaterialMultipassAlpha = 0x40,
    kMaterialSpotLights = 0x80,
    kMaterialPixelFieldO = 0x100,
    kMaterialVertexFieldO = 0x200,
    kMaterialRewire = 0x800,
    kMaterialPixelFlagsC0 = 0x1000,
    kMaterialDegamma = 0x2000,
    kMaterialDecal = 0x4000,
    kMaterialOverrideCopy = 0x8000,
};

constexpr uint32_t kMaterialAssetType = 0xC61A7B1C; // NameCrc("ASSET_TYPE_MATERIAL")
constexpr uint32_t kTextureAssetType = 0xF934F180;  // NameCrc("ASSET_TYPE_TEXTURE")

// One render state of a pass: a value pointer into the attribute it was made
// from, so that a later change of the attribute reaches the next draw.
struct DynamicRenderStateProperty {
    const char* stateName = nullptr;
    uint32_t state = 0;          // D3DRENDERSTATETYPE
    int* intValue = nullptr;     // exactly one of the two is set
    bool* boolValue = nullptr;
};

class NameMap {
public:
    struct NameMapping {
        uint32_t inputCrc;
        uint32_t propertyCrc;
    };
    const NameMapping& insert(const char* inputName, const char* propertyName); // the first mapping of a name wins
    std::vector<NameMapping> mappings;
};

class Routine {
public:
    std::vector<Mattrib*> constants; // owned: the routine's constant inputs
    NameMap nameMap;

    ~Routine(); // returns the constants to the attribute pool
};

class StateRoutine : public Routine {
public:
    virtual ~StateRoutine() = default;
    bool Bind(class Material* material, Pass* pass);
};

class DrawRoutine : public Routine {
public:
    virtual ~DrawRoutine() = default;

    AssetCatalogItem* SetShaderFile(const char* file); // the variation pack's item, or null
    bool Bind(class Material* material, Pass* pass, bool bindVariations);
    void GetVariations(VertexShaderVariation** vertexOut, PixelShaderVariation** pixelOut, ShaderFlags flags);

    AssetCatalogItem* shaderItem = nullptr;
    uint32_t shaderNameCrc = 0;
    bool resolved = false;       // the binding decided on its shader
    bool global = false;
    ShaderFlags required;        // features users of the routine need
    ShaderFlags present;         // union of the flags of every variation loaded for it
    FixedSizeString<256> shaderFile;

private:
    bool BindVariations(class Material* material, Pass* pass, const std::vector<Mattrib*>& collected);
};

struct RoutineSet {
    DrawRoutine* draw = nullptr;
    StateRoutine* state = nullptr;
};

class Pass {
public:
    std::vector<Mattrib*> vertexBound;
    std::vector<Mattrib*> pixelBound;
    bool bound = false;
    std::vector<DynamicRenderStateProperty> renderStates;
    StateRoutine* stateRoutine = nullptr;
    DrawRoutine* drawRoutine = nullptr;
    class Material* owner = nullptr;
    Pass* next = nullptr;

    void ApplyRenderStates() const;
    int GetRenderStateValue(uint32_t state) const; // -1 when the pass does not set it
    void SetVertexConstants(IDirect3DDevice9* device, const std::vector<Mattrib*>& list,
                            const VertexShaderVariation* variation) const;
    void SetPixelConstants(IDirect3DDevice9* device, const std::vector<Mattrib*>& list,
                           const PixelShaderVariation* variation) const;
};

class Material {
public:
    uint32_t flags = 0;
    MaterialRegistry* registry = nullptr;
    Pass* passes = nullptr;
    AssetCatalogItem* base = nullptr;
    float alphaSortBias = 0.0f;
    std::vector<Mattrib*> properties; // owned
    FixedSizeString<256> name;

    ~Material(); // returns the properties and passes to their pools

    Mattrib* GetProperty(const char* name) const; // own list only
    static Mattrib* FindMattrib(const Material* material, uint32_t nameCrc);      // through the base chain
    static Mattrib* FindMattribByName(const Material* material, const char* name);
    Material* parent() const;
    static Material* Root(Material* material); // null when a base cannot be locked
    // Every texture the material and the materials of its base chain bind, each once, in order found.
    static void CollectTextures(const Material* material, std::vector<AssetCatalogItem*>* out);

    template <class T>
    Mattrib* AddProperty(const char* name, int32_t type, T value, bool stateMap, unsigned count, bool ownsValue,
                         bool replace);

    static Pass* AddPass(Material* material);
    static void EnsurePass(Material* material);
    static void RequireShaderFeatures(Material* material, uint32_t flags);
    static bool UsesSpotLights(const Material* material);

    Material* QueueWire();
    void Wire();

private:
    Mattrib* FinishAddProperty(Mattrib* attribute, bool added, bool stateMap);
};

AssetCatalogItem* CreateDerivedMaterial(AssetCatalogItem* baseItem, const char* name, bool overrideCopy);

// The pool record of materials and passes.
class MaterialPools {
public:
    static MaterialPools& Instance();
    Material* AllocMaterial(bool overrideCopy);
    void FreeMaterial(Material* material); // runs its destructor; counts it by its override flag
    Pass* AllocPass();
    void FreePass(Pass* pass);

    std::atomic<uint32_t> materials{0}, overrides{0}, passes{0};

private:
    MaterialPools();
    JOVMemPool<Material> mMaterials;
    JOVMemPool<Pass> mPasses;
};

// The pool record of routines and shader variations.
class RoutinePools {
public:
    static RoutinePools& Instance();
    VertexShaderVariation* AllocVertexVariation();
    void FreeVertexVariation(VertexShaderVariation* variation);
    PixelShaderVariation* AllocPixelVariation();
    void FreePixelVariation(PixelShaderVariation* variation);
    DrawRoutine* AllocDrawRoutine();
    void FreeDrawRoutine(DrawRoutine* routine);
    StateRoutine* AllocStateRoutine();
    void FreeStateRoutine(StateRoutine* routine);

    std::atomic<uint32_t> vertexVariations{0}, pixelVariations{0}, drawRoutines{0}, stateRoutines{0};

private:
    RoutinePools();
    JOVMemPool<VertexShaderVariation> mVertex;
    JOVMemPool<PixelShaderVariation> mPixel;
    JOVMemPool<DrawRoutine> mDraw;
    JOVMemPool<StateRoutine> mState;
};

// Pins an item's data through the catalog for a scope.
class ItemLock {
public:
    explicit ItemLock(AssetCatalogItem* item);
    ~ItemLock();
    ItemLock(const ItemLock&) = delete;
    ItemLock& operator=(const ItemLock&) = delete;
    void* data() const { return mData; }
    template <class T>
    T* as() const { return static_cast<T*>(mData); }

private:
    AssetCatalogItem* mItem;
    void* mData;
};

// ---------------------------------------------------------------------------

template <class T>
Mattrib* Material::AddProperty(const char* name_, int32_t type, T value, bool stateMap, unsigned count, bool ownsValue,
                               bool replace)
{
    // Only the given value is copied, into the first element of an array.
    const T* values = count == 1 ? &value : nullptr;
    Mattrib* attribute = GetProperty(name_);
    const bool added = attribute == nullptr;
    if (!added) {
        if (!replace)
            return attribute;
        attribute->Replace<T>(type, name_, values, count, ownsValue);
    } else {
        attribute = Mattrib::MattribPool::Instance().AllocMattrib<T>(type, name_, values, count, nullptr, ownsValue);
    }
    if (count > 1 && attribute->value != nullptr)
        static_cast<T*>(attribute->value)[0] = value;
    return FinishAddProperty(attribute, added, stateMap);
}

} // namespace Morvek
