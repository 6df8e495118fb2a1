// The zone manager: dirty rectangles, merged into disjoint ones at a flip.
#include "render/zone.h"

#include "cmn/abort.h"
#include "cmn/blit.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "pc/sys.h"

#include <climits>
#include <cstdio>

namespace {

// The three lists live in one block: current, previous, merged.
ZoneRect *block = nullptr;
// Places in each of the three lists, equal to the n of the last successful ZONE_init; 0 while
// there is no block.
int capacity = 0;
ZoneRect *currentList = nullptr, *previousList = nullptr, *mergedList = nullptr;
int currentCount = 0, previousCount = 0, mergedCount = 0;
// Counts down by one at each whole flip. While it is above 0, ZONE_flip skips the merge and calls
// the refresh callback once for the whole clip rectangle.
int wholeCount = 0;
bool refused = false; // the zone last asked for was refused: adds go nowhere
bool registered = false;
ZONE_refresh refreshFunction = nullptr;

// Everything: the clip rectangle clamps it to the window.
constexpr ZoneRect EVERYTHING = {0, 0, 32767, 32767};

// Corners are inclusive, so x0 == x1 is one pixel wide and not empty. A zone fresh from ZONE_new
// has its corners inverted and counts as empty.
bool empty(const ZoneRect &r) { return r.x0 > r.x1 || r.y0 > r.y1; }

// The larger left edge must not pass the smaller right edge, and likewise for rows. Rectangles
// that share just one edge pixel do overlap.
bool overlap(const ZoneRect &a, const ZoneRect &b)
{
    return (a.x0 > b.x0 ? a.x0 : b.x0) <= (a.x1 < b.x1 ? a.x1 : b.x1) &&
           (a.y0 > b.y0 ? a.y0 : b.y0) <= (a.y1 < b.y1 ? a.y1 : b.y1);
}

// Keeps out[0] to out[count - 1] disjoint. Entries already there are never moved or cut; only the
// incoming rectangle is.
struct Merger {
    ZoneRect *out;
    int count, max;
    bool full;

    // Inserts r, testing it against the merged rectangles from start on:
    // at the first it overlaps it is cut into its parts outside that one
    // (full-width bands above and below, full-height bands left and right
    // of the overlap), each inserted again; else it is appended.
    void insert(ZoneRect r, int start)
    {
        if (full || empty(r))
            return;
        for (int i = start; i < count; i++) {
            const ZoneRect m = out[i];
            if (!overlap(r, m))
                continue;
            // The rows both share. With r {0,0,9,9} and m {4,4,20,6} they are 4 to 6, so the parts
            // are {0,0,9,3}, {0,7,9,9} and {0,4,3,6}; nothing is left on the right as 9 < 20.
            // Entries up to i need no second test: r missed the earlier ones, and each part lies
            // outside m.
            int top = r.y0 > m.y0 ? r.y0 : m.y0, bottom = r.y1 < m.y1 ? r.y1 : m.y1;
            if (r.y0 < m.y0)
                insert(ZoneRect{r.x0, r.y0, r.x1, m.y0 - 1}, i + 1);
            if (r.y1 > m.y1)
                insert(ZoneRect{r.x0, m.y1 + 1, r.x1, r.y1}, i + 1);
            if (r.x0 < m.x0)
                insert(ZoneRect{r.x0, top, m.x0 - 1, bottom}, i + 1);
            if (r.x1 > m.x1)
                insert(ZoneRect{m.x1 + 1, top, r.x1, bottom}, i + 1);
            // What is left of r is the overlap itself, which m already covers.
            return;
        }
        if (count == max) {
            full = true;
            return;
        }
        out[count++] = r;
    }
};

// ABORT_callback may return, so callers test block again before they touch a list.
void requireStarted(const char *text)
{
    if (!block)
        ABORT_callback("%s", text);
}

void setClip(const ZoneRect &r)
{
    // Turns inclusive corners into an exclusive right and bottom: {10,10,19,19} passes 20 and 20.
    // A corner at INT_MAX stays as it is, since adding one would overflow.
    WINDOW_setclip(r.x0, r.y0, r.x1 < INT_MAX ? r.x1 + 1 : r.x1, r.y1 < INT_MAX ? r.y1 + 1 : r.y1);
}

} // namespace

// Rectangles of a go in first, so those of b are cut around them. One rectangle can leave up to
// four parts, so the result may need more than na + nb entries.
int ZONE_merge(const ZoneRect *a, int na, const ZoneRect *b, int nb, ZoneRect *out, int max)
{
    Merger m{out, 0, max, false};
    for (int i = 0; i < na; i++)
        m.insert(a[i], 0);
    for (int i = 0; i < nb; i++)
        m.insert(b[i], 0);
    return m.full ? -1 : m.count;
}

void ZONE_defaultrefresh() { WINDOW_clear(0); }

void ZONE_init(ZONE_refresh refresh, int n)
{
    if (block) {
        MEM_free(block);
        block = nullptr;
    } else if (!registered) {
        SYS_atexit(ZONE_purge);
        registered = true;
    }
    // At least one place is needed for the whole-window rectangle stored below.
    if (n < 1)
        n = 1;
    char tag[32];
    std::snprintf(tag, sizeof tag, "OVZone %d", n);
    // Computed in 64 bits so that a huge n fails the INT_MAX test below instead of wrapping to a
    // small allocation.
    long long bytes = 3LL * n * static_cast<long long>(sizeof(ZoneRect));
    block = bytes <= INT_MAX ? static_cast<ZoneRect *>(MEM_alloc(tag, static_cast<int>(bytes), 0)) : nullptr;
    if (!block) {
        ABORT_callback("ZONE_init - NOT ENOUGH MEMORY FOR %d ZONES.\n", n);
        capacity = 0;
        return;
    }
    capacity = n;
    currentList = block;
    previousList = block + n;
    mergedList = block + 2 * n;
    previousCount = mergedCount = 0;
    refreshFunction = refresh ? refresh : ZONE_defaultrefresh;
    wholeCount = ZONE_WHOLEFLIPS;
    // This takes one of the n places until the first flip, which makes it the previous frame's
    // zone.
    currentList[0] = EVERYTHING;
    currentCount = 1;
    refused = false;
}

void ZONE_purge()
{
    MEM_free(block);
    block = nullptr;
    capacity = currentCount = previousCount = mergedCount = 0;
    refused = false;
}

void ZONE_new()
{
    requireStarted("ZONE_new - ZONE MANAGER NOT INITIALIZED.  MUST CALL ZONE_init().\n");
    if (!block)
        return;
    if (currentCount == capacity) {
        // Until the next ZONE_new that finds room, or the next flip, points are dropped; otherwise
        // they would stretch the last accepted zone.
        refused = true;
        wholeCount = ZONE_WHOLEFLIPS;
        return;
    }
    refused = false;
    // Inverted corners let the first ZONE_add set all four: (5,7) gives {5,7,5,7}.
    currentList[currentCount++] = ZoneRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
}

void ZONE_add(int x, int y)
{
    requireStarted("ZONE_add - ZONE MANAGER NOT INITIALIZED.  MUST CALL ZONE_init().\n");
    if (!block || refused || currentCount == 0)
        return;
    ZoneRect &r = currentList[currentCount - 1];
    if (x < r.x0)
        r.x0 = x;
    if (x > r.x1)
        r.x1 = x;
    if (y < r.y0)
        r.y0 = y;
    if (y > r.y1)
        r.y1 = y;
}

void ZONE_addrect(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    ZONE_new();
    ZONE_add(x, y);
    // The far corner is inclusive: x 10 with width 5 ends at 14.
    ZONE_add(x + width - 1, y + height - 1);
}

void ZONE_flip()
{
    requireStarted("ZONE_flip - ZONE MANAGER NOT INITIALIZED.  MUST CALL ZONE_init().\n");
    if (!block)
        return;
    WindowState state;
    WINDOW_savestate(&state);
    const auto *source = static_cast<const ShapeHeader *>(WINDOW_current()->shape);
    // While whole refreshes are due the lists may be incomplete (a zone was
    // refused): everything is restored. A merge that runs out of room does
    // the same and refreshes whole.
    mergedCount = wholeCount > 0 ? -1
                                 : ZONE_merge(previousList, previousCount, currentList, currentCount, mergedList, capacity);
    // Raising wholeCount to 1 makes this flip refresh whole; it drops back to 0 below, so the next
    // flip can merge again.
    if (mergedCount < 0) {
        mergedList[0] = EVERYTHING;
        mergedCount = 1;
        if (wholeCount < 1)
            wholeCount = 1;
    }
    WINDOW_display();
    if (source) {
        for (int i = 0; i < mergedCount; i++) {
            setClip(mergedList[i]);
            SHAPE_blitopaqueat(source);
        }
    }
    // Puts back the caller's clip rectangle, which the restoring loop changed, before the callback
    // runs.
    WINDOW_restorestate(&state);
    if (wholeCount > 0) {
        refreshFunction();
        wholeCount--;
    } else {
        for (int i = 0; i < currentCount; i++) {
            if (empty(currentList[i]))
                continue;
            setClip(currentList[i]);
            refreshFunction();
        }
    }
    // Swaps the list pointers without copying. A pointer got earlier from ZONE_current now names
    // the previous frame's list.
    ZoneRect *t = previousList;
    previousList = currentList;
    previousCount = currentCount;
    currentList = t;
    currentCount = 0;
    refused = false;
    // Undoes the clip rectangles set for the callbacks, and window state they changed.
    WINDOW_restorestate(&state);
}

int ZONE_current(const ZoneRect **list)
{
    if (list)
        *list = currentList;
    return currentCount;
}

int ZONE_previous(const ZoneRect **list)
{
    if (list)
        *list = previousList;
    return previousCount;
}

// After a whole flip this is a single rectangle covering everything. The list belongs to the
// manager and is rewritten by the next flip.
int ZONE_merged(const ZoneRect **list)
{
    if (list)
        *list = mergedList;
    return mergedCount;
}

int ZONE_wholecount() { return wholeCount; }
