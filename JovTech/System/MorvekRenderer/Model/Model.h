#pragma once
// Layer Model/ (library morvek_model): models: reading Gto files, the model
// schema, loading and the device resources of models; it uses the device
// and material layers.
//
// Morvek::Model: a loaded model file. The model-wide values (bounds, CRC,
// name, vertex count, shapes, locators, morph data, destruction data), a
// skeleton, and the meshes, each with its vertex layout, vertex buffers and
// index buffer as CPU copies ready for the device. The model schema
// (GtoSchemaMorvek) fills it, the loader finishes it (ModelLoad.h) and
// Model/ModelResources.h gives it its device side and releases it.
//
// Allocation: records and arrays that the engine allocator holds are freed
// with jov_free, those made with array new with delete[]; the comment on
// each field says which.

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Device/ModelMesh.h"
#include "JovTech/System/MorvekRenderer/Device/VertexElement.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AssetCatalogItem;

namespace Pixelux {
class Object;     // a breaking-material kit object (destruction system)
}

namespace Morvek {

class DMMComp;    // a destruction component (destruction system)
class VertexFormat;

struct Skeleton {
    VintraMath::Mat44* basePose;    // boneCount matrices, jov_alloc category 5; relative to the parent
    VintraMath::Mat44* bindWorld;   // boneCount bind-pose world matrices, jov_alloc category 5
    uint32_t* boneCrcs;             // array new
    int* boneParents;               // array new; -1 for none
    int boneCount;
    int facialWrinkleWidth;
    float* facialWrinkleData;       // 4 floats per entry, array new

    Skeleton();
    ~Skeleton();
    static void* operator new(size_t size);  // 16-byte aligned, on the thread's current heap
    static void operator delete(void* p);
};

struct ModelDMMData {
    uint32_t tetVertexCount;     // VertexData bytes / 12
    uint32_t tetIndexCount;
    float* tetVertices;          // 3 floats each, jov_alloc category 7
    uint32_t* tetIndices;        // jov_alloc category 7
    uint32_t* tetVisibleIndices; // jov_alloc category 7
    uint8_t hasVisibleIndices;
    uint32_t tetIdCount;
    uint32_t* tetIds;            // jov_alloc category 7
    uint32_t shareCount;         // kit objects the destruction system keeps built from this mesh
    std::vector<Pixelux::Object*> dmmObjects;  // filled by the destruction system
    std::vector<DMMComp*> dmmComps;

    ModelDMMData();
    ~ModelDMMData();
};

struct ModelDMMAnim {
    int firstFrame;
    int lastFrame;
    int* frames;          // frameCount ints, jov_alloc category 7
    float* positions;     // 3 floats each, jov_alloc category 7
    int tetsPerFrame;
    int frameCount;
    int positionCount;    // 3-float entries read into positions
};

struct ModelCompressionInfo {
    std::vector<uint32_t> attributeStreams;
};

// A byte arena the loader may fill.
struct ModelArena {
    uint8_t* data;
    uint32_t capacity;
    uint32_t used;
};

struct Model {
    VintraMath::Vec4 boundsCenter;
    VintraMath::Vec4 boundsExtents;
    uint32_t crc;
    Skeleton* skeleton;
    int meshCount;
    ModelMesh* meshes;            // meshCount entries, array new
    char* name;                   // jov_alloc
    uint32_t vertexCount;
    ModelDMMData* dmmData;
    int breakable;                // -1 when the file gives none
    ModelDMMAnim* dmmAnim;
    uint8_t* daoShapes;           // records of 68 bytes, jov_alloc
    int daoShapeCount;
    uint8_t* psdLocators;         // records of 32 bytes, jov_alloc
    int psdLocatorCount;
    uint8_t* locators;            // records of 48 bytes, jov_alloc
    int locatorCount;
    int spare;
    int morphPosCount;
    int morphMaskCount;
    float* morphPositions;        // jov_alloc
    uint8_t* morphMask;           // jov_alloc
    ModelArena vertexArena;
    ModelArena secondArena;
    uintptr_t deviceWords[2];
    // The morph targets as textures, made once by the first display component that needs them.
    AssetCatalogItem* morphTextureItems[2] = {nullptr, nullptr};   // positions, masks
    TextureResource* morphTextures[2] = {nullptr, nullptr};
    VintraMath::Vec4 morphTextureScale;
    uint8_t lodChecked;
    uint8_t spareBytes[4];
    std::vector<void*> deviceObjects;
    int loadMode;                 // 1 for every model read from a file
    ModelCompressionInfo* compressionInfo;

    Model();
};

}  // namespace Morvek
