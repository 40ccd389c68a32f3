// The texture part of the GL state cache: bindings, combiners and texture
// parameters reach GL once, restricted textures keep to clamping.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <OpenGL/gl.h>

#include <limits>

using d3d9_test::Direct3DTest;

namespace {

GLint TexEnv(GLenum name)
{
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

GLint TexParameter(GLenum target, GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(target, name, &value);
    return value;
}

} // namespace

TEST_F(Direct3DTest, CombinersAndBindingsReachGLOnce)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    QEL::GLStateCache& cache = static_cast<IDirect3DDevice_Mac*>(device)->StateCache();
    cache.ActivateTextureUnit(1);
    EXPECT_EQ(cache.ActiveUnit(), 1);
    QELTextureUnitCache* unit = &cache.Unit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    cache.SetCombineRGB(unit, GL_ADD, GL_PRIMARY_COLOR, 0, 0, 0, GL_ONE_MINUS_SRC_COLOR, 0, 2.0f);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_ADD);
    EXPECT_EQ(TexEnv(GL_SOURCE0_RGB), GL_PRIMARY_COLOR);
    EXPECT_EQ(TexEnv(GL_SOURCE1_RGB), GL_PREVIOUS); // 0 leaves it
    EXPECT_EQ(TexEnv(GL_OPERAND1_RGB), GL_ONE_MINUS_SRC_COLOR);
    std::uint64_t calls = MacStandIn::GLCallCount();
    cache.SetCombineRGB(unit, GL_ADD, GL_PRIMARY_COLOR, 0, 0, 0, GL_ONE_MINUS_SRC_COLOR, 0, 2.0f);
    cache.SetTextureEnvColor(1, 0); // the cached colour
    EXPECT_EQ(MacStandIn::GLCallCount(), calls);
    cache.SetTextureEnvColor(1, 0xFF0000FF);
    GLfloat colour[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    cache.BindTextureCached(GL_TEXTURE_2D, texture, false);
    calls = MacStandIn::GLCallCount();
    cache.BindTextureCached(GL_TEXTURE_2D, texture, false);
    EXPECT_EQ(MacStandIn::GLCallCount(), calls);
    EXPECT_EQ(cache.GetBoundTexture(GL_TEXTURE_2D), texture);
    cache.SetUnitEnable(unit, GL_TEXTURE_2D, true);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    cache.SetUnitEnable(unit, GL_TEXTURE_2D, false);
    cache.ForgetTextureName(texture);
    EXPECT_EQ(cache.GetBoundTexture(GL_TEXTURE_2D), 0u);
    cache.ActivateTextureUnit(0);
    device->Release();
}

TEST_F(Direct3DTest, TextureParametersFollowTheCacheAndTheRestriction)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    QEL::GLStateCache& cache = static_cast<IDirect3DDevice_Mac*>(device)->StateCache();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    cache.BindTextureCached(GL_TEXTURE_2D, texture, false);
    QELTexParamCache params = QEL::InitTexParamCache(GL_TEXTURE_2D);
    EXPECT_EQ(params.minFilter, static_cast<unsigned>(GL_NEAREST_MIPMAP_LINEAR));
    EXPECT_EQ(QEL::InitTexParamCache(GL_TEXTURE_RECTANGLE).wrapS, static_cast<unsigned>(GL_CLAMP_TO_EDGE));

    cache.SetTextureWrap(GL_TEXTURE_2D, &params, true, GL_MIRRORED_REPEAT, GL_REPEAT, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    cache.SetTextureFilters(GL_TEXTURE_2D, &params, true, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, 4.0f);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    cache.SetTextureBaseLevel(GL_TEXTURE_2D, &params, false, 2);
    cache.SetTextureMaxLevel(GL_TEXTURE_2D, &params, false, 5);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL), 2);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 5);
    cache.SetTextureBorderColor(GL_TEXTURE_2D, &params, 0x80FF0000);
    GLfloat border[4] = {};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(border[0], 1.0f);
    EXPECT_NEAR(border[3], 128.0f / 255.0f, 1e-6f);

    const std::uint64_t calls = MacStandIn::GLCallCount();
    cache.SetTextureWrap(GL_TEXTURE_2D, &params, true, GL_REPEAT, GL_REPEAT, 0);
    cache.SetTextureFilters(GL_TEXTURE_2D, &params, true, GL_NEAREST, GL_LINEAR, 4.0f);
    cache.SetTextureBaseLevel(GL_TEXTURE_2D, &params, false, 2);
    cache.SetTextureBorderColor(GL_TEXTURE_2D, &params, 0x80FF0000);
    EXPECT_EQ(MacStandIn::GLCallCount(), calls);
    cache.SetTextureFilters(GL_TEXTURE_2D, &params, true, GL_NEAREST, GL_LINEAR, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(MacStandIn::GLCallCount(), calls + 1); // a NaN anisotropy is always sent
    cache.ForgetTextureName(texture);
    device->Release();
}
