-- The training room's world script, run as the world populates, before
-- its markers make their entities: what needs an entity waits for the first
-- frame.

-- The column beside the obelisk swings from the start, and the walker
-- sets off along the Nav Points through the doorway to the annex's middle;
-- a while after it has arrived it drops there, its body handed to the
-- behaviour kit, and a little later writhes on the floor.
morvek.AtFirstFrame(function()
    animation.StartBlock("column", "Swing")
    mobility.RequestPathToPosition("walker", {0, 0, 5.5}, 1.6)
end)

-- The figure in the annex is struck down at 6 seconds: its move set is told
-- it died, and its death reaction hands its body to the behaviour kit, which
-- lets it fall and lie limp. (A dead AI's corpse would be recycled at once
-- while its corpse times are unset, so the signal stands in for the kill.)
morvek.AtTime(6, function()
    animation.SetSignal("figure", "In_Dead", 1)
end)

morvek.AtTime(17, function()
    animation.StartBehavior("walker", "PlayDead_Plenk")
end)

morvek.AtTime(21, function()
    animation.StartBehavior("walker", "Writhe_Plenk")
end)

-- A bolt at 3 seconds: a pulse from above the slab's left edge, at the
-- struck crate's middle, flying right at 20 units a second; its hit knocks
-- the crate off the slab (Plenk/Abilities/bolt.ability.xml).
morvek.AtTime(3, function()
    projectile.Launch(projectile.Type.Pulse, {0.3, 0.45, -5.95}, {1, 0, 0}, 20, 2, nil, nil,
                      "Plenk/Abilities/bolt.ability.xml", "")
end)
