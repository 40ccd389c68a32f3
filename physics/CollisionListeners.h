// The physics world's collision filter and the engine's two collision
// listeners (attacks and sounds).
#pragma once

class MorvekCollisionListener {
public:
    virtual ~MorvekCollisionListener();
    virtual bool Init();
};

class AttackerCollisionListener : public MorvekCollisionListener {};
class SoundCollisionListener : public MorvekCollisionListener {};

class RenCollisionFilter {
public:
    virtual ~RenCollisionFilter();
    virtual bool Init();
};
