// A bounded reader over a shader's tokens, shared by the translators.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace QEL {

// Reads tokens within the shader's length; a read past it answers 0 (which no
// parameter token is) and marks the reader overrun.
class TokenReader {
public:
    TokenReader(const uint32_t* tokens, size_t count) : tokens_(tokens), count_(count) {}
    uint32_t Next()
    {
        if (position_ >= count_) {
            overrun_ = true;
            return 0;
        }
        return tokens_[position_++];
    }
    uint32_t Peek(size_t ahead = 0) const { return position_ + ahead < count_ ? tokens_[position_ + ahead] : 0; }
    bool Has(size_t n) const { return n <= count_ - std::min(position_, count_); }
    size_t Position() const { return position_; }
    void Seek(size_t position)
    {
        if (position > count_) {
            overrun_ = true;
            position = count_;
        }
        position_ = position;
    }
    size_t Count() const { return count_; }
    const uint32_t* Tokens() const { return tokens_; }
    bool Overrun() const { return overrun_; }

private:
    const uint32_t* tokens_;
    size_t count_;
    size_t position_ = 0;
    bool overrun_ = false;
};

// The position of the first instruction after "label l<label>" in a shader
// of model 2 or later (whose instructions state their lengths), or 0 when
// the tokens hold no such label.
inline size_t FindLabel(const uint32_t* tokens, size_t count, int label)
{
    size_t i = 1;
    while (i < count) {
        const uint32_t token = tokens[i];
        if (token == 0x0000FFFFu)
            break;
        if ((token & 0xFFFF) == 0xFFFE) {
            i += 1 + ((token >> 16) & 0x7FFF);
            continue;
        }
        if ((token & 0xFFFF) == 30 && i + 1 < count && int(tokens[i + 1] & 0x7FF) == label)
            return i + 2;
        i += 1 + ((token >> 24) & 0xF);
    }
    return 0;
}

} // namespace QEL
