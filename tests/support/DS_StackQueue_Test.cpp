/*
 * Tests the stack and queue builtins by name and the queue's native calls by index. Stacks grow in
 * steps of sixteen, and a clear frees their storage entirely. Queues keep a head index and an end
 * inside one buffer. Dequeues advance the head, and the spent front is compacted once it is large
 * enough. The tests read these fields from the tables to check growth, compaction, copying and
 * release. Empty pops, tops, heads and tails return the real 0.
 */
#include "DS_TestSupport.h"

namespace {

using DS_Stack = DSTest;

TEST_F(DS_Stack, PushesPopsAndPeeksLastInFirstOut) {
    int s = Index("ds_stack_create");
    EXPECT_EQ(Real("ds_stack_empty", {s}), 1);
    Call("ds_stack_push", {s, 1});
    Call("ds_stack_push", {s, "two"});
    EXPECT_EQ(Real("ds_stack_size", {s}), 2);
    EXPECT_EQ(Real("ds_stack_empty", {s}), 0);
    EXPECT_EQ(Text("ds_stack_top", {s}), "two");
    EXPECT_EQ(Text("ds_stack_pop", {s}), "two");
    EXPECT_EQ(Real("ds_stack_pop", {s}), 1);
    for (const char *name : {"ds_stack_pop", "ds_stack_top"}) {
        Val empty = Call(name, {s});
        EXPECT_TRUE(empty.IsReal() && empty.Real() == 0) << name;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_Stack, GrowsSixteenAtATimeAndClearsToNothing) {
    int s = Index("ds_stack_create");
    for (int i = 0; i < 17; ++i)
        Call("ds_stack_push", {s, i});
    const CDS_Stack *stack = DS_GetStackTable().Get(s);
    // Sixteen pushes fill the first block, and the seventeenth adds a second block of sixteen,
    // giving 32.
    EXPECT_EQ(stack->Capacity(), 32);
    Call("ds_stack_clear", {s});
    // The pointer taken before the clear still names the same stack; clearing empties it, leaving
    // size 0, capacity 0 and no item buffer.
    EXPECT_EQ(stack->Size(), 0);
    EXPECT_EQ(stack->Capacity(), 0);
    EXPECT_EQ(stack->Items(), nullptr);
}

TEST_F(DS_Stack, CopyTakesSizeCapacityAndOwnCopies) {
    int a = Index("ds_stack_create");
    int b = Index("ds_stack_create");
    Call("ds_stack_push", {a, "x"});
    Call("ds_stack_push", {a, 2});
    for (int i = 0; i < 20; ++i)
        Call("ds_stack_push", {b, i});
    Call("ds_stack_copy", {b, a});
    EXPECT_EQ(Real("ds_stack_size", {b}), 2);
    // The copy replaces b's twenty items and 32 slots with a's size 2 and capacity 16, instead of
    // keeping b's larger buffer.
    EXPECT_EQ(DS_GetStackTable().Get(b)->Capacity(), 16);
    Call("ds_stack_destroy", {a});
    // Both values still pop after a is destroyed, so b holds its own copies, the string included.
    EXPECT_EQ(Real("ds_stack_pop", {b}), 2);
    EXPECT_EQ(Text("ds_stack_pop", {b}), "x");
}

TEST_F(DS_Stack, CopyOntoItselfKeepsTheItems) {
    int s = Index("ds_stack_create");
    Call("ds_stack_push", {s, "kept"});
    Call("ds_stack_copy", {s, s});
    EXPECT_EQ(Text("ds_stack_top", {s}), "kept");
}

using DS_Queue = DSTest;

TEST_F(DS_Queue, DequeuesFirstInFirstOut) {
    int q = Index("ds_queue_create");
    Call("ds_queue_enqueue", {q, "a"});
    Call("ds_queue_enqueue", {q, 2});
    Call("ds_queue_enqueue", {q, "c"});
    EXPECT_EQ(Text("ds_queue_head", {q}), "a");
    EXPECT_EQ(Text("ds_queue_tail", {q}), "c");
    EXPECT_EQ(Text("ds_queue_dequeue", {q}), "a");
    EXPECT_EQ(Real("ds_queue_dequeue", {q}), 2);
    EXPECT_EQ(Real("ds_queue_size", {q}), 1);
    Call("ds_queue_dequeue", {q});
    EXPECT_EQ(Real("ds_queue_empty", {q}), 1);
    for (const char *name : {"ds_queue_dequeue", "ds_queue_head", "ds_queue_tail"}) {
        Val empty = Call(name, {q});
        EXPECT_TRUE(empty.IsReal() && empty.Real() == 0) << name;
    }
}

// After a dequeue, a head of at least 17 that is past half the end moves the rest down.
TEST_F(DS_Queue, CompactsOnceTheSpentFrontIsLargeEnough) {
    struct Case {
        int items, dequeues, head, end;
    } cases[] = {
        {20, 16, 16, 20}, // head below 17
        {20, 17, 0, 3},   // 17 > 20 / 2
        {34, 17, 17, 34}, // 17 is not past 34 / 2
        {34, 18, 0, 16},  {40, 20, 20, 40}, {40, 21, 0, 19},
    };
    // Worked cases: 20 items with 17 dequeued gives head 17, which is at least 17 and past 10, so
    // the three live items move to 0..3. With 34 items, 17 dequeued is not past 17, but 18 is,
    // leaving 16 items at 0..16.
    for (const Case &c : cases) {
        int q = Index("ds_queue_create");
        for (int i = 0; i < c.items; ++i)
            Call("ds_queue_enqueue", {q, i});
        for (int i = 0; i < c.dequeues; ++i)
            EXPECT_EQ(Real("ds_queue_dequeue", {q}), i);
        const CDS_Queue *queue = DS_GetQueueTable().Get(q);
        EXPECT_EQ(queue->HeadIndex(), c.head) << c.items << " items, " << c.dequeues << " dequeued";
        EXPECT_EQ(queue->End(), c.end) << c.items << " items, " << c.dequeues << " dequeued";
        EXPECT_EQ(Real("ds_queue_head", {q}), c.dequeues);
        EXPECT_EQ(Real("ds_queue_tail", {q}), c.items - 1);
        // Every slot from the end to the capacity must hold the real 0, so a moved-down item
        // leaves no copy behind in its old slot.
        for (int i = queue->End(); i < queue->Capacity(); ++i)
            EXPECT_TRUE(queue->Items()[i].kind == kKindReal && queue->Items()[i].real == 0) << i; // released
        Call("ds_queue_destroy", {q});
    }
}

TEST_F(DS_Queue, KeepsOrderThroughCompactionAndGrowth) {
    int q = Index("ds_queue_create");
    int next = 0;
    int expected = 0;
    // Each round enqueues seven and dequeues five, so the queue gains two a round; ASSERT stops at
    // the first value out of order.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 7; ++i)
            Call("ds_queue_enqueue", {q, next++});
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(Real("ds_queue_dequeue", {q}), expected++);
    }
    // 350 enqueued minus 250 dequeued leaves 100.
    EXPECT_EQ(Real("ds_queue_size", {q}), next - expected);
}

TEST_F(DS_Queue, CopyTakesEndHeadAndCapacity) {
    int a = Index("ds_queue_create");
    int b = Index("ds_queue_create");
    for (int i = 0; i < 5; ++i)
        Call("ds_queue_enqueue", {a, i});
    Call("ds_queue_dequeue", {a});
    Call("ds_queue_dequeue", {a});
    Call("ds_queue_enqueue", {b, "gone"});
    // The copy takes a's spent front as well: head 2, end 5 and capacity 16, replacing b's "gone".
    Call("ds_queue_copy", {b, a});
    const CDS_Queue *copy = DS_GetQueueTable().Get(b);
    EXPECT_EQ(copy->HeadIndex(), 2);
    EXPECT_EQ(copy->End(), 5);
    EXPECT_EQ(copy->Capacity(), 16);
    EXPECT_EQ(Real("ds_queue_dequeue", {b}), 2);
    Call("ds_queue_clear", {b});
    EXPECT_EQ(Real("ds_queue_size", {b}), 0);
    // Clearing releases the buffer, so the pointer taken earlier now shows capacity 0.
    EXPECT_EQ(copy->Capacity(), 0);
}

using DS_QueueNative = DSTest;

TEST_F(DS_QueueNative, CallsByIndexReportLikeTheBuiltins) {
    int q = Index("ds_queue_create");
    Call("ds_queue_enqueue", {q, 4});
    // The native calls take the index directly and return plain results: a size, or a success flag
    // with the value in out.
    EXPECT_EQ(DS_QueueSize(q), 1);
    Val out;
    EXPECT_TRUE(DS_QueueDequeue(q, out.v));
    EXPECT_EQ(out.Real(), 4);
    // Dequeuing from an empty queue returns false and leaves out as it was.
    EXPECT_FALSE(DS_QueueDequeue(q, out.v));
    DS_QueueClear(q);
    EXPECT_TRUE(errors.empty());
    // Index q + 1 names no queue, so the size, dequeue and clear calls each report the missing
    // message once, three reports in all.
    EXPECT_EQ(DS_QueueSize(q + 1), 0);
    EXPECT_FALSE(DS_QueueDequeue(q + 1, out.v));
    DS_QueueClear(q + 1);
    EXPECT_EQ(Reports(kDSMissingMessage), 3);
}

} // namespace
