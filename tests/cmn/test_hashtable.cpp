// String hash table: hash values, chains, capacity and slot reuse.
#include "cmn/hashtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Pinned values: bytes are signed and right shifts arithmetic, so keys with a
// high byte or a negative running hash differ from the unsigned textbook form.
TEST(Hashtable, HashUsesSignedBytesAndArithmeticShifts)
{
    EXPECT_EQ(HASHTABLE_hash("a"), (int32_t)0xca2e9442);
    EXPECT_EQ(HASHTABLE_hash("AUDIO"), -1023870704);                // differs with logical shifts
    EXPECT_EQ(HASHTABLE_hash("OPTIONS/HALF_MINUTES"), -417772865);
    EXPECT_EQ(HASHTABLE_hash("\xe9T\xc9"), 2077176129);             // differs with unsigned bytes
    EXPECT_EQ(HASHTABLE_hash(""), 0);
}

TEST(Hashtable, SizeIsHeaderPlusSixteenBytesABucket)
{
    int b = -1;
    EXPECT_EQ(HASHTABLE_size(800, &b), 24 + 16 * 1024);
    EXPECT_EQ(b, 1024);
    EXPECT_EQ(HASHTABLE_size(1024, &b), 16408);
    EXPECT_EQ(b, 1024);
    EXPECT_EQ(HASHTABLE_size(0, &b), 40);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(HASHTABLE_size(3, &b), 24 + 16 * 4);
    EXPECT_EQ(b, 4);
}

TEST(Hashtable, OneBucketHoldsOneKeyAndReusesItsSlot)
{
    alignas(8) unsigned char mem[64];
    HASHTABLE_table *t = HASHTABLE_init(mem, sizeof mem, 1);
    ASSERT_NE(t, nullptr);
    // Keys live behind the table in the same block.
    char *a = reinterpret_cast<char *>(mem) + 40;
    char *b = a + 8;
    std::strcpy(a, "A");
    std::strcpy(b, "B");

    EXPECT_EQ(HASHTABLE_add(t, a, 7), 1);
    EXPECT_EQ(HASHTABLE_add(t, a, 8), 0); // replaced
    EXPECT_EQ(HASHTABLE_find(t, "A"), 8u);
    EXPECT_EQ(HASHTABLE_add(t, b, 9), -1); // full: refused, never probes forever
    EXPECT_EQ(HASHTABLE_find(t, "B"), 0u);
    EXPECT_EQ(HASHTABLE_remove(t, "A"), 1);
    EXPECT_EQ(HASHTABLE_remove(t, "A"), 0);
    EXPECT_EQ(HASHTABLE_find(t, "A"), 0u);
    EXPECT_EQ(HASHTABLE_add(t, b, 9), 1);
    EXPECT_EQ(HASHTABLE_find(t, "B"), 9u);
    EXPECT_EQ(t->entries, 1u);
}

TEST(Hashtable, ChainsKeepEveryKeyThroughRemovals)
{
    // More keys than buckets per chain: 64 keys in 64 buckets force collisions.
    std::vector<std::string> keys;
    for (int i = 0; i < 64; i++)
        keys.push_back("KEY" + std::to_string(i * 37));
    std::string names;
    for (auto &k : keys)
        names += k + '\0';

    HASHTABLE_table *t = HASHTABLE_create(64, 0, names.data());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ownsMemory, 1u);
    size_t at = 0;
    std::vector<const char *> ptr;
    for (auto &k : keys) {
        ptr.push_back(names.data() + at);
        at += k.size() + 1;
    }
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(HASHTABLE_add(t, ptr[i], (uint32_t)i + 100), 1) << keys[i];
    EXPECT_EQ(t->entries, 64u);
    EXPECT_EQ(HASHTABLE_add(t, "OUTSIDE", 1), -1); // full
    for (int i = 0; i < 64; i += 2)
        ASSERT_EQ(HASHTABLE_remove(t, keys[i].c_str()), 1);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(HASHTABLE_find(t, keys[i].c_str()), i % 2 ? (uint32_t)i + 100 : 0u) << keys[i];
    for (int i = 0; i < 64; i += 2)
        ASSERT_EQ(HASHTABLE_add(t, ptr[i], (uint32_t)i + 200), 1);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(HASHTABLE_find(t, keys[i].c_str()), (uint32_t)i + (i % 2 ? 100 : 200));
    EXPECT_EQ(HASHTABLE_find(t, "key37"), 0u); // case matters
    HASHTABLE_free(t);
}

TEST(Hashtable, KeysBeforeTheBaseAreRefused)
{
    char names[32] = "EARLY";
    std::strcpy(names + 16, "LATE");
    alignas(8) unsigned char mem[24 + 16 * 4];
    HASHTABLE_table *t = HASHTABLE_init(mem, sizeof mem, 4, names + 8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(HASHTABLE_add(t, names, 1), -1);
    EXPECT_EQ(HASHTABLE_add(t, names + 16, 2), 1);
    EXPECT_EQ(HASHTABLE_find(t, "EARLY"), 0u);
    EXPECT_EQ(HASHTABLE_find(t, "LATE"), 2u);
    EXPECT_EQ(t->entries, 1u);
}

TEST(Hashtable, InitRefusesBadLayouts)
{
    alignas(8) unsigned char mem[256];
    EXPECT_EQ(HASHTABLE_init(mem, sizeof mem, 3), nullptr);   // not a power of two
    EXPECT_EQ(HASHTABLE_init(mem, 24 + 16 * 4 - 1, 4), nullptr); // too small
    EXPECT_EQ(HASHTABLE_init(mem + 1, 200, 4), nullptr);      // misaligned
    HASHTABLE_table *t = HASHTABLE_init(mem, sizeof mem, 8);
    ASSERT_NE(t, nullptr);
    HASHTABLE_free(t); // caller memory: header cleared only
    EXPECT_EQ(t->buckets, 0u);
    EXPECT_EQ(HASHTABLE_find(t, "X"), 0u);
}
