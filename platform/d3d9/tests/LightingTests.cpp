// Fixed-function lighting as Direct3D 9 documents it, read back at the
// centre of a quad lit per vertex: specular = Cs Ls (N.H)^P Atten Spot with
// H = norm(V + L), V the direction to the camera (LOCALVIEWER TRUE) or
// camera space's (0, 0, -1), towards the camera (FALSE); spot lights'
// fall-off between their cones; and the material colours taken from the
// vertex colours as D3DRS_COLORVERTEX and the four material sources say.
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using d3d9_test::ReadBackCase;

// A quad over the whole view at z 0.5 with the given normal and vertex
// colours (those of D3DFVF_DIFFUSE and D3DFVF_SPECULAR the vertices carry),
// the transforms identity, lit by the light given, the material's colours
// all black but the ones the case sets.
void DrawLitQuad(IDirect3DDevice9* d, const D3DLIGHT9& light, const D3DMATERIAL9& material, D3DVECTOR normal, D3DCOLOR diffuse,
                 D3DCOLOR specular, DWORD colours = D3DFVF_DIFFUSE | D3DFVF_SPECULAR)
{
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetMaterial(&material);
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    std::vector<DWORD> quad;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (const auto& corner : corners) {
        for (const float v : {corner[0], corner[1], 0.5f, normal.x, normal.y, normal.z})
            quad.push_back(d3d9_test::FloatBits(v));
        if (colours & D3DFVF_DIFFUSE)
            quad.push_back(diffuse);
        if (colours & D3DFVF_SPECULAR)
            quad.push_back(specular);
    }
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | colours);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), static_cast<UINT>(quad.size() / 4 * sizeof(DWORD))), D3D_OK);
}

D3DCOLOR Grey(float v)
{
    const auto c = static_cast<DWORD>(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f);
    return D3DCOLOR_XRGB(c, c, c);
}

class LightingTest : public d3d9_test::Direct3DTest {};

TEST_F(LightingTest, SpecularFollowsTheHalfwayVectorOfTheViewerMode)
{
    // The quad faces the camera (-z) and the light comes from L = (0, 0.6,
    // -0.8), up and behind the camera, so N.L = 0.8. With the orthogonal
    // viewer V = (0, 0, -1): H = norm(0, 0.6, -1.8), N.H = 0.9487
    // everywhere. With the camera at the origin V is the way back to it from
    // each corner: N.H is 0.8608 at the upper corners and 0.6206 at the
    // lower ones, and the centre, on the diagonal from the upper right to
    // the lower left, takes the mean of their powers.
    const auto specular = [](DWORD localViewer, DWORD type, float power) {
        return [=](IDirect3DDevice9* d) {
            d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
            d->SetRenderState(D3DRS_LOCALVIEWER, localViewer);
            D3DLIGHT9 light{};
            light.Type = type;
            light.Specular = D3DCOLORVALUE{1, 1, 1, 1};
            light.Direction = D3DVECTOR{0, -0.6f, 0.8f};
            light.Position = D3DVECTOR{0, 60, -79.5f}; // far off along L: nearly the same L at every vertex
            light.Range = 1000;
            light.Attenuation0 = 1;
            light.Theta = light.Phi = 3.0f; // wide: the spot factor is 1
            light.Falloff = 1;
            D3DMATERIAL9 material{};
            material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
            material.Power = power;
            // The default sources take the specular colour from vertex colour 2: white as the material's.
            DrawLitQuad(d, light, material, D3DVECTOR{0, 0, -1}, 0xFF000000, 0xFFFFFFFF);
        };
    };
    const float orthogonal = std::pow(0.9487f, 10.0f), local = (std::pow(0.8608f, 10.0f) + std::pow(0.6206f, 10.0f)) / 2;
    RunReadBackCases({
        {"directional, LOCALVIEWER FALSE, power 10", specular(FALSE, D3DLIGHT_DIRECTIONAL, 10), {{32, 32, Grey(orthogonal)}}, 4},
        {"directional, LOCALVIEWER TRUE, power 10", specular(TRUE, D3DLIGHT_DIRECTIONAL, 10), {{32, 32, Grey(local)}}, 5},
        {"point, LOCALVIEWER FALSE, power 10", specular(FALSE, D3DLIGHT_POINT, 10), {{32, 32, Grey(orthogonal)}}, 6},
        {"spot, LOCALVIEWER FALSE, power 10", specular(FALSE, D3DLIGHT_SPOT, 10), {{32, 32, Grey(orthogonal)}}, 6},
        // (N.H)^0 is 1: the light's whole specular colour wherever it lights.
        {"directional, power 0", specular(FALSE, D3DLIGHT_DIRECTIONAL, 0), {{32, 32, Grey(1)}}, 4},
        {"point, power 0", specular(FALSE, D3DLIGHT_POINT, 0), {{32, 32, Grey(1)}}, 4},
        {"spot, power 0", specular(FALSE, D3DLIGHT_SPOT, 0), {{32, 32, Grey(1)}}, 4},
    });
}

// A spot light is full inside its inner cone (Theta), dark outside its outer
// one (Phi) and falls off between as ((rho - cos(Phi / 2)) / (cos(Theta / 2)
// - cos(Phi / 2)))^Falloff. The light stands 3 behind the camera on its
// axis, shining along +z at a quad that faces it: every corner lies 22.03
// degrees off the axis (rho = 0.9272) with N.L = 0.9272, so the quad is one
// grey, its diffuse light times the spot factor.
TEST_F(LightingTest, ASpotLightFallsOffFromThetaToPhi)
{
    const auto spot = [](float thetaDegrees, float phiDegrees, float falloff) {
        return [=](IDirect3DDevice9* d) {
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_SPOT;
            light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
            light.Position = D3DVECTOR{0, 0, -3};
            light.Direction = D3DVECTOR{0, 0, 1};
            light.Range = 100;
            light.Attenuation0 = 1;
            light.Theta = 2 * thetaDegrees * 3.14159265f / 180;
            light.Phi = 2 * phiDegrees * 3.14159265f / 180;
            light.Falloff = falloff;
            D3DMATERIAL9 material{};
            material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
            DrawLitQuad(d, light, material, D3DVECTOR{0, 0, -1}, 0, 0, 0);
        };
    };
    const float rho = 3.5f / std::sqrt(14.25f);
    const auto between = [&](float theta, float phi, float falloff) {
        const float inner = std::cos(theta * 3.14159265f / 180), outer = std::cos(phi * 3.14159265f / 180);
        return rho * std::pow((rho - outer) / (inner - outer), falloff);
    };
    RunReadBackCases({
        {"inside Theta: full", spot(30, 40, 1), {{32, 32, Grey(rho)}}, 3},
        {"outside Phi: dark", spot(10, 15, 1), {{32, 32, Grey(0)}}, 3},
        {"between, falloff 1", spot(20, 25, 1), {{32, 32, Grey(between(20, 25, 1))}}, 3},
        {"between, falloff 2", spot(20, 25, 2), {{32, 32, Grey(between(20, 25, 2))}}, 3},
        {"between, falloff 0.5", spot(20, 25, 0.5f), {{32, 32, Grey(between(20, 25, 0.5f))}}, 3},
        {"between, falloff 0: full", spot(20, 25, 0), {{32, 32, Grey(rho)}}, 3},
    });
}

TEST_F(LightingTest, ColorVertexTakesEachMaterialColourFromItsSource)
{
    // A white directional light head-on (N.L = 1) with white ambient light:
    // colour = emissive + ambient + diffuse, plus specular at power 0
    // (LOCALVIEWER FALSE keeps N.H away from 0). Vertex colour 1 is red,
    // colour 2 green; the material's own colours are blue.
    struct Sources {
        DWORD diffuse, ambient, specular, emissive;
    };
    const auto sourced = [](DWORD colorVertex, Sources s, bool specularOn, DWORD colours = D3DFVF_DIFFUSE | D3DFVF_SPECULAR) {
        return [=](IDirect3DDevice9* d) {
            d->SetRenderState(D3DRS_COLORVERTEX, colorVertex);
            d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, s.diffuse);
            d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, s.ambient);
            d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, s.specular);
            d->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, s.emissive);
            d->SetRenderState(D3DRS_SPECULARENABLE, specularOn);
            d->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
            d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = light.Specular = D3DCOLORVALUE{1, 1, 1, 1};
            light.Direction = D3DVECTOR{0, -0.6f, -0.8f};
            D3DMATERIAL9 material{};
            material.Diffuse = material.Ambient = material.Specular = material.Emissive = D3DCOLORVALUE{0, 0, 0.25f, 1};
            material.Power = 0;
            DrawLitQuad(d, light, material, D3DVECTOR{0, 0.6f, 0.8f}, 0xFF800000, 0xFF008000, colours);
        };
    };
    constexpr DWORD M = D3DMCS_MATERIAL, C1 = D3DMCS_COLOR1, C2 = D3DMCS_COLOR2;
    constexpr DWORD onlyColour1 = D3DFVF_DIFFUSE, onlyColour2 = D3DFVF_SPECULAR;
    // Each term: red 0x80 from colour 1, green 0x80 from colour 2, blue 0x40 from the material.
    RunReadBackCases({
        {"diffuse from colour 1", sourced(TRUE, {C1, M, M, M}, false), {{32, 32, D3DCOLOR_XRGB(128, 0, 128)}}, 3},
        {"ambient from colour 1", sourced(TRUE, {M, C1, M, M}, false), {{32, 32, D3DCOLOR_XRGB(128, 0, 128)}}, 3},
        {"emissive from colour 1", sourced(TRUE, {M, M, M, C1}, false), {{32, 32, D3DCOLOR_XRGB(128, 0, 128)}}, 3},
        {"ambient and diffuse from colour 1", sourced(TRUE, {C1, C1, M, M}, false), {{32, 32, D3DCOLOR_XRGB(255, 0, 64)}}, 3},
        {"specular from colour 2", sourced(TRUE, {M, M, C2, M}, true), {{32, 32, D3DCOLOR_XRGB(0, 128, 191)}}, 3},
        {"diffuse from colour 2", sourced(TRUE, {C2, M, M, M}, false), {{32, 32, D3DCOLOR_XRGB(0, 128, 128)}}, 3},
        {"everything from the material with COLORVERTEX off", sourced(FALSE, {C1, C1, C2, C1}, true), {{32, 32, D3DCOLOR_XRGB(0, 0, 255)}}, 3},
        {"diffuse from colour 1 and specular from colour 2", sourced(TRUE, {C1, M, C2, M}, true), {{32, 32, D3DCOLOR_XRGB(128, 128, 128)}}, 3},
        {"ambient from colour 2 and emissive from colour 1", sourced(TRUE, {M, C2, M, C1}, false), {{32, 32, D3DCOLOR_XRGB(128, 128, 64)}}, 3},
        {"ambient and emissive from colour 1", sourced(TRUE, {M, C1, M, C1}, false), {{32, 32, D3DCOLOR_XRGB(255, 0, 64)}}, 3},
        {"ambient and emissive from colour 2", sourced(TRUE, {M, C2, M, C2}, false), {{32, 32, D3DCOLOR_XRGB(0, 255, 64)}}, 3},
        // A source whose colour the vertices lack takes the material's.
        {"only colour 2: ambient from colour 1 is the material's", sourced(TRUE, {M, C1, M, C2}, false, onlyColour2),
         {{32, 32, D3DCOLOR_XRGB(0, 128, 128)}},
         3},
        {"only colour 2: diffuse from colour 2", sourced(TRUE, {C2, M, M, M}, false, onlyColour2), {{32, 32, D3DCOLOR_XRGB(0, 128, 128)}}, 3},
        {"only colour 1: emissive from colour 2 is the material's", sourced(TRUE, {M, C1, M, C2}, false, onlyColour1),
         {{32, 32, D3DCOLOR_XRGB(128, 0, 128)}},
         3},
        {"no vertex colours: every source the material's", sourced(TRUE, {C1, C1, C2, C2}, true, 0), {{32, 32, D3DCOLOR_XRGB(0, 0, 255)}}, 3},
    });
}

// Each material colour follows its own source: a vertex colour the vertices
// carry, else the material's own colour (per colour, however the others are
// sourced). A white light head-on (N.L = 1) and white ambient light: colour
// = emissive + ambient + diffuse. The material is red diffuse, blue (0.5)
// ambient and green (0.25) emissive; vertex colour 1 is grey (0.25), colour 2
// yellow (0.5).
TEST_F(LightingTest, AColourSourceTheVerticesLackTakesThatColoursMaterial)
{
    struct Sources {
        DWORD diffuse, ambient, emissive;
    };
    const auto sourced = [](Sources s, DWORD colours) {
        return [=](IDirect3DDevice9* d) {
            d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, s.diffuse);
            d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, s.ambient);
            d->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, s.emissive);
            d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
            light.Direction = D3DVECTOR{0, 0, 1};
            D3DMATERIAL9 material{};
            material.Diffuse = D3DCOLORVALUE{1, 0, 0, 1};
            material.Ambient = D3DCOLORVALUE{0, 0, 0.5f, 1};
            material.Emissive = D3DCOLORVALUE{0, 0.25f, 0, 1};
            DrawLitQuad(d, light, material, D3DVECTOR{0, 0, -1}, 0xFF404040, 0xFF808000, colours);
        };
    };
    constexpr DWORD M = D3DMCS_MATERIAL, C1 = D3DMCS_COLOR1, C2 = D3DMCS_COLOR2;
    constexpr DWORD both = D3DFVF_DIFFUSE | D3DFVF_SPECULAR, onlyColour2 = D3DFVF_SPECULAR;
    RunReadBackCases({
        {"ambient and diffuse from a colour 1 the vertices lack", sourced({C1, C1, M}, onlyColour2), {{32, 32, D3DCOLOR_XRGB(255, 64, 128)}}, 3},
        {"ambient and diffuse from a colour 1 without vertex colours", sourced({C1, C1, M}, 0), {{32, 32, D3DCOLOR_XRGB(255, 64, 128)}}, 3},
        {"ambient and diffuse from colour 1", sourced({C1, C1, M}, both), {{32, 32, D3DCOLOR_XRGB(128, 192, 128)}}, 3},
        {"ambient from the material, emissive from colour 2", sourced({M, M, C2}, both), {{32, 32, D3DCOLOR_XRGB(255, 128, 128)}}, 3},
        {"emissive from a colour 2 the vertices lack", sourced({M, M, C2}, D3DFVF_DIFFUSE), {{32, 32, D3DCOLOR_XRGB(255, 64, 128)}}, 3},
        {"diffuse from colour 2, ambient from colour 1", sourced({C2, C1, M}, both), {{32, 32, D3DCOLOR_XRGB(192, 255, 64)}}, 3},
    });
}

// Normals turn by the inverse transpose of the whole world matrix (the view
// and the projection identity), of which they take the 3 x 3 part; a
// singular matrix serves as its own. A white light shines along +z on
// vertices whose colour 1 is blue and whose normal is (0, 0, -1) in model
// space, drawn from user memory and from a vertex buffer of each pool, with
// a red ambient term of 0.25 that marks the quad where it is unlit:
//  - identity: N.L = 1, blue;
//  - a rotation by 90 degrees about y (and a move in z) of a quad in the
//    y-z plane whose normal (-1, 0, 0) turns towards the light: blue;
//  - the singular rows (1 0 1 0) (0 1 0 0) (1 0 1 0) (0 0 0.5 1): the
//    normal through the matrix itself is (-1, 0, -1), N.L = 1 without
//    NORMALIZENORMALS, blue;
//  - the non-affine rows (1 0 0 0) (0 1 0 0) (0 0 1 -1) (10 10 10 0), whose
//    3 x 3 part is the identity: its inverse takes the normal to
//    (0, 0, 0, 1), whose 3 x 3 part lights nothing: the ambient term alone.
TEST_F(LightingTest, NormalsTurnByTheInverseOfTheWholeWorldMatrix)
{
    struct Vertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
    };
    const auto matrix = [](std::initializer_list<float> values) {
        D3DMATRIX m{};
        auto v = values.begin();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m.m[r][c] = *v++;
        return m;
    };
    // Quads whose picture covers the middle of the target under their matrix.
    const auto quad = [](float x0, float y0, float x1, float y1, float z, D3DVECTOR n) {
        return std::vector<Vertex>{{x0, y1, z, n.x, n.y, n.z, 0xFF0000FF}, {x1, y1, z, n.x, n.y, n.z, 0xFF0000FF},
                                   {x0, y0, z, n.x, n.y, n.z, 0xFF0000FF}, {x1, y0, z, n.x, n.y, n.z, 0xFF0000FF}};
    };
    const std::vector<Vertex> facing = quad(-1, -1, 1, 1, 0.5f, {0, 0, -1});
    const std::vector<Vertex> sideways{{0, 1, 1, -1, 0, 0, 0xFF0000FF}, {0, 1, -1, -1, 0, 0, 0xFF0000FF},
                                       {0, -1, 1, -1, 0, 0, 0xFF0000FF}, {0, -1, -1, -1, 0, 0, 0xFF0000FF}};
    const std::vector<Vertex> flat = quad(-1, -1, 1, 1, 0, {0, 0, -1});
    // Under the non-affine matrix (x, y, z) lands on (x + 10, y + 10, z + 10, -z): z -6 puts it at depth 4 / 6.
    const std::vector<Vertex> far = quad(-16, -16, -4, -4, -6, {0, 0, -1});
    const D3DMATRIX identity = matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const D3DMATRIX rotated = matrix({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0.5f, 1});
    const D3DMATRIX singular = matrix({1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0.5f, 1});
    const D3DMATRIX nonAffine = matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 10, 10, 10, 0});
    enum class Source { UserMemory, Default, Managed, SystemMemory };
    const auto lit = [](const D3DMATRIX& world, const std::vector<Vertex>& vertices, Source source) {
        return [=](IDirect3DDevice9* d) {
            d->SetTransform(D3DTS_WORLD, &world);
            d->SetRenderState(D3DRS_LIGHTING, TRUE);
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
            light.Direction = D3DVECTOR{0, 0, 1};
            d->SetLight(0, &light);
            d->LightEnable(0, TRUE);
            D3DMATERIAL9 material{};
            material.Ambient = D3DCOLORVALUE{0.25f, 0, 0, 1}; // shows where the quad is drawn unlit
            d->SetMaterial(&material);
            d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
            d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
            const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
            if (source == Source::UserMemory) {
                EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), sizeof(Vertex)), D3D_OK);
                return;
            }
            const D3DPOOL pool = source == Source::Default ? D3DPOOL_DEFAULT : source == Source::Managed ? D3DPOOL_MANAGED : D3DPOOL_SYSTEMMEM;
            IDirect3DVertexBuffer9* buffer = nullptr;
            ASSERT_EQ(d->CreateVertexBuffer(bytes, source == Source::Default ? DWORD{D3DUSAGE_WRITEONLY} : DWORD{0},
                                            D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, pool, &buffer, nullptr),
                      D3D_OK);
            void* data = nullptr;
            ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
            std::memcpy(data, vertices.data(), bytes);
            buffer->Unlock();
            d->SetStreamSource(0, buffer, 0, sizeof(Vertex));
            EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
            d->SetStreamSource(0, nullptr, 0, 0);
            buffer->Release();
        };
    };
    for (const Source source : {Source::UserMemory, Source::Default, Source::Managed, Source::SystemMemory}) {
        SCOPED_TRACE(static_cast<int>(source));
        const D3DCOLOR lightened = D3DCOLOR_XRGB(64, 0, 255), unlit = D3DCOLOR_XRGB(64, 0, 0);
        RunReadBackCases({
            {"identity", lit(identity, facing, source), {{32, 32, lightened}}, 2},
            {"a rotation and a move", lit(rotated, sideways, source), {{32, 32, lightened}}, 2},
            {"a singular matrix", lit(singular, flat, source), {{32, 32, lightened}}, 2},
            {"a matrix that is not affine", lit(nonAffine, far, source), {{32, 32, unlit}, {8, 56, unlit}}, 2},
        });
    }
}

} // namespace
