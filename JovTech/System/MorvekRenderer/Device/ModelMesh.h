#pragma once
// Morvek::ModelMesh: one mesh of a loaded model as the device draws it: its
// bounds, bones and vertex layout, and the vertex and index buffers with
// their CPU copies. The model (Model/Model.h) holds an array of them.

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Device/VertexElement.h"

#include <cstdint>

namespace Morvek {

class VertexFormat;

constexpr uint32_t kMeshLayoutCompleted = 0x40;  // ModelMesh::flags: stream 0 was given the uniform layout

struct ModelMesh {
    VintraMath::Vec4 boundsCenter;
    VintraMath::Vec4 boundsExtents;
    uint32_t materialCrc;
    int index;                     // position in the model's array
    int weightCount;
    int boneCount;
    uint8_t* bonePalette;          // array new
    VintraMath::Vec4* boneBounds;  // per bone a centre and a half-extent; jov_alloc
    uint32_t flags;
    int vertexCount;
    int primitiveCount;
    int primitiveType;             // 5 (triangle strip) when the file gives none
    int vertexFormat;              // the file's format number
    int vertexElementCount;
    int lightmapTexCoordIndex;     // -1 when the file gives none
    uint32_t submeshNameCrc;
    uint32_t uniqueSubmeshNameCrc;
    VertexElement** vertexElements;  // vertexElementCount entries, array new; each element new
    VertexFormat* vertexDeclaration; // from the device's format cache
    int vertexBufferCount;
    VertexBuffer** vertexBuffers;  // vertexBufferCount entries, array new
    int* sharedStreams;            // vertexBufferCount entries, array new; -1: the slot's own data,
                                   // else the mesh whose buffer in the same slot this one uses
    uint32_t* streamDataBytes;     // vertexBufferCount entries, array new: the byte size of each CPU copy
    IndexBuffer* indexBuffer;
    int hasMorphs;
    int clothRender;
    uint8_t flagByte;
    uint32_t deviceOwned;          // 1 for meshes built from arrays

    ModelMesh();
};

inline ModelMesh::ModelMesh()
    : materialCrc(0), index(0), weightCount(0), boneCount(0), bonePalette(nullptr), boneBounds(nullptr), flags(0),
      vertexCount(0), primitiveCount(0), primitiveType(5), vertexFormat(0), vertexElementCount(0),
      lightmapTexCoordIndex(-1), submeshNameCrc(0), uniqueSubmeshNameCrc(0), vertexElements(nullptr),
      vertexDeclaration(nullptr), vertexBufferCount(0), vertexBuffers(nullptr), sharedStreams(nullptr),
      streamDataBytes(nullptr), indexBuffer(nullptr), hasMorphs(0), clothRender(0), flagByte(0), deviceOwned(0)
{
}

} // namespace Morvek
