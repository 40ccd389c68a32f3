// The value objects scripts read from elements: a colour that tells its
// owning element object when a script changes it, so that a change of one
// channel writes through to the element's attribute.
#pragma once

#include <cstdint>

struct lua_State;

namespace Kivra {

class CColor {
public:
    class INotify {
    public:
        virtual ~INotify() = default;
        virtual void OnColorChanged(uint32_t slot, const CColor& color) = 0;
        // Lua collected a colour this owner handed out (only when the whole state closes
        // before the owner goes): the owner must not touch it again.
        virtual void OnColorCollected(const CColor* color) = 0;
    };

    CColor() = default;
    CColor(INotify* owner, uint32_t slot) : mOwner(owner), mSlot(slot) {}

    uint8_t r = 255, g = 255, b = 255, a = 255;

    // Channels are truncated toward zero and clamped to 0..255; each change notifies the owner.
    static uint8_t Channel(double value);
    void SetChannel(int index, double value);
    void Set(double red, double green, double blue, double alpha);
    void Assign(const CColor& other);   // the four channels
    void Refresh(uint32_t word);        // from the element, without notifying
    uint32_t Word() const;
    bool operator==(const CColor& other) const { return Word() == other.Word(); }

    INotify* GetOwner() const { return mOwner; }
    void Disown() { mOwner = nullptr; }
    uint32_t GetSlot() const { return mSlot; }

private:
    void Notify();

    INotify* mOwner = nullptr;
    uint32_t mSlot = 0;
};

int CollectColor(lua_State* L);   // the collector of class "Color"

} // namespace Kivra
