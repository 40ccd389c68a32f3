// The profile's save data through the real platform wrapper, in the test
// bundle's documents folder: the file image, transfers and their failures,
// damaged files, slot operations and presence.
#include "game/player/ProfilePersistanceMgr.h"

#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "input/MorvekInputBase.h"
#include "input/PlatformWrapperDX.h"
#include "platform/shell/GameInternal.h"
#include "platform/shell/tests/ShellTestBundle.h"
#include "platform/win32/DurableFiles.h"
#include "JovTech/System/UI/RegionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <malloc.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Morvek;

using Result = std::pair<bool, int32_t>;
std::vector<Result> gLoads;
std::vector<Result> gSaves;
void LoadDone(bool ok, int32_t code) { gLoads.emplace_back(ok, code); }
void SaveDone(bool ok, int32_t code) { gSaves.emplace_back(ok, code); }

constexpr size_t kFileSize = 267728;
constexpr size_t SlotAt(int slot) { return 208 + kProgressionSlotSize * size_t(slot); }

std::string DocumentsFolder()
{
    char folder[1024] = {};
    Tessary::Win::GetDocumentsPath(folder, sizeof folder);
    return folder;
}

class SaveData : public ::testing::Test {
public:   // the table rows act on the fixture
    void SetUp() override
    {
        mFolder = DocumentsFolder();
        ASSERT_EQ(mFolder.rfind(ShellTest::Root(), 0), 0u) << "the documents folder lies in the test's folder";
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        gLoads.clear();
        gSaves.clear();
        gpPlayerDravnPersistanceManager = &mRecords;
        mSave = std::make_unique<ProfilePersistanceMgr>();
        gpProfilePersistanceMgr = mSave.get();
        Hook(*mSave);
    }

    void TearDown() override
    {
        gpProfilePersistanceMgr = nullptr;
        mSave.reset();
        gpPlayerDravnPersistanceManager = nullptr;
        MorvekInputBase::SetPlatformUserIndex(0, 0);
        fs::remove_all(mFolder);
    }

    static void Hook(ProfilePersistanceMgr& save)
    {
        save.SetLoadDoneCallback(LoadDone);
        save.SetSaveDoneCallback(SaveDone);
    }

    // Two frames: the wrapper serves the request, the manager reports it
    // (a reported error takes one frame more).
    void Frames(ProfilePersistanceMgr& save, int count = 3)
    {
        for (int i = 0; i < count; ++i) {
            PlatformWrapperDX::Instance().Update(1.0f / 30.0f);
            save.Update();
        }
    }
    void Frames(int count = 3) { Frames(*mSave, count); }

    std::string Path(const char* name) const { return mFolder + "/" + name; }
    // The kept copies of damaged files in the folder, by name.
    std::map<std::string, std::string> KeptCopies() const
    {
        std::map<std::string, std::string> kept;
        for (const fs::directory_entry& entry : fs::directory_iterator(mFolder))
            if (const std::string name = entry.path().filename().string(); name.rfind(kDamagedSaveFileName, 0) == 0)
                kept[name] = ShellTest::ReadFile(entry.path().string());
        return kept;
    }
    void RemoveKeptCopies() const
    {
        for (const auto& [name, bytes] : KeptCopies())
            fs::remove_all(Path(name.c_str()));
    }
    std::string File(const char* name = kSaveFileName) const { return fs::exists(Path(name)) ? ShellTest::ReadFile(Path(name)) : ""; }
    void Write(const std::string& bytes, const char* name = kSaveFileName) const { ShellTest::WriteFile(Path(name), bytes); }

    // A file with the record of a played game committed into slots 3 and 5.
    std::string GoodFile()
    {
        EXPECT_TRUE(mSave->NewGameInSlot(3));   // a new record for the profile
        PlayerDravnPersistance* record = mRecords.FindByProfile(0);
        record->AddPlayTime(75.5f);
        record->SetCostume("robe");
        mSave->LoadMasterData();
        Frames();
        EXPECT_TRUE(mSave->CommitSinglePlayerProgress(3));
        EXPECT_TRUE(mSave->NewGameInSlot(5));
        EXPECT_TRUE(mSave->CommitSinglePlayerProgress(5));
        EXPECT_TRUE(mSave->SaveMasterData());
        Frames();
        gLoads.clear();
        gSaves.clear();
        return File();
    }

    std::string mFolder;
    PlayerDravnPersistanceManager mRecords;
    std::unique_ptr<ProfilePersistanceMgr> mSave;
};

template <typename T>
T ReadAt(const std::string& bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <typename T>
void PutAt(std::string& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST_F(SaveData, AFirstStartFindsNoFileAndTheFirstSaveWritesTheDefaultImage)
{
    EXPECT_TRUE(mSave->LoadMasterData());
    Frames();
    ASSERT_EQ(gLoads, (std::vector<Result>{{false, 9}}));
    mSave->ResetDefaults();
    EXPECT_TRUE(mSave->SaveMasterData());
    Frames();
    ASSERT_EQ(gSaves, (std::vector<Result>{{true, 0}}));

    const std::string file = File();
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(uint8_t(file[104]), 11);
    for (size_t volume : {8, 12, 16})
        EXPECT_EQ(ReadAt<float>(file, volume), -12.5f) << volume;
    for (size_t flag = 96; flag <= 102; ++flag)
        EXPECT_EQ(uint8_t(file[flag]), 1) << flag;
    for (int slot = 0; slot < kNumSaveSlots; ++slot) {
        EXPECT_EQ(uint8_t(file[SlotAt(slot) + 29101]), 3) << slot;
        EXPECT_EQ(uint8_t(file[SlotAt(slot) + 33432]), 1) << slot;
        EXPECT_EQ(uint8_t(file[SlotAt(slot)]), 0) << slot;
    }
    EXPECT_FALSE(fs::exists(Path("QVOVT.BIN.tmp")));
}

// A save in flight when the game quits is finished at once: the file is
// whole on disk and the manager has reported the save before the process
// may end; with nothing in flight the wait does nothing.
TEST_F(SaveData, AQuitWaitsForTheSaveInFlight)
{
    mSave->FinishPendingSave();
    EXPECT_TRUE(gSaves.empty());
    ASSERT_TRUE(mSave->SaveMasterData());
    ASSERT_TRUE(mSave->IsSaving());
    EXPECT_FALSE(fs::exists(Path(kSaveFileName))) << "the platform serves it at its next update";
    mSave->FinishPendingSave();
    EXPECT_FALSE(mSave->IsSaving());
    ASSERT_EQ(gSaves.size(), 1u);
    EXPECT_EQ(gSaves[0], Result(true, ProfilePersistanceMgr::kResultOk));
    EXPECT_EQ(File().size(), kFileSize);
}

TEST_F(SaveData, AReloadRestoresTheHeaderTheSlotSummariesAndTheLookSensitivity)
{
    mSave->Header().mOptions.mMinimapShown = 0;   // byte 97
    mSave->Options().mLookSensitivity = 17;
    const std::string file = GoodFile();
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(uint8_t(file[97]), 0);
    EXPECT_EQ(ReadAt<int32_t>(file, 24), 5) << "the slot of the last commit";

    ProfilePersistanceMgr reloaded;
    Hook(reloaded);
    ASSERT_TRUE(reloaded.LoadMasterData());
    Frames(reloaded);
    ASSERT_EQ(gLoads, (std::vector<Result>{{true, 0}}));
    EXPECT_EQ(reloaded.SaveDataHeader()[97], 0);
    EXPECT_EQ(reloaded.GetOptions().mLookSensitivity, 17);
    EXPECT_FLOAT_EQ(reloaded.GetLookSensitivityScale(), 17.0f / 19.0f);
    SlotSummary summary;
    ASSERT_TRUE(reloaded.GetSlotSummary(3, summary));
    EXPECT_EQ(summary.mInUse, 1);
    EXPECT_FLOAT_EQ(summary.mPlayedSeconds, 75.5f);
    EXPECT_EQ(reloaded.Header().mSlotsInUse, 2);

    // The slot goes back into the profile's record.
    mRecords.FindOrCreateByProfile(0)->SetCostume("other");
    reloaded.SetActiveProfileKey(0);
    ASSERT_TRUE(reloaded.LoadSlotIntoProfile(3, true));
    EXPECT_STREQ(mRecords.FindByProfile(0)->GetCostume(), "robe");
    EXPECT_FLOAT_EQ(mRecords.FindByProfile(0)->GetPlayTime(), 75.5f);
}

// The profile's own unlockables ride in the header: concept art from byte
// 111, cinematics from byte 175, the highest difficulty in bit 0 of byte 207.
TEST_F(SaveData, TheProfilesUnlockablesAreSavedWithTheHeaderAndComeBack)
{
    mSave->ConceptArtFlags()[0] = 3;
    mSave->ConceptArtFlags()[63] = 1;
    mSave->CinematicFlags()[0] = 2;
    mSave->CinematicFlags()[31] = 3;
    mSave->SetHighestDifficultyUnlocked();
    const std::string file = GoodFile();
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(uint8_t(file[111]), 3);
    EXPECT_EQ(uint8_t(file[174]), 1);
    EXPECT_EQ(uint8_t(file[175]), 2);
    EXPECT_EQ(uint8_t(file[206]), 3);
    EXPECT_EQ(uint8_t(file[207]), 1);

    struct Row {
        const char* name;
        std::function<void(std::string&)> change;
        bool loads;
        uint8_t art0, cinematic31;
        bool highest;
    };
    const Row rows[] = {
        {"the file as saved", [](std::string&) {}, true, 3, 3, true},
        // A file written before these bytes held anything: all of them 0.
        {"an older save", [](std::string& f) { std::memset(f.data() + 111, 0, 97); }, true, 0, 0, false},
        {"another bit of byte 207 is the scripts'", [](std::string& f) { f[207] = 0x40; }, true, 3, 3, false},
        {"a damaged slot", [](std::string& f) { PutAt<float>(f, SlotAt(3), -1.0f); }, true, 3, 3, true},
        // The load fails: the working header's own unlockables stay.
        {"a damaged header", [](std::string& f) { PutAt<int32_t>(f, 28, 9); }, false, 7, 7, true},
        {"a file cut short", [](std::string& f) { f.resize(150); }, false, 7, 7, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string changed = file;
        row.change(changed);
        Write(changed);
        ProfilePersistanceMgr reloaded;
        Hook(reloaded);
        reloaded.ConceptArtFlags()[0] = 7;
        reloaded.CinematicFlags()[31] = 7;
        reloaded.SetHighestDifficultyUnlocked();
        gLoads.clear();
        ASSERT_TRUE(reloaded.LoadMasterData());
        Frames(reloaded);
        ASSERT_EQ(gLoads.size(), 1u);
        EXPECT_EQ(gLoads[0].first, row.loads);
        EXPECT_EQ(reloaded.ConceptArtFlags()[0], row.art0);
        EXPECT_EQ(reloaded.CinematicFlags()[31], row.cinematic31);
        EXPECT_EQ(reloaded.IsHighestDifficultyUnlocked(), row.highest);
    }

    // A new profile starts with none of them.
    mSave->Reset();
    EXPECT_EQ(mSave->ConceptArtFlags()[0], 0);
    EXPECT_EQ(mSave->CinematicFlags()[31], 0);
    EXPECT_FALSE(mSave->IsHighestDifficultyUnlocked());
}

// Run in a child process: saves a played game into the folder the
// environment names. Heap left dirty first, so a byte the save does not set
// differs between two children.
TEST_F(SaveData, ChildWritesAPlayedGame)
{
    const char* out = std::getenv("QO_SAVE_CHILD_OUT");
    const char* fill = std::getenv("QO_SAVE_CHILD_FILL");
    if (!out || !fill)
        GTEST_SKIP() << "run by SaveData.TwoProcessesWriteTheSameBytes";
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    {
        std::vector<void*> dirty;
        for (int i = 0; i < 16; ++i) {
            dirty.push_back(std::malloc(1 << 20));
            std::memset(dirty.back(), std::atoi(fill), 1 << 20);
        }
        for (void* block : dirty)
            std::free(block);
    }
    // The manager and record made here, on the dirtied heap.
    auto records = std::make_unique<PlayerDravnPersistanceManager>();
    gpPlayerDravnPersistanceManager = records.get();
    mSave = std::make_unique<ProfilePersistanceMgr>();
    Hook(*mSave);
    mSave->NewGameInSlot(1);
    records->FindByProfile(0)->AddPlayTime(12.0f);
    mSave->SaveMasterData();   // the master data is made by the save
    Frames();
    gSaves.clear();
    ASSERT_TRUE(mSave->CommitSinglePlayerProgress(1));
    ASSERT_TRUE(mSave->SaveMasterData());
    Frames();
    ASSERT_EQ(gSaves, (std::vector<Result>{{true, 0}}));
    fs::copy_file(Path(kSaveFileName), out, fs::copy_options::overwrite_existing);
    mSave.reset();
    gpPlayerDravnPersistanceManager = &mRecords;
}

TEST_F(SaveData, TwoProcessesWriteTheSameBytes)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> files;
    for (const char* fill : {"165", "90"}) {
        const std::string out = ShellTest::Root() + "/child-" + fill + ".bin";
        const std::string command = "QO_SAVE_CHILD_OUT='" + out + "' QO_SAVE_CHILD_FILL=" + fill + " '" + self +
                                    "' --gtest_filter=SaveData.ChildWritesAPlayedGame >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << fill;
        files.push_back(ShellTest::ReadFile(out));
        ASSERT_EQ(files.back().size(), kFileSize);
    }
    EXPECT_TRUE(files[0] == files[1]) << "no byte of the image is left to the heap";
    EXPECT_FLOAT_EQ(ReadAt<float>(files[0], SlotAt(1)), 12.0f);
}

TEST_F(SaveData, FailedTransfersReportTheirCodesAndLoseNothing)
{
    const std::string good = GoodFile();
    const std::vector<uint8_t> header(mSave->SaveDataHeader(), mSave->SaveDataHeader() + 208);
    struct Row {
        const char* name;
        std::function<void(SaveData&)> act;
        std::vector<Result> loads;
        std::vector<Result> saves;
    };
    const Row rows[] = {
        {"a load while a write runs is refused at once; the write goes on",
         [](SaveData& t) {
             EXPECT_TRUE(t.mSave->SaveMasterData());
             EXPECT_FALSE(t.mSave->LoadMasterData());
             EXPECT_EQ(gLoads, (std::vector<Result>{{false, 2}}));
             t.Frames();
         },
         {{false, 2}}, {{true, 0}}},
        {"no platform user: refused, and the next request is taken",
         [](SaveData& t) {
             MorvekInputBase::SetPlatformUserIndex(0, -1);
             EXPECT_FALSE(t.mSave->LoadMasterData());
             EXPECT_FALSE(t.mSave->IsLoading());
             EXPECT_FALSE(t.mSave->SaveMasterData()) << "a write that cannot be handed over";
             MorvekInputBase::SetPlatformUserIndex(0, 0);
             EXPECT_TRUE(t.mSave->LoadMasterData());
             t.Frames();
         },
         {{false, 2}, {true, 0}}, {{false, 1}}},
        {"a 100-byte file",
         [&](SaveData& t) {
             t.Write(good.substr(0, 100));
             EXPECT_TRUE(t.mSave->LoadMasterData());
             t.Frames();
             t.Write(good);
         },
         {{false, 8}}, {}},
        {"a folder that takes no file keeps the previous one",
         [](SaveData& t) {
             // Files stop at 1,000 bytes: the write cannot complete.
             rlimit old{};
             getrlimit(RLIMIT_FSIZE, &old);
             auto* previous = std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = old;
             small.rlim_cur = 1000;
             setrlimit(RLIMIT_FSIZE, &small);
             EXPECT_TRUE(t.mSave->SaveMasterData());
             t.Frames();
             setrlimit(RLIMIT_FSIZE, &old);
             std::signal(SIGXFSZ, previous);
             EXPECT_FALSE(fs::exists(t.Path("QVOVT.BIN.tmp")));
         },
         {}, {{false, 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gLoads.clear();
        gSaves.clear();
        row.act(*this);
        EXPECT_EQ(gLoads, row.loads);
        EXPECT_EQ(gSaves, row.saves);
        EXPECT_EQ(std::vector<uint8_t>(mSave->SaveDataHeader(), mSave->SaveDataHeader() + 208), header);
        EXPECT_TRUE(File() == good) << "the file on disk is the good one";
        EXPECT_EQ(mSave->GetState(), 0);
    }
}

TEST_F(SaveData, ASignOutTakesBackTheRequestsThatStillPointAtItsBlocks)
{
    const std::string good = GoodFile();
    for (bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "save");
        ASSERT_TRUE(load ? mSave->LoadMasterData() : mSave->SaveMasterData());
        mSave->ClearRecords();
        PlatformWrapperDX::Instance().Update(1.0f / 30.0f);
        EXPECT_EQ(mSave->GetState(), 0) << "the wrapper served nothing";
        EXPECT_FALSE(mSave->GetMasterData());
        EXPECT_TRUE(File() == good);
        Hook(*mSave);
    }
    ASSERT_TRUE(mSave->LoadMasterData());
    Frames();
    EXPECT_EQ(gLoads, (std::vector<Result>{{true, 0}}));
}

TEST_F(SaveData, WrapperErrorsBecomeResultCodes)
{
    EXPECT_TRUE(mSave->LoadMasterData());   // the manager the reports reach
    const struct {
        int32_t error;
        int32_t code;
    } rows[] = {{0, 1}, {1, 4}, {5, 8}, {9, 12}, {10, 1}, {-3, 1}};
    for (const auto& row : rows) {
        ProfilePersistanceMgr::OnLoadError(row.error);
        EXPECT_EQ(mSave->GetLoadCode(), row.code) << row.error;
        EXPECT_EQ(mSave->GetState(), 3);
        ProfilePersistanceMgr::OnSaveError(row.error);
        EXPECT_EQ(mSave->GetSaveCode(), row.code) << row.error;
    }
    Frames();
}

TEST_F(SaveData, DamagedFilesFailOrLoadWithTheSlotEmptiedAndAreKeptAside)
{
    const std::string good = GoodFile();
    const size_t slot3 = SlotAt(3);
    struct Row {
        const char* name;
        std::function<void(std::string&)> damage;
        bool headerCase;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"slots in use 9", [](std::string& f) { PutAt<int32_t>(f, 28, 9); }, true},
        {"last-commit slot -1", [](std::string& f) { PutAt<int32_t>(f, 24, -1); }, true},
        {"last-commit slot 8", [](std::string& f) { PutAt<int32_t>(f, 24, 8); }, true},
        {"look sensitivity 0", [](std::string& f) { f[104] = 0; }, true},
        {"a NaN volume", [&](std::string& f) { PutAt<float>(f, 12, nan); }, true},
        {"slots in use differ from the flags", [](std::string& f) { PutAt<int32_t>(f, 28, 1); }, true},
        {"mSaveSlot 12", [&](std::string& f) { PutAt<int32_t>(f, slot3 + 0x7AC, 12); }, false},
        {"513 unlocked packages", [&](std::string& f) { PutAt<int32_t>(f, slot3 + 0x8290, 513); }, false},
        {"an unterminated costume", [&](std::string& f) { std::memset(f.data() + slot3 + 0x14, 'a', 128); }, false},
        {"20 objective steps", [&](std::string& f) { PutAt<int32_t>(f, slot3 + 0x7A4, 20); }, false},
        {"a negative played time", [&](std::string& f) { PutAt<float>(f, slot3, -1.0f); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProfilePersistanceMgr load;
        Hook(load);
        load.Options().mLookSensitivity = 4;   // a working header of its own
        const std::vector<uint8_t> before(load.SaveDataHeader(), load.SaveDataHeader() + 208);
        std::string damaged = good;
        row.damage(damaged);
        Write(damaged);
        RemoveKeptCopies();
        gLoads.clear();
        ASSERT_TRUE(load.LoadMasterData());
        Frames(load);
        EXPECT_TRUE(File(kDamagedSaveFileName) == damaged) << "the damaged file is kept";
        if (row.headerCase) {
            EXPECT_EQ(gLoads, (std::vector<Result>{{false, 1}}));
            EXPECT_EQ(std::vector<uint8_t>(load.SaveDataHeader(), load.SaveDataHeader() + 208), before);
        } else {
            EXPECT_EQ(gLoads, (std::vector<Result>{{true, 0}}));
            EXPECT_FALSE(load.IsSlotUsed(3));
            EXPECT_TRUE(load.IsSlotUsed(5));
            EXPECT_EQ(load.Header().mSlotsInUse, 1);
            ASSERT_TRUE(load.GetMasterData());
            EXPECT_EQ(load.GetMasterData()->Slot(3)[29101], 3) << "an empty slot";
            int32_t savedSlot = 0;
            std::memcpy(&savedSlot, load.GetMasterData()->Slot(5) + 0x7AC, sizeof savedSlot);
            EXPECT_EQ(savedSlot, 5) << "the other slot loads";
        }
    }
    // A sound file keeps no copy.
    fs::remove(Path(kDamagedSaveFileName));
    Write(good);
    ASSERT_TRUE(mSave->LoadMasterData());
    Frames();
    EXPECT_FALSE(fs::exists(Path(kDamagedSaveFileName)));
}

// A run started in a level signs in and reads the file; its first save (the
// checkpoint's auto-save) replaces the file. One the read could not take
// whole, whatever is wrong with it, is first copied aside as it was, so
// the next save loses nothing of it.
TEST_F(SaveData, AFileTheLoadCannotTakeWholeIsKeptAsideBeforeTheFirstSaveReplacesIt)
{
    const std::string good = GoodFile();
    const struct {
        const char* name;
        std::string file;
        bool loads;
    } rows[] = {
        {"cut short at 100,000 bytes", good.substr(0, 100000), false},
        {"cut short by one byte", good.substr(0, kFileSize - 1), false},
        {"longer than a save (another image size)", good + std::string(1000, 'x'), true},
        {"a damaged header", [&] { std::string f = good; PutAt<int32_t>(f, 28, 9); return f; }(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(Path(kDamagedSaveFileName));
        Write(row.file);
        ProfilePersistanceMgr save;
        gpProfilePersistanceMgr = &save;
        save.SignInWithoutFrontEnd(0);
        Hook(save);
        gLoads.clear();
        gSaves.clear();
        Frames(save);
        ASSERT_FALSE(save.IsLoading());
        EXPECT_TRUE(File(kDamagedSaveFileName) == row.file) << "the file is kept aside as it was";
        EXPECT_TRUE(File() == row.file) << "the read changes nothing on disk";
        EXPECT_TRUE(save.IsAutoSaveAllowed());
        EXPECT_EQ(save.IsSlotUsed(3), row.loads);
        ASSERT_TRUE(save.SaveMasterData());
        Frames(save);
        EXPECT_EQ(gSaves, (std::vector<Result>{{true, 0}}));
        EXPECT_EQ(File().size(), kFileSize) << "the save is a whole image";
        EXPECT_TRUE(File(kDamagedSaveFileName) == row.file) << "the copy outlives the save";
        gpProfilePersistanceMgr = mSave.get();
    }
    // A whole file of the right size keeps no copy, and a missing one has none to keep.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "a sound file" : "no file");
        fs::remove(Path(kDamagedSaveFileName));
        if (present)
            Write(good);
        else
            fs::remove(Path(kSaveFileName));
        ASSERT_TRUE(mSave->LoadMasterData());
        Frames();
        EXPECT_FALSE(fs::exists(Path(kDamagedSaveFileName)));
    }
}

// Every start that finds a file it cannot take keeps that file under a name
// of its own: a second player's damaged file never replaces the first's
// copy, the same file found again is not kept twice, and past eight copies
// the oldest goes.
TEST_F(SaveData, AKeptCopyNeverReplacesAnEarlierOne)
{
    const std::string good = GoodFile();
    const auto start = [&](const std::string& file) {
        Write(file);
        ProfilePersistanceMgr load;
        Hook(load);
        ASSERT_TRUE(load.LoadMasterData());
        Frames(load);
        ASSERT_FALSE(load.IsLoading());
    };
    const auto shortFile = [&](int i) { return good.substr(0, 1000 + size_t(i)); };
    start(shortFile(0));
    start(shortFile(1));
    EXPECT_EQ(KeptCopies(), (std::map<std::string, std::string>{{"QVOVT.BIN.damaged", shortFile(0)},
                                                                 {"QVOVT.BIN.damaged.2", shortFile(1)}}));
    start(shortFile(1));
    EXPECT_EQ(KeptCopies().size(), 2u) << "the same file is kept once";

    std::string damaged = good;
    PutAt<int32_t>(damaged, 28, 9);
    start(damaged);
    EXPECT_TRUE(KeptCopies()["QVOVT.BIN.damaged.3"] == damaged) << "a damaged header as a cut-short file";

    for (int i = 2; i < 9; ++i)
        start(shortFile(i));
    const std::map<std::string, std::string> kept = KeptCopies();
    ASSERT_EQ(kept.size(), size_t(PlatformWrapperDX::kKeptSaveCopies));
    EXPECT_FALSE(kept.count("QVOVT.BIN.damaged")) << "the oldest goes";
    EXPECT_FALSE(kept.count("QVOVT.BIN.damaged.2"));
    EXPECT_TRUE(kept.at("QVOVT.BIN.damaged.3") == damaged);
    for (int i = 2; i < 9; ++i)
        EXPECT_TRUE(kept.at("QVOVT.BIN.damaged." + std::to_string(i + 2)) == shortFile(i)) << i;
    RemoveKeptCopies();
}

// When even the copy cannot be made, the refused file stays as it is: no
// auto-save is offered and no save replaces it, until a later read that
// keeps it aside (or takes it whole) settles it.
TEST_F(SaveData, ARefusedFileThatCannotBeCopiedAsideIsNeverReplaced)
{
    const std::string shortFile = GoodFile().substr(0, 5000);
    Write(shortFile);
    QEL::SetFileSyncHook([](int) { return -1; });   // no copy reaches the disk
    mSave->Reset();
    mSave->SignInWithoutFrontEnd(0);
    Hook(*mSave);
    Frames();
    EXPECT_FALSE(mSave->IsAutoSaveAllowed()) << "auto-saves are off";
    EXPECT_FALSE(mSave->SaveMasterData());
    Frames();
    EXPECT_EQ(gSaves, (std::vector<Result>{{false, 1}}));
    EXPECT_TRUE(File() == shortFile) << "the file is not replaced";

    QEL::SetFileSyncHook(nullptr);
    EXPECT_TRUE(KeptCopies().empty());
    gSaves.clear();
    mSave->SetSlotChosen(true);
    ASSERT_TRUE(mSave->LoadMasterData());
    Frames();
    EXPECT_TRUE(File(kDamagedSaveFileName) == shortFile);
    EXPECT_TRUE(mSave->IsAutoSaveAllowed());
    ASSERT_TRUE(mSave->SaveMasterData());
    Frames();
    EXPECT_EQ(gSaves, (std::vector<Result>{{true, 0}}));
    EXPECT_EQ(File().size(), kFileSize);
}

// The save and the damaged file's copy are on disk before they count as
// done: each temporary file is synced before its rename and the folder
// after it; a sync that fails fails the save, and the old file stays.
int gSyncFailures = 0;
std::vector<std::string> gSynced;
int CountingSync(int descriptor)
{
    char name[4096] = {};
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), name, sizeof name - 1);
    gSynced.push_back(fs::path(length > 0 ? std::string(name, size_t(length)) : "?").filename().string());
    if (gSyncFailures > 0 && --gSyncFailures == 0)
        return -1;
    return 0;
}

TEST_F(SaveData, TheSaveAndTheDamagedCopyAreSyncedBeforeTheyCountAsDone)
{
    const std::string good = GoodFile();
    const std::string folder = fs::canonical(mFolder).filename().string();
    QEL::SetFileSyncHook(CountingSync);
    gSynced.clear();
    ASSERT_TRUE(mSave->SaveMasterData());
    Frames();
    EXPECT_EQ(gSynced, (std::vector<std::string>{"QVOVT.BIN.tmp", folder}));

    std::string damaged = good;
    PutAt<int32_t>(damaged, 28, 9);
    Write(damaged);
    gSynced.clear();
    ASSERT_TRUE(mSave->LoadMasterData());
    Frames();
    EXPECT_EQ(gSynced, (std::vector<std::string>{"QVOVT.BIN.damaged.tmp", folder}));

    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "the file's sync fails" : "the folder's sync fails");
        Write(good);
        gSaves.clear();
        gSyncFailures = failing;
        ASSERT_TRUE(mSave->SaveMasterData());
        Frames();
        EXPECT_EQ(gSaves, (std::vector<Result>{{false, ProfilePersistanceMgr::kResultWriteFailed}}));
        if (failing == 1) {
            EXPECT_TRUE(File() == good) << "the old file stays";
        }
        EXPECT_FALSE(fs::exists(Path("QVOVT.BIN.tmp")));
    }
    QEL::SetFileSyncHook(nullptr);
}

// A seeded byte flipper over the check of a read block: whatever it gives,
// what is taken is sound, and a refused block changes nothing.
TEST_F(SaveData, FlippedBytesNeverGiveAnUnsoundImage)
{
    const std::string good = GoodFile();
    std::mt19937 random(159);
    auto image = std::make_unique<MasterSaveData>();
    int refused = 0;
    int emptied = 0;
    for (int run = 0; run < 10000; ++run) {
        std::memcpy(image.get(), good.data(), kFileSize);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(image.get());
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Half the flips in the header and the used slots' checked fields.
            const size_t at = random() % 2 ? random() % 208 : SlotAt(3) + random() % kProgressionSlotSize;
            bytes[at] ^= uint8_t(1u << (random() % 8));
        }
        const ProfilePersistanceMgr::ImageCheck check = ProfilePersistanceMgr::CheckLoadedImage(*image);
        if (check == ProfilePersistanceMgr::kImageUnusable) {
            ++refused;
            continue;
        }
        emptied += check == ProfilePersistanceMgr::kImageSlotsEmptied;
        ASSERT_TRUE(SaveHeader::IsSound(image->mHeader)) << run;
        for (int slot = 0; slot < kNumSaveSlots; ++slot) {
            if (image->mHeader.mSlots[slot].mInUse) {
                ASSERT_TRUE(PlayerDravnPersistance::IsSlotSound(image->Slot(slot))) << run << " slot " << slot;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(emptied, 0);
}

// A new game in one slot and the save screen's save into another: the file
// the save writes is one the next start takes whole, the new game's slot
// with it (a slot is in use only with its record).
TEST_F(SaveData, ANewGameInOneSlotThenASaveIntoAnotherGivesAFileTheNextStartTakesWhole)
{
    ASSERT_TRUE(mSave->NewGameInSlot(2));
    ASSERT_TRUE(mSave->IsSlotUsed(2));
    ASSERT_TRUE(mSave->CommitSinglePlayerProgress(1));
    ASSERT_TRUE(mSave->SaveMasterData());
    Frames();
    ASSERT_EQ(gSaves, (std::vector<Result>{{true, 0}}));

    ProfilePersistanceMgr next;
    Hook(next);
    ASSERT_TRUE(next.LoadMasterData());
    Frames(next);
    EXPECT_EQ(gLoads, (std::vector<Result>{{true, 0}}));
    EXPECT_FALSE(fs::exists(Path(kDamagedSaveFileName))) << "the file is not called damaged";
    EXPECT_TRUE(next.IsSlotUsed(1));
    EXPECT_TRUE(next.IsSlotUsed(2)) << "the new game's slot stays";
    EXPECT_EQ(next.Header().mSlotsInUse, 2);
    int32_t savedSlot = 0;
    std::memcpy(&savedSlot, next.GetMasterData()->Slot(2) + 0x7AC, sizeof savedSlot);
    EXPECT_EQ(savedSlot, 2) << "the slot holds the new game's record";

    // Without a record to put in it a slot is not marked.
    gpPlayerDravnPersistanceManager = nullptr;
    ASSERT_TRUE(next.NewGameInSlot(6));
    EXPECT_FALSE(next.IsSlotUsed(6));
    gpPlayerDravnPersistanceManager = &mRecords;
}

TEST_F(SaveData, SlotOperationsRefuseSlotsOutsideTheEight)
{
    ASSERT_TRUE(mSave->NewGameInSlot(3));
    ASSERT_TRUE(mSave->NewGameInSlot(3));
    EXPECT_EQ(mSave->Header().mSlotsInUse, 1);
    ASSERT_TRUE(mRecords.FindByProfile(0));
    EXPECT_EQ(mRecords.FindByProfile(0)->Data().mSaveSlot, 3);

    mSave->SaveMasterData();   // makes the master data
    Frames();
    const std::vector<uint8_t> header(mSave->SaveDataHeader(), mSave->SaveDataHeader() + 208);
    SlotSummary summary{};
    for (int slot : {-1, 8, 1000, std::numeric_limits<int>::min()}) {
        EXPECT_FALSE(mSave->NewGameInSlot(slot)) << slot;
        EXPECT_FALSE(mSave->GetSlotSummary(slot, summary)) << slot;
        EXPECT_FALSE(mSave->CommitSinglePlayerProgress(slot)) << slot;
        EXPECT_FALSE(mSave->IsSlotUsed(slot)) << slot;
        EXPECT_FALSE(mSave->LoadSlotIntoProfile(slot, true)) << slot;
        EXPECT_EQ(mSave->GetSlotLevelKey(slot), 0u) << slot;
        EXPECT_EQ(mSave->GetSlotCampaignKey(slot), 0u) << slot;
        mSave->ClearSlotCheckpoint(slot);
    }
    EXPECT_EQ(std::vector<uint8_t>(mSave->SaveDataHeader(), mSave->SaveDataHeader() + 208), header);
}

TEST_F(SaveData, ACommitCopiesTheRecordAndClearingTheCheckpointZeroesItsWords)
{
    mSave->NewGameInSlot(6);
    PlayerDravnPersistance* record = mRecords.FindByProfile(0);
    mSave->SaveMasterData();
    Frames();
    record->AddPlayTime(30.0f);
    record->Data().mLevelStateCrc = 0xABCD1234u;
    record->Data().mCampaignCrc = 0x600Du;
    for (uint32_t& sector : record->Data().mCheckpointSectors)
        sector = 7;
    record->Data().mCheckpointRenName = 11;
    record->Data().mCheckpointRenPath = 12;

    // The checkpoint manager's commit, as bound at the game's start-up.
    BindProgressionServices();
    ASSERT_TRUE(GetQuorvaneServices().commitSinglePlayerProgress);
    GetQuorvaneServices().commitSinglePlayerProgress(6);
    EXPECT_EQ(mSave->Header().mLastCommitSlot, 6);
    EXPECT_FLOAT_EQ(mSave->Header().mSlots[6].mPlayedSeconds, 30.0f);
    EXPECT_EQ(mSave->GetSlotLevelKey(6), 0xABCD1234u);
    EXPECT_EQ(mSave->GetSlotCampaignKey(6), 0x600Du);
    std::vector<uint8_t> expected(kProgressionSlotSize);
    record->WriteSlot(expected.data());
    const uint8_t* slot = mSave->GetMasterData()->Slot(6);
    EXPECT_EQ(std::vector<uint8_t>(slot, slot + kProgressionSlotSize), expected);

    mSave->ClearSlotCheckpoint(6);
    for (size_t word = 0; word < 128; ++word)
        EXPECT_EQ(ReadAt<uint32_t>(std::string(reinterpret_cast<const char*>(slot), kProgressionSlotSize), 180 + 4 * word), 0u);
    EXPECT_EQ(ReadAt<uint32_t>(std::string(reinterpret_cast<const char*>(slot) + 704, 8), 0), 0u);
    EXPECT_EQ(ReadAt<uint32_t>(std::string(reinterpret_cast<const char*>(slot) + 704, 8), 4), 0u);
    EXPECT_EQ(mSave->GetSlotLevelKey(6), 0xABCD1234u) << "the rest of the slot stays";
    GetQuorvaneServices().commitSinglePlayerProgress = nullptr;
}

TEST_F(SaveData, SubtitlesFollowTheLanguageAndPresenceEveryFiveSeconds)
{
    RegionManager region;
    RegionManager* previous = gpRegionManager;
    gpRegionManager = &region;
    const struct {
        const char* language;
        uint8_t subtitles;
    } rows[] = {{"pl", 1}, {"PL", 1}, {"ru", 1}, {"en", 0}, {"de", 0}};
    for (const auto& row : rows) {
        region.SetLanguage(row.language);
        mSave->Reset();
        EXPECT_EQ(mSave->SaveDataHeader()[103], row.subtitles) << row.language;
    }
    gpRegionManager = previous;

    for (int frame = 0; frame < 30 * 16; ++frame)
        mSave->TickPresence(1.0f / 30.0f);
    EXPECT_EQ(mSave->GetPresenceUpdateCount(), 3) << "16 s of frames";
}

} // namespace

// A run that starts in a level signs profile 0 in as the front end would:
// a slot chosen (so auto-saves are allowed) and the file read, missing here
// so the defaults stay; a profile a sign-in already set up is left alone.
TEST_F(SaveData, ARunStartedInALevelSignsTheProfileInOnce)
{
    EXPECT_FALSE(mSave->IsAutoSaveAllowed());
    mSave->SetActiveProfileKey(2);
    mSave->SignInWithoutFrontEnd(0);
    EXPECT_TRUE(mSave->IsAutoSaveAllowed());
    EXPECT_TRUE(mSave->IsLoading());
    Frames();
    EXPECT_FALSE(mSave->IsLoading()) << "the missing file ends the read";
    EXPECT_NE(mSave->GetMasterData(), nullptr);
    EXPECT_TRUE(mSave->SaveMasterData()) << "the first save writes the file";
    Frames();
    EXPECT_EQ(File().size(), kFileSize);

    // Signed in already: nothing is read again.
    mSave->SignInWithoutFrontEnd(0);
    EXPECT_FALSE(mSave->IsLoading());
    ProfilePersistanceMgr chosen;
    chosen.SetSlotChosen(true);
    chosen.SignInWithoutFrontEnd(0);
    EXPECT_FALSE(chosen.IsLoading()) << "a slot a sign-in chose is kept";
}
