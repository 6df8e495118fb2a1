// The zone manager: dirty rectangles for partial screen updates.
//
// Each frame the caller starts zones (ZONE_new, grown by ZONE_add, or
// ZONE_addrect) around what it drew. ZONE_flip restores the previous and
// current frames' zones from the current window's shape onto the display
// (merged into disjoint rectangles, so no pixel is drawn twice), then calls
// the refresh callback for each of the current frame's zones with the clip
// rectangle set to it (or once for the whole clip rectangle after ZONE_init
// and after an overflow).
#pragma once

#include <cstdint>

// A rectangle with inclusive corners.
struct ZoneRect {
    int32_t x0, y0, x1, y1;
};

typedef void (*ZONE_refresh)();

enum { ZONE_WHOLEFLIPS = 2 }; // flips that refresh whole after init or an overflow

// Starts the manager with room for n zones a frame (a second call starts
// it again); a null callback means ZONE_defaultrefresh.
void ZONE_init(ZONE_refresh refresh, int n);
void ZONE_purge();
// Starts an empty zone; one beyond the n of ZONE_init is refused, and the
// next two flips refresh whole.
void ZONE_new();
// Grows the zone last started to hold (x, y).
void ZONE_add(int x, int y);
// A zone of width x height pixels from (x, y).
void ZONE_addrect(int x, int y, int width, int height);
void ZONE_flip();
// WINDOW_clear(0) over the clip rectangle.
void ZONE_defaultrefresh();

// Inspection: the zones of the frame being built, the previous frame's,
// and the merged list of the last flip; the count of whole refreshes to
// come.
int ZONE_current(const ZoneRect **list);
int ZONE_previous(const ZoneRect **list);
int ZONE_merged(const ZoneRect **list);
int ZONE_wholecount();
// Merges the rectangles of a and then of b into out (at most max
// entries) as disjoint rectangles; -1 when they would need more room.
int ZONE_merge(const ZoneRect *a, int na, const ZoneRect *b, int nb, ZoneRect *out, int max);
