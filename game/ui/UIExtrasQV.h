// The extras and the screens around a level: the loading screen's hints,
// the cinematics and trailers lists of the campaign, the wrap-up's reward
// rows and the network lobby's placeholder lists. Lists reach the
// presentation as one text of tab-separated fields and newline-ended rows.
#pragma once

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>
#include <string>

namespace Morvek {

// "LoadingScreen": a new hint and picture at once, then every 15 s of real time.
class UIUpdaterLoadingScreenQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;

    float timer = 1e6f;
    VintraMath::RandomStream hints;   // the hints' own draws: the world's generator is the simulation's
};

// "CinematicsContract": the campaign's cinematics by name and number; on
// request 1 a row per cinematic, "1" while it is locked, padded with locked
// rows to 29.
class UIUpdaterCinematicsQV : public UIUpdater {
public:
    static constexpr int kRows = 29;
    static constexpr size_t kUnlockedFlags = 175;   // save-header flag byte of the first cinematic

    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;
};

// "TrailersContract": the campaign's trailers; without any, the extras
// menu's trailer item is disabled. On request 1 three rows "0" at least.
class UIUpdaterTrailersQV : public UIUpdater {
public:
    static constexpr int kRows = 3;

    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;
};

// "NetworkContract": the lobby's lists, placeholders while no network exists.
class UIUpdaterNetworkQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;
};

// "ObjectivesContract": the pause menu's objectives page on request 1 or
// 2: the level, the record's primary objective and its steps from the
// current one back to the first, the secondary objective and the level's
// collectibles against their goals.
class UIUpdaterObjectivesQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;
};

// "DBContract": the databank's entries of the category "selection" picks
// (1..3); "1" while an entry is locked.
class UIUpdaterDatabankQV : public UIUpdater {
public:
    static constexpr const char* kMissingArt = "Plenk/Assets/Kivra/maps/Databank/ArtAsset/db_MissingAsset_384x480.dds";

    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;
};

// "ArtViewerContract": the concept art, "1" while a picture is locked.
class UIUpdaterArtViewerQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement*) override {}
};

// "WrapupContract": the end of a level: its music, the rewards still to be
// told (the pending notices are cleared once listed).
class UIUpdaterWrapupQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement*) override {}
};

// "CreditsContract": the credits' music by the ending reached.
class UIUpdaterCreditsQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement*) override {}
};

// "Marketplace": no store exists on the desktop; the page learns that the
// content check is done and that nothing is offered.
class UIUpdaterMarketplaceQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;
};

// The scan for downloaded content over the catalog's pack lists. Starting
// it marks it started while the downloadable campaigns are not loaded yet;
// finishing it, once the catalog's scan is no longer busy, opens every pack
// of the kind "offerdata" with its string table, reloads the tables and
// marks the offers seen. Finishing answers whether the scan is done.
struct DownloadableContent {
    bool scanStarted = false;
    bool campaignsLoaded = false;
};
DownloadableContent& DownloadableContentState();
bool UIStartContentScan();    // false when none was started
bool UIFinishContentScan();   // true once no scan is busy

// "DynamicLoadTextureContract": preloads the controller pictures.
class UIUpdaterDynamicLoadTextureQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement*) override {}
};

// The wrap-up's reward rows for the UI manager's pending-notification flags.
std::string UIWrapupRewardRows(uint32_t pendingFlags);
// The wrap-up's "musak" after a level; 0 for a level that sets none.
int UIWrapupMusic(const char* levelName, bool endingReached);

} // namespace Morvek
