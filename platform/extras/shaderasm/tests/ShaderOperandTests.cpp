// The operand stage: one operand's text to its parameter and address tokens.
#include "platform/extras/shaderasm/ShaderOperand.h"

#include <gtest/gtest.h>

namespace {

struct OperandRead {
    bool ok;
    std::vector<uint32_t> tokens;
    uint32_t notes;
    size_t position;
};

OperandRead ReadOperand(const char* text, uint32_t version, bool isDestination, uint32_t destinationBits = 0)
{
    QEL::AsmParser parser{{text, 0}, int((version >> 8) & 0xFF), version};
    OperandRead r;
    r.ok = QEL::ParseOperand(&parser, isDestination, &r.tokens, destinationBits, &r.notes);
    r.position = parser.cursor.position;
    return r;
}

constexpr uint32_t kVS11 = 0xFFFE0101, kVS20 = 0xFFFE0200, kPS13 = 0xFFFF0103, kPS20 = 0xFFFF0200;

TEST(ShaderOperand, OperandTextsEncodeAsTheirTokens)
{
    const struct {
        const char* text;
        uint32_t version;
        bool isDestination;
        std::vector<uint32_t> tokens;
    } cases[] = {
        // temporary 2, modifier 3 (bias and negate), swizzle x y y y
        {"-r2_bias.xy", kVS20, false, {0x83540002}},
        // constant 0 (the bracket's digits are not the number), relative, then
        // the address token of component y
        {"c[a0.y + 4]", kVS20, false, {0xA0E42000, 0xB0550000}},
        {"c[a0.x]", kVS11, false, {0xA0E42000}}, // no address token below 2.0
        {"c7[aL]", 0xFFFF0300, false, {0xA0E42007, 0xF0000800}},
        {"oPos", kVS11, true, {0xC00F0000}}, // type 4, number 0, all four components
        {"oFog", kVS11, true, {0xC00F0001}},
        {"r0_abs", kPS20, false, {0x8BE40000}},
        {"-r0_abs", kPS20, false, {0x8CE40000}},
        {"!p0.y", 0xFFFF0201, false, {0xBD551000}},
        {"- r1.w", kVS20, false, {0x81FF0001}}, // a sign alone reads the next token
        {"+r1", kVS20, false, {0x80E40001}},
        {"r1.ab", kVS20, true, {0x800C0001}}, // colour letters name components: w, z
        {"r1.wzyx", kVS20, false, {0x801B0001}},
        {"t0", kPS13, false, {0xB0E40000}},
        {"t0", kPS20, true, {0xB00F0000}},
        {"vFace", 0xFFFF0300, false, {0x90E41001}},
        {"s3", kPS20, true, {0xA00F0803}},
        {"q5", kVS20, false, {0xF0E41805}}, // an unknown name fills the type field
    };
    for (const auto& c : cases) {
        const OperandRead r = ReadOperand(c.text, c.version, c.isDestination);
        ASSERT_TRUE(r.ok) << c.text;
        EXPECT_EQ(r.tokens, c.tokens) << c.text;
    }
}

TEST(ShaderOperand, SeparatorsBeforeTheOperandAreSkipped)
{
    const OperandRead r = ReadOperand("   v1, r0", kVS20, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.tokens, std::vector<uint32_t>{0x90E40001});
    EXPECT_EQ(r.notes, 0u);
    EXPECT_EQ(r.position, 5u); // the comma stays for the next operand
}

TEST(ShaderOperand, DestinationBitsJoinOnlyADestination)
{
    EXPECT_EQ(ReadOperand("r0.x", kVS20, true, 0x00100000).tokens, std::vector<uint32_t>{0x80110000});
    EXPECT_EQ(ReadOperand("r0.x", kVS20, false, 0x00100000).tokens, std::vector<uint32_t>{0x80000000});
}

TEST(ShaderOperand, OverlongComponentListsAndNumbersAreRefused)
{
    for (const char* text : {"r0.xyzwx", "c2048", "r99999999999"}) {
        for (bool isDestination : {true, false}) {
            QEL::AsmParser parser{{text, 0}, 2, kVS20};
            std::vector<uint32_t> tokens{7};
            EXPECT_FALSE(QEL::ParseOperand(&parser, isDestination, &tokens, 0)) << text;
            EXPECT_EQ(tokens, std::vector<uint32_t>{7}) << text;
        }
    }
    EXPECT_TRUE(ReadOperand("c2047", kVS20, false).ok);
}

TEST(ShaderOperand, NotesTellWhatTheEncodingPassedOver)
{
    const struct {
        const char* text;
        uint32_t notes;
    } cases[] = {
        {"q1", QEL::kAsmNoteUnknownRegister},
        {"r1_wat", QEL::kAsmNoteUnknownModifier},
        {"r0.q", QEL::kAsmNoteNotComponents},
        {"", QEL::kAsmNoteNoOperand},
        {"r1_bx2.x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadOperand(c.text, kPS20, false).notes, c.notes) << c.text;
}

} // namespace
