// Morvek::DMMMaterialMap: the destruction materials of the kit scene by name,
// read from the destruction materials file; and Morvek::DMMMaterialInfo, the
// engine's record in each kit material's user data (fracture and impact
// effects, the sound material) that the kit itself knows nothing of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace Pixelux {
class Material;
class Scene;
}

namespace Morvek {

struct DMMMaterialInfo {
    uint32_t mFractureEffect = 0;           // NameCrc of the effect where a tet of the material fractures; 0 none
    uint32_t mFractureAreaEffect = 0;       // started unless one was started within the area distance
    float mFractureAreaDistanceSq = 0.0f;   // "fractureAreaDistance" squared
    uint32_t mImpactEffect = 0;             // started at a fast contact
    uint32_t mSoundMaterial = 0;            // key of the destruction sound table; the material's own name by default
};

// The longest material name handed to the kit; a longer element name is cut
// there (the index still keys the whole name).
constexpr size_t kDMMMaterialNameMax = 63;

class DMMMaterialMap {
public:
    DMMMaterialMap() = default;
    ~DMMMaterialMap();  // Clear
    DMMMaterialMap(const DMMMaterialMap&) = delete;
    DMMMaterialMap& operator=(const DMMMaterialMap&) = delete;

    void Init(Pixelux::Scene* scene);              // empty, over the scene
    bool Load(const char* path);                   // true when the whole file parsed; what came before an error stays
    Pixelux::Material* Find(const char* name) const;  // by NameCrc of the name
    Pixelux::Material* FindByCrc(uint32_t key) const;
    void SetDefault(const char* name);             // the scene's default material when found; else nothing
    void Clear();                                  // every info freed, the scene's materials deleted, the map emptied

    Pixelux::Scene* GetScene() const { return mScene; }
    size_t Count() const { return mMaterials.size(); }

private:
    static void StartElement(void* user, const char* name, const char** attributes);
    void AddMaterial(const char* name, const char** attributes);

    std::map<uint32_t, Pixelux::Material*> mMaterials;
    Pixelux::Scene* mScene = nullptr;
};

} // namespace Morvek
