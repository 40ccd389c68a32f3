// ps 1.x co-issue bookkeeping, the same for both translators.
#pragma once

#include "platform/shaders/ShaderTables.h"
#include "platform/shaders/TokenReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QEL {

// A co-issued pair reads its sources before either writes: the second
// instruction reads the first one's destination from a copy taken before the
// first one's lines. The tracker remembers where the last instruction's lines
// begin and which register it writes, and names the register the running
// instruction must read from the copy.
class CoIssueTracker {
public:
    void Reset() { lastStart_ = 0, lastType_ = pairedType_ = -1; }

    // At an instruction's start, with the reader on its first parameter:
    // when the instruction is co-issued with one that wrote a register,
    // inserts copyLine(type, number) into body before that instruction's lines.
    template <typename CopyLine>
    void Begin(uint32_t token, bool pixel1x, int minor, const TokenReader& reader, std::string* body, CopyLine copyLine)
    {
        pairedType_ = -1;
        if ((token & 0x40000000u) && pixel1x && lastType_ >= 0) {
            body->insert(lastStart_, copyLine(lastType_, lastNumber_));
            pairedType_ = lastType_;
            pairedNumber_ = lastNumber_;
        }
        lastStart_ = body->size();
        lastType_ = -1;
        const uint32_t opcode = token & 0xFFFF;
        const bool arithmetic = (opcode >= 1 && opcode < 25) || opcode == 80 || opcode == 88 || opcode == 89;
        if (pixel1x && arithmetic && reader.Has(1) && (reader.Peek() & 0x80000000u)) {
            const int type = RegisterType(reader.Peek());
            if (type == 0 || (type == 3 && minor < 4)) { // r#, or t# below ps 1.4
                lastType_ = type;
                lastNumber_ = RegisterNumber(reader.Peek());
            }
        }
    }

    bool ReadsCopy(int type, int number) const { return type == pairedType_ && number == pairedNumber_; } // this source comes from the copy

private:
    size_t lastStart_ = 0;
    int lastType_ = -1, lastNumber_ = 0; // type -1: the last instruction wrote no register a pair can read
    int pairedType_ = -1, pairedNumber_ = 0;
};

} // namespace QEL
