/*
 * Checks the compressed presentation format from both ends: sources are packed, filed in the
 * catalog under an asset name and read back through the input stream or the deserializer. The
 * stored form is eight header bytes, a tag and the expanded length, and then runs. A run's head
 * byte holds a count in its low seven bits; its top bit tells zero-topped words, stored as one
 * byte each, from literal bytes. Loops that reuse an asset name call TearDown and SetUp between
 * rounds, so each round files its own bytes.
 */
#include "JovTech/System/UI/tests/UITestSupport.h"

#include "ui_runtime/kernel/Kernel.h"

#include <numeric>

using namespace UITest;
using Morvek::CMorvekAssetInputStream;
using Morvek::KivraManager;
using Bytes = std::vector<uint8_t>;

namespace {

// Only the low byte of each four-byte word is set, running from 1 to 250 and then from 1 again. It
// is never zero, and each word packs into one stored byte. Words(2) gives 1 0 0 0 2 0 0 0.
Bytes Words(size_t count)   // zero-topped words 1, 2, 3 ...
{
    Bytes b;
    for (size_t i = 0; i < count; ++i)
        b.insert(b.end(), {uint8_t(i % 250 + 1), 0, 0, 0});
    return b;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The length follows the tag low byte first: 300 is stored as 0x2C, 0x01, 0, 0.
Bytes CompressedHeader(uint32_t n) { return {'a', 'C', 'm', 'p', uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}; }

Bytes ReadAll(CMorvekAssetInputStream& stream, size_t limit)
{
    // Asks for 16 bytes more than the limit, so a stream that yields too much shows up as a longer
    // result. The buffer is then cut to the count Read returned.
    Bytes out(limit + 16);
    out.resize(stream.Read(out.data(), uint32_t(out.size())));
    return out;
}

using AssetStream = CatalogFixture;

} // namespace

// Each source compresses to the expected form (when one is given) and reads
// back through the stream byte for byte, Tell counting expanded bytes.
TEST_F(AssetStream, CompressedSourcesReadBackByteForByte)
{
    // The count wraps after 255, so the 256th byte would be 0; it becomes 7. The 300 bytes then
    // hold no zero-topped word and need more than one literal run, as a run counts 127 at most.
    Bytes noZeros(300);
    std::iota(noZeros.begin(), noZeros.end(), uint8_t(1));
    for (uint8_t& b : noZeros)
        b = b ? b : 7;
    // 0xFF is the word flag 0x80 with the full count of 127; the low byte of each word follows.
    Bytes words127 = Concat({uint8_t(0xFF)}, Bytes(127));
    for (int i = 0; i < 127; ++i)
        words127[1 + i] = uint8_t(i % 250 + 1);
    // In the stored forms 0x82 heads two words and 0x03 heads three literal bytes. 128 words
    // overflow the first run, so a second one follows: 0x81, then 128 as the low byte of the last
    // word. Bytes before a word, or a tail too short to make one, go into a literal run.
    const struct Case {
        const char* what;
        Bytes source;
        Bytes stored;   // after the 8-byte header; empty: not compared
    } cases[] = {
        {"two words", {1, 0, 0, 0, 2, 0, 0, 0}, {0x82, 0x01, 0x02}},
        {"127 words, one run", Words(127), Bytes(words127.begin(), words127.end())},
        {"128 words, two runs", Words(128), Concat(words127, {0x81, 128})},
        {"one-byte tail", Concat(Words(1), {9}), {0x81, 0x01, 0x01, 0x09}},
        {"two-byte tail", Concat(Words(1), {9, 8}), {0x81, 0x01, 0x02, 0x09, 0x08}},
        {"three-byte tail", Concat(Words(1), {9, 8, 0}), {0x81, 0x01, 0x03, 0x09, 0x08, 0x00}},
        {"three bytes alone", {1, 2, 3}, {0x03, 0x01, 0x02, 0x03}},
        {"a word at an odd offset", {5, 1, 0, 0, 0}, {0x01, 0x05, 0x81, 0x01}},
        {"no zeros", noZeros, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes stored = Compress(c.source);
        ASSERT_GE(stored.size(), 8u);
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 8), CompressedHeader(uint32_t(c.source.size())));
        if (!c.stored.empty()) {
            EXPECT_EQ(Bytes(stored.begin() + 8, stored.end()), c.stored);
        }
        EXPECT_LE(stored.size(), Morvek::CompressedPresentationBound(c.source.size()));
        File("ui/a.xni", stored);
        CMorvekAssetInputStream stream("ui/a.xni");
        ASSERT_NE(stream.GetItem(), nullptr);
        // Reading in two parts can stop the stream inside a run. The 127 words expand to 508
        // bytes, so the first read ends after 254, two bytes into the 64th word, and the second
        // must carry on from there.
        const size_t half = c.source.size() / 2;
        Bytes first(half);
        EXPECT_EQ(stream.Read(first.data(), uint32_t(half)), half);
        EXPECT_EQ(stream.Tell(), int32_t(half));
        EXPECT_EQ(Concat(first, ReadAll(stream, c.source.size())), c.source);
        EXPECT_EQ(stream.Tell(), int32_t(c.source.size()));
        EXPECT_FALSE(stream.HasFailed());
        // The stream object lives to the end of the round, past TearDown and SetUp, so it has to
        // give up its asset here.
        stream.Close();
        TearDown();
        SetUp();
    }
}

TEST_F(AssetStream, EmptyAndPlainAssetsAndTheDestinationsCapacity)
{
    // An empty source is the header alone, and opening it fails (nothing to read).
    EXPECT_EQ(Compress({}), CompressedHeader(0));
    File("ui/empty.xni", Compress({}));
    EXPECT_EQ(CMorvekAssetInputStream("ui/empty.xni").GetItem(), nullptr);
    EXPECT_EQ(AssetCatalog::FindItem(AssetCatalog::AssetNameCrc("ui/empty.xni", false), Morvek::kKivraSceneAssetType)
                  ->mLockCount.load(),
              0);   // the failed open let its lock go

    // Data without the tag is read as it is; so are 3 bytes, too short for a tag.
    for (const Bytes& plain : {Bytes{1, 0, 0, 0, 2, 0, 0, 0, 'x'}, Bytes{'a', 'C', 'm'}}) {
        File("ui/plain.xni", plain);
        CMorvekAssetInputStream stream("ui/plain.xni");
        EXPECT_EQ(ReadAll(stream, plain.size()), plain);
        EXPECT_EQ(stream.Tell(), int32_t(plain.size()));
        stream.Close();
        TearDown();
        SetUp();
    }

    // The worst case needs 8 + n + ceil(n / 127) bytes; one fewer is refused and nothing is written.
    const Bytes source(254, 0x11);
    // 254 bytes of 0x11 hold no zero-topped word and fill two literal runs of 127. With two head
    // bytes and the 8-byte header that makes 264, so the buffer has no byte to spare.
    Bytes out(8 + 254 + 2, 0xEE);
    // Starting from 99 shows that a refused call sets the length to 0 itself.
    uint32_t length = 99;
    EXPECT_FALSE(KivraManager::CompressPresentation(source.data(), out.data(), 254, uint32_t(out.size() - 1), &length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_TRUE(KivraManager::CompressPresentation(source.data(), out.data(), 254, uint32_t(out.size()), &length));
    EXPECT_EQ(length, out.size());
}

TEST_F(AssetStream, SeekRewindsAndSkipsToTheTargetClampedToTheLength)
{
    const Bytes source = Concat(Words(10), {1, 2, 3, 4, 5});
    File("ui/s.xni", Compress(source));
    CMorvekAssetInputStream stream("ui/s.xni");
    // Reading to the end first makes the seek to 21 a backward one. Each case reads to the end
    // again, so the next seek starts from there too.
    ReadAll(stream, source.size());
    // The source is 45 bytes long. Origin 1 counts from the start and origin 3 back from the end:
    // 21 lands inside the sixth word, 1000 is clamped to 45, 5 from the end is 40, and -4 is
    // clamped to 0.
    const struct Case {
        int32_t origin, offset, target;
    } cases[] = {
        {1, 21, 21}, {1, 0, 0}, {1, 1000, int32_t(source.size())}, {3, 5, int32_t(source.size()) - 5}, {1, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(stream.Seek(c.origin, c.offset), c.target);
        EXPECT_EQ(stream.Tell(), c.target);
        EXPECT_EQ(ReadAll(stream, source.size()), Bytes(source.begin() + c.target, source.end()));
    }
}

// The header a game presentation must carry, checked before the runtime reads on.
TEST_F(AssetStream, TheReaderTakesOnlyItsOwnHeaderAndNamesAMissingAsset)
{
    Kivra::CKernel kernel;
    // An import counts as read only when Import succeeds and the presentation has a root element.
    // The root is looked at before the presentation is destroyed, and the error text is copied out
    // while the reader still exists.
    const auto import = [&](const char* name, std::string* error = nullptr) {
        Morvek::MorvekBGFDeserializer reader(&kernel);
        Kivra::CPresentation* p = kernel.CreatePresentation(name);
        const bool read = reader.Import(name, p);
        if (error)
            *error = reader.GetErrorString();
        const bool hasRoot = p->GetRootElement() && *p->GetRootElement() != Kivra::kNoElement;
        kernel.DestroyPresentation(p);
        return read && hasRoot;
    };
    const Bytes good = BgfWrite::Write(TestPresentation());
    const struct Case {
        const char* what;
        size_t offset;   // a byte to change, or 0
        uint8_t value;
        bool read;
    } cases[] = {
        {"KivraBGF v1, header size 28", 0, 0, true},
        {"header size 27", 4, 27, false},
        {"wrong tag", 8, 'Q', false},
        {"version 2", 16, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        // Offset 0 stands for no change, so the first byte of the file cannot be a case of its
        // own.
        if (c.offset)
            bytes[c.offset] = c.value;
        File("ui/plain.xni", bytes);
        // The packed copy carries the same changed byte, so the header check has to give the same
        // answer on expanded bytes.
        File("ui/packed.xni", Compress(bytes));
        std::string error;
        EXPECT_EQ(import("ui/plain.xni", &error), c.read);
        EXPECT_EQ(error, "");   // a refused header says nothing
        EXPECT_EQ(import("ui/packed.xni"), c.read);
        TearDown();
        SetUp();
    }
    std::string error;
    EXPECT_FALSE(import("ui/nothere.xni", &error));
    EXPECT_EQ(error, "Failed to open ui/nothere.xni");
}

// Damaged stored data: each import fails and no read leaves the stored
// bytes (the blocks are exactly as long as the data, for the sanitizers).
TEST_F(AssetStream, DamagedAssetsFailWithoutReadingPastTheirBytes)
{
    const Bytes presentation = BgfWrite::Write(TestPresentation());
    const Bytes packed = Compress(presentation);
    Bytes longer = packed;
    // Only the two low bytes of the length are rewritten and the upper two stay as packed, so the
    // sum must stay below 65536.
    longer[4] = uint8_t(presentation.size() + 64);   // an expanded length the runs cannot fill
    longer[5] = uint8_t((presentation.size() + 64) >> 8);
    // Appends a head byte that promises 127 literals or words with nothing after it. The stored
    // length grows by one as well, so that the decoder still wants a byte when it reaches that
    // head.
    const auto withLastByte = [&](uint8_t header) {
        Bytes b = packed;
        b.push_back(header);
        const uint32_t n = uint32_t(presentation.size() + 1);
        for (int i = 0; i < 4; ++i)
            b[4 + i] = uint8_t(n >> (8 * i));
        return b;
    };
    // The 40000-character string makes the file longer than one window of 32768 bytes.
    const Bytes streamed = BgfWrite::Write(TestPresentation(-1, std::string(40000, 'x').c_str()));
    const struct Case {
        const char* what;
        Bytes stored;
        uint32_t flags;
    } cases[] = {
        {"truncated compressed data", Bytes(packed.begin(), packed.end() - 5), 0},
        {"an expanded length larger than the runs", longer, 0},
        {"a literal count at the last byte", withLastByte(0x7F), 0},
        {"a word count at the last byte", withLastByte(0xFF), 0},
        {"a tag without its length", Bytes{'a', 'C', 'm', 'p', 1}, 0},
        {"three bytes", Bytes{'K', 'i', 'v'}, 0},
        {"an empty run", Concat(CompressedHeader(4), {0x80, 0x01}), 0},
    };
    Kivra::CKernel kernel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        File("ui/bad.xni", c.stored, c.flags);
        Morvek::MorvekBGFDeserializer reader(&kernel);
        Kivra::CPresentation* p = kernel.CreatePresentation("bad");
        EXPECT_FALSE(reader.Import("ui/bad.xni", p));
        kernel.DestroyPresentation(p);
        CMorvekAssetInputStream stream("ui/bad.xni");
        // A damaged asset may be refused on opening, which leaves no item to read. One that does
        // open is asked for more than 64 KB, and the stored bytes its decoder has consumed must
        // not exceed the stored size.
        if (stream.GetItem()) {
            ReadAll(stream, 1 << 16);
            EXPECT_LE(stream.GetSeekPtr().decoder.consumed, int32_t(c.stored.size()));
        }
        stream.Close();
        TearDown();
        SetUp();
    }

    // A streamed asset reads its first 32 KB window; the catalog has no
    // further window, so the read ends there instead of going through null.
    File("ui/streamed.xni", streamed, kAssetItemReadHeadOnly);
    CMorvekAssetInputStream stream("ui/streamed.xni");
    EXPECT_EQ(stream.GetSeekPtr().windowSize, 0x8000);
    EXPECT_EQ(ReadAll(stream, streamed.size()), Bytes(streamed.begin(), streamed.begin() + 0x8000));
    EXPECT_TRUE(stream.HasFailed());
    stream.Close();
    for (const char* name : {"ui/streamed.xni", "ui/streamed2.xni"}) {
        if (name[10] == '2')
            File(name, Compress(streamed), kAssetItemReadHeadOnly);
        Kivra::CPresentation* p = kernel.CreatePresentation("streamed");
        Morvek::MorvekBGFDeserializer reader(&kernel);
        EXPECT_FALSE(reader.Import(name, p)) << name;
        kernel.DestroyPresentation(p);
    }
}
