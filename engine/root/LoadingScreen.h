// The loading screen's text: a loading hint that changes every 20 s, or,
// while a story movie plays, that movie's subtitles. The movie layer calls
// the text update on every service step while a movie plays.
#pragma once

#include <cstdint>

class MorvekEngine;

void MorvekResetLoadingScreenText();                       // every movie preparation: no text, fade 0, first call next
void MorvekLoadingScreenText(float fadeFloor, bool loadingMode);
void MorvekLoadingScreenSkipRefused();                     // the icon shows at full strength again
uint32_t MorvekLoadingScreenTextId();                      // the string id CRC shown, 0 for none
float MorvekLoadingScreenFade();

// The one presentation job (loading screen or full-screen movie) and the
// flags the frame drawing reads; set by the job's worker, read anywhere.
void MorvekSetLoadingScreenJob(uint32_t jobHandle);        // 0: the job ran on the caller
bool MorvekLoadingScreenJobFinished();
void MorvekWaitForLoadingScreenJob();                      // returns once no loading-screen job runs
void MorvekSetLoadingScreenJobRunning(bool running);
bool MorvekLoadingScreenJobRunning();
void MorvekSetLoadingScreenDrawing(bool drawing);
bool MorvekLoadingScreenDrawing();
// One full-screen frame of a loading screen or movie: the platform wrapper
// draws the movie and carries out its movie request.
void MorvekDrawLoadingFrame(MorvekEngine* engine);

// The random hints, in table order (one stands twice).
constexpr int kLoadingHintCount = 38;
extern const char* const kLoadingHints[kLoadingHintCount];
