// What a finished level, a finished campaign and the kills reported by the
// game earn: the levels' completion and all-objectives packages, the
// campaign-wide and training awards, the ending and difficulty awards, and
// the platform accomplishments of the preferences' achievement list. The
// cheats-used flag blocks the awards that cannot be cheated and every
// accomplishment.
#include "game/player/PlayerDravnPersistance.h"

#include "game/components/CurrentCampaign.h"
#include "game/components/DataTracking.h"
#include "game/schemas/CampaignSchema.h"
#include "input/MorvekInputBase.h"
#include "input/PlatformWrapperDX.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Morvek {

namespace {

// Missing text gives 0 instead of being hashed, so a level without a package or a next level
// passes 0 on.
uint32_t AwardTextCrc(const char* text) { return text && *text ? NameCrc(text) : 0; }

// An unnamed entry matches no CRC, not even 0, so a search for the 0 that AwardTextCrc gives does
// not stop at an entry without a name.
bool AwardNamedByCrc(const char* name, uint32_t crc) { return name && *name && NameCrc(name) == crc; }

template <class T>
const T* FindAwardLevel(const T* list, uint32_t count, uint32_t crc)
{
    // A null list ends the loop at once, whatever its count says. The first match wins, and the
    // result points into the list itself, so it is good only while the campaign stays locked.
    for (uint32_t i = 0; list && i < count; ++i)
        if (AwardNamedByCrc(list[i].mName, crc))
            return &list[i];
    return nullptr;
}

// The level record's statistics the results read.
constexpr uint32_t kResultLevelPoints = 9;        // vazid points earned in the level
constexpr uint32_t kResultLevelCollectibles = 7;  // collectibles found in the level
constexpr int32_t kSecondaryObjective = 2;

// The all-objectives packages of the nine levels the campaign award needs.
const char* const kCampaignObjectives[] = {
    "ALLOBJECTIVES_VELKFACTORY_ACT1", "ALLOBJECTIVES_DREVANNEPRIME_ACT1", "ALLOBJECTIVES_VIRENTH_ACT1",
    "ALLOBJECTIVES_DELMARCHLAB_ACT2", "ALLOBJECTIVES_NIMBARA_ACT2",      "ALLOBJECTIVES_TARNWALD_ACT2",
    "ALLOBJECTIVES_VIRENTH_ACT2",     "ALLOBJECTIVES_DREVANNEPRIME_ACT2", "ALLOBJECTIVES_ULMORRA",
};

// The training awards are not given again once the accomplishment's own
// package (named like the accomplishment) is active.
constexpr uint32_t kLessonsAccomplishment = 0x02419D48;
// Both values also stand in kAccomplishments: this one at place 44, the lessons' at place 45.
constexpr uint32_t kChallengesAccomplishment = 0x4D7FD336;

// The platform's accomplishments, numbered by their place here.
constexpr uint32_t kAccomplishments[] = {
    0x6FEC10F2, 0x255059FD, 0xD6AA73BA, 0xB844970F, 0xCD41E68C, 0x544F84AF, 0xA057CD27, 0x214DC6B5, 0x4FA32200,
    0x969926FD, 0xA5DFEDB1, 0x1B7091CC, 0xE7DD5C27, 0x93071489, 0x614DE1F9, 0xEAD985E4, 0x566558A4, 0x03D2CBFE,
    0x7DEA9B41, 0xFC1D476E, 0x51EB73D9, 0xB10DD159, 0xC5AA36A4, 0xC0D27C64, 0x165D91C9, 0x48973B9C, 0x90240BD9,
    0xD3C9A12C, 0x99DF2B84, 0xFFE76281, 0x3650AA26, 0x79EF5B91, 0x1A7E698B, 0x6695530E, 0x1641C5E6, 0x0C597122,
    0x7A398C6F, 0xF1D28316, 0xAA72155B, 0x0122DFDE, 0x548A0FC5, 0xD20BAB94, 0xFEA711C1, 0xB666822C, 0x4D7FD336,
    0x02419D48, 0x4C26B8FA,
};
// The place of an entry is the number handed to the platform, so inserting or moving one renumbers
// others. This check notices a changed length, not a changed order.
static_assert(std::size(kAccomplishments) == 47);

int AccomplishmentUser() { return MorvekInputBase::GetPlatformUserIndex(0); }

// The wrapper is fetched inside each call, so building this table does not touch it.
const PlayerDravnPersistance::AccomplishmentServices kPlatformAccomplishments = {
    [](int user, uint32_t number) { return PlatformWrapperDX::Instance().IsAccomplishmentSet(user, number); },
    [](int user, uint32_t number) { return PlatformWrapperDX::Instance().SetAccomplishment(user, number); },
};
// Never null: it starts at the platform's table, and SetAccomplishmentServices turns null back
// into that table. The award methods therefore call through it without a test.
const PlayerDravnPersistance::AccomplishmentServices* gAccomplishments = &kPlatformAccomplishments;

} // namespace

void PlayerDravnPersistance::SetAccomplishmentServices(const AccomplishmentServices* services)
{
    // Only the address is kept, so a replacement table must outlive its use.
    gAccomplishments = services ? services : &kPlatformAccomplishments;
}

int32_t PlayerDravnPersistance::AccomplishmentNumber(uint32_t nameCrc)
{
    // The place found is the number: 0x6FEC10F2 gives 0 and 0x4C26B8FA gives 46. An unlisted CRC
    // gives -1, which callers must test before casting to unsigned.
    const auto* at = std::find(std::begin(kAccomplishments), std::end(kAccomplishments), nameCrc);
    return at == std::end(kAccomplishments) ? -1 : int32_t(at - std::begin(kAccomplishments));
}

// Singleplayer levels are tried first, and a match there returns before the training part. A level
// in neither list earns nothing.
void PlayerDravnPersistance::ProcessEndOfLevelResults(uint32_t levelCrc)
{
    // Held to the end of the method because the level records and their package names belong to
    // the campaign definition.
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    if (!def)
        return;
    if (const SingleplayerLevelDef* level = FindAwardLevel(def->mSingleplayerLevels, def->mSingleplayerLevelsCount, levelCrc)) {
        const uint32_t points = gpDataTracking ? gpDataTracking->GetLevelStat(kResultLevelPoints, 0, levelCrc) : 0;
        const uint32_t found = gpDataTracking ? gpDataTracking->GetLevelStat(kResultLevelCollectibles, 0, levelCrc) : 0;
        // Starts true, so a level without secondary objectives counts as having met them; a single
        // unfinished one makes it false for good.
        bool objectivesMet = true;
        if (gpDataTracking)
            for (const LevelObjectiveData& objective : gpDataTracking->GetLevelObjectives(kSecondaryObjective, levelCrc))
                objectivesMet = objectivesMet && objective.mCompleted;
        UnlockPackage(AwardTextCrc(level->mCompleatedUnlockPackage));
        // The unsigned statistics are widened to a signed type that holds all their values, so
        // they compare by value with the goals. Reaching a goal exactly is enough: 500 points pass
        // a goal of 500.
        if (objectivesMet && int64_t(points) >= level->mPointsGoal && int64_t(found) >= level->mTotalLumicubes)
            UnlockPackage(AwardTextCrc(level->mAllObjectivesUnlockPackage));
        // Asked after the unlocks above; any earlier, the counts could not include the package
        // this level has just earned.
        const bool everyLevel = std::all_of(std::begin(kCampaignObjectives), std::end(kCampaignObjectives),
                                            [this](const char* name) { return GetUnlockActivationCount(NameCrc(name)) > 0; });
        if (everyLevel)
            UnlockPackage(NameCrc("ALLOBJECTIVES_ENTIRE_GAME"));
        if (const SingleplayerLevelDef* next =
                FindAwardLevel(def->mSingleplayerLevels, def->mSingleplayerLevelsCount, AwardTextCrc(level->mNameNextLevel)))
            SetCostume(next->mLevelCostume);
        return;
    }
    const TutorialLevelDef* training = FindAwardLevel(def->mTutorialLevels, def->mTutorialLevelsCount, levelCrc);
    if (!training)
        return;
    UnlockPackage(AwardTextCrc(training->mCompleatedUnlockPackage));
    // The next level is looked for among the training levels only; without a match the costume
    // stays as it is.
    if (const TutorialLevelDef* next = FindAwardLevel(def->mTutorialLevels, def->mTutorialLevelsCount, AwardTextCrc(training->mNameNextLevel)))
        SetCostume(next->mLevelCostume);
    // The cheap count comes first and spares the walk over all training levels.
    // AreAllLessonsCompleted takes its own CurrentCampaignLock while the one above is held, so
    // that lock has to allow nesting.
    if (GetUnlockActivationCount(kLessonsAccomplishment) <= 0 && AreAllLessonsCompleted())
        UnlockPackage(NameCrc("AWARD_COMPLETE_TRAINING_LESSONS"));
    if (GetUnlockActivationCount(kChallengesAccomplishment) <= 0 && AreAllChallengesCompleted())
        UnlockPackage(NameCrc("AWARD_COMPLETE_TRAINING_CHALLENGES"));
}

void PlayerDravnPersistance::AwardGameFinished()
{
    // Only the value 1 is good; any other value leads to the evil awards.
    const bool good = mData.mUltimateGood == 1;
    UnlockPackage(NameCrc(good ? "AWARD_FINISHED_ULTIMATE_GOOD_CHEATABLE" : "AWARD_FINISHED_ULTIMATE_EVIL_CHEATABLE"));
    // The CHEATABLE ending award has been given by now; the plain ending award and the difficulty
    // awards lie behind this test.
    if (CheatsUsed())
        return;
    UnlockPackage(NameCrc(good ? "AWARD_FINISHED_ULTIMATE_GOOD" : "AWARD_FINISHED_ULTIMATE_EVIL"));
    // The lowest difficulty ever set decides: every award at or below it.
    static const char* const kDifficultyAwards[] = {"AWARD_FINISHED_VERY_HARD", "AWARD_FINISHED_HARD",
                                                    "AWARD_FINISHED_NORMAL", "AWARD_FINISHED_EASY"};
    const int lowest = mData.mLowestDifficulty;
    if (lowest > int(kMaxDifficulty))
        return;
    // The list runs from hardest to easiest, so the start is the distance below kMaxDifficulty. A
    // lowest difficulty equal to it starts at 0 and gives all four awards; one step lower starts
    // at 1 and leaves out VERY_HARD.
    for (int i = int(kMaxDifficulty) - lowest; i < int(std::size(kDifficultyAwards)); ++i)
        UnlockPackage(NameCrc(kDifficultyAwards[i]));
}

void PlayerDravnPersistance::CheckKillAccomplishments(uint32_t kindCrc, uint32_t amount, int32_t requirementType)
{
    if (CheatsUsed())
        return;
    const PlenkPrefsDef* prefs = GetGamePrefs();
    const int user = AccomplishmentUser();
    // The loop does not stop at a match, so one report can set several accomplishments: with
    // requirements of 10 and 50, an amount of 60 meets both.
    for (uint32_t i = 0; prefs->mAchievements && i < prefs->mAchievementsCount; ++i) {
        const AchievementUnlockablesDef& achievement = prefs->mAchievements[i];
        if (AwardTextCrc(achievement.mAchievementType) != kindCrc || float(amount) < achievement.mRequirementAmount)
            continue;
        // A requirementType of -1 accepts achievements of any type.
        if (requirementType != -1 && requirementType != achievement.mRequirementType)
            continue;
        const int32_t number = AccomplishmentNumber(AwardTextCrc(achievement.mHashName));
        // Asking first keeps later kills from setting the same accomplishment again.
        if (number >= 0 && !gAccomplishments->isSet(user, uint32_t(number)))
            gAccomplishments->set(user, uint32_t(number));
    }
}

void PlayerDravnPersistance::SetAccomplishmentByName(const char* name)
{
    if (CheatsUsed() || !name || !*name)
        return;
    // Sets without asking isSet first, unlike the kill check. A name outside the table is ignored.
    if (const int32_t number = AccomplishmentNumber(NameCrc(name)); number >= 0)
        gAccomplishments->set(AccomplishmentUser(), uint32_t(number));
}

} // namespace Morvek
