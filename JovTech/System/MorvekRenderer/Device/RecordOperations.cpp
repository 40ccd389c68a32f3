// Small operations on the renderer's resource records. Texture records may
// share one texture and one CPU-side copy: the copy takes a reference to
// the texture, and the CPU data is counted so that freeing it through one
// record leaves it to the others until the last.
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"

#include <mutex>
#include <unordered_map>

namespace Morvek {

namespace {

std::mutex gSharedDataLock;
std::unordered_map<const uint8_t*, uint32_t> gSharedData;   // CPU data to its count of extra holders

} // namespace

void TextureResource::CopyFrom(const TextureResource& source)
{
    if (&source == this)
        return;
    if (source.cpuCopy) {
        std::lock_guard<std::mutex> hold(gSharedDataLock);
        ++gSharedData[source.cpuCopy];
    }
    if (source.texture)
        source.texture->AddRef();
    samplerState = source.samplerState;
    cpuCopy = source.cpuCopy;
    width = source.width;
    height = source.height;
    depth = source.depth;
    pitch = source.pitch;
    levels = source.levels;
    texture = source.texture;
    format = source.format;
    sharedHandle = source.sharedHandle;
    // The pool (bits 8-11) and the ownership bits (16-17) stay this record's.
    constexpr uint32_t kKept = 0x00030F00u;
    flags = (source.flags & ~kKept) | (flags & kKept);
}

void TextureResource::FreeMemory()
{
    if (cpuCopy) {
        bool shared = false;
        {
            std::lock_guard<std::mutex> hold(gSharedDataLock);
            auto it = gSharedData.find(cpuCopy);
            if (it != gSharedData.end()) {
                shared = true;
                if (--it->second == 0)
                    gSharedData.erase(it);
            }
        }
        if (!shared)
            delete[] cpuCopy;
    }
    cpuCopy = nullptr;
    texture = nullptr;
}

void VertexBuffer::Reset()
{
    *this = VertexBuffer{};
}

} // namespace Morvek
