/*
 * Turns an include name into a heap buffer with the file's bytes. Open strips the name to its last
 * component, tries the registry's folders in order, measures the file through one handle and reads
 * it through another. The caller holds the buffer until it passes it to Close.
 */
#include "JovTech/System/MorvekRenderer/MatSys/IncludeHandler.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "platform/win32/CRuntimeFiles.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Synchronization.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace Morvek {

HRESULT CIncludeHandler::Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes)
{
    if (name == nullptr || data == nullptr || bytes == nullptr)
        return E_FAIL;
    // Only the file part counts, whichever separator the name used.
    std::string file(name);
    // With one separator left, a single search finds the last component: "common/light.fxh"
    // becomes "light.fxh", and a name ending in a slash becomes empty and is refused below.
    for (char& c : file)
        if (c == '/')
            c = '\\';
    if (const size_t last = file.rfind('\\'); last != std::string::npos)
        file = file.substr(last + 1);
    if (file.empty() || file == "." || file == "..")
        return E_FAIL;

    const std::vector<FixedSizeString<64>> folders = MaterialRegistry::Instance().searchFolders;
    for (const FixedSizeString<64>& folder : folders) {
        // Nothing is put between the two parts, so a search folder must already end in its
        // separator.
        const std::string path = std::string(folder.c_str()) + file;
        char resolved[260] = {};
        if (AssetCatalog::ResolveAssetPath(path.c_str(), resolved, sizeof resolved, true) == nullptr)
            continue;
        // A file that does not open here sends the search on to the next folder. Once it opens,
        // any later failure ends the whole request.
        FILE* probe = QEL::fopen(resolved, "r");
        if (probe == nullptr)
            continue;
        std::fseek(probe, 0, SEEK_END);
        const long size = std::ftell(probe);
        std::fclose(probe);
        // The first folder that holds the file ends the search.
        AssetCatalog::ResolveAssetPath(path.c_str(), resolved, sizeof resolved, true);
        HANDLE handle = CreateFileA(resolved, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return E_FAIL;
        }
        if (size < 0) {
            CloseHandle(handle);
            return E_FAIL;
        }
        *bytes = UINT(size);
        char* buffer = new (std::nothrow) char[size_t(size)];
        *data = buffer;
        if (buffer == nullptr) {
            CloseHandle(handle);
            return E_OUTOFMEMORY;
        }
        DWORD read = 0;
        const BOOL ok = ReadFile(handle, buffer, DWORD(size), &read, nullptr);
        CloseHandle(handle);
        // A short read counts as a failure, so the compiler gets either the whole file or no
        // buffer.
        if (ok && read == DWORD(size))
            return S_OK;
        delete[] buffer;
        *data = nullptr;
        return E_FAIL;
    }
    return E_FAIL;
}

HRESULT CIncludeHandler::Close(LPCVOID data)
{
    // Must stay the array form, to match the new char[] in Open.
    delete[] static_cast<const char*>(data);
    return S_OK;
}

HRESULT CIncludeHandler::Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parentData, LPCVOID* data, UINT* bytes,
                              LPSTR, ULONG)
{
    return Open(type, name, parentData, data, bytes);
}

CIncludeHandler& GlobalIncludeHandler()
{
    // Allocated once on first use and not deleted, so it stays usable while other static objects
    // are torn down.
    static CIncludeHandler* handler = new CIncludeHandler();
    return *handler;
}

} // namespace Morvek
