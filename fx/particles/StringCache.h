// One shared copy of each script text the effect sequencers use. The cache
// grows while a world loads and runs and is emptied at each world unload;
// pointers it handed out are invalid after Release. Main thread only.
#pragma once

namespace Morvek::fx {

class StringCache {
public:
    static char* Find(const char* text);    // the cached copy equal to text (case-sensitive); null when none
    static char* Add(const char* text);     // a new copy appended; null (nothing added) when it cannot be made
    static char* Filter(const char* text);  // the one shared copy of text: Find, else Add
    static void Release();                  // every copy freed; the cache is empty
    static int Count();
};

} // namespace Morvek::fx
