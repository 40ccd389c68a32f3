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
