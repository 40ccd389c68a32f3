-- The training room's world script, run as the world populates, before
-- its markers make their entities: what needs an entity waits for the first
-- frame.

-- The column beside the obelisk swings from the start.
morvek.AtFirstFrame(function()
    animation.StartBlock("column", "Swing")
end)
