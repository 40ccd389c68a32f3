// The desktop platform services: fixed answers for the console services, save
// and load requests as whole files in the user's documents folder, and
// full-screen movies through the Bink-style movie interface, drawn with the
// renderer's device (Morvek::Device). The caller of RenderMovieFrame holds
// the device's context; without a device movies decode and advance but draw
// nothing.
#pragma once

#include "input/PlatformWrapperBase.h"

#include <mutex>
#include <string>

struct _BINK_MAC;
struct IDirect3DTexture9;
struct IDirect3DVertexDeclaration9;
class MorvekInputBase;

class PlatformWrapperDX final : public PlatformWrapperBase {
public:
    // The movie request carried out at the next drawn frame.
    enum MovieRequest : int32_t { kMovieNone = 0, kMovieStop = 1, kMovieOpen = 2, kMoviePause = 3, kMovieResume = 4 };

    static PlatformWrapperDX& Instance();   // built on first use

    void Initialize() override {}
    void Update(float timeStep) override;
    void RenderMovieFrame(void* unused) override;
    bool IsApplicationInactive() override;
    bool IsWaitingOnSystemUI() override { return m_systemUIOpen; }
    bool LoginSystemUser(int) override { return true; }
    bool IsWaitingOnUserLogin() override { return false; }
    bool IsSystemUserLoggedIn(int) override { return true; }
    bool SetAccomplishment(int, uint32_t) override { return true; }   // nothing is stored
    bool IsAccomplishmentSet(int, uint32_t) override { return true; }
    int OpenMovie(const char* name, int unused, bool loop) override;
    bool IsMoviePlaying() override;
    int PauseMovie() override { return QueueMovieRequest(kMoviePause); }
    int ResumeMovie() override { return QueueMovieRequest(kMovieResume); }
    int StopMovie() override { return QueueMovieRequest(kMovieStop); }
    float GetMovieTime() override;
    void AllowMovieSkip(bool allowed) override;
    void CacheLoadingMovie_Blocking(const char*) override {}
    uint32_t GetPendingNotificationFlags() override { return 0; }
    bool CheckAndClearNotificationFlag(PlatformNotification) override { return false; }
    void SetPendingNotificationFlag(PlatformNotification) override {}
    int SetSaveDataTarget(int user, const SaveRequest* request) override;
    int SetLoadDataTarget(int user, const LoadRequest* request) override;
    void ClearSelectedDevices(bool) override {}
    bool DeleteSaveData(int) override { return false; }
    bool DoesPlatformSupportDeleting() override { return false; }
    void SetAssetCallbacks(MovieUpdateCallback update, MovieDrawnCallback drawn, SkipRefusedCallback skipRefused) override;
    bool IsSaveSystemActive() override { return true; }
    void SetSaveStatusCallback(SaveStatusCallback callback) override { m_saveStatus = callback; }
    void SetSaveErrorCallback(SaveErrorCallback callback) override { m_saveError = callback; }
    void SetStorageDeviceChangedCallback(StorageDeviceChangedCallback) override {}
    void SetUserLoginStateCallback(UserLoginStateCallback) override {}
    void SetReturnToMainMenuCallback(ReturnToMainMenuCallback) override {}
    bool InitializeFileCache(bool, uint32_t) override { return true; }
    void TerminateFileCache() override {}
    void ClearFileCache() override {}
    void SetCacheRequestCallback(CacheRequestCallback) override {}
    bool CacheFileAsync(const char*) override { return true; }
    bool DeleteCachedFileAsync(const char*) override { return true; }
    bool BlockingFileCopyToCache(const char*) override { return false; }
    bool IsUserPrefYAxisInversion(int) override { return false; }
    int GetUserPrefDifficulty(int) override { return 1; }
    void SetUserPresence(int, int) override {}

    // The service step of a presentation job (the loading screen, a
    // full-screen movie) on its worker: the movie input step alone. The save
    // and load requests are served and answered by Update, which only the
    // main thread calls, so their callbacks never run beside the main
    // thread's reading of what they write, and a save is never written from
    // data the main thread is changing.
    void MovieInputStep(float timeStep);

    // The desktop has no system overlay of its own; tests raise this flag to
    // drive the engine's pause for one.
    void SetSystemUIOpen(bool open) { m_systemUIOpen = open; }

    // The input object whose update runs while a movie plays and that the
    // skip handler is registered with (the engine's; null: no input).
    void SetMovieInput(MorvekInputBase* input);
    // The open movie's request state, for the engine's jobs and tests.
    MovieRequest GetMovieRequest();
    _BINK_MAC* GetOpenMovie();   // null when none is open
    // The audio track chosen for a movie name and a language code (0 for none).
    static uint32_t MovieSoundTrack(const char* name, const char* language);
    // The volume last given to the movie (0 until about nine frames were decoded, then 32768).
    int32_t GetMovieVolume();

    // A file name a request may use: no folder separators, not "." or "..", not empty.
    static bool IsPlainFileName(const char* name);

    // Beyond the console services: what a save-data layer needs so that a
    // file its load could not take whole is never lost to the next save.
    enum AsideResult { kAsideKept, kAsideNoFile, kAsideFailed };
    long long SaveFileSize(const char* name);   // bytes of the save file; -1 when there is none
    // The save file copied whole beside it, on disk before this returns
    // kAsideKept. A copy never replaces an earlier one: the first takes
    // asideName, later ones asideName.2, .3 and so on; a file equal to the
    // newest copy is not kept twice; past kKeptSaveCopies the oldest copy
    // goes. keptName (when given) receives the name the file is kept under.
    static constexpr int kKeptSaveCopies = 8;
    AsideResult KeepSaveFileAside(const char* name, const char* asideName, std::string* keptName = nullptr);

private:
    PlatformWrapperDX() = default;
    ~PlatformWrapperDX() override;

    int QueueMovieRequest(MovieRequest request);
    bool ReachedLastFrame() const;
    bool IsMoviePlayingLocked() const;
    void ServeSave(const SaveRequest& request);
    void ServeLoad(const LoadRequest& request);
    void ReportSave(SaveDataStatus status, SaveDataError error);
    bool OpenRequestedMovie(const std::string& name);
    void CloseMovie();
    void DrawMovieFrame();
    bool UploadFrame();
    void DrawFullScreenQuad();
    void AdvanceSoundState();

    // Every movie field and the pending requests are guarded by m_movieLock:
    // the movie job drives the movie from a worker while the main thread asks
    // whether it still plays and hands requests in. The movie callbacks
    // run with it held, on the thread that drives the movie.
    std::recursive_mutex m_movieLock;
    _BINK_MAC* m_movie = nullptr;
    MovieRequest m_movieRequest = kMovieNone;
    bool m_movieSkipAllowed = false;
    bool m_loop = false;
    std::string m_movieName;
    MovieUpdateCallback m_movieUpdate = nullptr;
    MovieDrawnCallback m_movieDrawn = nullptr;
    SkipRefusedCallback m_skipRefused = nullptr;
    IDirect3DVertexDeclaration9* m_vertexDecl = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
    MorvekInputBase* m_input = nullptr;
    int32_t m_volume = 0;
    float m_soundTimer = 0.0f;

    // Served one per Update.
    const SaveRequest* m_pendingSave = nullptr;
    const LoadRequest* m_pendingLoad = nullptr;
    SaveStatusCallback m_saveStatus = nullptr;
    SaveErrorCallback m_saveError = nullptr;
    bool m_systemUIOpen = false;
};
