#include "engine/root/MovieQueue.h"

#include "engine/root/LevelFlow.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/UI/RegionManager.h"
#include "input/MorvekInput.h"
#include "input/PlatformWrapperDX.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

namespace Morvek {

namespace {

using namespace Def;

constexpr uint32_t kFmvSubtitlesSchemaHash = 0x5B17E1C3;

DEF_MAP_FIELD gSubtitleFields[] = {
    DefGenField("sSubtitleId", DT_STRING, offsetof(FmvSubtitle, sSubtitleId)),
    DefGenField("fStart", DT_FLOAT, offsetof(FmvSubtitle, fStart), DefFloatValue(0.0f)),
    DefGenField("fEnd", DT_FLOAT, offsetof(FmvSubtitle, fEnd), DefFloatValue(0.0f)),
    DefGenEndField()};
DEF_MAP gSubtitle = DefGenType("DT_FMV_SUBTITLE", "FmvSubtitle", sizeof(FmvSubtitle), gSubtitleFields);

DEF_MAP_FIELD gSubtitlesFields[] = {
    DefGenField("subtitles", DT_VARIABLE_ARRAY, offsetof(DefFmvSubtitles, subtitles), 0, 0, 0,
                offsetof(DefFmvSubtitles, mSubtitleCount), DefHandle(&gSubtitle)),
    DefGenEndField()};
DEF_MAP gSubtitles = DefGenType("DT_FMV_SUBTITLES", "FmvSubtitles", sizeof(DefFmvSubtitles), gSubtitlesFields,
                                ASSET_TYPE_FMVSUBTITLES);

DEF_ASSET gSubtitlesAsset = {ASSET_TYPE_FMVSUBTITLES, "ASSET_TYPE_FMVSUBTITLES", "FmvSubtitles", 1, ".subtitle.xml", nullptr,
                             DefHandle(&gSubtitles), nullptr, nullptr, -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gSubtitlesAsset, nullptr};
DEF_MAP* const kTypes[] = {&gSubtitle, &gSubtitles, nullptr};

} // namespace

void RegisterFmvSubtitlesSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kFmvSubtitlesSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek

namespace {

constexpr const char* kMovieFolder = "FMV\\";
constexpr const char* kMovieExtension = ".wmv";
constexpr const char* kSubtitleExtension = ".subtitle.xml";
constexpr const char* kLanguageToken = "$(_L)";
constexpr const char* kSubtitleLanguages[] = {"_es", "_de", "_fr", "_it", "_pl", "_ru"};
constexpr size_t kMovieNameSize = 260;

// The subtitles of the prepared movie, held while it is current.
const Morvek::DefFmvSubtitles* gSubtitles = nullptr;
AssetCatalogItem* gSubtitleItem = nullptr;

void ForgetSubtitles()
{
    if (gSubtitleItem && AssetCatalog::State())
        AssetCatalog::UnlockAsset(gSubtitleItem);
    gSubtitleItem = nullptr;
    gSubtitles = nullptr;
}

void PreloadByName(const std::string& name)
{
    if (!name.empty() && AssetCatalog::State())
        AssetCatalog::PreloadAssetByName(name.c_str());
}

std::string ExpandLanguage(const char* name)
{
    if (!Morvek::gpRegionManager)
        return name;
    char expanded[kMovieNameSize] = {};
    Morvek::gpRegionManager->ExpandLanguageTokens(expanded, sizeof expanded, name, false);
    return expanded;
}

} // namespace

std::string MorvekSubtitleAssetName(const char* movieName)
{
    const std::string name = movieName ? movieName : "";
    if (name.find(kMovieFolder) == std::string::npos || name.find(kMovieExtension) == std::string::npos ||
        name.size() < 8)
        return "";
    return name.substr(4, name.size() - 8) + kSubtitleExtension;
}

const Morvek::FmvSubtitle* MorvekFindSubtitle(const Morvek::DefFmvSubtitles* subtitles, float time)
{
    if (!subtitles)
        return nullptr;
    for (uint32_t i = 0; i < subtitles->mSubtitleCount; ++i) {
        const Morvek::FmvSubtitle& line = subtitles->subtitles[i];
        if (line.fStart < time && time < line.fEnd)
            return &line;
    }
    return nullptr;
}

const Morvek::DefFmvSubtitles* MorvekCurrentSubtitles()
{
    return gSubtitles;
}

void MorvekPrepareMovie(const char* name)
{
    MorvekResetLoadingScreenText();
    if (!name)
        return;
    ForgetSubtitles();
    const std::string asset = MorvekSubtitleAssetName(name);
    if (asset.empty() || !AssetCatalog::State())
        return;
    AssetCatalogItem* item = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(asset.c_str(), false),
                                                    ASSET_TYPE_FMVSUBTITLES);
    if (!item)
        return;
    const auto* definition = static_cast<const Def::Definition*>(AssetCatalog::LockAsset(item));
    if (!definition)
        return;
    gSubtitleItem = item;
    gSubtitles = static_cast<const Morvek::DefFmvSubtitles*>(definition->mData);
}

void MorvekPrepareMovieSubtitles(const char* name)
{
    if (!name)
        return;
    std::string expanded = ExpandLanguage(name);
    if (expanded.find(kMovieFolder) != std::string::npos) {
        expanded.erase(0, 4);
        if (expanded.find(kMovieExtension) != std::string::npos && expanded.size() >= 4)
            PreloadByName(expanded.substr(0, expanded.size() - 4) + kSubtitleExtension);
    }
    const std::string given = name;
    const size_t token = given.find(kLanguageToken);
    if (token == std::string::npos)
        return;
    std::string prefix = given.substr(0, token);
    if (prefix.find(kMovieFolder) != std::string::npos)
        prefix.erase(0, std::min<size_t>(4, prefix.size()));
    std::string suffix = given.substr(token + std::strlen(kLanguageToken));
    if (suffix.find(kMovieExtension) != std::string::npos && suffix.size() >= 4)
        suffix = suffix.substr(0, suffix.size() - 4) + kSubtitleExtension;
    for (const char* language : kSubtitleLanguages)
        PreloadByName(prefix + language + suffix);
}

bool MorvekEngine::QueueMovie(const char* name)
{
    if (!name || movieCount >= kMaxQueuedMovies)
        return false;
    movieNames[movieCount++] = name;
    return true;
}

std::string MorvekEngine::TakeQueuedMovie()
{
    if (movieCount <= 0)
        return "";
    std::string first = std::move(movieNames[0]);
    for (int i = 1; i < kMaxQueuedMovies; ++i)
        movieNames[i - 1] = std::move(movieNames[i]);
    movieNames[kMaxQueuedMovies - 1].clear();
    --movieCount;
    return first;
}

namespace {

// Drives a full-screen movie on a worker: one service step and one drawn
// frame per pass; skipping is allowed from the 31st frame on.
void MorvekMovieJob(void* user, uintptr_t)
{
    auto* engine = static_cast<MorvekEngine*>(user);
    MorvekSetLoadingScreenJobRunning(true);
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    int countdown = kMovieSkipCountdown;
    while (platform.IsMoviePlaying()) {
        platform.MovieInputStep(engine ? engine->tickDeltaSeconds : 0.0f);
        MorvekSetLoadingScreenDrawing(true);
        MorvekDrawLoadingFrame(engine);
        platform.AllowMovieSkip(countdown == 0);
        if (countdown > 0)
            --countdown;
    }
    for (int frame = 0; frame < kPresentationClosingFrames; ++frame)
        MorvekDrawLoadingFrame(engine);
    MorvekSetLoadingScreenDrawing(false);
    MorvekSetLoadingScreenJobRunning(false);
}

} // namespace

void MorvekPlayMovie(const char* name)
{
    MorvekPrepareMovie(name);
    MorvekEngine* engine = gpMorvekEngine;
    MorvekWaitForLoadingScreenJob();
    // Every frame of a presentation, on this thread too, takes the render
    // lock before the device's context.
    MorvekHandContextToWorker();
    MorvekSetLoadingScreenDrawing(true);
    MorvekDrawLoadingFrame(engine);
    MorvekDrawLoadingFrame(engine);
    MorvekSetLoadingScreenDrawing(false);

    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    platform.OpenMovie(name, 0, false);
    if (!platform.IsMoviePlaying()) {
        MorvekTakeContextBack();
        return;
    }
    if (engine)
        engine->moviePlaying = true;
    // The main thread only runs the system's events and the sound meanwhile:
    // the job polls the input for a skip.
    MorvekHandInputToWorker(engine);
    // Without an idle worker the job runs here, to the movie's end.
    MorvekSetLoadingScreenJob(JOVMultiprocCall(MorvekMovieJob, engine, 0, kPresentationJobName));
    while (!MorvekLoadingScreenJobFinished() || platform.IsMoviePlaying()) {
        MorvekRunSystemEventsOnce();
        Morvek::TonvelUpdate(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    MorvekWaitForLoadingScreenJob();
    MorvekTakeInputBack();
    MorvekTakeContextBack();
    if (engine)
        engine->moviePlaying = false;
}

void MorvekPlayQueuedMovies(MorvekEngine* engine)
{
    if (engine->loadingScreenUp || engine->movieCount == 0)
        return;
    if (engine->input)
        engine->input->ResetControllerStates();
    engine->SetIdleTimerEnabled(false);
    while (engine->movieCount > 0) {
        const std::string name = engine->TakeQueuedMovie();
        MorvekPrepareMovie(name.c_str());
        MorvekPlayMovie(name.c_str());
    }
    engine->hudHidden = true;
    engine->SetIdleTimerEnabled(true);
}
