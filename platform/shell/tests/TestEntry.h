// What the test program's WinMain received.
#pragma once

#include "platform/win32/WinTypes.h"

#include <CoreServices/MacTypes.h>

#include <functional>
#include <string>

namespace ShellTest {

struct EntryRecord {
    int calls = 0;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(1);
    HINSTANCE previous = reinterpret_cast<HINSTANCE>(1);
    std::string arguments;
    int showCommand = 0;
    OSStatus toggleResult = 1;
    int result = 0; // what WinMain returns
    std::function<void()> whileRunning; // runs inside WinMain, with the game's handlers installed
};

extern EntryRecord gEntry;

} // namespace ShellTest
