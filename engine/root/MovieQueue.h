// Full-screen movies: the engine's queue of movie names, played at the end
// of the frame (or by the loading screen during a load), and the subtitle
// definitions found from a movie's name.
#pragma once

#include <cstdint>
#include <string>

class MorvekEngine;

namespace Morvek {

struct FmvSubtitle {
    const char* sSubtitleId;   // string id of the line
    float fStart;              // seconds of movie time
    float fEnd;
};

struct DefFmvSubtitles {
    uint32_t mSubtitleCount;
    FmvSubtitle* subtitles;
};

void RegisterFmvSubtitlesSchema();   // DT_FMV_SUBTITLES and its asset type ".subtitle.xml"

} // namespace Morvek

// "FMV\name.wmv" gives "name.subtitle.xml"; any other name gives "".
std::string MorvekSubtitleAssetName(const char* movieName);
// The line shown at a movie time (strictly inside its start and end), or null.
const Morvek::FmvSubtitle* MorvekFindSubtitle(const Morvek::DefFmvSubtitles* subtitles, float time);

void MorvekPrepareMovie(const char* name);            // resets the text state; with a name, finds its subtitles
const Morvek::DefFmvSubtitles* MorvekCurrentSubtitles();  // those of the prepared movie, or null
void MorvekPrepareMovieSubtitles(const char* name);   // preloads the subtitles a movie may need, in every language
void MorvekPlayMovie(const char* name);               // plays one movie full-screen; returns when it has ended
