-- The game's tweak values: named numbers that scripts read and the
-- developer can change while the game runs. The game runs this script once
-- its script modules are registered, then calls UpdateTweaksCount once.

tweaks.values = tweaks.values or {}
tweaks.count = 0

-- Counts the tweak values, so that the developer's views can list them.
function UpdateTweaksCount()
    local count = 0
    for _ in pairs(tweaks.values) do
        count = count + 1
    end
    tweaks.count = count
end
