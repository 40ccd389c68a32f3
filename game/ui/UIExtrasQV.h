// The extras and the screens around a level: the loading screen's hints,
// the cinematics and trailers lists of the campaign, the wrap-up's reward
// rows and the network lobby's placeholder lists. Lists reach the
// presentation as one text of tab-separated fields and newline-ended rows.
#pragma once

#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>
#include <string>

namespace Morvek {

// "LoadingScreen": a new hint and picture at once, then every 15 s of real time.
class UIUpdaterLoadingScreenQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;

    float timer = 1e6f;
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

// The wrap-up's reward rows for the UI manager's pending-notification flags.
std::string UIWrapupRewardRows(uint32_t pendingFlags);

} // namespace Morvek
