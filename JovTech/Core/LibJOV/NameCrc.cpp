#include "JovTech/Core/LibJOV/NameCrc.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define JOV_CRC_CLMUL 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The CRC is the reflected CRC-32 (polynomial 0x04C11DB7, bit-reversed
// 0xEDB88320) with neither pre- nor post-inversion. Short inputs run
// through eight tables eight bytes at a time; long ones are folded with
// carry-less multiplies where the processor has them.

constexpr uint32_t kPoly = 0xEDB88320u;

struct CrcTables {
    uint32_t t[8][256];
};

constexpr CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ kPoly : (c >> 1);
        tables.t[0][i] = c;
    }
    // t[k][i]: the state after byte i followed by k zero bytes.
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            tables.t[k][i] = (tables.t[k - 1][i] >> 8) ^ tables.t[0][tables.t[k - 1][i] & 0xFFu];
    return tables;
}

constexpr CrcTables kCrc = MakeCrcTables();

inline uint32_t FoldByte(unsigned char c)
{
    if (c == '\\')
        c = '/';
    return c & 0xDFu;
}

inline uint32_t Step(uint32_t crc, uint32_t c) { return (crc >> 8) ^ kCrc.t[0][(c ^ crc) & 0xFFu]; }

// FoldByte on the eight bytes of a word at once: '\' becomes '/' & 0xDF,
// every other byte loses its 0x20 bit.
inline uint64_t FoldWord(uint64_t x)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t t = x ^ 0x5C5C5C5C5C5C5C5Cull;
    const uint64_t isBackslash = ~(((t & kLow7) + kLow7) | t | kLow7);  // 0x80 in each byte equal to '\'
    const uint64_t mask = (isBackslash >> 7) * 0xFFu;
    return ((x & 0xDFDFDFDFDFDFDFDFull) & ~mask) | (0x0F0F0F0F0F0F0F0Full & mask);
}

inline uint64_t Load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;  // little-endian: byte 0 in the low bits
}

inline uint32_t Step8(uint32_t crc, uint64_t word)
{
    const uint32_t lo = uint32_t(word) ^ crc;
    const uint32_t hi = uint32_t(word >> 32);
    return kCrc.t[7][lo & 0xFFu] ^ kCrc.t[6][(lo >> 8) & 0xFFu] ^ kCrc.t[5][(lo >> 16) & 0xFFu] ^ kCrc.t[4][lo >> 24] ^
           kCrc.t[3][hi & 0xFFu] ^ kCrc.t[2][(hi >> 8) & 0xFFu] ^ kCrc.t[1][(hi >> 16) & 0xFFu] ^ kCrc.t[0][hi >> 24];
}

// The first n (1..7) bytes of word, the rest zero, in one step.
inline uint32_t StepPartial(uint32_t crc, uint64_t word, size_t n)
{
    const uint64_t v = word ^ crc;
    uint32_t next = n < 4 ? crc >> (8 * n) : 0;
    for (size_t i = 0; i < n; ++i)
        next ^= kCrc.t[n - 1 - i][(v >> (8 * i)) & 0xFFu];
    return next;
}

inline uint64_t LowBytes(uint64_t word, size_t n) { return word & ((uint64_t(1) << (8 * n)) - 1); }

template <bool Fold>
uint32_t TableCrc(uint32_t crc, const unsigned char* p, size_t count)
{
    for (; count >= 8; count -= 8, p += 8) {
        const uint64_t word = Load64(p);
        crc = Step8(crc, Fold ? FoldWord(word) : word);
    }
    if (count) {
        uint64_t word = 0;
        std::memcpy(&word, p, count);
        crc = StepPartial(crc, Fold ? LowBytes(FoldWord(word), count) : word, count);
    }
    return crc;
}

#if JOV_CRC_CLMUL

// x^e mod P laid out for the multiplies below: the coefficient of x^i at
// bit top - i.
constexpr uint64_t PowerOfXModP(unsigned e, int top)
{
    uint32_t r = 1;  // x^0, normal bit order
    for (unsigned i = 0; i < e; ++i)
        r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
    uint64_t laid = 0;
    for (int i = 0; i < 32; ++i)
        if (r & (1u << i))
            laid |= uint64_t(1) << (top - i);
    return laid;
}

// In the reflected 64-bit layout (the coefficient of x^i at bit 63 - i).
constexpr uint64_t FoldConstant(unsigned e) { return PowerOfXModP(e, 63); }

// Multiplying two reflected 64-bit values gives their product times x in
// the reflected 128-bit layout, so moving a 128-bit block d bits further
// uses x^(d + 63) for its first eight bytes and x^(d - 1) for its second.
constexpr uint64_t kFold512Lo = FoldConstant(512 + 63), kFold512Hi = FoldConstant(512 - 1);
constexpr uint64_t kFold128Lo = FoldConstant(128 + 63), kFold128Hi = FoldConstant(128 - 1);

__attribute__((target("sse4.1,pclmul"))) inline __m128i FoldBlock(__m128i state, __m128i constants, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(state, constants, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(state, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

template <bool Fold>
__attribute__((target("sse4.1,pclmul"))) inline __m128i LoadBlock(const unsigned char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (!Fold)
        return v;
    const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    const __m128i folded = _mm_and_si128(v, _mm_set1_epi8(char(0xDF)));
    return _mm_blendv_epi8(folded, _mm_set1_epi8(0x0F), backslash);
}

// Reduces a 128-bit state to an eight-byte message with the same CRC. The
// state's first eight bytes H are the high-order terms: H·x^64 = H1·x^96 +
// H0·x^64 (H1 its first four bytes, H0 its next four), and x^96 and x^64
// are replaced by their residues mod P. The residues are laid out with the
// coefficient of x^i at bit 32 - i, so that the products land with x^j at
// bit 63 - j, the layout of an eight-byte message.
constexpr uint64_t kResidue96 = PowerOfXModP(96, 32), kResidue64 = PowerOfXModP(64, 32);

__attribute__((target("sse4.1,pclmul"))) inline uint64_t ReduceToWord(__m128i state)
{
    const __m128i halves = _mm_unpacklo_epi32(state, _mm_setzero_si128());  // H1 | H0, each in the low half of a quadword
    const __m128i residues = _mm_set_epi64x(int64_t(kResidue64), int64_t(kResidue96));
    const __m128i products = _mm_xor_si128(_mm_clmulepi64_si128(halves, residues, 0x00), _mm_clmulepi64_si128(halves, residues, 0x11));
    const __m128i low = _mm_unpackhi_epi64(state, state);
    return uint64_t(_mm_cvtsi128_si64(_mm_xor_si128(products, low)));
}

// The CRC of an eight-byte message by Barrett reduction: with A = U·x^32,
// q = floor(A / P) = U + floor(U·mu' / x^64), where mu = floor(x^96 / P) =
// x^64 + mu', and A mod P = (q·p) mod x^32, p being P less its x^32 term.
constexpr uint64_t BarrettMu()
{
    unsigned __int128 a = static_cast<unsigned __int128>(1) << 96;
    const unsigned __int128 poly = (static_cast<unsigned __int128>(1) << 32) | 0x04C11DB7u;
    uint64_t quotient = 0;  // below x^64
    for (int s = 64; s >= 0; --s) {
        if (((a >> (s + 32)) & 1) != 0) {
            a ^= poly << s;
            if (s < 64)
                quotient |= uint64_t(1) << s;
        }
    }
    uint64_t laid = 0;  // the coefficient of x^i at bit 63 - i
    for (int i = 0; i < 64; ++i)
        if ((quotient >> i) & 1)
            laid |= uint64_t(1) << (63 - i);
    return laid;
}

constexpr uint64_t kBarrettMu = BarrettMu(), kBarrettPoly = PowerOfXModP(32, 32);

__attribute__((target("sse4.1,pclmul"))) inline uint32_t BarrettCrc(uint64_t message)
{
    const __m128i constants = _mm_set_epi64x(int64_t(kBarrettPoly), int64_t(kBarrettMu));
    const __m128i high = _mm_clmulepi64_si128(_mm_cvtsi64_si128(int64_t(message)), constants, 0x00);
    const uint64_t quotient = message ^ (uint64_t(_mm_cvtsi128_si64(high)) << 1);
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(int64_t(quotient)), constants, 0x10);
    return uint32_t(_mm_extract_epi32(product, 2));
}

// count >= 64. The starting state is folded into the first four bytes; the
// last 128-bit remainder and the tail go through the tables.
template <bool Fold>
__attribute__((target("sse4.1,pclmul"))) uint32_t ClmulCrc(uint32_t crc, const unsigned char* p, size_t count)
{
    __m128i x0 = _mm_xor_si128(LoadBlock<Fold>(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x1 = LoadBlock<Fold>(p + 16), x2 = LoadBlock<Fold>(p + 32), x3 = LoadBlock<Fold>(p + 48);
    p += 64;
    count -= 64;
    const __m128i k512 = _mm_set_epi64x(int64_t(kFold512Hi), int64_t(kFold512Lo));
    for (; count >= 64; count -= 64, p += 64) {
        x0 = FoldBlock(x0, k512, LoadBlock<Fold>(p));
        x1 = FoldBlock(x1, k512, LoadBlock<Fold>(p + 16));
        x2 = FoldBlock(x2, k512, LoadBlock<Fold>(p + 32));
        x3 = FoldBlock(x3, k512, LoadBlock<Fold>(p + 48));
    }
    const __m128i k128 = _mm_set_epi64x(int64_t(kFold128Hi), int64_t(kFold128Lo));
    x0 = FoldBlock(x0, k128, x1);
    x0 = FoldBlock(x0, k128, x2);
    x0 = FoldBlock(x0, k128, x3);
    for (; count >= 16; count -= 16, p += 16)
        x0 = FoldBlock(x0, k128, LoadBlock<Fold>(p));
    return TableCrc<Fold>(BarrettCrc(ReduceToWord(x0)), p, count);
}

// Shuffle masks that move the first r bytes of a block to its end, zeros
// before them: mask r is the sixteen bytes from kShiftToEnd + r.
alignas(16) constexpr unsigned char kShiftToEnd[32] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                                      0x80, 0x80, 0x80, 0x80, 0x80, 0,    1,    2,    3,    4,    5,
                                                      6,    7,    8,    9,    10,   11,   12,   13,   14,   15};

// A name of count >= 16 bytes. Zero bytes in front of a message leave a CRC
// that starts from 0 unchanged, so the name is taken as if padded in front
// to a whole number of blocks: the first r bytes form the first block, then
// whole blocks follow, and every load stays inside the name.
__attribute__((target("sse4.1,ssse3,pclmul"))) inline uint32_t LongNameCrc(const unsigned char* p, size_t count)
{
    if (count >= 128)
        return ClmulCrc<true>(0, p, count);
    const size_t r = count & 15;
    const unsigned char* q = p + r;
    size_t blocks = count >> 4;
    __m128i state;
    if (r) {
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftToEnd + r));
        state = _mm_shuffle_epi8(LoadBlock<true>(p), mask);
    } else {
        state = LoadBlock<true>(q);
        q += 16;
        --blocks;
    }
    const __m128i k128 = _mm_set_epi64x(int64_t(kFold128Hi), int64_t(kFold128Lo));
    for (; blocks; --blocks, q += 16)
        state = FoldBlock(state, k128, LoadBlock<true>(q));
    return BarrettCrc(ReduceToWord(state));
}

const bool gHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");

#endif

#if defined(__SSE2__)

// A sixteen-byte load that may run past the end of the object but never
// past the end of its page; the bytes beyond the terminator are discarded.
constexpr uintptr_t kPageSize = 4096;

__attribute__((no_sanitize("address", "thread"))) inline __m128i LoadWithinPage(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline bool NearPageEnd(const unsigned char* p) { return (reinterpret_cast<uintptr_t>(p) & (kPageSize - 1)) > kPageSize - 16; }

inline unsigned ZeroBytes(__m128i v) { return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))); }

inline __m128i FoldVector(__m128i v)
{
    const __m128i isBackslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    return _mm_or_si128(_mm_andnot_si128(isBackslash, _mm_and_si128(v, _mm_set1_epi8(char(0xDF)))),
                        _mm_and_si128(isBackslash, _mm_set1_epi8(0x0F)));
}

// The length of a name known to be at least 16 bytes long, from the first
// 16-byte step on.
inline size_t RestOfNameLength(const unsigned char* name)
{
    const unsigned char* p = name + 16;
    for (;;) {
        if (NearPageEnd(p)) {
            for (; (reinterpret_cast<uintptr_t>(p) & (kPageSize - 1)) != 0; ++p)
                if (!*p)
                    return size_t(p - name);
            continue;
        }
        if (const unsigned zeros = ZeroBytes(LoadWithinPage(p)))
            return size_t(p - name) + size_t(__builtin_ctz(zeros));
        p += 16;
    }
}

// The CRC of a name shorter than sixteen bytes, from its sixteen-byte load
// and the mask of the zero bytes in it. Zero bytes in front leave the CRC
// unchanged, so the name is shifted to the end of one or two whole words;
// the shifts also push out the bytes after the terminator.
inline uint32_t ShortNameCrc(__m128i v, unsigned zeros)
{
    const __m128i folded = FoldVector(v);
    const uint64_t w0 = uint64_t(_mm_cvtsi128_si64(folded));
    const uint64_t w1 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(folded, folded)));
    const unsigned bits = 8 * unsigned(__builtin_ctz(zeros));
    if (bits == 0)
        return 0;
    if (bits <= 64)
        return Step8(0, w0 << (64 - bits));
    return Step8(Step8(0, w0 << (128 - bits)), (w1 << (128 - bits)) | (w0 >> (bits - 64)));
}

// NameCrc of a zero-terminated name through the tables. Names shorter than
// sixteen bytes take one folded load; longer ones, and names close to a
// page end, are measured first.
uint32_t TerminatedNameCrc(const unsigned char* p)
{
    if (!NearPageEnd(p)) {
        const __m128i v = LoadWithinPage(p);
        if (const unsigned zeros = ZeroBytes(v))
            return ShortNameCrc(v, zeros);
    }
    return TableCrc<true>(0, p, std::strlen(reinterpret_cast<const char*>(p)));
}

#if JOV_CRC_CLMUL

// The same where the processor has carry-less multiplies: names of sixteen
// bytes or more are measured, then folded sixteen bytes at a time.
__attribute__((target("sse4.1,ssse3,pclmul"))) uint32_t ClmulTerminatedNameCrc(const unsigned char* p)
{
    if (!NearPageEnd(p)) {
        const __m128i v = LoadWithinPage(p);
        if (const unsigned zeros = ZeroBytes(v))
            return ShortNameCrc(v, zeros);
        return LongNameCrc(p, RestOfNameLength(p));
    }
    return TableCrc<true>(0, p, std::strlen(reinterpret_cast<const char*>(p)));
}

#endif

#else

uint32_t TerminatedNameCrc(const unsigned char* p)
{
    return TableCrc<true>(0, p, std::strlen(reinterpret_cast<const char*>(p)));
}

#endif

constexpr size_t kClmulThreshold = 128;

template <bool Fold>
inline uint32_t BlockCrc(uint32_t crc, const unsigned char* p, size_t count)
{
#if JOV_CRC_CLMUL
    if (count >= kClmulThreshold && gHasClmul)
        return ClmulCrc<Fold>(crc, p, count);
#endif
    return TableCrc<Fold>(crc, p, count);
}

bool gCurrentWorldIsMultiplayer = false;
const bool gRepeatWarnings = false;  // nothing sets it

} // namespace

uint32_t NameCrc(const char* name)
{
    if (!name)
        return 0;
#if JOV_CRC_CLMUL
    if (gHasClmul)
        return ClmulTerminatedNameCrc(reinterpret_cast<const unsigned char*>(name));
#endif
    return TerminatedNameCrc(reinterpret_cast<const unsigned char*>(name));
}

uint32_t NameCrcN(const char* text, size_t count, uint32_t start)
{
    return BlockCrc<true>(start, reinterpret_cast<const unsigned char*>(text), count);
}

uint32_t NameCrcSkipDigits(const char* name)
{
    if (!name)
        return 0;
    uint32_t crc = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (*p >= '0' && *p <= '9')
            continue;
        crc = Step(crc, FoldByte(*p));
    }
    return crc;
}

uint32_t Crc32(const void* data, size_t count, uint32_t start)
{
    return BlockCrc<false>(start, static_cast<const unsigned char*>(data), count);
}

uint32_t CRCInStringConstant(JOVConstantName* record)
{
    // Two threads meeting an unset record both store the same value; the
    // relaxed atomic access keeps that benign race well-defined.
    std::atomic_ref<uint32_t> slot(record->crc);
    uint32_t crc = slot.load(std::memory_order_relaxed);
    if (crc == 0) {
        crc = NameCrc(record->name);
        slot.store(crc, std::memory_order_relaxed);
    }
    return crc;
}

const char* CrcToName(uint32_t) { return "<disabled>"; }
const char* CrcToNameString(uint32_t) { return "<disabled>"; }

void SetCurrentWorldName(const char* baseName)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    gCurrentWorldIsMultiplayer = baseName && lower(baseName[0]) == 'm' &&
                                 lower(baseName[1]) == 'p' && baseName[2] == '_';
}

bool JovCurrentWorldIsMultiplayer() { return gCurrentWorldIsMultiplayer; }
void JovClearCurrentWorldIsMultiplayer() { gCurrentWorldIsMultiplayer = false; }

bool JovRepeatWarnings() { return gRepeatWarnings; }
int JovUnusedAssetReport() { return 0; }
