// Morvek::ModelInstance: one placed, drawable copy of a loaded model with up
// to five levels of detail, its header and one render item per mesh and LOD.
#pragma once

#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"

#include <cstdint>
#include <set>

struct AssetCatalogItem;

namespace VintraMath {
class RandomStream;
}

namespace Morvek {

struct ClothRenderData;

struct Model;
struct Skeleton;

constexpr uint32_t kModelInstancePoolSize = 3500;
constexpr uint32_t kMaxItemsPerInstance = 2560;

// Item flag bits that instances set on their render-item headers.
enum ModelInstanceItemFlags : uint32_t {
    kItemFromMeshFlag = 0x1,           // the mesh's flag bit 2
    kItemNoIBL = 0x10000,              // the header lacks castsIBL
    kItemClothData = 0x40000000,       // the mesh carries cloth data but draws as a mesh
};

class alignas(16) ModelInstance {
public:
    ModelInstance();                   // the pool constructs; draws the random vector from VariationStream
    ~ModelInstance();                  // gives the header back, keeping the header stacks dense

    static ModelInstance* Create(Model* model, uint32_t nameCrc, AssetCatalogItem* catalogItem);  // null when the pool is full
    // The generator the random vectors draw from, four steps an instance: not
    // the global one, which only the simulation draws from, so that making a
    // model (a HUD's, an effect's, a pickup's) never moves the world's draws.
    static VintraMath::RandomStream& VariationStream();
    static bool AllocateHeader(ModelInstance* instance, uint32_t lodCount);                        // false when the header array is full
    static bool BuildRenderItems(ModelInstance* instance, uint32_t itemValue, const std::set<uint32_t>* excludedMeshes);  // false: nothing built
    static void Show(ModelInstance* instance);
    static void Hide(ModelInstance* instance);
    // Sets or clears the rewire flag (0x800) of every item's material; items whose material cannot be locked are skipped.
    static void SetItemMaterialsFlag(ModelInstance* instance, bool on);
    // Draws, lit and with the given material, the items of the shown level whose visibility bits share a bit
    // with mask (a view's bit: the items it sees); a non-zero value first becomes each drawn item's item value.
    static void DrawMaskedItems(ModelInstance* instance, uint32_t mask, AssetCatalogItem* material, uint32_t value);
    static void UpdateSectorMembership(ModelInstance* instance, bool alsoItems);
    static void SetBonePalette(ModelInstance* instance, void* palette);
    static void SetAnimationData(ModelInstance* instance, void* data);
    static void SetDeformed(ModelInstance* instance, bool on);
    static void UpdateBoundsFromBox(ModelInstance* instance);
    static void InitSizeDistance(ModelInstance* instance);

    VintraMath::Vec4 spareVector;
    VintraMath::Vec4 randomVector;
    float aoChannelSelector[4];
    VintraMath::Vec4 occlusionMask;
    ModelInstanceHeader* header = nullptr;
    uint32_t spareWord = 0;
    void* vertexDeclaration = nullptr;
    const uint32_t* sectorMembership = nullptr;  // the owner's four-word record
    uint32_t bakedShadowLights[4] = {0, 0, 0, 0};
    Model* lodModels[kMaxLods] = {};
    AssetCatalogItem* lodAssets[kMaxLods];
    const char* debugName = nullptr;
    uint32_t nameCrc = 0;
    void* bonePalette = nullptr;
    Skeleton* skeleton = nullptr;
    void* animationData = nullptr;
    float alphaSortBias = 0.0f;
    float lightMapScale = 1.0f;
    uint64_t sectorMask = 1;           // its lighting groups (bit i: group i), copied into its items' light-group masks
    uint32_t bakedLightingFlags = 0;
    int32_t sectorTag = -1;
    uint32_t spareWords[2] = {0, 0};
    uint32_t displayOptions[5] = {0, 0, 0, 0, 0};
    void** clothRenderObjects = nullptr; // ClothRenderData records, owned
    uint32_t flags = 0;                // bits 16-30 cloth object count, bit 31 deformed

    static uint32_t ClothObjectCount(const ModelInstance* instance);
    // Appends a cloth simulation's render data (the instance then owns it); false when it cannot be had.
    static bool AddClothRenderData(ModelInstance* instance, ClothRenderData* data);
    uint32_t spareWord2 = 0;
    uint32_t stencilValue = 255;       // sector stencil of the draws in the main view; 255 or more: none
    uint32_t primedFrame = 0;          // frame id of its last depth priming
    int8_t requestedSkeletonLevel = -1;  // the skeleton level the renderer asks for; -1 none
    uint8_t currentSkeletonLevel = 0;    // the animation skeleton's level, copied each frame
};

struct ModelInstancePool {
    uint32_t created = 0;
    JOVMemPool<ModelInstance> pool;
    ModelInstancePool();
};
ModelInstancePool& GetModelInstancePool();

// Releases the instance's render items to the render-item pool and frees it.
void FreeModelInstance(ModelInstance* instance);

} // namespace Morvek
