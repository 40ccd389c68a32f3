#include "platform/d3d9/D3DXCompileShader.h"

#include "platform/win32/CRuntimeFiles.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file-system path of the main bundle's resource of that name (no type,
// no subfolder); empty when there is none.
void ResourcePath(const char* name, char* path, size_t size)
{
    path[0] = '\0';
    CFStringRef resource = CFStringCreateWithCString(nullptr, name, kCFStringEncodingMacRoman);
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFURLRef url = resource && bundle ? CFBundleCopyResourceURL(bundle, resource, nullptr, nullptr) : nullptr;
    if (url && !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), static_cast<CFIndex>(size)))
        path[0] = '\0';
    if (url)
        CFRelease(url);
    if (resource)
        CFRelease(resource);
}

} // namespace

HRESULT D3DXCompileShader(LPCSTR srcData, UINT, const D3DXMACRO*, LPD3DXINCLUDE, LPCSTR, LPCSTR, DWORD, LPD3DXBUFFER* shader,
                          LPD3DXBUFFER* errorMsgs, LPD3DXCONSTANTTABLE* constantTable)
{
    if (errorMsgs)
        *errorMsgs = nullptr;
    if (constantTable)
        *constantTable = nullptr;
    if (!srcData)
        return D3DERR_INVALIDCALL;
    char path[1024];
    ResourcePath(srcData, path, sizeof path);
    struct stat status {};
    if (path[0] == '\0' || QEL::_stat(path, &status) != 0 || status.st_size < 0 || static_cast<uint64_t>(status.st_size) > 0x7FFFFFFFu) {
        std::fprintf(stderr, "D3DXCompileShader: no shader resource named \"%s\"\n", srcData);
        return D3DXERR_INVALIDDATA;
    }
    std::FILE* file = QEL::fopen(path, "r");
    if (!file) {
        std::fprintf(stderr, "D3DXCompileShader: the shader resource \"%s\" cannot be opened\n", srcData);
        return D3DXERR_INVALIDDATA;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    const size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (read != bytes.size()) {
        std::fprintf(stderr, "D3DXCompileShader: the shader resource \"%s\" cannot be read whole\n", srcData);
        return D3DXERR_INVALIDDATA;
    }
    auto* buffer = new ID3DXBuffer_Mac(bytes.data(), static_cast<DWORD>(bytes.size()));
    HRESULT result = D3D_OK;
    // The table is read within the bytes loaded: a resource cut short must
    // not send the reader past them looking for its end token.
    if (constantTable) {
        std::vector<DWORD> tokens(bytes.size() / 4);
        if (!tokens.empty())
            std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
        result = QEL::GetShaderConstantTable(tokens.data(), tokens.size(), constantTable);
    }
    if (shader)
        *shader = buffer;
    else
        buffer->Release();
    return result;
}
