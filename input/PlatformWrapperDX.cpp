#include "input/PlatformWrapperDX.h"

#include "platform/movie/Bink.h"
#include "platform/movie/BinkMovie.h"

#include <string>

PlatformWrapperDX& PlatformWrapperDX::Instance()
{
    static PlatformWrapperDX wrapper;
    return wrapper;
}

bool PlatformWrapperDX::Init()
{
    m_initialised = true;
    return true;
}

bool PlatformWrapperDX::InitFileCache(int, int)
{
    m_fileCacheUp = true;
    return true;
}

void PlatformWrapperDX::TerminateFileCache()
{
    m_fileCacheUp = false;
}

void PlatformWrapperDX::Update(float dt, uint32_t)
{
    m_lastStep = dt;
    ServiceMovie();
}

bool PlatformWrapperDX::CheckAndClearNotification(uint32_t flag)
{
    const bool raised = (m_notifications & flag) != 0;
    m_notifications &= ~flag;
    return raised;
}

void PlatformWrapperDX::RaiseNotification(uint32_t flag)
{
    m_notifications |= flag;
}

void PlatformWrapperDX::RegisterEngineCallbacks(EngineCallback a, EngineCallback b, EngineCallback c)
{
    m_callbacks[0] = a;
    m_callbacks[1] = b;
    m_callbacks[2] = c;
}

bool PlatformWrapperDX::OpenMovie(const char* name, int audioTrack, bool looping)
{
    StopMovie();
    if (!name || !*name)
        return false;
    std::string path = name;
    if (const size_t wmv = path.rfind(".wmv"); wmv != std::string::npos && wmv + 4 == path.size())
        path.replace(wmv, 4, ".bik");
    const U32 track = U32(audioTrack);
    BinkSetSoundTrack(1, &track);
    HBINK movie = BinkOpen(path.c_str(), BINKSNDTRACK);
    if (!movie)
        return false;
    std::lock_guard<std::mutex> hold(m_movieLock);
    m_movie = movie;
    m_movieLooping = looping;
    m_movieFinished = false;
    m_movieSkipAllowed = false;
    m_movieTextLoadingMode = path.find("LoadScreen") != std::string::npos;
    return true;
}

bool PlatformWrapperDX::IsMoviePlaying() const
{
    std::lock_guard<std::mutex> hold(m_movieLock);
    return m_movie != nullptr && !m_movieFinished;
}

bool PlatformWrapperDX::StopMovie()
{
    HBINK movie = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_movieLock);
        movie = m_movie;
        m_movie = nullptr;
        m_movieFinished = false;
    }
    if (!movie)
        return false;
    BinkClose(movie);
    return true;
}

float PlatformWrapperDX::GetMovieTime() const
{
    std::lock_guard<std::mutex> hold(m_movieLock);
    if (!m_movie)
        return 0.0f;
    BINKREALTIME now{};
    BinkGetRealtime(m_movie, &now, 0);
    return now.FrameRate ? float(now.FrameNum) / float(now.FrameRate) : 0.0f;
}

void PlatformWrapperDX::SetAssetCallbacks(MovieTextCallback text, MovieDrawCallback drawIcon, MovieDrawCallback skipRefused)
{
    m_movieText = text;
    m_movieDrawIcon = drawIcon;
    m_movieSkipRefused = skipRefused;
}

// Moves the playing movie on to its clock; a movie that is not looping
// finishes after its last frame.
void PlatformWrapperDX::ServiceMovie()
{
    HBINK movie = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_movieLock);
        if (!m_movie || m_movieFinished)
            return;
        movie = m_movie;
    }
    if (BinkWait(movie) == 0) {
        BinkDoFrame(movie);
        if (movie->FrameNum + 1 >= movie->Frames && !m_movieLooping) {
            std::lock_guard<std::mutex> hold(m_movieLock);
            m_movieFinished = true;
        } else {
            BinkNextFrame(movie);
        }
    }
    if (m_movieText)
        m_movieText(m_movieTextLoadingMode ? 0.9f : 0.0f, false);
}
