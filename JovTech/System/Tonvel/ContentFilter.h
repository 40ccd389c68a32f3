// Filters sound content (the content-filter option), and the content set that
// blocks named content per level: "ContentFilter.contentFilter.xml" lists,
// per level name, content names with whether the level has them; a level
// without entries of its own uses those of "Default".
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

namespace Morvek {

// The content names the current level blocks, read on first use.
class ContentFilterSet {
public:
    // Reads the filter file's pairs of the current level (of "Default" when
    // the level has none); a pair without content blocks its name. A missing
    // file gives an empty set.
    void Build();
    bool IsAllowed(uint32_t contentCrc);   // builds the set on first use
    void Clear() { mBlocked.reset(); }     // at world unload: rebuilt on next use
    bool IsBuilt() const { return mBlocked != nullptr; }

    const char* (*currentLevel)() = nullptr;   // the level's name; null or none: ""
    const char* fileName = "ContentFilter.contentFilter.xml";

private:
    std::unique_ptr<std::unordered_set<uint32_t>> mBlocked;
};

class ContentFilter {
public:
    ContentFilter();
    virtual ~ContentFilter();

    ContentFilterSet set;

    // Switches the engine copies in at creation.
    bool option = false;
};

extern ContentFilter* gpContentFilter; // the process-wide manager; null until the engine creates it

// True unless the current level's filter blocks the name; every name passes
// without the engine's filter, without a filter file, or while audio is off.
bool ContentFilterPasses(uint32_t nameCrc);

} // namespace Morvek
