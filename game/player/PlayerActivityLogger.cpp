/*
 * Records a play session as a text file per named world. A per-frame update detects a world
 * change, gathers frame statistics and turns them into one sample a second, and notices new
 * checkpoints and deaths; kills, abilities and level-ups are reported by outside callers. Both
 * routes end in a pending list that is formatted and written only on a flush, which happens on a
 * timer, on a paused frame, when the list grows too long, or before the file closes. Entries are
 * accepted only while a file is open, so the update must have seen a named world first.
 */
#include "game/player/PlayerActivityLogger.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/LevelName.h"
#include "engine/entity/LocationComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CheckpointManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"
#include "platform/win32/Clocks.h"
#include "platform/win32/SystemInfo.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// The single logger, owned here: GetOrCreate makes it, DiscardInstance deletes it, and it is null
// before and after.
PlayerActivityLogger* gActivityLogger = nullptr;

constexpr float kActivityLogPausedStep = 1.1920929e-7f;
constexpr int32_t kActivityLogNavSkipFlags = 0x3F3;   // nodes (and link ends) the log leaves out
constexpr size_t kActivityLogWorldPart = 64;          // characters of the world name in the file name
constexpr size_t kActivityLogUserPart = 32;

// Appends printf output to a bounded buffer; false (nothing appended) when it would not fit.
bool AppendActivityText(char* buffer, size_t size, size_t& used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// On success used advances past the text but not its terminator, so the next call overwrites that
// terminator.
bool AppendActivityText(char* buffer, size_t size, size_t& used, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
    // vsnprintf returns the length without the terminator, so equality already means truncation:
    // with 12 bytes left, 11 characters fit and 12 do not. The cut-off text is already in the
    // buffer by then, and the terminator put back at used removes it.
    if (written < 0 || size_t(written) >= size - used) {
        buffer[used] = '\0';
        return false;
    }
    used += size_t(written);
    return true;
}

// Falls back to the origin with w 1 when there is no player manager, no player or no position, so
// callers need no check of their own.
Vec4 FirstPlayerPosition()
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    const Vec4* position = player != kNoRen ? RenGetPosition(player) : nullptr;
    return position ? *position : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

Vec4 ActivityLogPosition(RenID ren)
{
    const Vec4* position = RenIsValid(ren) ? RenGetPosition(ren) : nullptr;
    return position ? *position : FirstPlayerPosition();
}

// A node is left out if it has any one of the mask's bits: flags 0x4 or 0x8 alone pass, while 0x10
// or 0x14 do not.
bool NavNodeLogged(const NavComp& node) { return (node.flags & kActivityLogNavSkipFlags) == 0; }

} // namespace

void PlayerActivityLogger::Statistic::Add(float value)
{
    ++count;
    sum += value;
    max = std::max(max, value);
    min = std::min(min, value);
    // Takes the smaller of each value and the one before it, so a lone spike is ignored. After 16,
    // frames of 100 and 17 give a max of 100 but a filtered max of 17; two slow frames in a row,
    // 100 and 90, give 90. previous must be updated after this line.
    hitchFilteredMax = std::max(hitchFilteredMax, std::min(value, previous));
    previous = value;
}

// Pairs with the operator delete below, which returns the block through jov_free. A plain operator
// new may not return null, hence the throw.
void* PlayerActivityLogger::operator new(size_t size)
{
    void* block = jov_alloc_heap(16, size, jov_current_heap(), "", "", 0);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void PlayerActivityLogger::operator delete(void* memory) { jov_free(memory); }

PlayerActivityLogger::PlayerActivityLogger() { ResetStatistics(); }

PlayerActivityLogger::~PlayerActivityLogger()
{
    // Must come before the close, since pending entries are written through mFile.
    Flush();
    mFile.Close();
}

PlayerActivityLogger* PlayerActivityLogger::Instance() { return gActivityLogger; }

PlayerActivityLogger& PlayerActivityLogger::GetOrCreate()
{
    if (!gActivityLogger)
        gActivityLogger = new PlayerActivityLogger;
    return *gActivityLogger;
}

// Deleting writes out what is pending through the destructor. Pointers and references obtained
// earlier dangle afterwards; a later GetOrCreate starts a fresh logger.
void PlayerActivityLogger::DiscardInstance()
{
    delete gActivityLogger;
    gActivityLogger = nullptr;
}

void PlayerActivityLogger::ResetStatistics()
{
    for (Statistic& statistic : mStats)
        statistic.Reset();
}

// Replaces characters one for one and never lengthens the text. A single dot stays, but each dot
// of a run becomes an underscore: "v1.2" is kept and "a/b..c" becomes "a_b__c". Neighbours are
// looked up in the source text, not in the output, so the last dot of a run is still recognised.
std::string PlayerActivityLogger::SafeFileNamePart(const std::string& text, size_t maxLength)
{
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < maxLength; ++i) {
        // Unsigned, so that bytes above 0x7f do not turn negative and count as control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool dotRun = c == '.' && ((i > 0 && text[i - 1] == '.') || (i + 1 < text.size() && text[i + 1] == '.'));
        const bool unsafe = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || dotRun;
        out.push_back(unsafe ? '_' : char(c));
    }
    return out;
}

void PlayerActivityLogger::Update(RenID player)
{
    // A new world gets a file of its own.
    // An unnamed world opens nothing: its entries are dropped.
    const char* level = MorvekGetCurrentLevelName();
    const std::string world = level ? level : "";
    // Checked before the pause test below, so a world change during a pause still switches files.
    if (world != mWorldName) {
        if (world.empty()) {
            Flush();
            mFile.Close();
            mFileOpen = false;
            // Forgetting the name makes a return to the same world count as a change, which opens
            // a new file.
            mWorldName.clear();
        } else {
            CreateFileA();
        }
    }

    // Paused frames are kept out of the statistics, and the pause is used to write out what is
    // pending.
    if (gEngineFrameTime < kActivityLogPausedStep) {
        Flush();
        return;
    }

    mStats[kGpu].Add(0.0f);
    mStats[kFrame].Add(gEngineRealFrameTime * 1000.0f);
    mStats[kMem].Add(float(jov_mem_free_bytes()) / 1024.0f);
    // Fed 0 or 1, so the average is the share of frames with a pack load pending: 15 of 60 frames
    // give 0.25.
    mStats[kLoading].Add(AssetCatalog::IsPackLoadPending() ? 1.0f : 0.0f);

    const float now = gEngineGameTime;
    // The sample covers the unpaused frames since the previous one, this frame included, as the
    // statistics are fed above.
    if (now > mLastSampleTime + 1.0f) {
        mLastSampleTime = now;
        LogElement sample;
        sample.type = kSample;
        sample.time = now;
        if (const Ren* record = RenGetRecord(player))
            RenGetAimPosition(record, sample.position, nullptr, nullptr);
        for (int group = 0; group < kGroupCount; ++group) {
            const Statistic& statistic = mStats[group];
            sample.stats[group][0] = statistic.max;
            sample.stats[group][1] = statistic.count ? statistic.sum / float(statistic.count) : 0.0f;
            sample.stats[group][2] = statistic.min;
            sample.stats[group][3] = statistic.hitchFilteredMax;
        }
        ResetStatistics();
        Add(sample);
    }

    const RenID checkpoint = gpCheckpointManager ? gpCheckpointManager->GetLastCheckpoint() : kNoRen;
    // A checkpoint is identified by name and path together and logged only when either changes.
    // With no valid checkpoint the remembered pair stays, so seeing the same one again adds no
    // entry.
    if (const Ren* record = RenGetRecord(checkpoint);
        record && (record->nameCrc != mLastCheckpointNameCrc || record->pathKey != mLastCheckpointPathKey)) {
        mLastCheckpointNameCrc = record->nameCrc;
        mLastCheckpointPathKey = record->pathKey;
        LogElement entry;
        entry.type = kNewCheckpoint;
        entry.time = now;
        char text[32];
        // The casts print both keys as signed numbers: 0xFFFFFFFE appears as -2.
        std::snprintf(text, sizeof(text), "%d,%d", int32_t(record->pathKey), int32_t(record->nameCrc));
        entry.text = text;
        Add(entry);
    }

    if (const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(player) : nullptr) {
        const bool alive = game->GetHealth() > 0.0f;
        // Logs only the change from alive to dead. Further frames at zero health add nothing until
        // health has been above zero again.
        if (alive != mAlive) {
            mAlive = alive;
            if (!alive) {
                LogElement death;
                death.type = kPlayerDeath;
                death.time = now;
                if (const Ren* record = RenGetRecord(player))
                    RenGetAimPosition(record, death.position, nullptr, nullptr);
                Add(death);
            }
        }
    }

    if (now > mLastFlushTime + kFlushInterval)
        Flush();
}

void PlayerActivityLogger::Add(const LogElement& element)
{
    if (!mFileOpen)
        return;
    // Tested before the push, so the list can reach kMaxPending + 1 entries before it is written.
    if (mPending.size() > kMaxPending)
        Flush();
    mPending.push_back(element);
}

void PlayerActivityLogger::Flush()
{
    if (mFileOpen && !mPending.empty()) {
        for (const LogElement& element : mPending)
            element.Log(mFile);
        mFile.Flush();
    }
    // Cleared even when no file is open, so entries cannot carry over into the next world's file.
    // Restarting the timer here makes the interval count from the latest flush, whatever caused
    // it.
    mPending.clear();
    mLastFlushTime = gEngineGameTime;
}

void PlayerActivityLogger::CreateFileA()
{
    // What the previous world left pending goes to its own file, which is then closed.
    Flush();
    mFile.Close();
    mFileOpen = false;

    const char* level = MorvekGetCurrentLevelName();
    // Set before the open and kept if that fails, so Update sees no change and does not retry
    // every frame.
    mWorldName = level && *level ? level : "NoWorldName";

    std::string name = "Log";
    char user[100] = {};
    DWORD userSize = sizeof(user);
    // If the user name cannot be read, the file name simply goes without this part.
    if (GetUserNameA(user, &userSize)) {
        user[sizeof(user) - 1] = '\0';
        name += "Win" + SafeFileNamePart(user, kActivityLogUserPart);
    }
    SYSTEMTIME clock{};
    GetLocalTime(&clock);
    char stamp[64];
    // Zero-padded fields from year down to second, so the stamps of one user's files sort by time.
    std::snprintf(stamp, sizeof(stamp), "%02d%02d%02d%02d%02d%02d", int(clock.wYear) - 2000, int(clock.wMonth),
                  int(clock.wDay), int(clock.wHour), int(clock.wMinute), int(clock.wSecond));
    name += stamp;
    name += SafeFileNamePart(mWorldName, kActivityLogWorldPart);
    name += ".txt";
    mFileName = name;

    mFileOpen = mFile.Open(name.c_str(), 1);
    if (mFileOpen) {
        // The header reaches the disk at once: a run that ends abruptly still names its level.
        WriteHeader();
        mFile.Flush();
    }
}

void PlayerActivityLogger::WriteHeader()
{
    char line[512];
    const int length = std::snprintf(line, sizeof(line),
                                     "// -- Log file of level %s\r\n"
                                     "// the the millisecond values are ( Max, Average, Min, Hitch-Filtered)\r\n",
                                     mWorldName.c_str());
    // snprintf returns the length the full text would have had; a long world name could push that
    // past the 511 characters actually held in line.
    if (length > 0)
        mFile.Write(line, std::min(size_t(length), sizeof(line) - 1));

    if (!gpNavManager || gpNavManager->GetNodes().empty())
        return;
    static const char kNavTitle[] = "\r\n// -- Nav Nodes\r\n";
    mFile.Write(kNavTitle, sizeof(kNavTitle) - 1);
    const auto& nodes = gpNavManager->GetNodes();
    char text[1024];
    // Nodes keep their index in the manager's list, so skipped ones leave gaps: nodes 0 and 2 may
    // be logged without a 1.
    for (size_t k = 0; k < nodes.size(); ++k) {
        const NavComp& node = nodes[k];
        if (!NavNodeLogged(node))
            continue;
        size_t used = 0;
        text[0] = '\0';
        AppendActivityText(text, sizeof(text), used, "nav=[%d] [%.2f,%.2f,%.2f][%.2f]\r\n", int(k), node.position.x,
                           node.position.y, node.position.z, node.radius);
        for (const NavLink& link : node.links) {
            if (!link.to || !NavNodeLogged(*link.to))
                continue;
            // Each edge is written under the node that holds the link, so a two-way connection
            // appears as two lines only if both nodes link to each other.
            const int target = gpNavManager->GetNavCompIndex(link.to);
            // A node with many links is written in pieces, never past the buffer.
            if (!AppendActivityText(text, sizeof(text), used, "edge=[%d][%d]\r\n", int(k), target)) {
                // The failed append left only whole lines in the buffer. They are written, and the
                // same edge is retried in the emptied buffer, where one line always fits.
                mFile.Write(text, used);
                used = 0;
                AppendActivityText(text, sizeof(text), used, "edge=[%d][%d]\r\n", int(k), target);
            }
        }
        mFile.Write(text, used);
    }
}

void PlayerActivityLogger::LogElement::Log(JOVOutFile& file) const
{
    char line[512];
    size_t used = 0;
    line[0] = '\0';
    const Vec4& p = position;
    const char* body = text.c_str();
    switch (type) {
    case kSample: {
        // Must stay in the order of the group constants, because the same index picks the name and
        // the values. The four lines precede the "t=" line they belong to.
        static const char* const kNames[kGroupCount] = {"gpu", "frame", "mem", "loading"};
        for (int group = 0; group < kGroupCount; ++group)
            AppendActivityText(line, sizeof(line), used, "  %s=[%.2f][%.2f][%.2f][%.2f]\r\n", kNames[group],
                               stats[group][0], stats[group][1], stats[group][2], stats[group][3]);
        AppendActivityText(line, sizeof(line), used, "t=%.2f playerPos=[%.2f,%.2f,%.2f]\r\n", time, p.x, p.y, p.z);
        break;
    }
    case kPlayerDeath:
        AppendActivityText(line, sizeof(line), used, "t=%.2f playerDeath=[%.2f,%.2f,%.2f]\r\n", time, p.x, p.y, p.z);
        break;
    case kNewCheckpoint:
        // The cap on the text keeps the entry within the 512-byte line; without it, a long text
        // would make the append fail and the whole entry would be lost.
        AppendActivityText(line, sizeof(line), used, "t=%.2f newCheckPoint=%.400s\r\n", time, body);
        break;
    case kKill:
        AppendActivityText(line, sizeof(line), used, "t=%.2f aiKill=[%.300s][%.2f,%.2f,%.2f]\r\n", time, body, p.x, p.y, p.z);
        break;
    case kAbility:
        AppendActivityText(line, sizeof(line), used, "t=%.2f ability=[%.300s][%.2f,%.2f,%.2f]\r\n", time, body, p.x, p.y,
                           p.z);
        break;
    case kLevelUp:
        AppendActivityText(line, sizeof(line), used, "t=%.2f levelUp=[%.300s][%.2f,%.2f,%.2f]\r\n", time, body, p.x, p.y,
                           p.z);
        break;
    default: return;
    }
    if (used)
        file.Write(line, used);
}

void PlayerActivityLogger::AddLevelUpToLog(int level)
{
    LogElement entry;
    entry.type = kLevelUp;
    entry.time = gEngineGameTime;
    entry.position = FirstPlayerPosition();
    entry.text = std::to_string(level);
    Add(entry);
}

void PlayerActivityLogger::AddAbilityToLog(const char* name, RenID ren)
{
    LogElement entry;
    entry.type = kAbility;
    entry.time = gEngineGameTime;
    entry.position = ActivityLogPosition(ren);
    // Constructing a std::string from a null pointer is undefined, so a missing name is logged as
    // empty.
    entry.text = name ? name : "";
    Add(entry);
}

void PlayerActivityLogger::AddKillToLog(RenID ren)
{
    // Only characters with an AI component are logged, so the call must come while the killed one
    // still has it.
    if (!gpAIManager || !gpAIManager->GetAIComp(ren))
        return;
    LogElement entry;
    entry.type = kKill;
    entry.time = gEngineGameTime;
    entry.position = ActivityLogPosition(ren);
    Add(entry);
}

} // namespace Morvek
