// Decoding pack data with our LZ coder beside zlib's inflate and LZ4 on the
// same bytes. The data imitates a pack: definition text, vertex-like records
// with small changes between neighbours, and a share of noise.

#include "JovTech/Core/LibJOV/assets/JovLz.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Appends randomly chosen blocks of three kinds until there are at least 768 KiB. The size is
// tested only between blocks, and the largest block is 256 × 32 = 8192 bytes, so the result
// overshoots by less than that.
std::vector<uint8_t> PackLikeData()
{
    std::vector<uint8_t> data;
    std::mt19937 rng(11);
    char line[160];
    while (data.size() < 768 * 1024) {
        switch (rng() % 3) {
        case 0:
            for (int i = 0; i < 40; ++i) {
                // The return value is used as the copy length, which is right only while the line
                // fits. The longest is 51 characters, well inside the 160 of the buffer.
                const int n = std::snprintf(line, sizeof(line), "<Field name=\"Param%u\" type=\"float\" value=\"%u.%02u\"/>\n",
                                            unsigned(rng() % 64), unsigned(rng() % 100), unsigned(rng() % 100));
                data.insert(data.end(), line, line + n);
            }
            break;
        case 1: {
            float v[8] = {};
            for (int i = 0; i < 256; ++i) {
                // One of eight floats changes per record, so 28 of its 32 bytes repeat the record
                // before. Steps of 0.125 are exact in binary, which keeps the low mantissa bits
                // from turning into noise.
                v[rng() % 8] += 0.125f;
                const auto* b = reinterpret_cast<const uint8_t*>(v);
                data.insert(data.end(), b, b + sizeof(v));
            }
            break;
        }
        default:
            for (int i = 0; i < 1024; ++i)
                data.push_back(uint8_t(rng() % 8 == 0 ? rng() : 0));
            break;
        }
    }
    return data;
}

// Built on first use and then shared, so every coder gets identical bytes and the generation is
// not timed.
const std::vector<uint8_t>& Data()
{
    static const std::vector<uint8_t> data = PackLikeData();
    return data;
}

void BM_JovLz_Decode(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Data();
    std::vector<uint8_t> packed(data.size() + 1);
    // Shrinks the buffer to the length the compressor returned, so that packed.size() is the
    // compressed size from here on.
    packed.resize(JovLzCompress(packed.data(), data.data(), data.size()));
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        const int64_t n = JovLzDecompress(out.data(), out.size(), packed.data(), packed.size());
        if (n != int64_t(data.size()))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts decoded bytes, not packed ones, so the rates of the three coders compare directly.
    // The ratio is packed over original: 0.25 means a quarter of the size.
    state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
    state.counters["ratio"] = double(packed.size()) / double(data.size());
}
BENCHMARK(BM_JovLz_Decode);

void BM_Zlib_Inflate(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Data();
    uLongf packedLength = compressBound(uLong(data.size()));
    std::vector<uint8_t> packed(packedLength);
    // packedLength goes in as the capacity and comes back as the compressed length. The vector
    // keeps its full size, so the code below uses the variable.
    compress2(packed.data(), &packedLength, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        // Set again on each pass, because uncompress reads it as the room available and overwrites
        // it with the length produced.
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, packed.data(), packedLength) != Z_OK || n != data.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
    state.counters["ratio"] = double(packedLength) / double(data.size());
}
BENCHMARK(BM_Zlib_Inflate);

void BM_Lz4_DecompressSafe(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Data();
    std::vector<char> packed(size_t(LZ4_compressBound(int(data.size()))));
    // LZ4 takes its sizes as int, which data of under 1 MiB fits easily. The bound leaves room for
    // the worst case.
    const int packedLength = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), packed.data(), int(data.size()), int(packed.size()));
    std::vector<char> out(data.size());
    for (auto _ : state) {
        // Errors come back as negative numbers, so one comparison with the expected size catches
        // both a failure and a short result.
        if (LZ4_decompress_safe(packed.data(), out.data(), packedLength, int(out.size())) != int(data.size()))
            state.SkipWithError("LZ4 failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
    state.counters["ratio"] = double(packedLength) / double(data.size());
}
BENCHMARK(BM_Lz4_DecompressSafe);

} // namespace
