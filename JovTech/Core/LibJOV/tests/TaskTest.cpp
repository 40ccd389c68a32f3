/*
 * Tests the task pipeline from raw words up: the interpreter that runs a word stream, the builder
 * that writes such streams with bounds checks, and the list that hands them to takers. The
 * interpreter tests append words to a vector and run it against a context set as current, while
 * Probe records what a program sees there. The list tests push, kick, take and finish by hand, so
 * that the counters can be checked between steps.
 */
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace jov::Task;

// Records what the program saw of its context.
struct Probe : jov::TaskProgram<Probe> {
    static constexpr const char* kTaskName = "ProbeTask";
    // Static because Main is a plain function that gets nothing but the parameters. The fixture
    // resets only runs; parameters and work keep the values of the last program run.
    static inline int runs = 0;
    static inline uintptr_t parameters[4];
    static inline unsigned char* work[4];
    static void Main(uintptr_t* p)
    {
        ++runs;
        std::memcpy(parameters, p, sizeof(parameters));
        Context* c = CurrentContext();
        for (int s = 0; s < 4; ++s) {
            // A slot whose work is null is skipped. The others are filled to their full size with
            // 0x40 plus the slot number, so the bytes tell which slot wrote them: slot 2 leaves
            // 0x42.
            work[s] = c->slots[s].work;
            if (work[s])
                std::memset(work[s], 0x40 + s, c->slots[s].size);
        }
    }
};

struct Interpreter : ::testing::Test {
    // Raw memory aligned to 16: no constructor runs, so the fields hold nothing known until the
    // fixture's constructor sets nameCrc and calls ResetContext.
    Context* context = static_cast<Context*>(::operator new(sizeof(Context), std::align_val_t(16)));
    std::vector<Word> words;
    Interpreter()
    {
        context->nameCrc = 0;
        ResetContext(context);
        SetCurrentContext(context);
        Probe::runs = 0;
    }
    ~Interpreter() override
    {
        // Unset before the memory goes, so that the current context never points at freed storage.
        // The delete must name the same alignment as the new.
        SetCurrentContext(nullptr);
        ::operator delete(context, std::align_val_t(16));
    }
    void Add(uint32_t op, uint32_t arg, uintptr_t operand) { words.push_back(MakeWord(op, arg, operand)); }
    void AddProgram() { Add(kOpProgram, 0, reinterpret_cast<uintptr_t>(&Probe::Main)); }
    template <class T>
    static uintptr_t Addr(T* p) { return reinterpret_cast<uintptr_t>(p); }
    // The words stay after a run. A test that runs more than once clears them in between, or the
    // earlier tasks would run again.
    void Run() { Interpret(words.data(), uint32_t(words.size())); }
};

TEST_F(Interpreter, InPlaceBufferIsUsedDirectlyAndNotCopied)
{
    unsigned char a[168] = {};
    AddProgram();
    // The low 16 bits of the argument are the slot, the bits above them the padding in bytes; the
    // operand is the buffer's size.
    Add(kOpLocalBuffer, 0 | (16u << 16), 168);
    Add(kOpInput, 0, Addr(a));
    Add(kOpOutput, 0, Addr(a));
    Add(kOpRun, 0, 0);
    Run();
    EXPECT_EQ(Probe::runs, 1);
    // Input and output name the same memory, so the program is given that memory itself. Byte 167,
    // the last of the 168, shows that the whole size was written.
    EXPECT_EQ(Probe::work[0], a);
    EXPECT_EQ(a[167], 0x40);
}

TEST_F(Interpreter, OutputWithoutInputReplacesTheLocalBuffer)
{
    std::vector<unsigned char> b(640);
    AddProgram();
    Add(kOpLocalBuffer, 1, 640);
    Add(kOpOutput, 1, Addr(b.data()));
    Add(kOpRun, 0, 0);
    Run();
    // With no input to work in, the program writes straight into the output and the buffer asked
    // for in the local store goes unused.
    EXPECT_EQ(Probe::work[1], b.data());
    EXPECT_EQ(b[639], 0x41);
}

TEST_F(Interpreter, DistinctInputAndOutputAreCopiedBackAfterTheRun)
{
    std::vector<unsigned char> a(400, 1), b(400, 0);
    AddProgram();
    Add(kOpLocalBuffer, 2, 400);
    Add(kOpInput, 2, Addr(a.data()));
    Add(kOpOutput, 2, Addr(b.data()));
    Add(kOpRun, 0, 0);
    Run();
    // The program works in the input, so a is overwritten as well. b still held zeros and gets its
    // bytes from the copy, down to the last one at 399.
    EXPECT_EQ(Probe::work[2], a.data());
    EXPECT_EQ(a[0], 0x42);
    EXPECT_EQ(b[0], 0x42);
    EXPECT_EQ(b[399], 0x42);
}

TEST_F(Interpreter, LocalBuffersArePackedWithPadding)
{
    AddProgram();
    Add(kOpLocalBuffer, 0 | (16u << 16), 168);
    Add(kOpLocalBuffer, 1 | (16u << 16), 640);
    Add(kOpParameter, 3, 0xABCD);
    Add(kOpRun, 0, 0);
    Run();
    // Slot 0 takes 168 bytes and 16 of padding, which makes 184; slot 1 starts at the next
    // multiple of 16, which is 192.
    EXPECT_EQ(Probe::work[1] - Probe::work[0], 192);
    EXPECT_EQ(Probe::work[0], context->localStore);
    EXPECT_EQ(Probe::parameters[3], 0xABCDu);
    EXPECT_EQ(context->cursor, 0u);  // reset after the run
}

TEST_F(Interpreter, CountersDecrementButStopAtZero)
{
    uint32_t two = 2, zero = 0;
    Add(kOpCounter, 0, Addr(&two));
    Add(kOpCounter, 0, Addr(&zero));
    Add(kOpRun, 0, 0);  // no program: still signals
    Run();
    EXPECT_EQ(two, 1u);
    // An unsigned counter taken below 0 would wrap to its largest value, and whoever waits for 0
    // would go on waiting.
    EXPECT_EQ(zero, 0u);
}

TEST_F(Interpreter, EndStopsReadingAndInitFunctionsRunFirst)
{
    static int order = 0, initSeen = -1;
    static const InitFunction inits[] = {[] { initSeen = order++; }};
    // Function statics outlive the test, so order goes back to 0 here: if the test is repeated in
    // the same process, the init function would otherwise store 1.
    order = 0;
    Add(kOpInitList, 1, Addr(inits));
    AddProgram();
    Add(kOpRun, 0, 0);
    Add(kOpEnd, 0, 0);
    // This second task lies behind the end word. If it were read, runs would be 2.
    AddProgram();
    Add(kOpRun, 0, 0);
    Run();
    EXPECT_EQ(Probe::runs, 1);
    EXPECT_EQ(initSeen, 0);
}

TEST_F(Interpreter, WritesPastACapacityRefuseTheTask)
{
    const uint32_t faultsBefore = FaultCount();
    const struct {
        const char* what;
        Word bad;
    } cases[] = {
        {"parameter 4", MakeWord(kOpParameter, 4, 1)},
        {"local slot 32", MakeWord(kOpLocalBuffer, 32, 16)},
        {"input slot 40", MakeWord(kOpInput, 40, 16)},
        {"output slot 32", MakeWord(kOpOutput, 32, 16)},
        {"local store", MakeWord(kOpLocalBuffer, 0, kLocalStoreSize + 16)},
    };
    // Shared by the five cases. Each refused task takes one off although its program does not run,
    // so 100 ends at 95.
    uint32_t counter = 100;
    for (const auto& c : cases) {
        words.clear();
        AddProgram();
        words.push_back(c.bad);
        Add(kOpCounter, 0, Addr(&counter));
        Add(kOpRun, 0, 0);
        Run();
        EXPECT_EQ(Probe::runs, 0) << c.what;
    }
    EXPECT_EQ(counter, 95u);  // refused tasks still signal their counters
    EXPECT_EQ(FaultCount(), faultsBefore + 5);

    // Ten counters: the tenth is refused.
    words.clear();
    uint32_t many[10];
    for (uint32_t& m : many) {
        m = 1;
        Add(kOpCounter, 0, Addr(&m));
    }
    Add(kOpRun, 0, 0);
    Run();
    EXPECT_EQ(FaultCount(), faultsBefore + 6);
    // The refused task still signals the nine counters it had room for, so many[8] drops to 0,
    // while the tenth was never recorded and stays 1.
    EXPECT_EQ(many[8], 0u);
    EXPECT_EQ(many[9], 1u);
}

TEST_F(Interpreter, OversizedLocalBufferThatIsReplacedIsFine)
{
    std::vector<unsigned char> out(200000);
    const uint32_t faultsBefore = FaultCount();
    AddProgram();
    Add(kOpLocalBuffer, 0, 200000);
    Add(kOpLocalBuffer, 1, 200000);  // does not fit, but is never used
    // This output replaces slot 1's buffer before the run, so the lack of room is no fault. In the
    // local store case of the test before, nothing replaced the buffer and the task was refused.
    Add(kOpOutput, 1, Addr(out.data()));
    Add(kOpRun, 0, 0);
    Run();
    EXPECT_EQ(Probe::runs, 1);
    EXPECT_EQ(FaultCount(), faultsBefore);
}

TEST(TaskBuilder, CapacityIsRoundedToWholeBlocksOf128Words)
{
    jov::TaskBuilder one(1);
    // 1 word rounds up to one block of 128, and 129 words to two blocks, 256.
    EXPECT_EQ(one.CapacityWords(), 128u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one.Start()) % 128, 0u);
    jov::TaskBuilder more(129);
    EXPECT_EQ(more.CapacityWords(), 256u);
}

TEST(TaskBuilder, LoadProgWritesEntryNameAndAnEmptyWord)
{
    jov::TaskBuilder builder(16);
    builder.BeginTask();
    ASSERT_TRUE(builder.InsertLoadProg<Probe>());
    // Three words for one program: the entry point, the CRC of its name, and a word whose control
    // and operand are both 0.
    ASSERT_EQ(builder.Cursor() - builder.Start(), 3);
    const Word* w = builder.Start();
    EXPECT_EQ(OpOf(w[0]), uint32_t(kOpProgram));
    EXPECT_EQ(w[0].operand, reinterpret_cast<uintptr_t>(&Probe::Main));
    EXPECT_EQ(OpOf(w[1]), uint32_t(kOpName));
    EXPECT_EQ(w[1].operand, NameCrc("ProbeTask"));
    EXPECT_EQ(Probe::Runtime::GetNameCrc(), NameCrc("probetask"));
    EXPECT_EQ(w[2].control, 0u);
    EXPECT_EQ(w[2].operand, 0u);
}

TEST(TaskBuilder, ChecksEveryWriteAndRefusesAFailedTask)
{
    jov::TaskBuilder builder(1);  // 128 words
    jov::TaskList list(8);
    uint32_t counters[10] = {};

    // A failed write is remembered until the push: AddRun still succeeds after it, but PushTask
    // refuses the task and moves the cursor back to where it began.
    builder.BeginTask();
    EXPECT_FALSE(builder.AddParameter(4, 0));
    EXPECT_TRUE(builder.AddRun());
    EXPECT_FALSE(builder.PushTask(list));
    EXPECT_EQ(builder.Cursor(), builder.Start());  // dropped

    builder.BeginTask();
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(builder.AddCounter(&counters[i]));
    EXPECT_FALSE(builder.AddCounter(&counters[9]));
    EXPECT_FALSE(builder.PushTask(list));

    builder.BeginTask();
    EXPECT_FALSE(builder.AddInput(32, counters));
    EXPECT_FALSE(builder.AddOutput(99, counters));
    EXPECT_FALSE(builder.AddLocalBuffer(32, 16));
    EXPECT_FALSE(builder.PushTask(list));

    builder.BeginTask();
    int written = 0;
    // All 128 words are free again, which shows that the refused tasks above left nothing behind.
    // The append that fails marks this task as failed too, so its push is refused.
    while (builder.Append(MakeWord(kOpNothing, 0, 0)))
        ++written;
    EXPECT_EQ(written, 128);
    EXPECT_FALSE(builder.PushTask(list));
    EXPECT_EQ(list.ReadCounters().pushed, 0u);

    builder.Rewind();
    builder.BeginTask();
    EXPECT_TRUE(builder.AddRun());
    EXPECT_TRUE(builder.PushTask(list));
    EXPECT_EQ(list.ReadCounters().pushed, 1u);
}

TEST(TaskList, PushBeyondCapacityIsRefused)
{
    jov::TaskList list(2);
    const Word run = MakeWord(kOpRun, 0, 0);
    EXPECT_TRUE(list.PushTask(&run, 1));
    EXPECT_TRUE(list.PushTask(&run, 1));
    EXPECT_FALSE(list.PushTask(&run, 1));
    list.ExecuteNow();
    EXPECT_EQ(list.ReadCounters().read, 2u);
    // Having run both tasks, the list gets its two places back through the reset, so a push fits
    // again.
    list.Reset();
    EXPECT_TRUE(list.PushTask(&run, 1));
}

TEST(TaskList, TakeNextAndDrainOnEmptyOrUnkickedLists)
{
    jov::TaskList list(4);
    jov::TaskList::Entry e;
    EXPECT_FALSE(list.TakeNext(&e));
    EXPECT_EQ(list.Drain(), -1);
    // The wait returns the number of entries read. With nothing kicked it has nothing to wait for
    // and returns 0 at once.
    EXPECT_EQ(list.WaitUntilDone(), 0u);
    const Word run = MakeWord(kOpRun, 0, 0);
    list.PushTask(&run, 1);
    EXPECT_FALSE(list.TakeNext(&e));  // not kicked: end index is still 0
    // The wait goes by the kicked end and not by what was pushed, so a task pushed but not kicked
    // does not hold it up.
    EXPECT_EQ(list.WaitUntilDone(), 0u);
}

TEST(TaskList, WaitPointHoldsTakersUntilItsCounterIsZero)
{
    jov::TaskList list(8);
    uint32_t gate = 3;
    const Word run = MakeWord(kOpRun, 0, 0);
    list.PushWaitPoint(&gate);
    list.PushTask(&run, 1);
    list.Kick();
    jov::TaskList::Entry e;
    EXPECT_FALSE(list.TakeNext(&e));
    gate = 0;
    // One take passes the open wait point and returns the task behind it. The low byte of control
    // is the entry's kind.
    ASSERT_TRUE(list.TakeNext(&e));
    EXPECT_EQ(e.control & 0xFFu, uint32_t(jov::TaskList::kTask));
    list.FinishOne();
    const auto c = list.ReadCounters();
    // The wait point counts as read, which makes 2 with the task, but it is never in flight: one
    // FinishOne brings inFlight back to 0.
    EXPECT_EQ(c.read, 2u);
    EXPECT_EQ(c.inFlight, 0u);
}

TEST(TaskList, PushTasksPushesARangeWholeOrNotAtAll)
{
    jov::TaskList list(5);
    Word words[3][2];
    for (auto& w : words) {
        w[0] = MakeWord(kOpNothing, 0, 0);
        w[1] = MakeWord(kOpRun, 0, 0);
    }
    const Word run = MakeWord(kOpRun, 0, 0);
    ASSERT_TRUE(list.PushTask(&run, 1));
    ASSERT_TRUE(list.PushTasks(&words[0][0], 2, 3));
    EXPECT_FALSE(list.PushTasks(&words[0][0], 2, 2));  // one place left: nothing pushed
    EXPECT_EQ(list.ReadCounters().pushed, 4u);
    // An empty range succeeds and pushes nothing. A null pointer or a task of zero words is
    // refused, although one place is still free.
    EXPECT_TRUE(list.PushTasks(&words[0][0], 2, 0));
    EXPECT_FALSE(list.PushTasks(nullptr, 2, 1));
    EXPECT_FALSE(list.PushTasks(&words[0][0], 0, 1));
    list.Kick();
    // A take of several stops at nothing but the kicked end; each entry
    // names its own task's words.
    jov::TaskList::Entry run4[4];
    ASSERT_EQ(list.TakeRun(run4, 4), 4u);
    EXPECT_EQ(run4[0].operand, reinterpret_cast<uintptr_t>(&run));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run4[1 + i].operand, reinterpret_cast<uintptr_t>(&words[i][0]));
        // Above the kind byte, control holds the task's length in words, here 2.
        EXPECT_EQ(run4[1 + i].control, uint32_t(jov::TaskList::kTask) | (2u << 8));
    }
    EXPECT_EQ(list.ReadCounters().inFlight, 4u);
    // Finishes the whole take in one call; the count must match what was taken, or inFlight would
    // not return to 0.
    list.Finish(4);
    EXPECT_EQ(list.WaitUntilDone(), 4u);
}

// Entries a taker sees, round after round: ranges of different strides
// among single pushes and a wait point, in different orders after a reset.
TEST(TaskList, EveryEntryNamesItsOwnTaskWhateverRangesWerePushedBefore)
{
    // The contents are left unset because no task is interpreted here: the entries are compared by
    // address and control alone.
    Word a[3][2], b[2][3];
    const Word single = MakeWord(kOpRun, 0, 0);
    uint32_t gate = 0;
    struct Expected {
        uintptr_t operand;
        uint32_t control;
    };
    const uint32_t taskA = uint32_t(jov::TaskList::kTask) | (2u << 8), taskB = uint32_t(jov::TaskList::kTask) | (3u << 8),
                   task1 = uint32_t(jov::TaskList::kTask) | (1u << 8);
    const auto A = [&](int i) { return Expected{reinterpret_cast<uintptr_t>(&a[i][0]), taskA}; };
    const auto B = [&](int i) { return Expected{reinterpret_cast<uintptr_t>(&b[i][0]), taskB}; };
    const Expected one{reinterpret_cast<uintptr_t>(&single), task1};
    const Expected wait{reinterpret_cast<uintptr_t>(&gate), uint32_t(jov::TaskList::kWaitPoint)};
    jov::TaskList list(12);
    // The order changes so that an index names another task each round: index 0 is a[0], then
    // b[0], then single, then a[0] again. An entry that kept the address or stride of an earlier
    // round would fail the comparison.
    for (int round = 0; round < 4; ++round) {
        list.Reset();
        std::vector<Expected> expected;
        // A failed ASSERT_TRUE leaves only the lambda, so a refused push adds nothing to expected.
        const auto pushA = [&] {
            ASSERT_TRUE(list.PushTasks(&a[0][0], 2, 3));
            for (int i = 0; i < 3; ++i)
                expected.push_back(A(i));
        };
        const auto pushB = [&] {
            ASSERT_TRUE(list.PushTasks(&b[0][0], 3, 2));
            for (int i = 0; i < 2; ++i)
                expected.push_back(B(i));
        };
        const auto pushOne = [&] {
            ASSERT_TRUE(list.PushTask(&single, 1));
            expected.push_back(one);
        };
        if (round == 0) {
            pushA();
            pushOne();
            pushB();
        } else if (round == 1) {
            pushB();
            pushA();
        } else if (round == 2) {
            pushOne();
            pushOne();
            pushA();
            ASSERT_TRUE(list.PushWaitPoint(&gate));
            expected.push_back(wait);
            pushB();
        } else {
            pushA();
            pushA();
            pushB();
        }
        list.Kick();
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i].control == uint32_t(jov::TaskList::kWaitPoint))
                continue;  // an open wait point is passed by the take behind it
            jov::TaskList::Entry e;
            ASSERT_TRUE(list.TakeNext(&e)) << "round " << round << " entry " << i;
            EXPECT_EQ(e.operand, expected[i].operand) << "round " << round << " entry " << i;
            EXPECT_EQ(e.control, expected[i].control) << "round " << round << " entry " << i;
            list.FinishOne();
        }
        // The wait point is counted too, so round 2 gives 2 + 3 + 1 + 2 = 8 although only seven
        // takes were made.
        EXPECT_EQ(list.WaitUntilDone(), uint16_t(expected.size()));
    }
}

TEST(TaskList, ATakeOfSeveralStopsBeforeAWaitPoint)
{
    jov::TaskList list(8);
    uint32_t gate = 1;
    const Word run = MakeWord(kOpRun, 0, 0);
    list.PushTask(&run, 1);
    list.PushTask(&run, 1);
    list.PushWaitPoint(&gate);
    list.PushTask(&run, 1);
    list.Kick();
    jov::TaskList::Entry run8[8];
    // Eight were asked for, but the take ends at the shut wait point with the two tasks in front
    // of it.
    EXPECT_EQ(list.TakeRun(run8, 8), 2u);
    EXPECT_EQ(list.TakeRun(run8, 8), 0u);  // the gate is shut
    gate = 0;
    EXPECT_EQ(list.TakeRun(run8, 8), 1u);
    // Covers both takes together, 2 + 1 tasks. Read ends at 4 because the wait point is counted
    // there as well.
    list.Finish(3);
    const auto c = list.ReadCounters();
    EXPECT_EQ(c.read, 4u);
    EXPECT_EQ(c.inFlight, 0u);
}

} // namespace
