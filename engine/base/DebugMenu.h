// The debug menus' records: items that edit a float or a switch (or link
// another menu) in place, titled menus of them, and the one manager every
// system registers its menus with. The manager starts inactive and nothing
// here shows or steps a menu; registration, lookup and the items' bindings
// are what the systems rely on.
#pragma once

#include <cstdint>
#include <list>

namespace Morvek {

struct DebugMenuDef {
    enum Type : uint32_t { kLink = 1, kInteger = 2, kFloat = 3, kBoolean = 4, kHandler = 5 };

    uint32_t type = 0;
    const char* label = nullptr;
    const char* targetTitle = nullptr;   // kLink: the linked menu's title
    void* value = nullptr;               // the edited variable (kLink: the menu once resolved)
    uint32_t group = 0;                  // kBoolean: name CRC of its radio group, or 0
    float minimum = 0.0f, maximum = 0.0f, step = 0.0f;
    bool ownsLabel = false, ownsTargetTitle = false, ownsValue = false;

    static DebugMenuDef Float(const char* label, float* value, float minimum, float maximum, float step);
    static DebugMenuDef Boolean(const char* label, bool* value, const char* group = nullptr);
};

class DebugMenu {
public:
    DebugMenu(DebugMenuDef* items, int count, const char* title, int policy);   // policy 1: owns the items
    ~DebugMenu();
    DebugMenu(const DebugMenu&) = delete;
    DebugMenu& operator=(const DebugMenu&) = delete;

    const DebugMenuDef* Items() const { return mItems; }
    int Count() const { return mCount; }
    const char* Title() const { return mTitle; }

private:
    DebugMenuDef* mItems;
    int mCount;
    const char* mTitle;
    int mPolicy;
};

class DebugMenuMgr {
public:
    static DebugMenuMgr& Instance();
    ~DebugMenuMgr();

    DebugMenu* RegisterMenu(DebugMenuDef* items, int count, const char* title, int policy);
    DebugMenu* FindMenu(const char* title) const;   // the first registered menu of that title
    void Unregister(DebugMenu* menu);               // the menu's destructor calls it
    bool IsActive() const { return mbActive; }

private:
    DebugMenuMgr() = default;
    bool mbActive = false;
    std::list<DebugMenu*> mRegistry;
};

} // namespace Morvek
