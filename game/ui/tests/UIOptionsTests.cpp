// The options pages' conversions between choices and stored values, the
// front-end page's refresh and apply on the save header, and the in-game
// pages' difficulty rows and options.
#include "game/ui/tests/GameUITestFixture.h"

#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/GameUIBindings.h"
#include "game/ui/UIOptionsQV.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace GameUITest;
using Morvek::SaveHeaderOptions;

constexpr float kSilence = -3.4028235e38f;

TEST(UIOptionConversions, VolumesBrightnessAndSensitivityBetweenChoicesAndStoredValues)
{
    const struct VolumeRow {
        float gain;
        int choice;
    } volumes[] = {{-25.0f, 2}, {0.0f, 19}, {kSilence, 1}, {-26.0f, 1}, {-12.5f, 11}, {6.0f, 23}};
    for (const VolumeRow& row : volumes)
        EXPECT_EQ(Morvek::UIVolumeToChoice(row.gain), row.choice) << row.gain;
    const struct ChoiceRow {
        int choice;
        float gain;
    } gains[] = {{1, kSilence}, {0, kSilence}, {2, -25.0f}, {19, 0.0f}};
    for (const ChoiceRow& row : gains)
        EXPECT_NEAR(Morvek::UIChoiceToVolume(row.choice), row.gain, 1e-4f) << row.choice;
    for (int choice = 1; choice <= 19; ++choice)   // every choice comes back as itself
        EXPECT_EQ(Morvek::UIVolumeToChoice(Morvek::UIChoiceToVolume(choice)), choice);

    const struct BrightnessRow {
        float brightness;
        int choice;
    } brightness[] = {{0.0f, 10}, {-1.0f, 1}, {1.0f, 19}, {-7.0f, 1}, {7.0f, 19}};
    for (const BrightnessRow& row : brightness)
        EXPECT_EQ(Morvek::UIBrightnessToChoice(row.brightness), row.choice) << row.brightness;
    EXPECT_EQ(Morvek::UIChoiceToBrightness(10), 0.0f);
    EXPECT_EQ(Morvek::UIChoiceToBrightness(0), -1.0f);   // 0 counts as the first choice
    EXPECT_EQ(Morvek::UIChoiceToBrightness(19), 1.0f);

    EXPECT_NEAR(Morvek::UIChoiceToSensitivity(19), 1.0f, 1e-6f);
    EXPECT_EQ(Morvek::UISensitivityToChoice(0.5f), 10);
    EXPECT_EQ(Morvek::UISensitivityToChoice(Morvek::UIChoiceToSensitivity(7)), 7);
}

class FrontEndOptions : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        Morvek::gpProfilePersistanceMgr = &save;
        hooks.RegisterUpdater("optionsFrontEndContract", new Morvek::UIUpdaterOptionsFrontendQV);
        ui->SetHooks(&hooks);
    }
    void TearDown() override
    {
        GameUIFixture::TearDown();
        Morvek::gpProfilePersistanceMgr = nullptr;
        mixer.reset();   // it clears the definition schemas: only once the presentations are unfiled
    }
    int Choice(const char* name) const { return int(Number("optionsFrontEndContract", name)); }
    void Request(int code)
    {
        Morvek::UISetElementInt(Contract("optionsFrontEndContract"), Id("requestRefresh"), code);
        ui->ThinkAll();
        EXPECT_EQ(Choice("requestRefresh"), 0);   // reset before acting
    }

    Morvek::ProfilePersistanceMgr save;
    Morvek::UIHooks hooks;
    std::unique_ptr<TestMixerDefinitions> mixer;
};

TEST_F(FrontEndOptions, TheAttachShowsTheStoredValuesAndAnUntouchedApplyKeepsThemAndAppliesThem)
{
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kBrightness, 0.0f);
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kEffectsGain, -25.0f);
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kMusicGain, 0.0f);
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kSpeechGain, kSilence);
    Load({"optionsFrontEndContract"});
    EXPECT_EQ(Choice("video1"), 10);
    EXPECT_EQ(Choice("audio1"), 2);
    EXPECT_EQ(Choice("audio2"), 19);
    EXPECT_EQ(Choice("audio3"), 1);

    uint8_t before[Morvek::ProfilePersistanceMgr::kSaveDataHeaderSize];
    std::memcpy(before, save.SaveDataHeader(), sizeof before);
    Request(2);
    EXPECT_EQ(std::memcmp(before, save.SaveDataHeader(), sizeof before), 0) << "the same bytes written back";

    // A changed page: stored, applied, and the brightness reaches the UI's service.
    Morvek::BindGameUINotices();
    Morvek::UISetElementInt(Contract("optionsFrontEndContract"), Id("video1"), 19);
    Morvek::UISetElementInt(Contract("optionsFrontEndContract"), Id("audio2"), 0);   // an unset choice counts as 1
    Request(2);
    EXPECT_EQ(Morvek::UIReadHeaderFloat(SaveHeaderOptions::kBrightness), 1.0f);
    EXPECT_EQ(Morvek::GetUIServices().brightness(), 1.0f);
    EXPECT_EQ(Morvek::UIReadHeaderFloat(SaveHeaderOptions::kMusicGain), kSilence);

    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kMusicGain, -12.5f);
    Request(1);
    EXPECT_EQ(Choice("audio2"), 11);
}

// The audio library started over a fake device and a mixer of the three
// buses the pages set: an apply reaches the buses, read back from the mixer.
TEST_F(FrontEndOptions, AnApplySetsTheThreeBusesGainsInTheAudioLibrary)
{
    FakeDriverPlatform platform;
    mixer = std::make_unique<TestMixerDefinitions>(
        MixerWrite::Mixer({{"Master", "Master", {1, 2, 3}, {}}, {"Master_SFX", "Leaf", {}, {}},
                           {"Music", "Leaf", {}, {}}, {"Speech", "Leaf", {}, {}}}),
        MixerWrite::Presets({MixerWrite::AllAt("Silence", {"Master_SFX", "Music", "Speech"}, -50.0f)}));
    static const uint32_t kSettings[4] = {0, 0, 0, 1};
    const auto lookup = [](uint32_t, const void** definition, void** asset) {
        *definition = nullptr;
        *asset = nullptr;
        return false;
    };
    ASSERT_EQ(Tonvel::kOk, Tonvel_Init("root", "English", kSettings, mixer->Mixer(), mixer->Presets(), lookup,
                                       [](void*) {}, [](const char*, char*, char*) { return false; },
                                       [](const char*) { return false; }, nullptr, nullptr, false, false));
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kEffectsGain, -25.0f);
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kMusicGain, 0.0f);
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kSpeechGain, Morvek::UIChoiceToVolume(11));
    for (const char* bus : {"Master_SFX", "Music", "Speech"})
        Morvek::TonvelSetUserGain(bus, -40.0f);
    Load({"optionsFrontEndContract"});
    Request(2);   // untouched: the stored gains, applied again
    EXPECT_EQ(Morvek::TonvelGetUserGain("Master_SFX"), -25.0f);
    EXPECT_EQ(Morvek::TonvelGetUserGain("Music"), 0.0f);
    EXPECT_NEAR(Morvek::TonvelGetUserGain("Speech"), Morvek::UIChoiceToVolume(11), 1e-5f);
    Morvek::UISetElementInt(Contract("optionsFrontEndContract"), Id("audio2"), 1);   // silence
    Request(2);
    EXPECT_LE(Morvek::TonvelGetUserGain("Music"), -50.0f) << "silence is the mixer's floor";
    Morvek::TonvelShutdown();
}

TEST_F(FrontEndOptions, WithoutSaveDataARequestIsResetAndChangesNothing)
{
    Load({"optionsFrontEndContract"});
    Morvek::gpProfilePersistanceMgr = nullptr;
    Morvek::UISetElementInt(Contract("optionsFrontEndContract"), Id("video1"), 7);
    Request(2);
    Request(1);
    EXPECT_EQ(Choice("video1"), 7);
    EXPECT_EQ(Morvek::UIReadHeaderFloat(SaveHeaderOptions::kBrightness), 0.0f);
}

} // namespace

namespace {

class InGameOptions : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        Morvek::gpProfilePersistanceMgr = &save;
        Morvek::gpPlayerDravnPersistanceManager = &records;
        records.FindOrCreateByProfile(0)->SetDifficulty(2);
        hooks.RegisterUpdater("optionsContract", new Morvek::UIUpdaterOptionsQV);
        ui->SetHooks(&hooks);
    }
    void TearDown() override
    {
        GameUIFixture::TearDown();
        Morvek::gpProfilePersistanceMgr = nullptr;
        Morvek::gpPlayerDravnPersistanceManager = nullptr;
    }
    int Choice(const char* name) const { return int(Number("optionsContract", name)); }
    void Request(int code)
    {
        Morvek::UISetElementInt(Contract("optionsContract"), Id("requestRefresh"), code);
        ui->ThinkAll();
        EXPECT_EQ(Choice("requestRefresh"), 0);
    }

    Morvek::ProfilePersistanceMgr save;
    Morvek::PlayerDravnPersistanceManager records;
    Morvek::UIHooks hooks;
};

TEST_F(InGameOptions, TheHighestDifficultyIsLockedUntilUnlocked)
{
    Load({"optionsContract"});
    const std::string locked = Text("optionsContract", "difficultyOptions");
    EXPECT_EQ(locked, "MENU_FRONTEND_DIFFICULTY_NOVICE\t0\nMENU_FRONTEND_DIFFICULTY_DRAVNWARRIOR\t0\n"
                      "MENU_FRONTEND_DIFFICULTY_DRAVNLORD\t0\nMENU_FRONTEND_DIFFICULTY_DRAVNMASTER\t1\n");
    save.SetHighestDifficultyUnlocked();
    Request(1);
    EXPECT_EQ(Text("optionsContract", "difficultyOptions").substr(locked.size() - 2), "0\n");
}

TEST_F(InGameOptions, ThePagesShowTheStoredOptionsAndAnUntouchedApplyKeepsEveryByte)
{
    Morvek::ProfileOptions& options = save.Options();
    options.mMinimapShown = 0;
    options.mYAxisInverted = 1;
    options.mLookSensitivity = 19;
    options.mSubtitles = 1;
    // Gains on the page's steps (the default -12.5 dB lies between two).
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kMusicGain, -25.0f);
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kEffectsGain, 0.0f);
    Morvek::UIWriteHeaderFloat(SaveHeaderOptions::kSpeechGain, kSilence);
    Load({"optionsContract"});
    const struct {
        const char* choice;
        int value;
    } shown[] = {{"difficulty1", 3}, {"difficulty3", 2}, {"difficulty4", 1}, {"difficulty8", 1},
                 {"controller2", 1}, {"controller5", 2}, {"controller3", 19}, {"audio2", 2}, {"video1", 10}};
    for (const auto& row : shown)
        EXPECT_EQ(Choice(row.choice), row.value) << row.choice;

    uint8_t before[Morvek::ProfilePersistanceMgr::kSaveDataHeaderSize];
    std::memcpy(before, save.SaveDataHeader(), sizeof before);
    Request(2);
    EXPECT_EQ(std::memcmp(before, save.SaveDataHeader(), sizeof before), 0) << "the same bytes written back";
    EXPECT_TRUE(ui->optionsChanged);
    EXPECT_EQ(records.FindByProfile(0)->GetDifficulty(), 2);

    Morvek::UISetElementInt(Contract("optionsContract"), Id("difficulty3"), 1);
    Morvek::UISetElementInt(Contract("optionsContract"), Id("controller3"), 40);   // past the scale
    Morvek::UISetElementInt(Contract("optionsContract"), Id("difficulty1"), 1);
    Request(2);
    EXPECT_EQ(save.GetOptions().mMinimapShown, 1);
    EXPECT_EQ(save.GetOptions().mLookSensitivity, 19);
    EXPECT_EQ(records.FindByProfile(0)->GetDifficulty(), 0);
}

} // namespace
