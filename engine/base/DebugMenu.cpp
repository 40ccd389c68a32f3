#include "engine/base/DebugMenu.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstring>

namespace Morvek {

DebugMenuDef DebugMenuDef::Float(const char* label, float* value, float minimum, float maximum, float step)
{
    DebugMenuDef item;
    item.type = kFloat;
    item.label = label;
    item.value = value;
    item.minimum = minimum, item.maximum = maximum, item.step = step;
    return item;
}

DebugMenuDef DebugMenuDef::Boolean(const char* label, bool* value, const char* group)
{
    DebugMenuDef item;
    item.type = kBoolean;
    item.label = label;
    item.value = value;
    item.group = group ? NameCrc(group) : 0;
    return item;
}

DebugMenu::DebugMenu(DebugMenuDef* items, int count, const char* title, int policy)
    : mItems(items), mCount(count), mTitle(title), mPolicy(policy)
{
}

DebugMenu::~DebugMenu()
{
    if (mPolicy == 1)
        delete[] mItems;
    mItems = nullptr;
    mCount = 0;
    DebugMenuMgr::Instance().Unregister(this);
}

DebugMenuMgr& DebugMenuMgr::Instance()
{
    static DebugMenuMgr manager;
    return manager;
}

DebugMenuMgr::~DebugMenuMgr()
{
    while (!mRegistry.empty())
        delete mRegistry.front();   // unregisters itself
}

DebugMenu* DebugMenuMgr::RegisterMenu(DebugMenuDef* items, int count, const char* title, int policy)
{
    DebugMenu* menu = new DebugMenu(items, count, title, policy);
    mRegistry.push_back(menu);
    return menu;
}

DebugMenu* DebugMenuMgr::FindMenu(const char* title) const
{
    for (DebugMenu* menu : mRegistry)
        if (title && menu->Title() && std::strcmp(menu->Title(), title) == 0)
            return menu;
    return nullptr;
}

void DebugMenuMgr::Unregister(DebugMenu* menu)
{
    mRegistry.remove(menu);
}

} // namespace Morvek
