-- The training room's world script, run as the world populates, before
-- its markers make their entities: what needs an entity waits for the first
-- frame.

-- The column beside the obelisk swings from the start, and the walker
-- sets off along the Nav Points through the doorway to the annex's middle.
morvek.AtFirstFrame(function()
    animation.StartBlock("column", "Swing")
    mobility.RequestPathToPosition("walker", {0, 0, 5.5}, 1.6)
end)
