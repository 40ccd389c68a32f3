/*
 * Folds definitions into position-independent byte blobs, unfolds them in place and checks both
 * directions. The tests read a sample from XML or build a block by hand, fold it into a byte
 * vector, and copy that into a Blob, whose memory the unfold then rewrites. Offsets in the folded
 * bytes are read and altered through Word and SetWord. The refusal tests keep a second copy of the
 * damaged bytes, because a refused blob must come back unchanged. An unfolded record lives inside
 * its Blob, so it has to be released before the Blob is destroyed.
 */
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefFoldArena.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/tests/DefBlobBounds.h"
#include "JovTech/Core/LibJOV/defs/tests/DefFileFixture.h"

#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace filetest;
using deftest::BlobBounds;

// A loaded blob: 16-aligned memory of its own, as the asset loader gives it.
class Blob {
public:
    // Copies the bytes, so a test can unfold the blob and still compare with its own vector. An
    // empty input still allocates one byte.
    explicit Blob(const std::vector<uint8_t>& bytes) : mSize(bytes.size())
    {
        mData = jov_alloc(16, mSize ? mSize : 1, 14, "test blob", __FILE__, __LINE__);
        std::memcpy(mData, bytes.data(), mSize);
    }
    ~Blob() { jov_free(mData); }
    // The destructor frees mData, so a copy would free the same memory twice.
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;
    // The record is the first thing in the blob, so both start at the same address.
    Definition* Record() { return static_cast<Definition*>(mData); }
    size_t Size() const { return mSize; }

private:
    void* mData;
    size_t mSize;
};

// Copies through memcpy, so the offset need not be aligned. The caller must keep at + 8 within the
// vector; nothing is checked here.
uint64_t Word(const std::vector<uint8_t>& b, size_t at)
{
    uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

void SetWord(std::vector<uint8_t>& b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); }

// GoogleTest builds a new fixture for each test, so the types are registered afresh before the
// body and cleared after it. BlockAt needs no base added to its offset, because the slot it reads
// lies at byte 0: a stored 32 means byte 32.
class DefFold : public ::testing::Test {
protected:
    FileTypes types;

    // The caller owns the result and frees it with DefinitionDelete. EXPECT is used because ASSERT
    // works only in functions returning void, so after a failure the null pointer still reaches
    // the caller.
    Definition* ReadSample()
    {
        Definition* r = ConvertXmlTextToDefinition(kSampleXml, types.SampleType());
        EXPECT_NE(r, nullptr);
        return r;
    }

    std::vector<uint8_t> Fold(const Definition* r)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(DefFoldDefinition(r, types.AssetType(), bytes));
        return bytes;
    }

    // Byte offset of the block in a blob.
    static size_t BlockAt(const std::vector<uint8_t>& b) { return size_t(int32_t(uint32_t(Word(b, 0)))); }
};

TEST_F(DefFold, FoldWriteReadUnfoldGivesBackEqualValues)
{
    Definition* source = ReadSample();
    const std::vector<uint8_t> bytes = Fold(source);
    ASSERT_FALSE(bytes.empty());
    // The blob is padded to whole units of 16 bytes.
    EXPECT_EQ(bytes.size() % 16, 0u);
    // Fold mode must be off again once the fold has returned, or later work would run in it.
    EXPECT_FALSE(DefGetFoldMode());
    // The header: block offset, marker, flags with bit 1, asset type id.
    uint32_t marker, flags;
    std::memcpy(&marker, bytes.data() + offsetof(Definition, mFoldMarker), 4);
    std::memcpy(&flags, bytes.data() + offsetof(Definition, mFlags), 4);
    EXPECT_EQ(marker, 0xDEFFDEFFu);
    EXPECT_TRUE(flags & kDefinitionInBlob);
    // In the folded bytes the type slot holds the asset type id, since a type handle is an address
    // that means nothing in another run. Loading puts the handle back, which is checked below.
    EXPECT_EQ(Word(bytes, offsetof(Definition, mType)), types.AssetType());

    const std::string path = ::testing::TempDir() + "/deffiles_blob.bin";
    {
        // The inner scope closes the stream, so the bytes are flushed to the file before it is
        // opened for reading.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> loaded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(loaded, bytes);
    Blob blob(loaded);
    Definition* record = DefLoadAsset(nullptr, types.AssetType(), blob.Record(), blob.Size(), false);
    // The load works in place: the record it returns is the start of the blob, not a new
    // allocation.
    ASSERT_EQ(record, blob.Record());
    EXPECT_FALSE(DefinitionIsFolded(record));
    EXPECT_EQ(record->mType, types.SampleType());
    EXPECT_TRUE(record->mFlags & kDefinitionInBlob);
    std::string where;
    EXPECT_TRUE(BlocksEqual(record->mData, source->mData, types.SampleType(), &where)) << where;
    auto* s = static_cast<Sample*>(record->mData);
    EXPECT_EQ(s->mItems[1].mType, DefHandle(&types.big));  // resolved again through the registry
    // Has to come before the Blob goes out of scope, because the record lies in the Blob's memory.
    DefReleaseBlobDefinition(record);
    DefinitionDelete(source);
}

TEST_F(DefFold, DefaultTextsAreCopiedIntoTheBlobOnceAndNullsStayNull)
{
    // The definition is put together on the stack around a bare block, so the block is freed at
    // the end with DefinitionFreeBlock and not with DefinitionDelete.
    auto* block = static_cast<Sample*>(DefinitionNewBlock(types.SampleType(), false));
    block->mLabel = const_cast<char*>("shared default");  // the note's default text, not owned
    Definition source{};
    source.mData = block;
    source.mType = types.SampleType();
    const std::vector<uint8_t> bytes = Fold(&source);
    const size_t at = BlockAt(bytes);
    // A folded pointer is a signed 32-bit distance from its own slot: a slot at byte 100 holding
    // 24 refers to byte 124. A zero word is a null pointer, so it is passed on as 0 and not as the
    // slot's own position.
    const auto target = [&](size_t offset) {
        const uint64_t w = Word(bytes, at + offset);
        return w ? at + offset + size_t(int32_t(uint32_t(w))) : 0;
    };
    ASSERT_NE(target(offsetof(Sample, mLabel)), 0u);
    // Two slots at different places hold different distances, so sharing shows only once both are
    // turned into absolute positions.
    EXPECT_EQ(target(offsetof(Sample, mLabel)), target(offsetof(Sample, mNote)));
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + target(offsetof(Sample, mNote))), "shared default");
    EXPECT_EQ(Word(bytes, at + offsetof(Sample, mCounts)), 0u);
    Blob blob(bytes);
    ASSERT_TRUE(DefinitionUnfold(blob.Record(), blob.Size(), types.AssetType()));
    auto* s = static_cast<Sample*>(blob.Record()->mData);
    EXPECT_EQ(s->mLabel, s->mNote);
    EXPECT_EQ(s->mCounts, nullptr);
    EXPECT_EQ(s->mItems, nullptr);
    // The label points at a literal that the block does not own, so it is taken out before the
    // block and its texts are freed.
    block->mLabel = nullptr;
    DefinitionFreeBlock(block, types.SampleType(), true);
}

TEST_F(DefFold, ItemsOfUnregisteredTypesFoldToZeroAndUnfoldToNoType)
{
    // Built but deliberately not registered. It has to outlive the block, whose item refers to it
    // until the block is freed below.
    DEF_MAP loose = deftest::MakeType("DT_FT_LOOSE", "Loose", sizeof(Part), types.partFields);
    auto* block = static_cast<Sample*>(DefinitionNewBlock(types.SampleType(), false));
    // Entry 14 of the table is "items".
    DefinitionBlockArrayAddItem(block, &types.sampleFields[14], -1, DefHandle(&loose), nullptr);
    Definition source{block, 0, 0, types.SampleType()};
    const std::vector<uint8_t> bytes = Fold(&source);
    const size_t items = BlockAt(bytes) + offsetof(Sample, mItems);
    // The distance is counted from the items slot itself, so adding it to that slot's position
    // gives the first item.
    const size_t first = items + size_t(int32_t(uint32_t(Word(bytes, items))));
    EXPECT_EQ(Word(bytes, first + offsetof(DefBlockArrayItem, mType)), 0u);
    Blob blob(bytes);
    ASSERT_TRUE(DefinitionUnfold(blob.Record(), blob.Size(), types.AssetType()));
    auto* s = static_cast<Sample*>(blob.Record()->mData);
    // The item keeps its place in the array although its type is lost, so code that walks items
    // has to expect a type of 0.
    ASSERT_EQ(s->mItemCount, 1u);
    EXPECT_EQ(s->mItems[0].mType, 0u);
    DefinitionFreeBlock(block, types.SampleType(), true);
}

TEST_F(DefFold, UnfoldingARecordThatIsNotFoldedChangesNothing)
{
    Definition* source = ReadSample();
    // A plain copy of the record is enough here, since the test compares only its pointer and its
    // type.
    const Definition before = *source;
    EXPECT_FALSE(DefinitionUnfold(source, sizeof(Definition), types.AssetType()));
    EXPECT_EQ(source->mData, before.mData);
    EXPECT_EQ(source->mType, before.mType);
    DefinitionDelete(source);
}

// Every damaged blob is refused and left as it was.
TEST_F(DefFold, DamagedBlobsAreRefused)
{
    // The folded bytes stand on their own, so the source can go before the first blob is damaged.
    Definition* source = ReadSample();
    const std::vector<uint8_t> good = Fold(source);
    DefinitionDelete(source);
    const size_t block = BlockAt(good);
    const auto at = [&](size_t field) { return block + field; };
    // The cast through int32_t and uint32_t leaves the high half zero: -16 is stored as
    // 0xFFFFFFF0. Without it a negative distance would also set the high word, which is a separate
    // case below.
    const auto retarget = [&](std::vector<uint8_t>& b, size_t slot, int64_t byteOffset) { SetWord(b, slot, uint32_t(int32_t(byteOffset))); };
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        // 0 means the sample's own asset type; another value is passed to the unfold instead.
        uint32_t assetType;
    };
    const Damage cases[] = {
        {"block offset past the end", [&](auto& b) { retarget(b, 0, int64_t(b.size())); }, 0},
        {"block offset before the start", [&](auto& b) { retarget(b, 0, -16); }, 0},
        {"pointer bits in the high word", [&](auto& b) { SetWord(b, at(offsetof(Sample, mLabel)), Word(b, at(offsetof(Sample, mLabel))) | (1ull << 40)); }, 0},
        {"text running to the end", [&](auto& b) {
             // The distance ends at the last byte, and that byte is then made non-zero, so the
             // text has no terminator inside the blob.
             retarget(b, at(offsetof(Sample, mLabel)), int64_t(b.size() - 1 - at(offsetof(Sample, mLabel))));
             b.back() = 'x';
         }, 0},
        {"array longer than the blob", [&](auto& b) { uint32_t n = 0x10000000; std::memcpy(b.data() + at(offsetof(Sample, mCountsCount)), &n, 4); }, 0},
        {"misaligned array", [&](auto& b) { SetWord(b, at(offsetof(Sample, mCounts)), Word(b, at(offsetof(Sample, mCounts))) + 1); }, 0},
        {"two arrays over the same bytes", [&](auto& b) {
             // Turns the distance into an absolute position and back into one from the other slot.
             // With slots at 100 and 116 and a distance of 60, the data lies at 160 and the second
             // slot gets 44.
             const int64_t counts = int32_t(uint32_t(Word(b, at(offsetof(Sample, mCounts))))) + int64_t(at(offsetof(Sample, mCounts)));
             retarget(b, at(offsetof(Sample, mParts)), counts - int64_t(at(offsetof(Sample, mParts))));
         }, 0},
        {"item pointing back at its container", [&](auto& b) {
             // Finds the first item, then points its block at the block that holds the array,
             // which would make a walk over the items go round for ever.
             const size_t items = at(offsetof(Sample, mItems)) + size_t(int32_t(uint32_t(Word(b, at(offsetof(Sample, mItems))))));
             const size_t slot = items + offsetof(DefBlockArrayItem, mBlock);
             retarget(b, slot, int64_t(block) - int64_t(slot));
         }, 0},
        {"array count without elements", [&](auto& b) { SetWord(b, at(offsetof(Sample, mCounts)), 0); }, 0},
        {"block array count without items", [&](auto& b) { SetWord(b, at(offsetof(Sample, mItems)), 0); }, 0},
        {"another asset type", [](auto&) {}, 0x5555},
        {"marker only", [](auto& b) { b.resize(16); }, 0},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        // Taken after the damage, so the comparison below is with what the unfold was given and
        // not with the good blob.
        const std::vector<uint8_t> damaged = bytes;
        Blob blob(bytes);
        EXPECT_FALSE(DefinitionUnfold(blob.Record(), blob.Size(), d.assetType ? d.assetType : types.AssetType())) << d.what;
        EXPECT_EQ(std::memcmp(blob.Record(), damaged.data(), damaged.size()), 0) << d.what;
    }
}

// Any single word overwritten with hostile values: refused and left as it
// was, or unfolded into a definition whose every reference stays inside the
// blob (the sanitizer build also checks the unfold's own reads).
TEST_F(DefFold, OverwrittenWordsNeverLeadOutsideTheBlob)
{
    Definition* source = ReadSample();
    const std::vector<uint8_t> good = Fold(source);
    DefinitionDelete(source);
    {
        // Shows that the bounds check passes on good data, so a failure further down comes from
        // the overwritten word.
        Blob blob(good);  // the walk itself accepts the untouched blob
        ASSERT_TRUE(DefinitionUnfold(blob.Record(), blob.Size(), types.AssetType()));
        EXPECT_TRUE(BlobBounds(blob.Record(), blob.Size()).HoldsBlock(blob.Record()->mData, types.SampleType()));
        DefReleaseBlobDefinition(blob.Record());
    }
    int unfolded = 0, refused = 0;
    for (size_t w = 0; w + 8 <= good.size(); w += 8) {
        // Read as 32-bit distances these are a huge step forward, -8 and a short step forward; the
        // last value also fills the high half of the word.
        for (const uint64_t value : {uint64_t(0x7FFFFFF0), uint64_t(0xFFFFFFF8), uint64_t(8), uint64_t(0xFFFFFFFFFFFFFFFF)}) {
            std::vector<uint8_t> bytes = good;
            SetWord(bytes, w, value);
            const std::vector<uint8_t> damaged = bytes;
            Blob blob(bytes);
            if (DefinitionUnfold(blob.Record(), blob.Size(), types.AssetType())) {
                ++unfolded;
                const BlobBounds bounds(blob.Record(), blob.Size());
                const void* block = blob.Record()->mData;
                // The block's own extent is checked first, because HoldsBlock reads its fields and
                // && stops before that when the block lies outside.
                EXPECT_TRUE(bounds.Holds(block, DefTypeSize(types.SampleType())) &&
                            bounds.HoldsBlock(block, types.SampleType()))
                    << "word " << w << " = " << value;
                DefReleaseBlobDefinition(blob.Record());
            } else {
                ++refused;
                EXPECT_EQ(std::memcmp(blob.Record(), damaged.data(), damaged.size()), 0) << "word " << w << " = " << value;
            }
        }
    }
    // Both outcomes have to occur, or one branch of the loop would have checked nothing.
    EXPECT_GT(unfolded, 0);  // words that only hold values
    EXPECT_GT(refused, 0);
}

// Mutated blobs, each in a block of exactly its length (16-aligned, as the
// loader's are): refused untouched, or unfolded with every reference inside.
TEST_F(DefFold, MutatedBlobsAreRefusedUntouchedOrUnfoldInsideThemselves)
{
    Definition* source = ReadSample();
    const std::vector<uint8_t> good = Fold(source);
    DefinitionDelete(source);
    int unfolded = 0, refused = 0;
    Mutate::Mutator(good).ForEach(4000, [&](const Mutate::Copy& c) {
        // The unfold works on this copy, while c keeps the mutated bytes for the comparison after
        // a refusal.
        Mutate::Copy copy = Mutate::Exact(std::span(c.data(), c.size()), c.what());
        if (copy.size() < sizeof(Definition)) {
            ++refused;  // too short to hold its record: the loader never calls the unfold
            return;
        }
        auto* record = reinterpret_cast<Definition*>(copy.data());
        if (DefinitionUnfold(record, copy.size(), types.AssetType())) {
            ++unfolded;
            const BlobBounds bounds(copy.data(), copy.size());
            // A definition without a block folds to offset 0 and is one.
            EXPECT_TRUE(!record->mData || (bounds.Holds(record->mData, DefTypeSize(types.SampleType())) &&
                                              bounds.HoldsBlock(record->mData, types.SampleType())))
                << c.what();
            DefReleaseBlobDefinition(record);
        } else {
            ++refused;
            EXPECT_EQ(std::memcmp(copy.data(), c.data(), c.size()), 0) << c.what();
        }
    });
    EXPECT_GT(unfolded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(DefFold, BlobsUnfoldOnSeveralThreadsAtOnce)
{
    Definition* source = ReadSample();
    const std::vector<uint8_t> bytes = Fold(source);
    // Blob cannot be copied or moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<Blob>> blobs;
    for (int i = 0; i < 4; ++i)
        blobs.push_back(std::make_unique<Blob>(bytes));
    // A plain array gives each thread a bool of its own to write. In a std::vector<bool>
    // neighbouring elements share storage, and the writes would race.
    bool unfolded[4] = {};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing i. The rest is captured by
    // reference and stays alive until the joins.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { unfolded[i] = DefinitionUnfold(blobs[size_t(i)]->Record(), bytes.size(), types.AssetType()); });
    // The joins make the results visible to this thread, so they come before any of them is read.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(unfolded[i]) << i;
        std::string where;
        EXPECT_TRUE(BlocksEqual(blobs[size_t(i)]->Record()->mData, source->mData, types.SampleType(), &where)) << where;
        DefReleaseBlobDefinition(blobs[size_t(i)]->Record());
    }
    DefinitionDelete(source);
}

TEST_F(DefFold, ADefinitionLargerThanTheArenaIsRefused)
{
    auto* block = static_cast<Sample*>(DefinitionNewBlock(types.SampleType(), false));
    // Entry 11 is "counts", whose elements take 4 bytes. An arena of 1024 bytes would get 256 of
    // them, 1024 bytes in all, leaving no room for the record and the block.
    DefinitionVariableArrayInitToSize(block, &types.sampleFields[11], int(kDefFoldArenaSize / 4));
    Definition source{block, 0, 0, types.SampleType()};
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(DefFoldDefinition(&source, types.AssetType(), bytes));
    // A failed fold hands out no partial bytes and switches fold mode off just as a successful one
    // does.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(DefGetFoldMode());
    DefinitionFreeBlock(block, types.SampleType(), true);
}

} // namespace
