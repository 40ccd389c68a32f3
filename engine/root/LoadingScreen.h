// The loading screen: while a world loads on the main thread, a worker plays
// the queued story movies or the looping loading movie and draws one
// full-screen frame after another. Its text is a loading hint that changes
// every 20 s, or, while a story movie plays, that movie's subtitles; the
// movie layer calls the text update on every service step while a movie
// plays.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

class MorvekEngine;

constexpr const char* kLoadingScreenMovie = "FMV\\FMV-LoadScreen.wmv";
constexpr uint32_t kPresentationJobName = 0x3D088889;   // the job name of the loading-screen and movie jobs
constexpr int kMovieSkipCountdown = 30;                 // frames a movie shows before it may be skipped
constexpr int kPresentationClosingFrames = 3;           // frames a job draws after its last movie

// Starts the loading-screen job on a worker (nothing without an idle worker
// or while one runs); the load ends it through MorvekFinishAsyncUIWork.
void MorvekBeginLoadingScreen(MorvekEngine* engine);
// Set while a story movie plays during a load: the asset handlers give the
// worker processor time.
bool MorvekLoadingScreenWantsTime();

void MorvekResetLoadingScreenText();                       // every movie preparation: no text, fade 0, first call next
void MorvekLoadingScreenText(float fadeFloor, bool loadingMode);
void MorvekLoadingScreenSkipRefused();                     // the icon shows at full strength again
// The next random hint's index in kLoadingHints: one step of the global
// generator, or of the hints' own once a seed is given for them (a run with
// a fixed seed); no seed puts them back on the global one.
int MorvekNextLoadingHint();
void MorvekSetLoadingHintSeed(std::optional<uint32_t> seed);
uint32_t MorvekLoadingScreenTextId();                      // the string id CRC shown, 0 for none
float MorvekLoadingScreenFade();
// The loading icon (six turning rings and the emblem, bottom right) as
// loading-screen items; the movie layer calls it after each movie frame.
void MorvekDrawLoadingIcon();
int MorvekLoadingIconAlpha(float fade);                    // the emblem's alpha, 0 to 229: full from fade 0.8 on

// The one presentation job (loading screen or full-screen movie) and the
// flags the frame drawing reads; set by the job's worker, read anywhere.
void MorvekSetLoadingScreenJob(uint32_t jobHandle);        // 0: the job ran on the caller
bool MorvekLoadingScreenJobFinished();
void MorvekWaitForLoadingScreenJob();                      // returns once no loading-screen job runs
void MorvekSetLoadingScreenJobRunning(bool running);
bool MorvekLoadingScreenJobRunning();
void MorvekSetLoadingScreenDrawing(bool drawing);
bool MorvekLoadingScreenDrawing();
// One full-screen frame of a loading screen or movie, under the render lock:
// the platform wrapper draws the movie and carries out its movie request.
void MorvekDrawLoadingFrame(MorvekEngine* engine);
// While set, the loading frames show what `paint` draws (the title screen's
// loading picture) in place of the movies; set before the load, cleared after.
void MorvekSetLoadingFramePainter(void (*paint)(void*), void* user);
// The main thread holds the device's context from its creation; it gives it
// up while a presentation job draws and takes it back when the job is over.
void MorvekHandContextToWorker();
void MorvekTakeContextBack();
// The engine's input is polled by one thread at a time. It is the main
// thread's, except while a presentation job polls it for a skip: a movie's
// job from its start, the loading screen's only once its load is done (the
// load itself resets and reads the input). The hand-over goes through the
// platform wrapper's movie lock, so each side sees what the other wrote.
void MorvekHandInputToWorker(MorvekEngine* engine);
void MorvekTakeInputBack();
// The renderer's lock (Morvek::RenderLock): each loading frame holds it; a
// world unload from the start of its loading screen to its barrier, a world
// load around each entity it makes and around the world's render settings.
std::recursive_mutex& MorvekRenderLock();
// Runs the system's event loop once without waiting, under the platform's
// event mutex: what the main thread does while a worker draws.
void MorvekRunSystemEventsOnce();

// The random hints, in table order (one stands twice).
constexpr int kLoadingHintCount = 38;
extern const char* const kLoadingHints[kLoadingHintCount];
