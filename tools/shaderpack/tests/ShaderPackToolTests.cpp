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

// The expected file name, length in bytes and zlib CRC-32 of one pack. Packs with the same size
// and crc stand for files with the same bytes under different names, so a change to a shader they
// share shows up in each of those rows.
struct PackBytes {
    const char* name;
    size_t size;
    uint32_t crc;
};

// Every pack in Shared/Shaders, written by shaderpack (Default, Lit,
// LitTextured, ZOut, ZPass) and by postfxwrite (the rest).
const PackBytes kRecordedPacks[] = {
    {"BoneBlur", 552, 0xC8FEB8F0u},
    {"ColAlpha", 408, 0x43EDC277u},
    {"ColOpaque", 408, 0x43EDC277u},
    {"ColorMultiply", 460, 0x31BCD158u},
    {"ColorOut", 408, 0x43EDC277u},
    {"Decal", 408, 0x43EDC277u},
    {"DecalBlast", 408, 0x43EDC277u},
    {"DecalBlastProjected1", 1112, 0x3D3CA3B8u},
    {"DecalBlastProjected2", 1548, 0x526C9287u},
    {"DecalBlastProjected3", 1989, 0xC663B69Cu},
    {"DecalBlastProjected4", 2429, 0x30EC5692u},
    {"DecalBlastVolume", 408, 0x43EDC277u},
    {"DecalProjected1", 1112, 0x3D3CA3B8u},
    {"DecalProjected2", 1548, 0x526C9287u},
    {"DecalProjected3", 1989, 0xC663B69Cu},
    {"DecalProjected4", 2429, 0x30EC5692u},
    {"DecalPulse", 408, 0x43EDC277u},
    {"DecalPulseProjected1", 1112, 0x3D3CA3B8u},
    {"DecalPulseProjected2", 1548, 0x526C9287u},
    {"DecalPulseProjected3", 1989, 0xC663B69Cu},
    {"DecalPulseProjected4", 2429, 0x30EC5692u},
    {"DecalPulseVolume", 408, 0x43EDC277u},
    {"DecalVolume", 408, 0x43EDC277u},
    {"Default", 1152, 0x3F093D43u},
    {"DownSample4x4", 579, 0x454BF598u},
    {"FSFXFrameBackDrop", 311, 0xEC3F5633u},
    {"FSFXSkyboxTriTest", 279, 0xEDD1B4E5u},
    {"FontTahoma14", 552, 0xC8FEB8F0u},
    {"FsFxBrightPassAndHorVGauss", 1083, 0x3C4665BBu},
    {"FsFxColorBlack", 279, 0xEDD1B4E5u},
    {"FsFxCopy", 315, 0x1A887A7Bu},
    {"FsFxCostlyGaussDownsample", 1079, 0xF42801C2u},
    {"FsFxDepthDownSample", 311, 0x6A9502C2u},
    {"FsFxDepthOfField", 547, 0x35AF640Au},
    {"FsFxDepthOfFieldDebug", 463, 0x2301AFA4u},
    {"FsFxDepthOfFieldFast", 547, 0x35AF640Au},
    {"FsFxDownSampleComposite", 447, 0xCCC36D85u},
    {"FsFxDownSampleCompositeBlur", 447, 0xCCC36D85u},
    {"FsFxGaussDownsample", 611, 0x4E64C75Bu},
    {"FsFxMotionBlur360", 475, 0xE38AFDA1u},
    {"FsFxPostprocessing_ADJ", 447, 0x1A66A0B5u},
    {"FsFxPostprocessing_ADJ_L", 667, 0xEBFE12AEu},
    {"FsFxReflectionBlur", 363, 0xDB517436u},
    {"FsFxShadowBlur", 587, 0x83A8E656u},
    {"FsFxShadowBlurVertical", 587, 0x83A8E656u},
    {"FsFxSpuColorOut", 408, 0x43EDC277u},
    {"FsFxSpuColorOutGamma", 408, 0x43EDC277u},
    {"FsFxSpuColorOutGammaNL", 408, 0x43EDC277u},
    {"FsFxSpuColorOutNL", 408, 0x43EDC277u},
    {"IBL_BlurDebug", 408, 0x43EDC277u},
    {"IBL_SHEvaluate", 408, 0x43EDC277u},
    {"KivraFont", 560, 0x40889A2Du},
    {"Lightning", 824, 0x6E66E4D6u},
    {"Lit", 5049, 0x31805676u},
    {"LitTextured", 2213, 0x28AD1632u},
    {"LoadingIcon", 552, 0xC8FEB8F0u},
    {"LoadingIconBG", 552, 0xC8FEB8F0u},
    {"ParticleRibbons", 552, 0xC8FEB8F0u},
    {"ParticleSprite", 552, 0xC8FEB8F0u},
    {"RenderShadow", 408, 0x43EDC277u},
    {"SampleLumFinal", 775, 0xCBC5B6C2u},
    {"SampleLumInitial", 619, 0x37E3F933u},
    {"ScreenSpaceShadows", 1107, 0x8D8852EFu},
    {"ScreenSpaceShadowsDirL1", 1107, 0x8D8852EFu},
    {"ScreenSpaceShadowsDirL2", 955, 0x5AECCA21u},
    {"ScreenSpaceShadowsDirL2Spot1", 1095, 0xB5396B54u},
    {"ScreenSpaceShadowsDirL3", 1035, 0xD35AD27Eu},
    {"Targeting", 412, 0x8010A981u},
    {"TexColAlpha", 552, 0xC8FEB8F0u},
    {"TexColAlphaW", 408, 0x43EDC277u},
    {"ToneMap2", 591, 0xFB58A701u},
    {"ToneMapNL", 591, 0xFB58A701u},
    {"UI", 708, 0x1E1A77C2u},
    {"UIModO2", 1417, 0x7A683C60u},
    {"UIModOpacity", 1180, 0xD414A3C7u},
    {"UIModulate", 944, 0xC03AE634u},
    {"UIOpacity", 944, 0x39AA1FA5u},
    {"YCrCb2RGB", 408, 0x43EDC277u},
    {"ZOut", 287, 0x7A5557B5u},
    {"ZPass", 287, 0x7A5557B5u},
    {"screenNoise", 279, 0xC1A84B54u},
};

// Reads the whole file in binary. A file that can't be opened gives an empty string, which the
// callers then see as a wrong size, an unreadable pack or a listing without the expected text.
std::string FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The packs written afresh into a folder of the test's own, once for the
// program.
class DemoPacks : public ::testing::Test {
protected:
    // Runs the two built tools as separate processes, so the tests check the files a data build
    // would get, argument handling and file writing included. shaderpack writes one named pack for
    // each call, while postfxwrite writes all of its packs under the root in one go. Both create
    // the folders they need.
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array, and
        // root_ is taken from it only after the call.
        char pattern[] = "/tmp/qo-shaderpack-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = new fs::path(pattern);
        for (const char* name : {"Default", "Lit", "LitTextured", "ZOut", "ZPass"}) {
            const std::string command = std::string(QO_SHADERPACK) + " " + name + " " + (*root_ / "Shared/Shaders" / name).string();
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        // The stamp goes in the root and not in Shared/Shaders, where the tests would take it for
        // one more pack.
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

    // Static because googletest makes a new fixture object for each test, while the written packs
    // are shared by the whole suite. The tests read the packs and leave them as they are, so their
    // order doesn't matter.
    static fs::path* root_;
};

fs::path* DemoPacks::root_ = nullptr;

// Compares the folder with the table in both directions. Each file must have a row, and the final
// count must equal the number of rows; as the names in the table are distinct, a pack that was not
// written makes the count fall short.
TEST_F(DemoPacks, EveryPackKeepsItsRecordedBytes)
{
    std::map<std::string, const PackBytes*> recorded;
    for (const PackBytes& p : kRecordedPacks)
        recorded[p.name] = &p;
    size_t written = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Shaders())) {
        const std::string name = entry.path().filename().string();
        ++written;
        // Stops the test at an unknown name, so the recorded[name] lookups below can't insert a
        // null pointer and read through it. Size and checksum use EXPECT instead, so one run
        // reports every pack that changed.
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
        // In Direct3D shader bytecode a comment token has 0xFFFE in its low word and its length in
        // tokens in bits 16 to 30. For 0x0003FFFE at index 1, i becomes 4 and the loop's own step
        // makes it 5, past the comment token and its three data tokens. Index 0 is the version
        // token and is kept.
        if (i > 0 && (tokens[i] & 0xFFFF) == 0xFFFE) {
            i += (tokens[i] >> 16) & 0x7FFF;
            continue;
        }
        out.push_back(tokens[i]);
        // The end token is copied before the loop stops, because the assembled shader it is
        // compared with ends in one too.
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
        // Opcode 81 is def, which takes six tokens: the instruction, the destination register and
        // four floats. The first two must match exactly before the floats get their tolerance. If
        // the register differs, this branch is passed over and the next step reports the mismatch.
        if ((original[i] & 0xFFFF) == 81 && i + 5 < original.size() && again[i] == original[i] && again[i + 1] == original[i + 1]) {
            for (size_t k = i + 2; k < i + 6; ++k) {
                float a, b;
                std::memcpy(&a, &again[k], 4);
                std::memcpy(&b, &original[k], 4);
                // Half of the sixth decimal is 5e-7. For example 1/1024 is 0.0009765625, is listed
                // as 0.000977 and comes back about 4.4e-7 away, which passes.
                if (std::fabs(a - b) > 5e-7f)
                    return ::testing::AssertionFailure() << "def value " << a << " for " << b << " at token " << k;
            }
            // Together with the loop's step this moves six tokens on, so the float bits are not
            // compared exactly or taken for an opcode.
            i += 5;
        } else if (again[i] != original[i]) {
            return ::testing::AssertionFailure() << "token " << i << ": " << std::hex << again[i] << " for " << original[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Takes each shader from tokens to text and back to tokens, which checks the disassembler and the
// assembler against each other. The listing is made without comments, so the original's comment
// blocks, such as constant tables, are removed before comparing.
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
            // Copied into a string first, since the text belongs to the buffer that is released on
            // the next line.
            const std::string listing = static_cast<const char*>(text->GetBufferPointer());
            text->Release();
            std::vector<uint32_t> again = QEL::ShaderAsm::AssembleShader(listing, &error);
            EXPECT_EQ(error, "") << entry.path() << "\n" << listing;
            EXPECT_TRUE(SameShader(again, WithoutComments(v.tokens))) << entry.path() << "\n" << listing;
            ++shaders;
        }
    }
    // A lower bound on the shaders seen, because the loops above would pass without checking
    // anything if the folder were empty.
    EXPECT_GT(shaders, 78u);
}

TEST_F(DemoPacks, TheToolListsEachVariation)
{
    // Written one folder above the packs, so the tests that walk Shared/Shaders don't meet a file
    // that is not a pack.
    const fs::path out = Shaders().parent_path() / "Lit.txt";
    const std::string command = std::string(QO_SHADERPACK) + " --disassemble " + (Shaders() / "Lit").string() + " > " + out.string();
    // The tool exits with 1 when any variation can't be disassembled, so a zero status already
    // says that every shader in the pack gave a listing.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string listing = FileBytes(out);
    // The searches cover the tool's own heading line, the constant table comment, which appears
    // because the tool asks for comments, and a version line for each shader kind. The line ends
    // around vs_2_0 and ps_2_0 make them match only as whole lines.
    EXPECT_NE(listing.find("; variation 0: vertex shader, flags "), std::string::npos) << listing;
    EXPECT_NE(listing.find("; COMMENT FOURCC('CTAB')"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nvs_2_0\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nps_2_0\n"), std::string::npos) << listing;
    // No pack is called "none", so the tool must fail with a nonzero status. Its expected message
    // is kept out of the test output.
    const std::string refused = std::string(QO_SHADERPACK) + " --disassemble " + (Shaders() / "none").string() + " 2>/dev/null";
    EXPECT_NE(std::system(refused.c_str()), 0);
}

} // namespace
