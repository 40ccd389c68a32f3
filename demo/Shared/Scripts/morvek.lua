-- The script side of the module "morvek": the functions the engine calls.

-- State that lives for one world; Reset empties it when the world unloads.
morvek.world = {}
morvek.time = 0

-- World unload: scripts forget the world, then the host collects garbage.
function morvek.Reset()
    morvek.world = {}
    morvek.time = 0
end

-- Once a frame, with the frame's time step in seconds. The starts a world's
-- script left for its first frame run once, in the order they were left.
function morvek.Update(step)
    morvek.time = morvek.time + step
    local starts = morvek.world.firstFrame
    if starts then
        morvek.world.firstFrame = nil
        for _, start in ipairs(starts) do
            start()
        end
    end
    local every = morvek.world.everyFrame
    if every then
        for _, run in ipairs(every) do
            run()
        end
    end
    local timed = morvek.world.timed
    if timed then
        local later = {}
        for _, entry in ipairs(timed) do
            if morvek.time >= entry.at then
                entry.run()
            else
                later[#later + 1] = entry
            end
        end
        morvek.world.timed = later
    end
end

-- A world's script, which runs before the world's entities exist, leaves
-- what needs them to the world's first frame.
function morvek.AtFirstFrame(start)
    local starts = morvek.world.firstFrame or {}
    starts[#starts + 1] = start
    morvek.world.firstFrame = starts
end

-- What runs in every frame of the world, in the order it was left.
function morvek.EveryFrame(run)
    local every = morvek.world.everyFrame or {}
    every[#every + 1] = run
    morvek.world.everyFrame = every
end

-- What should happen once the world has run for the seconds given, in the
-- frame that reaches them.
function morvek.AtTime(seconds, run)
    local timed = morvek.world.timed or {}
    timed[#timed + 1] = {at = seconds, run = run}
    morvek.world.timed = timed
end

-- The player was set up again from its last checkpoint.
function morvek.NotifyResetFromCheckpoint(player)
    morvek.world.checkpointPlayer = player
end

-- A message for the scripts of an entity (target), or for all of them
-- (target nil): each listener the world's scripts left hears it.
function morvek.SendMsg(message, target)
    local listeners = morvek.world.messageListeners
    if listeners then
        for _, listener in ipairs(listeners) do
            listener(message, target)
        end
    end
end

-- A message for every listener the world's scripts left (the world was
-- loaded, for one): each hears it with no target.
function morvek.BroadcastMsg(message)
    morvek.SendMsg(message, nil)
end
