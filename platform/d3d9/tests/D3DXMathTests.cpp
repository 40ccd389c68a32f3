// The D3DX matrix functions, the half-float conversion and the D3DX buffer.
#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/d3d9/D3DXMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the D3DX matrix functions, the conversion to half floats and the reference-counted buffer
// against values worked out by hand or by a plain loop. Counting fills a matrix with sixteen
// consecutive values, row by row, so a swapped index or an overwritten input shows up as a wrong
// number. It also serves as a known filling for outputs that a call must replace completely or
// leave alone. Several calls pass the same matrix as input and output, so the functions must not
// write a result before they have read what it depends on.
D3DXMATRIX Counting(float start)
{
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = start + float(r * 4 + c);
    return m;
}

} // namespace

TEST(D3DXMath, ProductsAndTransposesMayWriteOverTheirInputs)
{
    const D3DXMATRIX a = Counting(1), b = Counting(-3);
    D3DXMATRIX expected;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            expected.m[r][c] = 0;
            for (int k = 0; k < 4; ++k)
                expected.m[r][c] += a.m[r][k] * b.m[k][c];
        }
    D3DXMATRIX inA = a, inB = b;
    EXPECT_EQ(D3DXMatrixMultiply(&inA, &inA, &b), &inA);
    EXPECT_EQ(D3DXMatrixMultiply(&inB, &a, &inB), &inB);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Exact comparison is fine here: the entries are small whole numbers, so their
            // products and sums have no rounding error in a float.
            EXPECT_EQ(inA.m[r][c], expected.m[r][c]);
            EXPECT_EQ(inB.m[r][c], expected.m[r][c]);
        }

    D3DXMATRIX t = a;
    D3DXMatrixTranspose(&t, &t);
    EXPECT_EQ(t.m[0][3], a.m[3][0]);
    EXPECT_EQ(t.m[2][1], a.m[1][2]);

    D3DXMATRIX p = Counting(5);
    // A 90 degree field of view gives a scale of cot(45°) = 1. With planes at 1 and 101 the depth
    // terms are 101 / 100 = 1.01 and -1 * 101 / 100 = -1.01. The matrix held 5 to 20 before, so
    // the zero at [3][3] must have been written.
    D3DXMatrixPerspectiveFovLH(&p, 3.14159265f / 2, 1, 1, 101);
    EXPECT_NEAR(p.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[2][2], 1.01f, 1e-6f);
    EXPECT_NEAR(p.m[3][2], -1.01f, 1e-6f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
}

TEST(D3DXMath, TheInverseUndoesAMatrixAndASingularOneHasNone)
{
    // A matrix that is not affine: its last column is not (0, 0, 0, 1).
    D3DXMATRIX m{};
    const float rows[4][4] = {{2, 0, 1, 0}, {0, 1, 0, 3}, {0, 0, 1, -1}, {10, 10, 10, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = rows[r][c];
    D3DXMATRIX inverse;
    float determinant = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
    // Expanding along the first row gives 2 * (10 - 30) + 1 * (-10) = -50.
    EXPECT_NEAR(determinant, -50.0f, 1e-4f); // by hand
    D3DXMATRIX product;
    for (const bool inverseFirst : {false, true}) {
        D3DXMatrixMultiply(&product, inverseFirst ? &inverse : &m, inverseFirst ? &m : &inverse);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << ", " << c;
    }
    D3DXMATRIX inPlace = m;
    EXPECT_EQ(D3DXMatrixInverse(&inPlace, nullptr, &inPlace), &inPlace);
    EXPECT_EQ(inPlace.m[3][1], inverse.m[3][1]);

    // Two equal rows: no inverse, the output left as it was.
    D3DXMATRIX singular = m;
    for (int c = 0; c < 4; ++c)
        singular.m[2][c] = singular.m[0][c];
    D3DXMATRIX untouched = Counting(7);
    // Null is the only sign of a singular matrix in the return value; the determinant is still
    // written, and 0 replaces the -50 from before.
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &determinant, &singular), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    EXPECT_EQ(untouched.m[1][2], Counting(7).m[1][2]);
}

TEST(D3DXMath, FloatsConvertToHalfFloatsRoundedToNearestEven)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The edge rows: 65520 lies halfway between 65504, the largest finite half, and 65536, and
    // goes to infinity. 1 + 1/2048 is a tie that falls to the even 0x3C00, while 1 + 3/2048 is a
    // tie that rises to the even 0x3C02. 5.96e-8 is the smallest subnormal, and 1e-9 is too small
    // even to round up to it.
    struct Case {
        float in;
        uint16_t out;
    } cases[] = {
        {0.0f, 0x0000},       {-0.0f, 0x8000},     {1.0f, 0x3C00},        {-2.0f, 0xC000},   {0.5f, 0x3800},
        {65504.0f, 0x7BFF},   {65520.0f, 0x7C00},  {1e6f, 0x7C00},        {-inf, 0xFC00},    {5.9604645e-8f, 0x0001},
        {6.1035156e-5f, 0x0400}, {1.0009766f, 0x3C01}, {1.00048828125f, 0x3C00}, {1.00146484375f, 0x3C02}, {1e-9f, 0x0000},
    };
    for (const Case& c : cases) {
        D3DXFLOAT16 out{0xABCD};
        EXPECT_EQ(D3DXFloat32To16Array(&out, &c.in, 1), &out);
        EXPECT_EQ(out.value, c.out) << c.in;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    D3DXFLOAT16 out{};
    D3DXFloat32To16Array(&out, &nan, 1);
    EXPECT_EQ(out.value & 0x7C00, 0x7C00);
    // With all exponent bits set, a zero mantissa would mean infinity, so some mantissa bit must
    // survive; which one is left open.
    EXPECT_NE(out.value & 0x03FF, 0);
}

TEST(D3DXMath, BuffersOwnACopyAndAnswerTheirInterfaces)
{
    ID3DXBuffer_Mac empty;
    EXPECT_EQ(empty.GetBufferSize(), 0u);
    EXPECT_EQ(empty.GetBufferPointer(), nullptr);

    const char bytes[] = "tokens";
    auto* buffer = new ID3DXBuffer_Mac(bytes, sizeof bytes);
    EXPECT_EQ(buffer->GetBufferSize(), sizeof bytes);
    EXPECT_NE(buffer->GetBufferPointer(), static_cast<const void*>(bytes));
    EXPECT_STREQ(static_cast<const char*>(buffer->GetBufferPointer()), "tokens");
    void* object = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_ID3DXBuffer, &object), S_OK);
    EXPECT_EQ(object, static_cast<ID3DXBuffer*>(buffer));
    EXPECT_EQ(buffer->QueryInterface(IID_ID3DXConstantTable, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // One reference remains from creation: the successful QueryInterface added the one dropped
    // here, and the refused one added none.
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
}
