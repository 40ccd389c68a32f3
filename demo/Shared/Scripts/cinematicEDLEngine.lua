-- The cinematic engine: plays a cinematic's edit-decision list. The engine
-- runs this file again before each cinematic it starts and then calls
-- edl.LaunchCine with the list's file name; the cinematic plays on from
-- morvek.Update, frame by frame, until its last block has ended, and then
-- the game is given back.

edl = edl or {}

-- A world's cinematics load with the world: their lists name nothing this
-- engine needs to load ahead.
function edl.CacheAssets(name)
end

-- The list's length (the end of its latest block) and its first camera
-- clip, with the start of the block that holds it.
local function Plan(index)
    local plan = {length = 0}
    for track = 0, edl.GetNumTracks(index) - 1 do
        for block = 0, edl.GetNumBlocks(index, track) - 1 do
            local b = edl.GetBlock(index, track, block)
            plan.length = math.max(plan.length, b.start + b.out - b["in"])
            if plan.camera == nil and edl.GetNumCameras(index, track, block) > 0 then
                plan.camera = edl.GetCamera(index, track, block, 0)
                plan.cameraStart = b.start + plan.camera.start
            end
        end
    end
    return plan
end

-- One frame of the cinematic playing: the camera where its clip puts it,
-- and at the end the game given back.
local function Play()
    local cine = morvek.world.cinematic
    if cine == nil then
        return
    end
    local t = morvek.time - cine.started
    if cine.plan.camera ~= nil and cine.plan.camera.animation ~= "" then
        edl.ClearMatrixStack()
        edl.SetMatrixFromCameraAnimation(cine.plan.camera.animation, t - cine.plan.cameraStart)
    end
    if t >= cine.plan.length then
        morvek.world.cinematic = nil
        edl.RestoreGameState()
    end
end

function edl.LaunchCine(file, options)
    if morvek.world.cinematic ~= nil then
        return
    end
    local index = edl.FindEdl(file)
    if index < 0 then
        return
    end
    edl.StoreGameState(index)
    morvek.world.cinematic = {started = morvek.time, plan = Plan(index)}
    Play()
    -- One frame function for the world, however many cinematics it plays.
    if not morvek.world.cinematicFrame then
        morvek.world.cinematicFrame = true
        morvek.EveryFrame(Play)
    end
end
