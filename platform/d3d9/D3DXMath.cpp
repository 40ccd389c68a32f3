/*
 * Supplies matrix arithmetic, half-float packing and a byte buffer to D3DX callers. The matrix
 * functions keep no state: each works out its result from its inputs and returns pOut, except that
 * the inverse returns null when it cannot invert. The buffer object does hold state, a heap block
 * and its size, which Assign replaces together; the mesh code hands its vertex remap out in one.
 */
#include "platform/d3d9/D3DXMath.h"

#include <cmath>
#include <cstring>

const IID IID_ID3DXBuffer = {0x8BA5FB08, 0x5195, 0x40E2, {0xAC, 0x58, 0x0D, 0x98, 0x9C, 0x3A, 0x01, 0x02}};

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    // Built in a local because pOut may be an input, whose elements later sums still read.
    D3DXMATRIX product;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            product.m[r][c] = pM1->m[r][0] * pM2->m[0][c] + pM1->m[r][1] * pM2->m[1][c] + pM1->m[r][2] * pM2->m[2][c] +
                              pM1->m[r][3] * pM2->m[3][c];
    *pOut = product;
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    D3DXMATRIX transposed;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transposed.m[r][c] = pM->m[c][r];
    *pOut = transposed;
    return pOut;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    // The adjugate from the 2 x 2 minors of the top two rows (s) and the bottom two (c).
    const auto& a = pM->m;
    // Double holds the product of two floats exactly, so only the subtractions round.
    const double s[6] = {double(a[0][0]) * a[1][1] - double(a[1][0]) * a[0][1], double(a[0][0]) * a[1][2] - double(a[1][0]) * a[0][2],
                         double(a[0][0]) * a[1][3] - double(a[1][0]) * a[0][3], double(a[0][1]) * a[1][2] - double(a[1][1]) * a[0][2],
                         double(a[0][1]) * a[1][3] - double(a[1][1]) * a[0][3], double(a[0][2]) * a[1][3] - double(a[1][2]) * a[0][3]};
    const double c[6] = {double(a[2][0]) * a[3][1] - double(a[3][0]) * a[2][1], double(a[2][0]) * a[3][2] - double(a[3][0]) * a[2][2],
                         double(a[2][0]) * a[3][3] - double(a[3][0]) * a[2][3], double(a[2][1]) * a[3][2] - double(a[3][1]) * a[2][2],
                         double(a[2][1]) * a[3][3] - double(a[3][1]) * a[2][3], double(a[2][2]) * a[3][3] - double(a[3][2]) * a[2][3]};
    const double determinant = s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    if (pDeterminant)
        *pDeterminant = float(determinant);
    // The double is tested, not the float given to the caller: a diagonal matrix of 1e-12 has
    // determinant 1e-48, which is 0 as a float but is still inverted here.
    if (determinant == 0 || !std::isfinite(determinant))
        return nullptr;
    const double k = 1 / determinant;
    const double inverse[4][4] = {
        {(a[1][1] * c[5] - a[1][2] * c[4] + a[1][3] * c[3]) * k, (-a[0][1] * c[5] + a[0][2] * c[4] - a[0][3] * c[3]) * k,
         (a[3][1] * s[5] - a[3][2] * s[4] + a[3][3] * s[3]) * k, (-a[2][1] * s[5] + a[2][2] * s[4] - a[2][3] * s[3]) * k},
        {(-a[1][0] * c[5] + a[1][2] * c[2] - a[1][3] * c[1]) * k, (a[0][0] * c[5] - a[0][2] * c[2] + a[0][3] * c[1]) * k,
         (-a[3][0] * s[5] + a[3][2] * s[2] - a[3][3] * s[1]) * k, (a[2][0] * s[5] - a[2][2] * s[2] + a[2][3] * s[1]) * k},
        {(a[1][0] * c[4] - a[1][1] * c[2] + a[1][3] * c[0]) * k, (-a[0][0] * c[4] + a[0][1] * c[2] - a[0][3] * c[0]) * k,
         (a[3][0] * s[4] - a[3][1] * s[2] + a[3][3] * s[0]) * k, (-a[2][0] * s[4] + a[2][1] * s[2] - a[2][3] * s[0]) * k},
        {(-a[1][0] * c[3] + a[1][1] * c[1] - a[1][2] * c[0]) * k, (a[0][0] * c[3] - a[0][1] * c[1] + a[0][2] * c[0]) * k,
         (-a[3][0] * s[3] + a[3][1] * s[1] - a[3][2] * s[0]) * k, (a[2][0] * s[3] - a[2][1] * s[1] + a[2][2] * s[0]) * k}};
    // The inputs are read through a until here, so pOut is written only once all sixteen elements
    // are known.
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            pOut->m[r][col] = float(inverse[r][col]);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf)
{
    const float t = std::tan(0.5f * fovy);
    std::memset(pOut->m, 0, sizeof pOut->m);
    pOut->m[0][0] = 1.0f / (aspect * t);
    pOut->m[1][1] = 1.0f / t;
    // For a row vector, depth becomes (z * zf - zn * zf) / (zf - zn) and w becomes z, so after the
    // divide zn maps to 0 and zf to 1. The two must differ.
    pOut->m[2][2] = zf / (zf - zn);
    pOut->m[2][3] = 1.0f;
    pOut->m[3][2] = -zn * zf / (zf - zn);
    return pOut;
}

namespace {

uint16_t HalfFromFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) // infinity, or NaN with a quiet bit so it stays NaN
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
    // Moves the exponent to the half's bias: 1.0f stores 127, which becomes 15 and gives 0x3C00.
    // Zeros and float subnormals store 0, become -112 and leave below as a signed zero.
    const int halfExponent = static_cast<int>(exponent) - 127 + 15;
    if (halfExponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (halfExponent <= 0) {
        if (halfExponent < -10)
            return sign; // below half the smallest subnormal
        mantissa |= 0x800000u;
        // With the leading bit made explicit, the mantissa moves down by 14 places for exponent 0
        // and by 24 for -10.
        const int shift = 14 - halfExponent;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u)))
            ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    // 65520.0f lies halfway above 0x7BFF; that is odd, so it rounds up to 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half; // a carry into the exponent is the right result, up to infinity
    return static_cast<uint16_t>(sign | half);
}

} // namespace

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* pOut, const float* pIn, UINT n)
{
    if (pOut && pIn)
        for (UINT i = 0; i < n; ++i)
            pOut[i].value = HalfFromFloat(pIn[i]);
    return pOut;
}

ID3DXBuffer_Mac::ID3DXBuffer_Mac(const void* data, DWORD size) { Assign(data, size); }

ID3DXBuffer_Mac::~ID3DXBuffer_Mac() { delete[] mData; }

// The old block is freed before the copy, so data must not point into it. Pointer and size are
// cleared first, which leaves a valid empty buffer if the allocation throws.
void ID3DXBuffer_Mac::Assign(const void* data, DWORD size)
{
    delete[] mData;
    mData = nullptr;
    mSize = 0;
    if (!data || size == 0)
        return;
    mData = new uint8_t[size];
    std::memcpy(mData, data, size);
    mSize = size;
}

HRESULT ID3DXBuffer_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (interfaceId == IID_IUnknown || interfaceId == IID_ID3DXBuffer) {
        *object = static_cast<ID3DXBuffer*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}
