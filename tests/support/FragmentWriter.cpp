/*
 * Builds a byte block in memory: each source is assembled through ShaderAssembler, and its words
 * are appended low byte first, whatever the machine's own order.
 */
#include "tests/support/FragmentWriter.h"

#include <stdexcept>

namespace qo_test {

namespace {

void AppendFragmentWord(std::vector<uint8_t>* block, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        block->push_back(uint8_t(word >> (8 * i)));
}

} // namespace

// A linkedRegister of 5 is stored as 20, its number starting at bit 2; names not beginning with
// 'i' keep the register set and type that CtabConstant starts with.
CtabConstant FragmentRegister(const std::string& name, uint16_t registerIndex, uint16_t linkedRegister)
{
    CtabConstant c;
    c.name = name;
    c.registerIndex = registerIndex;
    c.reserved = uint16_t(linkedRegister << 2);
    if (!name.empty() && name[0] == 'i')
        c.registerSet = RegisterSet::Int4, c.parameterType = 2;
    return c;
}

std::vector<uint8_t> WriteFragmentBlock(const std::vector<FragmentSource>& fragments)
{
    std::vector<uint8_t> block;
    for (size_t i = 0; i < fragments.size(); ++i) {
        const FragmentSource& f = fragments[i];
        ShaderAssembler assembler;
        for (const CtabConstant& r : f.registers)
            assembler.AddConstant(r);
        std::vector<uint32_t> tokens;
        std::string error;
        if (!assembler.Assemble(f.text, &tokens, &error))
            throw std::runtime_error("fragment " + f.name + ": " + error);
        // Room for the name and its ending zero, rounded up to whole words so that the shader
        // begins on one: "fog" takes 4 bytes, "blur" 8, which puts blur's shader at offset 16.
        const uint32_t nameBytes = uint32_t((f.name.size() + 1 + 3) & ~size_t(3));
        AppendFragmentWord(&block, 0x47415246u + uint32_t(i)); // tag
        AppendFragmentWord(&block, 0);
        AppendFragmentWord(&block, 8);             // the name, after this word and the next
        AppendFragmentWord(&block, 8 + nameBytes); // the shader, after the name
        const size_t nameAt = block.size();
        block.resize(nameAt + nameBytes, 0);
        std::copy(f.name.begin(), f.name.end(), block.begin() + long(nameAt));
        for (uint32_t t : tokens)
            AppendFragmentWord(&block, t);
    }
    AppendFragmentWord(&block, 0x0000FFFFu);
    return block;
}

} // namespace qo_test
