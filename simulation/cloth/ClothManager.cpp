/*
 * Steps the cloth components it owns and hands them to rendering, with one task list shared by
 * their pieces. Tasks started by Update may run until FinishFrame waits for them, so in between
 * nothing may free a piece without waiting first; the destroy methods do that themselves.
 * CreateComp makes an empty component and CreatePieces fills it. The perf-stats selection is kept
 * as an owner and an index and looked up anew each time, so it holds no pointer that could outlive
 * a piece.
 */
#include "simulation/cloth/ClothManager.h"

#include "simulation/cloth/ClothPiece.h"

#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"

namespace Morvek {

ClothManager* gpClothManager = nullptr;

ClothManager::ClothManager() : mCinematicMode(ClothCinematicSwitch())
{
    mTaskList = new jov::TaskList(kClothTaskListCapacity);
    // Without a running scheduler the list is run by Update itself.
    mListOnScheduler = jov::Scheduler::IsCreated();
    if (mListOnScheduler)
        mTaskList->Schedule();
}

ClothManager::~ClothManager()
{
    // The tasks work on the pieces, so they must end before the list goes and the pieces after it.
    mTaskList->WaitUntilDone();
    if (mListOnScheduler && jov::Scheduler::IsCreated())
        mTaskList->Unschedule();
    delete mTaskList;
    // Null from here on, which makes DestroyAllComps skip its wait on the deleted list.
    mTaskList = nullptr;
    DestroyAllComps();
    mComps.free(0);
}

void ClothManager::Submit(int stage)
{
    switch (stage) {
    case 0: FinishFrame(); break;
    case 1: PrepareRender(); break;
    case 2: Update(); break;
    default: break;
    }
}

// Every walk reads the list's size again after each call.
void ClothManager::FinishFrame()
{
    mTaskList->WaitUntilDone();
    const float step = FrameStep();
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->FinishFrame(step);
}

AssetCatalogItem* ClothManager::WireframeMaterial()
{
    if (mWireframeMaterial == nullptr)
        if (AssetCatalogItem* item = LoadMaterialOverrideCopy("ColorMultiply.material", "SPHcolor"))
            mWireframeMaterial = WireMaterial(item);
    return mWireframeMaterial;
}

void ClothManager::PrepareRender()
{
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->PrepareRender();
}

void ClothManager::Update()
{
    if (!mEnabled)
        return;
    // Relies on FinishFrame having waited for the last frame's tasks earlier in the same frame.
    mTaskList->Reset();
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->BeginFrame();
    for (size_t i = 0; i < mComps.size(); ++i)
        mSkippedTasks += mComps[i]->Step(*this);
    // Asked again each frame, since the scheduler may have gone after the constructor saw it.
    if (mListOnScheduler && jov::Scheduler::IsCreated())
        mTaskList->Kick();
    else
        mTaskList->ExecuteNow();
}

ClothComp* ClothManager::CreateComp(RenID owner)
{
    if (ClothComp* existing = mComps.find(owner))
        return existing;
    if (Ren* ren = RenGetRecord(owner))
        ren->flags2 |= kRenHasCloth;
    ClothComp* comp = new ClothComp(owner);
    mComps.insert(comp);
    return comp;
}

ClothComp* ClothManager::CreatePieces(RenID owner)
{
    ClothComp* comp = mComps.find(owner);
    if (comp && mEnabled)
        comp->CreatePieces();
    return comp;
}

void ClothManager::DestroyComp(RenID owner)
{
    ClothComp* comp = mComps.find(owner);
    if (!comp)
        return;
    mTaskList->WaitUntilDone();  // no task may touch a released piece
    // Must come before the erase: ClearPerfStats finds the piece through mComps to switch its flag
    // off.
    if (mPerfStatsRen == owner)
        ClearPerfStats();
    comp->DestroyPieces();
    mComps.erase(comp);
    delete comp;
}

void ClothManager::DestroyAllComps()
{
    if (mTaskList)
        mTaskList->WaitUntilDone();
    ClearPerfStats();
    for (ClothComp* comp : mComps) {
        comp->DestroyPieces();
        delete comp;
    }
    mComps.clear();
    // Writes through a reference, so the renderer's own switch goes off as well.
    mCinematicMode = false;
    mFinishingMoveMode = false;
}

namespace {

ClothPiece* ClothSelectedPiece(ClothComp* comp, int32_t index)
{
    // Index -1 stands for no selection and gives null, as does an index past the end.
    if (!comp || index < 0 || size_t(index) >= comp->mEntities.size())
        return nullptr;
    return comp->mEntities[size_t(index)]->mPiece;
}

} // namespace

void ClothManager::SelectPerfStats(RenID owner, int32_t index)
{
    ClearPerfStats();
    mPerfStatsRen = owner;
    mPerfStatsIndex = index;
    // The selection is stored even when no such piece exists; only the flag is then left unset.
    if (ClothPiece* piece = ClothSelectedPiece(mComps.find(owner), index))
        piece->mDraw.mPerfStatsOn = 1;
}

void ClothManager::ClearPerfStats()
{
    if (mPerfStatsRen != 0)
        if (ClothPiece* piece = ClothSelectedPiece(mComps.find(mPerfStatsRen), mPerfStatsIndex))
            piece->mDraw.mPerfStatsOn = 0;
    mPerfStatsRen = 0;
    mPerfStatsIndex = -1;
}

} // namespace Morvek
