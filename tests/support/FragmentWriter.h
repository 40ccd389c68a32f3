// Blocks of compiled shader fragments for the fragment linker's tests: each
// fragment is assembled with its register-name records in its constant
// table, and the fragments are wrapped in the fragment layout (a tag word, a
// free word, the offsets of the name and of the shader counted from the
// third word, the name, the shader), the list ending with 0x0000FFFF.
#pragma once

#include "tests/support/ShaderAssembler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qo_test {

struct FragmentSource {
    std::string name;
    std::string text;                     // assembly rows, version first
    std::vector<CtabConstant> registers;  // the register-name records
};

// A record naming a register: its kind by the name's first letter, the
// fragment's register number and, for constants, the register of the linked
// shader (carried in the Reserved field).
CtabConstant FragmentRegister(const std::string& name, uint16_t registerIndex, uint16_t linkedRegister = 0);

// The block; throws std::runtime_error when a fragment does not assemble.
std::vector<uint8_t> WriteFragmentBlock(const std::vector<FragmentSource>& fragments);

} // namespace qo_test
