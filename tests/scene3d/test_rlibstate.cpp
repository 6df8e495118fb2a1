// Attribute sets, the render-state cache and the game's attribute ids.
#include "rlibtest.h"

#include "cmn/clip.h"

namespace {

using RlibState = Rlib;

// Ids 7, 8 and 9 each copy an array into consecutive library states, from 24, 28 and 32 on. How
// many elements they take comes from the last count given through id 10, so the count has to be
// set first.
TEST_F(RlibState, ArrayIdsFollowTheLastCount)
{
    AttribSet *set = RLIB_getscene(0);
    int anims[4] = {5, 6, 7, 8}, frames[4] = {1, 2, 3, 4};
    float weights[4] = {0.5f, 0.25f, 1.0f, 2.0f};
    RLIB_attrib(set, 10, 3);
    RLIB_attribv(set, 7, anims);
    RLIB_attribv(set, 8, frames);
    RLIB_attribv(set, 9, weights);
    std::intptr_t v;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(RLIB_findattrib(set, RLIB_LIBRARY | (24 + i), &v));
        EXPECT_EQ(v, anims[i]);
        ASSERT_TRUE(RLIB_findattrib(set, RLIB_LIBRARY | (28 + i), &v));
        EXPECT_EQ(v, frames[i]);
        ASSERT_TRUE(RLIB_findattrib(set, RLIB_LIBRARY | (32 + i), &v));
        EXPECT_EQ(RLIB_statefloat(v), weights[i]);
    }
    // With a count of 3, the fourth element of the array is not read into state 27, which stays
    // absent from the set.
    EXPECT_FALSE(RLIB_findattrib(set, RLIB_LIBRARY | 27, &v));
    // A smaller count later sets fewer and leaves the others.
    int more[4] = {50, 60, 70, 80};
    RLIB_attrib(set, 10, 1);
    RLIB_attribv(set, 7, more);
    // Only state 24 takes a new value. State 25 keeps the 6 from the longer array, so a shorter
    // one does not clear what is left behind it.
    RLIB_findattrib(set, RLIB_LIBRARY | 24, &v);
    EXPECT_EQ(v, 50);
    RLIB_findattrib(set, RLIB_LIBRARY | 25, &v);
    EXPECT_EQ(v, 6);
    RLIB_findattrib(set, RLIB_LIBRARY | RLIB_ARRAYCOUNT, &v);
    EXPECT_EQ(v, 1);
    // The count is held to the four states there are.
    RLIB_attrib(set, 10, 9);
    EXPECT_EQ(RLIB_arraycount(), 4);
    RLIB_attrib(set, 10, 0);
    RLIB_attribv(set, 8, more); // count 0: nothing
    RLIB_findattrib(set, RLIB_LIBRARY | 28, &v);
    EXPECT_EQ(v, 1);
}

// The game's ids carry the kind of state in the thousands: 1010 is driver state 10 and 2010 is
// library state 10. An id that maps to no state must leave the set as it was, which the entry
// count shows.
TEST_F(RlibState, GameIdsOutsideTheCacheAreIgnored)
{
    AttribSet *set = RLIB_getscene(1);
    RLIB_attrib(set, 1010, 2);  // driver state 10
    RLIB_attrib(set, 2002, 1);  // library state 2
    RLIB_attribf(set, 2010, 0.5f);
    const int ignored[] = {0, 5, 7, 11, 999, 1068, 1074, 1075, 1999, 2023, 2035, 3000, -1};
    for (int id : ignored)
        RLIB_attrib(set, id, 77);
    RLIB_attribf(set, 3, 1.0f); // only ids above 10 take floats
    // The direct setter takes cache ids without the thousands and has its own limits: library
    // state 36 and driver state 68 are both turned away.
    RLIB_setattrib(set, RLIB_LIBRARY | 36, 1);
    RLIB_setattrib(set, 68, 1);
    EXPECT_EQ(RLIB_attribcount(set), 3);
    std::intptr_t v;
    ASSERT_TRUE(RLIB_findattrib(set, 10, &v));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(RLIB_findattrib(set, RLIB_LIBRARY | RLIB_NEAR, &v));
    EXPECT_EQ(RLIB_statefloat(v), 0.5f);
    // Library entries stay in front of the driver entries.
    EXPECT_EQ(set->libCount, 2u);
    EXPECT_EQ(set->entries[2].id, 10u);
    // Setting an id again keeps one entry with the last value.
    RLIB_attrib(set, 1010, 0);
    EXPECT_EQ(RLIB_attribcount(set), 3);
    RLIB_findattrib(set, 10, &v);
    EXPECT_EQ(v, 0);
}

TEST_F(RlibState, SecondSetupKeepsTheScenes)
{
    RenderScene *first = RLIB_getscene(0);
    RLIB_attrib(first, 1010, 2);
    // The callback is a plain function pointer, so the lambda cannot capture, and the counter has
    // to be static.
    static int called = 0;
    RLIB_setscenecallback(0, [](int) { called++; }, 1);
    RLIB_setoption(4, 5);
    // The new scene count takes effect at this second setup. Scenes that exist already keep their
    // address, attributes and callback, so pointers held to them stay valid, and the added ones
    // start empty.
    RLIB_setup();
    ASSERT_EQ(RLIB_scenecount(), 5);
    EXPECT_EQ(RLIB_getscene(0), first);
    std::intptr_t v;
    ASSERT_TRUE(RLIB_findattrib(RLIB_getscene(0), 10, &v));
    EXPECT_EQ(v, 2);
    ASSERT_NE(first->post, nullptr);
    first->post(0);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(RLIB_attribcount(RLIB_getscene(4)), 0);
    EXPECT_EQ(RLIB_getscene(4)->post, nullptr);
    EXPECT_EQ(RLIB_getscene(5), nullptr);
    EXPECT_EQ(RLIB_framenumber(), 1);
}

TEST_F(RlibState, ApplyingTwiceRestoresTheCache)
{
    AttribSet set;
    set.set(RLIB_LIBRARY | RLIB_DEPTHOFFSET, 100);
    set.set(RLIB_LIBRARY | RLIB_QUEUE, 1);
    set.set(KARVEN_STATE_BLEND, 2);
    // The depth offset is added to the cached value where the other states replace it, so the test
    // notes the starting value to compare with.
    std::intptr_t offset = RLIB_libstate(RLIB_DEPTHOFFSET);
    RLIB_pushattribs(&set);
    EXPECT_EQ(RLIB_libstate(RLIB_DEPTHOFFSET), offset + 100);
    EXPECT_EQ(RLIB_libstate(RLIB_QUEUE), 1);
    EXPECT_EQ(RLIB_pendingstate(KARVEN_STATE_BLEND), 2);
    RLIB_popattribs(&set);
    EXPECT_EQ(RLIB_libstate(RLIB_DEPTHOFFSET), offset);
    EXPECT_EQ(RLIB_libstate(RLIB_QUEUE), 0);
    EXPECT_EQ(RLIB_pendingstate(KARVEN_STATE_BLEND), -1);
    std::intptr_t v;
    RLIB_findattrib(&set, RLIB_LIBRARY | RLIB_DEPTHOFFSET, &v);
    // After the pop the set holds its own values again and can be applied once more.
    EXPECT_EQ(v, 100);
    RLIB_findattrib(&set, KARVEN_STATE_BLEND, &v);
    EXPECT_EQ(v, 2);
    // Nested sets undone in reverse order.
    AttribSet outer, inner;
    outer.set(KARVEN_STATE_BLEND, 2);
    inner.set(KARVEN_STATE_BLEND, 0);
    // Each push trades values with the cache. The outer set takes -1 and leaves 2, then the inner
    // one takes 2 and leaves 0. Popping in the other order would hand the values back to the wrong
    // sets.
    RLIB_pushattribs(&outer);
    RLIB_pushattribs(&inner);
    EXPECT_EQ(RLIB_pendingstate(KARVEN_STATE_BLEND), 0);
    RLIB_popattribs(&inner);
    EXPECT_EQ(RLIB_pendingstate(KARVEN_STATE_BLEND), 2);
    RLIB_popattribs(&outer);
    EXPECT_EQ(RLIB_pendingstate(KARVEN_STATE_BLEND), -1);
}

// Each call of nullRecord returns what the driver received since the last one, so each check sees
// only the flush before it. The cache keeps pending values apart from sent ones, and a flush
// passes on just the differences.
TEST_F(RlibState, FlushSendsOnlyChangesAndNothingAfterAReset)
{
    RLIB_flushstate();
    std::string rec = nullRecord();
    EXPECT_FALSE(contains(rec, "setstate(")) << rec;
    EXPECT_EQ(RLIB_currenttexture(), 0); // untextured
    AttribSet set;
    set.set(KARVEN_STATE_BLEND, 2);
    set.set(KARVEN_STATE_CULL, 3);
    set.set(KARVEN_STATE_TEXTURE, 1); // never sent
    RLIB_pushattribs(&set);
    RLIB_flushstate();
    rec = nullRecord();
    EXPECT_LT(rec.find("setstate(2,3)"), rec.find("setstate(10,2)")) << rec; // ascending
    EXPECT_FALSE(contains(rec, "setstate(1,")) << rec;
    RLIB_popattribs(&set);
    // Between the pop and this push nothing is flushed, so the pending values leave and return
    // while the sent ones stay the same.
    RLIB_pushattribs(&set);
    RLIB_flushstate(); // the driver has these values already
    EXPECT_FALSE(contains(nullRecord(), "setstate(")) << rec;
    // A set equal to the cache marks nothing.
    AttribSet same;
    same.set(KARVEN_STATE_BLEND, 2);
    RLIB_pushattribs(&same);
    RLIB_flushstate();
    EXPECT_FALSE(contains(nullRecord(), "setstate("));
    RLIB_popattribs(&same);
    RLIB_popattribs(&set);
    // Sent values survive a reset: the same values are not sent again.
    RLIB_resetstate();
    RLIB_flushstate();
    EXPECT_FALSE(contains(nullRecord(), "setstate("));
    RLIB_pushattribs(&set);
    RLIB_flushstate();
    EXPECT_FALSE(contains(nullRecord(), "setstate("));
    RLIB_popattribs(&set);
    EXPECT_EQ(RLIB_sentstate(KARVEN_STATE_BLEND), 2);
}

// The value of driver state 1 is an index into the handle table, not a handle: 3 picks 8 and 0
// picks 2. Numbers outside the four entries, such as -1 and 4, give 0, which is untextured.
TEST_F(RlibState, DriverStateOnePicksTheTexture)
{
    std::intptr_t handles[4] = {2, 4, 6, 8};
    RlibHandles table{4, handles};
    AttribSet set;
    // The attribute stores only the address, so the table and its handles must outlive each flush
    // that uses the set.
    set.set(RLIB_LIBRARY | RLIB_HANDLES, reinterpret_cast<std::intptr_t>(&table));
    struct Case {
        std::intptr_t n, handle;
    };
    const Case cases[] = {{3, 8}, {0, 2}, {-1, 0}, {4, 0}, {1000, 0}};
    for (const Case &c : cases) {
        set.set(KARVEN_STATE_TEXTURE, c.n);
        RLIB_pushattribs(&set);
        RLIB_flushstate();
        EXPECT_EQ(RLIB_currenttexture(), c.handle) << c.n;
        RLIB_popattribs(&set);
    }
    // Without a table no texture.
    RLIB_resetstate();
    AttribSet plain;
    plain.set(KARVEN_STATE_TEXTURE, 2);
    RLIB_pushattribs(&plain);
    RLIB_flushstate();
    EXPECT_EQ(RLIB_currenttexture(), 0);
    RLIB_popattribs(&plain);
}

// Fills library states with values that differ from their defaults and resets while the set is
// still pushed. What has changed afterwards is therefore the work of the reset.
TEST_F(RlibState, ResetValuesAndTheDirectSetters)
{
    AttribSet set;
    for (int n : {3, 12, 13, 14, 17, 20, 21, 22, 24})
        set.set(RLIB_LIBRARY | n, 7);
    set.set(RLIB_LIBRARY | 15, 0x105);
    RLIB_pushattribs(&set);
    RLIB_resetstate();
    EXPECT_EQ(RLIB_libstate(0) & 0xFF, 1);
    EXPECT_EQ(RLIB_libstate(9), 1);
    EXPECT_EQ(RLIB_statefloat(RLIB_libstate(RLIB_NEAR)), 0.001f);
    EXPECT_EQ(RLIB_statefloat(RLIB_libstate(RLIB_FAR)), 65535.0f);
    for (int n : {3, 12, 13, 14, 17, 20, 21})
        EXPECT_EQ(RLIB_libstate(n), 0) << n;
    // Only the low byte is cleared: 0x105 becomes 0x100.
    EXPECT_EQ(RLIB_libstate(15), 0x100);
    EXPECT_EQ(RLIB_libstate(22), 7); // not reset
    EXPECT_EQ(RLIB_libstate(24), 7);
    // After a reset the current texture is -1, which differs from the 0 for untextured.
    EXPECT_EQ(RLIB_currenttexture(), -1);
    // Called for its side effect: it empties the record before the direct setters are checked.
    nullRecord();
    RLIB_setdirect(4, 1, 0x301);
    std::string rec = nullRecord();
    EXPECT_TRUE(contains(rec, "settexture(4)") && contains(rec, "setstate(10,1)") && contains(rec, "setstate(11,1)"))
        << rec;
    // Texture and blend are the same as in the call before and are not sent again; the cull state
    // is the one new value.
    RLIB_setdirectcull(4, 1, 1);
    rec = nullRecord();
    EXPECT_FALSE(contains(rec, "settexture") || contains(rec, "setstate(10,")) << rec;
    EXPECT_TRUE(contains(rec, "setstate(2,1)")) << rec;
    EXPECT_EQ(RLIB_pendingstate(KARVEN_STATE_CULL), -1); // only the sent value moved
    // The clipper takes states 8 and 9 once.
    AttribSet clip;
    clip.set(RLIB_LIBRARY | RLIB_CLIPFORMAT, CLIP_FORMAT_ARGB);
    RLIB_pushattribs(&clip);
    RLIB_flushstate();
    EXPECT_EQ(CLIP_vertexformat(), CLIP_FORMAT_ARGB);
    RLIB_popattribs(&clip);
    RLIB_popattribs(&set); // its entries hold the reset values: the cache gets them back
}

} // namespace
