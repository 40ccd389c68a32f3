-- The training room's world script, run as the world populates, before
-- its markers make their entities: what needs an entity waits for the first
-- frame.

-- The player's level formulas, and the annex that strikes it down when the
-- run asks for its death.
exec("demo_player")

-- The view's jolt at 3 seconds.
exec("demo_camera")

-- The room's sides. Every faction starts as the player's enemy and neutral
-- to the others: the soldiers are made the player's allies and the enemies
-- of the raiders and of the annex's target dummy, while the red figure, the
-- hall's training figure, stays the player's mark alone.
for _, side in ipairs({"Soldiers", "Raiders", "TrainingDummy", "TrainingFigure"}) do
    social.AddFaction(side)
end
social.SetFactionState("Soldiers", "Player", "Allies")
social.SetFactionState("Soldiers", "Raiders", "Enemies")
social.SetFactionState("Soldiers", "TrainingDummy", "Enemies")

-- The room's first checkpoint, where the player starts, is reached two
-- seconds in: it saves, and the HUD's storage dialogue writes the save file.
morvek.AtTime(2, function()
    game.SetLastCheckpoint("hall_checkpoint")
end)

-- The room's objective, which the pause menu shows; and the world the
-- engine says it has loaded.
morvek.AtFirstFrame(function()
    ui.SetupPrimaryObj("OBJ_TRAINING")
    print("loaded world " .. morvek.GetLoadedWorld())
end)

-- A game played from the main menu ends the room once its objective is
-- done: the annex's fight won (the champion's fall, below, sets annexWon).
-- The end-of-level screen comes up over the held room and the player is
-- paid 150 vazid points: a new game's first level, whose sphere the pause
-- menu's upgrades spend. Once play goes on, the objectives page names the
-- objective as met. (The main menu's new game and loaded games set
-- frontEndGame in this script state.)
local annexWon = false
do
    local doneAt, marked = nil, false
    morvek.EveryFrame(function()
        if not frontEndGame then return end
        if doneAt ~= nil then
            -- The screen holds the room's time and takes the objective with
            -- it; once play has gone on, the met one stands in its place.
            if not marked and morvek.time > doneAt + 0.2 then
                marked = true
                ui.SetupPrimaryObj("OBJ_TRAINING_MET")
            end
            return
        end
        if annexWon then
            doneAt = morvek.time
            print("objective done: the annex is won")
            game.RewardVurorPoints(ren.Find("Player"), 150, "training", ren.Find("Player"))
            ui.LoadScreen("LevelComplete")
        end
    end)
end

-- The column beside the obelisk swings from the start. The walker, a
-- soldier, goes for the target dummy in the annex once the order below has
-- taken it to the hall's far left corner and back; a while
-- after it has struck it, it drops there, its body handed to the behaviour
-- kit, and a little later writhes on the floor. A wind along +x blows the
-- column's banner off its axis.
morvek.AtFirstFrame(function()
    animation.StartBlock("column", "Swing")
    cloth.SetWind("column", 4, 0, 0)
end)

-- At the first frame the soldier is ordered to the hall's far left corner;
-- its "arrived" comes through the scripts' message sender, and the listener
-- gives it back its own brain, which takes it through the doorway to the
-- dummy.
morvek.AtFirstFrame(function()
    ai.MakeMoveTo("walker", math.Vector(-4.5, 0, -8.5), false)
end)
do
    local listeners = morvek.world.messageListeners or {}
    listeners[#listeners + 1] = function(message)
        if message.name == "arrived" then
            print("soldier arrived")
            ai.RestoreAI("walker")
        end
    end
    morvek.world.messageListeners = listeners
end

-- The figure in the annex is struck down at 6 seconds: a pulse from the
-- annex's back flies at its chest and strikes its hit bodies; the hit's
-- damage kills it (Plenk/Abilities/figure_bolt.ability.xml), and its death
-- reaction hands its body to the behaviour kit, which lets it fall and lie
-- limp.
morvek.AtTime(6, function()
    projectile.Launch(projectile.Type.Pulse, {-2, 1.2, 8.5}, {0, 0, -1}, 20, 2, nil, nil,
                      "Plenk/Abilities/figure_bolt.ability.xml", "")
end)

-- A run that names "testbehavior" drops the walker through the test
-- behaviours instead: the script reads its body type's macro-behaviour file
-- as the program's test behaviours and starts the file's first one
-- ("PlayDead_Plenk") on it by its index.
morvek.AtTime(19, function()
    if demo ~= nil and demo.only == "testbehavior" then
        animation.ReloadTestBehaviors("Plenk/Assets/Vurizize/MaleAverage_Macros.xml")
        animation.StartTestBehavior("walker", 0)
    else
        animation.StartBehavior("walker", "PlayDead_Plenk")
    end
end)

morvek.AtTime(23, function()
    animation.StartBehavior("walker", "Writhe_Plenk")
end)

-- A bolt at 3 seconds: a pulse from above the slab's left edge, at the
-- struck crate's middle, flying right at 20 units a second; its hit knocks
-- the crate off the slab (Plenk/Abilities/bolt.ability.xml). A run that
-- names "grenade" leaves the crate on the slab for the grenade, and one that
-- names "spline" for the crate the spline carries.
morvek.AtTime(3, function()
    if demo ~= nil and (demo.only == "grenade" or demo.only == "spline") then
        return
    end
    projectile.Launch(projectile.Type.Pulse, {0.3, 0.45, -5.95}, {1, 0, 0}, 20, 2, nil, nil,
                      "Plenk/Abilities/bolt.ability.xml", "")
end)

-- The player's grip: at 4 seconds it lifts the crate off the slab ahead of
-- it and holds it up, and at 6 seconds throws it at the mark on the hall's
-- back wall, away from the player's walk. Its move set holds its gripping
-- state from just before the lift to the throw, as a grip key held down
-- would. A world without a player lifts nothing (no "Player" answers the
-- calls). A run that names "grip" leaves the crate on the slab for the
-- player's own grip, and one that names "spline" for its spline; one that
-- names "finisher", "vazidlock" or "glaivelock" grips nothing, the player's
-- hands left to the finish or the lock, nor do ones that name "bolter" or
-- "gripper", whose bolts and throws the player meets with its own hands free,
-- or "counter", whose raider the player fights in the hall (that run leaves
-- out the figure's grip below too).
local gripGroup = "Plenk/Abilities/demo_grip.abilityGroup.xml"
local scriptGrips = demo == nil or (demo.only ~= "grip" and demo.only ~= "spline" and demo.only ~= "throwcrate" and
                                     demo.only ~= "finisher" and demo.only ~= "vazidlock" and demo.only ~= "bolter" and
                                     demo.only ~= "gripper" and demo.only ~= "glaivelock" and demo.only ~= "gripescape" and
                                     demo.only ~= "counter")

-- The script's grips are a show of the hall: one whose time comes while the
-- player has gone through the doorway into the annex's fight (z above 0.5)
-- is left out, so that the script never takes the player's hands there.
local function PlayerInTheHall()
    local player = ren.GetPlayer(0)
    return player == nil or math.VectorGet(location.GetPosition(player), "z") <= 0.5
end

local function ScriptGrip(from, lift, throw)
    local gripping = false
    morvek.AtTime(from, function()
        gripping = PlayerInTheHall()
        if gripping then
            animation.SetSignal("Player", "In_GripAtkHolding", 1)
        end
    end)
    morvek.AtTime(lift.at, function()
        if gripping then
            lift.run()
        end
    end)
    morvek.AtTime(throw.at, function()
        if gripping then
            throw.run()
            animation.SetSignal("Player", "In_GripAtkHolding", 0)
        end
    end)
end

local function GripTheCrateAndThrowItAt(target)
    ScriptGrip(3.5, {at = 4, run = function() game.ExecuteAbilityGroup("Player", gripGroup, "Lift", "crate") end},
               {at = 6, run = function() game.ExecuteAbilityGroup("Player", gripGroup, "Throw", target) end})
end

-- A run that names "throwcrate" has the grip lift the crate off the slab at
-- 4 seconds as above, but at 6 seconds throw it at the gripped figure
-- instead of the back wall: the crate flies at the figure from its front,
-- and the figure side-steps out of its way.
if demo ~= nil and demo.only == "throwcrate" then
    GripTheCrateAndThrowItAt("gripped_figure")
end

if scriptGrips then
    GripTheCrateAndThrowItAt("grip_throw_mark")
end

-- The player's grip catches the gripped figure at 12 seconds and lifts it,
-- flailing, above the floor; the grip holds it up until 15 seconds and
-- throws it at the mark on the hall's left wall, toward which it flies and
-- by which it drops ("LiftFigure", "ThrowFigure" of the same group). The
-- gripping state is held from just before the lift to the throw. Both
-- grips play only for a player still in the hall when they begin.
if demo == nil or demo.only ~= "counter" then
    ScriptGrip(11.5, {at = 12, run = function() game.ExecuteAbilityGroup("Player", gripGroup, "LiftFigure", "gripped_figure") end},
               {at = 15, run = function() game.ExecuteAbilityGroup("Player", gripGroup, "ThrowFigure", "figure_throw_mark") end})
end

-- The script-module actions play in turn; a run started with the setting
-- QO_DEMO_ONLY (demo.only) plays only the one it names. The death run hides
-- the prop too, so that the level's reload after the death shows the
-- scripted state played again from the start.
local function Plays(action)
    return demo == nil or demo.only == nil or demo.only == action or (demo.only == "death" and action == "hide")
end

-- The prop beside the doorway is found by its name and hidden once the
-- world has run for a second ("hide").
if Plays("hide") then
    morvek.AtTime(1, function()
        ren.MakeInvisible(ren.Find("doorway_prop"), true)
    end)
end

-- A second in, a chime sounds once by the doorway: a one-shot cue played
-- at a point of the world rather than on an entity ("chime").
if Plays("chime") then
    morvek.AtTime(1, function()
        audio.Play(math.Vector(0, 2, 0), "Shared/Sounds/doorway_chime.cue.xml")
    end)
end

-- A run that names "dim" dims the ceiling light to a quarter of its
-- strength once the world has run for a second: the floor below it
-- darkens. Only such a run dims: the others keep the crates and the obelisk
-- lit as they are.
if demo ~= nil and demo.only == "dim" then
    morvek.AtTime(1, function()
        local lamp = ren.Find("ceiling_light")
        light.SetIntensity(lamp, light.GetIntensity(lamp) * 0.25)
    end)
end

-- A run that names "tint" turns the floor slab right of the obelisk brick
-- red at a second and a half: a colour of its own instance, its shared
-- material left as it is.
if demo ~= nil and demo.only == "tint" then
    morvek.AtTime(1.5, function()
        display.SetMaterialPropertyVector("slab", "slab", "gTint", math.Vector(0.75, 0.22, 0.16, 1), 0)
    end)
end

-- The falling crate has rested on the slab for a second at 2 seconds, when
-- a run that names "push" shoves it along the slab toward the struck crate's
-- side with an impulse through "physics": 1.5 units a second for whatever it
-- weighs, so friction stops it well before the slab's edge. Only such a run
-- pushes: the others keep the crate where it rests for the bolt and the grip.
if demo ~= nil and demo.only == "push" then
    morvek.AtTime(2, function()
        local crate = ren.Find("crate")
        physics.ApplyImpulse(crate, math.Vector(1, 0, 0), 1.5 * physics.GetMass(crate))
    end)
end

-- A run that names "lift" makes the crate resting on the slab a lift at 2
-- seconds: through "physics" its body is made keyframed and given a speed of
-- half a unit a second upward, which carries it up off the slab with nothing
-- under it; at 3 seconds its speed goes to nothing and it hangs where it has
-- risen to, half a unit above its rest, until the grip takes it at 4.
if demo ~= nil and demo.only == "lift" then
    morvek.AtTime(2, function()
        local body = physics.GetPhysicsEntityHandle(ren.Find("crate"))
        physics.MakeKeyframedPhysicsEntity(body)
        physics.SetLinearVelocityPhysicsEntity(body, math.Vector(0, 0.5, 0))
    end)
    morvek.AtTime(3, function()
        physics.SetLinearVelocityPhysicsEntity(physics.GetPhysicsEntityHandle(ren.Find("crate")), math.Vector(0, 0, 0))
    end)
end

-- A run that names "spline" drives the crate resting on the slab along its
-- path (the spline "crate_path") from 2 seconds: "sanim" gives it a location
-- controller on the path, which makes its body keyframed, and plays the
-- path once, a knot a second, the body driven toward each frame's point of
-- the path. On the way it sweeps the struck crate off the slab to the right,
-- and it ends hanging past the slab's right edge at 6 seconds.
if demo ~= nil and demo.only == "spline" then
    morvek.AtTime(2, function()
        local crate = ren.Find("crate")
        sanim.CreateLocationController(crate, ren.Find("crate_path"), 0)
        sanim.Play(crate, 0)
    end)
end

-- A run that names "shock" has the obelisk shock the crate resting on the
-- slab at 2.5 seconds (Plenk/Abilities/demo_lightning.abilityGroup.xml): for
-- three seconds the room's lightning crackles over the crate in ten arcs
-- across its box, and then stops. At 7 seconds the obelisk strikes the
-- crate with its lightning bolt, an arc from the obelisk to the crate for
-- two seconds.
if demo ~= nil and demo.only == "shock" then
    morvek.AtTime(2.5, function()
        game.ExecuteAbilityGroup("obelisk", "Plenk/Abilities/demo_lightning.abilityGroup.xml", "Shock", "crate")
    end)
    morvek.AtTime(7, function()
        game.ExecuteAbilityGroup("obelisk", "Plenk/Abilities/demo_lightning.abilityGroup.xml", "Arc", "crate")
    end)
end

-- A run that names "alpha" fades the obelisk to a quarter of its opacity
-- at a second: its model's items draw with that alpha from then on.
if demo ~= nil and demo.only == "alpha" then
    morvek.AtTime(1, function()
        game.SetRenAlphaValue(ren.Find("obelisk"), 0.25)
    end)
end

-- A run that names "levelup" awards the player 150 vazid points at a
-- second: past the 100 its first level is left at, it reaches level 2, and
-- its level-up effect (Shared/Effects/levelup.vfx, the player's
-- "Orsek_Levelup_VFX") bursts from where it stands.
if demo ~= nil and demo.only == "levelup" then
    morvek.AtTime(1, function()
        game.RewardVurorPoints(ren.Find("Player"), 150, "demo", ren.Find("Player"))
    end)
end

-- A run that names "fade" fades the screen out to black over a second at 2
-- seconds and, once the hall has stood dark for half a second, back in over
-- a second. Only such a run fades: the others keep every frame in view.
if demo ~= nil and demo.only == "fade" then
    morvek.AtTime(2, function()
        vfx.FadeOut(1, math.Vector(0, 0, 0))
    end)
    morvek.AtTime(3.5, function()
        vfx.FadeIn(1, math.Vector(0, 0, 0))
    end)
end

-- A run that names "grenade" throws a grenade at 8 seconds
-- (Plenk/Abilities/demo_grenade.ability.xml): from the air in front of the
-- hall's back wall, right of the pillar, it arcs over the floor behind the
-- slab and comes down beside the two crates resting there, behind them and
-- to their right. Its first touch lights its fuse; a second and a half
-- later it goes off and its blast throws both crates forward and to the
-- left, off the slab toward the doorway. Half a second before the throw the
-- obelisk executes the grenade's thrower, whose loading readies the
-- grenade's model.
if demo ~= nil and demo.only == "grenade" then
    morvek.AtTime(7.5, function()
        game.ExecuteAbility("obelisk", "Plenk/Abilities/demo_grenade_thrower.ability.xml")
    end)
    morvek.AtTime(8, function()
        projectile.Launch(projectile.Type.Grenade, {-0.8, 1.7, -8.8}, {2.7, -1.6, 1.5}, 1, 6, nil, nil,
                          "Plenk/Abilities/demo_grenade.ability.xml", "")
    end)
end

-- The breakable pillar in the hall holds up the crate dropped onto it and
-- breaks two seconds in: "dmm" activates it at the first frame (its
-- streaming leaves it to scripts), so that its outer tets stand in the
-- physics world before the crate comes down on them, and a sphere impact at
-- its middle thaws it and drives its tetrahedra apart, cracking it across;
-- its top falls away from the base its anchors hold, and the crate with it
-- ("break": a run that names another action leaves the pillar standing).
morvek.AtFirstFrame(function()
    dmm.Activate(ren.Find("pillar"))
end)
if Plays("break") then
    morvek.AtTime(2.2, function()
        dmm.ApplyRadialVuror(30, math.Vector(-1.55, 0.9, -9), 0.8)
    end)
end

-- A run that names "scorch" sets off a faint scorch blast at 2 seconds just
-- in front of the struck crate's face toward the camera: the blast's hit on
-- the crate's wood leaves the blue scorch decal projected onto the crate
-- (CollisionMatrix_Decal.decalmatrix.xml), which holds for six seconds and
-- fades out over the next two.
if demo ~= nil and demo.only == "scorch" then
    morvek.AtTime(2, function()
        physics.SimulateExplosion(math.Vector(1.45, 0.55, -5.45), 0.001, 0.3, "Scorch")
    end)
end

-- A run that names "hitpart" stands the raider from the annex's west in the
-- hall at 1.6 seconds, three units ahead of the player on the way to the
-- red figure, and orders it to stay there: a glaive thrown at the red
-- figure sweeps through it on the way, and the body part the blade meets
-- raises the reaction its actor's hit-reaction table names for that part.
-- The raider comes in after the player has locked on to the red figure, so
-- the figure stays the glaive's target (a raider in the way from the start
-- is the player's target and takes the glaive's own hit). The soldier's
-- blows land on a raider standing there from 0.3 seconds after it arrives
-- and every 0.8 seconds, so they fall clear of the sweep.
if demo ~= nil and demo.only == "hitpart" then
    morvek.AtTime(1.6, function()
        location.Teleport("raider_west", math.Vector(-1.65, 0, -3.43))
        ai.MakeMoveTo("raider_west", math.Vector(-1.65, 0, -3.43), false)
    end)
end

-- The hall's power-ups: four boxes in a row along the hall's right wall,
-- behind the player's start (Plenk/Actors/powerup_*.actor.xml), which the
-- player collects by walking into them. From the doorway's side: the damage
-- power-up (orange), invincibility (gold), infinite energy (blue) and the
-- heal (green). They come into the room the first time the player walks
-- within 1.5 of the wall's side of the start (x beyond 3.5): made then,
-- their models draw from the world's generator only in a run that goes
-- there, and every other run's draws stay what they were.
local powerUps = {{"damage", -4.75}, {"invincible", -6.1}, {"energy", -7.45}, {"heal", -8.8}}
local powerUpsPlaced = false
local function PlacePowerUps()
    if powerUpsPlaced then return end
    powerUpsPlaced = true
    for _, p in ipairs(powerUps) do
        local box = ai.CinematicSingleSpawn("Plenk/Actors/powerup_" .. p[1] .. ".actor.xml", "pickup_" .. p[1])
        location.SetPosition(box, math.Vector(4.6, 0.25, p[2]))
    end
end
morvek.EveryFrame(function()
    if powerUpsPlaced then return end
    local player = ren.GetPlayer(0)
    if player ~= nil and math.VectorGet(location.GetPosition(player), "x") > 3.5 then
        PlacePowerUps()
    end
end)

-- A run that names one of them ("powerup_damage", "powerup_invincible",
-- "powerup_energy" or "powerup_heal") brings them in at a second and moves
-- that one's box onto the player, which collects it there; the others stay
-- by the wall. The invincibility run has the red figure strike the player
-- for 20 at 2 seconds, inside the power-up's 20; the heal run has it strike
-- the player for 40 at half a second, before the box comes.
if demo ~= nil and demo.only ~= nil and string.sub(demo.only, 1, 8) == "powerup_" then
    local box = "pickup_" .. string.sub(demo.only, 9)
    morvek.AtTime(1, function()
        PlacePowerUps()
        location.SetPosition(box, location.GetPosition("Player"))
    end)
    if demo.only == "powerup_invincible" then
        morvek.AtTime(2, function()
            game.DoDamage("Player", "target", 20)
        end)
    end
    if demo.only == "powerup_heal" then
        morvek.AtTime(0.5, function()
            game.DoDamage("Player", "target", 40)
        end)
    end
end

-- A run that names "finisher" weakens the red figure to 15 of its 100
-- health at a second (a fifth or less can be finished): a player who comes
-- up in front of it dazes it, and the blade then finishes it.
if demo ~= nil and demo.only == "finisher" then
    morvek.AtTime(1, function()
        game.DoDamage("target", "Player", 85)
    end)
end

-- A run that names "steps" has the hall's steps climbed: at a second the
-- player is stood in the hall's far left corner, and a little later the
-- raider from the annex's west is stood in the hall and sent to the steps'
-- landing, which it reaches by their three steps (the nav points
-- "hall_steps_foot" and "hall_steps_landing"); at six and a half seconds it
-- is stood back at its start and told to stay, and the player stands at
-- the steps' foot facing them (the transform of "steps_foot"), so that W
-- walks it up.
if demo ~= nil and demo.only == "steps" then
    morvek.AtTime(1, function()
        location.Teleport(ren.GetPlayer(0), math.Vector(-4.5, 0.01, -8.5))
    end)
    morvek.AtTime(1.6, function()
        location.Teleport("raider_west", math.Vector(2.6, 0.01, -8.5))
        ai.MakeMoveTo("raider_west", math.Vector(5.6, 0.75, -9.4), false)
    end)
    morvek.AtTime(6.5, function()
        location.Teleport("raider_west", math.Vector(-3, 0.01, 7))
        ai.MakeMoveTo("raider_west", math.Vector(-3, 0, 7), false)
        location.TeleportTransform(ren.GetPlayer(0), "steps_foot")
    end)
end

-- A run that names "vazidlock" has the red figure hold its lightning out at
-- the player from 2 seconds for about two and a half ("LockCast" of its
-- chore "VurorLock"), its vazid-lock window open: a bolt the player casts
-- at it meanwhile (Q) locks the two.
if demo ~= nil and demo.only == "vazidlock" then
    morvek.AtTime(2, function()
        animation.StartBlock("target", "VurorLock", "LockCast")
    end)
end

-- A run that names "glaivelock" has the red figure hold its blade up from a
-- second on ("In_GlaiveAttack", its "GlaiveReady"): the player's first
-- strike at it, faced and within reach, locks the two blades. It stays of
-- its own side, the player's foe alone: made a raider, the soldier back from
-- the hall's corner would take it for its own foe and strike it from its
-- reach (2 health every 0.8 s) while it stands after the lock.
if demo ~= nil and demo.only == "glaivelock" then
    morvek.AtFirstFrame(function()
        social.SetSocialFlags(ren.Find("target"), 4)
    end)
    morvek.AtTime(1, function()
        animation.SetSignal("target", "In_GlaiveAttack", 1)
    end)
end

-- A run that names "gripescape" brings the grappler into the hall
-- (Plenk/Actors/grappler.actor.xml), three units ahead of the player's
-- start, and has it lift the player at a second and a half; held, the
-- player can mash its way free (the grappler's escape, Space). One still
-- held at 7 seconds is let fall where it hangs.
if demo ~= nil and demo.only == "gripescape" then
    morvek.AtTime(1, function()
        local grappler = ai.CinematicSingleSpawn("Plenk/Actors/grappler.actor.xml", "grappler")
        location.SetPosition(grappler, math.Vector(-0.8, 0, -3.6))
    end)
    morvek.AtTime(1.5, function()
        game.ExecuteAbilityGroup("grappler", gripGroup, "LiftFigure", "Player")
    end)
    morvek.AtTime(7, function()
        game.ExecuteAbilityGroup("grappler", "Plenk/Abilities/player_grip.abilityGroup.xml", "Drop", "Player")
    end)
end

-- The HUD's duel meter shows the fill of the player's mashed bar while one
-- runs (a vazid lock's), a full glaive lock's balance while one runs, the
-- fill of its rocked bar while the obelisk's charge runs (below), and
-- nothing otherwise.
do
    local shown = nil
    morvek.EveryFrame(function()
        local player = ren.GetPlayer(0)
        if player == nil then return end
        local state, fill = game.GetButtonMashTestState(player)
        local lockState, balance = game.GetGlaiveLockState(player)
        local rockState, rocked = game.GetStickRockTestState(player)
        local value = (state == 0) and fill or ((lockState == 0) and balance or ((rockState == 0) and rocked or -1))
        if value ~= shown then
            shown = value
            ui.SetFloat("PlayerContract1", "duelMeter", value)
        end
    end)
end

-- The obelisk's charge (in a run that names no action, or "obelisk"): a
-- player who stands at the obelisk's foot, within 1.25 of its middle, for a
-- second wakes it, and the script starts the player's stick rock on it: the
-- left stick rocked from side to side (the keyboard's A and D in turn) fills
-- a bar, which drains while the rocking stops. The mini game's controls
-- are pushed over the player's own meanwhile, so the keys rock the bar and
-- walk nothing; the HUD shows the game's widget ("ROCK A D") over its bar
-- in the duel meter. A full bar wins ("win": the obelisk is charged, the
-- ceiling light above it brightens by half and a chime sounds from it, and
-- it never wakes again); an empty one, or the ten seconds run out, loses
-- ("lose": the charge fades, and the player who steps away and comes back
-- wakes it again). The widget shows the result for a second, then goes.
if Plays("obelisk") then
    local obeliskX, obeliskZ = 0, -4.5
    local since, armed, running, charged, hideAt = nil, true, false, false, nil
    morvek.EveryFrame(function()
        local player = ren.GetPlayer(0)
        if player == nil then return end
        if hideAt ~= nil and morvek.time >= hideAt then
            hideAt = nil
            ui.MiniGameStickRockUIActivate(false)
        end
        if running then
            -- A player struck down meanwhile loses it: its keys go back to
            -- the player's own as it falls.
            if (game.GetHealth(player) or 0) <= 0 then
                game.EndStickRockTest(player)
            end
            local state = game.GetStickRockTestState(player)
            if state ~= 0 then
                running = false
                hideAt = morvek.time + 1
                game.PopMiniGameInput(player)
                if state == 2 then
                    charged = true
                    print("obelisk: charged")
                    local lamp = ren.Find("ceiling_light")
                    light.SetIntensity(lamp, light.GetIntensity(lamp) * 1.5)
                    audio.Play(math.Vector(obeliskX, 1.5, obeliskZ), "Shared/Sounds/doorway_chime.cue.xml")
                else
                    print("obelisk: the charge fades")
                end
            end
            return
        end
        if charged then return end
        local at = location.GetPosition(player)
        local dx, dz = math.VectorGet(at, "x") - obeliskX, math.VectorGet(at, "z") - obeliskZ
        if dx * dx + dz * dz >= 1.25 * 1.25 then
            since, armed = nil, true
            return
        end
        since = since or morvek.time
        if armed and morvek.time - since >= 1 then
            armed, running = false, true
            print("obelisk: it wakes, rock A and D")
            game.PushMiniGameInput(player, true)
            game.StartStickRockTest(player, 1, 0, 10, 0.3, 0.7, 0.3, 0.1, 0.1, 1, true, true)
        end
    end)
end

-- The annex is an encounter in waves (in a run that names no action, or
-- "encounter"): the two raiders at its back first; five seconds after a
-- wave has fallen the next one's spawners at the back bring it in, each
-- newcomer in combat and told of the player: two countering raiders
-- (Plenk/Actors/raider_counter.actor.xml), two more with a
-- bolter (Plenk/Actors/bolter.actor.xml), a gripper
-- (Plenk/Actors/gripper.actor.xml, which throws what it finds loose), and
-- last the raiders' champion, a boss, whom the boss camera frames with the
-- player. The champion's fall ends the encounter and gives the view back.
-- A run that names another action keeps the annex to its two raiders.
if Plays("encounter") then
    local waves = {
        {names = {"raider_west", "raider_east"}},
        {names = {"raider_wave_west", "raider_wave_east"}, spawners = {"wave_spawner_west", "wave_spawner_east"},
         says = "encounter: the second wave comes in"},
        {names = {"raider_wave3_west", "raider_wave3_east", "bolter_wave3"},
         spawners = {"wave3_spawner_west", "wave3_spawner_east", "wave3_spawner_bolter"},
         says = "encounter: the third wave comes in"},
        {names = {"gripper_wave4"}, spawners = {"wave4_spawner_gripper"}, says = "encounter: the fourth wave comes in"},
        {names = {"champion"}, spawners = {"champion_spawner"}, says = "encounter: the champion comes in", boss = true},
    }
    local current, due, told = 1, nil, {}
    local function Present(name)
        return (ren.Find(name) or 0) ~= 0
    end
    local function Fallen(wave)
        for _, name in ipairs(wave.names) do
            if not Present(name) or (game.GetHealth(ren.Find(name)) or 0) > 0 then
                return false
            end
        end
        return true
    end
    local function BringIn(wave)
        print(wave.says)
        for _, spawner in ipairs(wave.spawners) do
            ai.EnableSpawner(ren.Find(spawner))
        end
    end
    morvek.EveryFrame(function()
        local wave = waves[current]
        if wave == nil then
            return
        end
        -- The raiders see no farther than 5, and the player may stand
        -- anywhere in the annex: each newcomer is told of it as it comes in.
        for _, name in ipairs(wave.names) do
            if current > 1 and not told[name] and Present(name) and ren.GetPlayer(0) ~= nil then
                told[name] = true
                ai.Agitate(ren.Find(name), ren.GetPlayer(0))
                if wave.boss then
                    -- The boss camera's eye stands at this offset from the
                    -- middle of the two, along the world's axes: 4 toward
                    -- the doorway and 2.2 up keep it inside the annex (4
                    -- high) while the fight is 4 or more in from the
                    -- doorway; 7 put it behind the doorway's wall.
                    camera.SetRenAsBossCamTarget(name, true)
                    camera.SetUpBossAxisCamera(1.5, 2.2, -4, 0.5)
                    camera.SetMaxFov(60)
                end
            end
        end
        if due ~= nil then
            if morvek.time >= due then
                due = nil
                current = current + 1
                BringIn(waves[current])
            end
        elseif Fallen(wave) then
            if waves[current + 1] ~= nil then
                due = morvek.time + 5
            else
                current = current + 1
                print("encounter: the champion has fallen, the annex is won")
                annexWon = true
                camera.SetRenAsBossCamTarget("champion", false)
                camera.ResetToPlayer(ren.GetPlayer(0), 1)
            end
        end
    end)
end

-- A run that names "bolter" brings in the bolter (the spawner 3 into the
-- annex, Plenk/Actors/bolter.actor.xml) at half a second and tells it of
-- the player: from there it sees the player's start through the doorway
-- and shoots its bolts at it. One that names "gripper" brings in the
-- gripper (the spawner at the annex's right, Plenk/Actors/gripper.actor.xml)
-- the same way and stands the hall's loose crate by the annex's right wall
-- before it: it grips the crate and throws it at the player. (A loose
-- object is a target too, of the player's aim among others, so the room
-- keeps no second one of its own.) One that names "counter" brings in the
-- countering raider (the spawner 2 into the annex, "raider_counter",
-- Plenk/Actors/raider_counter.actor.xml) the same way: it walks up to the
-- player, and a strike of the player's that meets its guard is blocked and
-- answered with its own blow.
local arrivals = {bolter = "bolter", gripper = "gripper", counter = "raider_counter"}
for _, kind in ipairs({"bolter", "gripper", "counter"}) do
    if demo ~= nil and demo.only == kind then
        morvek.AtTime(0.5, function()
            print("demo: the " .. kind .. " comes in")
            ai.EnableSpawner(ren.Find(kind .. "_spawner"))
            if kind == "gripper" then
                location.Teleport("crate_loose", math.Vector(3.3, 0.25, 6.5))
            end
        end)
        local told = false
        morvek.EveryFrame(function()
            local enemy = ren.Find(arrivals[kind]) or 0
            if not told and enemy ~= 0 and ren.GetPlayer(0) ~= nil then
                told = true
                ai.Agitate(enemy, ren.GetPlayer(0))
            end
        end)
    end
end

-- A run that names "stand_" and an enemy kind ("stand_raider_wave",
-- "stand_bolter", "stand_gripper" or "stand_champion") has that kind's
-- spawner bring one in at half a second and stands it in the hall beside
-- the red figure, on the side the player comes from, with its brain off
-- (its move set still answers blows): a player who walks up to the figure
-- and strikes it reaches the kind too, and how it answers a blow (its
-- reaction, its cry) and its death are seen and heard on their own. It is
-- moved into the hall's sectors with the player, which the blade's reach
-- and the player's targeting look through. "stand_ahead" and "stand_aside"
-- stand a wave raider one and a half units from the player's start instead,
-- straight ahead and 30 degrees to its left, with the red figure still the
-- player's target beyond it: a strike from the start turns to the raider
-- and cuts it.
local standing = {stand_raider_wave = {"wave3_spawner_west", "raider_wave3_west"}, stand_bolter = {"bolter_spawner", "bolter"},
                  stand_gripper = {"gripper_spawner", "gripper"}, stand_champion = {"champion_spawner", "champion"},
                  stand_ahead = {"wave3_spawner_west", "raider_wave3_west", 0.61, -3.11, "ahead of the player"},
                  stand_aside = {"wave3_spawner_west", "raider_wave3_west", 0.57, -2.33, "ahead of the player on its left"}}
if demo ~= nil and standing[demo.only] ~= nil then
    local spawner, name = standing[demo.only][1], standing[demo.only][2]
    morvek.AtTime(0.5, function()
        ai.EnableSpawner(ren.Find(spawner))
    end)
    local placed = false
    morvek.EveryFrame(function()
        local enemy = ren.Find(name) or 0
        if not placed and enemy ~= 0 then
            placed = true
            location.Teleport(enemy, math.Vector(standing[demo.only][3] or -4.9, 0, standing[demo.only][4] or -4.2))
            location.MoveToSameSectorAs(enemy, ren.GetPlayer(0))
            ai.DisableBrainExceptMoveSet(enemy)
            print("demo: the " .. name .. " stands " .. (standing[demo.only][5] or "beside the red figure"))
        end
    end)
end

-- A run that names "float" brings in a second soldier at half a second, the
-- floating soldier (Plenk/Actors/floater.actor.xml), whose float
-- (Plenk/Abilities/soldier_float.ability.xml) lifts a loose object it sees
-- and throws it at its target. The world's visual script stands it at the
-- Nav Point hall_w a tenth of a second later, where the walker starts; the
-- walker is stood aside by the hall's right wall with its brain off,
-- leaving the hall's loose crate to the float. The soldiers take the red
-- figure for their foe in this run, and a tenth of a second after the
-- floating soldier is placed it is told of it: it floats the crate from the
-- hall's back corner up beside itself, holds it there a second or so and
-- drives it onto the figure's chest, playing its throw.
if demo ~= nil and demo.only == "float" then
    social.SetFactionState("Soldiers", "TrainingFigure", "Enemies")
    morvek.AtFirstFrame(function()
        location.Teleport("walker", math.Vector(3, 0, -4.5))
        ai.DisableBrainExceptMoveSet(ren.Find("walker"))
    end)
    morvek.AtTime(0.5, function()
        print("demo: the floating soldier comes in")
        ai.CinematicSingleSpawn("Plenk/Actors/floater.actor.xml", "floater")
    end)
    morvek.AtTime(0.7, function()
        -- The float holds the crate ahead of the Ren on its right hand: the
        -- world's bare transform floater_hand, hung there now.
        attachment.Attach(ren.Find("floater"), "rHand[0]", ren.Find("floater_hand"))
        ai.Agitate(ren.Find("floater"), ren.Find("target"))
    end)
end
