// The menus that show and act on the profile's progress: the load and save
// screens' slot tables, the save screen's storage dialogue, the upgrade
// screens where sphere points buy packages, the blade's gems, the costumes
// and the cheat codes. Tables reach the presentation as one text of
// tab-separated fields and newline-ended rows; a screen asks through
// "requestRefresh" (1 rebuild, 2 act), which the updater sets back to 0.
#pragma once

#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

struct PlenkCampaignDef;

// The eight save-slot rows of the load and save screens; empty slots only
// when asked for.
std::string UISaveSlotRows(bool includeEmpty);
// "h:mm:ss" of a played time.
std::string UIPlayedTimeText(float seconds);

// "LoadContract": request 1 lists the eight slots in "loadTable".
class UIUpdaterLoadQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;
};

// "SaveContract": as the load screen, with the UI contract's storage state
// refreshed first; attach clears the table and hides the screen's broken
// map-name control. Request 2 saves the game into the slot "saveSlot" and
// answers "saveResult" 1 (saved) or 2 (not), then rebuilds the table.
class UIUpdaterSaveQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;
};

// "SaveGameContract": the storage dialogue; the presentation's "userReply"
// asks for a save, a new game, a status or the auto-save state.
class UIUpdaterSaveGameQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    // The save status the callbacks fill; {not done, failed, 2} when reset.
    struct Status {
        bool done = false;
        bool success = false;
        int32_t code = 2;
    };
    static Status& SaveStatus();
    static bool& DeviceChanged();
    static void OnStorageDeviceChanged() { DeviceChanged() = true; }
    static void OnSaveDone(bool success, int32_t code);   // the save manager's completion callback
    static bool SaveCurrentProgress();                    // false when it cannot start
};

// "CampaignContract": the campaigns there are; request 2 selects the one
// named by "campaignToLoad".
class UIUpdaterCampaignQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;
};

// "MissionContract": the campaign's levels, locked ones hidden; request 2
// starts the level "missionToLoad" from its beginning (or from its save
// point when "loadSavePoint" asks for the level being played).
class UIUpdaterMissionSelectQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;
};

// "TrainingContract": the campaign's training rooms and lessons; request 2
// starts the one chosen or returns to the game.
class UIUpdaterTrainingSelectQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;
};

// The three upgrade screens share one implementation: the packages of one
// category bought with one kind of sphere point.
class UIUpdaterUnlockablesQV : public UIUpdater {
public:
    UIUpdaterUnlockablesQV(uint32_t listFlags, int sphereKind, uint32_t relockFlags)
        : mListFlags(listFlags), mSphereKind(sphereKind), mRelockFlags(relockFlags)
    {
    }
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    static constexpr int kMaxPackages = 128;

private:
    void Refresh(Kivra::CElement* element) const;

    uint32_t mListFlags;
    int mSphereKind;
    uint32_t mRelockFlags;
};

class UIUpdaterPowersUnlockableQV : public UIUpdaterUnlockablesQV {
public:
    UIUpdaterPowersUnlockableQV() : UIUpdaterUnlockablesQV(4, 0, 5) {}
};
class UIUpdaterTalentsUnlockableQV : public UIUpdaterUnlockablesQV {
public:
    UIUpdaterTalentsUnlockableQV() : UIUpdaterUnlockablesQV(2, 1, 3) {}
};
class UIUpdaterCombosUnlockableQV : public UIUpdaterUnlockablesQV {
public:
    UIUpdaterCombosUnlockableQV() : UIUpdaterUnlockablesQV(8, 2, 9) {}
};

// "GemUpgrades": "type" 1 the power gems, 2 the colour gems; request 2
// equips the row "selectedIndex".
class UIUpdaterGemUpgradesQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;
};
std::string UIColorGemRows(const PlenkCampaignDef* campaign);   // with the first player's owned gems
std::string UIPowerGemRows(const PlenkCampaignDef* campaign);

// "CostumeContract": the costumes of the costume catalogues, unlocked ones
// first; choosing another costume commits it to the slot and reloads the
// level when the screen closes.
class UIUpdaterCostumeQV : public UIUpdater {
public:
    UIUpdaterCostumeQV();
    void OnAttachContract(Kivra::CElement* element) override;
    void OnDetachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    struct Row {
        std::string name;
        std::string title;
        std::string description;
        bool unlocked = false;
        bool added = false;   // from a downloaded pack
    };
    const std::vector<Row>& Rows() const { return mRows; }
    bool CostumeChanged() const { return mCostumeChanged; }

private:
    void BuildRows();
    void Write(Kivra::CElement* element) const;

    std::vector<uint32_t> mCatalogues;   // asset keys of the catalogues found
    std::vector<Row> mRows;
    bool mPacksLoaded = false;
    bool mListBuilt = false;
    bool mCostumeChanged = false;
};

// "CheatContract": checks and enters the typed code.
class UIUpdaterCheatCodeQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;
};

} // namespace Morvek
