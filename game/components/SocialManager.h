// The social system: who attacked whom and how characters relate, stepped each frame.
#pragma once

#include <cstdint>

namespace Morvek {

class SocialManager {
public:
    SocialManager();
    virtual ~SocialManager();

    virtual void ThinkAll();
    virtual void MoveAll();
    virtual void ReactAll();
    virtual void InitPostWorldLoad();
};

extern SocialManager* gpSocialManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
