// The player's activity log: with the engine's activity-log switch on, the
// play of each level goes to a text file in the base directory. Once a
// second a sample of the frame, memory and loading figures with the
// player's position; an entry for each death of the player, each new
// checkpoint, each kill, named combo and level-up. One logger serves the
// whole run; it is made on first use and kept to the end of the process.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

class PlayerActivityLogger {
public:
    enum ElementType : int32_t { kSample, kPlayerDeath, kNewCheckpoint, kKill, kAbility, kLevelUp };
    enum StatisticGroup { kGpu, kFrame, kMem, kLoading, kGroupCount };

    // A running figure: its count, extremes, sum, and the maximum of each
    // value taken with the one before it (a single hitch does not raise it).
    struct Statistic {
        int32_t count = 0;
        float max = -3.4028235e38f;
        float min = 3.4028235e38f;
        float sum = 0.0f;
        float hitchFilteredMax = -3.4028235e38f;
        float previous = 3.4028235e38f;

        void Add(float value);
        void Reset() { *this = Statistic(); }
    };

    struct alignas(16) LogElement {
        int32_t type = kSample;
        VintraMath::Vec4 position;
        float time = 0.0f;
        float stats[kGroupCount][4] = {};   // max, average, min, hitch-filtered
        std::string text;

        // The element's line(s), within 512 bytes; an unknown type writes nothing.
        void Log(JOVOutFile& file) const;
    };

    static constexpr size_t kMaxPending = 128;
    static constexpr float kFlushInterval = 30.0f;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    PlayerActivityLogger();
    ~PlayerActivityLogger();
    PlayerActivityLogger(const PlayerActivityLogger&) = delete;
    PlayerActivityLogger& operator=(const PlayerActivityLogger&) = delete;

    static PlayerActivityLogger* Instance();          // null until first use
    static PlayerActivityLogger& GetOrCreate();
    // Flushes, closes and forgets the run's logger (a test's fresh start).
    static void DiscardInstance();

    // Once per think pass of each player controller.
    void Update(RenID player);
    // Dropped while no file is open; more than 128 pending are written first.
    void Add(const LogElement& element);
    // Writes what is pending (when a file is open) and empties the list.
    void Flush();
    // A new file for the world name; the previous file is flushed and closed.
    void CreateFileA();

    void AddLevelUpToLog(int level);
    void AddAbilityToLog(const char* name, RenID ren);
    void AddKillToLog(RenID ren);   // only for a Ren with an AI component

    bool FileOpen() const { return mFileOpen; }
    const std::string& WorldName() const { return mWorldName; }
    const std::string& FileName() const { return mFileName; }
    size_t PendingCount() const { return mPending.size(); }
    const std::vector<LogElement>& Pending() const { return mPending; }

    // The part of a file name made from a world or user name: folder
    // separators, ".." runs and control characters become '_', and at most
    // maxLength characters are kept.
    static std::string SafeFileNamePart(const std::string& text, size_t maxLength);

private:
    void ResetStatistics();
    void WriteHeader();

    std::vector<LogElement> mPending;
    float mLastSampleTime = 0.0f;
    Statistic mStats[kGroupCount];
    uint32_t mLastCheckpointNameCrc = 0;
    uint32_t mLastCheckpointPathKey = 0;
    std::string mWorldName;
    bool mAlive = false;
    float mLastFlushTime = 0.0f;
    JOVOutFile mFile;
    bool mFileOpen = false;
    std::string mFileName;
};

} // namespace Morvek
