// The collision system: query results that are delivered once per frame,
// after the react pass.
#pragma once

class CollisionSystem {
public:
    static CollisionSystem* Get(); // the process-wide system, built on first use

    virtual ~CollisionSystem();
    virtual void InitPostWorldLoad() {}
    virtual void WorldUnLoad() {}
    virtual void BeginFrame();
    virtual void DeliverDeferredResults();

    static void Install(CollisionSystem* system); // replaces the process-wide system (null: the built-in one)
};
