#include "engine/base/DebugMenu.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

// A dead zone that a NaN falls into.
bool InsideDeadZone(float value) { return !(value < -0.2f || value > 0.2f); }

void FreeText(const char* text) { delete[] text; }

} // namespace

DebugMenuDef DebugMenuDef::Link(const char* label, const char* targetTitle, bool ownsLabel, bool ownsTitle)
{
    DebugMenuDef item;
    item.type = kLink;
    item.label = label;
    item.targetTitle = targetTitle;
    item.ownsLabel = ownsLabel, item.ownsTargetTitle = ownsTitle;
    return item;
}

DebugMenuDef DebugMenuDef::Integer(const char* label, int* value, int minimum, int maximum, int step, bool ownsLabel,
                                   bool ownsValue)
{
    DebugMenuDef item;
    item.type = kInteger;
    item.label = label;
    item.value = value;
    item.minimum = float(minimum), item.maximum = float(maximum), item.step = float(step);
    item.ownsLabel = ownsLabel, item.ownsValue = ownsValue;
    return item;
}

DebugMenuDef DebugMenuDef::Float(const char* label, float* value, float minimum, float maximum, float step, bool ownsLabel,
                                 bool ownsValue)
{
    DebugMenuDef item;
    item.type = kFloat;
    item.label = label;
    item.value = value;
    item.minimum = minimum, item.maximum = maximum, item.step = step;
    item.ownsLabel = ownsLabel, item.ownsValue = ownsValue;
    return item;
}

DebugMenuDef DebugMenuDef::Boolean(const char* label, bool* value, const char* group, bool ownsLabel, bool ownsValue)
{
    DebugMenuDef item;
    item.type = kBoolean;
    item.label = label;
    item.value = value;
    item.group = group ? NameCrc(group) : 0;
    item.ownsLabel = ownsLabel, item.ownsValue = ownsValue;
    return item;
}

DebugMenuDef DebugMenuDef::Handler(const char* label, DebugMenuHandler* handler, bool ownsLabel, bool ownsValue)
{
    DebugMenuDef item;
    item.type = kHandler;
    item.label = label;
    item.value = handler;
    item.ownsLabel = ownsLabel, item.ownsValue = ownsValue;
    return item;
}

bool MenuTitleIs(const DebugMenu* menu, const char* title)
{
    return menu && title && menu->Title() && std::strcmp(menu->Title(), title) == 0;
}

DebugMenu::DebugMenu(DebugMenuDef* items, int count, const char* title, int policy, DebugMenuMgr* manager)
    : mManager(manager ? manager : &DebugMenuMgr::Instance()), mItems(items), mCount(items ? count : 0), mTitle(title),
      mPolicy(policy)
{
    for (int i = 0; i < mCount; ++i)
        FixupMenuPtr(i);
}

DebugMenu::~DebugMenu()
{
    for (int i = 0; i < mCount; ++i) {
        DebugMenuDef& item = mItems[i];
        if (item.ownsLabel)
            FreeText(item.label);
        if (item.ownsTargetTitle)
            FreeText(item.targetTitle);
        if (item.ownsValue && item.value) {
            switch (item.type) {
            case DebugMenuDef::kLink: delete static_cast<DebugMenu*>(item.value); break;
            case DebugMenuDef::kInteger: delete static_cast<int*>(item.value); break;
            case DebugMenuDef::kFloat: delete static_cast<float*>(item.value); break;
            case DebugMenuDef::kBoolean: delete static_cast<bool*>(item.value); break;
            case DebugMenuDef::kHandler: delete static_cast<DebugMenuHandler*>(item.value); break;
            default: break;
            }
        }
        item.value = nullptr;
    }
    if (mPolicy == 1)
        delete[] mItems;
    mItems = nullptr;
    mCount = 0;
    mSelected = mFirstVisible = 0;
    if (mManager)
        mManager->Unregister(this);
}

bool DebugMenu::FixupMenuPtr(int index)
{
    if (index < 0 || index >= mCount)
        return false;
    DebugMenuDef& item = mItems[index];
    if (item.type != DebugMenuDef::kLink)
        return false;
    if (item.value || !item.targetTitle)
        return true;
    DebugMenu* linked = mManager ? mManager->FindMenu(item.targetTitle) : nullptr;
    item.value = linked;
    return linked != nullptr;
}

void DebugMenu::ForgetLinksTo(const DebugMenu* menu)
{
    for (int i = 0; i < mCount; ++i)
        if (mItems[i].type == DebugMenuDef::kLink && mItems[i].value == menu && !mItems[i].ownsValue)
            mItems[i].value = nullptr;
}

int DebugMenu::UserSelected(bool alternative)
{
    if (mSelected < 0 || mSelected >= mCount)
        return kNothing;
    DebugMenuDef& item = mItems[mSelected];
    switch (item.type) {
    case DebugMenuDef::kLink:
        if (!FixupMenuPtr(mSelected) || !item.value)
            return kNothing;
        if (mManager && mManager->IsActive())
            mManager->PushMenu(static_cast<DebugMenu*>(item.value));
        return kOpenedLink;
    case DebugMenuDef::kInteger:
    case DebugMenuDef::kFloat:
        mbDirectionChanged = false;
        mChangeRate = 0.0f;
        mLastInput = 0.0f;
        return kToggleEdit;
    case DebugMenuDef::kBoolean:
        if (item.group != 0)
            for (int i = 0; i < mCount; ++i)
                if (i != mSelected && mItems[i].type == DebugMenuDef::kBoolean && mItems[i].group == item.group &&
                    mItems[i].value)
                    *static_cast<bool*>(mItems[i].value) = false;
        if (item.value)
            *static_cast<bool*>(item.value) = !*static_cast<bool*>(item.value);
        return kToggledBoolean;
    case DebugMenuDef::kHandler: {
        auto* handler = static_cast<DebugMenuHandler*>(item.value);
        if (!handler)
            return kNothing;
        if (alternative)
            handler->AlternativeSelected();
        return handler->Selected(mSelected);
    }
    default: return kNothing;
    }
}

float DebugMenu::AccumulateChange(float a, float dt, float c)
{
    mbDirectionChanged = false;
    if (InsideDeadZone(a)) {
        mChangeRate = 0.0f;
        mLastInput = 0.0f;
        return 0.0f;
    }
    float result;
    if ((mLastInput <= 0.0f && a > 0.0f) || (mLastInput >= 0.0f && a < 0.0f)) {
        mChangeRate = 0.7f;
        mbDirectionChanged = true;
        result = a * dt;
    } else {
        result = mChangeRate * a * dt;
        if (a >= 0.9f || a <= -0.9f)
            mChangeRate = std::min(mChangeRate + (c - 0.7f) * 0.5f * dt, c);
        else
            mChangeRate = 0.7f;
    }
    mLastInput = a;
    return result;
}

bool DebugMenu::Modify(float x, float dt)
{
    // One editing state for every menu: only one item is edited at a time.
    static float accumulate = 0.0f;
    static float floatAccumulate = 0.0f;
    if (mSelected < 0 || mSelected >= mCount)
        return false;
    DebugMenuDef& item = mItems[mSelected];
    switch (item.type) {
    case DebugMenuDef::kInteger: {
        if (!item.value)
            return false;
        int& v = *static_cast<int*>(item.value);
        const int lo = int(item.minimum), hi = int(item.maximum), k = int(item.step);
        const int before = v;
        const float c = std::max(6.0f, float(hi - lo) * 0.5f);
        const float d = AccumulateChange(x, dt, c);
        accumulate += d;
        if (d < 0.0f && (mbDirectionChanged || accumulate < -0.9f)) {
            accumulate = 0.0f;
            v -= k;
        } else if (d > 0.0f && (mbDirectionChanged || accumulate > 0.9f)) {
            accumulate = 0.0f;
            v += k;
        }
        v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
        return v != before;
    }
    case DebugMenuDef::kFloat: {
        if (!item.value)
            return false;
        float& v = *static_cast<float*>(item.value);
        const float lo = item.minimum, hi = item.maximum, k = item.step;
        const float before = v;
        float c = std::min(10.0f, (hi - lo) / 3.0f);
        if (k > 1.0f)
            c *= k;
        float d = AccumulateChange(x, dt, c);
        if (c < 2.0f)
            d = x * k * dt * 30.0f;
        // A NaN push changes nothing (the dead zone took it).
        if (std::isnan(d))
            d = 0.0f;
        floatAccumulate += d;
        if (k == 0.0f) {
            v += d * c;
        } else if (k > 0.0f) {
            if (d == 0.0f)
                floatAccumulate = 0.0f;
            if (mbDirectionChanged) {
                if (floatAccumulate < 0.0f && floatAccumulate > -k)
                    floatAccumulate = -k;
                else if (floatAccumulate > 0.0f && floatAccumulate < k)
                    floatAccumulate = k;
            }
            while (floatAccumulate >= k) {
                floatAccumulate -= k;
                v += k;
            }
            while (floatAccumulate <= -k) {
                floatAccumulate += k;
                v -= k;
            }
        }
        v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
        return v != before;
    }
    case DebugMenuDef::kHandler: {
        auto* handler = static_cast<DebugMenuHandler*>(item.value);
        return handler && handler->Modify(x, dt, item.minimum, item.maximum, item.step);
    }
    default: return false;
    }
}

bool DebugMenu::GetValueString(int index, const char** out)
{
    // The formatted numbers live until the next call, as the menu's drawing needs them.
    static char text[160];
    if (index < 0 || index >= mCount)
        return false;
    DebugMenuDef& item = mItems[index];
    switch (item.type) {
    case DebugMenuDef::kLink:
        if (FixupMenuPtr(index)) {
            *out = "->";
        } else {
            std::snprintf(text, sizeof text, "Cannot Locate Menu (%s)", item.targetTitle ? item.targetTitle : "NO-MENU-NAME");
            *out = text;
        }
        return true;
    case DebugMenuDef::kInteger:
        std::snprintf(text, sizeof text, "%d", item.value ? *static_cast<int*>(item.value) : 0);
        *out = text;
        return true;
    case DebugMenuDef::kFloat:
        std::snprintf(text, sizeof text, "%.4f", item.value ? double(*static_cast<float*>(item.value)) : 0.0);
        *out = text;
        return true;
    case DebugMenuDef::kBoolean:
        *out = item.value && *static_cast<bool*>(item.value) ? "true" : "false";
        return true;
    case DebugMenuDef::kHandler: {
        auto* handler = static_cast<DebugMenuHandler*>(item.value);
        return handler && handler->GetValueString(out);
    }
    default: return false;
    }
}

DebugMenuMgr& DebugMenuMgr::Instance()
{
    static DebugMenuMgr manager;
    return manager;
}

DebugMenuMgr::~DebugMenuMgr()
{
    mbActive = false;   // nothing is closed through the hooks at exit
    mStack.clear();
    delete mRoot;   // unregisters itself when registered
    mRoot = nullptr;
    while (!mRegistry.empty())
        delete mRegistry.front();   // unregisters itself
}

DebugMenu* DebugMenuMgr::RegisterMenu(DebugMenuDef* items, int count, const char* title, int policy)
{
    DebugMenu* menu = new DebugMenu(items, count, title, policy, this);
    mRegistry.push_back(menu);
    return menu;
}

DebugMenu* DebugMenuMgr::FindMenu(const char* title) const
{
    for (DebugMenu* menu : mRegistry)
        if (MenuTitleIs(menu, title))
            return menu;
    return nullptr;
}

void DebugMenuMgr::Unregister(DebugMenu* menu)
{
    mRegistry.remove(menu);
    // A menu that goes (a camera's, with its camera) leaves the stack, and
    // the links resolved to it are looked up again when they are used.
    mStack.remove(menu);
    for (DebugMenu* other : mRegistry)
        other->ForgetLinksTo(menu);
    if (mRoot == menu)
        mRoot = nullptr;
    if (mbActive && mStack.empty())
        Close();
}

void DebugMenuMgr::PushMenu(DebugMenu* menu)
{
    if (!menu)
        return;
    mStack.push_front(menu);
    menu->mSelected = 0;
    menu->mFirstVisible = 0;
}

bool DebugMenuMgr::Open(const char* title)
{
    DebugMenu* menu = FindMenu(title);
    if (!menu)
        return false;
    if (!mbActive && mHooks.pushInputMap)
        mHooks.pushInputMap(kInputMap);
    mStack.clear();
    PushMenu(menu);
    mbActive = true;
    mbEditMode = false;
    mNavigation = 0.0f;
    mNavigationRate = 4.5f;
    return true;
}

void DebugMenuMgr::Close()
{
    if (!mbActive)
        return;
    mbActive = false;
    mbEditMode = false;
    if (mHooks.setPaused)
        mHooks.setPaused(false);
    mStack.clear();
    if (mHooks.popInputMap)
        mHooks.popInputMap();
}

void DebugMenuMgr::Back()
{
    if (!mbActive)
        return;
    if (!mStack.empty())
        mStack.pop_front();
    if (mStack.empty())
        Close();
}

void DebugMenuMgr::Navigate(DebugMenu& m, float y, float dt)
{
    float& s = mNavigation;
    float& r = mNavigationRate;
    if (InsideDeadZone(y)) {
        s = 0.0f;
        r = 0.0f;
        return;
    }
    if (y > 0.0f && s <= 0.0f) {
        s = 0.9f, r = 4.5f;
    } else if (y < 0.0f && s >= 0.0f) {
        s = -0.9f, r = 4.5f;
    } else {
        s += y * r * dt;
        if (s >= 0.9f || s <= -0.9f)
            r = std::min(r + 3.0f, 10.0f);
    }
    if (s >= 0.9f) {
        const int next = m.mSelected + 1;
        if (next < m.Count()) {
            const DebugMenuDef& item = m.Items()[next];
            auto* handler = item.type == DebugMenuDef::kHandler ? static_cast<DebugMenuHandler*>(item.value) : nullptr;
            if (item.type != DebugMenuDef::kHandler || (handler && handler->CanSelect(next))) {
                m.mSelected = next;
                if (m.mSelected - m.mFirstVisible >= kVisibleRows)
                    ++m.mFirstVisible;
            }
        }
        s = 0.01f;
    } else if (s <= -0.9f) {
        if (m.mSelected > 0) {
            --m.mSelected;
            if (m.mSelected < m.mFirstVisible)
                --m.mFirstVisible;
        }
        s = -0.01f;
    }
}

void DebugMenuMgr::Update(float dt)
{
    if (!mbActive || mStack.empty())
        return;
    static const uint32_t kMoveY = NameCrc("DEBUG_MENU_MOVE_Y"), kMoveX = NameCrc("DEBUG_MENU_MOVE_X");
    static const uint32_t kSelect = NameCrc("DEBUG_MENU_SELECT"), kBackup = NameCrc("DEBUG_MENU_BACKUP");
    static const uint32_t kClose = NameCrc("DEBUG_MENU_CLOSE"), kAlternative = NameCrc("DEBUG_MENU_ALTERNATIVE_SELECT");
    const auto axis = [&](uint32_t action) { return mHooks.axis ? mHooks.axis(action) : 0.0f; };
    const auto pressed = [&](uint32_t action) { return mHooks.pressed && mHooks.pressed(action); };
    const float y = axis(kMoveY), x = axis(kMoveX);
    const bool select = pressed(kSelect), backup = pressed(kBackup), close = pressed(kClose),
               alternative = pressed(kAlternative);
    DebugMenu& m = *mStack.front();

    if (close) {
        Close();
    } else if (backup) {
        if (m.mSelected >= 0 && m.mSelected < m.Count() && m.Items()[m.mSelected].type == DebugMenuDef::kHandler)
            if (auto* handler = static_cast<DebugMenuHandler*>(m.Items()[m.mSelected].value))
                handler->Backup();
        if (mbEditMode)
            mbEditMode = false;
        else
            Back();
    } else if (select || alternative) {
        switch (m.UserSelected(alternative && !select)) {
        case DebugMenu::kToggleEdit: mbEditMode = !mbEditMode; break;
        case DebugMenu::kClose: Close(); break;
        case DebugMenu::kLeave:
            if (mHooks.popInputMap)
                mHooks.popInputMap();
            mbActive = false;
            break;
        case DebugMenu::kBack: Back(); break;
        default: break;
        }
    } else if (mbEditMode) {
        m.Modify(x, dt);
    } else {
        Navigate(m, y, dt);
    }
    if (!mbActive || mStack.empty())
        return;
    if (mHooks.refresh && mHooks.refresh(mbEditMode, *mStack.front(), dt))
        Close();
}

void UpdateDebugMenu(DebugMenuMgr* manager, float dt)
{
    if (manager)
        manager->Update(dt);
}

} // namespace Morvek
