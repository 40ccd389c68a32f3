// Full-screen movies of the platform services wrapper: requests queued by the
// game and carried out at the next drawn frame, the decoded frame drawn over
// the whole screen, the sound track of the game's language, a silent start,
// and skipping by any press.
#include "input/PlatformWrapperDX.h"

#include "input/MorvekInputBase.h"
#include "input/MorvekInputHandler.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/UI/RegionManager.h"
#include "platform/d3d9/d3d9.h"
#include "platform/movie/Bink.h"
#include "platform/movie/BinkMovie.h"
#include "platform/movie/MovieShaders.h"

#include <cstring>

namespace {

constexpr U32 kOpenFlags = 0x104000;       // 32-bit frames, the chosen sound track
constexpr U32 kLogoOpenFlags = 0x100000;   // 32-bit frames, every sound track
constexpr int32_t kFullVolume = 32768;
constexpr float kVolumeStep = 1.0f / 30.0f;
constexpr float kSilentTime = 0.3f;

// The pre-transformed vertex of the full-screen quad.
struct MovieVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(MovieVertex) == 24);

const D3DVERTEXELEMENT9 kMovieVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// The device's gamma ramp when the last movie opened; kept, not used.
D3DGAMMARAMP gMovieGammaRamp;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool IsLogoMovie(const std::string& name)
{
    return Contains(name, "Block_01") || Contains(name, "Brassling") || Contains(name, "Tessary");
}

template <typename T>
void ReleaseInto(T** object)
{
    if (*object) {
        (*object)->Release();
        *object = nullptr;
    }
}

// The YCrCb conversion shaders have no compiled resources in this build, so
// both are skipped; only the declaration is made.
bool SetUpConversionResources(IDirect3DDevice9* device)
{
    QEL::MovieShaderFactory factory;
    factory.createVertexDeclaration = [device]() -> IUnknown* {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        return SUCCEEDED(device->CreateVertexDeclaration(kMovieVertexElements, &declaration)) ? declaration : nullptr;
    };
    factory.compileShader = [](const char*, std::vector<unsigned char>*) { return false; };
    factory.createPixelShader = [device](const std::vector<unsigned char>& code) -> IUnknown* {
        IDirect3DPixelShader9* shader = nullptr;
        return SUCCEEDED(device->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader)) ? shader : nullptr;
    };
    return QEL::SetUpMovieShaders(factory);
}

} // namespace

uint32_t PlatformWrapperDX::MovieSoundTrack(const char* name, const char* language)
{
    const std::string movie = name ? name : "";
    if (Contains(movie, "Tessary") || Contains(movie, "ZizAra_4x3"))
        return 0;
    const uint32_t code = NameCrc(language ? language : "");
    const struct {
        const char* language;
        uint32_t track;
    } tracks[] = {{"fr", 1}, {"it", 3}, {"de", 2}, {"es", 4}};
    for (const auto& entry : tracks)
        if (code == NameCrc(entry.language))
            return entry.track;
    return 0;
}

void PlatformWrapperDX::SetMovieInput(MorvekInputBase* input)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    if (m_movie && m_input)
        m_input->RemoveInputHandler(&MorvekGetMovieInputHandler());
    m_input = input;
    if (m_movie && m_input)
        m_input->AddInputHandler(&MorvekGetMovieInputHandler());
}

void PlatformWrapperDX::SetAssetCallbacks(MovieUpdateCallback update, MovieDrawnCallback drawn, SkipRefusedCallback skipRefused)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    m_movieUpdate = update;
    m_movieDrawn = drawn;
    m_skipRefused = skipRefused;
}

PlatformWrapperDX::MovieRequest PlatformWrapperDX::GetMovieRequest()
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    return m_movieRequest;
}

_BINK_MAC* PlatformWrapperDX::GetOpenMovie()
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    return m_movie;
}

int32_t PlatformWrapperDX::GetMovieVolume()
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    return m_volume;
}

void PlatformWrapperDX::AllowMovieSkip(bool allowed)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    m_movieSkipAllowed = allowed;
}

int PlatformWrapperDX::OpenMovie(const char* name, int, bool loop)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    if (m_movieRequest != kMovieNone || !name)
        return 0;
    m_movieRequest = kMovieOpen;
    m_movieName = name;
    if (const size_t wmv = m_movieName.find(".wmv"); wmv != std::string::npos)
        m_movieName.replace(wmv, 4, ".bik");
    m_movieSkipAllowed = false;
    m_loop = loop;
    return 1;
}

// A decoded frame counts from 1; the movie has reached its last frame when
// the count is Frames.
bool PlatformWrapperDX::ReachedLastFrame() const
{
    return m_movie && m_movie->FrameNum >= m_movie->Frames;
}

bool PlatformWrapperDX::IsMoviePlayingLocked() const
{
    if (m_movieRequest != kMovieNone)
        return true;
    return m_movie && (m_loop || !ReachedLastFrame());
}

bool PlatformWrapperDX::IsMoviePlaying()
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    return IsMoviePlayingLocked();
}

int PlatformWrapperDX::QueueMovieRequest(MovieRequest request)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    if (!IsMoviePlayingLocked())
        return 0;
    m_movieRequest = request;
    return 1;
}

float PlatformWrapperDX::GetMovieTime()
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    if (!m_movie || !IsMoviePlayingLocked())
        return 0.0f;
    BINKREALTIME now{};
    BinkGetRealtime(m_movie, &now, 0);
    if (now.FrameRate == 0 || now.FrameRateDiv == 0)
        return 0.0f;
    return float(now.FrameNum) / (float(now.FrameRate) / float(now.FrameRateDiv));
}

void PlatformWrapperDX::MovieInputStep(float timeStep)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    if (!IsMoviePlayingLocked())
        return;
    if (m_input)
        m_input->Update(timeStep);
    MorvekMovieInputHandler& skip = MorvekGetMovieInputHandler();
    if (skip.skipRequested) {
        skip.skipRequested = false;
        if (m_movieSkipAllowed)
            StopMovie();
        else if (m_skipRefused)
            m_skipRefused();
    }
    if (m_movieUpdate)
        m_movieUpdate(m_loop ? 0.9f : 0.0f, m_loop);
}

void PlatformWrapperDX::RenderMovieFrame(void*)
{
    std::lock_guard<std::recursive_mutex> hold(m_movieLock);
    if ((m_movie && (m_loop || !ReachedLastFrame())) || !m_movieSkipAllowed)
        DrawMovieFrame();

    switch (m_movieRequest) {
    case kMovieOpen:
        if (m_movie)
            CloseMovie();
        OpenRequestedMovie(m_movieName);
        m_movieRequest = kMovieNone;
        break;
    case kMovieStop:
        BinkPause(m_movie, 1);
        CloseMovie();
        m_movieRequest = kMovieNone;
        m_loop = false;
        break;
    case kMoviePause:
        BinkPause(m_movie, 1);
        m_movieRequest = kMovieNone;
        break;
    case kMovieResume:
        BinkPause(m_movie, 0);
        m_movieRequest = kMovieNone;
        break;
    case kMovieNone: break;
    }
}

bool PlatformWrapperDX::OpenRequestedMovie(const std::string& name)
{
    MorvekMovieInputHandler& skip = MorvekGetMovieInputHandler();
    skip.skipRequested = false;
    if (m_input)
        m_input->AddInputHandler(&skip);
    auto fail = [&] {
        if (m_input)
            m_input->RemoveInputHandler(&skip);
        return false;
    };

    IDirect3DDevice9* device = Morvek::Device::Instance()->GetDeviceInterface();
    if (device && !SetUpConversionResources(device))
        return fail();

    const char* language = Morvek::gpRegionManager ? Morvek::gpRegionManager->GetLanguage() : "";
    const U32 track = MovieSoundTrack(name.c_str(), language);
    U32 flags = kLogoOpenFlags;
    if (!IsLogoMovie(name)) {
        BinkSetSoundTrack(1, &track);
        flags = kOpenFlags;
    }
    m_movie = BinkOpen(name.c_str(), flags);
    if (!m_movie)
        return fail();

    // Every movie starts silent, also after one that closed before its sound came up.
    m_volume = 0;
    m_soundTimer = 0.0f;
    BinkSetVolume(m_movie, 0, 0);
    if (device) {
        // A movie that cannot get its texture still plays, undrawn.
        if (FAILED(device->CreateTexture(m_movie->Width, m_movie->Height, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
                                         D3DPOOL_DEFAULT, &m_texture, nullptr)))
            m_texture = nullptr;
        if (FAILED(device->CreateVertexDeclaration(kMovieVertexElements, &m_vertexDecl)))
            m_vertexDecl = nullptr;
        UploadFrame();
        device->GetGammaRamp(0, &gMovieGammaRamp);
    }
    return true;
}

void PlatformWrapperDX::CloseMovie()
{
    MorvekMovieInputHandler& skip = MorvekGetMovieInputHandler();
    skip.skipRequested = false;
    if (m_input)
        m_input->RemoveInputHandler(&skip);
    BinkClose(m_movie);
    m_movie = nullptr;
    ReleaseInto(&m_texture);
    ReleaseInto(&m_vertexDecl);
}

// Copies the movie's newest frame into level 0 of the texture.
bool PlatformWrapperDX::UploadFrame()
{
    if (!m_texture)
        return false;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(m_texture->GetLevelDesc(0, &desc)) || FAILED(m_texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD)))
        return false;
    IDirect3DSurface9* surface = nullptr;
    S32 surfaceType = -1;
    if (SUCCEEDED(m_texture->GetSurfaceLevel(0, &surface))) {
        surfaceType = BinkDX9SurfaceType(surface);
        surface->Release();
    }
    const bool copied = BinkCopyToBuffer(m_movie, locked.pBits, locked.Pitch, desc.Height, 0, 0, U32(surfaceType)) == 0;
    m_texture->UnlockRect(0);
    return copied;
}

void PlatformWrapperDX::AdvanceSoundState()
{
    if (m_volume == 0 && m_soundTimer == 0.0f)
        m_soundTimer += kVolumeStep;
    if (m_volume <= 32767) {
        m_soundTimer += kVolumeStep;
        if (m_soundTimer >= kSilentTime) {
            m_soundTimer = 0.0f;
            m_volume = kFullVolume;
            BinkSetVolume(m_movie, 0, kFullVolume);
        }
    }
}

void PlatformWrapperDX::DrawMovieFrame()
{
    Morvek::Device::Instance()->Clear(Morvek::kClearTarget, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    if (m_movie) {
        if (BinkWait(m_movie) == 0) {
            AdvanceSoundState();
            BinkDoFrame(m_movie);
            while (BinkShouldSkip(m_movie)) {
                BinkNextFrame(m_movie);
                BinkDoFrame(m_movie);
            }
            UploadFrame();
            // Stepping on from the frame before the last rewinds the movie,
            // so every movie waits there for its last frame; a looping one
            // rewinds from the last.
            if (m_movie->FrameNum + 1 < m_movie->Frames || (m_loop && ReachedLastFrame()))
                BinkNextFrame(m_movie);
        }
        DrawFullScreenQuad();
        if (!m_loop && ReachedLastFrame()) {
            CloseMovie();
            return;
        }
    }
    if (m_movieDrawn)
        m_movieDrawn();
}

void PlatformWrapperDX::DrawFullScreenQuad()
{
    const Morvek::Device* renderer = Morvek::Device::Instance();
    IDirect3DDevice9* device = renderer->GetDeviceInterface();
    if (!device || !m_texture || !m_vertexDecl || m_movie->Width == 0 || m_movie->Height == 0)
        return;
    const float width = float(m_movie->Width), height = float(m_movie->Height);
    const float right = width * (renderer->GetBackBufferWidthF() / width);
    const float bottom = height * (renderer->GetBackBufferHeightF() / height);
    const MovieVertex quad[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {right, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {0.0f, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
        {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, m_texture);
    device->SetVertexDeclaration(m_vertexDecl);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(MovieVertex));
    device->SetTexture(0, nullptr);
}
