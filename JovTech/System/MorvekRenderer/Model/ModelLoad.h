#pragma once
// Model loading: a model file, on disk or in memory, becomes a finished
// Morvek::Model. The file is read with the model schema, the lightmap
// texture coordinates move to slot 3, meshes with more than one vertex
// stream get a uniform stream-0 layout (colour 0 and texture coordinates 1
// to 3 always present) and the device resources are made.

#include "JovTech/System/MorvekRenderer/Model/Model.h"

namespace Morvek {

Model* LoadModelFile(const char* assetName);  // null when the file cannot be read
Model* LoadModelMemory(const void* data, int length, const char* assetName);
void FinishLoadedModel(Model* model);
void CompleteVertexLayout(Model* model);

}  // namespace Morvek
