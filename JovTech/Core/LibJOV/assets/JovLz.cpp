#include "JovTech/Core/LibJOV/assets/JovLz.h"

#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kRingSize = 4096;
constexpr int kLongestMatch = 18;
constexpr int kShortestMatch = 3;
constexpr int kNoNode = kRingSize;  // "no position" in the search trees

// Bits of the flag words, read lowest first; the next word is fetched the
// moment the last bit of the current one has been taken.
class LzBitReader {
public:
    LzBitReader(const uint8_t* in, size_t length) : mIn(in), mLength(length) {}

    bool Start() { return FetchWord(); }
    bool TakeBit(int& bit)  // false when the next flag word is missing
    {
        bit = mWord & 1;
        mWord >>= 1;
        if (--mBitsLeft == 0)
            return FetchWord();
        return true;
    }
    bool TakeByte(int& value)
    {
        if (mPos >= mLength)
            return false;
        value = mIn[mPos++];
        return true;
    }
    size_t Position() const { return mPos; }

private:
    bool FetchWord()
    {
        if (mLength - mPos < 2 || mPos > mLength)
            return false;
        mWord = static_cast<unsigned>(mIn[mPos]) | static_cast<unsigned>(mIn[mPos + 1]) << 8;
        mPos += 2;
        mBitsLeft = 16;
        return true;
    }

    const uint8_t* mIn;
    size_t mLength;
    size_t mPos = 0;
    unsigned mWord = 0;
    int mBitsLeft = 0;
};

// One decoded command: a literal (length 0) or a match.
struct LzCommand {
    bool end = false;
    int literal = 0;
    size_t length = 0;    // 0 for a literal
    size_t distance = 0;
};

bool ReadCommand(LzBitReader& reader, LzCommand& cmd)
{
    cmd = LzCommand{};
    int bit = 0;
    if (!reader.TakeBit(bit))
        return false;
    if (bit == 1)
        return reader.TakeByte(cmd.literal);
    if (!reader.TakeBit(bit))
        return false;
    if (bit == 1) {
        int lo = 0;
        int hi = 0;
        if (!reader.TakeByte(lo) || !reader.TakeByte(hi))
            return false;
        cmd.distance = kRingSize - static_cast<size_t>(((hi >> 4) << 8) | lo);
        if ((hi & 0x0F) != 0) {
            cmd.length = static_cast<size_t>(hi & 0x0F) + 3;
            return true;
        }
        int extra = 0;
        if (!reader.TakeByte(extra))
            return false;
        if (extra == 0)
            cmd.end = true;
        else
            cmd.length = static_cast<size_t>(extra) + 1;
        return true;
    }
    int x = 0;
    int y = 0;
    int d = 0;
    if (!reader.TakeBit(x) || !reader.TakeBit(y) || !reader.TakeByte(d))
        return false;
    cmd.length = static_cast<size_t>(x * 2 + y) + 3;
    cmd.distance = 256 - static_cast<size_t>(d);
    return true;
}

// Gathers flag bits and the data bytes that wait for their flag word to be
// written; writes stop at the limit so the output never reaches it.
class LzBitWriter {
public:
    LzBitWriter(uint8_t* out, size_t limit) : mOut(out), mLimit(limit) {}

    void PutBit(int bit)
    {
        mWord |= static_cast<unsigned>(bit & 1) << mBits;
        if (++mBits == 16)
            FlushWord();
    }
    void PutByte(int value) { mWaiting[mWaitingCount++] = static_cast<uint8_t>(value); }
    void Finish()
    {
        if (mBits == 0)
            PutBit(0);
        FlushWord();
    }
    bool Overflowed() const { return mOverflow; }
    size_t Size() const { return mSize; }

private:
    void FlushWord()
    {
        Emit(static_cast<uint8_t>(mWord & 0xFF));
        Emit(static_cast<uint8_t>(mWord >> 8));
        for (int i = 0; i < mWaitingCount; ++i)
            Emit(mWaiting[i]);
        mWord = 0;
        mBits = 0;
        mWaitingCount = 0;
    }
    void Emit(uint8_t value)
    {
        if (mSize + 1 >= mLimit) {
            mOverflow = true;
            return;
        }
        mOut[mSize++] = value;
    }

    uint8_t* mOut;
    size_t mLimit;
    size_t mSize = 0;
    bool mOverflow = false;
    unsigned mWord = 0;
    int mBits = 0;
    // At most 16 commands of at most 3 data bytes wait for one flag word.
    uint8_t mWaiting[16 * 3 + 3] = {};
    int mWaitingCount = 0;
};

// The classic LZSS match finder: binary trees of ring positions, one tree
// per first byte, each node comparing up to kLongestMatch bytes.
class LzMatchFinder {
public:
    LzMatchFinder()
        : mText(kRingSize + kLongestMatch - 1, 0), mLeft(kRingSize + 257, kNoNode), mRight(kRingSize + 257, kNoNode),
          mParent(kRingSize + 257, kNoNode)
    {
    }

    uint8_t* Text() { return mText.data(); }
    int MatchLength() const { return mMatchLength; }
    int MatchPosition() const { return mMatchPosition; }

    void Insert(int r)
    {
        const uint8_t* key = &mText[r];
        int cmp = 1;
        int p = kRingSize + 1 + key[0];
        mLeft[r] = kNoNode;
        mRight[r] = kNoNode;
        mMatchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (mRight[p] != kNoNode) {
                    p = mRight[p];
                } else {
                    mRight[p] = r;
                    mParent[r] = p;
                    return;
                }
            } else {
                if (mLeft[p] != kNoNode) {
                    p = mLeft[p];
                } else {
                    mLeft[p] = r;
                    mParent[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < kLongestMatch; ++i) {
                cmp = key[i] - mText[p + i];
                if (cmp != 0)
                    break;
            }
            if (i > mMatchLength) {
                mMatchPosition = p;
                mMatchLength = i;
                if (i >= kLongestMatch)
                    break;
            }
        }
        // A full-length match: r takes p's place in the tree.
        mParent[r] = mParent[p];
        mLeft[r] = mLeft[p];
        mRight[r] = mRight[p];
        mParent[mLeft[p]] = r;
        mParent[mRight[p]] = r;
        ReplaceChild(p, r);
        mParent[p] = kNoNode;
    }

    void Delete(int p)
    {
        if (mParent[p] == kNoNode)
            return;
        int q;
        if (mRight[p] == kNoNode) {
            q = mLeft[p];
        } else if (mLeft[p] == kNoNode) {
            q = mRight[p];
        } else {
            q = mLeft[p];
            if (mRight[q] != kNoNode) {
                do {
                    q = mRight[q];
                } while (mRight[q] != kNoNode);
                mRight[mParent[q]] = mLeft[q];
                mParent[mLeft[q]] = mParent[q];
                mLeft[q] = mLeft[p];
                mParent[mLeft[p]] = q;
            }
            mRight[q] = mRight[p];
            mParent[mRight[p]] = q;
        }
        mParent[q] = mParent[p];
        ReplaceChild(p, q);
        mParent[p] = kNoNode;
    }

private:
    void ReplaceChild(int p, int q)
    {
        const int parent = mParent[p];
        if (mRight[parent] == p)
            mRight[parent] = q;
        else
            mLeft[parent] = q;
    }

    // Ring bytes; the first kLongestMatch - 1 are mirrored past the end so
    // that comparisons need no wrap.
    std::vector<uint8_t> mText;
    // Children and parents; the roots of the 256 trees sit above kRingSize
    // in mRight, and kNoNode's own slots absorb writes to "no node".
    std::vector<int> mLeft;
    std::vector<int> mRight;
    std::vector<int> mParent;
    int mMatchLength = 0;
    int mMatchPosition = 0;
};

}  // namespace

namespace {

inline void Copy16(uint8_t* d, const uint8_t* m)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
#else
    uint64_t v[2];
    std::memcpy(v, m, 16);
    std::memcpy(d, v, 16);
#endif
}

inline void Copy8(uint8_t* d, const uint8_t* m)
{
    uint64_t v;
    std::memcpy(&v, m, 8);
    std::memcpy(d, &v, 8);
}

// n bytes from m to d, the two ranges apart; nothing past d + n is written.
inline void CopyApart(uint8_t* d, const uint8_t* m, size_t n)
{
    if (n >= 16) {
        // Matches are short: sixteen bytes at a time, the last sixteen
        // overlapping what was already copied.
        for (size_t i = 0; i + 16 < n; i += 16)
            Copy16(d + i, m + i);
        Copy16(d + n - 16, m + n - 16);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, m, 8);
        std::memcpy(&tail, m + n - 8, 8);
        std::memcpy(d, &head, 8);
        std::memcpy(d + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, m, 4);
        std::memcpy(&tail, m + n - 4, 4);
        std::memcpy(d, &head, 4);
        std::memcpy(d + n - 4, &tail, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = m[i];
    }
}

// A match whose source runs into the bytes it writes repeats the last
// distance bytes; n bytes, nothing past d + n is written.
inline void CopyMatch(uint8_t* d, size_t distance, size_t n)
{
    const uint8_t* m = d - distance;
    if (distance >= n) {
        CopyApart(d, m, n);
    } else if (distance == 1) {
        std::memset(d, m[0], n);
    } else if (distance >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
            Copy8(d + i, m + i);  // each source word is already written
        for (; i < n; ++i)
            d[i] = m[i];
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = m[i];
    }
}

} // namespace

int64_t JovLzDecompress(void* out, size_t outCapacity, const void* in, size_t inLength)
{
    if (in == nullptr || (out == nullptr && outCapacity != 0))
        return -1;
    auto* dst = static_cast<uint8_t*>(out);
    const auto* src = static_cast<const uint8_t*>(in);
    // The reader of LzBitReader, kept in locals: a flag word is fetched the
    // moment the sixteenth bit of the previous one is taken, and every byte
    // is checked against the input's length before it is read. All the
    // bytes of a command are read before any of its output is written, so
    // a stream may be decoded over itself.
    if (inLength < 2)
        return -1;
    size_t pos = 2;
    uint32_t word = uint32_t(src[0]) | uint32_t(src[1]) << 8;
    int bitsLeft = 16;
    size_t written = 0;
    auto takeBit = [&](uint32_t& bit) {
        bit = word & 1u;
        word >>= 1;
        if (--bitsLeft != 0)
            return true;
        if (inLength - pos < 2)
            return false;
        word = uint32_t(src[pos]) | uint32_t(src[pos + 1]) << 8;
        pos += 2;
        bitsLeft = 16;
        return true;
    };
    for (;;) {
        uint32_t bit;
        if (!takeBit(bit))
            return -1;
        if (bit) {
            if (pos >= inLength || written >= outCapacity)
                return -1;
            dst[written++] = src[pos++];
            continue;
        }
        if (!takeBit(bit))
            return -1;
        size_t length;
        size_t distance;
        if (bit) {
            if (inLength - pos < 2)
                return -1;
            const uint32_t lo = src[pos], hi = src[pos + 1];
            pos += 2;
            distance = size_t(kRingSize) - (((hi >> 4) << 8) | lo);
            if ((hi & 0x0Fu) != 0) {
                length = (hi & 0x0Fu) + 3;
            } else {
                if (pos >= inLength)
                    return -1;
                const uint32_t extra = src[pos++];
                if (extra == 0)
                    return static_cast<int64_t>(written);
                length = size_t(extra) + 1;
            }
        } else {
            uint32_t x, y;
            if (!takeBit(x) || !takeBit(y) || pos >= inLength)
                return -1;
            length = size_t(x * 2 + y) + 3;
            distance = 256 - size_t(src[pos++]);
        }
        if (distance > written || length > outCapacity - written)
            return -1;
        CopyMatch(dst + written, distance, length);
        written += length;
    }
}

size_t JovLzCompress(void* out, const void* in, size_t length)
{
    if (length == 0 || out == nullptr || in == nullptr)
        return length + 1;
    const auto* src = static_cast<const uint8_t*>(in);
    auto finder = std::make_unique<LzMatchFinder>();
    uint8_t* text = finder->Text();
    LzBitWriter writer(static_cast<uint8_t*>(out), length);

    size_t next = 0;  // next input byte to move into the ring
    int len = 0;      // bytes in the look-ahead
    for (; len < kLongestMatch && next < length; ++len)
        text[len] = src[next++];
    int r = 0;
    int s = kLongestMatch;  // where the next input byte goes
    finder->Insert(r);
    int matchLength = finder->MatchLength();
    int matchPosition = finder->MatchPosition();

    while (len > 0) {
        if (matchLength > len)
            matchLength = len;
        if (matchLength < kShortestMatch) {
            matchLength = 1;
            writer.PutBit(1);
            writer.PutByte(text[r]);
        } else {
            int distance = r - matchPosition;
            if (matchPosition >= r)
                distance += kRingSize;
            if (distance <= 255 && matchLength <= 6) {
                const int code = matchLength - 3;
                writer.PutBit(0);
                writer.PutBit(0);
                writer.PutBit(code >> 1);
                writer.PutBit(code & 1);
                writer.PutByte(256 - distance);
            } else {
                const int negated = -distance;
                writer.PutBit(0);
                writer.PutBit(1);
                writer.PutByte(negated & 0xFF);
                writer.PutByte(((negated >> 4) & 0xF0) | ((matchLength - 3) & 0x0F));
                if (matchLength == 3)
                    writer.PutByte(2);
            }
        }
        if (writer.Overflowed())
            return length + 1;

        const int lastMatchLength = matchLength;
        int i = 0;
        for (; i < lastMatchLength && next < length; ++i) {
            const uint8_t c = src[next++];
            finder->Delete(s);
            text[s] = c;
            if (s < kLongestMatch - 1)
                text[s + kRingSize] = c;
            s = (s + 1) & (kRingSize - 1);
            r = (r + 1) & (kRingSize - 1);
            finder->Insert(r);
        }
        for (; i < lastMatchLength; ++i) {
            finder->Delete(s);
            s = (s + 1) & (kRingSize - 1);
            r = (r + 1) & (kRingSize - 1);
            if (--len > 0)
                finder->Insert(r);
        }
        matchLength = finder->MatchLength();
        matchPosition = finder->MatchPosition();
    }

    // End command: a long match with the bytes 0, 0, 0.
    writer.PutBit(0);
    writer.PutBit(1);
    writer.PutByte(0);
    writer.PutByte(0);
    writer.PutByte(0);
    writer.Finish();
    if (writer.Overflowed())
        return length + 1;
    return writer.Size();
}

size_t JovLzInPlaceMargin(const void* compressed, size_t compressedLength)
{
    if (compressed == nullptr)
        return 0;
    LzBitReader reader(static_cast<const uint8_t*>(compressed), compressedLength);
    if (!reader.Start())
        return 0;
    int64_t decoded = 0;
    int64_t ahead = 0;
    LzCommand cmd;
    for (;;) {
        if (!ReadCommand(reader, cmd))
            return 0;
        if (cmd.end)
            break;
        if (cmd.length == 0) {
            decoded += 1;
        } else {
            if (static_cast<int64_t>(cmd.distance) > decoded)
                return 0;
            decoded += static_cast<int64_t>(cmd.length);
        }
        ahead = std::max(ahead, decoded - static_cast<int64_t>(reader.Position()));
    }
    const int64_t margin = ahead + 16 - (decoded - static_cast<int64_t>(compressedLength));
    return margin > 0 ? static_cast<size_t>(margin) : 0;
}

namespace {

size_t ClipBlockSize(size_t length, size_t blockSize)
{
    return std::min({blockSize, length, static_cast<size_t>(0xFFFE)});
}

}  // namespace

size_t JovBwtEncodeBound(size_t length, size_t blockSize)
{
    const size_t block = ClipBlockSize(length, blockSize);
    const size_t blocks = block == 0 ? 0 : (length + block - 1) / block;
    return length + 2 * blocks + 8;
}

size_t JovBwtEncodeBlocks(void* out, const void* in, size_t length, size_t blockSize)
{
    auto* dst = static_cast<uint8_t*>(out);
    const auto* src = static_cast<const uint8_t*>(in);
    const size_t block = ClipBlockSize(length, blockSize);
    const size_t blocks = block == 0 ? 0 : (length + block - 1) / block;
    StoreU32LE(dst, static_cast<uint32_t>(length));
    StoreU32LE(dst + 4, static_cast<uint32_t>(block));
    uint8_t* indices = dst + 8;
    uint8_t* data = indices + 2 * blocks;

    std::vector<uint32_t> rows;
    for (size_t b = 0; b < blocks; ++b) {
        const uint8_t* bytes = src + b * block;
        const size_t n = std::min(block, length - b * block);
        rows.resize(n);
        std::iota(rows.begin(), rows.end(), 0u);
        // Each sort owns its block, so transforms may run side by side.
        std::stable_sort(rows.begin(), rows.end(), [bytes, n](uint32_t a, uint32_t c) {
            for (size_t k = 0; k < n; ++k) {
                const uint8_t x = bytes[(a + k) % n];
                const uint8_t y = bytes[(c + k) % n];
                if (x != y)
                    return x < y;
            }
            return false;
        });
        uint16_t primary = 0;
        for (size_t row = 0; row < n; ++row) {
            data[row] = bytes[(rows[row] + n - 1) % n];
            if (rows[row] == 1 % n)
                primary = static_cast<uint16_t>(row);
        }
        StoreU16LE(indices + 2 * b, primary);
        data += n;
    }
    return length + 2 * blocks + 8;
}
