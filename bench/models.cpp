// Loading a model of 50,000 vertices in two streams (the first completed to
// the uniform layout on load) and 100,000 triangles: from a memory image,
// and from a plain and a gzip-compressed file. Bytes per second count the
// uncompressed file.

#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"

#include "tests/support/GtoModelFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A synthetic mesh is built and serialised once, and the resulting bytes feed all three
// benchmarks, either directly or through a temporary file. Each timed iteration loads the model
// and deletes it again, so the cost of freeing it is part of the result.
constexpr int kVertices = 50000;

std::vector<uint8_t> ModelBytes()
{
    GtoModel::Model model;
    model.name = "bench";
    GtoModel::Mesh mesh;
    mesh.numPrimitives = 2 * kVertices;
    mesh.vertexCount = kVertices;
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 2, 8, 0}, {0, 24, 1, 32, 0}, {0, 32, 2, 64, 0}, {1, 0, 3, 2, 0}};
    GtoModel::Stream s0, s1;
    // Strides must match the floats appended per vertex below: 11 floats make 44 bytes, 4 make 16.
    // The elements of stream 0 start at bytes 0, 12, 24 and 32 of that layout.
    s0.stride = 44;
    s1.stride = 16;
    s1.componentName = "Stream1";
    s0.vertexCount = s1.vertexCount = kVertices;
    for (int v = 0; v < kVertices; ++v) {
        // Vertices form a sheet 250 wide and 200 deep; v = 251 lands on x = 1, y = 1.
        const float x = float(v % 250), y = float(v / 250);
        GtoModel::AppendFloats(s0.data, {x, y, 0.01f * x * y, 0, 0, 1, x / 250, y / 200, 1, 0, 0});
        GtoModel::AppendFloats(s1.data, {1, 0, 0, 0});
    }
    mesh.streams = {s0, s1};
    // The last remainder keeps every index below kVertices, which also fits 16 bits: t = 9000, c =
    // 0 gives 63000 and then 13000.
    for (int t = 0; t < 2 * kVertices; ++t)
        for (int c = 0; c < 3; ++c)
            mesh.indices.push_back(uint16_t((t * 7 + c * 13) % 65536 % kVertices));
    mesh.numVertexIndices = kVertices;
    model.meshes.push_back(mesh);
    return GtoWrite::Write(GtoModel::ModelFile(model));
}

const std::vector<uint8_t>& Bytes()
{
    static const std::vector<uint8_t> bytes = ModelBytes();
    return bytes;
}

std::string WriteTemp(const char* name, const std::vector<uint8_t>& bytes)
{
    // The process id keeps concurrent runs from overwriting each other's files.
    const std::string path = std::string("/tmp/bench_models_") + std::to_string(getpid()) + name;
    GtoWrite::WriteBytes(path, bytes);
    return path;
}

void LoadFromMemory(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Bytes();
    for (auto _ : state) {
        Morvek::Model* model = Morvek::LoadModelMemory(bytes.data(), int(bytes.size()), "bench.gto");
        benchmark::DoNotOptimize(model);
        Morvek::DeleteModel(model);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void LoadFromFile(benchmark::State& state, bool gzip)
{
    const std::vector<uint8_t>& bytes = Bytes();
    // Compression and writing happen before the loop, so only reading and unpacking are timed.
    const std::string path = WriteTemp(gzip ? "_gz.gto" : "_plain.gto", gzip ? GtoWrite::Gzip(bytes) : bytes);
    for (auto _ : state) {
        Morvek::Model* model = Morvek::LoadModelFile(path.c_str());
        benchmark::DoNotOptimize(model);
        Morvek::DeleteModel(model);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(LoadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFromFile, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFromFile, gzip, true)->Unit(benchmark::kMillisecond);
