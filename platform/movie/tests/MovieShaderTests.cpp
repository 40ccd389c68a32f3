/*
 * Runs the shader set-up with a factory of lambdas that hand out counted objects, so no Direct3D
 * device is needed. Flags in the fixture make a chosen step fail, and the list of compiled names
 * shows which steps ran and in what order. The holders are globals, so they are emptied after each
 * test.
 */
#include "platform/movie/MovieShaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts references without deleting itself at 0, since the objects are members of the fixture;
// the count can still be read after the last release.
struct Counted : IUnknown {
    int references = 1;
    bool* destroyed = nullptr;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (--references == 0 && destroyed)
            *destroyed = true;
        return ULONG(references);
    }
};

class MovieShaderTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so no holder is left pointing at a dead
    // object.
    void TearDown() override { ReleaseMovieShaders(); }

    QEL::MovieShaderFactory Factory()
    {
        QEL::MovieShaderFactory f;
        f.createVertexDeclaration = [this]() -> IUnknown* { return declarationFails ? nullptr : &declaration; };
        f.compileShader = [this](const char* resource, std::vector<unsigned char>* code) {
            compiled.push_back(resource);
            // The first four letters of the name stand for the code; the pixel shader creator
            // checks the first one to see that the code was passed on.
            code->assign(resource, resource + 4);
            return !(noAlphaDoesNotCompile && std::string(resource) == "YCrCbToRGBNoPixelAlpha.bin");
        };
        f.createPixelShader = [this](const std::vector<unsigned char>& code) -> IUnknown* {
            if (code[0] != 'Y')
                return nullptr;
            if (shaderCreationFails)
                return nullptr;
            // Counts creations, not resources: if the first resource does not compile, the second
            // one gets the object first.
            return created++ == 0 ? &first : &second;
        };
        return f;
    }

    Counted declaration, first, second;
    std::vector<std::string> compiled;
    bool declarationFails = false, noAlphaDoesNotCompile = false, shaderCreationFails = false;
    int created = 0;
};

TEST_F(MovieShaderTest, SetUpFillsTheHoldersInOrderAndReleaseEmptiesThem)
{
    ASSERT_TRUE(QEL::SetUpMovieShaders(Factory()));
    EXPECT_EQ(&declaration, gMovieVertexDecl);
    EXPECT_EQ(&first, gMovieShaderNoPixelAlpha);
    EXPECT_EQ(&second, gMovieShader);
    EXPECT_EQ((std::vector<std::string>{"YCrCbToRGBNoPixelAlpha.bin", "YCrCbToRGB.bin"}), compiled);
    EXPECT_TRUE(QEL::SetUpMovieShaders(Factory()));
    // Still two names after two set-ups.
    EXPECT_EQ(2u, compiled.size()) << "held objects are not made again";

    bool destroyed = false;
    declaration.destroyed = &destroyed;
    ReleaseMovieShaders();
    EXPECT_TRUE(destroyed) << "the holder's reference was the last one";
    EXPECT_EQ(0, first.references);
    EXPECT_EQ(nullptr, gMovieVertexDecl);
    EXPECT_EQ(nullptr, gMovieShaderNoPixelAlpha);
    EXPECT_EQ(nullptr, gMovieShader);
    ReleaseMovieShaders();
    EXPECT_EQ(0, first.references) << "a second release releases nothing";
}

TEST_F(MovieShaderTest, FailuresFollowTheSetUpRules)
{
    declarationFails = true;
    EXPECT_FALSE(QEL::SetUpMovieShaders(Factory()));
    // A failed declaration ends the set-up before a shader is compiled.
    EXPECT_TRUE(compiled.empty());

    declarationFails = false;
    noAlphaDoesNotCompile = true;
    EXPECT_TRUE(QEL::SetUpMovieShaders(Factory())) << "a resource that does not compile is skipped";
    EXPECT_EQ(nullptr, gMovieShaderNoPixelAlpha);
    EXPECT_EQ(&first, gMovieShader);
    ReleaseMovieShaders();

    noAlphaDoesNotCompile = false;
    shaderCreationFails = true;
    // The release above took the count to 0, so it is set back to one reference, as a new object
    // would have.
    declaration.references = 1;
    EXPECT_FALSE(QEL::SetUpMovieShaders(Factory()));
    EXPECT_EQ(nullptr, gMovieVertexDecl) << "a shader that cannot be made releases everything";
    EXPECT_EQ(0, declaration.references);
}

} // namespace
