// The scene's step: bending and yielding, fracture, the state words, contacts
// and their reports, and the same positions whatever runs the worker jobs.
#include "KitMeshes.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dmmtest;
using Pixelux::Material;
using Pixelux::Node;
using Pixelux::Object;
using Pixelux::Scene;
using Pixelux::Vector;

constexpr float kDt = 1.0f / 30.0f;

// A scene as the engine makes it, with the step's 4 MiB buffer.
struct World {
    Scene* scene = Kit()->CreateScene();
    std::vector<Vector> buffer = std::vector<Vector>(0x400000 / sizeof(Vector));
    World()
    {
        scene->SetGravity(Vector{0.0f, -9.8f, 0.0f, 0.0f});
        scene->ReserveCapacity(1000, 2000, 20, 50);
    }
    ~World() { Kit()->DestroyScene(scene); }
    void Step(int steps = 1, float dt = kDt)
    {
        for (int i = 0; i < steps; ++i)
            scene->Step(dt, buffer.data(), buffer.size() * sizeof(Vector));
    }
    Material* Make(const char* name, float toughness)
    {
        Material* m = scene->CreateMaterial();
        m->SetName(name);
        m->Set(Pixelux::kYoungsModulus, 20000.0f);
        m->Set(Pixelux::kPoissonsRatio, 0.3f);
        m->Set(Pixelux::kRaleighDamp, 3.0f);
        m->Set(Pixelux::kToughness, toughness);
        return m;
    }
    Object* Add(const Mesh& mesh, Material* material, uint32_t allowance = 0)
    {
        Object* o = Build(scene, mesh, allowance);
        for (Pixelux::Tet* t = o->BeginTets(); t != o->EndTets(); ++t)
            t->SetMaterial(material);
        o->SetGroupBits(1);  // collision group 3: meets every other object of it
        o->SetCollideBits(0x1f);
        return o;
    }
};

Mesh Shifted(Mesh mesh, float dx, float dy, float dz = 0.0f)
{
    for (size_t i = 0; i < mesh.positions.size(); i += 3) {
        mesh.positions[i] += dx;
        mesh.positions[i + 1] += dy;
        mesh.positions[i + 2] += dz;
    }
    return mesh;
}

void AnchorBelow(Object* o, float y)
{
    for (Node* n = o->BeginNodes(); n != o->EndNodes(); ++n)
        if (n->GetPos().y <= y)
            n->SetNodeState(Pixelux::kNodeAnchored);
}

float FastestNode(const Object* o)
{
    float v = 0.0f;
    for (const Node* n = o->BeginNodes(); n != o->EndNodes(); ++n)
        v = std::max(v, std::sqrt(n->GetVel().x * n->GetVel().x + n->GetVel().y * n->GetVel().y +
                                  n->GetVel().z * n->GetVel().z));
    return v;
}

std::vector<float> PositionsOf(const Object* o)
{
    std::vector<float> p;
    for (const Node* n = o->BeginNodes(); n != o->EndNodes(); ++n)
        p.insert(p.end(), {n->GetPos().x, n->GetPos().y, n->GetPos().z});
    return p;
}

// Summed over the tets: elastic strain squared, and total in *total.
float SummedStrain(const Object* o, float* total)
{
    float elastic = 0.0f;
    *total = 0.0f;
    for (const Pixelux::Tet* t = o->BeginTets(); t != o->EndTets(); ++t) {
        float e = 0.0f, s = 0.0f;
        t->ComputeStrainScalars(&e, &s);
        elastic += e;
        *total += s;
    }
    return elastic;
}

TEST(KitStep, AnchoredColumnBendsUnderASidePushYieldsAndSettles)
{
    World w;
    Material* clay = w.Make("clay", FLT_MAX);
    clay->Set(Pixelux::kYield, 0.01f);
    clay->Set(Pixelux::kMaxYield, 0.05f);
    clay->Set(Pixelux::kCreep, 1.0f);
    Object* column = w.Add(Column(), clay);
    AnchorBelow(column, 0.0f);
    const std::vector<float> rest = PositionsOf(column);
    Node* top = column->BeginNodes() + 16;  // level 4

    float loadedElastic = 0.0f, loadedTotal = 0.0f;
    for (int i = 0; i < 10; ++i) {
        column->AddVurorToNodes(top, top + 4, Vector{60.0f, 0.0f, 0.0f, 0.0f});
        w.Step();
        loadedElastic = std::max(loadedElastic, SummedStrain(column, &loadedTotal));
    }
    EXPECT_GT(top->GetPos().x, 0.2f) << "the top moves with the push";
    EXPECT_GT(loadedElastic, 0.0f);

    int settledAt = -1;
    for (int i = 0; i < 90 && settledAt < 0; ++i) {
        w.Step();
        if (FastestNode(column) < 0.05f)
            settledAt = i;
    }
    EXPECT_GE(settledAt, 0) << "still moving 3 s after the push";
    EXPECT_EQ(20u, column->GetNumNodes());
    EXPECT_EQ(0u, column->GetNanCount(false));
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(rest[c], PositionsOf(column)[c]) << "anchored base coordinate " << c;
    float total = 0.0f;
    const float elastic = SummedStrain(column, &total);
    EXPECT_GT(total, elastic) << "the yielded column keeps part of its bend";
    EXPECT_GT(top->GetPos().x, 0.05f) << "a permanent bend";
}

TEST(KitStep, ElasticMaterialSpringsBack)
{
    World w;
    Object* column = w.Add(Column(), w.Make("rubber", FLT_MAX));
    AnchorBelow(column, 0.0f);
    w.scene->SetGravity(Vector{});
    Node* top = column->BeginNodes() + 16;
    for (int i = 0; i < 10; ++i) {
        column->AddVurorToNodes(top, top + 4, Vector{60.0f, 0.0f, 0.0f, 0.0f});
        w.Step();
    }
    const float bent = top->GetPos().x;
    w.Step(120);
    EXPECT_GT(bent, 0.2f);
    EXPECT_LT(std::fabs(top->GetPos().x), 0.02f);
    float total = 0.0f;
    EXPECT_EQ(SummedStrain(column, &total), total) << "no yield without a yield strain";
}

struct FractureCase {
    const char* name;
    float toughness;
    uint32_t allowance;  // nodes
    bool splits;
};

TEST(KitStep, FractureRequestSplitsNodesWithinTheAllowance)
{
    const FractureCase cases[] = {
        {"soft", 0.5f, 32, true},
        {"hard", FLT_MAX, 32, false},
        {"soft, allowance full", 0.5f, 8, false},
    };
    for (const FractureCase& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.scene->SetGravity(Vector{});
        Object* cube = w.Add(Cube(), w.Make(c.name, c.toughness), c.allowance);
        const std::vector<float> before = PositionsOf(cube);
        // A crack through corner 1 across the face diagonal.
        cube->BeginNodes()[1].Fracture(Vector{1.0f, 1.0f, 0.0f, 0.0f});
        w.Step();
        const uint32_t count = cube->GetNumNodes();
        EXPECT_LE(count, cube->GetMaxNodes());
        if (!c.splits) {
            EXPECT_EQ(8u, count);
            EXPECT_EQ(1u, cube->GetNumIslands());
            continue;
        }
        EXPECT_GE(count, 9u);
        EXPECT_GE(cube->GetNumIslands(), 2u);
        // The new nodes come after the old ones, sit where a node they were
        // split from sits and are used by tets; the old ones keep theirs.
        const std::vector<float> after = PositionsOf(cube);
        for (uint32_t i = 8; i < count; ++i) {
            const Node& n = cube->BeginNodes()[i];
            EXPECT_EQ(i, n.GetIndex());
            ASSERT_NE(n.BeginTets(), n.EndTets());
            bool copied = false;
            for (uint32_t k = 0; k < 8; ++k)
                copied = copied || (after[3 * k] == n.GetPos().x && after[3 * k + 1] == n.GetPos().y &&
                                    after[3 * k + 2] == n.GetPos().z);
            EXPECT_TRUE(copied) << "node " << i;
        }
        EXPECT_EQ(before, std::vector<float>(after.begin(), after.begin() + 24));
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_NE(cube->BeginNodes()[i].BeginTets(), cube->BeginNodes()[i].EndTets()) << "node " << i;
        // Stepping on keeps the pieces apart and finite.
        w.Step(10);
        EXPECT_EQ(count, cube->GetNumNodes());
        EXPECT_EQ(0u, cube->GetNanCount(false));
    }
}

TEST(KitStep, StrainPastTheToughnessBreaksAColumnPulledApart)
{
    World w;
    w.scene->SetGravity(Vector{});
    Object* column = w.Add(Column(), w.Make("chalk", 0.05f), 40);
    AnchorBelow(column, 0.0f);
    Node* top = column->BeginNodes() + 16;
    for (int i = 0; i < 30 && column->GetNumNodes() == 20; ++i) {
        column->AddVurorToNodes(top, top + 4, Vector{0.0f, 400.0f, 0.0f, 0.0f});
        w.Step();
    }
    EXPECT_GT(column->GetNumNodes(), 20u);
    EXPECT_LE(column->GetNumNodes(), 40u);
}

TEST(KitStep, StateWordsHoldObjectsAndNodes)
{
    World w;
    Material* m = w.Make("wood", FLT_MAX);

    // Deactivated: never stepped.
    Object* off = w.Add(Cube(), m);
    off->SetObjectState(Pixelux::kObjectDeactivated);
    off->AddVurorToNodes(off->BeginNodes(), off->EndNodes(), Vector{100.0f, 0.0f, 0.0f, 0.0f});
    // Frozen: holds still under gravity and forces.
    Object* frozen = w.Add(Cube(5.0f), m);
    frozen->SetObjectState(Pixelux::kObjectFrozen);
    // Hanging from one anchored corner.
    Object* hung = w.Add(Cube(10.0f), m);
    Node* anchor = hung->BeginNodes() + 6;  // (0, 1, 1) of its cube
    anchor->SetNodeState(Pixelux::kNodeAnchored);
    const std::vector<float> offAt = PositionsOf(off), frozenAt = PositionsOf(frozen);
    const Vector anchorAt = anchor->GetPos();

    for (int i = 0; i < 100; ++i) {
        frozen->AddVurorToNodes(frozen->BeginNodes(), frozen->EndNodes(), Vector{100.0f, 0.0f, 0.0f, 0.0f});
        w.Step();
    }
    EXPECT_EQ(offAt, PositionsOf(off));
    EXPECT_EQ(frozenAt, PositionsOf(frozen));
    EXPECT_NEAR(anchorAt.x, anchor->GetPos().x, 1e-6f);
    EXPECT_NEAR(anchorAt.y, anchor->GetPos().y, 1e-6f);
    EXPECT_NEAR(anchorAt.z, anchor->GetPos().z, 1e-6f);
    EXPECT_LT(hung->BeginNodes()[1].GetPos().y, -0.2f) << "the far corner hangs down";
}

TEST(KitStep, DroppedCubeComesToRestOnAnAnchoredBase)
{
    World w;
    Material* m = w.Make("stone", FLT_MAX);
    Object* base = w.Add(Shifted(Cube(), -1.0f, -1.0f), m);
    for (Node* n = base->BeginNodes(); n != base->EndNodes(); ++n)
        n->SetNodeState(Pixelux::kNodeAnchored);
    Object* cube = w.Add(Shifted(Cube(), -1.0f, 0.5f), m);
    EXPECT_EQ(5u, cube->GetNumMovingTets());
    int restedAt = -1;
    for (int i = 0; i < 300 && restedAt < 0; ++i) {
        w.Step();
        if (cube->GetNumMovingTets() == 0)
            restedAt = i;
    }
    ASSERT_GE(restedAt, 0) << "never came to rest";
    Vector lo, hi;
    cube->GetBoundingBox(&lo, &hi);
    EXPECT_NEAR(0.0f, lo.y, 0.1f) << "rests on the base's top face";
    EXPECT_TRUE(cube->GetObjectState() & Pixelux::kObjectAsleep);
    // A push wakes it again.
    cube->BeginNodes()[0].AddVuror(Vector{0.0f, 50.0f, 0.0f, 0.0f});
    w.Step();
    EXPECT_EQ(5u, cube->GetNumMovingTets());
}

TEST(KitStep, NaNMadeInAStepIsCountedAndPutBack)
{
    World w;
    Object* cube = w.Add(Cube(), w.Make("glass", FLT_MAX));
    Node* bad = cube->BeginNodes() + 3;
    const Vector at = bad->GetPos();
    bad->SetVel(Vector{NAN, 0.0f, 0.0f, 0.0f});
    w.Step();
    EXPECT_EQ(1u, cube->GetNanCount(false));
    EXPECT_EQ(at.x, bad->GetPos().x);
    EXPECT_EQ(at.y, bad->GetPos().y);
    for (const Node* n = cube->BeginNodes(); n != cube->EndNodes(); ++n)
        EXPECT_TRUE(std::isfinite(n->GetPos().x + n->GetPos().y + n->GetPos().z + n->GetVel().x));
    w.Step();
    EXPECT_EQ(0u, cube->GetNanCount(false)) << "counted for the step that made it";
}

// --- Contacts -----------------------------------------------------------

struct Collision {
    World w;
    Material* soft = w.Make("soft", FLT_MAX);
    Material* hard = w.Make("hard", FLT_MAX);
    Object* a = w.Add(Cube(), soft);
    Object* b = w.Add(Cube(1.25f), hard);
    Collision() { w.scene->SetGravity(Vector{}); }
    // Drives a towards b at speed; the first step that reports contacts.
    bool DriveUntilContact(float speed, int steps = 20)
    {
        for (int i = 0; i < steps; ++i) {
            a->SetNodesVelocity(a->BeginNodes(), a->EndNodes(), Vector{speed, 0.0f, 0.0f, 0.0f});
            w.Step();
            int count = 0;
            if (w.scene->GetContacts(&count))
                return true;
        }
        return false;
    }
};

TEST(KitContacts, DrivenCubesReportOneSummaryAndApproachingRecords)
{
    Collision c;
    ASSERT_TRUE(c.DriveUntilContact(3.0f));
    int count = -1;
    Pixelux::ContactSummary* summaries = c.w.scene->GetContacts(&count);
    ASSERT_EQ(1, count);
    const Pixelux::ContactSummary& s = summaries[0];
    EXPECT_EQ(c.soft, s.materialA);
    EXPECT_EQ(c.hard, s.materialB);
    EXPECT_EQ(c.a, s.tetA->GetObjectA());
    EXPECT_EQ(c.b, s.tetB->GetObjectA());
    EXPECT_NEAR(3.0f, s.meanSpeed, 0.3f);
    EXPECT_NEAR(3.0f, s.maxSpeed, 0.3f);
    EXPECT_GE(s.maxSpeed, s.meanSpeed);
    EXPECT_NEAR(1.3f, s.position.x, 0.1f);

    int records = -1;
    Pixelux::CONTACT* report = c.w.scene->GetFullReport(&records);
    ASSERT_GT(records, 1) << "face against face touches more than one tet pair";
    EXPECT_EQ(uint32_t(records), s.count);
    for (int i = 0; i < records; ++i) {
        EXPECT_LT(report[i].normalVelocity, 0.0f);
        EXPECT_EQ(c.a, report[i].tetA->GetObjectA());
        EXPECT_EQ(c.b, report[i].tetB->GetObjectA());
        EXPECT_EQ(c.soft, report[i].materialA);
        EXPECT_LT(report[i].normal.x, -0.9f) << "from b towards a";
    }

    // Given back, both read empty until the next step.
    c.w.scene->ReleaseContacts(summaries);
    c.w.scene->ReleaseFullReport(report);
    EXPECT_EQ(nullptr, c.w.scene->GetContacts(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, c.w.scene->GetFullReport(&records));
    EXPECT_EQ(0, records);
    // The struck cube moves off, the driven one does not pass through it.
    c.w.Step(5);
    Vector alo, ahi, blo, bhi;
    c.a->GetBoundingBox(&alo, &ahi);
    c.b->GetBoundingBox(&blo, &bhi);
    EXPECT_GT(blo.x, 1.25f);
    EXPECT_LT(ahi.x, blo.x + 0.05f);
}

TEST(KitContacts, ForbiddenOrDeactivatedPairsMeetNothing)
{
    struct Case {
        const char* name;
        void (*set)(Collision&);
    } const cases[] = {
        {"b takes neither group nor collide bits", [](Collision& c) {
             c.b->ClearGroupBits(0x1f);
             c.b->ClearCollideBits(0x7f);
         }},
        {"both of group 2", [](Collision& c) {
             for (Object* o : {c.a, c.b}) {
                 o->ClearGroupBits(0x1f);
                 o->ClearCollideBits(0x7f);
             }
         }},
        {"b deactivated", [](Collision& c) { c.b->SetObjectState(Pixelux::kObjectDeactivated); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Collision c;
        k.set(c);
        EXPECT_FALSE(c.DriveUntilContact(3.0f));
        int records = -1;
        EXPECT_EQ(nullptr, c.w.scene->GetFullReport(&records));
        EXPECT_EQ(0, records);
        Vector lo, hi;
        c.a->GetBoundingBox(&lo, &hi);
        EXPECT_GT(hi.x, 1.5f) << "a passed into b's space";
    }
}

// Two held cubes a gap apart, face to face, edge to edge and corner to
// corner: their tets meet while the gap is inside the contact margin (0.02)
// and not beyond it, also where no face plane of either separates them.
TEST(KitContacts, HeldCubesMeetWithinTheContactMarginAndNoFurther)
{
    const float r2 = 1.0f / std::sqrt(2.0f), r3 = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char* name;
        float x, y, z;  // b's offset beyond a per unit of gap
    } const cases[] = {{"face", 1.0f, 0.0f, 0.0f}, {"edge", r2, r2, 0.0f}, {"corner", r3, r3, r3}};
    for (const Case& k : cases) {
        for (const float gap : {0.0f, 0.015f, 0.025f, 0.2f}) {
            SCOPED_TRACE(std::string(k.name) + " gap " + std::to_string(gap));
            World w;
            Material* m = w.Make("held", FLT_MAX);
            Object* a = w.Add(Cube(), m);
            const float y = k.y > 0.0f ? 1.0f : 0.0f, z = k.z > 0.0f ? 1.0f : 0.0f;  // b beyond a's edge or corner
            Object* b = w.Add(Shifted(Cube(), 1.0f + k.x * gap, y + k.y * gap, z + k.z * gap), m);
            for (Object* o : {a, b})
                o->SetNodeStates(o->BeginNodes(), o->EndNodes(), Pixelux::kNodeAnchored);
            w.Step();
            int records = -1;
            w.scene->GetFullReport(&records);
            if (gap < 0.02f)
                EXPECT_GT(records, 0);
            else
                EXPECT_EQ(0, records);
        }
    }
}

TEST(KitContacts, SummariesArePerMaterialPairAndHonourTheStatisticsSpeed)
{
    Collision c;
    Material* third = c.w.Make("third", FLT_MAX);
    // b's two tets nearest a take a third material: two pairs of materials.
    for (Pixelux::Tet* t = c.b->BeginTets(); t != c.b->EndTets(); ++t)
        if (t == c.b->BeginTets() || t == c.b->BeginTets() + 2)
            t->SetMaterial(third);
    c.w.scene->SetContactStatisticsSpeed(100.0f);
    ASSERT_TRUE(c.DriveUntilContact(3.0f));
    int count = 0;
    Pixelux::ContactSummary* s = c.w.scene->GetContacts(&count);
    ASSERT_EQ(2, count);
    EXPECT_NE(s[0].materialB, s[1].materialB);
    int records = 0;
    c.w.scene->GetFullReport(&records);
    EXPECT_GT(records, count) << "more tet pairs than material pairs";
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(c.soft, s[i].materialA);
        EXPECT_EQ(0u, s[i].count) << "nothing reaches 100";
        EXPECT_EQ(0.0f, s[i].meanSpeed);
        EXPECT_GT(s[i].maxSpeed, 2.0f);
    }
}

TEST(KitContacts, ReportsGoWhenTheTetsOrMaterialsTheyNameMoveOrGo)
{
    struct Case {
        const char* name;
        void (*change)(Collision&);
    } const cases[] = {
        {"a tet of b deleted", [](Collision& c) { c.b->DeleteTet(c.b->BeginTets()); }},
        {"b cleared", [](Collision& c) { c.b->Clear(); }},
        {"b destroyed", [](Collision& c) { c.w.scene->DestroyObject(c.b); }},
        {"b's material deleted",
         [](Collision& c) {
             Material* const* first = c.w.scene->BeginMaterials();
             Material* const* hard = std::find(first, c.w.scene->EndMaterials(), c.hard);
             ASSERT_NE(c.w.scene->EndMaterials(), hard);
             c.w.scene->DeleteMaterials(hard, hard + 1);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Collision c;
        ASSERT_TRUE(c.DriveUntilContact(3.0f));
        k.change(c);
        int count = -1, records = -1;
        EXPECT_EQ(nullptr, c.w.scene->GetContacts(&count));
        EXPECT_EQ(nullptr, c.w.scene->GetFullReport(&records));
        EXPECT_EQ(0, count);
        EXPECT_EQ(0, records);
        c.w.Step();  // and stepping on is sound
    }
}

int g_stepAllocations = 0;
void* CountingStepMalloc(size_t size, size_t alignment, const char*)
{
    ++g_stepAllocations;
    return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
}

TEST(KitContacts, StepsAllocateNothingAndReportWhatTheReservedEntriesHold)
{
    struct Case {
        const char* name;
        uint32_t summaries, records;
    } const cases[] = {{"as the engine reserves", 1000, 2000}, {"three records", 1000, 3}, {"nothing reserved", 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Kit()->SetMalloc(CountingStepMalloc);
        {
            Collision c;
            Kit()->DestroyScene(c.w.scene);  // a scene as made, with only the reserve of the case
            c.w.scene = Kit()->CreateScene();
            if (k.summaries)
                c.w.scene->ReserveCapacity(k.summaries, k.records, 20, 50);
            c.a = c.w.Add(Cube(), c.soft = c.w.Make("soft", FLT_MAX));
            c.b = c.w.Add(Cube(1.25f), c.hard = c.w.Make("hard", FLT_MAX));
            g_stepAllocations = 0;
            for (int i = 0; i < 6; ++i) {
                c.a->SetNodesVelocity(c.a->BeginNodes(), c.a->EndNodes(), Vector{3.0f, 0.0f, 0.0f, 0.0f});
                c.w.Step();
            }
            EXPECT_EQ(0, g_stepAllocations);
            int summaries = -1, records = -1;
            c.w.scene->GetContacts(&summaries);
            c.w.scene->GetFullReport(&records);
            EXPECT_EQ(k.summaries ? 1 : 0, summaries);
            EXPECT_LE(uint32_t(records), k.records);
            if (k.records < 2000)
                EXPECT_GT(c.w.scene->GetDroppedContacts(), 0u);
            else
                EXPECT_EQ(0u, c.w.scene->GetDroppedContacts());
            Vector alo, ahi, blo, bhi;
            c.a->GetBoundingBox(&alo, &ahi);
            c.b->GetBoundingBox(&blo, &bhi);
            EXPECT_GT(blo.x, 1.3f) << "b was struck";
            EXPECT_LT(ahi.x, blo.x + 0.05f) << "contacts push apart whatever is reported";
        }
        Kit()->SetMalloc(nullptr);
    }
}

TEST(KitContacts, TetLinkHoldsTwoObjectsTogether)
{
    World w;
    w.scene->SetGravity(Vector{});
    Material* m = w.Make("glue", FLT_MAX);
    Object* a = w.Add(Cube(), m);
    Object* b = w.Add(Cube(3.0f), m);
    a->ClearCollideBits(0x7f);
    b->ClearCollideBits(0x7f);
    ASSERT_TRUE(w.scene->CreateTetLink(a->BeginTets() + 4, b->BeginTets() + 4, 4905.0f, 0.0f, 0));
    b->SetNodesVelocity(b->BeginNodes(), b->EndNodes(), Vector{4.0f, 0.0f, 0.0f, 0.0f});
    w.Step(60);
    Vector alo, ahi, blo, bhi;
    a->GetBoundingBox(&alo, &ahi);
    b->GetBoundingBox(&blo, &bhi);
    EXPECT_GT(alo.x, 0.2f) << "a was pulled along";
    EXPECT_LT(blo.x - alo.x, 4.0f) << "the link stretched without holding";
}

TEST(KitContacts, TetLinkDampingCalmsTheSwing)
{
    // Spread of the two cubes' distance over the second second after b was
    // flung away, by link damping.
    auto swing = [](float damping, float* meanGap) {
        World w;
        w.scene->SetGravity(Vector{});
        Material* m = w.Make("glue", FLT_MAX);
        m->Set(Pixelux::kRaleighDamp, 0.0f);  // only the link damps
        Object* a = w.Add(Cube(), m);
        Object* b = w.Add(Cube(3.0f), m);
        a->ClearCollideBits(0x7f);
        b->ClearCollideBits(0x7f);
        EXPECT_TRUE(w.scene->CreateTetLink(a->BeginTets() + 4, b->BeginTets() + 4, 50.0f, damping, 0));
        b->SetNodesVelocity(b->BeginNodes(), b->EndNodes(), Vector{4.0f, 0.0f, 0.0f, 0.0f});
        w.Step(30);
        float lo = FLT_MAX, hi = -FLT_MAX, sum = 0.0f;
        for (int i = 0; i < 30; ++i) {
            w.Step();
            const float gap = b->BeginNodes()[0].GetPos().x - a->BeginNodes()[0].GetPos().x;
            lo = std::min(lo, gap), hi = std::max(hi, gap), sum += gap;
        }
        *meanGap = sum / 30.0f;
        return hi - lo;
    };
    float freeGap = 0.0f, dampedGap = 0.0f;
    const float free = swing(0.0f, &freeGap);
    const float damped = swing(5.0f, &dampedGap);
    EXPECT_LT(freeGap, 6.0f) << "the link let b go";
    EXPECT_GT(free, 0.05f) << "an undamped link keeps swinging";
    EXPECT_LT(damped, 0.25f * free);
    EXPECT_NEAR(3.0f, dampedGap, 0.3f) << "back at the link's rest length";
}

// --- Determinism over worker hooks -------------------------------------

// A fixed pool of threads taking the kit's jobs from a queue; the group's
// wait returns once the queue is empty and every job has finished.
struct Pool {
    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<std::pair<Pixelux::JobFunction, std::pair<void*, uintptr_t>>> queue;
    std::vector<std::thread> threads;
    int busy = 0;
    bool stop = false;
    explicit Pool(int n)
    {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([this] { Run(); });
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }
    void Run()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [this] { return stop || !queue.empty(); });
            if (queue.empty())
                return;
            auto job = queue.front();
            queue.pop_front();
            ++busy;
            guard.unlock();
            job.first(job.second.first, job.second.second);
            guard.lock();
            --busy;
            idle.notify_all();
        }
    }
};
Pool* g_pool = nullptr;

uint32_t PoolCall(Pixelux::JobFunction job, void* user, uintptr_t data)
{
    {
        std::lock_guard<std::mutex> guard(g_pool->lock);
        g_pool->queue.push_back({job, {user, data}});
    }
    g_pool->wake.notify_one();
    return 1;
}
uint32_t PoolGroup() { return 1; }
void PoolWait(uint32_t)
{
    std::unique_lock<std::mutex> guard(g_pool->lock);
    g_pool->idle.wait(guard, [] { return g_pool->queue.empty() && g_pool->busy == 0; });
}

uint32_t EngineCall(Pixelux::JobFunction job, void* user, uintptr_t data)
{
    return JOVMultiprocCall(job, user, data, 0x444D4D53u);
}

void InstallWorkers(Pixelux::MultiProcCallFunction call, Pixelux::MultiProcNewGroupFunction group,
                    Pixelux::MultiProcWaitUntilGroupFinishedFunction wait)
{
    Kit()->SetMultiProcCall(call);
    Kit()->SetMultiProcNewGroup(group);
    Kit()->SetMultiProcWaitUntilGroupFinished(wait);
}

// The column on its anchored base with a cube dropped onto it, for 300 steps.
std::vector<float> ColumnAndCube()
{
    World w;
    Material* soft = w.Make("soft", 0.2f);
    soft->Set(Pixelux::kYield, 0.02f);
    soft->Set(Pixelux::kCreep, 2.0f);
    Object* column = w.Add(Column(), soft, 40);
    AnchorBelow(column, 0.0f);
    Object* cube = w.Add(Shifted(Cube(), 0.3f, 6.0f, 0.2f), w.Make("hard", FLT_MAX));
    Object* pair = w.Add(Shifted(TwoCubes(), 4.0f, 1.0f), soft);
    pair->BeginNodes()[2].Fracture(Vector{0.0f, 1.0f, 1.0f, 0.0f});
    w.Step(300);
    std::vector<float> p = PositionsOf(column);
    for (const Object* o : {cube, pair}) {
        const std::vector<float> q = PositionsOf(o);
        p.insert(p.end(), q.begin(), q.end());
    }
    return p;
}

TEST(KitWorkers, StepGivesTheSamePositionsWhateverRunsItsJobs)
{
    const std::vector<float> inline_ = ColumnAndCube();
    std::vector<float> runs[3];
    for (int r = 0; r < 2; ++r) {
        Pool pool(r == 0 ? 1 : 4);
        g_pool = &pool;
        InstallWorkers(PoolCall, PoolGroup, PoolWait);
        runs[r] = ColumnAndCube();
        InstallWorkers(nullptr, nullptr, nullptr);
        g_pool = nullptr;
    }
    // The engine's own worker pool behind the hooks.
    JOVMultiprocInit(nullptr, nullptr);
    InstallWorkers(EngineCall, JOVMultiprocNewGroup, JOVMultiprocWaitUntilGroupFinished);
    runs[2] = ColumnAndCube();
    InstallWorkers(nullptr, nullptr, nullptr);

    for (const std::vector<float>& run : runs) {
        ASSERT_EQ(inline_.size(), run.size());
        EXPECT_EQ(0, std::memcmp(inline_.data(), run.data(), run.size() * sizeof(float)));
    }
    EXPECT_EQ(inline_, ColumnAndCube()) << "a second run on the kit's own hooks";
}

// Calls of the worker hooks, passed on to the pool.
std::atomic<int> g_poolCalls{0};
uint32_t CountedPoolCall(Pixelux::JobFunction job, void* user, uintptr_t data)
{
    ++g_poolCalls;
    return PoolCall(job, user, data);
}

// Forty anchored columns (800 tets, 40 islands) swaying under a push at the
// top for 30 steps, in one scene or each in a scene of its own.
std::vector<float> FortyColumns(bool eachAlone)
{
    std::vector<float> p;
    const auto sway = [&p](int first, int count) {
        World w;
        Material* wood = w.Make("wood", FLT_MAX);
        std::vector<Object*> columns;
        for (int i = first; i < first + count; ++i) {
            columns.push_back(w.Add(Shifted(Column(), 3.0f * float(i % 8), 0.0f, 3.0f * float(i / 8)), wood));
            AnchorBelow(columns.back(), 0.0f);
        }
        for (int s = 0; s < 30; ++s) {
            for (Object* o : columns)
                o->AddVurorToNodes(o->EndNodes() - 4, o->EndNodes(), Vector{s < 15 ? 40.0f : -40.0f, 0.0f, 0.0f, 0.0f});
            w.Step();
        }
        for (const Object* o : columns) {
            const std::vector<float> q = PositionsOf(o);
            p.insert(p.end(), q.begin(), q.end());
        }
    };
    if (eachAlone)
        for (int i = 0; i < 40; ++i)
            sway(i, 1);
    else
        sway(0, 40);
    return p;
}

int ProcessorsToRunOn()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

// A step's solve is cut into a few shares of islands, one per processor at
// most, of which the calling thread runs one itself; a step of little work
// wakes no worker at all. Either way every island moves as it does alone.
TEST(KitWorkers, LargeStepsAreSharedAmongTheProcessorsAndSmallOnesStayOnTheCaller)
{
    const std::vector<float> alone = FortyColumns(true);
    const std::vector<float> smallInline = ColumnAndCube();
    Pool pool(4);
    g_pool = &pool;
    InstallWorkers(CountedPoolCall, PoolGroup, PoolWait);
    g_poolCalls = 0;
    const std::vector<float> shared = FortyColumns(false);
    const int callsPerStep = g_poolCalls.load() / 30;
    g_poolCalls = 0;
    const std::vector<float> small = ColumnAndCube();
    const int smallCalls = g_poolCalls.load();
    InstallWorkers(nullptr, nullptr, nullptr);
    g_pool = nullptr;

    const int processors = ProcessorsToRunOn();
    EXPECT_LE(callsPerStep, std::min(processors, 8) - 1);
    if (processors > 1) {
        EXPECT_GE(callsPerStep, 1) << "800 tets of 15 passes are worth a worker";
    }
    EXPECT_EQ(0, smallCalls) << "the column, the cube and the pair are solved on the calling thread";
    ASSERT_EQ(alone.size(), shared.size());
    EXPECT_EQ(0, std::memcmp(alone.data(), shared.data(), shared.size() * sizeof(float)));
    EXPECT_EQ(alone, FortyColumns(false)) << "on the kit's own hooks";
    EXPECT_EQ(smallInline, small);
}

TEST(KitStep, SmallBufferStepsWithFewerIterationsAndSaysSo)
{
    World w;
    Object* column = w.Add(Column(), w.Make("wood", FLT_MAX));
    AnchorBelow(column, 0.0f);
    const uint32_t before = w.scene->GetShortSteps();
    w.Step();
    EXPECT_EQ(before, w.scene->GetShortSteps());
    std::vector<Vector> tiny(4);
    w.scene->Step(kDt, tiny.data(), tiny.size() * sizeof(Vector));
    w.scene->Step(kDt, nullptr, 0);
    EXPECT_EQ(before + 2, w.scene->GetShortSteps());
    EXPECT_EQ(0u, column->GetNanCount(false));
    w.scene->Step(0.0f, nullptr, 0);
    w.scene->Step(1e-8f, nullptr, 0);
    EXPECT_EQ(3u, w.scene->GetStepCount()) << "a step of no time does nothing";
}

}  // namespace
