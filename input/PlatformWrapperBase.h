// The game's one way to the platform's services: the system interface, user
// sign-in, accomplishments, storage and save data, a file cache, user
// preferences, presence, notifications and full-screen movies. Console-style
// services; the desktop implementation (PlatformWrapperDX) answers most of
// them with fixed results.
#pragma once

#include <cstdint>

class PlatformWrapperBase {
public:
    // Reported through the save-status callback.
    enum SaveDataStatus : int32_t {
        kSaveStatusIdle = 0,
        kSaveStatusSucceeded = 4,
        kSaveStatusFailed = 5,
    };
    // Reported through the save-error callback, before status 5.
    enum SaveDataError : int32_t {
        kSaveErrorNone = 0,
        kSaveErrorFileTooShort = 5,    // the file held fewer bytes than asked for
        kSaveErrorCannotOpen = 6,      // the file could not be opened for reading
        kSaveErrorWriteFailed = 7,     // the file could not be written completely
    };
    enum PlatformNotification : uint32_t { kNotifyUserChanged = 1 };
    enum UserLoginState : int32_t { kUserSignedOut = 0, kUserSignedIn = 1 };

    // A save request, owned by the save-data layer. The wrapper reads the file
    // name, the data and its size; the display texts are for platforms that
    // show them.
    struct SaveRequest {
        const wchar_t* displayTitle = nullptr;     // 64 wide characters
        const char* fileName = nullptr;            // a plain file name in the user's documents folder
        const char* reserved = nullptr;            // an empty text
        const wchar_t* displayTitleCopy = nullptr;
        const wchar_t* displayDescription = nullptr;   // 128 wide characters
        const void* data = nullptr;
        uint32_t size = 0;
    };
    // A load request, owned by the save-data layer.
    struct LoadRequest {
        const char* fileName = nullptr;
        void* buffer = nullptr;
        uint32_t size = 0;
    };

    using SaveStatusCallback = void (*)(SaveDataStatus status, void* user);   // user is always null
    using SaveErrorCallback = void (*)(SaveDataError error, void* user);
    using MovieUpdateCallback = void (*)(float fadeFloor, bool looping);      // each service step while a movie plays
    using MovieDrawnCallback = void (*)();                                   // after each drawn movie frame
    using SkipRefusedCallback = void (*)();                                  // a press while skipping is not allowed
    using StorageDeviceChangedCallback = void (*)();
    using UserLoginStateCallback = void (*)(int user, UserLoginState state);
    using ReturnToMainMenuCallback = void (*)(const char* message);
    using CacheRequestCallback = bool (*)();

    virtual ~PlatformWrapperBase();

    virtual void Initialize() = 0;
    virtual void Update(float timeStep) = 0;                 // movie input, then one pending save or load
    virtual void RenderMovieFrame(void* unused) = 0;         // draws the movie and carries out its pending request
    virtual void MovieSubmit();                              // nothing
    virtual bool IsApplicationInactive() = 0;
    virtual bool IsWaitingOnSystemUI() = 0;
    virtual bool LoginSystemUser(int user) = 0;
    virtual bool IsWaitingOnUserLogin() = 0;
    virtual bool IsSystemUserLoggedIn(int user) = 0;
    virtual bool SetAccomplishment(int user, uint32_t id) = 0;
    virtual bool IsAccomplishmentSet(int user, uint32_t id) = 0;
    virtual int OpenMovie(const char* name, int unused, bool loop) = 0;   // 1 queued, 0 another request pending
    virtual bool IsMoviePlaying() = 0;
    virtual int PauseMovie() = 0;                            // 1 queued, 0 no movie plays
    virtual int ResumeMovie() = 0;
    virtual int StopMovie() = 0;
    virtual float GetMovieTime() = 0;                        // seconds; 0 when no movie plays
    virtual void AllowMovieSkip(bool allowed) = 0;
    virtual void CacheLoadingMovie_Blocking(const char* name) = 0;
    virtual uint32_t GetPendingNotificationFlags();          // 0
    virtual bool CheckAndClearNotificationFlag(PlatformNotification flag);   // false
    virtual void SetPendingNotificationFlag(PlatformNotification flag);      // nothing
    virtual int SetSaveDataTarget(int user, const SaveRequest* request) = 0;
    virtual int SetLoadDataTarget(int user, const LoadRequest* request) = 0;
    virtual void ClearSelectedDevices(bool flag) = 0;
    virtual bool DeleteSaveData(int user) = 0;
    virtual bool DoesPlatformSupportDeleting() = 0;
    virtual void SetAssetCallbacks(MovieUpdateCallback update, MovieDrawnCallback drawn, SkipRefusedCallback skipRefused) = 0;
    virtual bool IsSaveSystemActive() = 0;
    virtual void SetSaveStatusCallback(SaveStatusCallback callback) = 0;
    virtual void SetSaveErrorCallback(SaveErrorCallback callback) = 0;
    virtual void SetStorageDeviceChangedCallback(StorageDeviceChangedCallback callback) = 0;
    virtual void SetUserLoginStateCallback(UserLoginStateCallback callback) = 0;
    virtual void SetReturnToMainMenuCallback(ReturnToMainMenuCallback callback) = 0;
    virtual bool InitializeFileCache(bool flag, uint32_t size) = 0;
    virtual void TerminateFileCache() = 0;
    virtual void ClearFileCache() = 0;
    virtual void SetCacheRequestCallback(CacheRequestCallback callback) = 0;
    virtual bool CacheFileAsync(const char* name) = 0;
    virtual bool DeleteCachedFileAsync(const char* name) = 0;
    virtual bool BlockingFileCopyToCache(const char* name) = 0;
    virtual bool IsUserPrefYAxisInversion(int user) = 0;
    virtual int GetUserPrefDifficulty(int user) = 0;
    virtual void SetUserPresence(int user, int presence) = 0;
};
