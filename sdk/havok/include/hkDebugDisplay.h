// The physics kit's debug display and visual debugger. Nothing is served over
// a network here: the visual debugger and its viewers keep their state and
// draw nothing; display handlers registered with hkDebugDisplay hear what
// viewers add and the camera updates the game sends.
#pragma once

#include "hkBase.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

class hkpWorld;
class hkpEntity;

class hkDisplayGeometry : public hkReferencedObject {
public:
    const hkTransform& getTransform() const { return m_transform; }
    void setTransform(const hkTransform& t) { m_transform = t; }

private:
    hkTransform m_transform;
};

class hkDisplaySphere : public hkDisplayGeometry {
public:
    hkDisplaySphere(const hkVector4& centreAndRadius, int xResolution, int yResolution)
        : m_sphere(centreAndRadius), m_xResolution(xResolution), m_yResolution(yResolution) {}
    const hkVector4& getSphere() const { return m_sphere; }  // centre, radius in w
    int getXResolution() const { return m_xResolution; }
    int getYResolution() const { return m_yResolution; }

private:
    hkVector4 m_sphere;
    int m_xResolution;
    int m_yResolution;
};

class hkDebugDisplayHandler {
public:
    virtual ~hkDebugDisplayHandler() = default;
    virtual hkResult addGeometry(const hkArray<hkDisplayGeometry*>& geometries, const hkTransform& transform, hkUlong id,
                                 int tag, hkUlong shapeIdHint) = 0;
    virtual hkResult setGeometryColor(int argb, hkUlong id, int tag) = 0;
    virtual hkResult removeGeometry(hkUlong id, int tag, hkUlong shapeIdHint) = 0;
    virtual hkResult updateCamera(const hkVector4& from, const hkVector4& to, const hkVector4& up, hkReal nearPlane,
                                  hkReal farPlane, hkReal fov, const char* name) = 0;
    virtual hkResult displayLine(const hkVector4& from, const hkVector4& to, int argb, int tag) = 0;
};

// The process-wide list of display handlers; calls reach every one.
class hkDebugDisplay : public hkDebugDisplayHandler {
public:
    static hkDebugDisplay& getInstance();
    void addDebugDisplayHandler(hkDebugDisplayHandler* handler);
    void removeDebugDisplayHandler(hkDebugDisplayHandler* handler);

    hkResult addGeometry(const hkArray<hkDisplayGeometry*>& geometries, const hkTransform& transform, hkUlong id, int tag,
                         hkUlong shapeIdHint) override;
    hkResult setGeometryColor(int argb, hkUlong id, int tag) override;
    hkResult removeGeometry(hkUlong id, int tag, hkUlong shapeIdHint) override;
    hkResult updateCamera(const hkVector4& from, const hkVector4& to, const hkVector4& up, hkReal nearPlane,
                          hkReal farPlane, hkReal fov, const char* name) override;
    hkResult displayLine(const hkVector4& from, const hkVector4& to, int argb, int tag) override;

private:
    std::mutex m_lock;
    hkArray<hkDebugDisplayHandler*> m_handlers;
};

class hkProcessContext {
public:
    virtual ~hkProcessContext() = default;
    virtual const char* getType() = 0;
};

// The worlds the physics viewers look at, and the timer streams to show.
class hkpPhysicsContext : public hkReferencedObject, public hkProcessContext {
public:
    const char* getType() override { return "Physics"; }
    void addWorld(hkpWorld* world);     // takes a reference
    void removeWorld(hkpWorld* world);  // drops it
    int getNumWorlds() const { return m_worlds.getSize(); }
    hkpWorld* getWorld(int i) const { return m_worlds[i]; }
    int findWorld(const hkpWorld* world) const;  // -1 when absent
    static void registerAllPhysicsProcesses();
    ~hkpPhysicsContext() override;

    hkArray<const char*> m_monitorStreamBegins;
    hkArray<const char*> m_monitorStreamEnds;

private:
    hkArray<hkpWorld*> m_worlds;
};

// A viewer of the visual debugger.
class hkProcess {
public:
    virtual ~hkProcess() = default;
    virtual int getProcessTag() = 0;
    virtual void init() {}
    virtual void step(hkReal /*frameTimeInMs*/) {}
    hkDebugDisplayHandler* m_displayHandler = nullptr;
};

// Makes viewers by name; each registered name gets its own tag.
class hkProcessFactory {
public:
    using Creator = hkProcess* (*)(const hkArray<hkProcessContext*>& contexts);
    static hkProcessFactory& getInstance();
    int registerProcess(const char* name, Creator creator);  // the name's tag (the same tag again for a known name)
    int getProcessId(const char* name);                        // -1 for an unknown name
    hkProcess* createProcess(int tag, const hkArray<hkProcessContext*>& contexts);  // null for an unknown tag

private:
    std::mutex m_lock;
    std::map<std::string, int> m_tags;
    hkArray<Creator> m_creators;
};

// The base of viewers that show the shapes of world entities.
class hkpShapeDisplayViewer : public hkReferencedObject, public hkProcess {
public:
    explicit hkpShapeDisplayViewer(const hkArray<hkProcessContext*>& contexts);
    virtual void worldAddedCallback(hkpWorld* world);
    virtual void worldRemovedCallback(hkpWorld* world);
    virtual void entityAddedCallback(hkpEntity* entity);
    virtual void entityRemovedCallback(hkpEntity* entity);
    void step(hkReal frameTimeInMs) override;

protected:
    hkpPhysicsContext* m_context = nullptr;
    bool m_enableShapeTransformUpdate = true;
    bool m_showFixedBodies = false;
};

// The network viewer: keeps its contexts and the port it was asked to serve on.
class hkVisualDebugger : public hkReferencedObject {
public:
    explicit hkVisualDebugger(const hkArray<hkProcessContext*>& contexts);
    void serve(int port = 25001);
    void step(hkReal frameTimeInMs = 0);
    void shutdown();
    int getPort() const { return m_port; }
    bool isServing() const { return m_port > 0; }
    int getFrameCount() const { return m_frames; }

private:
    hkArray<hkProcessContext*> m_contexts;
    int m_port = 0;
    int m_frames = 0;
};
