// The camera snapshot lightning draws with: the screen mapping of the view-
// projection, its inverse, and the near point and plane in front of the eye.
#include "fx/effects/EffectSystems.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include <gtest/gtest.h>

using VintraMath::Mat44;
using VintraMath::V4;

namespace {

class LightningCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfx.backBufferWidth = 200;
        gfx.backBufferHeight = 100;
        Morvek::gpMorvekGfx = &gfx;
        saved = Morvek::GetCurrentCameraRecord();
    }
    void TearDown() override
    {
        Morvek::GetCurrentCameraRecord() = saved;
        Morvek::gpMorvekGfx = nullptr;
    }
    Morvek::MorvekGfx gfx;
    Morvek::CameraRecord saved;
};

TEST_F(LightningCameraTest, MapsRowsToPixelsAndPlacesTheNearPlaneInFrontOfTheEye)
{
    Morvek::CameraRecord& record = Morvek::GetCurrentCameraRecord();
    record.viewProjection = Mat44(V4(2, 0, 0, 0), V4(0, 4, 0, 0), V4(0, 0, 1, 1), V4(0, 0, -0.5f, 0));
    record.cameraToWorld = Mat44(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), V4(1, 2, 3, 1));
    record.eye = V4(1, 2, 3, 1);
    const Morvek::fx::Lightning::Camera camera;

    EXPECT_FLOAT_EQ(camera.width, 200.0f);
    EXPECT_FLOAT_EQ(camera.height, 100.0f);
    // Each row (x, y, z, w) becomes ((x + w) W/2, (y + w) H/2, z, w).
    const float expected[4][4] = {{200, 0, 0, 0}, {0, 200, 0, 0}, {100, 50, 1, 1}, {0, 0, -0.5f, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(camera.screen.m[r][c], expected[r][c]) << r << "," << c;
    // The inverse undoes the view-projection.
    float product[4][4] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                product[r][c] += record.viewProjection.m[r][k] * camera.inverseViewProjection.m[k][c];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 1e-6f);

    EXPECT_FLOAT_EQ(camera.forward.z, -1.0f);
    EXPECT_FLOAT_EQ(camera.eye.w, 0.0f);
    EXPECT_FLOAT_EQ(camera.nearPoint.z, 3.0f - 0.07f);
    EXPECT_FLOAT_EQ(camera.nearPlane.z, -1.0f);
    EXPECT_FLOAT_EQ(camera.nearPlane.w, 3.0f - 0.07f);   // -(forward . eye + 0.07)
    EXPECT_EQ(camera.counter, 0);
}

} // namespace
