// Shader flag words and the choice of a variation from a pack's lists.
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using Morvek::PixelShaderVariation;
using Morvek::PixelShaderVariationPack;
using Morvek::VertexShaderVariation;
using Morvek::VertexShaderVariationPack;

// Checks how flag text turns into a flag word and how a pack picks the variation for a word it is
// asked for. SetFlags edits fields in place over a starting word, which is why this helper takes
// one. For pixels the pack looks for equal other bits with the nearest count, then for the base
// word; for vertices it tries the wanted word, a reduced word and then word 1. The packs do not
// delete their variations, so the tests keep ownership.
uint32_t Flags(const char* text, uint32_t start = 0)
{
    ShaderFlags f(start);
    f.SetFlags(text);
    return f.bits;
}

TEST(ShaderFlags, TextSetsTheFieldsOfItsLetters)
{
    struct Row {
        const char* text;
        uint32_t start, expected;
    } rows[] = {
        {"U1L2S3", 0, 0x1A01}, {"Q7", 0, 0}, {"Q7", 0x40, 0x40}, {"L1", 0, 4 << 6}, {"L3", 0, 1 << 6},
        {"L9", 0x3C0, 0},      {"I9", 0, 9 << 6}, {"O3", 0, 0xC0000}, {"B1h1", 0, 0x300000},
        {"S7", 0, 3 << 11},    {"u1", 0, 1}, {"U", 1, 0}, {"T1U", 1, 0x20}, {"A1C1M1", 0, 0xE000},
    };
    // U1L2S3 is 1 for U, 0x200 for L2 and 3 << 11 for S3, together 0x1A01. The unknown letter Q
    // leaves the start word alone, while a letter without a number, or L9, clears its field.
    for (const Row& row : rows)
        EXPECT_EQ(Flags(row.text, row.start), row.expected) << row.text;
    const ShaderFlags f(0xFFFFFFFF);
    EXPECT_EQ(f.vsmask(), 0x1C003Eu);
    EXPECT_EQ(f.psmask(), 0x2FFFE0u);
    // Both results have bit 0 set though the inputs do not: 0x26 loses 0x20 and gains 1, and 0
    // becomes 1.
    EXPECT_EQ(ShaderFlags(0x26).uvsmask(), 0x7u);
    EXPECT_EQ(ShaderFlags(0).upsmask(), 1u);
}

struct PixelList {
    explicit PixelList(std::initializer_list<uint32_t> flags)
    {
        for (const uint32_t f : flags) {
            auto* v = new PixelShaderVariation();
            v->flags.bits = f;
            EXPECT_TRUE(pack.AddVariation(f, v));
        }
    }
    ~PixelList()
    {
        for (auto* v : pack.variations)
            delete v;
    }
    PixelShaderVariationPack pack;
};

TEST(ShaderVariationPack, APixelRequestTakesTheNearestCountAboveThenBelow)
{
    const uint32_t other = 0x20; // 'T', the same in every variation
    auto count = [other](uint32_t c) { return other | c << 6; };
    struct Row {
        std::initializer_list<uint32_t> counts;
        uint32_t wanted, expectedCount;
    } rows[] = {
        {{0, 2, 4}, 3, 4}, {{0, 2}, 3, 2}, {{0, 5, 7, 6}, 1, 5}, {{0, 1, 2}, 5, 2}, {{2, 1}, 7, 2},
    };
    for (const Row& row : rows) {
        std::vector<uint32_t> flags;
        for (const uint32_t c : row.counts)
            flags.push_back(count(c));
        PixelList list({});
        for (const uint32_t f : flags) {
            auto* v = new PixelShaderVariation();
            v->flags.bits = f;
            list.pack.AddVariation(f, v);
        }
        // Counts 0, 5, 7, 6 asked for 1 give 5, the nearest above whatever the list order; 0 and 2
        // asked for 3 give 2, as nothing lies above.
        const PixelShaderVariation* got = list.pack.RequestPixelVariation(count(row.wanted), 1, "x", false);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(ShaderFlags::CountField(got->flags.bits), row.expectedCount) << row.wanted;
    }
    // Only count 0 with the other bits equal: the base variation, else nothing.
    PixelList onlyZero({count(0), 1});
    EXPECT_EQ(onlyZero.pack.RequestPixelVariation(count(3), 1, "x", false)->flags.bits, 1u);
    PixelList unrelated({0x800, 0x1000});
    EXPECT_EQ(unrelated.pack.RequestPixelVariation(count(3), 1, "x", false), nullptr);
    PixelList single({0x800});
    // The lone variation is handed out even for a word that shares no bit with it.
    EXPECT_EQ(single.pack.RequestPixelVariation(0x12345, 1, "x", false)->flags.bits, 0x800u);
    // 0x800 is taken, so the duplicate is refused.
    EXPECT_FALSE(single.pack.AddVariation(0x800, nullptr));
    EXPECT_TRUE(single.pack.HasFeatures(0x801));
    EXPECT_FALSE(single.pack.HasFeatures(0x1));
}

TEST(ShaderVariationPack, AVertexRequestFallsBackToTheReducedChoiceThenTheBase)
{
    VertexShaderVariationPack pack;
    VertexShaderVariation three, one;
    three.flags.bits = 0x3;
    one.flags.bits = 0x1;
    pack.AddVariation(0x3, &three);
    pack.AddVariation(0x1, &one);
    EXPECT_EQ(pack.RequestVertexVariation(0x22, 0x3, "n"), &three);
    EXPECT_EQ(pack.RequestVertexVariation(0x3, 0x9, "n"), &three);
    EXPECT_EQ(pack.RequestVertexVariation(0x22, 0x9, "n"), &one);
    VertexShaderVariationPack empty;
    EXPECT_EQ(empty.RequestVertexVariation(0x1, 0x1, "n"), nullptr);
}

} // namespace
