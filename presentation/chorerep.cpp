// The director's automatic replay: the replay chore, the choice of a replay
// script from "camrep.dat" and its byte code, and the replay camera tracks
// chosen by the ball's zone of the pitch.
//
// "camrep.dat" (little-endian words) is kept as it was loaded and indexed
// into side tables here: the image's own pointer words are never written.
//   A, B                 general scripts; scripts for a replay without a kick
//                        since the restart, the penalty script last
//   a spare word, then (A + B) x (size, spare word), the scripts back to back,
//   padded to 4
//   the camera block: 9 x 16 bytes and a word (reserved), 20 zone masks (bit
//   k: the item serves zone k), 20 items (track number, reserved word), 20
//   reserved words, the item count N (at most 20), N reserved words, then N
//   tracks, each starting with its length in bytes (u16, the word included).
#include "cmn/bytes.h"
#include "match/aimatch.h"
#include "match/face.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/cutscene.h"
#include "match/rules/fouls.h"
#include "match/rules/referee.h"
#include "match/rules/tactics.h"
#include "presentation/camera.h"
#include "presentation/chorepriv.h"
#include "presentation/replay.h"
#include "shell/event.h"

#include <algorithm>
#include <vector>

namespace chore {

namespace {

constexpr int ZONES = 9;
constexpr int ITEMS = 20;
// These offsets count from the start of the camera block: the masks begin at 9 * 16 + 4 = 148, the
// item records at 228, the item count at 468 and the words after it at 472. accept() must see 472
// bytes of block before it may read the count.
constexpr int ZONE_BLOCK = ZONES * 16 + 4;
constexpr int MASKS = ZONE_BLOCK;
constexpr int ITEM_RECORDS = MASKS + ITEMS * 4;
constexpr int ITEM_COUNT = ITEM_RECORDS + ITEMS * 8 + ITEMS * 4;
constexpr int TRACK_TABLE = ITEM_COUNT + 4;
constexpr int MAX_SPAN = 600;
constexpr Fixed SPEED_OFFSIDE = 0x6666;  // 0.4
constexpr Fixed SPEED_FOUL = 0x4CCC;     // 0.3
constexpr Fixed SPEED_CRAWL = 0x0CCC;    // 0.05
// Frames around the incident: an offside replay starts 80 before it, crawls through the last 5
// before it and ends once it is more than 60 past it.
constexpr int OFFSIDE_BEFORE = 80, OFFSIDE_AFTER = 60, OFFSIDE_SLOW = 5;
constexpr int FOUL_BEFORE = 40, FOUL_AFTER = 50;

// A byte range of the image; the offset counts from the image's first byte.
struct Script {
    uint32_t offset, size;
};

// The image is borrowed, not copied, and the tables hold offsets into it. The caller's buffer must
// therefore stay in place until the next indexing or purge. A default one has zero counts
// everywhere, so each lookup finds nothing.
struct ReplayData {
    const uint8_t *image = nullptr;
    size_t bytes = 0;
    int first = 0, second = 0;
    std::vector<Script> scripts;
    int zoneItems[ZONES][ITEMS];
    int zoneCount[ZONES];
    // An index into the zone's own list in zoneItems, not an item number.
    int zoneLast[ZONES];
    int itemTrack[ITEMS];
    // Shared by the zones: an item drawn for one zone counts as used in every other zone that
    // lists it.
    int itemUsed[ITEMS];
    int items = 0;
    uint32_t trackOffset[ITEMS];
    uint32_t trackBytes[ITEMS];
};
ReplayData rd;
// Stays -1 until a camera track has been chosen from the current data.
int lastTrack = -1;

uint32_t le32(size_t at) { return bytes::getLE32(rd.image + at); }

// Checks the data and fills rd as it goes. A false return leaves rd partly filled, so the caller
// has to clear it.
bool accept(const uint8_t *data, size_t bytes)
{
    // Set before any check, because le32() reads through rd.image.
    rd.image = data;
    rd.bytes = bytes;
    if (!data || bytes < 12)
        return false;
    const int32_t a = (int32_t)le32(0), b = (int32_t)le32(4);
    // The second group needs two scripts, because the draw without a kick is taken modulo b - 1.
    // Bounding the sum by the data size also keeps the whole size table inside the image.
    if (a < 1 || b < 2 || (uint64_t)a + (uint64_t)b > (bytes - 12) / 8)
        return false;
    const int n = a + b;
    // Scripts start right after the size table: a = 2 and b = 2 give 12 + 32 = 44. The sum is 64
    // bits wide, so large sizes cannot wrap past the bounds checks.
    uint64_t at = 12 + 8ull * (uint64_t)n;
    rd.scripts.assign((size_t)n, Script{});
    for (int i = 0; i < n; i++) {
        const uint32_t size = le32(12 + 8 * (size_t)i);
        if (size > bytes || at + size > bytes)
            return false;
        rd.scripts[(size_t)i] = Script{(uint32_t)at, size};
        at += size;
    }
    // Rounds up to a multiple of 4: scripts ending at 45 put the block at 48, and an end at 48
    // stays there.
    const uint64_t block = (at + 3) & ~3ull;
    if (block + TRACK_TABLE > bytes)
        return false;
    const int32_t count = (int32_t)le32((size_t)block + ITEM_COUNT);
    if (count < 0 || count > ITEMS || block + TRACK_TABLE + 4ull * (uint64_t)count > bytes)
        return false;
    uint64_t track = block + TRACK_TABLE + 4ull * (uint64_t)count;
    for (int i = 0; i < count; i++) {
        if (track + 2 > bytes)
            return false;
        const uint32_t length = bytes::getLE16(data + track);
        // The length includes its own two bytes, so a smaller one is malformed. With at least 2,
        // each round of the walk moves forward.
        if (length < 2 || track + length > bytes)
            return false;
        rd.trackOffset[i] = (uint32_t)track;
        rd.trackBytes[i] = length;
        track += length;
    }
    for (int i = 0; i < count; i++) {
        const int32_t t = (int32_t)le32((size_t)block + ITEM_RECORDS + 8 * (size_t)i);
        // Checked once here, so the camera choice can index the track tables without a test of its
        // own.
        if (t < 0 || t >= count)
            return false;
        rd.itemTrack[i] = t;
        rd.itemUsed[i] = 0;
    }
    rd.items = count;
    for (int z = 0; z < ZONES; z++) {
        rd.zoneCount[z] = 0;
        rd.zoneLast[z] = 0;
        // Turns the masks round, from zones per item to items per zone. A mask of 5 (bits 0 and 2)
        // puts the item in the lists of zones 0 and 2. Masks past the item count are ignored.
        for (int i = 0; i < count; i++)
            if (le32((size_t)block + MASKS + 4 * (size_t)i) >> z & 1)
                rd.zoneItems[z][rd.zoneCount[z]++] = i;
    }
    rd.first = a;
    rd.second = b;
    return true;
}

// ---- the playback ----

int length() { return REPLAY_getLength(); }

int position()
{
    int p = 0, frames = 0;
    int32_t fraction = 0;
    REPLAY_getPlayback(&p, &fraction, &frames);
    return p;
}

// Frames recorded since the last restart; restartSequence() sets mark 4.
int restartSpan() { return REPLAY_getFrameCounter() - REPLAY_getMark(4); }

// The position of a frame of the buffer's counter in the playback.
int positionOf(int32_t frame) { return length() + (frame - REPLAY_getFrameCounter()); }

void stepBy(int frames)
{
    if (frames > 0)
        REPLAY_stepForward(frames * ONE);
    else if (frames < 0)
        REPLAY_stepBackward(-frames * ONE);
}

// Moves towards the target, but no further in either direction than the frames since the restart,
// so it can stop short. With length 300, position 250 and a span of 100, a target of 100 asks for
// 150 back and gets 100, ending at 150. An empty recording gives target 0.
void seekTo(int target)
{
    const int l = length();
    target = std::clamp(target, 0, l > 0 ? l - 1 : 0);
    const int d = target - position();
    const int span = std::max(0, restartSpan());
    if (d <= 0)
        stepBy(-std::min(-d, span));
    else
        stepBy(std::min(d, span));
    S->replayBudget = 0;
}

// Sets only the budget; phase 8 of runReplay() does the moving. From position 90 a target of 120
// gives 30 * ONE. A target already reached still gives one frame.
void playTo(int target)
{
    target = std::min(target, length() - 1);
    S->replayBudget = std::max(1, target - position()) * ONE;
}

// Selectors 0, 1 and 2 stand for marks 2, 1 and 3; any other selector is read as 0.
int markPosition(int selector)
{
    static const int marks[3] = {2, 1, 3};
    return positionOf(REPLAY_getMark(marks[selector >= 0 && selector < 3 ? selector : 0]));
}

// Reads the chosen script until an opcode plays (phase 8) or ends it (24).
void readScript()
{
    ChoreEntry &e = E();
    // Without a valid script index sc is null, the first byte read fails and the replay ends.
    const Script *sc = S->scriptIndex >= 0 && (size_t)S->scriptIndex < rd.scripts.size()
                           ? &rd.scripts[(size_t)S->scriptIndex]
                           : nullptr;
    for (;;) {
        const uint32_t at = (uint32_t)S->scriptRead;
        // Offsets count from the opcode, and the read position moves only once all operands are
        // in. An instruction cut off by the script's end is therefore never carried out.
        auto byte = [&](uint32_t k, bool &ok) -> int {
            if (!sc || at + k >= sc->size) {
                ok = false;
                return 0;
            }
            return rd.image[sc->offset + at + k];
        };
        bool ok = true;
        const int op = byte(0, ok);
        if (!ok) {
            e.phase = 24; // a script that runs out of bytes ends
            return;
        }
        auto operand = [&](uint32_t k) { return (int)(int8_t)byte(k, ok); };
        const int l = length(), p = position();
        switch (op) {
        case 0:
            S->scriptRead += 1;
            CHORE_chooseReplayCamera();
            break;
        case 1:
        // The offset counts in units of three frames here: -20 seeks to 60 frames before the mark.
        // Opcode 8 uses its offset unscaled.
        case 4: {
            const int sel = operand(1), off = operand(2);
            if (!ok)
                break;
            S->scriptRead += 3;
            seekTo(markPosition(sel) + off * 3);
            break;
        }
        case 2:
        // Seeks relative to the end: with length 300, an operand of -50 gives 250. Zero or more
        // lands on the last frame at most, through the clamp in seekTo().
        case 5: {
            const int off = operand(1);
            if (!ok)
                break;
            S->scriptRead += 2;
            seekTo(l + off);
            break;
        }
        case 3: {
            const int n = operand(1);
            if (!ok)
                break;
            S->scriptRead += 2;
            stepBy(std::max(0, std::min(n, l - p)));
            break;
        }
        case 6: {
            const int n = operand(1);
            if (!ok)
                break;
            S->scriptRead += 2;
            stepBy(-std::max(0, std::min(n, p)));
            S->replayBudget = 0;
            break;
        }
        // The two bytes make a 16.16 speed: 128 and 0 give 32768, half speed. The pair 15, 15 is a
        // special code for exactly full speed.
        case 7: {
            const int a = byte(1, ok), b = operand(2);
            if (!ok)
                break;
            S->scriptRead += 3;
            S->replaySpeed = a == 15 && b == 15 ? ONE : a * 256 + b;
            break;
        }
        // Returning here suspends the script. The read position is already past this instruction,
        // so reading resumes after it once the budget is spent.
        case 8: {
            const int sel = operand(1), off = operand(2);
            if (!ok)
                break;
            S->scriptRead += 3;
            playTo(markPosition(sel) + off);
            e.phase = 8;
            return;
        }
        case 9: {
            const int off = operand(1);
            if (!ok)
                break;
            S->scriptRead += 2;
            playTo(l + off);
            e.phase = 8;
            return;
        }
        // When no frames are left to play, the script carries on with its next opcode in the same
        // call.
        case 10: {
            const int n = operand(1);
            if (!ok)
                break;
            S->scriptRead += 2;
            const int frames = std::min(n, l - p);
            if (frames > 0) {
                S->replayBudget = frames * ONE;
                e.phase = 8;
                return;
            }
            break;
        }
        case 11:
            e.phase = 24;
            return;
        // An unknown opcode counts as one byte, so the loop still advances.
        default:
            S->scriptRead += 1;
            break;
        }
        // The cases above leave the read position alone when an operand is missing. Without this
        // exit the loop would read the same opcode forever.
        if (!ok) {
            e.phase = 24;
            return;
        }
    }
}

// One playing step; the phase it leaves the chore in.
void play()
{
    ChoreEntry &e = E();
    const int kind = S->replayKind;
    // These two kinds use no script. They run forward from the start chosen in
    // CHORE_chooseReplayScript() until the step returns 1 or the position is far enough past the
    // incident.
    if (kind == CHORE_REPLAY_OFFSIDE || kind == CHORE_REPLAY_FOUL) {
        const int incident = positionOf(RULES_incident.frame);
        if (kind == CHORE_REPLAY_OFFSIDE) {
            const int p = position();
            // With the incident at 200, positions 195 to 199 play at 0.05 and all others at 0.4.
            S->replaySpeed = p >= incident - OFFSIDE_SLOW && p < incident ? SPEED_CRAWL : SPEED_OFFSIDE;
        }
        const int after = kind == CHORE_REPLAY_OFFSIDE ? OFFSIDE_AFTER : FOUL_AFTER;
        if (REPLAY_stepForward(S->replaySpeed) == 1 || position() > incident + after)
            e.phase = 24;
        return;
    }
    readScript();
}

// The flag set here tells restartSequence() to leave out its own transition. With a black fade no
// transition is requested, as the fade already covers the change.
void finish()
{
    if (S->fadeMode == CHORE_FADE_NONE)
        EVENT_post(EVENT_TRANSITION_END);
    set(CHOREFLAG_REPLAY_OVER | CHOREFLAG_WAIT);
    setPresentation(false);
    if (S->fadeMode == CHORE_FADE_NONE) {
        int side = 0, slot = 0, incoming = 0;
        int kind = 1;
        // The random number is drawn only in a celebration with no substitution waiting; elsewhere
        // the generator is left untouched.
        if (celebration() && !TACTICS_peekPendingSub(&side, &slot, &incoming))
            kind = RNG_next() & 4 ? 4 : 1;
        CHORE_requestTransition(kind);
    }
}

} // namespace

// Data that fails the check leaves the same empty state as a purge, and the pointer is dropped.
void indexReplayData(const uint8_t *data, size_t bytes)
{
    rd = ReplayData{};
    lastTrack = -1;
    if (!accept(data, bytes))
        rd = ReplayData{};
}

int CHORE_replayDataUsable() { return rd.image ? 1 : 0; }

// Forgets the buffer without freeing it; it belongs to the caller.
void purgeReplayData()
{
    rd = ReplayData{};
    lastTrack = -1;
}

// Phase 1 starts the replay, 12 reads the script or plays an incident step, 8 spends the budget,
// 24 starts the closing stoppage, 13 holds the picture and 23 cleans up. It returns 1 to stay in
// the list and 0 when done.
int runReplay()
{
    // Several phases can follow each other within one call; the guard bounds that to eight rounds,
    // and the next call goes on from the phase reached.
    for (int guard = 0; guard < 8; guard++) {
        ChoreEntry &e = E();
        switch (e.phase) {
        case 1: {
            FACE_reset(0);
            setPresentation(true);
            REPLAY_start(nullptr, 0);
            set(CHOREFLAG_REPLAY_SHOWING);
            clear(CHOREFLAG_REPLAY_WANTED | CHOREFLAG_WAIT);
            ChoreEntry &f = E();
            if (S->replayKind != CHORE_REPLAY_OFFSIDE && S->replayKind != CHORE_REPLAY_FOUL)
                f.flags |= CHOREENTRY_PROTECTED;
            f.phase = 12;
            S->cutHold = 0;
            CUTSCENE_releaseActors(1);
            CHORE_chooseReplayScript();
            EVENT_post(S->replayKind == CHORE_REPLAY_OFFSIDE ? EVENT_AUTO_REPLAY_2
                       : S->replayKind == CHORE_REPLAY_FOUL  ? EVENT_AUTO_REPLAY_3
                                                             : EVENT_AUTO_REPLAY);
            continue; // the first playing step follows at once
        }
        case 12:
            play();
            if (E().phase == 24 || E().phase == 8)
                continue;
            return 1;
        case 8:
            if (!has(CHOREFLAG_STOP_RUNNING))
                e.flags &= (uint16_t)~CHOREENTRY_PROTECTED;
            // Keeps the camera track in step with the replay's clock while its view is showing.
            if (currentView() == CAMVIEW_CUTSCENE)
                CUTSCENE_advance(REPLAY_getClockRate());
            // Tested before spending: a budget of 2 * ONE at full speed steps at 2, 1 and 0, then
            // returns to the script at -1.
            if (S->replayBudget < 0) {
                E().phase = 12;
                continue;
            }
            S->replayBudget -= S->replaySpeed;
            REPLAY_stepForward(S->replaySpeed);
            return 1;
        case 11:
        case 24:
            REPLAY_stepForward(0);
            e.flags |= CHOREENTRY_PROTECTED;
            // Normally a new stoppage covers the way out, and this chore waits for it. If one is
            // running already, the referee's flow continues and cleaning up follows at once.
            if (!has(CHOREFLAG_STOP_RUNNING)) {
                set(CHOREFLAG_WAIT | CHOREFLAG_FOLLOW_UP | CHOREFLAG_PERIOD_END_PENDING);
                int side = 0, slot = 0, incoming = 0;
                if (practice() || TACTICS_peekPendingSub(&side, &slot, &incoming) || has(CHOREFLAG_SPECIAL_END)) {
                    if (S->fadeMode == CHORE_FADE_NONE)
                        EVENT_post(EVENT_TRANSITION_END);
                    S->fadeMode = CHORE_FADE_BLACK;
                } else {
                    S->fadeMode = CHORE_FADE_NONE;
                }
                ChoreEntry &f = E();
                f.phase = 13;
                // The stoppage's phase 12 wakes value 23, which takes this entry from holding in
                // 13 to cleaning up.
                f.wake = 23;
                CHORE_start(CHORE_STOPPAGE);
                EVENT_post(EVENT_AUTO_REPLAY_END);
                return 1;
            }
            REFEREE_continueFlow(0);
            E().phase = 23;
            continue;
        case 13:
            REPLAY_stepForward(0);
            return 1;
        case 23:
            finish();
            REPLAY_stop(0);
            clear(CHOREFLAG_REPLAY_SHOWING);
            S->replayKind = CHORE_REPLAY_NONE;
            return 0;
        default:
            return 1;
        }
    }
    return 1;
}

} // namespace chore

using namespace chore;

void CHORE_chooseReplayScript()
{
    S->replaySpeed = ONE;
    S->scriptIndex = 0;
    S->scriptRead = 0;
    const int counter = REPLAY_getFrameCounter();
    if (S->replayKind == CHORE_REPLAY_OFFSIDE || S->replayKind == CHORE_REPLAY_FOUL) {
        const bool offside = S->replayKind == CHORE_REPLAY_OFFSIDE;
        S->replaySpeed = offside ? SPEED_OFFSIDE : SPEED_FOUL;
        // Frames since the incident plus the lead: a counter of 1000 and an offside at 950 give 50
        // + 80 = 130 back. The step is limited to the position, so it stops at the start of the
        // playback.
        const int back = counter - RULES_incident.frame + (offside ? OFFSIDE_BEFORE : FOUL_BEFORE);
        stepBy(-std::min(back, position()));
        S->scriptIndex = -1;
        return;
    }
    // Without usable data the index -1 makes the first script read end the replay.
    if (rd.first == 0) {
        S->scriptIndex = -1;
        return;
    }
    const int span = std::min({restartSpan(), length(), MAX_SPAN});
    // With groups of 6 and 4, a penalty takes script 9, a replay without a kick since the restart
    // draws from 6 to 8, and the rest draw from 0 to 5.
    if (has(CHOREFLAG_PENALTY))
        S->scriptIndex = rd.first + rd.second - 1;
    else if (span < counter - REPLAY_getMark(1))
        S->scriptIndex = rd.first + (int)(RNG_next() % (uint32_t)(rd.second - 1));
    else
        S->scriptIndex = (int)(RNG_next() % (uint32_t)rd.first);
}

// Three bands across by three along, with both ends of the pitch folded together. With width 60
// and half length 50, x = 0 and z = -40 give bands 1 and 2, so zone 5. Points off the pitch fall
// into the nearest band, and an unset pitch gives 0.
int CHORE_zoneOf(int32_t x, int32_t z)
{
    const PitchGeometry &g = PITCH_geometry;
    if (g.width <= 0 || g.halfLength <= 0)
        return 0;
    const int64_t across = std::clamp<int64_t>(((int64_t)x + g.halfWidth) * 3 / g.width, 0, 2);
    const int64_t along = std::clamp<int64_t>((int64_t)(z < 0 ? -(int64_t)z : z) * 3 / g.halfLength, 0, 2);
    return (int)(across * 3 + along);
}

void CHORE_chooseReplayCamera()
{
    Fixed ball[3] = {0, 0, 0};
    REPLAY_getBallPosition(ball);
    const int zone = CHORE_zoneOf(ball[0] >> 16, ball[2] >> 16);
    const int n = rd.zoneCount[zone];
    // A zone that no item serves keeps the camera.
    if (n <= 0)
        return;
    const int *list = rd.zoneItems[zone];
    int chosen;
    if (n == 1) {
        chosen = 0;
    } else {
        // Starts one past the zone's last choice and adds a random step: with four items, last 1
        // and a step of 2, the result is (1 + 1 + 2) % 4 = 0.
        chosen = (int)(((uint32_t)rd.zoneLast[zone] + 1 + RNG_next() % (uint32_t)n) % (uint32_t)n);
        // A used item gives way to the first unused one in the list. If draws for other zones have
        // used them all, the drawn item stands.
        if (rd.itemUsed[list[chosen]]) {
            for (int k = 0; k < n; k++)
                if (!rd.itemUsed[list[k]]) {
                    chosen = k;
                    break;
                }
        }
        rd.itemUsed[list[chosen]] = 1;
        rd.zoneLast[zone] = chosen;
        bool all = true;
        for (int k = 0; k < n; k++)
            all &= rd.itemUsed[list[k]] != 0;
        // Once the zone's items have all had a turn they are freed, the one just chosen included,
        // so it may come up again next time.
        if (all)
            for (int k = 0; k < n; k++)
                rd.itemUsed[list[k]] = 0;
    }
    const int track = rd.itemTrack[list[chosen]];
    lastTrack = track;
    // The track is passed with its length word and still lies in the image, so the image has to
    // outlive its playback.
    CUTSCENE_playCameraTrack(rd.image + rd.trackOffset[track], (int)rd.trackBytes[track]);
    CAMERA_selectView(CAMVIEW_CUTSCENE, 1);
}

void CHORE_getScriptGroups(int *first, int *second)
{
    *first = rd.first;
    *second = rd.second;
}

// The index runs through both groups in order. The pointer leads into the image and is good only
// until the next indexing or purge.
const uint8_t *CHORE_getScript(int index, int *bytes)
{
    if (index < 0 || (size_t)index >= rd.scripts.size()) {
        *bytes = 0;
        return nullptr;
    }
    *bytes = (int)rd.scripts[(size_t)index].size;
    return rd.image + rd.scripts[(size_t)index].offset;
}

// Returns the full count even when max is smaller, so a caller can tell that its list was cut.
int CHORE_getZoneItems(int zone, int *items, int max)
{
    if (zone < 0 || zone >= ZONES)
        return 0;
    const int n = rd.zoneCount[zone];
    for (int k = 0; k < n && k < max; k++)
        items[k] = rd.zoneItems[zone][k];
    return n;
}

int CHORE_getItemTrack(int item, int *used)
{
    if (item < 0 || item >= rd.items) {
        *used = 0;
        return -1;
    }
    *used = rd.itemUsed[item];
    return rd.itemTrack[item];
}

int CHORE_getLastTrack() { return lastTrack; }
