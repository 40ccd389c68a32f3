// The override block: presence flags, bank bounds, the text slots and copies.
#include "game/behaviours/BehaviorData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Block = BehaviorData::ParameterOverrideData;

// Fills index i of every bank (and the multiplier) with values derived from i.
void FillAll(Block& b, int i, MorvekPhysicsEntity_Base* entity, float* live)
{
    // The values depend on i so that a read from the wrong index shows. For i = 5 the vector is
    // (6, 7, 8), A is 2.5, C is -35, the flag is false (odd index) and B is 0xABC05.
    b.SetVector(i, 1.0f + i, 2.0f + i, 3.0f + i);
    b.SetParamA(i, 0.5f * i);
    b.SetParamC(i, -7 * i);
    b.SetFlagParam(i, i % 2 == 0);
    b.SetParamB(i, 0xABC00u + uint32_t(i));
    // The pointer banks hand back the address they were given, so the tests compare addresses and
    // read nothing through them. The names are not filled here; a test that needs them sets them
    // itself.
    b.SetPointerC(i, entity);
    b.SetPointerB(i, live);
    b.SetPointer(i, live);
    b.SetScale(2.5f);
}

TEST(ParameterOverrideData, ClearLowersEveryFlagAndKeepsTheValuesBehindThem)
{
    float live[3] = {1, 2, 3};
    // A made-up address: it serves as a recognisable value and must not be dereferenced.
    auto* entity = reinterpret_cast<MorvekPhysicsEntity_Base*>(uintptr_t(0x1000));
    Block b;
    for (int i = 0; i < Block::kBankSize; ++i)
        FillAll(b, i, entity, live);
    b.SetName(0, "first");
    b.SetName(1, "second");

    // Taken before Clear, because afterwards the getters refuse and the values behind the flags
    // can be seen only as raw bytes.
    unsigned char before[sizeof(Block)];
    std::memcpy(before, &b, sizeof b);
    b.Clear();

    // The starting values differ from what FillAll stored, so a getter that wrote before refusing
    // would show. The flag starts true because the last index, 23, is odd and holds false.
    float v[3] = {-1, -1, -1}, f = -1.0f, scale = -1.0f;
    int32_t n = -1;
    bool flag = true;
    uint32_t crc = 1;
    const char* text = "untouched";
    MorvekPhysicsEntity_Base* e = nullptr;
    float* p = nullptr;
    bool* pb = nullptr;
    int32_t* pi = nullptr;
    for (int i = 0; i < Block::kBankSize; ++i) {
        SCOPED_TRACE(i);
        // SetVector raises one presence for the whole vector, so the three component getters below
        // must refuse together with this one.
        EXPECT_FALSE(b.GetVector(i, v));
        EXPECT_FALSE(b.GetVectorX(i, f));
        EXPECT_FALSE(b.GetVectorY(i, f));
        EXPECT_FALSE(b.GetVectorZ(i, f));
        EXPECT_FALSE(b.GetParamA(i, f));
        EXPECT_FALSE(b.GetParamC(i, n));
        EXPECT_FALSE(b.GetFlagParam(i, flag));
        EXPECT_FALSE(b.GetParamB(i, crc));
        EXPECT_FALSE(b.GetPointerC(i, e));
        EXPECT_FALSE(b.GetPointerB(i, p));
        EXPECT_FALSE(b.GetPointer(i, p));
        EXPECT_FALSE(b.GetDynamicBoolPointer(i, pb));
        EXPECT_FALSE(b.GetDynamicIntPointer(i, pi));
    }
    EXPECT_FALSE(b.GetName(0, text));
    EXPECT_FALSE(b.GetName(1, text));
    EXPECT_FALSE(b.GetScale(scale));
    // A refused getter leaves its output alone.
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(flag);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(scale, -1.0f);

    // Only the flags that were up changed (nothing sets the dynamic bool and int
    // banks): the values are where they were.
    size_t changed = 0;
    const auto* after = reinterpret_cast<const unsigned char*>(&b);
    for (size_t k = 0; k < sizeof b; ++k)
        changed += after[k] != before[k];
    // One byte changes per lowered flag: the 8 banks FillAll sets, the name slots and the scale.
    // With 24 indices and 2 names that is 8 * 24 + 2 + 1 = 195. A Clear that also zeroed values
    // would change more bytes and fail here.
    EXPECT_EQ(changed, size_t(8 * Block::kBankSize + Block::kNameCount + 1));
}

TEST(ParameterOverrideData, EachBankAnswersWhatWasSetAtItsIndexOnly)
{
    float live[3] = {4, 5, 6};
    auto* entity = reinterpret_cast<MorvekPhysicsEntity_Base*>(uintptr_t(0x2000));
    Block b;
    // Index 5 alone is filled; the other indices stay absent.
    FillAll(b, 5, entity, live);

    float y = 0.0f, x = 0.0f, z = 0.0f, v[3] = {};
    EXPECT_TRUE(b.GetVectorY(5, y));
    EXPECT_EQ(y, 7.0f);
    EXPECT_TRUE(b.GetVectorX(5, x));
    EXPECT_TRUE(b.GetVectorZ(5, z));
    EXPECT_EQ(x, 6.0f);
    EXPECT_EQ(z, 8.0f);
    ASSERT_TRUE(b.GetVector(5, v));
    EXPECT_EQ(v[2], 8.0f);
    EXPECT_FALSE(b.GetVectorY(4, y));

    float f = 0.0f, scale = 0.0f;
    int32_t n = 0;
    // Starts true so that the false read below must come from the block. The return value tells
    // presence and the output carries the value, so a stored false still answers true.
    bool flag = true;
    uint32_t crc = 0;
    MorvekPhysicsEntity_Base* e = nullptr;
    float *pf = nullptr, *pv = nullptr;
    EXPECT_TRUE(b.GetParamA(5, f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(b.GetParamC(5, n));
    EXPECT_EQ(n, -35);
    EXPECT_TRUE(b.GetFlagParam(5, flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(b.GetParamB(5, crc));
    EXPECT_EQ(crc, 0xABC05u);
    EXPECT_TRUE(b.GetPointerC(5, e));
    EXPECT_EQ(e, entity);
    EXPECT_TRUE(b.GetPointerB(5, pf));
    EXPECT_TRUE(b.GetPointer(5, pv));
    EXPECT_EQ(pf, live);
    EXPECT_EQ(pv, live);
    EXPECT_TRUE(b.GetScale(scale));
    EXPECT_EQ(scale, 2.5f);
    // The direct neighbours 4 and 6 catch an index off by one, and 0 and 23 are the two ends of
    // the bank.
    for (int other : {0, 4, 6, 23}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(b.GetParamA(other, f));
        EXPECT_FALSE(b.GetParamC(other, n));
        EXPECT_FALSE(b.GetParamB(other, crc));
        EXPECT_FALSE(b.GetPointerC(other, e));
    }
}

TEST(ParameterOverrideData, IndicesOutsideTheirBankAreRefused)
{
    Block b;
    float f = 0.0f, v[3] = {};
    int32_t n = 0;
    bool flag = false;
    uint32_t crc = 0;
    const char* text = nullptr;
    MorvekPhysicsEntity_Base* e = nullptr;
    float* p = nullptr;
    // The indices are signed, so both sides need a bound: -1 and 24 are the first ones outside 0
    // to 23, and the large values lie far beyond. Setters and getters both report the refusal by
    // returning false.
    for (int i : {-1, 24, 1000, -1000}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(b.SetVector(i, 1, 2, 3));
        EXPECT_FALSE(b.GetVector(i, v));
        EXPECT_FALSE(b.GetVectorY(i, f));
        EXPECT_FALSE(b.SetParamA(i, 1.0f));
        EXPECT_FALSE(b.GetParamA(i, f));
        EXPECT_FALSE(b.SetParamC(i, 1));
        EXPECT_FALSE(b.GetParamC(i, n));
        EXPECT_FALSE(b.SetFlagParam(i, true));
        EXPECT_FALSE(b.GetFlagParam(i, flag));
        EXPECT_FALSE(b.SetParamB(i, 1u));
        EXPECT_FALSE(b.GetParamB(i, crc));
        EXPECT_FALSE(b.SetPointerC(i, nullptr));
        EXPECT_FALSE(b.GetPointerC(i, e));
        EXPECT_FALSE(b.SetPointerB(i, &f));
        EXPECT_FALSE(b.GetPointerB(i, p));
        EXPECT_FALSE(b.SetPointer(i, v));
        EXPECT_FALSE(b.GetPointer(i, p));
    }
    // Names have a bound of their own: there are two slots, so 2 is refused here although it is a
    // valid index in the banks.
    for (int i : {-1, 2, 24}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(b.SetName(i, "x"));
        EXPECT_FALSE(b.GetName(i, text));
    }
    // The edges of the banks are in.
    EXPECT_TRUE(b.SetParamA(0, 1.0f));
    EXPECT_TRUE(b.SetParamA(23, 1.0f));
    EXPECT_TRUE(b.SetName(1, "x"));
}

TEST(ParameterOverrideData, NamesPointIntoTheBlockAndKeepAtMost63Characters)
{
    Block b;
    ASSERT_TRUE(b.SetName(1, "all"));
    const char* shown = nullptr;
    ASSERT_TRUE(b.GetName(1, shown));
    EXPECT_STREQ(shown, "all");
    // The returned pointer must lie between the start and the end of the block, which means the
    // text is stored inline. It is therefore good only while the block lives, and a caller who
    // needs the old text after another SetName on that slot must copy it.
    EXPECT_GE(reinterpret_cast<const char*>(shown), reinterpret_cast<const char*>(&b));
    EXPECT_LT(reinterpret_cast<const char*>(shown), reinterpret_cast<const char*>(&b) + sizeof b);
    b.SetName(1, "spine");
    EXPECT_STREQ(shown, "spine");  // the pointer shows the later text

    struct Case {
        size_t length;
        size_t kept;
    };
    // Text that is too long is cut, not refused: 63 characters fit whole, 64 lose one, and 5000
    // still give 63 with SetName returning true. An empty text counts as a present name of length
    // 0.
    for (Case c : {Case{0, 0}, Case{63, 63}, Case{64, 63}, Case{5000, 63}}) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        ASSERT_TRUE(b.SetName(0, text.c_str()));
        const char* out = nullptr;
        ASSERT_TRUE(b.GetName(0, out));
        EXPECT_EQ(std::strlen(out), c.kept);
    }
    // Null is stored as a present, empty name. The slot still holds 63 characters from the last
    // case, so the old text has to go.
    ASSERT_TRUE(b.SetName(0, nullptr));
    const char* out = nullptr;
    ASSERT_TRUE(b.GetName(0, out));
    EXPECT_STREQ(out, "");
}

TEST(ParameterOverrideData, CopyFromKeepsEveryFlagAndValue)
{
    float live[3] = {7, 8, 9};
    auto* entity = reinterpret_cast<MorvekPhysicsEntity_Base*>(uintptr_t(0x3000));
    Block source;
    FillAll(source, 3, entity, live);
    source.SetFlagParam(3, false);  // present, with the value false
    source.SetName(0, "all");

    Block copy;
    // Index 9 is absent in the source, so it must be absent after the copy too: CopyFrom
    // overwrites presence as well and does not merge the two blocks.
    copy.SetParamA(9, 1.0f);  // what the copy held before is replaced
    copy.CopyFrom(source);
    bool flag = true;
    EXPECT_TRUE(copy.GetFlagParam(3, flag));
    EXPECT_FALSE(flag);
    float f = 0.0f, y = 0.0f, scale = 0.0f;
    EXPECT_FALSE(copy.GetParamA(9, f));
    EXPECT_TRUE(copy.GetParamA(3, f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(copy.GetVectorY(3, y));
    EXPECT_EQ(y, 5.0f);
    EXPECT_TRUE(copy.GetScale(scale));
    const char* text = nullptr;
    ASSERT_TRUE(copy.GetName(0, text));
    EXPECT_STREQ(text, "all");
    EXPECT_NE(text, nullptr);
    const char* sourceText = nullptr;
    source.GetName(0, sourceText);
    // Since the text lives inside the block, a later SetName on the source does not reach the
    // copy.
    EXPECT_NE(text, sourceText);  // the copy has its own text
    MorvekPhysicsEntity_Base* e = nullptr;
    EXPECT_TRUE(copy.GetPointerC(3, e));
    // Pointers are copied as addresses, so both blocks now refer to the same entity; CopyFrom does
    // not duplicate what they point to.
    EXPECT_EQ(e, entity);
}

// The animation layer holds blocks as BehaviorParams: a copy through that
// view keeps everything of a block of the glue's kind (also the banks the
// view does not show), and a block of another kind leaves the copy cleared.
TEST(ParameterOverrideData, ACopyThroughTheAnimationLayersViewKeepsOnlyTheGluesOwnKind)
{
    float live[3] = {7, 8, 9};
    Block source;
    FillAll(source, 3, nullptr, live);
    const BehaviorParams& view = source;
    // Of recovers the block from a base pointer, giving the same address back for the block's own
    // kind.
    EXPECT_EQ(Block::Of(&view), &source);
    Block copy;
    BehaviorParams& target = copy;
    // Both sides are base references here, so the call goes through the virtual CopyFrom, which
    // has to find out what kind of block stands behind the view.
    target.CopyFrom(view);
    float* pointer = nullptr;
    EXPECT_TRUE(copy.GetPointer(3, pointer));
    EXPECT_EQ(pointer, live);
    float scale = 0.0f;
    EXPECT_TRUE(copy.GetScale(scale));

    struct OtherKind : BehaviorParams {
        void Clear() override {}
        bool SetVector(int, float, float, float) override { return true; }
        bool GetVector(int, float*) const override { return true; }
        bool SetParamA(int, float) override { return true; }
        bool GetParamA(int, float& out) const override
        {
            // Answers as present at any index. A copy that asked the source's getters would take
            // over 1.0 at index 3, and the GetParamA check at the end would fail.
            out = 1.0f;
            return true;
        }
        bool SetParamC(int, int32_t) override { return true; }
        bool GetParamC(int, int32_t&) const override { return true; }
        bool SetFlagParam(int, bool) override { return true; }
        bool GetFlagParam(int, bool&) const override { return true; }
        bool SetName(int, const char*) override { return true; }
        bool GetName(int, const char*&) const override { return true; }
        bool SetParamB(int, uint32_t) override { return true; }
        bool GetParamB(int, uint32_t&) const override { return true; }
        void CopyFrom(BehaviorParams const&) override {}
    } other;
    EXPECT_EQ(Block::Of(&other), nullptr);
    // Null is accepted and gives null, the same answer as for a block of another kind.
    EXPECT_EQ(Block::Of(nullptr), nullptr);
    // The target still holds index 3 and the scale from the first copy, so the refusals below show
    // that it was really cleared and not just left as it was.
    target.CopyFrom(other);
    float f = 0.0f;
    EXPECT_FALSE(copy.GetParamA(3, f));
    EXPECT_FALSE(copy.GetPointer(3, pointer));
    EXPECT_FALSE(copy.GetScale(scale));
}

} // namespace
