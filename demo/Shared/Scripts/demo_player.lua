-- The demo's player: the four level formulas of the game, and, when the
-- run asks for it (QO_DEMO_ONLY=death), a lethal annex that shows the death,
-- the fade to black and the respawn at the player's start, and
-- (QO_DEMO_ONLY=strike) a blade strike at it, or (QO_DEMO_ONLY=bolt) a bolt.

-- Level n is left at 100 n^2 vazid points and pays one vazid sphere, a
-- talent sphere every second level and a combo sphere every third.
function game.CalcPointsForLevel(level)
    return 100 * level * level
end

function game.CalcVurorSphereRewardForLevel(level)
    return 1
end

function game.CalcTalentSphereRewardForLevel(level)
    if level % 2 == 0 then
        return 1
    end
    return 0
end

function game.CalcComboSphereRewardForLevel(level)
    if level % 3 == 0 then
        return 1
    end
    return 0
end

-- The player dies of lethal damage once it walks into the annex (beyond the
-- doorway, z above 0.5); back in the hall it may die there again.
if demo ~= nil and demo.only == "death" then
    morvek.EveryFrame(function()
        local player = ren.GetPlayer(0)
        if player == nil then
            return
        end
        local z = math.VectorGet(location.GetPosition(player), "z")
        if z > 0.5 and not morvek.world.playerStruck then
            morvek.world.playerStruck = true
            print("demo: the annex strikes the player down")
            -- Damage of the falling-death kind kills even a hero that
            -- cannot otherwise die.
            game.DoDamage(player, player, 100000, 20)
        elseif z < -0.5 then
            morvek.world.playerStruck = nil
        end
    end)
end

-- A run that names "strike" has the red figure strike the player at 2.5
-- seconds with a blockable blade strike of 15
-- (Plenk/Abilities/hostile.abilityGroup.xml, "Strike"). Unblocked it takes
-- 15 of the player's health; a player holding its block takes nothing.
if demo ~= nil and demo.only == "strike" then
    morvek.AtTime(2.5, function()
        print("demo: the figure strikes the player")
        game.ExecuteAbilityGroup("target", "Plenk/Abilities/hostile.abilityGroup.xml", "Strike", "Player")
    end)
end

-- A run that names "bolt" has the red figure shoot a blockable bolt of 20
-- at the player's chest at 2.5 seconds, a pulse that flies at 20 units a
-- second from just ahead of the figure toward the player's start
-- (Plenk/Abilities/hostile.abilityGroup.xml, "Bolt"). It strikes the
-- player's hit bodies and takes 20 of its health; a player holding its
-- block deflects it.
if demo ~= nil and demo.only == "bolt" then
    morvek.AtTime(2.5, function()
        print("demo: the figure shoots a bolt at the player")
        local from = {-4.4, 1.3, -1.15}
        local dx, dz = 1.2 + 4.4, -2.5 + 1.15
        local length = math.sqrt(dx * dx + dz * dz)
        projectile.Launch(projectile.Type.Pulse, from, {dx / length, 0, dz / length}, 20, 2,
                          ren.Find("target"), ren.GetPlayer(0), "Plenk/Abilities/hostile.abilityGroup.xml", "Bolt")
    end)
end
