// Filters sound content (the content-filter option).
#pragma once

#include <cstdint>

namespace Morvek {

class ContentFilter {
public:
    ContentFilter();
    virtual ~ContentFilter();


    // Switches the engine copies in at creation.
    bool option = false;
};

extern ContentFilter* gpContentFilter; // the process-wide manager; null until the engine creates it

} // namespace Morvek
