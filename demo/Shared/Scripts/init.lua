-- The first script the host runs, before the engine's modules exist.
--
-- Vectors and matrices that the engine hands to scripts carry the metatables
-- held by the globals _Vector and _Matrix; they start empty and the math
-- script fills in their operations.
_Vector = _Vector or {}
_Matrix = _Matrix or {}

print("init: script host started (" .. _VERSION .. ")")
