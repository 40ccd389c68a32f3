// The loading screen's text: a loading hint that changes every 20 s, or,
// while a story movie plays, that movie's subtitles. The movie layer calls
// the text update on every service step while a movie plays.
#pragma once

#include <cstdint>

void MorvekResetLoadingScreenText();                       // every movie preparation: no text, fade 0, first call next
void MorvekLoadingScreenText(float fadeFloor, bool loadingMode);
void MorvekLoadingScreenSkipRefused();                     // the icon shows at full strength again
uint32_t MorvekLoadingScreenTextId();                      // the string id CRC shown, 0 for none
float MorvekLoadingScreenFade();
void MorvekWaitForLoadingScreenJob();                      // returns once no loading-screen job runs

// The random hints, in table order (one stands twice).
constexpr int kLoadingHintCount = 38;
extern const char* const kLoadingHints[kLoadingHintCount];
