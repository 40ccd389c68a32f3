// Window groups: each group keeps its level, and a table says which group
// each window is in (windows are only handles here, so an alert's window,
// which no window list holds, can join a group as well as a real one).
#include <Carbon/WindowGroups.h>

#include "sdk/macos/src/AlertBox.h"

#include <iterator>
#include <map>
#include <mutex>

struct OpaqueWindowGroupRef {
    SInt32 level = 0;
};

namespace {

std::mutex gGroupsMutex;
std::map<WindowRef, WindowGroupRef> gMembership;

} // namespace

OSStatus CreateWindowGroup(WindowGroupAttributes, WindowGroupRef* outGroup)
{
    if (outGroup == nullptr)
        return paramErr;
    *outGroup = new OpaqueWindowGroupRef;
    return noErr;
}

OSStatus ReleaseWindowGroup(WindowGroupRef group)
{
    if (group == nullptr)
        return paramErr;
    std::lock_guard<std::mutex> lock(gGroupsMutex);
    for (auto it = gMembership.begin(); it != gMembership.end();)
        it = it->second == group ? gMembership.erase(it) : std::next(it);
    delete group;
    return noErr;
}

OSStatus SetWindowGroupLevel(WindowGroupRef group, SInt32 level)
{
    if (group == nullptr)
        return paramErr;
    group->level = level;
    return noErr;
}

OSStatus GetWindowGroupLevel(WindowGroupRef group, SInt32* outLevel)
{
    if (group == nullptr || outLevel == nullptr)
        return paramErr;
    *outLevel = group->level;
    return noErr;
}

OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group)
{
    if (window == nullptr)
        return paramErr;
    std::lock_guard<std::mutex> lock(gGroupsMutex);
    if (group)
        gMembership[window] = group;
    else
        gMembership.erase(window);
    return noErr;
}

WindowGroupRef GetWindowGroup(WindowRef window)
{
    std::lock_guard<std::mutex> lock(gGroupsMutex);
    const auto it = gMembership.find(window);
    return it != gMembership.end() ? it->second : nullptr;
}

SInt32 MacStandIn::WindowLevelOf(WindowRef window)
{
    WindowGroupRef group = GetWindowGroup(window);
    return group ? group->level : 0;
}
