// Physics packfiles in the world: loading them from files or bytes, turning
// their systems into entities and constraints, and writing converted or
// scaled copies.
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsConstraint_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/ScaledShapeCopy.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetStatus.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include "hkError.h"
#include "hkPackfileSerialize.h"
#include "hkpConstraintInstance.h"
#include "hkpRigidBody.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Message ids for hkError::setEnabled. The two version ids go off around a version update, and the
// save id is off for the whole of SavePackfile.
constexpr int kVersionMessage = int(0x9fe65234);
constexpr int kVersionDetailMessage = int(0x786cb087);
constexpr int kSaveMessage = int(0xf03243ed);
constexpr const char* kXmlExtension = ".hk.xml";
constexpr const char* kBinaryExtension = ".hkx";
// Size of the buffers NormalizePath writes into, terminator included.
constexpr size_t kCatalogNameSize = 260;

// Matches the extension anywhere in the name and is case-sensitive, so "a.hk.xml.bak" counts as
// XML and "a.HK.XML" does not. Every other name goes to the binary reader.
bool IsXmlName(const char* name) { return std::strstr(name, kXmlExtension) != nullptr; }

// Brings the reader's data to the current version with the version messages
// quiet; the detail message stays off afterwards.
void UpdateToCurrentVersion(hkPackfileReader& reader)
{
    hkError& errors = hkError::getInstance();
    errors.setEnabled(kVersionMessage, false);
    errors.setEnabled(kVersionDetailMessage, false);
    hkVersionUtil::updateToCurrentVersion(reader, hkVersionRegistry::getInstance());
    errors.setEnabled(kVersionMessage, true);
}

// Shared end of both load paths. A refused file still gives back a LoadedPackfile, but one with no
// root set, so callers have to test root as well as the pointer. The caller owns the result and
// hands it to ReleasePackfile.
MorvekPhysicsWorld_Havok::LoadedPackfile* FinishPackfileLoad(hkPackfileReader& reader, hkResult result)
{
    auto* packfile = new MorvekPhysicsWorld_Havok::LoadedPackfile;
    if (result != HK_SUCCESS) {
        std::fprintf(stderr, "physics: %s\n", reader.getMessage().c_str());
        return packfile;
    }
    // The update has to come before getContents, so that the root is looked up in data already at
    // the current version.
    UpdateToCurrentVersion(reader);
    packfile->root = static_cast<hkRootLevelContainer*>(reader.getContents("hkRootLevelContainer"));
    packfile->data = reader.getPackfileData();
    // The reader is destroyed when the calling load function returns. This reference keeps the
    // data that root belongs to alive until ReleasePackfile drops it.
    if (packfile->data)
        packfile->data->addReference();
    return packfile;
}

// Puts the other extension in place of the first one found; false when the
// name has neither or the result would not fit.
bool SwapExtension(char* name, size_t size)
{
    const char* from = kXmlExtension;
    const char* to = kBinaryExtension;
    char* at = std::strstr(name, kXmlExtension);
    if (at == nullptr) {
        from = kBinaryExtension;
        to = kXmlExtension;
        at = std::strstr(name, kBinaryExtension);
    }
    if (at == nullptr)
        return false;
    // The tail is copied out first because the write below starts at the old extension and would
    // overwrite it while reading it.
    const std::string rest(at + std::strlen(from));
    // The swap can lengthen the name: ".hkx" to ".hk.xml" adds three characters. For "a.hkx" the
    // sum is 1 + 7 + 0 + 1 = 9, so an 8-byte buffer is refused with the name untouched and a
    // 9-byte one is just enough.
    if (size_t(at - name) + std::strlen(to) + rest.size() + 1 > size)
        return false;
    std::snprintf(at, size - size_t(at - name), "%s%s", to, rest.c_str());
    return true;
}

// The most a thin box may spin, stored in the body's packed form.
constexpr float kThinBoxMaxSpin = 4.0f;

// Lowers the spin limit of bodies that have thin-box motion and are really thin, meaning the
// smallest diagonal inertia is at most a tenth of the largest. With a diagonal of 0.5, 8, 10 and a
// limit of 20, 0.5 <= 1 holds and the limit becomes 4. A limit of 10 or less is left alone, even
// if it is above 4.
void LimitThinBoxSpin(hkpRigidBody& body)
{
    if (body.getMotionType() != hkpMotion::MOTION_THIN_BOX_INERTIA)
        return;
    hkMatrix3 inertia;
    body.getInertiaLocal(inertia);
    const float smallest = std::min({inertia(0, 0), inertia(1, 1), inertia(2, 2)});
    const float largest = std::max({inertia(0, 0), inertia(1, 1), inertia(2, 2)});
    if (smallest <= 0.1f * largest && body.getMaxAngularVelocity() > 10.0f)
        body.setMaxAngularVelocity(kThinBoxMaxSpin);
}

} // namespace

// Tries the normalised name under "Mac/" first, then the given name with its extension swapped.
// Null means the name was empty or too long, or nothing could be opened; a file that opens but is
// refused by the reader comes back as a packfile without a root.
MorvekPhysicsWorld_Havok::LoadedPackfile* MorvekPhysicsWorld_Havok::LoadPackfile(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const size_t length = std::strlen(name);
    // The limit counts the terminator, which the memcpy below copies along with the name.
    if (length >= kPackfileNameSize) {
        std::fprintf(stderr, "physics: a packfile name of %zu characters is longer than %zu; not loaded\n", length,
                     kPackfileNameSize - 1);
        return nullptr;
    }
    char buffer[kPackfileNameSize];
    std::memcpy(buffer, name, length + 1);
    char normalised[kCatalogNameSize];
    // A name that cannot be normalised is no failure here: the empty string only skips the "Mac/"
    // attempt.
    if (AssetCatalog::NormalizePath(normalised, buffer, sizeof(normalised)) != kAssetStatusSuccess)
        normalised[0] = '\0';

    std::unique_ptr<hkIstream> stream;
    if (normalised[0] != '\0') {
        const std::string macName = std::string("Mac/") + normalised;
        stream = std::make_unique<hkIstream>(macName.c_str());
    }
    if (!stream || !stream->isOk()) {
        SwapExtension(buffer, sizeof(buffer));  // a name with neither extension is opened as it is
        stream = std::make_unique<hkIstream>(buffer);
        if (!stream->isOk())
            return nullptr;
    }
    std::unique_ptr<hkPackfileReader> reader;
    // The reader follows the name as it stands in buffer after any swap. If "crate.hkx" has no
    // "Mac/" copy, buffer now holds "crate.hk.xml" and the XML reader is used; had the "Mac/" copy
    // opened, buffer would be unchanged and the binary reader chosen.
    if (IsXmlName(buffer))
        reader = std::make_unique<hkXmlPackfileReader>();
    else
        reader = std::make_unique<hkBinaryPackfileReader>();
    const hkResult result = reader->loadEntireFile(stream->getStreamReader(), buffer);
    return FinishPackfileLoad(*reader, result);
}

MorvekPhysicsWorld_Havok::LoadedPackfile* MorvekPhysicsWorld_Havok::LoadPackfileFromMemory(const void* data, size_t size,
                                                                                        const char* name, uint8_t* flag)
{
    // Cleared before any check, so the caller finds 0 there on failure too.
    if (flag)
        *flag = 0;
    // The readers take the size as an int, so anything above INT32_MAX is turned away before the
    // casts below.
    if (data == nullptr || size == 0 || size > size_t(INT32_MAX))
        return nullptr;
    // Only the name tells XML from binary; the bytes are not inspected, and a null name means
    // binary.
    if (name && IsXmlName(name)) {
        hkIstream stream(data, int(size));
        hkXmlPackfileReader reader;
        return FinishPackfileLoad(reader, reader.loadEntireFile(stream.getStreamReader(), name));
    }
    hkBinaryPackfileReader reader;
    return FinishPackfileLoad(reader, reader.loadEntireFileInplace(data, int(size), name));
}

// Drops the reference FinishPackfileLoad took and frees the holder. Null is accepted, which lets
// AddLoadedPhysicsData call it even when the packfile came from the catalog.
void MorvekPhysicsWorld_Havok::ReleasePackfile(LoadedPackfile* packfile)
{
    if (packfile == nullptr)
        return;
    if (packfile->data)
        packfile->data->removeReference();
    delete packfile;
}

// A non-empty name wins over assetKey, and a name that fails to load does not fall back to the
// key. New entities and constraints are appended to the caller's lists, which are not cleared, and
// either list may be null. True means physics data was found, not that every body entered the
// world.
bool MorvekPhysicsWorld_Havok::AddLoadedPhysicsData(uint32_t assetKey, const char* name,
                                                    std::vector<MorvekPhysicsEntity_Havok*>* entities,
                                                    std::vector<MorvekPhysicsConstraint_Havok*>* constraints, bool rig)
{
    if (m_world == nullptr)
        return false;
    LoadedPackfile* owned = nullptr;
    AssetCatalogItem* locked = nullptr;
    const LoadedPackfile* packfile = nullptr;
    if (name && name[0] != '\0') {
        owned = LoadPackfile(name);
        packfile = owned;
    } else if (assetKey != 0) {
        locked = AssetCatalog::GetAsset(assetKey, ASSET_TYPE_PHYSICS, true);
        packfile = locked ? static_cast<const LoadedPackfile*>(AssetCatalog::LockAsset(locked)) : nullptr;
    }
    // Undoes whichever source was used, the catalog lock or the packfile loaded here. It must run
    // on each exit from here on, and only after the last use of packfile.
    const auto release = [&] {
        if (locked)
            AssetCatalog::UnlockAsset(locked);
        ReleasePackfile(owned);
    };
    const auto* physics = packfile && packfile->root
                              ? static_cast<const hkpPhysicsData*>(packfile->root->findObjectByType("hkpPhysicsData"))
                              : nullptr;
    if (physics == nullptr) {
        release();
        return false;
    }

    using namespace MorvekCollisionFlags;
    for (const hkpPhysicsSystem* system : physics->getPhysicsSystems()) {
        // A copy, so the loaded data can be placed again.
        hkpPhysicsSystem* copy = system->clone();
        std::vector<MorvekPhysicsEntity_Havok*> made;
        for (hkpRigidBody* body : copy->getRigidBodies()) {
            // Fixed bodies keep the quality they were saved with.
            if (!body->isFixed())
                body->setQualityType(static_cast<hkpCollidableQualityType>(m_loadedBodyQuality));
            LimitThinBoxSpin(*body);
            body->addReference();  // the entity's
            auto* entity = new MorvekPhysicsEntity_Havok(m_manager, body);
            entity->SetLoadedData(packfile->data);
            if (rig)
                entity->SetTypeFlags(kVurizize);
            entity->SetCollisionFlags(kAll, false);
            made.push_back(entity);
        }
        std::vector<MorvekPhysicsConstraint_Havok*> joints;
        for (hkpConstraintInstance* instance : copy->getConstraints()) {
            instance->addReference();  // the constraint's
            auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
            constraint->SetKitInstance(instance);
            constraint->SetLoadedData(packfile->data);
            joints.push_back(constraint);
        }
        // A system saved active goes into the world awake, its moving bodies
        // falling from where they are placed; one saved inactive sleeps until
        // something touches it.
        const bool awake = copy->isActive();
        // The clone is emptied and dropped before anything enters the world. The bodies and
        // constraints outlive it through the references added above, and its active flag had to be
        // read before this point.
        copy->removeAll();
        copy->removeReference();
        for (MorvekPhysicsEntity_Havok* entity : made) {
            // Waking needs a successful add, so a body the world did not take is not activated. It
            // is still reported in the caller's list.
            if (AddEntity(entity) && awake && entity->IsDynamic()) {
                MorvekPhysicsWorldLock hold(this);
                entity->GetRigidBody()->activate();
            }
            if (entities)
                entities->push_back(entity);
        }
        // Joints go in once all entities of their system have been through AddEntity.
        for (MorvekPhysicsConstraint_Havok* constraint : joints) {
            AddConstraint(constraint);
            if (constraints)
                constraints->push_back(constraint);
        }
    }
    release();
    return true;
}

bool MorvekPhysicsWorld_Havok::SavePackfile(const char* source, const char* destination, int kind, const float* scale)
{
    if (source == nullptr || destination == nullptr)
        return false;
    char normalised[kCatalogNameSize];
    if (AssetCatalog::NormalizePath(normalised, source, sizeof(normalised)) != kAssetStatusSuccess)
        return false;
    hkError& errors = hkError::getInstance();
    errors.setEnabled(kSaveMessage, false);
    // Turns the save message back on at every return below, including the early failures.
    struct Enable {
        hkError& errors;
        ~Enable() { errors.setEnabled(kSaveMessage, true); }
    } enableAgain{errors};

    hkIstream in(normalised);
    if (!in.isOk())
        return false;
    const bool xml = IsXmlName(normalised);
    // The reader stays alive to the end of the function because root and everything under it are
    // still used by the writer.
    std::unique_ptr<hkPackfileReader> reader;
    if (xml)
        reader = std::make_unique<hkXmlPackfileReader>();
    else
        reader = std::make_unique<hkBinaryPackfileReader>();
    if (reader->loadEntireFile(in.getStreamReader(), normalised) != HK_SUCCESS) {
        std::fprintf(stderr, "physics: %s\n", reader->getMessage().c_str());
        return false;
    }
    UpdateToCurrentVersion(*reader);
    auto* root = static_cast<hkRootLevelContainer*>(reader->getContents("hkRootLevelContainer"));
    if (root == nullptr)
        return false;
    auto* physics = static_cast<hkpPhysicsData*>(root->findObjectByType("hkpPhysicsData"));
    // Shapes rebuilt for the kind (new trees; storage meshes for kind 3).
    if (physics)
        for (hkpPhysicsSystem* system : physics->getPhysicsSystems())
            for (hkpRigidBody* body : system->getRigidBodies())
                if (const hkpShape* converted = MorvekPhysics::ConvertShapeForKind(kind, body->getShape())) {
                    body->setShape(converted);
                    converted->removeReference();
                }
    if (scale) {
        if (physics) {
            for (hkpPhysicsSystem* system : physics->getPhysicsSystems()) {
                // A copy of the list, since the system's own list changes as bodies are removed
                // below.
                const std::vector<hkpRigidBody*> bodies = system->getRigidBodies();
                std::vector<hkpRigidBody*> scaled;
                for (const hkpRigidBody* body : bodies) {
                    hkpRigidBody* copy = MorvekPhysics::CreateScaledRigidBody(body, scale);
                    // All copies of a system are made before its list is touched. One failure
                    // releases those made so far and ends the save before any output is opened.
                    if (copy == nullptr) {
                        for (hkpRigidBody* made : scaled)
                            made->removeReference();
                        std::fprintf(stderr, "physics: %s: a body's shape cannot be scaled\n", normalised);
                        return false;
                    }
                    scaled.push_back(copy);
                }
                // Keep the order of the bodies; joints still name the originals.
                for (hkpRigidBody* body : bodies)
                    system->removeRigidBody(body);
                for (hkpRigidBody* copy : scaled) {
                    system->addRigidBody(copy);
                    // The system now holds the copy, so the creation reference can go.
                    copy->removeReference();
                }
            }
        }
    }

    static const hkClass rootClass("hkRootLevelContainer");
    hkPackfileWriter::Options options;
    // kind picks the binary layout; a value outside 1 to 4 gets a value-initialised one.
    switch (kind) {
    case 1: options.m_layout = {4, 1, 0, 1}; break;
    case 2: options.m_layout = {4, 0, 0, 1}; break;
    case 3: options.m_layout = {4, 0, 1, 1}; break;
    case 4: options.m_layout = {4, 1, 1, 1}; break;
    default: options.m_layout = {}; break;
    }
    std::unique_ptr<hkPackfileWriter> writer;
    // XML comes out only for an XML source with kind 1. An XML source with kind 3 is written as
    // binary, and the destination's extension plays no part.
    if (xml && kind == 1)
        writer = std::make_unique<hkXmlPackfileWriter>();
    else
        writer = std::make_unique<hkBinaryPackfileWriter>();
    writer->setContents(root, rootClass);
    // Written under a name of its own and put in place whole: a refused or
    // cut-short write left at the destination would be newer than its
    // source, and the scaled list would take it for an up-to-date copy.
    const std::string partial = std::string(destination) + ".partial";
    bool written = false;
    {
        hkOstream out(partial.c_str());
        if (!out.isOk())
            return false;
        if (writer->save(out.getStreamWriter(), options) != HK_SUCCESS)
            std::fprintf(stderr, "physics: %s: %s\n", destination, writer->getMessage().c_str());
        else
            written = out.getStreamWriter().flush() && out.isOk();
    }
    // The block above has closed the stream by now, so the rename moves a finished file. On
    // failure the partial file is removed.
    if (!written || std::rename(partial.c_str(), destination) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
