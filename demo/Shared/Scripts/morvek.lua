-- The script side of the module "morvek": the functions the engine calls.

-- State that lives for one world; Reset empties it when the world unloads.
morvek.world = {}
morvek.time = 0

-- World unload: scripts forget the world, then the host collects garbage.
function morvek.Reset()
    morvek.world = {}
    morvek.time = 0
end

-- Once a frame, with the frame's time step in seconds.
function morvek.Update(step)
    morvek.time = morvek.time + step
end

-- The player was set up again from its last checkpoint.
function morvek.NotifyResetFromCheckpoint(player)
    morvek.world.checkpointPlayer = player
end
