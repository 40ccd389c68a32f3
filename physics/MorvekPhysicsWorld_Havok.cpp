#include "physics/MorvekPhysicsWorld_Havok.h"

#include <cstdint>
#include <vector>

namespace {

// The kit's record of a loaded physics asset: its bytes.
struct PhysicsAsset {
    std::vector<uint8_t> bytes;
};

} // namespace

MorvekPhysicsWorld_Havok::MorvekPhysicsWorld_Havok() = default;
MorvekPhysicsWorld_Havok::~MorvekPhysicsWorld_Havok() = default;

bool MorvekPhysicsWorld_Havok::Initialize()
{
    return true;
}

void MorvekPhysicsWorld_Havok::GiveMemory(void* block, size_t size)
{
    m_memory = block;
    m_memorySize = block ? size : 0;
}

void MorvekPhysicsWorld_Havok::AddCollisionListener(MorvekCollisionListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void MorvekPhysicsWorld_Havok::FrameSetup(float) {}

void MorvekPhysicsWorld_Havok::Step(float dt, bool)
{
    if (m_stepCallback)
        m_stepCallback(dt);
}

void MorvekPhysicsWorld_Havok::FinishLoad() {}

void* MorvekPhysicsWorld_Havok::LoadAsset(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    ++m_loadedAssets;
    return new PhysicsAsset{std::vector<uint8_t>(bytes, bytes + size)};
}

void MorvekPhysicsWorld_Havok::ReleaseAsset(void* asset)
{
    if (asset == nullptr)
        return;
    delete static_cast<PhysicsAsset*>(asset);
    --m_loadedAssets;
}
