// The shader include handler: files by their last name component, searched
// through the registry's folders in order.
#include "JovTech/System/MorvekRenderer/MatSys/IncludeHandler.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"

#include <gtest/gtest.h>

namespace {

using IncludeTest = matsys_test::MaterialTest;

// Returns the file's text, or an empty string when the open fails. The size starts at 0xFFFF so
// that an empty file passes only if the handler really writes 0.
std::string Open(const char* name, HRESULT* result)
{
    LPCVOID data = nullptr;
    UINT size = 0xFFFF;
    *result = Morvek::GlobalIncludeHandler().Open(D3DXINC_LOCAL, name, nullptr, &data, &size);
    std::string text;
    if (*result == S_OK) {
        text.assign(static_cast<const char*>(data), size);
        Morvek::GlobalIncludeHandler().Close(data);
    }
    return text;
}

TEST_F(IncludeTest, FilesAreFoundByTheirLastComponentInFolderOrder)
{
    // The same name lies in the first and the last search folder, so "first" shows that the order
    // decides.
    WriteFile("Shared/Materials/common.fxh", "first");
    WriteFile("Shared/ShaderNetworks/common.fxh", "later");
    WriteFile("Shared/ShaderCoded/coded.fxh", "coded");
    WriteFile("Shared/Materials/Shaders/empty.fxh", "");
    struct Row {
        const char* name;
        HRESULT result;
        const char* text;
    } rows[] = {
        {"common.fxh", S_OK, "first"},
        {"some/where/common.fxh", S_OK, "first"},
        {"some\\where\\coded.fxh", S_OK, "coded"},
        {"Shared/ShaderNetworks/missing.fxh", E_FAIL, ""},
        {"empty.fxh", S_OK, ""},
        {"..", E_FAIL, ""},
        {"dir/", E_FAIL, ""},
    };
    for (const Row& row : rows) {
        HRESULT result = 0;
        EXPECT_EQ(Open(row.name, &result), row.text) << row.name;
        EXPECT_EQ(result, row.result) << row.name;
    }
    LPCVOID data = nullptr;
    UINT size = 0;
    char buffer[8];
    // The buffer of 8 characters is shorter than the 9 of "coded.fxh", yet the open must succeed
    // and report 5 bytes, the length of the text without a terminator.
    EXPECT_EQ(Morvek::GlobalIncludeHandler().Open(D3DXINC_SYSTEM, "coded.fxh", nullptr, &data, &size, buffer, 8), S_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(Morvek::GlobalIncludeHandler().Close(data), S_OK);
}

} // namespace
