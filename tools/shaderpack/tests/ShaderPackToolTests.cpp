// The demo's shader packs as the data build writes them: their bytes (as
// recorded when the assembler became the platform's), their shaders' round
// trip through the disassembler and the assembler, and the tool's listing.
#include "tools/shaderpack/VariationPackWriter.h"

#include "platform/extras/shaderasm/ShaderAssembler.h"
#include "platform/extras/shaderasm/ShaderDisassembler.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;

struct PackBytes {
    const char* name;
    size_t size;
    uint32_t crc;
};

// Every pack in Shared/Shaders, written by shaderpack (Default, Lit,
// LitTextured, ZOut, ZPass) and by postfxwrite (the rest).
const PackBytes kRecordedPacks[] = {
    {"BoneBlur", 516, 0xD652E2D3u},
    {"ColAlpha", 372, 0x9AA95F5Bu},
    {"ColOpaque", 372, 0x9AA95F5Bu},
    {"ColorMultiply", 424, 0x87724D49u},
    {"ColorOut", 372, 0x9AA95F5Bu},
    {"Decal", 372, 0x9AA95F5Bu},
    {"DecalBlast", 372, 0x9AA95F5Bu},
    {"DecalBlastProjected1", 1076, 0xA6105471u},
    {"DecalBlastProjected2", 1512, 0x8983F894u},
    {"DecalBlastProjected3", 1953, 0xE05B237Cu},
    {"DecalBlastProjected4", 2393, 0x906537D6u},
    {"DecalBlastVolume", 372, 0x9AA95F5Bu},
    {"DecalProjected1", 1076, 0xA6105471u},
    {"DecalProjected2", 1512, 0x8983F894u},
    {"DecalProjected3", 1953, 0xE05B237Cu},
    {"DecalProjected4", 2393, 0x906537D6u},
    {"DecalPulse", 372, 0x9AA95F5Bu},
    {"DecalPulseProjected1", 1076, 0xA6105471u},
    {"DecalPulseProjected2", 1512, 0x8983F894u},
    {"DecalPulseProjected3", 1953, 0xE05B237Cu},
    {"DecalPulseProjected4", 2393, 0x906537D6u},
    {"DecalPulseVolume", 372, 0x9AA95F5Bu},
    {"DecalVolume", 372, 0x9AA95F5Bu},
    {"Default", 1152, 0x3F093D43u},
    {"DownSample4x4", 543, 0x94A6AF0Bu},
    {"FSFXFrameBackDrop", 275, 0x9F22526Fu},
    {"FSFXSkyboxTriTest", 243, 0x9FA72B54u},
    {"FontTahoma14", 516, 0xD652E2D3u},
    {"FsFxBrightPassAndHorVGauss", 1047, 0x28533360u},
    {"FsFxColorBlack", 243, 0x9FA72B54u},
    {"FsFxCopy", 279, 0xAA3A2E27u},
    {"FsFxCostlyGaussDownsample", 1043, 0x148D98DAu},
    {"FsFxDepthDownSample", 275, 0x1988069Eu},
    {"FsFxDepthOfField", 511, 0xA32F4941u},
    {"FsFxDepthOfFieldDebug", 427, 0x5078A330u},
    {"FsFxDepthOfFieldFast", 511, 0xA32F4941u},
    {"FsFxDownSampleComposite", 411, 0x6DE74019u},
    {"FsFxDownSampleCompositeBlur", 411, 0x6DE74019u},
    {"FsFxGaussDownsample", 575, 0xB86CF013u},
    {"FsFxMotionBlur360", 439, 0x453B8747u},
    {"FsFxPostprocessing_ADJ", 411, 0xBB428D29u},
    {"FsFxPostprocessing_ADJ_L", 631, 0x09FA7D58u},
    {"FsFxReflectionBlur", 327, 0x58BE7F86u},
    {"FsFxShadowBlur", 551, 0xBB4DBD08u},
    {"FsFxShadowBlurVertical", 551, 0xBB4DBD08u},
    {"FsFxSpuColorOut", 372, 0x9AA95F5Bu},
    {"FsFxSpuColorOutGamma", 372, 0x9AA95F5Bu},
    {"FsFxSpuColorOutGammaNL", 372, 0x9AA95F5Bu},
    {"FsFxSpuColorOutNL", 372, 0x9AA95F5Bu},
    {"IBL_BlurDebug", 372, 0x9AA95F5Bu},
    {"IBL_SHEvaluate", 372, 0x9AA95F5Bu},
    {"KivraFont", 524, 0x01DAB117u},
    {"Lightning", 788, 0x02C1B55Bu},
    {"Lit", 5049, 0x31805676u},
    {"LitTextured", 2213, 0x28AD1632u},
    {"LoadingIcon", 372, 0x9AA95F5Bu},
    {"LoadingIconBG", 372, 0x9AA95F5Bu},
    {"ParticleRibbons", 516, 0xD652E2D3u},
    {"ParticleSprite", 516, 0xD652E2D3u},
    {"RenderShadow", 372, 0x9AA95F5Bu},
    {"SampleLumFinal", 739, 0x0BA8DCA2u},
    {"SampleLumInitial", 583, 0x8B789C27u},
    {"ScreenSpaceShadows", 1071, 0x4184F14Bu},
    {"ScreenSpaceShadowsDirL1", 1071, 0x4184F14Bu},
    {"ScreenSpaceShadowsDirL2", 919, 0xF93436DEu},
    {"ScreenSpaceShadowsDirL2Spot1", 1059, 0x38B7B400u},
    {"ScreenSpaceShadowsDirL3", 999, 0xE3C01FA4u},
    {"Targeting", 376, 0xF42572D5u},
    {"TexColAlpha", 516, 0xD652E2D3u},
    {"TexColAlphaW", 372, 0x9AA95F5Bu},
    {"ToneMap2", 555, 0xBB68A1F6u},
    {"ToneMapNL", 555, 0xBB68A1F6u},
    {"UI", 672, 0xF6CCBEA1u},
    {"UIModO2", 1381, 0xCF95CF96u},
    {"UIModOpacity", 1144, 0x61ECDDC1u},
    {"UIModulate", 908, 0xE29E6DFBu},
    {"UIOpacity", 908, 0x1B0E946Au},
    {"YCrCb2RGB", 372, 0x9AA95F5Bu},
    {"ZOut", 287, 0x7A5557B5u},
    {"ZPass", 287, 0x7A5557B5u},
    {"screenNoise", 243, 0xB3DED4E5u},
};

std::string FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The packs written afresh into a folder of the test's own, once for the
// program.
class DemoPacks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/qo-shaderpack-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = new fs::path(pattern);
        for (const char* name : {"Default", "Lit", "LitTextured", "ZOut", "ZPass"}) {
            const std::string command = std::string(QO_SHADERPACK) + " " + name + " " + (*root_ / "Shared/Shaders" / name).string();
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        const std::string command = std::string(QO_POSTFXWRITE) + " " + root_->string() + " " + (*root_ / "stamp").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(*root_, ec);
        delete root_;
        root_ = nullptr;
    }
    static fs::path Shaders() { return *root_ / "Shared/Shaders"; }

    static fs::path* root_;
};

fs::path* DemoPacks::root_ = nullptr;

TEST_F(DemoPacks, EveryPackKeepsItsRecordedBytes)
{
    std::map<std::string, const PackBytes*> recorded;
    for (const PackBytes& p : kRecordedPacks)
        recorded[p.name] = &p;
    size_t written = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Shaders())) {
        const std::string name = entry.path().filename().string();
        ++written;
        ASSERT_TRUE(recorded.count(name)) << name << " was not recorded";
        const std::string bytes = FileBytes(entry.path());
        EXPECT_EQ(bytes.size(), recorded[name]->size) << name;
        EXPECT_EQ(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()))), recorded[name]->crc) << name;
    }
    EXPECT_EQ(written, std::size(kRecordedPacks));
}

// The tokens without their comment blocks.
std::vector<uint32_t> WithoutComments(const std::vector<uint32_t>& tokens)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0 && (tokens[i] & 0xFFFF) == 0xFFFE) {
            i += (tokens[i] >> 16) & 0x7FFF;
            continue;
        }
        out.push_back(tokens[i]);
        if (tokens[i] == 0x0000FFFF)
            break;
    }
    return out;
}

// Equal token for token, except that a def's values are listed with six
// decimals ("%f") and so come back to within half of the last one.
::testing::AssertionResult SameShader(const std::vector<uint32_t>& again, const std::vector<uint32_t>& original)
{
    if (again.size() != original.size())
        return ::testing::AssertionFailure() << again.size() << " tokens, not " << original.size();
    for (size_t i = 0; i < original.size(); ++i) {
        if ((original[i] & 0xFFFF) == 81 && i + 5 < original.size() && again[i] == original[i] && again[i + 1] == original[i + 1]) {
            for (size_t k = i + 2; k < i + 6; ++k) {
                float a, b;
                std::memcpy(&a, &again[k], 4);
                std::memcpy(&b, &original[k], 4);
                if (std::fabs(a - b) > 5e-7f)
                    return ::testing::AssertionFailure() << "def value " << a << " for " << b << " at token " << k;
            }
            i += 5;
        } else if (again[i] != original[i]) {
            return ::testing::AssertionFailure() << "token " << i << ": " << std::hex << again[i] << " for " << original[i];
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DemoPacks, EveryShaderReassemblesFromItsListing)
{
    size_t shaders = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Shaders())) {
        std::vector<shaderpack::Variation> variations;
        std::string error;
        ASSERT_TRUE(shaderpack::ReadVariationPack(FileBytes(entry.path()), &variations, &error)) << entry.path() << ": " << error;
        for (const shaderpack::Variation& v : variations) {
            ID3DXBuffer* text = nullptr;
            ASSERT_TRUE(QEL::DisassembleShader(v.tokens.data(), v.tokens.size(), &text, false)) << entry.path();
            const std::string listing = static_cast<const char*>(text->GetBufferPointer());
            text->Release();
            std::vector<uint32_t> again = QEL::ShaderAsm::AssembleShader(listing, &error);
            EXPECT_EQ(error, "") << entry.path() << "\n" << listing;
            EXPECT_TRUE(SameShader(again, WithoutComments(v.tokens))) << entry.path() << "\n" << listing;
            ++shaders;
        }
    }
    EXPECT_GT(shaders, 78u);
}

TEST_F(DemoPacks, TheToolListsEachVariation)
{
    const fs::path out = Shaders().parent_path() / "Lit.txt";
    const std::string command = std::string(QO_SHADERPACK) + " --disassemble " + (Shaders() / "Lit").string() + " > " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string listing = FileBytes(out);
    EXPECT_NE(listing.find("; variation 0: vertex shader, flags "), std::string::npos) << listing;
    EXPECT_NE(listing.find("; COMMENT FOURCC('CTAB')"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nvs_2_0\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nps_2_0\n"), std::string::npos) << listing;
    const std::string refused = std::string(QO_SHADERPACK) + " --disassemble " + (Shaders() / "none").string() + " 2>/dev/null";
    EXPECT_NE(std::system(refused.c_str()), 0);
}

} // namespace
