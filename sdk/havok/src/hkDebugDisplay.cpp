// The kit's debug display and visual debugger in plain C++: handler lists,
// the process factory and contexts; nothing is served over a network.
#include "hkDebugDisplay.h"

#include "hkpWorld.h"

// Passes debug drawing calls on to registered handlers and keeps the records that viewers and
// processes work from. The display and the process factory are process-wide singletons, each
// guarding its own tables with a mutex. hkpPhysicsContext holds references to worlds, the factory
// turns a name into a tag and a tag into a new process, and hkpShapeDisplayViewer picks its
// context out of the array it is built with. hkVisualDebugger just keeps its contexts, a port
// number and a frame count.
hkDebugDisplay& hkDebugDisplay::getInstance()
{
    static hkDebugDisplay display;
    return display;
}

void hkDebugDisplay::addDebugDisplayHandler(hkDebugDisplayHandler* handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A handler added twice is stored once, so it receives each call once and one removal is
    // enough.
    if (m_handlers.indexOf(handler) < 0)
        m_handlers.pushBack(handler);
}

void hkDebugDisplay::removeDebugDisplayHandler(hkDebugDisplayHandler* handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int i = m_handlers.indexOf(handler);
    if (i >= 0)
        m_handlers.removeAtAndCopy(i);
}

hkResult hkDebugDisplay::addGeometry(const hkArray<hkDisplayGeometry*>& geometries, const hkTransform& transform, hkUlong id,
                                     int tag, hkUlong shapeIdHint)
{
    // The lock stays held while the handlers run, here and in the calls below, so the list cannot
    // change under the loop. A handler must therefore not call back into the display, as
    // std::mutex cannot be locked again by the thread that holds it.
    std::lock_guard<std::mutex> guard(m_lock);
    for (hkDebugDisplayHandler* h : m_handlers)
        h->addGeometry(geometries, transform, id, tag, shapeIdHint);
    return HK_SUCCESS;
}

hkResult hkDebugDisplay::setGeometryColor(int argb, hkUlong id, int tag)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (hkDebugDisplayHandler* h : m_handlers)
        h->setGeometryColor(argb, id, tag);
    return HK_SUCCESS;
}

hkResult hkDebugDisplay::removeGeometry(hkUlong id, int tag, hkUlong shapeIdHint)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (hkDebugDisplayHandler* h : m_handlers)
        h->removeGeometry(id, tag, shapeIdHint);
    return HK_SUCCESS;
}

hkResult hkDebugDisplay::updateCamera(const hkVector4& from, const hkVector4& to, const hkVector4& up, hkReal nearPlane,
                                      hkReal farPlane, hkReal fov, const char* name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (hkDebugDisplayHandler* h : m_handlers)
        h->updateCamera(from, to, up, nearPlane, farPlane, fov, name);
    return HK_SUCCESS;
}

hkResult hkDebugDisplay::displayLine(const hkVector4& from, const hkVector4& to, int argb, int tag)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (hkDebugDisplayHandler* h : m_handlers)
        h->displayLine(from, to, argb, tag);
    return HK_SUCCESS;
}

hkpPhysicsContext::~hkpPhysicsContext()
{
    for (hkpWorld* w : m_worlds)
        w->removeReference();
}

void hkpPhysicsContext::addWorld(hkpWorld* world)
{
    // Each world is listed once with one reference, which removeWorld or the destructor gives
    // back, so a second add must not take another.
    if (!world || findWorld(world) >= 0)
        return;
    world->addReference();
    m_worlds.pushBack(world);
}

void hkpPhysicsContext::removeWorld(hkpWorld* world)
{
    const int i = findWorld(world);
    if (i < 0)
        return;
    // The entry goes before the reference, because dropping the reference may destroy the world.
    m_worlds.removeAtAndCopy(i);
    world->removeReference();
}

int hkpPhysicsContext::findWorld(const hkpWorld* world) const
{
    for (int i = 0; i < m_worlds.getSize(); ++i)
        if (m_worlds[i] == world)
            return i;
    return -1;
}

void hkpPhysicsContext::registerAllPhysicsProcesses()
{
    // The kit's own viewers draw nothing here, so there is none to register.
}

hkProcessFactory& hkProcessFactory::getInstance()
{
    static hkProcessFactory factory;
    return factory;
}

int hkProcessFactory::registerProcess(const char* name, Creator creator)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto known = m_tags.find(name ? name : "");
    if (known != m_tags.end()) {
        // A known name keeps its tag and gets the new creator, so tags handed out earlier stay
        // valid.
        m_creators[known->second] = creator;
        return known->second;
    }
    // The tag is the creator's index: the first name gets 0, the second 1.
    const int tag = m_creators.getSize();
    m_creators.pushBack(creator);
    m_tags.emplace(name ? name : "", tag);
    return tag;
}

int hkProcessFactory::getProcessId(const char* name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto known = m_tags.find(name ? name : "");
    return known == m_tags.end() ? -1 : known->second;
}

hkProcess* hkProcessFactory::createProcess(int tag, const hkArray<hkProcessContext*>& contexts)
{
    // The creator is copied out under the lock and called after its release, so it may use the
    // factory itself. A tag of -1, as getProcessId gives for an unknown name, yields null.
    Creator creator = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (tag >= 0 && tag < m_creators.getSize())
            creator = m_creators[tag];
    }
    return creator ? creator(contexts) : nullptr;
}

hkpShapeDisplayViewer::hkpShapeDisplayViewer(const hkArray<hkProcessContext*>& contexts)
{
    m_displayHandler = &hkDebugDisplay::getInstance();
    // When several contexts say "Physics", the last one wins. The cast is unchecked and relies on
    // that type string belonging to hkpPhysicsContext.
    for (hkProcessContext* c : contexts)
        if (c && std::string(c->getType()) == "Physics")
            m_context = static_cast<hkpPhysicsContext*>(c);
}

void hkpShapeDisplayViewer::worldAddedCallback(hkpWorld*) {}
void hkpShapeDisplayViewer::worldRemovedCallback(hkpWorld*) {}
void hkpShapeDisplayViewer::entityAddedCallback(hkpEntity*) {}
void hkpShapeDisplayViewer::entityRemovedCallback(hkpEntity*) {}
void hkpShapeDisplayViewer::step(hkReal) {}

hkVisualDebugger::hkVisualDebugger(const hkArray<hkProcessContext*>& contexts) : m_contexts(contexts) {}

void hkVisualDebugger::serve(int port)
{
    m_port = port;
}

void hkVisualDebugger::step(hkReal)
{
    ++m_frames;
}

void hkVisualDebugger::shutdown()
{
    m_port = 0;
}
