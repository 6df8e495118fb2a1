// The replay buffer: capture, delta coding into a ring, playback.
#include "presentation/replay.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pose.h"
#include "match/records.h"
#include "match/rules/cutscene.h"
#include "match/rules/linesman.h"
#include "match/rules/referee.h"
#include "shell/event.h"

#include <cstring>

namespace {

// Playback flags.
enum : uint32_t {
    FLAG_CUT_CAPTURE = 1u << 0, // the next capture gets a cut mark
    FLAG_CUT_STEP = 1u << 1,    // EVENT_REPLAY_CUT at the end of the next step
    FLAG_FOCUS = 1u << 6,       // focus tracking on
};

constexpr int SNAPSHOTS = 4; // A, B, playback next, playback current
constexpr int32_t POSITION_LIMIT = 0x7D000000;

// One global instance holds the recorder and the player. Its snapshots, table and ring are slices
// of a single block, so they become invalid together when the block is freed. Playback works in
// snap[2] and snap[3], leaving the newest snapshot intact as the base for the next recorded delta.
struct ReplayState {
    uint8_t *block;
    int bytes;
    uint8_t *snap[SNAPSHOTS];
    uint32_t *table;   // ring offsets of the playback list
    int tableEntries;
    uint8_t *ring;
    int wrapLimit;     // ring offset; a frame never starts beyond it
    // Live frames run from oldest up to write, wrapping to 0. Write is where the next frame goes,
    // not where the last one begins.
    int write, oldest; // ring offsets
    int length;        // L: stored frames; -1 before the first capture
    int toggle;        // 0: A is the newest
    // newest and previous swap between A and B on each recorded frame. current is what readers
    // see: one of those two outside playback, snap[3] during it.
    uint8_t *newest, *previous, *current;
    int hold, playing;
    int frames;        // m
    int position;      // p, 1..m
    int32_t fraction;  // f, 0..0xFFFF
    uint32_t flags;
    ReplayFocus focus;
    int32_t frameCounter;
    // Callers number these 1 to 4, so mark 2 is marks[1]. Values are on the scale of frameCounter
    // and are rebased with it when the ring wraps.
    int32_t marks[4];
    const uint8_t *source; // frames of the playback list: the ring or a copy
};

ReplayState g_rep;
void noCapture(uint8_t *) {}
void (*g_captureFn)(uint8_t *) = noCapture;
void (*g_captureSource)(uint8_t *) = nullptr;

uint8_t *snapA() { return g_rep.snap[0]; }
uint8_t *snapB() { return g_rep.snap[1]; }
uint8_t *snapNext() { return g_rep.snap[2]; }
uint8_t *snapPlay() { return g_rep.snap[3]; }

int32_t stampOf(const uint8_t *s) { return (int32_t)bytes::getLE32(s + REPSNAP_STAMP); }

int frameLength(const uint8_t *frame) { return bytes::getBE16(frame); }

// Offset of the frame after the one at off in the ring.
int nextInRing(int off)
{
    int next = off + frameLength(g_rep.ring + off);
    return next > g_rep.wrapLimit ? 0 : next;
}

// ---- capture ----

void putPosition(uint8_t *s, int object, const FixVec3 &p, int32_t facing)
{
    uint8_t *rec = s + REPSNAP_POSITIONS + 16 * object;
    int32_t x = p.x, z = p.z;
    // Either coordinate out of range parks the object on both axes, so a half-valid position can't
    // be recorded. y is stored as it is.
    if (x < -POSITION_LIMIT || x > POSITION_LIMIT || z < -POSITION_LIMIT || z > POSITION_LIMIT)
        x = z = REPLAY_PARKED;
    bytes::putLE32(rec, (uint32_t)x);
    bytes::putLE32(rec + 4, (uint32_t)p.y);
    bytes::putLE32(rec + 8, (uint32_t)z);
    bytes::putLE32(rec + 12, (uint32_t)facing);
}

void putPose(uint8_t *s, int object, MotionState *motion)
{
    // Without a motion the pose record stays at the zeros capture() put there.
    if (!motion)
        return;
    MotionCompactPose record{};
    MOTION_makeCompactPose(&record, motion);
    MOTION_writeCompactPose(&record, s + REPSNAP_POSES + MOTION_COMPACT_BYTES * object);
}

void putActor(uint8_t *s, int object, int actor)
{
    const FixVec3 *pos = ACTOR_getPositionFixed(actor);
    if (!pos)
        return;
    putPosition(s, object, *pos, ACTOR_getFacing(actor));
    putPose(s, object, ACTOR_getMotion(actor));
}

// The count is clamped because it bounds the loop over the team's slots and the object index
// derived from it.
int teamCount(int team)
{
    int n = AI_teams[team].playerCount;
    return n < 0 ? 0 : n > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : n;
}

void captureMatch(uint8_t *s)
{
    FixVec3 ball = BALL_state.fixPos;
    int32_t roll = BALL_state.rollPhase, heading = BALL_state.heading;
    // While a cutscene drives the ball, its position and spin replace the match values. The hit
    // bits and the holder below still come from BALL_state.
    if (CUTSCENE_getState() == CUTSCENE_STATE_PLAYING && (CUTSCENE_getFlags() & CUTSCENE_FLAGS_BALL))
        CUTSCENE_getBall(&ball, &roll, &heading);
    bytes::putLE32(s + REPSNAP_BALL, (uint32_t)ball.x);
    bytes::putLE32(s + REPSNAP_BALL + 4, (uint32_t)ball.y);
    bytes::putLE32(s + REPSNAP_BALL + 8, (uint32_t)ball.z);
    // Roll takes 18 bits from bit 12 up, heading the low 10 bits, so the addition can't carry
    // between them. Roll 5 with heading 0x401 gives 0x5000 + 1 = 0x5001.
    bytes::putLE32(s + REPSNAP_ROTATION, (((uint32_t)roll & 0x3FFFF) << 12) + ((uint32_t)heading & 0x3FF));
    bytes::putLE16(s + REPSNAP_BALLBITS,
                   (uint16_t)(((uint32_t)BALL_state.hitState & 0xF) | (((uint32_t)BALL_state.hitKind & 0xF) << 4)));
    bytes::putLE32(s + REPSNAP_COUNT0, (uint32_t)teamCount(0) & 0xF);
    const int holder = BALL_state.holder;
    // With no valid holder the word stays 0, without REPLAY_HOLDER_SET, which keeps "nobody"
    // distinct from player 0 of a team.
    if (holder >= 0 && holder < AI_PLAYERS) {
        const int team = holder / AI_TEAM_PLAYERS;
        uint16_t word = (uint16_t)((holder - team * AI_TEAM_PLAYERS) | REPLAY_HOLDER_SET);
        if (team == 0)
            word |= REPLAY_HOLDER_TEAM0;
        bytes::putLE16(s + REPSNAP_HOLDER, word);
        // Mark 2 thus follows the latest capture in which somebody held the ball.
        g_rep.marks[1] = g_rep.frameCounter;
    }
    for (int team = 0; team < 2; team++) {
        const int n = teamCount(team);
        if (team == 1)
            bytes::putLE16(s + REPSNAP_COUNT1, (uint16_t)(n & 0xF));
        for (int k = 0; k < n; k++) {
            const int player = AI_teams[team].slots[k];
            // Objects are stored by team and slot, not by player number. An invalid slot leaves a
            // zeroed record but keeps its place, so later slots don't shift. REPLAY_getPose relies
            // on the same mapping.
            if (player >= 0 && player < AI_PLAYERS)
                putActor(s, team * AI_TEAM_PLAYERS + k, AI_players[player].actor);
        }
    }
    putActor(s, REPLAY_REFEREE, REFEREE_getActor());
    for (int l = 0; l < 2; l++) {
        FixVec3 p{LINESMAN_getPosX(l), LINESMAN_getPosY(l), LINESMAN_getPosZ(l)};
        putPosition(s, REPLAY_LINESMAN + l, p, LINESMAN_getHeading(l));
        putPose(s, REPLAY_LINESMAN + l, LINESMAN_getMotion(l));
    }
    bytes::putLE32(s + REPSNAP_STAMP, AI_getFrameCount());
}

void capture(uint8_t *s)
{
    // Clearing first matters because the writers skip absent objects; old data from the reused
    // buffer would otherwise show through and also enter the deltas.
    std::memset(s, 0, REPLAY_SNAPSHOT_BYTES);
    if (g_captureSource)
        g_captureSource(s);
    else
        captureMatch(s);
    // A cut is stored as the sign of the stamp: 500 becomes -500. It travels inside the snapshot,
    // so it goes through the delta coding and into highlight copies without a field of its own.
    if (g_rep.flags & FLAG_CUT_CAPTURE) {
        g_rep.flags &= ~FLAG_CUT_CAPTURE;
        bytes::putLE32(s + REPSNAP_STAMP, (uint32_t)-stampOf(s));
    }
    g_captureFn(s + REPSNAP_CAPTURE);
}

// ---- playback ----

Fixed lerp(Fixed c, Fixed n, int32_t f)
{
    return (Fixed)(c + (int32_t)((((int64_t)n - c) * f + 32768) >> 16));
}

// Unlike lerp this has no rounding term and keeps the product in 32 bits, which is exact while the
// facings differ by less than 0x8000. From 0x100 to 0x200 at f = 0x8000 the result is 0x180.
int32_t lerpFacing(int32_t c, int32_t n, int32_t f)
{
    return c + ((int32_t)((uint32_t)(n - c) * (uint32_t)f) >> 16);
}

// Interpolation between the current and the next state is allowed.
bool sceneBlends()
{
    // A negative stamp on either side marks a cut, where blending would make objects slide between
    // unrelated places. With a zero fraction the next snapshot isn't needed and may not have been
    // filled yet.
    return g_rep.playing && g_rep.fraction != 0 && stampOf(g_rep.current) >= 0 && stampOf(snapNext()) >= 0;
}

// next is read only when blend is set, so callers without a next snapshot may pass null.
void readPoint(const uint8_t *cur, const uint8_t *next, int off, bool blend, Fixed out[3])
{
    for (int i = 0; i < 3; i++) {
        Fixed c = (Fixed)bytes::getLE32(cur + off + 4 * i);
        out[i] = blend ? lerp(c, (Fixed)bytes::getLE32(next + off + 4 * i), g_rep.fraction) : c;
    }
}

void readObject(int object, bool blend, Fixed pos[3], int32_t *facing)
{
    const int off = REPSNAP_POSITIONS + 16 * object;
    readPoint(g_rep.current, snapNext(), off, blend, pos);
    int32_t c = (int32_t)bytes::getLE32(g_rep.current + off + 12);
    *facing = blend ? lerpFacing(c, (int32_t)bytes::getLE32(snapNext() + off + 12), g_rep.fraction) : c;
}

void updateFocus()
{
    if (!(g_rep.flags & FLAG_FOCUS) || !g_rep.current)
        return;
    const int off = g_rep.focus.index < 0 ? REPSNAP_BALL : REPSNAP_POSITIONS + 16 * g_rep.focus.index;
    Fixed p[3];
    readPoint(g_rep.current, snapNext(), off, g_rep.playing && g_rep.fraction > 0, p);
    g_rep.focus.x = p[0];
    g_rep.focus.y = p[1];
    g_rep.focus.z = p[2];
}

// Common exit of a step. The focus is refreshed before the cut event is posted, and the flag is
// cleared first so that one cut is announced once per step.
int finishStep(int result)
{
    updateFocus();
    if (g_rep.flags & FLAG_CUT_STEP) {
        g_rep.flags &= ~FLAG_CUT_STEP;
        EVENT_post(EVENT_REPLAY_CUT);
    }
    return result;
}

const uint8_t *listFrame(int j) { return g_rep.source + g_rep.table[j]; }

void markCutIfStamped()
{
    if (stampOf(g_rep.current) < 0)
        g_rep.flags |= FLAG_CUT_STEP;
}

void stopPlayback()
{
    // Moves readers off the playback buffer and back to the recorder's snapshot, which under hold
    // is the previous one.
    g_rep.current = g_rep.hold ? g_rep.previous : g_rep.newest;
    g_rep.playing = 0;
    // Dropping the flags also ends focus tracking. The cut flag is set again afterwards, so the
    // next call of finishStep reports the jump back to the live picture.
    g_rep.flags = 0;
    EVENT_post(EVENT_REPLAY_STOP);
    g_rep.flags |= FLAG_CUT_STEP;
}

// Checks a copy's frames: each length within the frame limits, inside the
// copy and equal to what its codes announce. Fills the table.
bool checkCopy(const uint8_t *copy, int bytes, int n)
{
    // Keeps the table writes below in bounds and must come before them. Bytes left over after the
    // last frame are accepted.
    if (n < 0 || n > g_rep.tableEntries - 2)
        return false;
    int off = REPLAY_COPY_HEAD;
    for (int j = 0; j < n; j++) {
        if (bytes - off < REPLAY_FRAME_HEAD)
            return false;
        const uint8_t *f = copy + off;
        const int len = frameLength(f);
        if (len < REPLAY_FRAME_HEAD || len > REPLAY_FRAME_MAX || len > bytes - off)
            return false;
        // REPLAY_applyFrame doesn't look at the length field, so the codes themselves must add up
        // to it. Code byte 0x18 holds 0, 1, 2, 0 and announces 1 + 2 = 3 data bytes; code 3 counts
        // as none, just as the decoder skips it.
        int want = REPLAY_FRAME_HEAD;
        for (int i = 0; i < REPLAY_CODE_BYTES; i++)
            for (int k = 3; k >= 0; k--) {
                const int code = (f[2 + i] >> (2 * k)) & 3;
                want += code == 1 ? 1 : code == 2 ? 2 : 0;
            }
        if (want != len)
            return false;
        g_rep.table[j] = (uint32_t)(off - REPLAY_COPY_HEAD);
        off += len;
    }
    return true;
}

// Playback starts at its end: base is the newest state and the frames lead back from it, so a
// caller must step backward before stepping forward can move. The result counts states, one more
// than the frames, which keeps 0 free for failure.
int beginPlayback(const uint8_t *base, int m)
{
    g_rep.playing = 1;
    EVENT_post(EVENT_REPLAY_START);
    g_rep.flags |= FLAG_CUT_STEP;
    std::memcpy(snapPlay(), base, REPLAY_SNAPSHOT_BYTES);
    g_rep.current = snapPlay();
    g_rep.fraction = 0;
    g_rep.frames = m;
    g_rep.position = m;
    return m + 1;
}

} // namespace

// ---- the block ----

int REPLAY_alloc(int bytes, int flags)
{
    // Released before the size checks, so a refused or failed allocation leaves no old buffer
    // behind.
    REPLAY_release();
    const int fixed = SNAPSHOTS * REPLAY_SNAPSHOT_BYTES;
    if (bytes < fixed + REPLAY_FRAME_HEAD)
        return 0;
    // No frame is shorter than its head, so this bounds how many can be stored at once and the
    // table can't overflow. It is computed from the space before the table is taken out, hence
    // slightly generous.
    const int n = (bytes - fixed) / REPLAY_FRAME_HEAD;
    const int ringBytes = bytes - fixed - 4 * (n + 2);
    if (ringBytes < 2 * REPLAY_ROOM)
        return 0;
    auto *block = (uint8_t *)MEM_alloc("REP:buffer", bytes, flags);
    if (!block)
        return 0;
    g_rep = ReplayState{};
    g_rep.block = block;
    g_rep.bytes = bytes;
    for (int i = 0; i < SNAPSHOTS; i++)
        g_rep.snap[i] = block + i * REPLAY_SNAPSHOT_BYTES;
    // Four equal snapshots take a multiple of 4 bytes whatever their size, so the table is as well
    // aligned for 32-bit entries as the block itself.
    g_rep.table = (uint32_t *)(block + fixed);
    g_rep.tableEntries = n + 2;
    g_rep.ring = block + fixed + 4 * (n + 2);
    // Reserves REPLAY_ROOM bytes after the last permitted start, so a frame is stored in one piece
    // and is not split at the ring's end.
    g_rep.wrapLimit = ringBytes - REPLAY_ROOM;
    REPLAY_reset();
    return 1;
}

void REPLAY_release()
{
    if (!g_rep.block)
        return;
    // Playback must end while the block still exists, because stopping posts an event and points
    // current at a snapshot inside it.
    REPLAY_stop(-1);
    MEM_free(g_rep.block);
    g_rep = ReplayState{};
}

void REPLAY_reset()
{
    // Comes first so that the stop event still goes out; the flags it leaves are cleared further
    // down. The hold setting survives a reset.
    if (g_rep.playing)
        stopPlayback();
    if (!g_rep.ring)
        return;
    // The first capture has no predecessor to code against. It raises this to 0 without storing a
    // frame; the second capture stores the first one.
    g_rep.length = -1;
    g_rep.frames = 0;
    g_rep.toggle = 0;
    g_rep.write = g_rep.oldest = 0;
    std::memset(g_rep.ring, 0, (size_t)(g_rep.wrapLimit + REPLAY_ROOM));
    std::memset(snapA(), 0, REPLAY_SNAPSHOT_BYTES);
    std::memset(snapB(), 0, REPLAY_SNAPSHOT_BYTES);
    g_rep.newest = snapA();
    g_rep.previous = snapB();
    g_rep.current = g_rep.newest;
    g_rep.position = 0;
    g_rep.fraction = 0;
    g_rep.flags = 0;
    g_rep.frameCounter = 0;
    std::memset(g_rep.marks, 0, sizeof g_rep.marks);
}

void REPLAY_getLayout(int *tableEntries, int *ringBytes)
{
    *tableEntries = g_rep.block ? g_rep.tableEntries : 0;
    *ringBytes = g_rep.block ? g_rep.wrapLimit + REPLAY_ROOM : 0;
}

// ---- codec ----

int REPLAY_encodeFrame(const uint8_t *newest, const uint8_t *previous, uint8_t *frame)
{
    int out = REPLAY_FRAME_HEAD;
    for (int i = 0; i < REPLAY_CODE_BYTES; i++) {
        // four unchanged words (most of a still scene) code as 0 at once
        if (std::memcmp(newest + 8 * i, previous + 8 * i, 8) == 0) {
            frame[2 + i] = 0;
            continue;
        }
        uint8_t code = 0;
        for (int k = 0; k < 4; k++) {
            const int w = 4 * i + k;
            // The difference wraps at 16 bits, so small changes stay short even across the word's
            // limit: from 65535 to 1 is +2 and takes one byte.
            const auto d = (int16_t)(uint16_t)(bytes::getLE16(newest + 2 * w) - bytes::getLE16(previous + 2 * w));
            code = (uint8_t)(code << 2);
            if (d == 0)
                continue;
            if (d >= -128 && d <= 127) {
                code |= 1;
                frame[out++] = (uint8_t)d;
            } else {
                code |= 2;
                bytes::putBE16(frame + out, (uint16_t)d);
                out += 2;
            }
        }
        frame[2 + i] = code;
    }
    bytes::putBE16(frame, (uint16_t)out);
    return out;
}

// Adds the deltas to go forward in time, subtracts them to go back. Because words wrap at 16 bits
// both ways, one frame undoes exactly what it did. The snapshot must be the state on the matching
// side of the frame, or the result is garbage from there on.
void REPLAY_applyFrame(uint8_t *snapshot, const uint8_t *frame, int direction)
{
    int in = REPLAY_FRAME_HEAD;
    for (int i = 0; i < REPLAY_CODE_BYTES; i++) {
        const uint8_t code = frame[2 + i];
        for (int k = 0; k < 4; k++) {
            const int c = (code >> (6 - 2 * k)) & 3;
            int d;
            if (c == 1) {
                d = (int8_t)frame[in++];
            } else if (c == 2) {
                d = (int16_t)bytes::getBE16(frame + in);
                in += 2;
            } else {
                continue;
            }
            uint8_t *w = snapshot + 2 * (4 * i + k);
            bytes::putLE16(w, (uint16_t)(bytes::getLE16(w) + (direction < 0 ? -d : d)));
        }
    }
}

// ---- recording ----

void REPLAY_record()
{
    // Recording during playback would overwrite ring frames the playback table points to.
    if (!g_rep.block || g_rep.playing)
        return;
    // Under hold the live picture goes into the previous snapshot and no frame is stored. newest
    // stays untouched, so the delta chain continues from it once hold ends, and the scribbled
    // buffer is the one the next capture overwrites anyway.
    if (g_rep.hold) {
        g_rep.current = g_rep.previous;
        capture(g_rep.previous);
        return;
    }
    g_rep.toggle ^= 1;
    g_rep.newest = g_rep.toggle ? snapB() : snapA();
    g_rep.previous = g_rep.toggle ? snapA() : snapB();
    g_rep.current = g_rep.newest;
    capture(g_rep.newest);
    g_rep.frameCounter++;
    g_rep.length++;
    if (g_rep.length == 0)
        return;
    g_rep.write += REPLAY_encodeFrame(g_rep.newest, g_rep.previous, g_rep.ring + g_rep.write);
    if (g_rep.write > g_rep.wrapLimit) {
        g_rep.frameCounter = 0;
        // The counter restarts at the wrap, so marks move back by the stored frame count and stop
        // at its negative. With 100 frames, 130 becomes 30, while 0 and -20 both become -100.
        for (int32_t &mark : g_rep.marks) {
            const int32_t moved = mark - g_rep.length;
            mark = moved > -g_rep.length ? moved : -g_rep.length;
        }
        g_rep.write = 0;
    }
    // Frees the next REPLAY_ROOM bytes after write by dropping the oldest frames that start there,
    // before the next encode writes into them. Dropping from the old end keeps the chain back from
    // newest unbroken.
    while (g_rep.length > 0 && g_rep.oldest >= g_rep.write && g_rep.oldest < g_rep.write + REPLAY_ROOM) {
        g_rep.oldest = nextInRing(g_rep.oldest);
        g_rep.length--;
    }
}

void REPLAY_setHold(int on)
{
    if (on == 1) {
        g_rep.hold = 1;
        if (!g_rep.playing)
            g_rep.current = g_rep.previous;
    } else {
        g_rep.hold = 0;
        if (!g_rep.playing) {
            g_rep.current = g_rep.newest;
            // Captures made during hold were not stored, so the next one gets a cut mark to stop
            // playback from blending over the gap. Any value but 1 lands here, even if hold was
            // already off.
            g_rep.flags |= FLAG_CUT_CAPTURE;
        }
    }
}

// Counts states rather than frames: none before the first capture, 1 after it, although the ring
// is still empty then.
int REPLAY_getLength()
{
    return g_rep.block ? g_rep.length + 1 : 0;
}

// ---- playback ----

int REPLAY_start(void *source, int)
{
    // The size is asked of the allocator, so source must be a block from MEM_alloc. For other
    // memory use REPLAY_startCopy with an explicit size.
    if (source)
        return REPLAY_startCopy(source, MEM_size(source));
    if (!g_rep.block || g_rep.playing || g_rep.length < 0)
        return 0;
    const int m = g_rep.length;
    int off = g_rep.oldest;
    // Frames have varying lengths and can be walked only forward. Listing their offsets lets
    // playback step in both directions.
    for (int j = 0; j < m; j++) {
        g_rep.table[j] = (uint32_t)off;
        off = nextInRing(off);
    }
    g_rep.source = g_rep.ring;
    return beginPlayback(g_rep.newest, m);
}

int REPLAY_startCopy(const void *copy, int bytes)
{
    if (!g_rep.block || g_rep.playing || !copy || bytes < REPLAY_COPY_HEAD)
        return 0;
    const auto *c = (const uint8_t *)copy;
    const int n = (int32_t)bytes::getLE32(c);
    if (!checkCopy(c, bytes, n))
        return 0;
    // The copy is played in place, so its memory has to stay valid and unchanged until playback
    // stops.
    g_rep.source = c + REPLAY_COPY_HEAD;
    return beginPlayback(c + 4, n);
}

void REPLAY_stop(int)
{
    if (g_rep.playing)
        stopPlayback();
}

int REPLAY_isPlaying()
{
    return g_rep.playing;
}

// Amounts are 16.16 frames. Returns 1 at the start of the list, 0 before it is reached and -1 when
// nothing was done. At position 1 it returns early, leaving the focus and a pending cut event
// alone.
int REPLAY_stepBackward(int32_t amount)
{
    if (!g_rep.playing || amount <= 0)
        return finishStep(-1);
    if (g_rep.position <= 1)
        return 1;
    // Borrow from the whole part: position 10 with fraction 0x4000, stepped by 0x18000, gives
    // -0x4000, so the fraction becomes 0xC000 and w becomes 2. That is 10.25 - 1.5 = 8.75,
    // position 8.
    g_rep.fraction -= amount & 0xFFFF;
    int w = amount >> 16;
    if (g_rep.fraction < 0) {
        g_rep.fraction += 0x10000;
        w++;
    }
    int t = g_rep.position - w;
    if (t < 1) {
        t = 1;
        g_rep.fraction = 0;
    }
    g_rep.flags &= ~FLAG_CUT_STEP;
    // Going backward also crosses a cut when leaving a marked state, so the starting state is
    // tested as well as those reached in the loop.
    markCutIfStamped();
    // Frame j leads from state j to state j + 1, so undoing it from state j + 1 gives state j. The
    // state before each undo is saved as next, so the pair to blend is ready when the loop ends.
    for (int j = g_rep.position - 1; j >= t; j--) {
        std::memcpy(snapNext(), g_rep.current, REPLAY_SNAPSHOT_BYTES);
        REPLAY_applyFrame(g_rep.current, listFrame(j), -1);
        markCutIfStamped();
    }
    g_rep.position = t;
    return finishStep(t == 1 ? 1 : 0);
}

int REPLAY_stepForward(int32_t amount)
{
    if (g_rep.playing && g_rep.position == g_rep.frames)
        return 1;
    // Also runs outside playback, where the fraction advances but no state changes and -1 is
    // returned. During playback -1 means the step stayed within the same frame, not that it
    // failed.
    g_rep.fraction += amount & 0xFFFF;
    int w = amount >> 16;
    if (g_rep.fraction > 0xFFFF) {
        w++;
        g_rep.fraction &= 0xFFFF;
    }
    int result = -1;
    if (g_rep.playing && w > 0) {
        int t = g_rep.position + w;
        if (t > g_rep.frames)
            t = g_rep.frames;
        g_rep.flags &= ~FLAG_CUT_STEP;
        for (int j = g_rep.position; j < t; j++) {
            REPLAY_applyFrame(g_rep.current, listFrame(j), 1);
            markCutIfStamped();
        }
        // Next is rebuilt one frame ahead of current for blending. The last state has no
        // successor, so there the fraction is dropped to 0 instead.
        std::memcpy(snapNext(), g_rep.current, REPLAY_SNAPSHOT_BYTES);
        if (t < g_rep.frames)
            REPLAY_applyFrame(snapNext(), listFrame(t), 1);
        else
            g_rep.fraction = 0;
        g_rep.position = t;
        result = t == g_rep.frames ? 1 : 0;
    }
    return finishStep(result);
}

void REPLAY_getPlayback(int *position, int32_t *fraction, int *frames)
{
    *position = g_rep.position;
    *fraction = g_rep.fraction;
    *frames = g_rep.frames;
}

const uint8_t *REPLAY_getCurrentSnapshot()
{
    return g_rep.block ? g_rep.current : nullptr;
}

const uint8_t *REPLAY_getNextSnapshot()
{
    return g_rep.block && g_rep.playing ? snapNext() : nullptr;
}

// ---- readers ----

void REPLAY_getScene(ReplayScene *out, int wantLinesmen)
{
    // Without a snapshot out is left as it was, so the caller must have initialised it. The
    // linesmen fields are likewise untouched unless asked for.
    if (!g_rep.current)
        return;
    const bool blend = sceneBlends();
    out->teamCount[0] = (int32_t)(bytes::getLE32(g_rep.current + REPSNAP_COUNT0) & 0xF);
    out->teamCount[1] = bytes::getLE16(g_rep.current + REPSNAP_COUNT1) & 0xF;
    // A four-bit count can reach 15, and a loaded copy may carry any value, hence the second bound
    // on k.
    for (int team = 0; team < 2; team++)
        for (int k = 0; k < out->teamCount[team] && k < AI_TEAM_PLAYERS; k++)
            readObject(team * AI_TEAM_PLAYERS + k, blend, out->team[team][k], &out->teamFacing[team][k]);
    if (wantLinesmen)
        for (int l = 0; l < 2; l++)
            readObject(REPLAY_LINESMAN + l, blend, out->linesman[l], &out->linesmanFacing[l]);
    readObject(REPLAY_REFEREE, blend, out->referee, &out->refereeFacing);
    readPoint(g_rep.current, snapNext(), REPSNAP_BALL, blend, out->ball);
    out->ballRotation = bytes::getLE32(g_rep.current + REPSNAP_ROTATION);
    const uint16_t bits = bytes::getLE16(g_rep.current + REPSNAP_BALLBITS);
    out->ballBits[0] = bits & 0xF;
    out->ballBits[1] = (bits >> 4) & 0xF;
}

uint32_t REPLAY_getPose(int index, MotionState *motion, MotionPose **pose)
{
    *pose = nullptr;
    if (index < 0 || index >= REPLAY_OBJECTS)
        return 0;
    if (index < AI_PLAYERS) {
        // The stored object index names a team slot, so the slot is looked up again to find the
        // live actor whose pose is to be filled.
        const int team = index / AI_TEAM_PLAYERS, k = index % AI_TEAM_PLAYERS;
        const int player = AI_teams[team].slots[k];
        *pose = player >= 0 && player < AI_PLAYERS ? ACTOR_getPose(AI_players[player].actor) : nullptr;
    } else if (index == REPLAY_REFEREE) {
        *pose = ACTOR_getPose(REFEREE_getActor());
    } else {
        *pose = LINESMAN_getPose(index - REPLAY_LINESMAN);
    }
    if (!*pose)
        return 0;
    // Outside playback the pose is sampled from the live motion. With a null motion the result is
    // 0, although *pose has been set.
    if (!g_rep.playing)
        return motion ? MOTION_samplePose(motion, *pose) : 0;
    MotionCompactPose cur, next;
    MOTION_readCompactPose(g_rep.current + REPSNAP_POSES + MOTION_COMPACT_BYTES * index, &cur);
    if (sceneBlends()) {
        MOTION_readCompactPose(snapNext() + REPSNAP_POSES + MOTION_COMPACT_BYTES * index, &next);
        return MOTION_blendCompactPoses(&cur, &next, g_rep.fraction, *pose, index);
    }
    return MOTION_applyCompactPose(&cur, *pose, index);
}

void REPLAY_getBallPosition(Fixed out[3])
{
    if (!g_rep.playing) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // A pending cut also turns blending off here, for instance between the start of playback and
    // the first step, which clears the flag.
    const bool blend = sceneBlends() && !(g_rep.flags & (FLAG_CUT_CAPTURE | FLAG_CUT_STEP));
    readPoint(g_rep.current, snapNext(), REPSNAP_BALL, blend, out);
}

Fixed REPLAY_getClockRate()
{
    return g_rep.playing ? 0x20000 : 0;
}

Fixed REPLAY_getTimeStep()
{
    return REPLAY_getClockRate();
}

ReplayFocus *REPLAY_focusReferee()
{
    g_rep.flags |= FLAG_FOCUS;
    g_rep.focus.index = REPLAY_REFEREE;
    if (g_rep.current) {
        Fixed p[3];
        readPoint(g_rep.current, nullptr, REPSNAP_POSITIONS + 16 * REPLAY_REFEREE, false, p);
        g_rep.focus.x = p[0];
        g_rep.focus.y = p[1];
        g_rep.focus.z = p[2];
    }
    return &g_rep.focus;
}

// Selector -2 follows the ball, -1 the last kicker, and other values object 0. With no valid
// kicker it takes the first slot of the second team when the live ball's z is 0 or more, else that
// of the first. The returned focus is shared: later focus calls change it and each finished step
// updates it.
ReplayFocus *REPLAY_focusOn(int selector)
{
    g_rep.flags |= FLAG_FOCUS;
    if (selector == -1) {
        const int p = BALL_state.lastKicker;
        if (p >= 0 && p < AI_PLAYERS)
            g_rep.focus.index = p;
        else
            g_rep.focus.index = BALL_state.fixPos.z >= 0 ? AI_TEAM_PLAYERS : 0;
    } else {
        g_rep.focus.index = selector == -2 ? -1 : 0;
    }
    if (g_rep.current) {
        const int off = g_rep.focus.index < 0 ? REPSNAP_BALL : REPSNAP_POSITIONS + 16 * g_rep.focus.index;
        Fixed p[3];
        readPoint(g_rep.current, nullptr, off, false, p);
        g_rep.focus.x = p[0];
        g_rep.focus.y = p[1];
        g_rep.focus.z = p[2];
    }
    return &g_rep.focus;
}

const Fixed *REPLAY_getPosition(int, int selector)
{
    return &REPLAY_focusOn(selector)->x;
}

const Fixed *REPLAY_getRefereePosition()
{
    return &REPLAY_focusReferee()->x;
}

// ---- capture area, marks ----

void REPLAY_setCaptureCallback(void (*fn)(uint8_t *area))
{
    // Null is ignored, which lets capture() call the pointer without a test.
    if (fn)
        g_captureFn = fn;
}

void REPLAY_getCaptureArea(uint8_t **out)
{
    *out = g_rep.current ? g_rep.current + REPSNAP_CAPTURE : nullptr;
}

// Null brings back the normal match capture. A source gets a zeroed snapshot and must write the
// stamp itself; the cut mark and the capture callback are still applied after it.
void REPLAY_setCaptureSource(void (*fn)(uint8_t *snapshot))
{
    g_captureSource = fn;
}

int32_t REPLAY_getFrameCounter()
{
    return g_rep.frameCounter;
}

int32_t REPLAY_getMark(int mark)
{
    return mark >= 1 && mark <= 4 ? g_rep.marks[mark - 1] : 0;
}

void REPLAY_setMark(int mark, int32_t value)
{
    if (mark >= 1 && mark <= 4)
        g_rep.marks[mark - 1] = value;
}

// ---- highlight copies ----

void *REPLAY_copyForHighlight(int requested, void *destination, int capacity)
{
    if (!g_rep.block || g_rep.length < 0)
        return nullptr;
    // requested counts states, the frames are one fewer. With 50 stored frames and a request for
    // 21, n is 20 and the 30 oldest are skipped; a request of 0 gives -1 and null.
    int n = (requested < g_rep.length + 1 ? requested : g_rep.length + 1) - 1;
    if (n < 0)
        return nullptr;
    if (destination && capacity < REPLAY_COPY_HEAD)
        return nullptr;
    // Offsets and lengths of the stored frames, oldest first.
    int off = g_rep.oldest;
    int skip = g_rep.length - n;
    for (int j = 0; j < skip; j++)
        off = nextInRing(off);
    auto spanBytes = [](int start, int count) {
        int total = 0;
        for (int j = 0; j < count; j++) {
            total += frameLength(g_rep.ring + start);
            start = nextInRing(start);
        }
        return total;
    };
    int total = spanBytes(off, n);
    // Drops the oldest frames until the rest fits. It ends at the latest with no frames, because
    // the capacity was checked to hold the head.
    while (destination && REPLAY_COPY_HEAD + total > capacity) {
        total -= frameLength(g_rep.ring + off);
        off = nextInRing(off);
        n--;
    }
    auto *out = (uint8_t *)destination;
    // Without a destination the copy is allocated here and belongs to the caller.
    if (!out) {
        out = (uint8_t *)MEM_alloc("REPCOPY", REPLAY_COPY_HEAD + total, 16);
        if (!out)
            return nullptr;
    }
    bytes::putLE32(out, (uint32_t)n);
    std::memcpy(out + 4, g_rep.newest, REPLAY_SNAPSHOT_BYTES);
    uint8_t *w = out + REPLAY_COPY_HEAD;
    // Frames are laid end to end, so the ring's wrap disappears and checkCopy can walk the copy by
    // lengths alone.
    for (int j = 0; j < n; j++) {
        const int len = frameLength(g_rep.ring + off);
        std::memcpy(w, g_rep.ring + off, (size_t)len);
        w += len;
        off = nextInRing(off);
    }
    return out;
}
