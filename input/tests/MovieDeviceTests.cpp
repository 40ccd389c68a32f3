// Movie frames drawn through the renderer's device: a 64 x 64 window shows
// the 64 x 48 clip stretched over the whole screen.
#include "input/tests/MovieTestSupport.h"

#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "platform/movie/BinkMovie.h"

#include <OpenGL/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace MovieTesting;

class MovieDeviceTest : public MovieFixture<renderer_test::DeviceTest> {
protected:
    // One drawn frame inside a scene, as the loading frame draws it.
    void DrawFrame()
    {
        device->BeginScene();
        mWrapper.RenderMovieFrame(nullptr);
        device->EndScene();
    }
};

TEST_F(MovieDeviceTest, TheDrawnQuadShowsTheDecodedFrameScaledToTheScreen)
{
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, true), 1);
    DrawFrame();   // opens the movie and uploads its first frame
    const HBINK movie = mWrapper.GetOpenMovie();
    ASSERT_NE(movie, nullptr);
    mWrapper.Update(1.0f / 30.0f);
    DrawFrame();   // the first frame is due at once
    ASSERT_GE(movie->FrameNum, 1u) << "a frame was decoded";

    // The clip's frame 0: red left of x = 32, green above y = 24 of 48, no
    // blue; on the screen green reaches down to y = 32 of 64.
    const struct {
        int x, y;
        int red, green;
    } pixels[] = {
        {4, 4, 255, 255},  {28, 28, 255, 255}, {36, 28, 0, 255}, {60, 4, 0, 255},
        {4, 36, 255, 0},   {28, 60, 255, 0},   {36, 36, 0, 0},   {60, 60, 0, 0},
    };
    for (const auto& p : pixels) {
        const renderer_test::Pixel read = ReadPixel(p.x, p.y);
        EXPECT_NEAR(read[0], p.red, 2) << p.x << "," << p.y;
        EXPECT_NEAR(read[1], p.green, 2) << p.x << "," << p.y;
        EXPECT_NEAR(read[2], 0, 2) << p.x << "," << p.y;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    IDirect3DBaseTexture9* bound = nullptr;
    device->GetDeviceInterface()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr) << "the movie texture is unbound after the draw";
}

TEST_F(MovieDeviceTest, WithoutAMovieAFrameIsClearedToBlack)
{
    device->Clear(Morvek::kClearTarget, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    DrawFrame();   // skipping is not allowed: the frame is drawn, black
    const renderer_test::Pixel read = ReadPixel(10, 10);
    EXPECT_EQ(read[0], 0);
    EXPECT_EQ(read[1], 0);
    EXPECT_EQ(read[2], 0);
    EXPECT_EQ(gCalls.drawn, 1);
}

} // namespace
