// Behaviour kit: message names' hash and the parameter block.
#include "ARTMessageParams.h"

#include <cstring>

namespace ART {

uint32_t HashMessageName(const char* name)
{
    // Wraps modulo 2^32; "ab" gives 97 * 65599 + 98 = 6363201, while null and "" both give 0.
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p)
        h = h * 65599u + *p;
    return h;
}

namespace {
bool fits(const char* text) { return text && std::strlen(text) <= static_cast<size_t>(MessageParams::kMaxText); }
}

MessageParams::Param* MessageParams::add(const char* name, int32_t type)
{
    // fits() rejects null first, so name[0] can be read.
    if (m_count >= kMaxParams || !fits(name) || !name[0])
        return nullptr;
    Param& p = m_params[m_count++];
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.name, name);
    p.type = type;
    return &p;
}

bool MessageParams::addInt(const char* name, int32_t value)
{
    Param* p = add(name, kParamInt);
    // The comma makes the result true even when the stored value is 0.
    return p && (p->i = value, true);
}

bool MessageParams::addFloat(const char* name, float value)
{
    Param* p = add(name, kParamFloat);
    return p && (p->f = value, true);
}

bool MessageParams::addBool(const char* name, bool value)
{
    Param* p = add(name, kParamBool);
    return p && (p->b = value, true);
}

bool MessageParams::addString(const char* name, const char* value)
{
    // The value is checked before add(), so a null or overlong string takes up no slot.
    Param* p = fits(value) ? add(name, kParamString) : nullptr;
    return p && (std::strcpy(p->s, value), true);
}

const MessageParams::Param* MessageParams::find(const char* name) const
{
    // add() never replaces a name, so searching backwards lets the latest duplicate win; each
    // duplicate still counts towards kMaxParams.
    for (int i = m_count - 1; i >= 0; --i)
        if (std::strcmp(m_params[i].name, name) == 0)
            return &m_params[i];
    return nullptr;
}

} // namespace ART
