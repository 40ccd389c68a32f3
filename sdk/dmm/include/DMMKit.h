// The breaking-material kit object: one per process, from the factory for
// the one kit version there is. It holds the memory hooks every allocation
// of the kit goes through, the worker hooks its parallel work runs on, two
// option words, and makes and destroys scenes.
#pragma once

#include "DMMTypes.h"

namespace Pixelux {

inline constexpr uint32_t kDMMVersion = 0x33000;

class DMM {
public:
    // Memory hooks; null puts the kit's own back (aligned C allocation, a
    // malloc-test that always agrees).
    void SetMalloc(MallocFunction function);
    void SetMallocTest(MallocTestFunction function);
    void SetRealloc(ReallocFunction function);
    void SetFree(FreeFunction function);

    // Worker hooks; null puts the kit's own back, which runs each job at once
    // on the calling thread.
    void SetMultiProcCall(MultiProcCallFunction function);
    void SetMultiProcFinished(MultiProcFinishedFunction function);
    void SetMultiProcWaitUntilFinished(MultiProcWaitUntilFinishedFunction function);
    void SetMultiProcNewGroup(MultiProcNewGroupFunction function);
    void SetMultiProcGroupFinished(MultiProcGroupFinishedFunction function);
    void SetMultiProcWaitUntilGroupFinished(MultiProcWaitUntilGroupFinishedFunction function);

    // The hooks installed now (the kit's own when none was).
    MallocFunction GetMalloc() const;
    MallocTestFunction GetMallocTest() const;
    ReallocFunction GetRealloc() const;
    FreeFunction GetFree() const;
    MultiProcCallFunction GetMultiProcCall() const;
    MultiProcFinishedFunction GetMultiProcFinished() const;
    MultiProcWaitUntilFinishedFunction GetMultiProcWaitUntilFinished() const;
    MultiProcNewGroupFunction GetMultiProcNewGroup() const;
    MultiProcGroupFinishedFunction GetMultiProcGroupFinished() const;
    MultiProcWaitUntilGroupFinishedFunction GetMultiProcWaitUntilGroupFinished() const;

    void SetSceneOption(int option) { m_sceneOption = option; }
    int GetSceneOption() const { return m_sceneOption; }
    void ApplyMode(int mode, int argument);  // stored; the stepping reads it
    int GetMode() const { return m_mode; }
    int GetModeArgument() const { return m_modeArgument; }
    bool GetFactoryFlag() const { return m_factoryFlag; }  // the factory's second argument

    Scene* CreateScene();                  // null when the memory hooks refuse
    void DestroyScene(Scene* scene);       // its objects, materials and links with it; null is ignored

private:
    friend DMM* GetDMM(uint32_t version, bool flag, int reserved);
    DMM() = default;

    int m_sceneOption = 0;
    int m_mode = 0;
    int m_modeArgument = 0;
    bool m_factoryFlag = false;
};

// The kit factory: the process's kit object for kDMMVersion, null for any
// other version. The flag is kept (GetFactoryFlag); reserved is not read.
DMM* GetDMM(uint32_t version, bool flag, int reserved);

}  // namespace Pixelux
