// The climbable edges laid on a destructible object: an edge marker placed on
// a breakable entity is cut into pieces that each lie inside one tet, and
// each piece becomes an edge bound to its tet, so that it moves, bends and
// breaks with the object.

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMEdgeInfo.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMQueries.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/EdgeSystemManager.h"

#include "engine/entity/LocationComp.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/JOVFixedSizeVector.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

constexpr uint32_t kMaxEdgePieces = 500;
constexpr float kMinPieceWeightSpan = 0.01f;   // squared four-component distance of the end weights
constexpr float kGrabBodyRadius = 0.01f;

struct sEdgeTetData {
    Vec4 start, end;                // in the entity's frame
    Vec4 startWeights, endWeights;
    int32_t tet = -1;
};

// p·M, a point (w = 1).
Vec4 PlacePoint(const Vec4& p, const Mat44& m)
{
    const Vec4 in(p.x, p.y, p.z, 1.0f);
    Vec4 out;
    VintraMath::Mat44MulVec4_UA(&out.x, &m.m[0][0], &in.x);
    out.w = 1.0f;
    return out;
}

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float WeightSpan(const Vec4& a, const Vec4& b)
{
    const float d[4] = {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
}

} // namespace

// Only the pointer is stored, so the marker must live until BuildTetBoundEdges uses it. A second
// marker set before then replaces the first.
void DMMComp::SetEdgeMarker(const EdgeListDef* marker, const Vec4& a, const Vec4& b, const Vec4& c)
{
    mEdgeRecord = marker;
    mEdgePlacement[0] = c;   // scale
    mEdgePlacement[1] = a;   // translation
    mEdgePlacement[2] = b;   // rotation
}

// Each tet is tested against the marker's segments. A segment yields a piece only when its point
// nearest the tet's centre lies inside the tet; the piece is then cut at the tet's faces and its
// ends are kept as barycentric weights, from which UpdateBoundEdges finds them again as the tet
// deforms.
void DMMComp::BuildTetBoundEdges()
{
    const EdgeListDef* marker = mEdgeRecord;
    mEdgeRecord = nullptr;   // consumed whatever comes of it
    if (!marker || marker->mpPointsCount == 0 || !marker->mpPoints || !mWorldTets || mTetCount == 0 || !mRen ||
        !mRen->location || !gpEdgeSystemManager)
        return;
    const Mat44 world = mRen->location->matrix;
    Mat44 worldInverse;
    VintraMath::Mat44InvertOrtho(worldInverse, world);
    // A marker point goes to the world by its scale, then its rotation and translation.
    Mat44 placement;
    VintraMath::QuatToMat44_UA(&placement.m[0][0], &mEdgePlacement[2].x);
    placement.m[3][0] = mEdgePlacement[1].x, placement.m[3][1] = mEdgePlacement[1].y, placement.m[3][2] = mEdgePlacement[1].z;
    placement.m[3][3] = 1.0f;
    const Vec4& scale = mEdgePlacement[0];
    const auto toWorld = [&](const DefSchemaVector& p) {
        return PlacePoint(Vec4(p.x * scale.x, p.y * scale.y, p.z * scale.z, 1.0f), placement);
    };

    JOVFixedSizeVector<sEdgeTetData, kMaxEdgePieces> pieces;
    const uint32_t count = marker->mpPointsCount;
    // Pieces come out grouped by tet, not in order along the marker, and those past kMaxEdgePieces
    // are dropped.
    for (uint32_t i = 0; i < mTetCount && pieces.size() < kMaxEdgePieces; ++i) {
        Vec4 centre;
        GetPointInTet(int(i), Vec4(0.25f, 0.25f, 0.25f, 0.25f), &centre);
        Vec4 corners[4];
        GetTetVertices(corners, int(i));
        for (uint32_t j = 0; j + 1 < count && pieces.size() < kMaxEdgePieces; ++j) {
            const DefSchemaVector& pa = marker->mpPoints[j];
            const DefSchemaVector& pb = marker->mpPoints[j + 1];
            const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
            // Repeated marker points give no direction. The length test below repeats this in
            // world space, where a zero scale can flatten a segment that had length here.
            if (dx * dx + dy * dy + dz * dz == 0.0f)
                continue;
            const Vec4 a = toWorld(pa), b = toWorld(pb);
            const Vec4 ab = Sub(b, a);
            const float lengthSq = Dot3(ab, ab);
            const float length = std::sqrt(lengthSq);
            if (!(length > 0.0f))
                continue;
            const Vec4 u(ab.x / length, ab.y / length, ab.z / length, 0.0f);
            // How far along the segment the centre projects. With a = (0, 0, 0), b = (4, 0, 0) and
            // centre (1, 2, 0), t is 1 and q is (1, 0, 0); a centre at x = 5 gives 16 <= 25, so q
            // is b. Comparing squares works because atB is considered only for positive t.
            const float t = Dot3(Sub(centre, a), u);
            const bool atA = t <= 0.0f, atB = !atA && lengthSq <= t * t;
            const Vec4 q = atA ? a : atB ? b : Vec4(a.x + t * u.x, a.y + t * u.y, a.z + t * u.z, 1.0f);
            Vec4 wq;
            GetTetBarycentric(&wq, int(i), q);
            // A negative weight puts the point beyond the face opposite that corner, so it is
            // outside this tet.
            if (wq.x < 0.0f || wq.y < 0.0f || wq.z < 0.0f || wq.w < 0.0f)
                continue;
            // Where the half-line from X through Y enters the tet; a piece
            // whose crossing is not found is left out.
            sEdgeTetData piece;
            piece.tet = int32_t(i);
            Vec4 start = a, end = b;
            // When a is the nearest point it has just passed the inside test, so the piece starts
            // at a itself and wq already holds its weights. The same goes for b at the other end.
            if (!atA && !DMMTetSegmentHitPoint(&start, corners, a, b))
                continue;
            if (!atB && !DMMTetSegmentHitPoint(&end, corners, b, a))
                continue;
            start.w = end.w = 1.0f;
            if (atA)
                piece.startWeights = wq;
            else
                GetTetBarycentric(&piece.startWeights, int(i), start);
            if (atB)
                piece.endWeights = wq;
            else
                GetTetBarycentric(&piece.endWeights, int(i), end);
            // The span is measured in weights, so it is relative to the tet and not a world
            // length. Weights (0.5, 0.5, 0, 0) and (0.45, 0.55, 0, 0) give 0.005 and are dropped;
            // a shift of 0.1 gives 0.02 and stays.
            if (!(WeightSpan(piece.startWeights, piece.endWeights) > kMinPieceWeightSpan))
                continue;
            piece.start = PlacePoint(start, worldInverse);
            piece.end = PlacePoint(end, worldInverse);
            pieces.push_back(piece);
        }
    }
    // Leaving here keeps an entity without pieces from being given an edge component.
    if (pieces.empty())
        return;

    mEdgeComp = gpEdgeSystemManager->GetOrCreateComp(mRenID);
    if (!mEdgeComp)
        return;
    // Numbering goes on from the edges the component already holds. An accepted edge carries its
    // data; a refused one leaves the data to be deleted here and ends the adding.
    int32_t next = mEdgeComp->GetEdgeCount();
    for (const sEdgeTetData& piece : pieces) {
        DMMTetUserData* data = new DMMTetUserData(piece.tet);
        data->firstId = data->secondId = next;
        if (!mEdgeComp->AddDMMEdge(piece.startWeights, piece.endWeights, PlacePoint(piece.start, world),
                                   PlacePoint(piece.end, world), data, 0)) {
            delete data;
            break;
        }
        ++next;
    }
}

// An edge's raw ends are weights, not positions, so applying them to the tet's present corners
// moves the edge with the object. Edges without tet data, or with a tet index out of range, are
// passed over.
void DMMComp::UpdateBoundEdges()
{
    if (!mEdgeComp || HasFlags(kDMMHandedOver) || !gpEdgeSystemManager)
        return;
    // The edge system may have dropped the entity's edges on its own.
    EdgeSystemComp* edges = gpEdgeSystemManager->GetEdgeSystemComp(mRenID);
    // The kept pointer may be stale by now, so it is compared but not followed. A mismatch clears
    // it, which ends these updates until edges are built again.
    if (edges != mEdgeComp) {
        mEdgeComp = nullptr;
        return;
    }
    const float dt = DMMFrameTime();
    for (int i = 0; i < edges->GetEdgeCount(); ++i) {
        const Edge* edge = edges->GetEdge(i);
        const DMMTetUserData* data = edge ? edge->GetDMMUserData() : nullptr;
        if (!data || data->tet < 0 || uint32_t(data->tet) >= mTetCount)
            continue;
        Vec4 start(0, 0, 0, 1), end(0, 0, 0, 1);
        GetPointInTet(data->tet, edge->GetRawStart(), &start);
        GetPointInTet(data->tet, edge->GetRawEnd(), &end);
        gpEdgeSystemManager->SetDMMEdgeBounds(edges->GetEdgeId(i), start, end);
        if (auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(data->grabBody)) {
            Vec4 centre;
            GetTetCentroid(data->tet, &centre);
            Mat44 target;
            target.m[3][0] = centre.x, target.m[3][1] = centre.y, target.m[3][2] = centre.z;
            body->MoveToKeyframe(target, dt);
        }
    }
}

// The body is made at the first request and kept in the edge's data, so later calls return the
// same one and UpdateBoundEdges can move it. Without data, a valid tet or a physics world the
// result is null, and nothing is stored.
MorvekPhysicsEntity_Base* DMMComp::GetEdgeGrabBody(DMMTetUserData* data)
{
    if (!data)
        return nullptr;
    if (data->grabBody)
        return data->grabBody;
    if (data->tet < 0 || uint32_t(data->tet) >= mTetCount || !mWorldTets)
        return nullptr;
    MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld();
    if (!world)
        return nullptr;
    Vec4 centre;
    GetTetCentroid(data->tet, &centre);
    centre.w = 1.0f;
    MorvekPhysics::SphereShapeDesc shape;
    shape.radius = kGrabBodyRadius;
    MorvekPhysicsEntity_Base* body = world->CreateSphereBody(false, shape, centre);
    if (auto* kitBody = dynamic_cast<MorvekPhysicsEntity_Havok*>(body)) {
        kitBody->MakeKeyframed();
        kitBody->SetCollisionFlags(0, true);
        kitBody->SetTypeFlags(0);
    }
    data->grabBody = body;
    return body;
}

// True means the marker was accepted, not that edges exist: those are cut when BuildTetBoundEdges
// runs. The manager's allocation name is changed for the call and put back afterwards.
bool DMMManager::AttachEdgeMarker(Ren* ren, const EdgeListDef* marker, const Vec4& a, const Vec4& b, const Vec4& c)
{
    DMMComp* comp = ren ? GetDMMComp(ren->renID) : nullptr;
    if (!comp || comp->IsProxyKind() || !marker)
        return false;
    const char* const saved = mAllocName;
    mAllocName = "DMM:Edge";
    comp->SetEdgeMarker(marker, a, b, c);
    mAllocName = saved;
    return true;
}

} // namespace Morvek
