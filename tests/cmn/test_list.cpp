// Locked lists: order, taking, walking with the changed bit, shared locks
// and use from several threads.
#include "cmn/list.h"
#include "pc/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exercises the locked list from one thread and then from several. Most tests share a fixture
// whose list takes its keys from itemKey, put stack-allocated items on it and compare the order,
// read back as a string by names, with an order worked out by hand. The walking tests pass their
// results through two globals, which must be set or cleared before each walk. The last two tests
// build their own lists to check who owns a lock and that concurrent adding and taking loses
// nothing.
struct Item {
    LIST_link link;
    uint32_t key;
    char name;
};

uint32_t itemKey(void *item, intptr_t) { return static_cast<Item *>(item)->key; }

// Asks for index 0, 1, 2 and so on until LIST_item gives null, so an empty list yields an empty
// string. The calls are separate, so the result is one consistent picture only while no other
// thread changes the list.
std::string names(LIST_header *list)
{
    std::string s;
    for (int i = 0; void *p = LIST_item(list, i); i++)
        s += static_cast<Item *>(p)->name;
    return s;
}

// The items a test adds are locals of its body and end before TearDown runs, so LIST_free may meet
// a list that still points at them.
class List : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs on a list that
    // was not set up.
    void SetUp() override { ASSERT_EQ(LIST_init(&list, itemKey, 0), 1); }
    void TearDown() override { LIST_free(&list); }
    LIST_header list{};
};

TEST_F(List, InsertKeepsAscendingKeysNewestFirstAmongEquals)
{
    Item a{{}, 5, 'a'}, b{{}, 3, 'b'}, c{{}, 5, 'c'}, d{{}, 9, 'd'}, e{{}, 0, 'e'};
    // The order grows as a, ba, bca, bcad, ebcad: c has the same key as a and goes in front of it.
    for (Item *p : {&a, &b, &c, &d, &e})
        LIST_insert(&list, p);
    EXPECT_EQ(names(&list), "ebcad");
    EXPECT_EQ(LIST_count(&list), 5);
    EXPECT_EQ(LIST_headkey(&list), 0u);

    EXPECT_EQ(LIST_findkey(&list, 5), &c);
    // Key 4 falls between two present keys and 10 lies past the last, so both ways for a search to
    // run out are covered.
    EXPECT_EQ(LIST_findkey(&list, 4), nullptr);
    EXPECT_EQ(LIST_findkey(&list, 10), nullptr);
    // Finding left c in place, so taking the same key first yields c again and only then the older
    // a.
    EXPECT_EQ(LIST_takekey(&list, 5), &c);
    EXPECT_EQ(c.link.next, nullptr);
    EXPECT_EQ(LIST_takekey(&list, 5), &a);
    EXPECT_EQ(LIST_takekey(&list, 5), nullptr);
    EXPECT_EQ(LIST_takekey(&list, 9), &d);
    EXPECT_EQ(names(&list), "eb");
    // The tail follows: appending goes after b.
    LIST_append(&list, &d);
    EXPECT_EQ(names(&list), "ebd");
}

// All keys are 0, so the order comes from the operations alone.
TEST_F(List, QueueAndStackOperations)
{
    Item a{{}, 0, 'a'}, b{{}, 0, 'b'}, c{{}, 0, 'c'};
    LIST_append(&list, &a);
    LIST_append(&list, &b);
    LIST_push(&list, &c);
    // A null item is ignored at either end; the string and the index checks below would show a
    // stray entry.
    LIST_push(&list, nullptr);
    LIST_append(&list, nullptr);
    EXPECT_EQ(names(&list), "cab");
    // Indexes count from 0 at the head: c is 0, a is 1, b is 2.
    EXPECT_EQ(LIST_indexof(&list, &b), 2);
    EXPECT_EQ(LIST_indexof(&list, nullptr), -1);
    EXPECT_EQ(LIST_item(&list, 3), nullptr);
    EXPECT_EQ(LIST_item(&list, -1), nullptr);

    EXPECT_EQ(LIST_poptail(&list), &b);
    EXPECT_EQ(LIST_pop(&list), &c);
    EXPECT_EQ(c.link.next, nullptr);
    // The last item: head and tail both go.
    EXPECT_EQ(LIST_poptail(&list), &a);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(LIST_count(&list), 0);
    EXPECT_EQ(LIST_poptail(&list), nullptr);
    EXPECT_EQ(LIST_item(&list, 0), nullptr);
    // An empty list answers with the highest 32-bit value, so a real item with that key cannot be
    // told from no item by this call alone.
    EXPECT_EQ(LIST_headkey(&list), 0xFFFFFFFFu);

    // Popping an empty list still marks it changed.
    list.flags &= ~LIST_CHANGED;
    EXPECT_EQ(LIST_pop(&list), nullptr);
    EXPECT_NE(list.flags & LIST_CHANGED, 0u);
    LIST_append(&list, &a);
    EXPECT_EQ(LIST_pop(&list), &a);
}

TEST_F(List, RemoveOnlyWhatIsOnTheList)
{
    LIST_header other{};
    ASSERT_EQ(LIST_init(&other, nullptr, 0), 1);
    Item a{{}, 0, 'a'}, b{{}, 0, 'b'}, c{{}, 0, 'c'}, x{{}, 0, 'x'};
    for (Item *p : {&a, &b, &c})
        LIST_append(&list, p);
    LIST_append(&other, &x);

    // x is linked, but on the other list. Removal has to find the item on the given list, and a
    // miss must leave both lists as they were.
    EXPECT_EQ(LIST_remove(&list, &x), 0);
    EXPECT_EQ(LIST_remove(&list, nullptr), 0);
    EXPECT_EQ(names(&list), "abc");
    EXPECT_EQ(LIST_count(&other), 1);
    EXPECT_EQ(LIST_remove(&list, &c), 1); // the tail
    EXPECT_EQ(list.tail, &b);
    EXPECT_EQ(LIST_remove(&list, &a), 1); // the head
    EXPECT_EQ(names(&list), "b");
    // This form of removal is called with the list's lock already held by the caller.
    LIST_lock(&list);
    EXPECT_EQ(LIST_removeunlocked(&list, &b), 1);
    LIST_unlock(&list);
    EXPECT_EQ(LIST_remove(&list, &b), 0);
    EXPECT_EQ(LIST_count(&list), 0);

    // The default key is the item's address (its low 32 bits).
    EXPECT_EQ(LIST_headkey(&other), (uint32_t)(uintptr_t)&x);
    // The fixture frees only its own list, so this one is released by hand.
    LIST_free(&other);
}

TEST_F(List, FindAndTakeByTest)
{
    Item a{{}, 1, 'a'}, b{{}, 2, 'b'}, c{{}, 3, 'c'};
    for (Item *p : {&a, &b, &c})
        LIST_append(&list, p);
    // It captures nothing, so it converts to a plain function pointer; the threshold arrives
    // through the data argument.
    auto keyAbove = [](void *item, intptr_t data) { return static_cast<Item *>(item)->key > (uint32_t)data ? 1 : 0; };
    EXPECT_EQ(LIST_find(&list, keyAbove, 1), &b);
    EXPECT_EQ(LIST_find(&list, keyAbove, 3), nullptr);
    // Without a test function the first item matches.
    EXPECT_EQ(LIST_find(&list, nullptr, 0), &a);
    EXPECT_EQ(LIST_takefind(&list, keyAbove, 2), &c);
    // c and a are gone now, one from each end, so b must be both head and tail.
    EXPECT_EQ(LIST_takefind(&list, nullptr, 0), &a);
    EXPECT_EQ(names(&list), "b");
    EXPECT_EQ(list.tail, &b);
}

std::string visited;
// The name is recorded before the decision, so the stopping item shows up in visited. A stopAt of
// 0 matches no item, because the names are letters.
int visit(void *item, intptr_t stopAt)
{
    visited += static_cast<Item *>(item)->name;
    return static_cast<Item *>(item)->name == (char)stopAt ? 0 : 1;
}

// The callback gets an item and one number but no list, so the list to remove from is handed over
// here.
LIST_header *walkedList;
int visitAndRemove(void *item, intptr_t)
{
    visited += static_cast<Item *>(item)->name;
    LIST_remove(walkedList, item);
    return 1;
}

TEST_F(List, ForeachStopsOnZeroOrChange)
{
    Item items[5];
    for (int i = 0; i < 5; i++) {
        items[i] = Item{{}, 0, (char)('a' + i)};
        LIST_append(&list, &items[i]);
    }
    for (auto walk : {LIST_foreach, LIST_foreachlocked}) {
        // Every item visited, nothing changed: -1.
        visited.clear();
        // The first pass of this loop ends with the bit set, so the second must clear it again.
        list.flags &= ~LIST_CHANGED;
        EXPECT_EQ(walk(&list, visit, 0), -1);
        EXPECT_EQ(visited, "abcde");
        EXPECT_EQ(list.flags & LIST_CHANGED, 0u);

        // A zero for the third item: three visited.
        visited.clear();
        // The result counts the items visited, including the one that returned zero.
        EXPECT_EQ(walk(&list, visit, 'c'), 3);
        EXPECT_EQ(visited, "abc");

        // A changed bit set before the walk is kept for later readers but
        // does not stop the walk.
        list.flags |= LIST_CHANGED;
        visited.clear();
        EXPECT_EQ(walk(&list, visit, 0), -1);
        EXPECT_EQ(visited, "abcde");
        EXPECT_NE(list.flags & LIST_CHANGED, 0u);
    }

    // The function may remove the item it was given: the walk ends there.
    walkedList = &list;
    visited.clear();
    // The callback returns 1, so it is the removal that ends the walk. The bit is still set from
    // the loop above, which means a change made during the walk must be told apart from an older
    // one.
    EXPECT_EQ(LIST_foreach(&list, visitAndRemove, 0), 1);
    EXPECT_EQ(visited, "a");
    EXPECT_EQ(names(&list), "bcde");
}

TEST(ListLock, SharedLockOutlivesTheBorrower)
{
    LIST_header owner{}, borrower{};
    ASSERT_EQ(LIST_init(&owner, nullptr, 0), 1);
    // Read after owner has taken its lock, so giving that lock back later shows as exactly one
    // more.
    int freeLocks = LOCK_poolfree();
    LIST_initshared(&borrower, itemKey, 0, &owner);
    EXPECT_EQ(borrower.lock, owner.lock);
    EXPECT_EQ(borrower.flags & LIST_OWNLOCK, 0u);
    EXPECT_NE(owner.flags & LIST_OWNLOCK, 0u);

    // Both lists change together under one lock.
    Item a{{}, 0, 'a'};
    LIST_lock(&owner);
    LIST_append(&owner, &a);
    // Between the pop and the append the item is on neither list; the lock hides that moment from
    // other threads. These calls must also work on a thread that already holds the lock.
    LIST_append(&borrower, LIST_pop(&owner));
    LIST_unlock(&owner);
    EXPECT_EQ(LIST_count(&borrower), 1);

    LIST_free(&borrower);
    EXPECT_EQ(borrower.lock, nullptr);
    EXPECT_EQ(LOCK_poolfree(), freeLocks); // the borrowed lock stays taken
    Item b{{}, 0, 'b'};
    LIST_push(&owner, &b);
    EXPECT_EQ(LIST_pop(&owner), &b);
    LIST_free(&owner);
    EXPECT_EQ(LOCK_poolfree(), freeLocks + 1);
}

TEST(ListLock, ProducersAndConsumersOnSeveralThreads)
{
    LIST_header queue{};
    ASSERT_EQ(LIST_init(&queue, itemKey, 0), 1);
    const int perProducer = 3000;
    // Sized once and never grown, because the list links the items in place and moving them would
    // break it.
    std::vector<Item> items(4 * perProducer);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; t++)
        producers.emplace_back([&, t] {
            for (int i = 0; i < perProducer; i++) {
                // Each producer has its own slice, so no item is added twice: thread 2 at i = 5
                // uses element 6005.
                Item &it = items[t * perProducer + i];
                it.key = (uint32_t)i;
                if (i & 1)
                    LIST_append(&queue, &it);
                else
                    LIST_insert(&queue, &it);
            }
        });
    std::vector<int> taken(2, 0);
    std::vector<std::thread> consumers;
    std::atomic<int> remaining{4 * perProducer};
    for (int t = 0; t < 2; t++)
        consumers.emplace_back([&, t] {
            // An empty queue does not mean the work is over, since producers may still be adding,
            // so consumers loop on the count of items not yet taken. A lost item would keep this
            // loop running for ever instead of failing a check.
            while (remaining.load() > 0) {
                void *p = t ? LIST_poptail(&queue) : LIST_pop(&queue);
                if (p) {
                    // Each consumer writes only its own counter, and the sum is read after the
                    // joins, so plain ints are enough.
                    taken[t]++;
                    remaining--;
                }
            }
        });
    for (auto &p : producers)
        p.join();
    for (auto &c : consumers)
        c.join();
    EXPECT_EQ(taken[0] + taken[1], 4 * perProducer);
    EXPECT_EQ(LIST_count(&queue), 0);
    EXPECT_EQ(queue.head, nullptr);
    EXPECT_EQ(queue.tail, nullptr);
    LIST_free(&queue);
}

} // namespace
