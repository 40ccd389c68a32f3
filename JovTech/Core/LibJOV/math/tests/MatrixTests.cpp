/*
 * Checks the matrix functions mostly against each other: a shortcut such as a pre-rotation or an
 * in-place call must agree with the plain product, and an inverse must multiply back to the
 * identity. Vectors are rows, so in a product the left matrix acts first and translation sits in
 * row 3. Two helpers supply the inputs, one from literal rows and one as a transform with uneven
 * scale. The _UA forms are often run one float into a buffer to exercise pointers without 16-byte
 * alignment.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

// Fills row by row: value 6, counted from 0, lands in m[1][2]. The list may hold at most 16
// values, since nothing stops a longer one from writing past the matrix.
Mat44 Rows(std::initializer_list<float> values) {
    Mat44 m;
    int i = 0;
    for (float const v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

// The axis has length 1 (0.2304 + 0.36 + 0.4096). Scaling the rows by 1, 2 and 3 gives a
// determinant of 6, so a transpose cannot pass for the inverse. The translation goes into row 3
// after the scaling and leaves the scaled rows alone.
Mat44 SomeAffineTransform() {
    Mat44 m;
    Mat44SetRotation(m, 0.8f, Vec4(0.48f, 0.6f, 0.64f));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= float(r + 1);  // scale each axis differently
    Mat44SetTranslation(m, Vec4(5.0f, -6.0f, 7.0f));
    return m;
}

TEST(MatrixProducts, ProductAppliesTheLeftMatrixFirst) {
    Mat44 rotate, translate, both;
    Mat44SetRotation(rotate, kHalfPi, Vec4(0.0f, 0.0f, 1.0f));
    Mat44SetTranslation(translate, Vec4(10.0f, 0.0f, 0.0f));
    // The opposite order would move the point to x = 11 first and then turn it to (0, 11, 0).
    Mat44Mul(both, rotate, translate);
    Vec4 p;
    Mat44MulVec4(p, both, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR_ARRAY(p, 1e-6f, 10.0f, 1.0f, 0.0f, 1.0f);  // X turns to Y, then moves
}

TEST(MatrixProducts, UnalignedAndAliasedProductsAgreeWithTheAlignedOne) {
    Mat44 const a = SomeAffineTransform();
    Mat44 b;
    Mat44SetRotation(b, -0.3f, Vec4(0.0f, 1.0f, 0.0f));
    Mat44 expected;
    Mat44Mul(expected, a, b);
    // The extra float lets the three matrices start four bytes after the start of the array, so
    // they are off a 16-byte boundary whenever the array is on one.
    float buffer[3 * 16 + 1];
    float* const ua = buffer + 1;
    Mat44Set_UA(ua, a);
    Mat44Set_UA(ua + 16, b);
    Mat44Mul_UA(ua + 32, ua, ua + 16);
    EXPECT_TRUE(Mat44IsEqual_UA(ua + 32, expected, 1e-6f));
    Mat44 inPlace = a;
    // The output is also the left factor, so a product that overwrote elements it still had to
    // read would differ here.
    Mat44Mul(inPlace, inPlace, b);
    EXPECT_TRUE(Mat44IsEqual_UA(inPlace, expected, 1e-6f));
}

TEST(MatrixProducts, DirectionsIgnoreTheTranslationRow) {
    Mat44 m;
    Mat44SetTranslation(m, Vec4(5.0f, 6.0f, 7.0f));
    // The 42 must survive because only x, y and z are written. Had the translation been applied,
    // the result would be (6, 6, 7).
    Vec4 out(0, 0, 0, 42.0f);
    Mat44MulVec3(out, m, Vec4(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR_ARRAY(out, 0.0f, 1.0f, 0.0f, 0.0f, 42.0f);
}

TEST(MatrixProducts, RotationTableFollowsTheRightHandRule) {
    Mat44 r;
    Mat44SetRotation(r, 0.6f, Vec4(0.0f, 0.0f, 1.0f));
    // With row vectors, row i is where axis i ends up: a turn about Z takes X to (cos, sin, 0),
    // and a turn about Y takes Z to (sin, 0, cos).
    EXPECT_NEAR_ARRAY(r.m[0], 1e-6f, std::cos(0.6f), std::sin(0.6f), 0.0f, 0.0f);
    Mat44SetRotation(r, 0.6f, Vec4(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR_ARRAY(r.m[2], 1e-6f, std::sin(0.6f), 0.0f, std::cos(0.6f), 0.0f);
    Mat44SetRotation(r, 0.6f, Vec4(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR_ARRAY(r.m[1], 1e-6f, 0.0f, std::cos(0.6f), std::sin(0.6f), 0.0f);
    EXPECT_NEAR_ARRAY(r.m[3], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // The axis is used as given: a doubled axis is not a rotation.
    Mat44SetRotation(r, 0.0f, Vec4(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(r.m[0][0], 1.0f);
    Mat44 n;
    // This function does normalise its axis: a length of 3 gives the same row as a unit axis.
    AxisAngleToM44_UA(n, Vec4(0.0f, 0.0f, 3.0f), 0.6f);
    EXPECT_NEAR_ARRAY(n.m[0], 1e-6f, std::cos(0.6f), std::sin(0.6f), 0.0f, 0.0f);
}

TEST(MatrixProducts, PreAndPostRotateAndPreTranslateOrderTheirFactors) {
    Mat44 const m = SomeAffineTransform();
    Vec4 const axis(0.0f, 1.0f, 0.0f);
    Mat44 r, expected, actual;
    Mat44SetRotation(r, 0.4f, axis);
    // A pre-rotation is r·m, acting before m and keeping m's translation; a post-rotation is m·r,
    // which turns the translation as well.
    Mat44Mul(expected, r, m);
    Mat44PreRotate(actual, m, 0.4f, axis);
    EXPECT_TRUE(Mat44IsEqual_UA(actual, expected, 1e-5f));
    Mat44Mul(expected, m, r);
    Mat44PostRotate(actual, m, 0.4f, axis);
    EXPECT_TRUE(Mat44IsEqual_UA(actual, expected, 1e-5f));
    Mat44 m33 = m;
    Mat33PreRotate(m33, m33, 0.4f, axis);
    Mat44Mul(expected, r, m);
    EXPECT_TRUE(Mat33IsEqual(m33, expected, 1e-5f));
    EXPECT_EQ(m33.m[3][0], 5.0f);  // Mat33 functions leave row 3 alone

    Mat44 t, pre;
    Mat44SetTranslation(t, Vec4(1.0f, 2.0f, 3.0f));
    Mat44Mul(expected, t, m);
    Mat44PreTranslate(pre, m, Vec4(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Mat44IsEqual_UA(pre, expected, 1e-5f));
    // Input and output are the same matrix here, so the new row 3 has to be formed from the old
    // one.
    pre = m;
    Mat44PreTranslate(pre, pre, Vec4(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Mat44IsEqual_UA(pre, expected, 1e-5f));
}

TEST(MatrixProducts, AffineProductOfRowsIsBTimesA) {
    Mat44 const a = SomeAffineTransform();
    Mat44 b;
    Mat44SetRotation(b, 1.1f, Vec4(1.0f, 0.0f, 0.0f));
    Mat44SetTranslation(b, Vec4(-1.0f, 2.0f, 0.5f));
    V4 o[4];
    // The rows of a are passed first, yet the result is b·a, the reverse of the argument order of
    // Mat44Mul.
    Mat43MulNN(o[0], o[1], o[2], o[3], a.RowV4(0), a.RowV4(1), a.RowV4(2), a.RowV4(3), b.RowV4(0), b.RowV4(1),
               b.RowV4(2), b.RowV4(3));
    Mat44 expected;
    Mat44Mul(expected, b, a);
    EXPECT_TRUE(Mat44IsEqual_UA(Mat44(o[0], o[1], o[2], o[3]), expected, 1e-5f));
}

TEST(MatrixTransposes, FourAndThreeRowForms) {
    Mat44 const m = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Mat44 t;
    Mat44TransposeOnCopy_UA(t, m);
    // Row 1 of the transpose is column 1 of the source: 2, 6, 10, 14.
    EXPECT_NEAR_ARRAY(t.m[1], 0.0f, 2, 6, 10, 14);
    Mat44Transpose(t);
    EXPECT_TRUE(Mat44IsEqual_UA(t, m, 1e-9f));
    V4 o0, o1, o2;
    Mat33Transpose(o0, o1, o2, m.RowV4(0), m.RowV4(1), m.RowV4(2));
    EXPECT_NEAR_ARRAY(Vec4(o2), 0.0f, 3, 7, 11, 11);  // fourth lane repeats the third
}

// One changed element shows what each comparison covers. Mat44IsEqual misses a change in the
// fourth column but sees one in row 3; the _UA form sees the fourth column too; Mat43IsEqual does
// not look at row 3. Swapping one for another therefore changes what counts as equal.
TEST(MatrixComparisons, ThreeByThreeAndFourByFourFormsCompareTheirOwnElements) {
    Mat44 const a = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Mat44 b = a;
    b.m[0][3] = 100.0f;  // fourth column
    EXPECT_TRUE(Mat44IsEqual(a, b, 1e-3f));
    EXPECT_FALSE(Mat44IsEqual_UA(a, b, 1e-3f));
    EXPECT_TRUE(Mat33IsEqual_UA(a, b, 1e-3f));
    b = a;
    b.m[3][1] = 100.0f;  // translation row
    EXPECT_FALSE(Mat44IsEqual(a, b, 1e-3f));
    EXPECT_TRUE(Mat43IsEqual(a, b, 1e-3f));
    // The nines in the fourth column do not enter the determinant, which is 2·3·4 = 24.
    EXPECT_FLOAT_EQ(Mat33Det(Rows({2, 0, 0, 9, 0, 3, 0, 9, 0, 0, 4, 9})), 24.0f);
}

TEST(MatrixOrthonormalisation, KeepsTheZRowDirectionAndSpareLanes) {
    Mat44 m = Rows({1.0f, 0.2f, 0.0f, 11.0f, 0.1f, 1.0f, 0.3f, 12.0f, 0.0f, 0.0f, 2.0f, 13.0f, 7, 8, 9, 1});
    // The Z row is only scaled, from (0, 0, 2) to (0, 0, 1). The Y row then loses its part along
    // Z, leaving (0.1, 1, 0) to be divided by √1.01. A determinant of +1 rules out a mirrored X
    // row.
    Mat33OrthoNormalize(m);
    EXPECT_NEAR_ARRAY(m.m[2], 1e-7f, 0.0f, 0.0f, 1.0f, 13.0f);
    EXPECT_NEAR_ARRAY(m.m[1], 1e-6f, 0.1f / std::sqrt(1.01f), 1.0f / std::sqrt(1.01f), 0.0f, 12.0f);
    EXPECT_EQ(m.m[0][3], 11.0f);
    EXPECT_NEAR(Mat33Det(m), 1.0f, 1e-6f);
    EXPECT_NEAR_ARRAY(m.m[3], 0.0f, 7, 8, 9, 1);
}

TEST(MatrixInverses, AffineInverseUndoesTheTransform) {
    Mat44 const m = SomeAffineTransform();
    Mat44 inv, product;
    ASSERT_TRUE(Mat44InvertAffine(inv, m));
    Mat44Mul(product, m, inv);
    EXPECT_TRUE(Mat44IsEqual_UA(product, Mat44::Identity(), 1e-5f));
    float buffer[33];
    ASSERT_TRUE(Mat44InvertAffine_UA(buffer + 1, m));
    EXPECT_TRUE(Mat44IsEqual_UA(buffer + 1, inv, 1e-6f));
    Mat44 inv33;
    ASSERT_TRUE(Mat33InvertAffine(inv33, m));
    // The 3×3 inverse has to equal the upper part of the full affine inverse.
    EXPECT_TRUE(Mat33IsEqual(inv33, inv, 1e-6f));
}

TEST(MatrixInverses, SingularMatricesReportFailureAndLeaveTheOutputUntouched) {
    Mat44 const flat = Rows({1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 0, 0, 5, 5, 5, 1});  // rows 0 and 1 parallel
    Mat44 const twoEqualRows = Rows({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0, 1, 0, 1});
    Mat44 const zeroRow = Rows({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    float sentinel[16];
    // The values 100 to 115 are all different, so a partial write shows up in the byte comparison.
    for (int i = 0; i < 16; ++i) sentinel[i] = 100.0f + float(i);
    float out[17];
    std::memcpy(out + 1, sentinel, sizeof sentinel);
    EXPECT_FALSE(Mat33InvertAffine_UA(out + 1, flat));
    EXPECT_FALSE(Mat44InvertAffine_UA(out + 1, flat));
    EXPECT_EQ(std::memcmp(out + 1, sentinel, sizeof sentinel), 0);

    for (Mat44 const* m : {&flat, &twoEqualRows, &zeroRow}) {
        Mat44 inv;
        // Copying 64 bytes over the object relies on Mat44 being sixteen consecutive floats.
        std::memcpy(&inv, sentinel, sizeof sentinel);
        EXPECT_FALSE(Mat44Invert(inv, *m));
        EXPECT_EQ(std::memcmp(&inv, sentinel, sizeof sentinel), 0);
    }
}

TEST(MatrixInverses, GeneralInverseByDecomposition) {
    Mat44 inv;
    ASSERT_TRUE(Mat44Invert(inv, Mat44::Identity()));
    EXPECT_TRUE(Mat44IsEqual_UA(inv, Mat44::Identity(), 1e-7f));

    // A projective matrix with a zero leading element needs a row swap.
    Mat44 const m = Rows({0, 2, 0, 1, 1, 0, 0, 0, 0, 0, 3, 1, 4, 0, 1, 2});
    // The fourth column is not (0, 0, 0, 1), so this matrix is outside what an affine inverse
    // handles. The product is checked from both sides.
    ASSERT_TRUE(Mat44Invert(inv, m));
    Mat44 product;
    Mat44Mul(product, m, inv);
    EXPECT_TRUE(Mat44IsEqual_UA(product, Mat44::Identity(), 1e-5f));
    Mat44Mul(product, inv, m);
    EXPECT_TRUE(Mat44IsEqual_UA(product, Mat44::Identity(), 1e-5f));
}

TEST(MatrixInverses, OrthoInverseWorksInPlaceAndResetsTheFourthColumn) {
    Mat44 m;
    Mat44SetRotation(m, 1.3f, Vec4(0.0f, 0.6f, 0.8f));
    Mat44SetTranslation(m, Vec4(3.0f, -2.0f, 1.0f));
    // The expected inverse is taken before the junk is written below. The matrix is a pure
    // rotation with a translation, which is what lets an inverse be built from the transpose;
    // scale would break that.
    Mat44 expected;
    ASSERT_TRUE(Mat44InvertAffine(expected, m));
    Mat44 copy;
    Mat44InvertOrtho(copy, m);
    EXPECT_TRUE(Mat44IsEqual_UA(copy, expected, 1e-5f));
    m.m[1][3] = 9.0f;  // junk in the fourth column does not survive
    Mat44InvertOrtho(m, m);
    EXPECT_TRUE(Mat44IsEqual_UA(m, expected, 1e-5f));
}

}  // namespace
