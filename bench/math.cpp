// Four-lane matrix products and vector transforms against plain scalar loops.
// The scalar loops come twice: as the compiler builds them at this
// optimisation level, and with its automatic vectorisation switched off.
#include <benchmark/benchmark.h>

#include <vector>

#include "JovTech/Core/LibJOV/math/Matrix.h"

using namespace VintraMath;

namespace {

// Input is built once per benchmark call, outside the timed loop, from index formulas that give
// the same numbers on every run, so the four-lane and scalar versions work on equal data. A timed
// iteration covers the whole set. One macro, expanded into two specialisations, supplies the
// scalar loops, and a bool template argument picks between them.
constexpr int kMatrices = 1024;
constexpr int kVectors = 4096;

struct MatrixSet {
    std::vector<Mat44> a, b, out;
    MatrixSet() : a(kMatrices), b(kMatrices), out(kMatrices) {
        for (int i = 0; i < kMatrices; ++i)
            for (int k = 0; k < 16; ++k) {
                // The remainder runs from 0 to 16, so elements lie between -1 and 1 in exact steps
                // of 0.125: i = 1, k = 2 gives 13 and so 0.625.
                a[size_t(i)].m[k / 4][k % 4] = float((i * 7 + k * 3) % 17) * 0.125f - 1.0f;
                b[size_t(i)].m[k / 4][k % 4] = float((i * 5 + k * 11) % 13) * 0.25f - 1.5f;
            }
    }
};

struct VectorSet {
    Mat44 m;
    std::vector<Vec4> in, out;
    VectorSet() : in(kVectors), out(kVectors) {
        Mat44SetRotation(m, 0.7f, Vec4(0.0f, 0.6f, 0.8f));
        Mat44SetTranslation(m, Vec4(1.0f, 2.0f, 3.0f));
        // w is 1 so that the translation row, m[12] to m[14], takes part in the result.
        for (int i = 0; i < kVectors; ++i) in[size_t(i)] = Vec4(float(i % 31), float(i % 17) - 8.0f, float(i % 7), 1.0f);
    }
};

template <bool kVectorise>
struct Scalar;

// Vectors are rows here: out[6] of a product (r = 1, c = 2) is a[4]*b[2] + a[5]*b[6] + a[6]*b[10]
// + a[7]*b[14]. out must not overlap an input, because out[0] is written before a[0] or v[0] is
// read again for the next column.
#define QO_SCALAR_KERNELS(ATTR)                                                                          \
    ATTR static void Multiply(float* out, float const* a, float const* b) {                              \
        for (int r = 0; r < 4; ++r)                                                                      \
            for (int c = 0; c < 4; ++c)                                                                  \
                out[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c] +   \
                                 a[4 * r + 3] * b[12 + c];                                               \
    }                                                                                                    \
    ATTR static void Transform(float* out, float const* m, float const* v, int count) {                  \
        for (int i = 0; i < count; ++i, out += 4, v += 4)                                                \
            for (int c = 0; c < 4; ++c)                                                                  \
                out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];             \
    }

template <>
struct Scalar<true> {
    QO_SCALAR_KERNELS()
};
template <>
struct Scalar<false> {
    // noinline keeps the loops out of callers that are built with vectorisation. Multiply
    // therefore pays a call per matrix, while Transform pays one per iteration.
    QO_SCALAR_KERNELS(__attribute__((noinline, optimize("no-tree-vectorize", "no-tree-slp-vectorize"))))
};

void MatrixMultiply_FourLane(benchmark::State& state) {
    MatrixSet s;
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i) Mat44Mul(s.out[size_t(i)], s.a[size_t(i)], s.b[size_t(i)]);
        // Publishing the pointer and then clobbering memory forces the results to be written, so
        // the products can't be dropped as unused.
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

template <bool kVectorise>
void MatrixMultiply_Scalar(benchmark::State& state) {
    MatrixSet s;
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i) Scalar<kVectorise>::Multiply(s.out[size_t(i)], s.a[size_t(i)], s.b[size_t(i)]);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}

void VectorTransform_FourLane(benchmark::State& state) {
    VectorSet s;
    for (auto _ : state) {
        for (int i = 0; i < kVectors; ++i) Mat44MulVec4(s.out[size_t(i)], s.m, s.in[size_t(i)]);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}

template <bool kVectorise>
void VectorTransform_Scalar(benchmark::State& state) {
    VectorSet s;
    for (auto _ : state) {
        // The kernel walks on from the first element by four floats per vector, so this relies on
        // Vec4 being exactly four packed floats.
        Scalar<kVectorise>::Transform(s.out[0], s.m, s.in[0], kVectors);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}

BENCHMARK(MatrixMultiply_FourLane);
// The plain name belongs to <false>, the build without vectorisation.
BENCHMARK(MatrixMultiply_Scalar<false>)->Name("MatrixMultiply_Scalar");
BENCHMARK(MatrixMultiply_Scalar<true>)->Name("MatrixMultiply_ScalarAutoVectorised");
BENCHMARK(VectorTransform_FourLane);
BENCHMARK(VectorTransform_Scalar<false>)->Name("VectorTransform_Scalar");
BENCHMARK(VectorTransform_Scalar<true>)->Name("VectorTransform_ScalarAutoVectorised");

}  // namespace
