// The zone manager: merging into disjoint rectangles, the refresh calls of a
// flip, the bounds on zones and merges, and the aborts before ZONE_init.
#include "render/zone.h"

#include "../cmn/shapefixture.h"
#include "cmn/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

long long area(const ZoneRect &r) { return static_cast<long long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1); }

// Every pixel of the union is covered exactly once by out.
void expectDisjointCover(const std::vector<ZoneRect> &in, const ZoneRect *out, int n)
{
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            bool wanted = false;
            for (const ZoneRect &r : in)
                wanted |= x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
            int covered = 0;
            for (int i = 0; i < n; i++)
                covered += x >= out[i].x0 && x <= out[i].x1 && y >= out[i].y0 && y <= out[i].y1;
            ASSERT_EQ(covered, wanted ? 1 : 0) << x << "," << y;
        }
}

std::vector<ZoneRect> refreshClips;
void recordRefresh()
{
    const WindowRec *w = WINDOW_current();
    refreshClips.push_back(ZoneRect{w->x0, w->y0, w->x1 - 1, w->y1 - 1});
}

} // namespace

TEST(Zone, MergeMakesDisjointRectangles)
{
    struct Case {
        std::vector<ZoneRect> a, b;
        int count; // -1: any
    } cases[] = {
        {{{0, 0, 9, 9}}, {{5, 5, 14, 14}}, 3},     // overlapping corner
        {{{0, 0, 19, 19}}, {{5, 5, 9, 9}}, 1},     // inside an earlier one adds nothing
        {{{5, 5, 9, 9}}, {{0, 0, 19, 19}}, 5},     // around an earlier one: four bands
        {{{0, 0, 9, 9}}, {{10, 0, 19, 9}}, 2},     // touching, not overlapping
        {{{0, 0, 9, 9}, {9, 9, 20, 20}}, {{3, 3, 30, 5}, {0, 0, 39, 39}}, -1},
    };
    for (const Case &c : cases) {
        ZoneRect out[32];
        int n = ZONE_merge(c.a.data(), (int)c.a.size(), c.b.data(), (int)c.b.size(), out, 32);
        if (c.count >= 0) {
            EXPECT_EQ(n, c.count);
        }
        std::vector<ZoneRect> all = c.a;
        all.insert(all.end(), c.b.begin(), c.b.end());
        expectDisjointCover(all, out, n);
    }
    // Out of room: refused as a whole.
    ZoneRect a = {5, 5, 9, 9}, b = {0, 0, 19, 19}, out[3];
    EXPECT_EQ(ZONE_merge(&a, 1, &b, 1, out, 3), -1);
    // Empty rectangles (a zone started and never grown) add nothing.
    ZoneRect e = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    EXPECT_EQ(ZONE_merge(&e, 1, nullptr, 0, out, 3), 0);
    EXPECT_EQ(area(a), 25);
}

TEST(Zone, FlipRefreshesWholeThenZoneByZone)
{
    WindowRec *w = WINDOW_create(64, 48, 16, 0);
    WINDOW_set(w);
    refreshClips.clear();
    ZONE_init(recordRefresh, 16);
    const ZoneRect *list;
    ASSERT_EQ(ZONE_current(&list), 1); // everything
    EXPECT_EQ(ZONE_wholecount(), 2);
    ZONE_flip();
    ZONE_flip();
    ASSERT_EQ(refreshClips.size(), 2u);
    EXPECT_EQ(refreshClips[0].x1, 63);
    EXPECT_EQ(refreshClips[1].y1, 47);

    refreshClips.clear();
    ZONE_new();
    ZONE_add(5, 6);
    ZONE_add(2, 9);
    ZONE_addrect(10, 10, 4, 3);
    ZONE_addrect(0, 0, 0, 5); // nothing
    ASSERT_EQ(ZONE_current(&list), 2);
    EXPECT_EQ(list[0].x0, 2);
    EXPECT_EQ(list[0].y1, 9);
    EXPECT_EQ(list[1].x1, 13);
    EXPECT_EQ(list[1].y1, 12);
    ZONE_flip();
    ASSERT_EQ(refreshClips.size(), 2u);
    EXPECT_EQ(refreshClips[0].x0, 2);
    EXPECT_EQ(refreshClips[0].y0, 6);
    EXPECT_EQ(refreshClips[1].x1, 13);
    EXPECT_EQ(ZONE_previous(nullptr), 2);
    EXPECT_EQ(ZONE_current(nullptr), 0);
    // The window and its clip rectangle are as before the flip.
    EXPECT_EQ(WINDOW_current()->pixels, w->pixels);
    EXPECT_EQ(WINDOW_current()->x1, 64);

    // Overlapping zones of one frame, after the previous frame's.
    ZONE_addrect(0, 0, 10, 10);
    ZONE_addrect(5, 5, 10, 10);
    ZONE_flip();
    int merged = ZONE_merged(&list);
    ASSERT_GT(merged, 4);
    std::vector<ZoneRect> all = {{2, 6, 5, 9}, {10, 10, 13, 12}, {0, 0, 9, 9}, {5, 5, 14, 14}};
    expectDisjointCover(all, list, merged);

    ZONE_purge();
    WINDOW_release();
    WINDOW_kill(w);
}

TEST(Zone, TooManyZonesRefreshWhole)
{
    WindowRec *w = WINDOW_create(32, 32, 16, 0);
    WINDOW_set(w);
    ZONE_init(recordRefresh, 2);
    ZONE_flip();
    ZONE_flip();
    ZONE_addrect(0, 0, 2, 2);
    ZONE_addrect(4, 4, 2, 2);
    ZONE_addrect(8, 8, 2, 2); // refused
    ZONE_add(30, 30);         // goes nowhere
    const ZoneRect *list;
    ASSERT_EQ(ZONE_current(&list), 2);
    EXPECT_EQ(list[1].x1, 5);
    EXPECT_EQ(ZONE_wholecount(), 2);
    refreshClips.clear();
    ZONE_flip();
    ZONE_flip();
    EXPECT_EQ(refreshClips.size(), 2u);
    EXPECT_EQ(refreshClips[0].x1, 31);

    // Two zones that need three merged pieces: the merge refreshes whole.
    ZONE_flip(); // empty previous list
    ZONE_addrect(5, 5, 5, 5);
    ZONE_addrect(0, 0, 20, 20);
    refreshClips.clear();
    ZONE_flip();
    ASSERT_EQ(ZONE_merged(&list), 1);
    EXPECT_EQ(refreshClips.size(), 1u);
    EXPECT_EQ(refreshClips[0].x1, 31);
    ZONE_purge();
    WINDOW_release();
    WINDOW_kill(w);
}

TEST(Zone, CallsBeforeInitAbort)
{
    shapefix::AbortCatcher catcher;
    ZONE_purge();
    ZONE_new();
    ZONE_add(1, 1);
    ZONE_flip();
    ASSERT_EQ(shapefix::aborts().size(), 3u);
    EXPECT_EQ(shapefix::aborts()[0], "ZONE_new - ZONE MANAGER NOT INITIALIZED.  MUST CALL ZONE_init().\n");
    EXPECT_EQ(shapefix::aborts()[1], "ZONE_add - ZONE MANAGER NOT INITIALIZED.  MUST CALL ZONE_init().\n");
    EXPECT_EQ(shapefix::aborts()[2], "ZONE_flip - ZONE MANAGER NOT INITIALIZED.  MUST CALL ZONE_init().\n");
}
