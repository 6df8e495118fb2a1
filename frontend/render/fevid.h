// Front-end movies: ".mad" files of MAD picture chunks interleaved with
// audio chunks, read through one streaming reader whose second sub-stream
// feeds a sound stream. Pictures are decoded ahead into six YUV frame
// buffers, shown as a grid of 256 x 256 textures when their time comes, and
// kept in step with the sound's play position.
//
// The video object (frontend/widgets/fevideo.h) drives the player through
// its hooks: FEVID_start, FEVID_stop and FEVID_update (its draw hook).
//
// Playing runs in phases, one step per update: 1 fill the six buffers, 2
// queue the sound and start the clock, 3 play (show due frames, decode into
// the freed buffers, skip when decoding falls behind), 4 the stream has
// ended (the last frames fall due, the sound plays out), then finished.
#pragma once

#include <cstdint>

struct FEVideoRecord;

enum {
    FEVID_ROWS = 10,
    FEVID_BUFFERS = 6,
    FEVID_BUFFERBYTES = 1228800, // one YUV frame buffer
    FEVID_RINGBYTES = 1048576,   // the reader's ring, beyond its tables
    FEVID_TILE = 256,
    FEVID_WAITMS = 2500,         // the longest wait for a chunk or for the sound's end
    FEVID_ENDSKIPMS = 134,       // an end frame is skipped below this lead
    FEVID_KEYSKIPMS = 67,        // below this lead, frames up to the next key frame are skipped
    FEVID_DRIFTLIMIT = 264,
    FEVID_RESTARTMS = -3000,     // the sound is this far behind: it started again
    FEVID_SOUNDCATEGORY = 7,
    FEVID_SOUNDBLOCKS = 30,
    FEVID_FASTMHZ = 300,
};

// Layouts: the object's own rectangle, the whole screen, the whole width
// from y 40 with the screen height - 80, the movie's own size centred.
enum { FEVID_LAYOUT_OBJECT = 0, FEVID_LAYOUT_SCREEN = 1, FEVID_LAYOUT_BAND = 2, FEVID_LAYOUT_CENTRE = 3 };

enum {
    FEVID_PHASE_IDLE = 0,
    FEVID_PHASE_FILL = 1,
    FEVID_PHASE_START = 2,
    FEVID_PHASE_PLAY = 3,
    FEVID_PHASE_ENDED = 4,
    FEVID_PHASE_FINISHED = 5,
};

// Start hook: opens the reader, the sound stream and the frame buffers (the
// first time), then plays the object's movie unless one plays already. The
// record's status becomes 0 when the movie plays, 1 when it does not.
void FEVID_start(FEVideoRecord *video);
// Releases the window, takes the movie row (0..9), queues its file and reads
// up to the first picture, which must be a key frame of a size the buffers
// and the tiles take; builds the tiles. 1 when the movie plays.
int FEVID_play();
// Draw hook: runs the current phase. A finished movie starts again for row 3
// or an object whose repeat word is set; any other stops and closes (status
// 1).
void FEVID_update(FEVideoRecord *video);
// Stop hook (the record is not used): stops a playing movie, then closes.
void FEVID_stop(FEVideoRecord *video = nullptr);
// Closes the reader and the sound stream and frees every buffer and tile.
void FEVID_close();

// The bytes of the player's own heap, made when it opens and given back
// when it closes: the reader, the sound blocks and six frame buffers of the
// largest picture it takes, whatever the display mode and the game's heap.
int FEVID_heapBytes();
// 1 when a movie of this size fits the frame buffers and the decoder.
int FEVID_fits(int width, int height);

// The movie table.
const char *FEVID_name(int row);
int FEVID_layout(int row);

// The clock: milliseconds since the start, corrected by the sound's play
// position. ms is the tick count; position the sound item's play position
// (ms) or negative without one. Returns now.
struct FEVID_clock {
    int64_t start;
    int32_t lastPosition; // -1 none seen
    int32_t drift;
};
void FEVID_clockstart(FEVID_clock *clock, int64_t ms);
int64_t FEVID_clocknow(FEVID_clock *clock, int64_t ms, int32_t position);

// What the player is doing (tools and tests).
struct FEVID_status {
    int open, playing, phase, row, layout;
    int width, height, columns, rows;
    float targetX, targetY, targetW, targetH;
    int decoded, shown, dropped, skipped; // counted since the movie started
    int buffered;                         // frames waiting in the buffers
    int sound, item;                      // sound stream and item, -1 none
    int itemStatus, itemMs;               // the item's status and play position (-1 without one)
    int64_t now, lead;                    // ms of movie time; the decoded lead
    int32_t drift;
    int lastShown;                        // movie frame number of the last frame shown, -1 none
};
void FEVID_getstatus(FEVID_status *out);
// A memory image to play instead of the file (null: the files again). The
// image stays the caller's while it plays.
void FEVID_setmemory(const void *image, int size);
// A layout to use instead of the table's (-1: the table's).
void FEVID_setlayout(int layout);
// Called for every frame shown, after its tiles are drawn into the hidden
// window and before the flip, with the movie frame number; and for every
// frame dropped, with dropped 1 (nothing is drawn then).
typedef void (*FEVID_framehook)(int frame, int dropped);
void FEVID_setframehook(FEVID_framehook hook);
