// The engine's input object: controllers with their stick thresholds and
// options, the input handlers, the input maps, and the per-frame update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MorvekInputHandler;

class MorvekInput {
public:
    static constexpr int kMaxControllers = 4;

    MorvekInput();
    virtual ~MorvekInput();

    virtual bool Init(uint32_t flags, void* window);   // false when already initialised
    virtual void Shutdown();
    void AddHandler(MorvekInputHandler* handler);      // null is ignored
    void SetStickThresholds(int controller, float threshold);  // the four thresholds of one controller
    float GetStickThreshold(int controller) const;      // 0 for a controller out of range
    void SetSettings(int modeA, int modeB, int modeC);
    void ToggleControllerOption(int controller, int option);
    bool GetControllerOption(int controller, int option) const;
    void AddInputMapFolder(const char* folder);
    void PushInputMap(const char* name, int controller);
    void ResetAllControllers();
    void DropPendingState();                            // forgets input waiting to be handled
    virtual void Update(float dt);
    void SetGameState(int state) { m_gameState = state; }

    uint32_t GetControllerMask() const { return m_controllerMask; }  // one bit per connected controller
    int GetMode() const { return m_mode; }
    bool IsInitialised() const { return m_initialised; }

    bool flagA = false;
    bool flagB = false;

private:
    bool m_initialised = false;
    uint32_t m_controllerMask = 1;
    int m_mode = 0;
    int m_gameState = 0;
    int m_settings[3] = {0, 2, 1};
    float m_thresholds[kMaxControllers] = {0.35f, 0.35f, 0.35f, 0.35f};
    uint32_t m_options[kMaxControllers] = {};
    std::vector<MorvekInputHandler*> m_handlers;
    std::vector<std::string> m_mapFolders;
    std::vector<std::pair<std::string, int>> m_mapStack;
};

// The base of input handlers: every operation does nothing.
class MorvekInputHandler {
public:
    virtual ~MorvekInputHandler();
    virtual void OnControllerChanged(int controller);
    virtual void OnInputDropped();
};
