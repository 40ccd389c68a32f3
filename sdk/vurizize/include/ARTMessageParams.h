// Behaviour kit (stand-in over the physics kit stand-in): the parameter block
// of a message and the hash the kit gives message names.
#pragma once

#include <cstdint>

namespace ART {

// h = h × 65599 + byte, from 0, over the name's bytes (mod 2^32).
uint32_t HashMessageName(const char* name);

enum MessageParamType : int32_t { kParamInt = 1, kParamFloat = 2, kParamBool = 3, kParamString = 4 };

// At most 64 parameters, names and strings of at most 31 characters. An add
// beyond those limits is refused (false) and leaves the block as it was; the
// message still goes with the rest.
class MessageParams {
public:
    static constexpr int kMaxParams = 64;
    static constexpr int kMaxText = 31;

    struct Param {
        char name[kMaxText + 1];
        int32_t type;  // MessageParamType
        int32_t i;
        float f;
        bool b;
        char s[kMaxText + 1];
    };

    MessageParams() { reset(); }
    void reset() { m_count = 0; }
    bool addInt(const char* name, int32_t value);
    bool addFloat(const char* name, float value);
    bool addBool(const char* name, bool value);
    bool addString(const char* name, const char* value);

    int getCount() const { return m_count; }
    const Param& get(int i) const { return m_params[i]; }  // 0 <= i < getCount()
    const Param* find(const char* name) const;            // the last with that name, null for none

private:
    Param* add(const char* name, int32_t type);  // the new entry, zeroed; null when refused

    Param m_params[kMaxParams];
    int m_count = 0;
};

} // namespace ART
