#pragma once
// Model files the model tests share, and a text form of a loaded model that
// shows every field and every byte, for comparing two loads.

#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include "tests/support/GtoModelFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace ModelFixtures {

GtoModel::Model OneMesh();           // a triangle: position, normal, texture coordinate 0 in one stream
GtoModel::Model SkinnedTwoBones();   // a quad skinned to two bones, the second 2 units up the first
GtoModel::Model TwoStreams();        // stream 0: position, normal, uv0, tangent (stride 44); stream 1: a float4
GtoModel::Model SharedStreams();     // three meshes; mesh 1 and 2 use mesh 0's stream 0
GtoModel::Model Tetrahedral();       // a unit tetrahedron mesh of two tetrahedra and a breakable triangle

// A loaded model that goes with DeleteModel.
struct ModelDeleter {
    void operator()(Morvek::Model* model) const;
};
using ModelPtr = std::unique_ptr<Morvek::Model, ModelDeleter>;

std::vector<uint8_t> Bytes(const GtoModel::Model& model, const GtoWrite::Options& options = {});

// Finds a property by object protocol, component and property name (the n-th match).
GtoWrite::Property* Find(GtoWrite::File& file, const std::string& protocol, const std::string& component,
                         const std::string& property, int n = 0);

std::string Describe(const Morvek::Model* model);

}  // namespace ModelFixtures
