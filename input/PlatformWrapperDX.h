// The platform services wrapper: the game's view of the platform's save,
// user and movie services, its file cache, and the per-frame service step.
#pragma once

#include <cstdint>
#include <mutex>

struct _BINK_MAC;

class PlatformWrapperDX {
public:
    enum Notification : uint32_t { kUserChanged = 1 };
    using EngineCallback = void (*)();

    static PlatformWrapperDX& Instance(); // built on first use

    bool Init();
    bool InitFileCache(int mode, int version);
    void TerminateFileCache();
    bool IsInitialised() const { return m_initialised; }
    bool IsFileCacheUp() const { return m_fileCacheUp; }
    void Update(float dt, uint32_t controllerBit);
    bool IsSystemUIOpen() const { return m_systemUIOpen; }   // the platform's own overlay is up
    bool IsSaveSystemActive() const { return false; }
    bool IsSystemDialogOpen() const { return false; }
    bool CheckAndClearNotification(uint32_t flag);             // true once per raised notification
    void RaiseNotification(uint32_t flag);
    void SetSystemUIOpen(bool open) { m_systemUIOpen = open; }
    void RegisterEngineCallbacks(EngineCallback a, EngineCallback b, EngineCallback c);
    float GetLastStep() const { return m_lastStep; }

    // Movies: one at a time. A ".wmv" name plays the ".bik" movie of the
    // same name. The service step (Update) moves the movie to its clock.
    bool OpenMovie(const char* name, int audioTrack, bool looping);  // false when it cannot be opened
    bool IsMoviePlaying() const;                                     // open and not finished
    bool StopMovie();                                                // false when none plays
    float GetMovieTime() const;                                      // seconds; 0 when none plays
    void AllowMovieSkip(bool allowed) { m_movieSkipAllowed = allowed; }
    bool IsMovieSkipAllowed() const { return m_movieSkipAllowed; }
    using MovieTextCallback = void (*)(float fadeFloor, bool loadingMode);
    using MovieDrawCallback = void (*)();
    void SetAssetCallbacks(MovieTextCallback text, MovieDrawCallback drawIcon, MovieDrawCallback skipRefused);

private:
    PlatformWrapperDX() = default;

    bool m_initialised = false;
    bool m_fileCacheUp = false;
    bool m_systemUIOpen = false;
    uint32_t m_notifications = 0;
    float m_lastStep = 0.0f;
    EngineCallback m_callbacks[3] = {};

    void ServiceMovie();
    mutable std::mutex m_movieLock;
    _BINK_MAC* m_movie = nullptr;
    bool m_movieLooping = false;
    bool m_movieFinished = false;
    bool m_movieSkipAllowed = false;
    bool m_movieTextLoadingMode = false;
    MovieTextCallback m_movieText = nullptr;
    MovieDrawCallback m_movieDrawIcon = nullptr;
    MovieDrawCallback m_movieSkipRefused = nullptr;
};
