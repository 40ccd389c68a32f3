#include "input/MorvekInput.h"

#include <algorithm>

MorvekInput::MorvekInput() = default;
MorvekInput::~MorvekInput() = default;

bool MorvekInput::Init(uint32_t, void*)
{
    if (m_initialised)
        return false;
    m_initialised = true;
    return true;
}

void MorvekInput::Shutdown()
{
    m_initialised = false;
    m_handlers.clear();
    m_mapStack.clear();
}

void MorvekInput::AddHandler(MorvekInputHandler* handler)
{
    if (handler && std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
        m_handlers.push_back(handler);
}

void MorvekInput::SetStickThresholds(int controller, float threshold)
{
    if (controller >= 0 && controller < kMaxControllers)
        m_thresholds[controller] = threshold;
}

float MorvekInput::GetStickThreshold(int controller) const
{
    return controller >= 0 && controller < kMaxControllers ? m_thresholds[controller] : 0.0f;
}

void MorvekInput::SetSettings(int modeA, int modeB, int modeC)
{
    m_settings[0] = modeA;
    m_settings[1] = modeB;
    m_settings[2] = modeC;
    m_mode = modeB;
}

void MorvekInput::ToggleControllerOption(int controller, int option)
{
    if (controller >= 0 && controller < kMaxControllers && option >= 0 && option < 32)
        m_options[controller] ^= 1u << option;
}

bool MorvekInput::GetControllerOption(int controller, int option) const
{
    if (controller < 0 || controller >= kMaxControllers || option < 0 || option >= 32)
        return false;
    return (m_options[controller] >> option) & 1u;
}

void MorvekInput::AddInputMapFolder(const char* folder)
{
    if (folder)
        m_mapFolders.emplace_back(folder);
}

void MorvekInput::PushInputMap(const char* name, int controller)
{
    if (name)
        m_mapStack.emplace_back(name, controller);
}

void MorvekInput::ResetAllControllers() {}

void MorvekInput::DropPendingState()
{
    for (MorvekInputHandler* handler : m_handlers)
        handler->OnInputDropped();
}

void MorvekInput::Update(float) {}

MorvekInputHandler::~MorvekInputHandler() = default;
void MorvekInputHandler::OnControllerChanged(int) {}
void MorvekInputHandler::OnInputDropped() {}
