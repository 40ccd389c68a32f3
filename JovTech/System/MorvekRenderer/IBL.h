// Morvek::IBL: the shared image-based-lighting object of the renderer's
// front object; a world with image-based lighting loads its probe file.
#pragma once

#include <string>

namespace Morvek {

class IBL {
public:
    virtual ~IBL() = default;
    // Loads the probe file of a world ("Shared/IBLProbes/<world>.ibl"); false when it cannot be read.
    virtual bool LoadProbe(const char* path);
    const std::string& ProbePath() const { return mProbePath; }  // the last probe asked for

private:
    std::string mProbePath;
};

IBL* GetIBL();             // the front object's IBL object
void SetIBL(IBL* ibl);     // replaces it (tests watch the probe loads); null restores the shared one

} // namespace Morvek
