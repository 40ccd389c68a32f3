#include "engine/root/EngineDevOptions.h"

#include "animation/core/Controller.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenFind.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"
#include "game/camera/GameCamera.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <Carbon/Events.h>
#include <CoreGraphics/CGRemoteOperation.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <unistd.h>

namespace Morvek {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A whole decimal number, optionally signed.
bool ReadInt(const std::string& word, long* out)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || end != word.c_str() + word.size() || value < -1000000 || value > 1000000)
        return false;
    *out = value;
    return true;
}

// "down", "up", or "tap": down and up again at once, both reaching the same poll.
bool ReadUpDown(const std::string& word, bool* down, bool* tap)
{
    const std::string w = Lower(word);
    if (w != "down" && w != "up" && w != "tap")
        return false;
    *down = w != "up";
    *tap = w == "tap";
    return true;
}

} // namespace

bool VirtualKeyOfName(const std::string& name, uint16_t* code)
{
    // The keyboard's virtual key codes, by the keys' names.
    static const struct {
        const char* name;
        uint16_t code;
    } kKeys[] = {
        {"a", 0x00}, {"s", 0x01}, {"d", 0x02}, {"f", 0x03}, {"h", 0x04}, {"g", 0x05}, {"z", 0x06}, {"x", 0x07},
        {"c", 0x08}, {"v", 0x09}, {"b", 0x0B}, {"q", 0x0C}, {"w", 0x0D}, {"e", 0x0E}, {"r", 0x0F}, {"y", 0x10},
        {"t", 0x11}, {"1", 0x12}, {"2", 0x13}, {"3", 0x14}, {"4", 0x15}, {"6", 0x16}, {"5", 0x17}, {"9", 0x19},
        {"7", 0x1A}, {"8", 0x1C}, {"0", 0x1D}, {"o", 0x1F}, {"u", 0x20}, {"i", 0x22}, {"p", 0x23}, {"l", 0x25},
        {"j", 0x26}, {"k", 0x28}, {"n", 0x2D}, {"m", 0x2E}, {"return", 0x24}, {"tab", 0x30}, {"space", 0x31},
        {"escape", 0x35}, {"command", 0x37}, {"shift", 0x38}, {"capslock", 0x39}, {"option", 0x3A},
        {"control", 0x3B}, {"slash", 0x2C}, {"/", 0x2C}, {"leftarrow", 0x7B}, {"rightarrow", 0x7C}, {"downarrow", 0x7D}, {"uparrow", 0x7E},
    };
    const std::string wanted = Lower(name);
    for (const auto& key : kKeys)
        if (wanted == key.name) {
            *code = key.code;
            return true;
        }
    return false;
}

bool ParseInputScript(const std::string& text, std::vector<InputScriptEvent>* out, std::string* error)
{
    out->clear();
    std::string entry;
    std::vector<std::string> entries;
    for (const char c : text) {
        if (c == ';' || c == '\n') {
            entries.push_back(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    entries.push_back(entry);
    for (const std::string& e : entries) {
        std::istringstream words(e);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const auto fail = [&](const char* why) {
            *error = "input script entry \"" + e + "\": " + why;
            out->clear();
            return false;
        };
        InputScriptEvent event;
        bool tap = false;
        long frame = 0;
        if (!ReadInt(w[0], &frame) || frame < 1)
            return fail("the frame is not a number of 1 or more");
        event.frame = int(frame);
        const std::string what = w.size() > 1 ? Lower(w[1]) : "";
        if (what == "key") {
            event.kind = InputScriptEvent::kKey;
            if (w.size() != 4)
                return fail("a key takes a name and down or up");
            if (!VirtualKeyOfName(w[2], &event.keyCode))
                return fail("no key has that name");
            if (!ReadUpDown(w[3], &event.down, &tap))
                return fail("a key goes down, up or taps");
        } else if (what == "mouse") {
            event.kind = InputScriptEvent::kMouseMove;
            long dx = 0, dy = 0;
            if (w.size() != 4 || !ReadInt(w[2], &dx) || !ReadInt(w[3], &dy))
                return fail("a mouse move takes two whole numbers of pixels");
            event.dx = int(dx);
            event.dy = int(dy);
        } else if (what == "button") {
            // "button down" is the left button's; "button right down" names the button.
            event.kind = InputScriptEvent::kButton;
            const std::string which = w.size() == 4 ? Lower(w[2]) : "left";
            if (which == "right")
                event.button = 1;
            else if (which != "left")
                return fail("the button is the left or the right");
            if ((w.size() != 3 && w.size() != 4) || !ReadUpDown(w.back(), &event.down, &tap))
                return fail("a button goes down, up or taps");
        } else {
            return fail("an entry is a key, a mouse move or a button");
        }
        out->push_back(event);
        if (tap) {
            event.down = false;
            out->push_back(event);
        }
    }
    std::stable_sort(out->begin(), out->end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

bool ParseSnapshotFrames(const std::string& text, std::vector<long>* out, std::string* error)
{
    out->clear();
    std::string word;
    std::istringstream list(text);
    while (std::getline(list, word, ',')) {
        word.erase(0, word.find_first_not_of(" \t"));
        word.erase(word.find_last_not_of(" \t") + 1);
        long frame = 0;
        if (!ReadInt(word, &frame) || frame < 1) {
            *error = "snapshot frame \"" + word + "\" is not a number of 1 or more";
            out->clear();
            return false;
        }
        out->push_back(frame);
    }
    if (out->empty()) {
        *error = "no snapshot frame given";
        return false;
    }
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
    return true;
}

std::string SnapshotPathForFrame(const std::string& path, long frame, bool several)
{
    if (!several)
        return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, at) + "-" + std::to_string(frame) + path.substr(at);
}

// The directions the player's two arms point in its own frame (it faces +z,
// its left side toward +x): each arm's bone (the left shoulder's, and the
// right hand's, which hangs from the upper spine) turns the arm that hangs
// straight down in the bind pose. False without a posed skeleton.
namespace {
bool PlayerArmDirections(RenID player, float out[6])
{
    ChoreManager* chores = player ? AnimationManager::GetChoreManager(player) : nullptr;
    if (!chores)
        return false;
    Animation::Controller& controller = chores->GetController();
    const VintraMath::TQPair* model = controller.GetModel();
    const Animation::Skeleton* skeleton = controller.GetSkeleton();
    if (!model || !skeleton)
        return false;
    const char* const bones[2] = {"lShoulder[0]", "rHand[0]"};
    for (int arm = 0; arm < 2; ++arm) {
        const int bone = skeleton->FindBoneIndexByName(bones[arm]);
        if (bone < 0)
            return false;
        // q (0, -1, 0) q*, written out.
        const VintraMath::Quat& q = model[bone].q;
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        out[3 * arm + 0] = -2.0f * (x * y - w * z);
        out[3 * arm + 1] = -(1.0f - 2.0f * (x * x + z * z));
        out[3 * arm + 2] = -2.0f * (y * z + w * x);
    }
    return true;
}
} // namespace

std::string PlayerTraceLine(MorvekEngine* engine, int worldFrame)
{
    char line[512];
    int used = std::snprintf(line, sizeof line, "frame %d", worldFrame);
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    const Ren* record = player ? RenGetRecord(player) : nullptr;
    if (record && record->location) {
        const VintraMath::Mat44& m = record->location->matrix;
        used += std::snprintf(line + used, sizeof line - size_t(used), " player %.4f %.4f %.4f facing %.4f %.4f",
                              double(m.m[3][0]), double(m.m[3][1]), double(m.m[3][2]), double(m.m[2][0]),
                              double(m.m[2][2]));
    } else {
        used += std::snprintf(line + used, sizeof line - size_t(used), " noplayer");
    }
    const GameCamera* camera = engine ? engine->GetActiveCamera() : nullptr;
    if (camera) {
        const VintraMath::V4 eye = camera->GetEye(), target = camera->GetTarget();
        const VintraMath::Vec4& view = camera->mCamera.eye;   // where the frame was drawn from, shakes and all
        used += std::snprintf(line + used, sizeof line - size_t(used),
                              " eye %.4f %.4f %.4f target %.4f %.4f %.4f mode %d view %.4f %.4f %.4f", double(eye[0]),
                              double(eye[1]), double(eye[2]), double(target[0]), double(target[1]), double(target[2]),
                              camera->GetModeType(), double(view.x), double(view.y), double(view.z));
    } else {
        used += std::snprintf(line + used, sizeof line - size_t(used), " nocamera");
    }
    // The player's health, when it has a game component.
    if (const GameComp* game = player && gpGameManager ? gpGameManager->FindGameComp(player) : nullptr;
        game && used > 0 && size_t(used) < sizeof line)
        used += std::snprintf(line + used, sizeof line - size_t(used), " health %.2f", double(game->GetHealth()));
    // Its vazid energy and the name CRC of its move set's current state.
    const CharacterComp* character = player ? FindCharacterComp(player) : nullptr;
    MoveSetComp* moveSet = player && gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(player) : nullptr;
    if (character && used > 0 && size_t(used) < sizeof line)
        used += std::snprintf(line + used, sizeof line - size_t(used), " energy %.2f", double(character->energy.GetValue()));
    if (moveSet && used > 0 && size_t(used) < sizeof line)
        used += std::snprintf(line + used, sizeof line - size_t(used), " state %08x",
                              moveSet->Layer(MoveSetComp::kMainLayer).CurrentStateId());
    if (float arms[6]; used > 0 && size_t(used) < sizeof line && PlayerArmDirections(player, arms))
        used += std::snprintf(line + used, sizeof line - size_t(used), " arms %.3f %.3f %.3f %.3f %.3f %.3f", double(arms[0]),
                              double(arms[1]), double(arms[2]), double(arms[3]), double(arms[4]), double(arms[5]));
    // The attackers listed in the slots around it, whose sides its blocking
    // quadrants come from.
    if (character && used > 0 && size_t(used) < sizeof line)
        used += std::snprintf(line + used, sizeof line - size_t(used), " attackers %d", int(character->attackerCount));
    // In a vazid lock, its share of the duel (its mini game's meter against
    // an opponent without one).
    if (character && character->vurorLock.opponent != 0 && used > 0 && size_t(used) < sizeof line)
        used += std::snprintf(line + used, sizeof line - size_t(used), " lock %.3f", double(character->vurorLock.GetBalance()));
    const PlayerDravn* dravn = player ? GetPlayerDravn(player) : nullptr;
    // Once its stick rock has been played, that game's state (0 running, 1
    // failed or ended, 2 won) and its bar's fill.
    if (const MiniGameStickRock* rock = dravn ? &dravn->mMiniGames.mStickRock : nullptr;
        rock && rock->mElapsed > 0.0f && used > 0 && size_t(used) < sizeof line)
        used += std::snprintf(line + used, sizeof line - size_t(used), " rock %d %.3f", int(rock->GetState()), double(rock->mPct));
    // The player's ranged target by its actor, "none" without one: the
    // line's last field.
    const RenID ranged = dravn ? dravn->mTargeting.mRangedTarget : 0;
    if (used > 0 && size_t(used) < sizeof line)
        std::snprintf(line + used, sizeof line - size_t(used), " ranged %s", RenIsValid(ranged) ? RenGetActorName(ranged) : "none");
    return line;
}

namespace {

void PostScriptEvent(const InputScriptEvent& event)
{
    switch (event.kind) {
    case InputScriptEvent::kKey: CGPostKeyboardEvent(0, event.keyCode, event.down); break;
    case InputScriptEvent::kMouseMove:
    case InputScriptEvent::kButton: {
        static bool buttonDown[2] = {false, false};   // left, right
        Point at;
        GetGlobalMouse(&at);
        if (event.kind == InputScriptEvent::kButton)
            buttonDown[event.button] = event.down;
        const CGPoint to{double(at.h) + (event.kind == InputScriptEvent::kMouseMove ? event.dx : 0),
                         double(at.v) + (event.kind == InputScriptEvent::kMouseMove ? event.dy : 0)};
        CGPostMouseEvent(to, event.kind == InputScriptEvent::kMouseMove, 2, boolean_t(buttonDown[0]), boolean_t(buttonDown[1]));
        break;
    }
    }
}

} // namespace

void ReadDevStartupOptions(EngineStartupOptions& options)
{
    if (const char* jiggle = std::getenv("QO_JIGGLE"); jiggle && std::strcmp(jiggle, "0") == 0)
        options.jiggleEnabled = false;
    // QO_DESTRUCTION=0: the destruction manager starts disabled, so no
    // destructible object is made.
    if (const char* destruction = std::getenv("QO_DESTRUCTION"); destruction && std::strcmp(destruction, "0") == 0)
        options.destructionEnabled = false;
    // QO_RESTART_IN_PLACE (any value but "0"): after a death the player comes
    // back at a checkpoint of action 0 without the level being reloaded.
    if (const char* inPlace = std::getenv("QO_RESTART_IN_PLACE"); inPlace && *inPlace && std::strcmp(inPlace, "0") != 0)
        options.checkpointRestartInPlace = true;
    // QO_ACTIVITY_LOG (any value but "0"): the game writes the play of each
    // level to a "Log...<level>.txt" file in the base directory.
    if (const char* log = std::getenv("QO_ACTIVITY_LOG"); log && *log && std::strcmp(log, "0") != 0)
        options.activityLog = true;
    // QO_FLY_CAMERA (any value but "0"): the camera starts flying, with its
    // collision and ground height, steered by the "flycamera" input map.
    if (const char* fly = std::getenv("QO_FLY_CAMERA"); fly && *fly && std::strcmp(fly, "0") != 0)
        options.cameraAltStart = true;
    // QO_FRAME_CLOCK (any value but "0"): with a fixed frame rate, each world
    // frame's real step is that fixed step rather than the time the wall
    // clock measured. The input hold timers and everything else that counts
    // the real step then go by frames, so a run driven by an input script
    // plays the same on a loaded machine as on an idle one.
    if (const char* clock = std::getenv("QO_FRAME_CLOCK"); clock && *clock && std::strcmp(clock, "0") != 0)
        options.frameClock = true;
    if (const char* text = std::getenv("QO_RANDOM_SEED"); text && *text) {
        uint32_t seed = 0;
        if (ParseRandomSeed(text, &seed)) {
            options.fixedRandomSeed = true;
            options.randomSeed = seed;
        } else {
            std::fprintf(stderr, "QO_RANDOM_SEED: \"%s\" is not a 32-bit number; the draws are not fixed\n", text);
        }
    }
    if (const char* text = std::getenv("QO_SPARE_MODELS"); text && *text) {
        char* end = nullptr;
        const unsigned long count = std::strtoul(text, &end, 10);
        if (*end == '\0' && text[0] >= '0' && text[0] <= '9' && count <= kMaxSpareModels)
            options.spareModels = uint32_t(count);
        else
            std::fprintf(stderr, "QO_SPARE_MODELS: \"%s\" is not a count from 0 to %u; no spare models are made\n", text,
                         kMaxSpareModels);
    }
}

bool ParseRandomSeed(const char* text, uint32_t* seed)
{
    if (!text || !*text || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull)
        return false;
    *seed = uint32_t(value);
    return true;
}

namespace {

// QO_LIGHTNING_LINK=<ren>,<ren>: a lightning link of the default lightning
// from 1.2 above the first named entity's origin to 0.2 above the second's,
// started on the first frame both exist and kept until the world goes.
void RunLightningLinkOption()
{
    static bool read = false, started = false;
    static std::string first, second;
    if (!read) {
        read = true;
        if (const char* text = std::getenv("QO_LIGHTNING_LINK"); text && *text) {
            const std::string pair = text;
            const size_t comma = pair.find(',');
            if (comma == std::string::npos || comma == 0 || comma + 1 == pair.size())
                std::fprintf(stderr, "QO_LIGHTNING_LINK: \"%s\" is not <ren>,<ren>; no link is started\n", text);
            else
                first = pair.substr(0, comma), second = pair.substr(comma + 1);
        }
    }
    if (started || first.empty() || !gpVfxManager)
        return;
    const RenID a = RenFindIdByNameAndPath(NameCrc(first.c_str()), 0);
    const RenID b = RenFindIdByNameAndPath(NameCrc(second.c_str()), 0);
    if (!RenIsValid(a) || !RenIsValid(b))
        return;
    // From 1.2 up the first to 0.2 up the second (the obelisk's middle to the slab's top).
    VfxManager::LightningSlot* slot = gpVfxManager->AllocLightningSlot();
    started = gpVfxManager->StartLightningSlot(slot, a, 0, 1.0e9f, 0.0f, "DEVLINK");
    slot->target = b;
    gpVfxManager->AddLocalNode(slot, a, 0, VintraMath::V4(0, 1.2f, 0, 1), 1.0e30f);
    gpVfxManager->AddLocalNode(slot, b, 0, VintraMath::V4(0, 0.2f, 0, 1), 1.0e30f);
    if (started)
        std::fprintf(stderr, "QO_LIGHTNING_LINK: lightning from %s to %s\n", first.c_str(), second.c_str());
}

} // namespace

namespace {
int gScriptFrameOffset = 0;   // the start screen's frames before the world's first
} // namespace

void SetInputScriptFrameOffset(int frames) { gScriptFrameOffset = frames; }

void PostInputScriptEvents(int frame)
{
    static bool scriptRead = false;
    static std::vector<InputScriptEvent> script;
    static size_t next = 0;
    if (!scriptRead) {
        scriptRead = true;
        if (const char* text = std::getenv("QO_INPUT_SCRIPT"); text && *text) {
            std::string error;
            if (!ParseInputScript(text, &script, &error))
                std::fprintf(stderr, "QO_INPUT_SCRIPT: %s; no event is posted\n", error.c_str());
        }
    }
    // The events of the next frame go out now, so that its input reads them.
    for (; next < script.size() && script[next].frame <= frame + 1; ++next)
        PostScriptEvent(script[next]);
}

bool LevelSelectOption()
{
    const char* text = std::getenv("QO_LEVEL_SELECT");
    return text && *text && std::strcmp(text, "0") != 0;
}

bool NoDrawOption()
{
    static const bool on = [] {
        const char* text = std::getenv("QO_NO_DRAW");
        return text && *text && std::strcmp(text, "0") != 0;
    }();
    return on;
}

bool PacedNoDrawOption()
{
    static const bool on = [] {
        const char* text = std::getenv("QO_NO_DRAW");
        return text && std::strcmp(text, "paced") == 0;
    }();
    return on;
}

bool LoadingScreenDrawingHeld()
{
    static const bool held = [] {
        const char* snapshot = std::getenv("QO_LOADING_SNAPSHOT");
        return NoDrawOption() && !(snapshot && *snapshot);
    }();
    return held;
}

bool TitleScreenOption()
{
    const char* text = std::getenv("QO_TITLE_SCREEN");
    return text && *text && std::strcmp(text, "0") != 0;
}

bool MainMenuOption()
{
    const char* text = std::getenv("QO_MAIN_MENU");
    return text && *text && std::strcmp(text, "0") != 0;
}

void RunFrameDevOptions(MorvekEngine* engine, int worldFrame)
{
    RunLightningLinkOption();
    PostInputScriptEvents(worldFrame + gScriptFrameOffset);

    static FILE* const trace = OpenTraceOption("QO_PLAYER_TRACE");
    if (trace) {
        std::fprintf(trace, "%s\n", PlayerTraceLine(engine, worldFrame).c_str());
        std::fflush(trace);
    }

    static FILE* const resident = OpenTraceOption("QO_RESIDENT_TRACE");
    if (resident) {
        std::fprintf(resident, "%d %lld\n", worldFrame, ResidentBytes());
        std::fflush(resident);
    }
}

FILE* OpenTraceOption(const char* variable)
{
    const char* path = std::getenv(variable);
    if (!path || !*path)
        return nullptr;
    FILE* file = std::fopen(path, "w");
    if (!file)
        std::fprintf(stderr, "%s: cannot write %s\n", variable, path);
    return file;
}

long long ResidentBytes()
{
    // The second field of statm counts the resident pages.
    long long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    const bool read = std::fscanf(statm, "%lld %lld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace Morvek
