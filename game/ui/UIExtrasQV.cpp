#include "game/ui/UIExtrasQV.h"

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIServices.h"
#include "game/components/CurrentCampaign.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/GameUIAttributes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

constexpr float kHintSeconds = 15.0f;

struct LoadingHint {
    const char* text;
    const char* picture;
};
const LoadingHint kLoadingHints[3] = {
    {"HINT_TEXT_1", "Plenk/Assets/Kivra/maps/test/costume001.dds"},
    {"HINT_TEXT_2", "Plenk/Assets/Kivra/maps/test/costume002.dds"},
    {"HINT_TEXT_3", "Plenk/Assets/Kivra/maps/test/costume003.dds"},
};

// A request of the page, taken: the attribute is reset before the updater acts.
int TakeRequest(Kivra::CElement* element)
{
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    if (request != 0)
        UISetElementInt(element, UIAttr::kRequestRefresh, 0);
    return request;
}

// The "<thumbnail>\t<number>" rows of a campaign list; the campaign's
// entries carry no thumbnail of their own, so the field stays empty.
std::string ThumbnailRows(uint32_t count)
{
    std::string rows;
    for (uint32_t i = 0; i < count; ++i)
        rows += "\t" + std::to_string(i + 1) + "\n";
    return rows;
}

} // namespace

void UIUpdaterLoadingScreenQV::Update(Kivra::CElement* element)
{
    const UIServices& services = GetUIServices();
    const float step = services.realFrameTime ? *services.realFrameTime : 0.0f;
    if (std::isfinite(step) && step > 0.0f)
        timer += step;
    if (!element || timer <= kHintSeconds)
        return;
    timer = 0.0f;
    const int index = std::clamp(int(VintraMath::RandomFloat() * 3.0f - 0.000001f), 0, 2);
    UISetElementString(element, GetKivraAttributeId("hintString"), kLoadingHints[index].text);
    UISetElementString(element, GetKivraAttributeId("loadingGraphic"), kLoadingHints[index].picture);
}

void UIUpdaterCinematicsQV::OnAttachContract(Kivra::CElement* element)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    if (!element || !def || !def->mCinematic)
        return;
    std::string names;
    for (uint32_t i = 0; i < def->mCinematicCount; ++i)
        names += std::string(def->mCinematic[i].mName ? def->mCinematic[i].mName : "") + "\n";
    UISetElementString(element, GetKivraAttributeId("sThumbnails"), ThumbnailRows(def->mCinematicCount).c_str());
    UISetElementString(element, GetKivraAttributeId("nameList"), names.c_str());
}

void UIUpdaterCinematicsQV::Update(Kivra::CElement* element)
{
    if (!element || TakeRequest(element) != 1)
        return;
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const uint8_t* header = gpProfilePersistanceMgr ? gpProfilePersistanceMgr->SaveDataHeader() : nullptr;
    const int count = def ? int(std::min<uint32_t>(def->mCinematicCount, kRows)) : 0;
    std::string rows;
    for (int j = 0; j < kRows; ++j) {
        const bool unlocked = j < count && header && (header[kUnlockedFlags + size_t(j)] & 1) != 0;
        rows += unlocked ? "0\n" : "1\n";
    }
    UISetElementString(element, GetKivraAttributeId("listItems"), rows.c_str());
}

void UIUpdaterTrailersQV::OnAttachContract(Kivra::CElement* element)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const uint32_t count = def && def->mTrailer ? def->mTrailerCount : 0;
    if (element)
        UISetElementString(element, GetKivraAttributeId("sThumbnails"), ThumbnailRows(count).c_str());
    if (count > 0 || !gpKivraManager)
        return;
    static const char* const kHideTrailerItem[][2] = {
        {"Presentation.scene.Primary.Widgets.screen_extrasmenu.menuitems.ex_trailer.buttonControl.disable( )", "HideExtrasA"},
        {"Presentation.scene.Primary.Widgets.screen_extrasmenu.menuitems.ex_trailer.buttonControl.grayOut( true )", "HideExtrasB"},
        {"Presentation.scene.Primary.Widgets.screen_extrasmenu.menuitems.ex_trailer.buttonControl.startDisabledFlag = true",
         "HideExtrasC"},
    };
    for (const auto& [text, chunk] : kHideTrailerItem)
        gpKivraManager->RunLuaScript(text, chunk);
}

void UIUpdaterTrailersQV::Update(Kivra::CElement* element)
{
    if (!element || TakeRequest(element) != 1)
        return;
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    const int count = def && def->mTrailer ? int(def->mTrailerCount) : 0;
    std::string rows;
    for (int j = 0; j < std::max(count, kRows); ++j)
        rows += "0\n";
    UISetElementString(element, GetKivraAttributeId("listItems"), rows.c_str());
}

void UIUpdaterNetworkQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    for (const char* name : {"gameList", "playerNames", "playerCharNames", "connectStatus"})
        UISetPlaceholderText(element, GetKivraAttributeId(name));
}

std::string UIWrapupRewardRows(uint32_t pendingFlags)
{
    static const struct RewardRow {
        uint32_t bits;
        const char* row;
    } kRows[] = {{0x1000, "1\n"}, {0x20000, "2\n"}, {0x40, "3\n"}, {0x400, "4\n"},
                 {0x4, "5\n"},    {0x180, "6\n"},   {0x40020, "7\n"}};
    std::string rows;
    for (const RewardRow& reward : kRows)
        if (pendingFlags & reward.bits)
            rows += reward.row;
    return rows;
}

} // namespace Morvek
