// Name CRCs beside zlib's crc32 (the same polynomial, without the name
// folding): 28-byte asset paths and a 64 KiB block.

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// 64 distinct 28-byte asset paths.
std::vector<std::string> SamplePaths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 64; ++i) {
        char path[64];
        // Two padded digits give all 64 paths the same length, which the byte counts below rely on
        // when they multiply by paths[0].size().
        std::snprintf(path, sizeof(path), "Shared\\Models\\Props\\Crate%02d.g", i);
        paths.push_back(path);
    }
    return paths;
}

std::vector<unsigned char> SampleBlock()
{
    std::vector<unsigned char> block(64 * 1024);
    // The fixed seed makes the generator repeat its sequence, so the three block benchmarks hash
    // identical bytes in every run.
    std::mt19937 rng(7);
    for (unsigned char& b : block)
        b = (unsigned char)(rng());
    return block;
}

void BM_NameCrc_Path28(benchmark::State& state)
{
    const std::vector<std::string> paths = SamplePaths();
    for (auto _ : state)
        for (const std::string& p : paths)
            benchmark::DoNotOptimize(NameCrc(p.c_str()));
    // An item is one path, so each pass of the timed loop counts 64.
    state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * paths.size() * paths[0].size()));
}
BENCHMARK(BM_NameCrc_Path28);

// zlib is handed each length, while NameCrc gets only a pointer and has to find the end of the
// string itself. That difference is part of the comparison.
void BM_Zlib_Crc32_Path28(benchmark::State& state)
{
    const std::vector<std::string> paths = SamplePaths();
    for (auto _ : state)
        for (const std::string& p : paths)
            benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(p.c_str()), uInt(p.size())));
    state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * paths.size() * paths[0].size()));
}
BENCHMARK(BM_Zlib_Crc32_Path28);

void BM_NameCrcN_64K(benchmark::State& state)
{
    // The block is filled before timing starts, so the random generator doesn't count towards the
    // rate.
    const std::vector<unsigned char> block = SampleBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(NameCrcN(reinterpret_cast<const char*>(block.data()), block.size(), 0));
    state.SetBytesProcessed(int64_t(state.iterations() * block.size()));
}
BENCHMARK(BM_NameCrcN_64K);

// Takes the same block and the same starting value of 0 as the NameCrcN run, so the two rates can
// be compared directly.
void BM_Crc32_64K(benchmark::State& state)
{
    const std::vector<unsigned char> block = SampleBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32(block.data(), block.size(), 0));
    state.SetBytesProcessed(int64_t(state.iterations() * block.size()));
}
BENCHMARK(BM_Crc32_64K);

void BM_Zlib_Crc32_64K(benchmark::State& state)
{
    // zlib takes the length as a uInt; 65,536 fits easily, but a block of 4 GiB or more would be
    // cut short by the cast.
    const std::vector<unsigned char> block = SampleBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, block.data(), uInt(block.size())));
    state.SetBytesProcessed(int64_t(state.iterations() * block.size()));
}
BENCHMARK(BM_Zlib_Crc32_64K);

} // namespace
