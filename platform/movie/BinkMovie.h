// The movie record behind an HBINK.
#pragma once

#include "platform/movie/Bink.h"

#include "QuickTime/Movies.h"

#include <vector>

struct _BINK_MAC {
    U32 Width = 0;
    U32 Height = 0;
    U32 Frames = 0;
    U32 FrameNum = 0;
    Movie movie = nullptr;
    std::vector<char> memoryData; // the data reference record of a movie opened from memory
    U32 rowBytes = 0;
    bool started = false;
    bool alpha = false;
    bool newFrame = true;
    std::vector<TimeValue> frameTimes; // entries 0..Frames-1 frame starts, entry Frames is -1
    U32 paused = 0;
    S32 (*copy)(_BINK_MAC* bink, void* destination, S32 pitch, U32 height, U32 flags) = nullptr;
    QTVisualContextRef visualContext = nullptr;
};
