#include "ui_runtime/luabind/LuaValues.h"

#include "ui_runtime/kernel/PoolAllocator.h"

#include <cmath>
#include <cstring>
#include <lua.h>

namespace Kivra {

uint8_t CColor::Channel(double value)
{
    const double whole = std::trunc(value);
    if (!(whole > 0))
        return 0;
    return whole >= 255 ? 255 : uint8_t(whole);
}

void CColor::Notify()
{
    if (mOwner)
        mOwner->OnColorChanged(mSlot, *this);
}

void CColor::SetChannel(int index, double value)
{
    uint8_t* channels[] = {&r, &g, &b, &a};
    *channels[index & 3] = Channel(value);
    Notify();
}

void CColor::Set(double red, double green, double blue, double alpha)
{
    r = Channel(red);
    g = Channel(green);
    b = Channel(blue);
    a = Channel(alpha);
    Notify();
}

void CColor::Assign(const CColor& other)
{
    Refresh(other.Word());
    Notify();
}

uint32_t CColor::Word() const
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void CColor::Refresh(uint32_t word)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &word, sizeof bytes);
    r = bytes[0];
    g = bytes[1];
    b = bytes[2];
    a = bytes[3];
}

int CollectColor(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    auto* color = static_cast<CColor*>(*static_cast<void**>(lua_touserdata(L, 1)));
    if (color && color->GetOwner())
        color->GetOwner()->OnColorCollected(color);
    PoolDelete(color);
    return 0;
}

} // namespace Kivra
