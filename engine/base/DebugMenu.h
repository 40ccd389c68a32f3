// The debug menus: titled lists of items that edit an integer, a float or a
// switch in place, open another menu or hand the pad to a handler object,
// and the one manager every system registers its menus with. The manager
// starts inactive; Open makes a registered menu current, and the per-frame
// update then steps through it with the pad and draws it with the debug font.
#pragma once

#include <cstdint>
#include <list>

namespace Morvek {

class DebugMenu;
class DebugMenuMgr;

// An item that hands the pad to an object of its own.
class DebugMenuHandler {
public:
    virtual ~DebugMenuHandler() = default;
    virtual bool Modify(float input, float dt, float minimum, float maximum, float step) = 0;   // true when changed
    virtual bool GetValueString(const char** out) = 0;
    virtual bool CanSelect(int index) = 0;
    virtual int Selected(int index) = 0;   // a selection result (DebugMenu::Result)
    virtual void AlternativeSelected() = 0;
    virtual void Backup() = 0;
};

struct DebugMenuDef {
    enum Type : uint32_t { kLink = 1, kInteger = 2, kFloat = 3, kBoolean = 4, kHandler = 5 };

    uint32_t type = 0;
    const char* label = nullptr;
    const char* targetTitle = nullptr;   // kLink: the linked menu's title
    void* value = nullptr;               // the edited variable (kLink: the menu once resolved; kHandler: the handler)
    uint32_t group = 0;                  // kBoolean: name CRC of its radio group, or 0
    float minimum = 0.0f, maximum = 0.0f, step = 0.0f;   // whole numbers for kInteger
    // What the menu frees when it goes: label and title texts (new[]), and
    // the value (kLink: the linked menu; a variable; kHandler: the handler).
    bool ownsLabel = false, ownsTargetTitle = false, ownsValue = false;

    static DebugMenuDef Link(const char* label, const char* targetTitle, bool ownsLabel = false, bool ownsTitle = false);
    static DebugMenuDef Integer(const char* label, int* value, int minimum, int maximum, int step, bool ownsLabel = false,
                                bool ownsValue = false);
    static DebugMenuDef Float(const char* label, float* value, float minimum, float maximum, float step,
                              bool ownsLabel = false, bool ownsValue = false);
    static DebugMenuDef Boolean(const char* label, bool* value, const char* group = nullptr, bool ownsLabel = false,
                                bool ownsValue = false);
    static DebugMenuDef Handler(const char* label, DebugMenuHandler* handler, bool ownsLabel = false,
                                bool ownsValue = false);
};

class DebugMenu {
public:
    // What a selection asks of the manager.
    enum Result : int {
        kNothing = 0,
        kToggleEdit = 1,     // integer and float items: into or out of edit mode
        kClose = 2,
        kLeave = 3,          // the input map goes and the manager turns inactive, the stack kept
        kBack = 4,
        kOpenedLink = 5,
        kToggledBoolean = 6,
    };

    // Policy 1: the menu owns the items (new[]). Links resolve against the
    // manager's registry (null: DebugMenuMgr::Instance()).
    DebugMenu(DebugMenuDef* items, int count, const char* title, int policy, DebugMenuMgr* manager = nullptr);
    ~DebugMenu();   // frees what the items own and leaves the manager's lists
    DebugMenu(const DebugMenu&) = delete;
    DebugMenu& operator=(const DebugMenu&) = delete;

    bool FixupMenuPtr(int index);                 // false for non-links and links whose title no menu has
    int UserSelected(bool alternative);           // a Result
    bool Modify(float input, float dt);           // edits the selected item; true when its value changed
    float AccumulateChange(float input, float dt, float maximumRate);
    bool GetValueString(int index, const char** out);   // false (out unchanged) for an unknown type

    const DebugMenuDef* Items() const { return mItems; }
    DebugMenuDef* Items() { return mItems; }
    int Count() const { return mCount; }
    const char* Title() const { return mTitle; }
    int mSelected = 0;
    int mFirstVisible = 0;

    void ForgetLinksTo(const DebugMenu* menu);   // resolved links to a menu that goes are resolved again on use

private:
    friend class DebugMenuMgr;
    DebugMenuMgr* mManager;   // null once the manager has gone
    DebugMenuDef* mItems;
    int mCount;
    const char* mTitle;
    int mPolicy;
    float mChangeRate = 0.0f;
    float mLastInput = 0.0f;
    bool mbDirectionChanged = false;
};

// What the manager needs of the engine: controller 0's actions (by name
// CRC) and input maps, the pause state and where the menu is drawn. The
// engine binds them at start-up; an open slot reads as nothing pressed.
struct DebugMenuHooks {
    float (*axis)(uint32_t action) = nullptr;
    bool (*pressed)(uint32_t action) = nullptr;   // went down this frame
    bool (*pushInputMap)(const char* name) = nullptr;
    void (*popInputMap)() = nullptr;
    void (*setPaused)(bool paused) = nullptr;
    // Draws the current menu; true when the display asks the menu to close.
    bool (*refresh)(bool editMode, const DebugMenu& menu, float dt) = nullptr;
};

class DebugMenuMgr {
public:
    static constexpr int kVisibleRows = 14;
    static constexpr const char* kInputMap = "DebugMenu";   // the map with the five "DEBUG_MENU_" actions

    static DebugMenuMgr& Instance();
    DebugMenuMgr() = default;   // tests make their own; the game uses Instance()
    ~DebugMenuMgr();
    DebugMenuMgr(const DebugMenuMgr&) = delete;
    DebugMenuMgr& operator=(const DebugMenuMgr&) = delete;

    DebugMenu* RegisterMenu(DebugMenuDef* items, int count, const char* title, int policy);
    DebugMenu* FindMenu(const char* title) const;   // the first registered menu of that title
    void Unregister(DebugMenu* menu);               // the menu's destructor calls it
    bool IsActive() const { return mbActive; }
    bool InEditMode() const { return mbEditMode; }

    // Pushes a registered menu, makes the menu's input map active and the
    // manager active; false when no menu has that title.
    bool Open(const char* title);
    void Close();
    void Back();
    void Update(float dt);                          // the per-frame update
    DebugMenu* Current() const { return mStack.empty() ? nullptr : mStack.front(); }
    void PushMenu(DebugMenu* menu);                 // a link opened: front of the stack, at its top row

    DebugMenuHooks& Hooks() { return mHooks; }
    void SetRootMenu(DebugMenu* menu) { mRoot = menu; }   // owned; destroyed with the manager

private:
    void Navigate(DebugMenu& menu, float y, float dt);

    bool mbActive = false;
    bool mbEditMode = false;
    DebugMenu* mRoot = nullptr;
    std::list<DebugMenu*> mStack;      // the front is the current menu
    std::list<DebugMenu*> mRegistry;
    DebugMenuHooks mHooks;
    float mNavigation = 0.0f;          // the vertical repeat's accumulator and rate
    float mNavigationRate = 4.5f;
};

// The per-frame update of a manager ("UpdateDebugMenu" of the "debug" scripts).
void UpdateDebugMenu(DebugMenuMgr* manager, float dt);
bool MenuTitleIs(const DebugMenu* menu, const char* title);

} // namespace Morvek
