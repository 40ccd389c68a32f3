// The additions to "math" and the "bit" and "random" modules, read back
// through scripts as a level script would call them.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <set>

namespace {

// x, y, z and w of a vector expression, each to two decimals.
const char* kVectorText = R"(
    function V(v)
        local function g(v, e) local n = math.VectorGet(v, e) if math.abs(n) < 0.005 then return 0 end return n end
        return string.format('%.2f %.2f %.2f %.2f', g(v, 'x'), g(v, 'y'), g(v, 'z'), g(v, 'w'))
    end
)";

// Gives each test a host with vector support and the script function V, which turns a vector into
// text for exact comparison. V prints components below 0.005 in size as 0, so rounding noise
// cannot show up as "-0.00".
class MathModule : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        StartHostWithVectors();
        // V is defined after the start because it lives in the running Lua state and has to be
        // loaded again for each test.
        ASSERT_TRUE(Run(kVectorText));
    }
};

TEST_F(MathModule, VectorsAndMatricesGiveTheListedResults)
{
    // AngleBetween runs first since it normalises a and b in place, which a case below reads back:
    // (2, 0, 0) has become (1, 0, 0). The copy is changed after it is made, so orig shows whether
    // the two share storage.
    ASSERT_TRUE(Run("a = math.Vector(2, 0, 0, 1) b = math.Vector(0, 3, 0, 1) angle = math.AngleBetween(a, b)"
                    "orig = math.Vector(1, 2, 3, 4) copy = math.Vector(orig) math.VectorSet(copy, 'x', 9)"
                    "m = math.Matrix() math.MatrixSet(m, 'tee', math.Vector(5, 6, 7, 8))"));
    // The fourth component follows its own rules. Sum and difference multiply it, 1 * 0 = 0 and 2
    // * 3 = 6, while scaling keeps it, negation flips it and the length ignores it, so (3, 4, 0,
    // 9) has length 5. TransformPoint adds the translation, 1 + 5 = 6 in x, and TransformVector
    // does not. Mod truncates both operands and keeps the sign of the dividend: 7.9 and 2 give 7 %
    // 2 = 1, and -7 and 3 give -1.
    const std::pair<const char*, const char*> cases[] = {
        {"V(math.Vector())", "0.00 0.00 0.00 0.00"},
        {"V(math.Vector(nil, 4))", "0.00 0.00 0.00 0.00"},
        {"V(math.Vector(1, 2))", "1.00 2.00 0.00 0.00"},
        {"V(math.Vector(1, 'x', {}, 4, 5))", "1.00 0.00 0.00 4.00"},
        {"V(orig)", "1.00 2.00 3.00 4.00"},  // the copy does not share storage
        {"V(copy)", "9.00 2.00 3.00 4.00"},
        {"V(math.MatrixGet(math.Matrix(5), 'x'))", "1.00 0.00 0.00 0.00"},
        {"V(math.MatrixGet(math.Matrix(5), 'z'))", "0.00 0.00 1.00 0.00"},
        {"V(math.MatrixGet(m, 'translation'))", "5.00 6.00 7.00 1.00"},  // the fourth float is kept
        {"V(math.MatrixGet(m, 'q'))", "0.00 0.00 0.00 0.00"},
        {"select('#', math.MatrixGet(m))", "0"},
        {"select('#', math.VectorGet(orig))", "0"},
        {"math.VectorGet(orig, 'q')", "0"},
        {"V(math.VectorAdd(math.Vector(1, 2, 3, 1), math.Vector(1, 1, 1, 0)))", "2.00 3.00 4.00 0.00"},
        {"V(math.VectorSub(math.Vector(1, 2, 3, 2), math.Vector(1, 1, 1, 3)))", "0.00 1.00 2.00 6.00"},
        {"V(math.VectorScale(math.Vector(1, 2, 3, 7), 2))", "2.00 4.00 6.00 7.00"},
        {"V(math.VectorNeg(math.Vector(1, 2, 3, 7)))", "-1.00 -2.00 -3.00 -7.00"},
        {"V(math.VectorCross(math.Vector(1, 0, 0), math.Vector(0, 1, 0)))", "0.00 0.00 1.00 0.00"},
        {"math.VectorLength(math.Vector(3, 4, 0, 9))", "5"},
        {"math.VectorLengthSq(math.Vector(3, 4, 0, 9))", "25"},
        {"V(math.VectorNormalized(math.Vector(0, 0, 4, 1)))", "0.00 0.00 1.00 1.00"},
        {"string.format('%.3f', angle)", "90.000"},
        {"V(a) .. ' / ' .. V(b)", "1.00 0.00 0.00 1.00 / 0.00 1.00 0.00 1.00"},  // normalised in place
        {"V(math.TransformPoint(m, math.Vector(1, 1, 1, 3)))", "6.00 7.00 8.00 3.00"},
        {"V(math.TransformVector(m, math.Vector(1, 1, 1, 3)))", "1.00 1.00 1.00 3.00"},
        {"V(math.Vec3RotateZ(math.Vector(1, 0, 0, 1), 90))", "0.00 1.00 0.00 1.00"},
        {"V(math.QuatMulVec(math.MakeQuatFromAxisAndAngle(math.Vector(0, 0, 1), 90), math.Vector(1, 0, 0, 5)))",
         "0.00 1.00 0.00 0.00"},
        {"math.MatrixValidate(math.MakeRotationMatrix(10, 20, 30))", "true"},
        {"math.MatrixValidate(math.MakeRotationMatrixFromAxisAngle(math.Vector(0, 1, 0), 45))", "true"},
        {"math.MatrixEquality(math.QuatToMatrix(math.MatrixToQuat(math.MakeRotationMatrix(10, 20, 30))),"
         " math.MakeRotationMatrix(10, 20, 30))", "true"},
        {"math.MatrixEquality(m, math.Matrix())", "false"},
        {"select('#', math.GetFrustumPlanes(math.Matrix()))", "6"},
        {"math.FrustumPlane.kPlaneNear .. math.FrustumPlane.kPlaneLeft .. math.FrustumPlane.kPlaneFar", "015"},
        {"math.Abs(-2.5)", "2.5"},
        {"math.Mod(-7, 3)", "-1"},
        {"math.Mod(7.9, 2)", "1"},
        {"math.Mod(5, 0.5)", "0"},   // the divisor truncates to 0
        {"math.Mod(-2^62, -1)", "0"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    // The near plane of the identity's clip box is z >= -w: normal (0, 0, 1).
    ASSERT_TRUE(Run("near = math.GetFrustumPlanes(math.Matrix())"));
    // GetFrustumPlanes returns six values and the assignment above keeps the first, which is the
    // near plane.
    EXPECT_EQ(Eval("V(near)"), "0.00 0.00 1.00 1.00");
    // The many evaluations must leave no value behind on the Lua stack.
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(MathModule, BitOperationsWorkOnSixtyFourBitIntegers)
{
    // Shift counts wrap at 64, so 65 and -63 both shift by 1 and turn 1 into 2. RShift fills with
    // zeros, leaving the top four bits of -1 as 15, while ARShift repeats the sign and takes -16
    // to -4. Fractions are cut off first: 7.9 counts as 7, and 7 AND 3 is 3.
    const std::pair<const char*, const char*> cases[] = {
        {"bit.AND(12, 10)", "8"},   {"bit.OR(1, 2, 8)", "11"},    {"bit.XOR(1, 2, 4)", "7"},
        {"bit.NOT(0)", "-1"},       {"bit.RShift(-1, 60)", "15"}, {"bit.ARShift(-16, 2)", "-4"},
        {"bit.LShift(1, 65)", "2"}, {"bit.LShift(1, -63)", "2"},  {"bit.AND(7.9, 3)", "3"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    // NaN, infinity and 1e30 have no 64-bit integer value, so they are refused as bad arguments
    // just like a string that is no number or a missing argument.
    for (const char* call : {"bit.AND(0/0, 1)", "bit.LShift(1, 1e30)", "bit.OR(1, 'x')", "bit.NOT()",
                             "bit.XOR(1, math.huge)", "math.Mod(1, 0/0)"}) {
        // The error is caught inside the script, so Run itself succeeds and leaves the outcome in
        // the globals ok and err.
        ASSERT_TRUE(Run(std::string("ok, err = pcall(function() return ") + call + " end)")) << call;
        EXPECT_EQ(Eval("ok"), "false") << call;
        EXPECT_NE(Eval("err").find("bad argument"), std::string::npos) << call << ": " << Eval("err");
    }
}

TEST_F(MathModule, RandomNumbersStepTheEnginesSeed)
{
    VintraMath::SetRandomSeed(1234);
    ASSERT_TRUE(Run("r = random.Random0to1()"));
    // The unsigned product wraps at 32 bits, and the expected seed relies on that. Equality also
    // shows that one call draws exactly once.
    const uint32_t stepped = 1234u * 1664525u + 1013904223u;
    EXPECT_EQ(VintraMath::GetRandomSeed(), stepped);
    // Seeding again with the same value makes the engine's own generator repeat the draw that the
    // script got. The tolerance allows for r coming back as text.
    VintraMath::SetRandomSeed(1234);
    EXPECT_NEAR(std::stod(Eval("r")), VintraMath::RandomFloat(), 1e-6);

    // Both bounds belong to the range, so 3 to 5 must give exactly three different keys, and a
    // range from 0 to 0 must give 0 in all 1000 rounds.
    ASSERT_TRUE(Run("seen, zeros = {}, 0 for i = 1, 1000 do local n = random.RandomIntXtoY(3, 5) seen[n] = (seen[n] or 0) + 1"
                    " if random.RandomInt0toX(0) == 0 then zeros = zeros + 1 end end"
                    " keys = 0 for k in pairs(seen) do keys = keys + 1 end"));
    EXPECT_EQ(Eval("keys"), "3");
    EXPECT_EQ(Eval("seen[3] > 0 and seen[4] > 0 and seen[5] > 0"), "true");
    EXPECT_EQ(Eval("zeros"), "1000");

    // Radius 0 copies the origin and draws nothing; a positive one moves the origin itself.
    ASSERT_TRUE(Run("o = math.Vector(1, 2, 3, 1)"));
    VintraMath::SetRandomSeed(99);
    ASSERT_TRUE(Run("p = random.RandomPositionInRadius(o, 0)"));
    EXPECT_EQ(VintraMath::GetRandomSeed(), 99u);
    EXPECT_EQ(Eval("V(p)"), "1.00 2.00 3.00 1.00");
    // A radius that is no number yields no value at all, and no error.
    EXPECT_EQ(Eval("select('#', random.RandomPositionInRadius(o, {}))"), "0");
    // The result equals o because o itself was moved. Its y stays at 2, so the move is in x and z
    // alone, and the distance to the old centre stays below the radius of 2.
    ASSERT_TRUE(Run("q = random.RandomPositionInRadius(o, 2)"));
    EXPECT_EQ(Eval("V(q) == V(o) and math.VectorGet(o, 'y') == 2"), "true");
    EXPECT_EQ(Eval("math.VectorLength(math.VectorSub(o, math.Vector(1, 2, 3))) < 2"), "true");
    EXPECT_NE(Eval("V(o)"), "1.00 2.00 3.00 1.00");
}

} // namespace
