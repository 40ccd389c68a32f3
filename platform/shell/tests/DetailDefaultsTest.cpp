#include "platform/shell/DetailDefaults.h"
#include "platform/shell/GPUInfo.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/shell/StartupChecks.h"
#include "sdk/macos/src/SystemAnswers.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreServices/Multiprocessing.h>

#include <gtest/gtest.h>

namespace {

class DetailDefaults : public ::testing::Test {
protected:
    void SetUp() override { MacStandIn::ResetAnswers(); }
    void TearDown() override
    {
        MacStandIn::ResetAnswers();
        for (CFStringRef key : {CFSTR("LowDetail"), CFSTR("QELGenerateGLSL")})
            QEL::SetPrefValue(key, nullptr);
    }
    static std::string LowDetail()
    {
        char value[8];
        return QEL::GetPrefCString(CFSTR("LowDetail"), value, sizeof value, kCFStringEncodingUTF8) ? value : "<none>";
    }
    static bool ManyProcessors() { return MPLibraryIsLoaded() && MPProcessors() > 3; }
};

} // namespace

TEST_F(DetailDefaults, ThisMachinesAnswersRecommendFullDetailWithEnoughProcessors)
{
    QEL::GPUInfo info;
    ASSERT_EQ(QEL::GetDisplayGPUInfo(0, &info), kIOReturnSuccess);
    EXPECT_EQ(info.vendorID, 0x1AF4u);
    EXPECT_STREQ(info.model, "llvmpipe");
    EXPECT_EQ(QEL::GetRendererID(0), 0x00022600u);
    EXPECT_EQ(QVOVT::RecommendFullDetail(0), ManyProcessors());

    MacStandIn::Answers().gpuDeviceID = 0x407;
    EXPECT_FALSE(QVOVT::RecommendFullDetail(0));
    MacStandIn::Answers().gpuKnown = false; // unreadable card: only the renderer decides
    EXPECT_EQ(QVOVT::RecommendFullDetail(0), ManyProcessors());
    EXPECT_NE(QEL::GetDisplayGPUInfo(0, &info), kIOReturnSuccess);
    MacStandIn::Answers().rendererID = 0x00021A00;
    EXPECT_FALSE(QVOVT::RecommendFullDetail(0));
}

TEST_F(DetailDefaults, LowDetailIsComputedOnlyWhenNotStoredAsAString)
{
    const SInt32 zero = 0;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &zero);
    QEL::SetPrefValue(CFSTR("LowDetail"), number); // a number counts as absent
    CFRelease(number);
    QVOVT::EnsureLowDetailDefault();
    EXPECT_EQ(LowDetail(), ManyProcessors() ? "0" : "1");
    EXPECT_EQ(QVOVT::IsLowDetailOff(), ManyProcessors());

    QEL::SetPrefValue(CFSTR("LowDetail"), CFSTR("1")); // never recomputed
    QVOVT::EnsureLowDetailDefault();
    EXPECT_EQ(LowDetail(), "1");
    EXPECT_FALSE(QVOVT::IsLowDetailOff());
}

TEST_F(DetailDefaults, GLSLDefaultIsOffOnNVIDIAAndTheStoredPreferenceWins)
{
    QEL::SetGenerateGLSLDefault(true);
    QVOVT::ApplyGLSLDefault();
    EXPECT_TRUE(QEL::GetGenerateGLSL());
    MacStandIn::Answers().gpuVendorID = 0x10DE;
    QVOVT::ApplyGLSLDefault();
    EXPECT_FALSE(QEL::GetGenerateGLSL());
    QEL::SetPrefBool(CFSTR("QELGenerateGLSL"), true);
    QVOVT::ApplyGLSLDefault();
    EXPECT_TRUE(QEL::GetGenerateGLSL());
}

TEST_F(DetailDefaults, VideoMemoryMinimumFailsOnlyOnSmallATICards)
{
    EXPECT_TRUE(QEL::GPUMeetsVideoMemoryMinimum());
    MacStandIn::Answers().gpuVendorID = 0x1002;
    MacStandIn::Answers().rendererVideoMemory = 256 * 1024 * 1024;
    EXPECT_FALSE(QEL::GPUMeetsVideoMemoryMinimum());
    MacStandIn::Answers().rendererVideoMemory = 257 * 1024 * 1024;
    EXPECT_TRUE(QEL::GPUMeetsVideoMemoryMinimum());
    MacStandIn::Answers().rendererAccelerated = false; // no renderer to ask
    EXPECT_TRUE(QEL::GPUMeetsVideoMemoryMinimum());
    SInt32 texture = 1, video = 1;
    EXPECT_FALSE(QEL::GetRendererVideoMemory(0, &texture, &video));
    EXPECT_EQ(texture, 0);
    EXPECT_EQ(video, 0);
}

TEST_F(DetailDefaults, RendererModesReportThePreviousValue)
{
    QEL::SetSurfaceMode(1);
    EXPECT_EQ(QEL::SetSurfaceMode(3), 1);
    EXPECT_EQ(QEL::SetSurfaceMode(7), 3); // unknown: unchanged
    EXPECT_EQ(QEL::GetSurfaceMode(), 3);
    QEL::SetSurfaceMode(2); // the two flags are kept apart
    EXPECT_TRUE(QEL::IsSurfaceMode2());
    EXPECT_TRUE(QEL::IsSurfaceMode3());
    EXPECT_EQ(QEL::SetSurfaceMode(1), 3);
    EXPECT_FALSE(QEL::IsSurfaceMode2());
    EXPECT_FALSE(QEL::IsSurfaceMode3());
    const int storage = QEL::SetTextureStorageMode(2);
    EXPECT_EQ(QEL::SetTextureStorageMode(storage), 2);
}

TEST(SystemChecks, SystemVersionAndProcessorSpeedComeFromTheAnswers)
{
    EXPECT_EQ(QEL::GetSystemVersion(), 0x100508u);
    EXPECT_TRUE(QEL::SystemVersionKnown());
    EXPECT_EQ(QEL::GetProcessorSpeedMHz(), 2400u);
    MacStandIn::Answers().processorMHz = 450;
    EXPECT_EQ(QEL::GetProcessorSpeedMHz(), 450u);
    MacStandIn::ResetAnswers();
}
