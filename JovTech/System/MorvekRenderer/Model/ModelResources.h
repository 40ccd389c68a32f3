#pragma once
// A model's device side and its lifetime: vertex element sizes, the vertex
// format from the device's cache, strides, the index and vertex buffers
// (streams shared between meshes are made once and freed once), meshes
// built from arrays, per-bone bounds of skinned meshes, and the release of
// meshes, models, skeletons and destruction data.

#include "JovTech/System/MorvekRenderer/Model/Model.h"

namespace Morvek {

class Device;

// Skinning takes at most 64 bones a mesh (its palette indices are bytes); a
// model whose mesh claims more is refused when it loads.
constexpr int kMaxMeshBones = 64;

// Allocation categories of models and of their skeletons.
constexpr jov::AllocCategory kModelCategory = 3;
constexpr jov::AllocCategory kSkeletonCategory = 5;

Model* NewModel();              // allocated (16-byte aligned, category 3) and constructed
void DeleteModel(Model* model); // ReleaseModel, destruction and the free; null is ignored

bool CreateMeshDeviceResources(ModelMesh* mesh, Model* model);  // false when a buffer cannot be made
void CreateMeshFromArrays(ModelMesh* mesh, int primitiveType, int vertexCount, int stride, const void* vertices,
                          int indexCount, const uint16_t* indices, int elementCount, const VertexElement* elements,
                          int primitiveCount);
void ComputeBoneBounds(Model* model, int meshIndex, int tag, int withNames);  // tag and withNames change nothing
VertexElement* FindVertexElement(const ModelMesh* mesh, uint16_t usageBits, uint8_t usageIndex);  // the first, or null

void ReleaseMesh(ModelMesh* mesh);    // everything the mesh owns, not the record
void ReleaseModel(Model* model);      // everything the model owns, not the record
void ReleaseModelIndexBuffers(Model* model);   // the device buffers only; the records stay
void ReleaseModelVertexBuffers(Model* model);

// The bytes a mesh's stream holds: its own CPU copy, or that of the mesh it shares the stream with.
VertexBuffer* MeshStreamBuffer(const Model* model, const ModelMesh* mesh, int stream, uint32_t* dataBytes);
// The bytes of one element of one vertex in a stream's CPU copy of dataBytes
// bytes; false when they do not lie inside the vertex or the copy.
bool VertexElementBytes(const VertexBuffer* vb, uint32_t dataBytes, const VertexElement* e, int vertex, size_t bytes,
                        const uint8_t** out);

}  // namespace Morvek
