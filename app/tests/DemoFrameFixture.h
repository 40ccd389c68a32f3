// What the program-driven tests share: the fixture that starts the program
// itself on demo/ without a display and waits for the frame snapshot it
// saves, the pictures it saves read back as RGB, where a world point lands
// on them, the player and entity traces read by frame, and the places of the
// training room the tests' input scripts walk through. The tests are in the
// DemoFrame*Test.cpp files beside this one, one topic a file.
#pragma once

#include "tests/support/AudioCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace DemoFrameTests {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Reads a BMP file the program saved; false (with SDL's error) when it cannot.
bool LoadPicture(const std::string& path, Picture* out);

// Where a world point lands on a picture of the given size, seen from an
// eye looking at a target with up +y, the given vertical field of view and
// the picture's aspect.
void ProjectSeenFrom(const float eye[3], const float target[3], float fovDegrees, float x, float y, float z, const Picture& picture,
                     int* px, int* py);

// The same seen by the game camera's start: eye (0, 3, 10) looking at the
// origin with a vertical field of view of 43 degrees.
void Project(float x, float y, float z, const Picture& picture, int* px, int* py);

// The mean colour of the 5 x 5 pixels around (x, y): the floor's texture
// varies from texel to texel.
Rgb MeanAround(const Picture& picture, int x, int y);

// The pixels inside the box (x0, y0) … (x1, y1), clipped to the picture, that pass the test.
int CountPixels(const Picture& picture, int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& test);

// What the camera's start view shows of the training room: the clear colour
// of the annex over the walls, the obelisk lit from the lights' side and its
// shadow on the floor.
void ExpectTheTrainingRoomSeenFromTheStart(const Picture& picture);

// What a run that saved several pictures wrote to `text` (its standard
// error) with the one it saved at `picture`: from the save of the picture
// before it (or the run's start) to its own, so the entities' reports and
// the rest the snapshot option prints with each picture are that picture's.
std::string WrittenWith(const std::string& text, const fs::path& picture);

class DemoFrame : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string appProgram = QO_APP_PROGRAM;   // the program a run starts

    // Runs the program until it has saved its frame (or gives up shortly
    // before the test's time limit), then asks it to quit as the system does. The option names
    // which frames count: "QO_FRAME_SNAPSHOT" the world's, "QO_LOADING_SNAPSHOT"
    // the loading screen's with its movie up; `more` adds settings
    // ("NAME=value") of the option. What the program writes to standard
    // error is kept in `errors`.
    bool RunUntilSnapshot(const fs::path& snapshot, int frame, const std::string& option = "QO_FRAME_SNAPSHOT",
                          const std::vector<std::string>& more = {})
    {
        return RunUntilSnapshotOf(snapshot, snapshot, std::to_string(frame), option, more);
    }
    // The same with the option's frame text as given ("5,20" saves one
    // picture per frame), waiting for the picture `last`; `more` may also
    // hold other options ("QO_PLAYER_TRACE=...", "QEL_DIALOG_SCRIPT=...") as
    // they stand, as do a home of the run's own ("HOME=...", which leaves
    // the inherited XDG folders out), XDG folders and "QEL_FOLDER_ROOT="
    // (empty: no folder root, the user folders the desktop's under the
    // home; without it every run's are under the test's folder).
    bool RunUntilSnapshotOf(const fs::path& snapshot, const fs::path& last, const std::string& frames,
                            const std::string& option, const std::vector<std::string>& more);

    // The files of a traced run in the test's folder: "<name>.bmp",
    // "<name>-trace.txt" and "<name>-entities.txt".
    struct TracedRun {
        bool saved = false;   // the program saved the picture of the last frame
        fs::path picture, trace, entities;
    };
    // A run that draws nothing until the picture of `frame`, with the cue
    // and effect reports, the player trace and the entity trace of `entity`
    // (the snapshot's entity); `demoOnly` is its QO_DEMO_ONLY, `script` its
    // input script (none when empty). The files of an earlier run of that
    // name go first.
    TracedRun RunTraced(const std::string& name, int frame, const std::string& demoOnly, const std::string& entity,
                        const std::string& script = "");

    // A run paced as a player sees it, its sound written by OpenAL Soft's
    // wave-file output to `name`.wav in the test's folder, until the
    // picture of `frame` is saved (`more` as for RunUntilSnapshotOf): the
    // capture, empty (rate 0) when there is none.
    AudioCapture::Capture RunCapturingSound(const std::string& name, int frame, const std::vector<std::string>& more);
    // The settings that have a run write its sound's output to root/name.wav
    // (OpenAL Soft's wave-file output), the file of an earlier run removed.
    std::vector<std::string> SoundCaptureSettings(const std::string& name) const;

    // Where the run's standard error says the snapshot option found the
    // entity, and after how many seconds of game time.
    // A value the entity report gives after the entity's position (", mind state 2", ", health 18.00"); NaN without it.
    float EntityValue(const std::string& name, const std::string& what) const;
    bool EntityAt(const std::string& name, float* x, float* y, float* z, float* seconds) const;

    fs::path root;
    std::string errors;
    // The run waits for the program about as long as a test's own time limit
    // allows (5 and 10 minutes; the rows' own 20 under ThreadSanitizer): a
    // sanitized program on a loaded machine takes minutes to reach a few
    // seconds of game time, and the thread sanitizer's more than the other's
    // (the encounter's four waves and champion took over nine minutes).
#if defined(__SANITIZE_THREAD__)
    std::chrono::seconds patience{1140};
#elif defined(__SANITIZE_ADDRESS__)
    std::chrono::seconds patience{540};
#else
    std::chrono::seconds patience{270};
#endif
};

// The player's start in the hall ("player_start" of the training room's
// world description, whose radius of 0 puts the player on it whatever the
// generator draws); the player faces the hall's back left (yaw 252: 18
// degrees from the left wall's -x toward the back wall's -z), the room's
// action ahead of it.
inline constexpr float kStartX = 2.0391376f, kStartZ = -2.64639926f;
inline constexpr float kStartFacingX = -0.9510565f, kStartFacingZ = -0.3090170f;
// The red figure ("target"), ahead of the start a little to the side of its
// facing.
inline constexpr float kRedFigureX = -5.16f, kRedFigureZ = -3.26f;
// The mouse turns the view from the start's facing round to the hall's left
// wall (-x) while the world fades in (it settles by frame 15, within 0.1
// degrees of -x): the walks through the room that begin with it (to the
// pillar, through the doorway, to the raiders) are laid out from there.
#define QO_TURN_TO_THE_LEFT_WALL "3 mouse -200 0; 4 mouse -50 0; 5 mouse -20 0; 8 mouse -5 0; "

// One line of the player trace: the player's position and facing, the game
// camera's eye and target, its mode.
struct TraceLine {
    float x = 0, y = 0, z = 0, fx = 0, fz = 0, ex = 0, ey = 0, ez = 0, tx = 0, ty = 0, tz = 0;
    int mode = -1;
    float vx = 0, vy = 0, vz = 0;   // where the frame was drawn from, shakes and all
    float energy = -1;    // the player's vazid energy
    float health = -1;    // the player's health
    uint32_t state = 0;   // the name CRC of its move set's current state
};

// The trace's lines by world frame (index 0 unused); a damaged line ends it.
std::vector<TraceLine> ReadTrace(const fs::path& path);

// The player's place by world frame from the trace, with the frames in
// which there was no player (a level reload) left out.
std::map<int, TraceLine> ReadPlayerPlaces(const fs::path& path);

// The entity trace (QO_ENTITY_TRACE): each named entity's report at every
// world frame, by name and frame; a report as a snapshot writes it, from
// "entity <name>" on.
using EntityTrace = std::map<std::string, std::map<int, std::string>>;
EntityTrace ReadEntityTrace(const fs::path& path);

// A trace file's lines as they stand, and the lines of each world frame by
// the frame number that starts them ("frame N ..."), several a frame kept in
// order: two runs' traces compared frame by frame name the first that parts.
std::vector<std::string> Lines(const fs::path& path);
std::map<int, std::string> ByFrame(const std::vector<std::string>& lines);

// One value of an entity report, read after its name (", health 8.00": 8;
// NaN without it), its move set's state by the CRC of the state's name (0
// without one) and its position.
float ReportValue(const std::string& report, const std::string& what);
uint32_t ReportState(const std::string& report);
bool ReportPlace(const std::string& report, float* x, float* y, float* z);
struct Place {
    float x = 0, y = 0, z = 0;
};
// The places an entity's reports give, by frame (frames out of the world left out).
std::map<int, Place> PlacesOf(const std::map<int, std::string>& reports);
// The first frame from `from` on whose report passes the test, 0 when none does.
int FirstFrameWhere(const std::map<int, std::string>& reports, int from, const std::function<bool(const std::string&)>& test);

// The loudest 0.1 s window (stepped by 0.05 s) of the tone at `hz` from
// `from` to `to` seconds of a capture, and where that window starts.
float LoudestTone(const AudioCapture::Capture& heard, double hz, double from, double to, double* when = nullptr);

// That a run captured with RunCapturingSound (its standard error in
// `errors`) started the cue and that the cue's tone at `hz` is heard: at its
// loudest above 0.003 and four times what the capture held at that pitch
// before the second that led up to it. Records the level under `property`.
void ExpectTheCueHeardAboveItsQuiet(const AudioCapture::Capture& heard, const std::string& errors, const std::string& cue,
                                    double hz, const std::string& property);

// One start of the cue report (QO_FRAME_SNAPSHOT_CUES): which cue (its
// name under Shared/Sounds/, without ".cue.xml"), where and when (game time
// since the world's start; world frame n runs at (n - 1) / 30 s).
struct CueStart {
    std::string cue;
    float x = 0, y = 0, z = 0, seconds = 0;
    int Frame() const { return int(std::lround(seconds * 30.0f)) + 1; }
};
// The cue starts a run's standard error reports, each once.
std::vector<CueStart> CueStarts(const std::string& errors);
// The starts of a cue within `near` (across the floor) of a place, from
// frame `first` to frame `last`.
int StartsNear(const std::vector<CueStart>& starts, const std::string& cue, float x, float z, float near, int first, int last);

// A figure's body of the behaviour kit lying on the floor, by its entity
// report: its trunk's root part down and no part's frame as high as a seated
// figure's head (0.75). The frames are at the bones, a hand's at its arm's
// far end and a thigh's at the hip, so a body lying in a heap on its own
// limbs has one at about 0.6.
bool ReportsLyingOnTheFloor(const std::string& report);

// A figure's entity standing on the demo's floor is 0.01 up. One that got up
// from the floor stands there too, not on its lying body's part frames (the
// lowest a few centimetres up, at an ankle).
inline constexpr float kStandingEntityHeight = 0.01f;
void ExpectStandingOnTheFloor(float y, const std::string& report);

// A data tree like demo/ under `at` whose given files (paths under the data
// root) hold the given texts, with a copy of the program's bundle beside it
// (the program reads the "Assets" folder beside its bundle): every other
// data file is linked to demo/'s, the named packs ("gp", a level's name)
// written again by lpwrite from demo/'s lists, the program hard-linked. The
// copy's program, or an empty string.
std::string ProgramWithDataFiles(const fs::path& at, const std::map<fs::path, std::string>& files,
                                 const std::vector<std::string>& packs);
// A copy of the program (made under `at`) whose player's guard deflects no
// bolt (its deflection threshold 0, as when the deflection is spent), so a
// bolt that reaches the raised guard meets it; empty when the copy cannot be
// made or the player's data no longer holds the threshold.
std::string ProgramWhoseGuardDeflectsNothing(const fs::path& at);
// demo/'s file at `path` with `from` (found once) replaced by `to`; empty
// when the text is not there once.
std::string DemoFileReplacing(const fs::path& path, const std::string& from, const std::string& to);

// A player who fights well: it walks into the annex, kills the two raiders
// with three strikes and steps aside, off their bodies' line to the
// spawners at the back; from then on it keeps its guard up (R held), which
// takes every blow of the waves without harm, and every seven seconds, as
// its energy allows, raises the lightning shield (Q under the guard: no blow
// takes health for three seconds) and repulses what has come close under
// it (E under the guard: 15 to everything within 8 and a shove), so that
// the blows that fall while its guard is down for the repulse take nothing
// either. Its input script's entries up to frame `last`, each `offset`
// frames later than in a run that starts in the room.
std::string GuardShieldAndRepulse(int last, int offset = 0);

// A number of the player's camera file in the demo tree (-1 when missing).
float CameraFileValue(const std::string& field);
float IdealCameraDistance();

} // namespace DemoFrameTests
