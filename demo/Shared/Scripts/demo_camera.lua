-- The demo's camera: three seconds in, the view jolts for a second and a
-- half (Plenk/runtime/cameraShakes/demo_jolt.camerashake.xml), at full
-- strength wherever the player stands. It plays in a run that names no
-- single action and in one that names "shake" (QO_DEMO_ONLY=shake).
if demo == nil or demo.only == nil or demo.only == "shake" then
    morvek.AtTime(3, function()
        print("demo: the camera jolts")
        camera.TriggerShake(math.Vector(0, 0, 0), "Plenk/runtime/cameraShakes/demo_jolt.camerashake.xml")
    end)
end

-- A run that names "boss" (QO_DEMO_ONLY=boss) frames the fight as a boss
-- fight two seconds in: the standing figure is marked for the boss camera,
-- which then keeps its eye at a fixed offset behind and above the middle of
-- the player and the figure, high over the hall's back (5 up: lower, the
-- obelisk stands between the eye and the middle, and the camera would bring
-- its eye in front of it), and widens or narrows its view (up to 60
-- degrees) to hold them both.
if demo ~= nil and demo.only == "boss" then
    morvek.AtTime(2, function()
        print("demo: the boss camera frames the player and the figure")
        camera.SetRenAsBossCamTarget("target", true)
        camera.SetUpBossAxisCamera(2, 5, -7, 0.5)
        camera.SetMaxFov(60)
    end)
end
