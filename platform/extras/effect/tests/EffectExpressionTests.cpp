// The preshader evaluator: what a compiled expression loads (inputs bound
// by the constant table, literals, the output range, instructions) and what
// each instruction computes on the banks, with the ranges it refuses.
#include "platform/extras/effect/tests/EffectTestSupport.h"

#include "platform/extras/effect/EffectExpression.h"
#include "platform/extras/effect/EffectStates.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace effect_test;
using namespace qo_test;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Bank numbers as the operands encode them. Tests that need a refused bank use 3 or 9.
constexpr uint32_t kLiterals = 1, kInputs = 2, kOutputs = 4;

// The operation goes in the upper half of the word and the component count in the lower:
// Op(0x1000, 3) is 0x10000003.
uint32_t Op(uint32_t operation, uint32_t components) { return operation << 16 | components; }

FxInstruction Instruction(uint32_t opcode, std::vector<FxOperand> inputs, FxOperand output) { return {opcode, std::move(inputs), output}; }

// Literals are passed as doubles, so a case can supply one that is too large for a float. No
// constants are set, so the expression binds no parameters.
FxExpression WithLiterals(std::vector<double> literals, std::vector<FxInstruction> instructions)
{
    FxExpression e;
    e.literals = std::move(literals);
    e.instructions = std::move(instructions);
    return e;
}

// Registers hold four floats, so register 3 starts at float 12 of the input bank. Class 0 is a
// scalar with one column; other classes get four.
CtabConstant Bound(const char* name, uint16_t reg, uint16_t count, uint16_t cls, uint16_t type)
{
    CtabConstant c;
    c.name = name, c.registerIndex = reg, c.registerCount = count, c.parameterClass = cls, c.parameterType = type;
    c.columns = cls == 0 ? 1 : 4;
    return c;
}

// The constants in the cases find these parameters by name. There is deliberately none called
// "Missing". The float is stored by its bits, the booleans and the integer as plain words.
FxEffect InputEffect()
{
    FxEffect fx;
    fx.parameters = {FxParam(FxScalar(3, "Seven"), FloatWords({7})), FxParam(FxScalar(1, "On"), {1}), FxParam(FxScalar(1, "Off"), {0}),
                     FxParam(FxScalar(2, "Three"), {3})};
    return fx;
}

// A null `before` means that the case needs no set-up.
struct ExpressionCase {
    const char* name;
    FxExpression expression;
    std::function<void(QELFXExpression&)> before; // bank set-up before Evaluate
    std::function<void(const QELFXExpression&)> check;
};

} // namespace

TEST(EffectExpressions, LoadAndEvaluateAsTheInstructionsSay)
{
    FxExpression twoInstructions = WithLiterals({1}, {Instruction(Op(0x1000, 1), {{kLiterals, 0}}, {kOutputs, 0}),
                                                      Instruction(Op(0x1000, 1), {{kLiterals, 0}}, {kOutputs, 1})});
    FxExpression scalarInput;
    scalarInput.constants = {Bound("Seven", 3, 1, 0, 3)};
    FxExpression boolInputs;
    boolInputs.constants = {Bound("On", 0, 1, 0, 1), Bound("Off", 1, 1, 0, 1), Bound("Three", 2, 1, 0, 2), Bound("Missing", 4, 1, 0, 3)};

    const std::vector<ExpressionCase> cases = {
        {"one instruction keeps the simple flag",
         WithLiterals({1}, {Instruction(Op(0x1000, 1), {{kLiterals, 0}}, {kOutputs, 0})}), nullptr,
         [](const QELFXExpression& e) {
             EXPECT_TRUE(e.HasInstructions());
             EXPECT_TRUE(e.Simple());
         }},
        {"two instructions clear it", twoInstructions, nullptr, [](const QELFXExpression& e) { EXPECT_FALSE(e.Simple()); }},
        {"CLIT 0.5 and 1e40 load as 0.5 and +inf", WithLiterals({0.5, 1e40}, {}), nullptr,
         [](const QELFXExpression& e) {
             // An assertion, because the next lines index both elements. 1e40 is beyond the
             // largest float, about 3.4e38, and so becomes infinity.
             ASSERT_EQ(e.Bank(kLiterals).size(), 2u);
             EXPECT_EQ(e.Bank(kLiterals)[0], 0.5f);
             EXPECT_EQ(e.Bank(kLiterals)[1], kInf);
         }},
        {"operation 0x1050 is skipped and the next instruction still read",
         WithLiterals({5}, {Instruction(Op(0x1050, 1), {{kLiterals, 0}}, {kOutputs, 1}), Instruction(Op(0x1000, 1), {{kLiterals, 0}}, {kOutputs, 0})}),
         nullptr,
         [](const QELFXExpression& e) {
             // The count covers both instructions in the data, the loaded number only the one that
             // was kept. Output 1 staying 0 shows that the skipped instruction never wrote.
             EXPECT_EQ(e.InstructionCount(), 2u);
             EXPECT_EQ(e.LoadedInstructions(), 1u);
             EXPECT_EQ(e.Output()[0], 5.0f);
             EXPECT_EQ(e.Output()[1], 0.0f);
         }},
        {"Add with modifier 0xA0 adds the single a[0] to each b[i]",
         WithLiterals({1, 2, 3}, {Instruction(0xA0000000u | Op(0xA040, 3), {{kInputs, 0}, {kLiterals, 0}}, {kOutputs, 0})}),
         [](QELFXExpression& e) { e.MutableBank(kInputs)[0] = 2; },
         [](const QELFXExpression& e) {
             // The 2 planted in the input bank is reused for each literal: 2 + 1, 2 + 2, 2 + 3.
             // Adding by component would have taken the second and third operands from the floats
             // after it.
             EXPECT_EQ(e.Output()[0], 3.0f);
             EXPECT_EQ(e.Output()[1], 4.0f);
             EXPECT_EQ(e.Output()[2], 5.0f);
         }},
        {"Add without the modifier adds component by component",
         WithLiterals({1, 2, 3, 10, 20, 30}, {Instruction(Op(0x2040, 3), {{kLiterals, 0}, {kLiterals, 3}}, {kOutputs, 0})}), nullptr,
         [](const QELFXExpression& e) {
             EXPECT_EQ(e.Output()[0], 11.0f);
             EXPECT_EQ(e.Output()[2], 33.0f);
         }},
        {"Rsq of -4, 0 and -1 gives 0.5, +inf and 1",
         WithLiterals({-4, 0, -1}, {Instruction(Op(0x1070, 3), {{kLiterals, 0}}, {kOutputs, 0})}), nullptr,
         [](const QELFXExpression& e) {
             // The root is taken of the absolute value, so -4 gives 1 / 2, and zero gives infinity
             // instead of an error.
             EXPECT_EQ(e.Output()[0], 0.5f);
             EXPECT_EQ(e.Output()[1], kInf);
             EXPECT_EQ(e.Output()[2], 1.0f);
         }},
        {"the dot product writes 32 into out[0] only",
         WithLiterals({1, 2, 3, 4, 5, 6}, {Instruction(Op(0x5000, 3), {{kLiterals, 0}, {kLiterals, 3}}, {kOutputs, 0})}),
         [](QELFXExpression& e) { e.MutableOutput()[1] = -1; },
         [](const QELFXExpression& e) {
             // 1 * 4 + 2 * 5 + 3 * 6 = 32. The -1 planted in output 1 must survive, though the
             // instruction names three components.
             EXPECT_EQ(e.Output()[0], 32.0f);
             EXPECT_EQ(e.Output()[1], -1.0f);
         }},
        {"comparisons give 1 or 0, and 0 with NaN; compare-to-zero takes the other operand for NaN",
         WithLiterals({1, 2, std::nan(""), -1, 5},
                      {Instruction(Op(0x2020, 1), {{kLiterals, 0}, {kLiterals, 1}}, {kOutputs, 0}),
                       Instruction(Op(0x2020, 1), {{kLiterals, 2}, {kLiterals, 1}}, {kOutputs, 1}),
                       Instruction(Op(0x2030, 1), {{kLiterals, 2}, {kLiterals, 1}}, {kOutputs, 2}),
                       Instruction(Op(0x3000, 1), {{kLiterals, 2}, {kLiterals, 4}, {kLiterals, 0}}, {kOutputs, 3}),
                       Instruction(Op(0x2010, 1), {{kLiterals, 3}, {kLiterals, 4}}, {kOutputs, 4})}),
         nullptr,
         [](const QELFXExpression& e) {
             EXPECT_EQ(e.Output()[0], 1.0f);
             // Outputs 1 and 2 compare the same NaN and 2 with the two comparison operations. Both
             // give 0, so neither can be computed by inverting the other.
             EXPECT_EQ(e.Output()[1], 0.0f);
             EXPECT_EQ(e.Output()[2], 0.0f);
             EXPECT_EQ(e.Output()[3], 1.0f); // NaN >= 0 fails: c
             EXPECT_EQ(e.Output()[4], 5.0f); // -1 < 0: b
         }},
        {"a scalar float at register 3 fills bank 2 floats 12 to 15 with (7, 0, 0, 0)", scalarInput,
         [](QELFXExpression& e) {
             // The bank is filled with -1 first, so the zeros expected in floats 13 to 15 prove
             // that a scalar writes its whole register.
             for (int i = 12; i < 16; ++i)
                 e.MutableBank(kInputs)[i] = -1;
         },
         [](const QELFXExpression& e) {
             ASSERT_EQ(e.Inputs().size(), 1u);
             EXPECT_EQ(e.Bank(kInputs)[12], 7.0f);
             EXPECT_EQ(e.Bank(kInputs)[13], 0.0f);
             EXPECT_EQ(e.Bank(kInputs)[14], 0.0f);
             EXPECT_EQ(e.Bank(kInputs)[15], 0.0f);
         }},
        {"boolean inputs load as 1.0 and 0.0, integers converted; a constant the effect lacks binds nothing", boolInputs,
         [](QELFXExpression& e) {
             // Float 4 belongs to "Off" and must change from -1 to 0, which an untouched zero
             // could not show. Float 16 belongs to "Missing" and must keep its -1.
             e.MutableBank(kInputs)[4] = -1;
             e.MutableBank(kInputs)[16] = -1;
         },
         [](const QELFXExpression& e) {
             EXPECT_EQ(e.Inputs().size(), 3u);
             EXPECT_EQ(e.Bank(kInputs)[0], 1.0f);
             EXPECT_EQ(e.Bank(kInputs)[4], 0.0f);
             EXPECT_EQ(e.Bank(kInputs)[16], -1.0f);
             EXPECT_EQ(e.Bank(kInputs)[8], 3.0f);
         }},
    };
    for (const ExpressionCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh effect and expression, so planted bank values cannot leak into the
        // next case. The effect is declared first and therefore outlives the expression that
        // refers to its parameters.
        std::unique_ptr<QEL::FXEffectData> fx = LoadEffect(InputEffect());
        QELFXExpression expression;
        const std::vector<uint8_t> blob = BuildExpression(row.expression);
        expression.LoadExpression(blob.data(), blob.size(), fx.get());
        // The set-up runs after loading and before evaluation, so the values it plants are in the
        // banks when the inputs are fetched and the instructions run.
        if (row.before)
            row.before(expression);
        expression.Evaluate();
        row.check(expression);
    }
}

TEST(EffectExpressions, AStateWithoutAValueRecordEvaluatesToItsConstant)
{
    FxEffect fx;
    fx.techniques = {{"T", {}, {{"P", {}, {FxFloatState(18, {0.25f}), FxRenderState(8, 3)}}}}};
    std::unique_ptr<QEL::FXEffectData> effect = LoadEffect(fx);
    QELFXPass* pass = effect->Techniques()[0]->passes[0];
    // Operation 18 is a float state and is evaluated explicitly here. Value32 evaluates by itself,
    // so the second state needs no such call; its word 3 is held as 3.0 and converted back.
    pass->State(0)->Expression().Evaluate();
    EXPECT_EQ(pass->State(0)->Expression().Output()[0], 0.25f);
    EXPECT_EQ(pass->State(1)->Value32(), 3u);
}

// Register ranges and operands outside the banks, and instructions with more
// than three inputs, are dropped; what is in range still runs.
TEST(EffectExpressions, RangesOutsideTheBanksAreRefused)
{
    // The banks of inputs and outputs hold 512 registers, or 2048 floats. Two components from
    // float 2047 would therefore reach one past the end, and output 2048 is already outside. Four
    // components from literal 1 would need five literals.
    FxExpression e = WithLiterals({1, 2, 3},
                                  {Instruction(Op(0x1000, 4), {{kLiterals, 1}}, {kOutputs, 0}),          // reads past the 3 literals
                                   Instruction(Op(0x1000, 2), {{kInputs, 2047}}, {kOutputs, 0}),         // past the input bank
                                   Instruction(Op(0x1000, 1), {{kLiterals, 0}}, {kOutputs, 2048}),       // past the outputs
                                   Instruction(Op(0x1000, 1), {{9, 0}}, {kOutputs, 0}),                  // no bank 9
                                   Instruction(Op(0x1000, 1), {{3, 0}}, {kOutputs, 0}),                  // bank 3 is empty
                                   Instruction(Op(0x1000, 1), {{kLiterals, 2}}, {kOutputs, 5})});        // in range
    // Registers 510 to 512 are asked for, but the last valid one is 511.
    e.outputRange = std::pair<uint32_t, uint32_t>(510, 3); // past the 512 output registers
    e.constants = {Bound("Seven", 511, 2, 0, 3)};          // its second register is past the input bank
    std::unique_ptr<QEL::FXEffectData> fx = LoadEffect(InputEffect());
    QELFXExpression expression;
    std::vector<uint8_t> blob = BuildExpression(e);
    expression.LoadExpression(blob.data(), blob.size(), fx.get());
    expression.Evaluate();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expression.Output()[i], 0.0f) << i;
    // The one valid instruction comes last, so literal 2, which is 3.0, arriving here shows that
    // the refused ones before it did not stop the rest.
    EXPECT_EQ(expression.Output()[5], 3.0f);
    EXPECT_FALSE(expression.HasOutputRange());
    // Float 2044 is the start of register 511, which is itself inside the bank. It stays 0 because
    // a constant whose range does not fit is dropped whole, not cut short.
    EXPECT_EQ(expression.Bank(kInputs)[2044], 0.0f);

    // Four inputs: the instruction and everything after it are dropped.
    FxExpression four = WithLiterals({1}, {Instruction(Op(0x1000, 1), {{kLiterals, 0}, {kLiterals, 0}, {kLiterals, 0}, {kLiterals, 0}}, {kOutputs, 0}),
                                           Instruction(Op(0x1000, 1), {{kLiterals, 0}}, {kOutputs, 1})});
    QELFXExpression rejected;
    blob = BuildExpression(four);
    rejected.LoadExpression(blob.data(), blob.size(), fx.get());
    rejected.Evaluate();
    // The second instruction would be valid alone, but it is not loaded either. This differs from
    // an unknown operation such as 0x1050, after which reading goes on.
    EXPECT_EQ(rejected.LoadedInstructions(), 0u);
    EXPECT_EQ(rejected.Output()[0], 0.0f);
    EXPECT_EQ(rejected.Output()[1], 0.0f);
}
