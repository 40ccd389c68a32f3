// The shader compiler entry: precompiled shaders loaded by name from the
// main bundle's resources, their constant tables, and the names and files it
// refuses.
#include "platform/d3d9/D3DXCompileShader.h"
#include "platform/d3d9/D3DXImageFiles.h"
#include "tests/support/ShaderAssembler.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The resources folder of the process's main bundle: a bundle of the test's
// own when the process has none yet, else the one it already has.
fs::path ResourcesFolder()
{
    // Worked out on the first call and kept, so every test in the process uses the same folder.
    static const fs::path folder = [] {
        // The process id keeps test programs running at the same time out of each other's folders.
        const fs::path root = fs::temp_directory_path() / ("qel-shaders-" + std::to_string(getpid())) / "Test.app";
        fs::create_directories(root / "Contents/Resources");
        std::ofstream(root / "Contents/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                       "<key>CFBundleIdentifier</key><string>test.shaders</string></dict></plist>\n";
        // The final 0 leaves a value already in the environment alone. This has to come before the
        // main bundle is looked up below.
        setenv("QO_MAIN_BUNDLE", root.c_str(), 0);
        CFBundleRef bundle = CFBundleGetMainBundle();
        // A Copy function gives the caller ownership, hence the CFRelease below. Without a bundle
        // or a URL the path stays empty, and SetUp skips the test on that.
        CFURLRef url = bundle ? CFBundleCopyResourcesDirectoryURL(bundle) : nullptr;
        char path[1024] = {};
        const bool ok = url && CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path);
        if (url)
            CFRelease(url);
        return ok ? fs::path(path) : fs::path();
    }();
    return folder;
}

class CompileShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ResourcesFolder().empty())
            GTEST_SKIP() << "the process has no main bundle to hold shader resources";
    }
    void TearDown() override
    {
        // Removes just the files this test wrote, since the folder may belong to a bundle the
        // process already had. After a skipped set-up the list is empty.
        for (const std::string& name : mWritten)
            fs::remove(ResourcesFolder() / name);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before the test asks for the resource.
        std::ofstream(ResourcesFolder() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        mWritten.push_back(name);
    }
    std::vector<std::string> mWritten;
};

std::vector<uint8_t> TintShader()
{
    qo_test::ShaderAssembler assembler;
    // Gives register c2, the one the shader text multiplies by, a name in the constant table; the
    // lookup test expects index 2 back.
    assembler.AddFloatConstant("Tint", 2);
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(assembler.Assemble("ps_2_0\ndcl t0\nmul r0, t0, c2\nmov oC0, r0", &tokens, &error)) << error;
    // Each token is 4 bytes and is copied in the machine's own byte order.
    std::vector<uint8_t> bytes(tokens.size() * 4);
    std::memcpy(bytes.data(), tokens.data(), bytes.size());
    return bytes;
}

TEST_F(CompileShaderTest, ANamedResourceComesBackWholeWithItsConstantTable)
{
    const std::vector<uint8_t> shader = TintShader();
    Write("TestTint.bin", shader);
    LPD3DXBUFFER buffer = nullptr;
    // A dummy that is never followed: finding null afterwards proves that the call itself cleared
    // the argument.
    LPD3DXBUFFER errors = reinterpret_cast<LPD3DXBUFFER>(1);
    LPD3DXCONSTANTTABLE table = nullptr;
    // The arguments for source text carry the resource's name and its length without the
    // terminator, 12 characters here.
    ASSERT_EQ(D3DXCompileShader("TestTint.bin", 12, nullptr, nullptr, "main", "ps_2_0", 0, &buffer, &errors, &table), D3D_OK);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(errors, nullptr);
    ASSERT_EQ(buffer->GetBufferSize(), shader.size());
    EXPECT_EQ(std::memcmp(buffer->GetBufferPointer(), shader.data(), shader.size()), 0);
    ASSERT_NE(table, nullptr);
    D3DXHANDLE tint = table->GetConstantByName(nullptr, "Tint");
    ASSERT_NE(tint, nullptr);
    D3DXCONSTANT_DESC desc{};
    // Goes in as the room available at desc, a single description.
    UINT count = 1;
    ASSERT_EQ(table->GetConstantDesc(tint, &desc, &count), D3D_OK);
    EXPECT_EQ(desc.RegisterIndex, 2u);
    table->Release();
    buffer->Release();

    // Without a shader out-argument the buffer is let go; the call still succeeds.
    EXPECT_EQ(D3DXCompileShader("TestTint.bin", 12, nullptr, nullptr, "main", "ps_2_0", 0, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(CompileShaderTest, UnknownNamesAndDamagedResourcesAreRefused)
{
    const std::vector<uint8_t> shader = TintShader();
    // Cut inside its constant table: the table is read within the bytes loaded.
    Write("TestCut.bin", std::vector<uint8_t>(shader.begin(), shader.begin() + 24));
    // Another dummy address, there to show whether a refused call writes to its out-argument.
    LPD3DXBUFFER buffer = reinterpret_cast<LPD3DXBUFFER>(1);
    EXPECT_EQ(D3DXCompileShader("NoSuchShader.bin", 16, nullptr, nullptr, "main", "ps_2_0", 0, &buffer, nullptr, nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(buffer, reinterpret_cast<LPD3DXBUFFER>(1)) << "left untouched";
    // A null name is reported as an invalid call, whereas a name that matches no resource is
    // reported as invalid data.
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, "main", "ps_2_0", 0, &buffer, nullptr, nullptr), D3DERR_INVALIDCALL);

    // Back to null, because the next call is expected to store a real buffer before it fails.
    buffer = nullptr;
    LPD3DXCONSTANTTABLE table = nullptr;
    // Any failure code will do here; the checks that follow pin down what the call leaves in its
    // two out-arguments.
    EXPECT_TRUE(FAILED(D3DXCompileShader("TestCut.bin", 11, nullptr, nullptr, "main", "ps_2_0", 0, &buffer, nullptr, &table)));
    EXPECT_EQ(table, nullptr);
    ASSERT_NE(buffer, nullptr) << "the bytes are handed out before the table is read";
    EXPECT_EQ(buffer->GetBufferSize(), 24u);
    // The buffer belongs to the caller even though the call failed, so it still has to be
    // released.
    buffer->Release();
}

TEST(ImageInfoFromFile, IsNotSupportedAndWritesNothing)
{
    const fs::path file = fs::temp_directory_path() / ("qel-info-" + std::to_string(getpid()) + ".tga");
    const uint8_t tga[22] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 1, 2, 3, 4};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
    D3DXIMAGE_INFO info{};
    // A marker value: still finding 77 afterwards shows that the refused call left the structure
    // alone.
    info.Width = 77;
    EXPECT_EQ(D3DXGetImageInfoFromFileA(file.c_str(), &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(info.Width, 77u);
    // Null arguments get the same code as the existing file above, so the code alone does not tell
    // the two apart.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(nullptr, nullptr), D3DERR_INVALIDCALL);
    fs::remove(file);
}

} // namespace
