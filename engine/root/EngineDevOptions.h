#pragma once
// Developer options of the running program, read from the environment and
// counted in world frames (frames drawn in the world, loading screen down,
// the first being 1):
//
//   QO_INPUT_SCRIPT      key and mouse events posted through the system's
//                        event queue at given world frames: entries
//                        "<frame> key <name> down|up|tap", "<frame> mouse <dx> <dy>"
//                        and "<frame> button down|up|tap", separated by ';' or
//                        new lines. The events of frame N are posted when
//                        frame N - 1 has been drawn, in the order written, so
//                        frame N reads them all: a "tap" (down and up again)
//                        or a down and an up of one frame is a press shorter
//                        than a frame, as a quick click or a masher's tap is.
//   QO_JIGGLE            "0" starts the program with its jiggle bones off
//                        (the animation alone poses them).
//   QO_DESTRUCTION       "0" starts the program with destruction off: no
//                        destructible object is made.
//   QO_PLAYER_TRACE      a file that gets one line per world frame: the local
//                        player's position and facing, the game camera's eye,
//                        target and position mode, the eye of the render
//                        record the frame was drawn with ("view": the eye
//                        moved by the camera's shakes), and the player's
//                        ranged target (its actor, or "none").
//   QO_FRAME_SNAPSHOT_FRAME  beside QO_FRAME_SNAPSHOT (EngineFrame.cpp), one
//                        frame or a comma-separated list of them.
//   QO_ENTITY_TRACE      a file that gets, for every world frame, a line for
//                        each entity QO_FRAME_SNAPSHOT_ENTITY names: its
//                        report as a snapshot writes it (EngineFrame.cpp).
//   QO_RESIDENT_TRACE    a file that gets one line per world frame: the
//                        frame's number and the process's resident size in
//                        bytes, for watching memory over a long run.
//   QO_LEVEL_SELECT      any value but "0": the level selector opens before
//                        the first level (LevelSelectStart.h). While it is up
//                        its frames are the input script's frames, and the
//                        world's frames continue that count: after N selector
//                        frames world frame 1 is the script's frame N + 1.
//   QO_TITLE_SCREEN      any value but "0": the title screen opens before the
//                        first level (TitleScreenStart.h), its frames counted
//                        as the level selector's are; it wins over QO_LEVEL_SELECT.
//   QO_MAIN_MENU         any value but "0": the first level opens under the
//                        main menu, which holds it until a choice plays; the
//                        title screen leads to the main menu whatever it says.
//   QO_RANDOM_SEED       a number (decimal, or hexadecimal after 0x): the
//                        engine's global generator restarts from it as each
//                        world begins to fill, before its entities are made,
//                        and the loading screen's hints draw from a generator
//                        of their own, so a run is reproducible from its seed.
//   QO_SPARE_MODELS      a count up to 64: as each world fills, after its
//                        entities, that many model instances are made and
//                        kept unseen until the next world, as a HUD's or a
//                        room's extra models would be; the world plays the
//                        same with them as without.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class MorvekEngine;

namespace Morvek {

struct InputScriptEvent {
    enum Kind { kKey, kMouseMove, kButton };
    int frame = 0;
    Kind kind = kKey;
    uint16_t keyCode = 0;   // kKey: the virtual key code
    bool down = false;      // kKey, kButton
    int button = 0;         // kButton: 0 the left (primary) button, 1 the right (secondary)
    int dx = 0, dy = 0;     // kMouseMove, in pixels
};

// The entries of a script in frame order (equal frames keep their order).
// False, with a message naming the entry, for anything it does not read.
bool ParseInputScript(const std::string& text, std::vector<InputScriptEvent>* out, std::string* error);
// Frames of "60" or "60,150,300", ascending without repeats; false for a
// frame below 1 or anything else.
bool ParseSnapshotFrames(const std::string& text, std::vector<long>* out, std::string* error);
// Where the picture of a frame goes: the path itself for a single frame,
// else the path with "-<frame>" before its extension.
std::string SnapshotPathForFrame(const std::string& path, long frame, bool several);
// The virtual key code of a key's name ("W", "Space", "LeftArrow", ...), any case; false when unknown.
bool VirtualKeyOfName(const std::string& name, uint16_t* code);

// Posts every event of the script for the next world frame and writes the
// trace line of the frame just drawn; the engine frame calls it once per
// drawn world frame with that frame's number.
void RunFrameDevOptions(MorvekEngine* engine, int worldFrame);
// Posts the input script's events up to the frame after `frame`, once each.
void PostInputScriptEvents(int frame);
// The frames a start screen drew before the world: the world's frame numbers
// are the script's after them.
void SetInputScriptFrameOffset(int frames);
bool LevelSelectOption();   // QO_LEVEL_SELECT is set and not "0"
bool TitleScreenOption();   // QO_TITLE_SCREEN is set and not "0"
bool MainMenuOption();      // QO_MAIN_MENU is set and not "0"
// QO_NO_DRAW is set and not "0": every world frame runs as ever (its game
// time, input, simulation, the renderer's preparation of the frame with its
// visibility, the traces and reports) but the device's drawing is held, so
// nothing is rasterised or presented but the frames QO_FRAME_SNAPSHOT saves;
// with QO_FRAME_CLOCK too, the world's frames do not wait for the frame
// rate's tick (EngineFrame.cpp). The loading screen's frames are held too,
// unless QO_LOADING_SNAPSHOT asks for one of them; the title screen and the
// level selector draw as ever.
bool NoDrawOption();
// QO_NO_DRAW is "paced": as any other value, but a world frame still waits
// for the frame rate's tick under QO_FRAME_CLOCK, so the world keeps the
// wall clock's pace, as the sound device does (a run that records the sound
// output without drawing).
bool PacedNoDrawOption();
bool LoadingScreenDrawingHeld();   // QO_NO_DRAW without QO_LOADING_SNAPSHOT
// QO_RANDOM_SEED's text as a seed: decimal, or hexadecimal after "0x", at
// most 0xFFFFFFFF; false for anything else (a sign, a space, a trailing
// character).
bool ParseRandomSeed(const char* text, uint32_t* seed);
// The most model instances QO_SPARE_MODELS makes a world.
constexpr uint32_t kMaxSpareModels = 64;

struct EngineStartupOptions;
// The start-up switches of the environment (QO_JIGGLE, QO_DESTRUCTION,
// QO_RANDOM_SEED among them).
void ReadDevStartupOptions(EngineStartupOptions& options);
// The process's resident size in bytes (0 where the system does not say).
long long ResidentBytes();
// The file a trace option (QO_PLAYER_TRACE and the like) names, opened for
// writing; null when the variable is unset or empty, or, said on standard
// error, when the file cannot be written.
std::FILE* OpenTraceOption(const char* variable);
// The line QO_PLAYER_TRACE writes for a world frame.
std::string PlayerTraceLine(MorvekEngine* engine, int worldFrame);

} // namespace Morvek
