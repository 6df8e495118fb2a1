// Speech playback.
#include "sound/audspc.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "pc/timer.h"
#include "shell/datapath.h"
#include "shell/options.h"
#include "sound/audcht.h"
#include "sound/audcrd.h"
#include "sound/audmus.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndout.h"
#include "sound/library/sndstream.h"
#include "sound/srm.h"

#include <cstdio>
#include <cstring>

namespace {

// Speaks commentary lines and player names by queuing positions in three speech files on one
// stream slot. AUDSPC_init opens the slot and checks the table of takes, AUDSPC_load then looks up
// the positions of the two teams' and their players' names, and the play calls turn a line or a
// player id into stream requests. AUDSPC_update has to be called repeatedly: it lowers the other
// sounds while requests are outstanding, raises them afterwards and completes a pause. The state,
// the pause mark, the watched request and the remembered queue length carry this between calls.
enum { STREAM_SPEECH = 0, STREAM_TEAMS = 1, STREAM_PLAYERS = 2, STREAMS = 3 };
enum { SIDES = 2, TEAM_VALUES = 3, SQUAD = 22, NAME_ROWS = 2 };
const char *const streamFiles[STREAMS] = {"speech.str", "teams.str", "players.str"};
// Indexed by the mode of AUDSPC_playLine; names use the entry of mode 0.
const int timeouts[3] = {300, 3000, 500};

const char *const languageCodes[14] = {"eng", "amr", "fre", "ger", "ita", "spa", "swe",
                                       "dut", "brp", "grk", "heb", "jap", "kor", "eng"};

// One stream position per row; a negative value means the player has no name in that row.
struct SpokenName {
    uint32_t id;
    int32_t value[NAME_ROWS];
};

SrmStreamSlot *slot = nullptr;
// The entries and table pointers in info point into this image, so both must be dropped together.
void *infoImage = nullptr;
AudspcInfo info{};
bool loaded = false;
int state = AUDSPC_OFF;
bool pauseMark = false;
int remembered = 0;
// The away team's name request of a two-name line. While it is set, a pause waits, so the line is
// not cut before its last name.
SrmRequest *watched = nullptr;
char paths[STREAMS][SRM_NAMESIZE];
// -1 marks a missing name. Two-name lines use value 0 of the home side and value 1 of the away
// side.
int32_t teamValues[SIDES][TEAM_VALUES];
SpokenName names[SIDES * SQUAD]; // sorted by id
int nameCount = 0;
int duckIn = 0, duckOut = 0, duckPercent = 100, boost = 0;
int volume = 0;

// Speech kinds 2 and 3 override the language option with "jap" and "eng". Without options, or with
// a language outside the table, the code is "eng".
const char *languageCode()
{
    const GameOptions *g = OPTIONS_getCurrent();
    int language = g ? OPTIONS_getLanguage(g) : 0;
    const int kind = g ? OPTIONS_getSpeechKind(g) : 0;
    if (kind == 2)
        language = 11;
    else if (kind == 3)
        language = 0;
    return languageCodes[language >= 0 && language < 14 ? language : 0];
}

// The data name of a speech file: in the language's folder, else in the
// plain folder. False when neither holds it.
bool speechFile(const char *file, char *out, size_t size)
{
    std::snprintf(out, size, "data\\audio\\spc\\%s\\%s", languageCode(), file);
    if (DATAPATH_exists(out))
        return true;
    std::snprintf(out, size, "data\\audio\\spc\\%s", file);
    return DATAPATH_exists(out) != 0;
}

// The caller must have checked slot. The count stays 0 if the library fills nothing in.
int queuedItems()
{
    int32_t st[3] = {0, 0, 0};
    SND_lock();
    SND_getstreamstatus(slot->stream, st);
    SND_unlock();
    return st[0];
}

int itemStatus(int item)
{
    int32_t st[4] = {SND_ITEM_GONE, 0, 0, 0};
    SND_lock();
    const int e = SND_getitemstatus(item, st);
    SND_unlock();
    // An error counts as gone, so callers need only one test for an item that no longer exists.
    return e < 0 ? SND_ITEM_GONE : st[0];
}

void setStreamVolume()
{
    volume = AUDSPC_volume();
    if (!slot)
        return;
    SND_lock();
    SND_setstreamvolume(slot->stream, volume);
    SND_unlock();
}

// The crowd, chants and cues go down under the voice, and back up.
void duckTo(int target, int ticks)
{
    AUDSYS_startDuck(target, ticks);
    AUDCRD_refadeEvents(ticks);
    AUDCHT_refade(ticks);
    AUDMUS_refadeCues(ticks);
}

void releaseDuck() { duckTo(100, duckOut); }

// Leaves the state off, in which AUDSPC_update no longer follows the speech with the duck;
// AUDSPC_resume sets it to idle again.
void stopStream()
{
    state = AUDSPC_OFF;
    if (!slot)
        return;
    // Requests are cancelled before the stream stops, so that none of them is left to feed it.
    SRM_cancelStream(slot->stream);
    SND_lock();
    SND_stopstream(slot->stream);
    SND_unlock();
    watched = nullptr;
}

bool usable() { return AUDSYS_switch(AUDSYS_SPEECH) && loaded && slot; }

// Keeps names sorted, as findName's binary search needs. Inserting 20 into 10, 30 walks back from
// the end to index 1, moves 30 up and stores 20 there. The array's size is not checked here;
// AUDSPC_load limits each squad instead.
void insertName(uint32_t id, int32_t v0, int32_t v1)
{
    int at = nameCount;
    while (at > 0 && names[at - 1].id > id)
        at--;
    if (at > 0 && names[at - 1].id == id)
        return; // listed on both sides: once is enough
    std::memmove(names + at + 1, names + at, sizeof names[0] * (size_t)(nameCount - at));
    names[at] = {id, {v0, v1}};
    nameCount++;
}

const SpokenName *findName(uint32_t id)
{
    int lo = 0, hi = nameCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (names[mid].id == id)
            return &names[mid];
        if (names[mid].id < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

} // namespace

// Works on a local copy, so out is written only when the whole table has passed the checks.
int AUDSPC_parseInfo(const uint8_t *image, size_t size, int64_t streamBytes, AudspcInfo *out)
{
    if (!image || size < 24)
        return 0;
    AudspcInfo r{};
    r.speechKind = bytes::getLE32(image + 16);
    r.lines = bytes::getLE16(image + 20);
    // Each line has a 4-byte entry after the 24-byte header, then come 3-byte positions. With 3
    // lines the table starts at 36, and a 66-byte image holds 10 positions.
    const size_t tableAt = 24 + 4 * (size_t)r.lines;
    if (tableAt > size)
        return 0;
    r.entries = image + 24;
    r.table = image + tableAt;
    r.positions = (int)((size - tableAt) / 3);
    for (int i = 0; i + 1 < r.lines; i++) {
        // The low 24 bits of an entry are the index of the line's first take; the top 8 bits are
        // its kind.
        const uint32_t first = bytes::getLE32(r.entries + 4 * i) & 0xFFFFFF;
        const uint32_t next = bytes::getLE32(r.entries + 4 * (i + 1)) & 0xFFFFFF;
        // Takes are counted in 8 bits and must lie in the position table.
        if (next < first || next - first > 255 || next > (uint32_t)r.positions)
            return 0;
    }
    // Each position has to lie inside the speech file, so a checked take cannot ask for data past
    // its end.
    for (int t = 0; t < r.positions; t++)
        if ((int64_t)AUDSPC_infoPosition(&r, t) >= streamBytes)
            return 0;
    *out = r;
    return 1;
}

// The takes of a line run up to the first take of the next one: entries starting at 4 and 7 give 3
// takes. The last entry only closes the line before it and has none itself.
int AUDSPC_infoTakes(const AudspcInfo *in, int line)
{
    if (!in || line < 0 || line + 1 >= in->lines)
        return 0;
    return (int)((bytes::getLE32(in->entries + 4 * (line + 1)) & 0xFFFFFF) -
                 (bytes::getLE32(in->entries + 4 * line) & 0xFFFFFF));
}

int AUDSPC_infoFirstTake(const AudspcInfo *in, int line)
{
    return in && line >= 0 && line < in->lines ? (int)(bytes::getLE32(in->entries + 4 * line) & 0xFFFFFF) : 0;
}

int AUDSPC_infoKind(const AudspcInfo *in, int line)
{
    return in && line >= 0 && line < in->lines ? (int)(bytes::getLE32(in->entries + 4 * line) >> 24) : -1;
}

uint32_t AUDSPC_infoPosition(const AudspcInfo *in, int take)
{
    if (!in || take < 0 || take >= in->positions)
        return 0;
    const uint8_t *p = in->table + 3 * (size_t)take;
    // The three bytes are high byte first, unlike the entries, and count units of 32 bytes: 00 01
    // 02 is 258, so position 8256.
    return ((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]) * 32;
}

int AUDSPC_parseOffsets(const uint8_t *image, size_t size, uint32_t minWidth, AudspcOffsets *out)
{
    if (!image || size < 8)
        return 0;
    AudspcOffsets r{};
    r.count = bytes::getLE32(image);
    r.width = bytes::getLE32(image + 4);
    // The width limit also keeps the 64-bit size below from overflowing, whatever the count is.
    if (r.width < minWidth || r.width > 0xFFFF)
        return 0;
    // Header, one id per row, then width values per row: 10 rows of 3 values need 8 + 4 * 10 * 4 =
    // 168 bytes.
    const uint64_t need = 8 + 4ull * r.count * (1ull + r.width);
    if (need > size)
        return 0;
    r.ids = image + 8;
    r.values = image + 8 + 4 * (size_t)r.count;
    *out = r;
    return 1;
}

// The ids are searched in file order, so the first match wins; a null table gives -1.
int AUDSPC_findId(const AudspcOffsets *t, uint32_t id)
{
    for (uint32_t i = 0; t && i < t->count; i++)
        if (bytes::getLE32(t->ids + 4 * (size_t)i) == id)
            return (int)i;
    return -1;
}

int32_t AUDSPC_offsetValue(const AudspcOffsets *t, int index, uint32_t k)
{
    // Accepts the -1 of AUDSPC_findId, so callers can pass its result on without testing it.
    if (!t || index < 0 || (uint32_t)index >= t->count || k >= t->width)
        return -1;
    return (int32_t)bytes::getLE32(t->values + 4 * ((size_t)index * t->width + k));
}

void AUDSPC_init(void *)
{
    if (!AUDSYS_switch(AUDSYS_SPEECH) || !AUDSYS_isStarted() || loaded)
        return;
    volume = AUDSPC_volume();
    SndParams params;
    SND_initparams(&params);
    params.volume = (uint8_t)volume;
    slot = SRM_openStream(&params, AUDSPC_ITEMS, AUDSPC_BUFFER);
    if (!slot) {
        PRINT_print(PRINT_SOUND, "AUDSPC_init - no speech stream\n");
        return;
    }
    SND_lock();
    SND_setstreamlowwater(slot->stream, AUDSPC_BUFFER / 4 * 3);
    SND_unlock();
    // Until AUDSPC_load finds both team names, lines that need them are refused.
    for (auto &side : teamValues)
        for (int32_t &v : side)
            v = -1;
    nameCount = 0;
    char name[DATAPATH_SIZE];
    int size = 0;
    bool found = speechFile("speech.inf", name, sizeof name);
    infoImage = found ? DATAPATH_loadFileSize(name, 0, &size) : nullptr;
    TIMING_checkpoint("Audio - speech.inf");
    char streamName[DATAPATH_SIZE];
    bool paths_ok = true;
    // With paths_ok tested last, the remaining files are still looked up after one fails, and a
    // single failure keeps the result false.
    for (int s = 0; s < STREAMS; s++)
        paths_ok = speechFile(streamFiles[s], streamName, sizeof streamName) &&
                   DATAPATH_build(paths[s], streamName) && std::strlen(paths[s]) < SRM_NAMESIZE && paths_ok;
    // The loop left the name of players.str here; the table has to be checked against the size of
    // speech.str.
    speechFile("speech.str", streamName, sizeof streamName);
    if (!infoImage || !paths_ok ||
        !AUDSPC_parseInfo(static_cast<uint8_t *>(infoImage), (size_t)size, DATAPATH_size(streamName), &info)) {
        PRINT_print(PRINT_SOUND, "AUDSPC_init - %s: no speech\n", found ? "a damaged speech table" : "no speech.inf");
        if (infoImage)
            MEM_free(infoImage);
        infoImage = nullptr;
        // Without a usable table the slot is given back at once, and loaded stays false.
        SRM_closeStream(slot);
        slot = nullptr;
        return;
    }
    int lines = 0;
    for (int i = 0; i < info.lines; i++)
        lines += AUDSPC_infoTakes(&info, i) > 0;
    PRINT_print(PRINT_SOUND, "AUDSPC_init - %s: %d lines with takes, %d takes, speech kind %u\n", name, lines,
                info.positions, info.speechKind);
    duckPercent = 100;
    boost = 0;
    pauseMark = false;
    watched = nullptr;
    state = AUDSPC_IDLE;
    loaded = true;
}

void AUDSPC_load(int)
{
    if (!loaded)
        return;
    char name[DATAPATH_SIZE];
    void *archive = speechFile("audspc.big", name, sizeof name) ? AUDSYS_loadArchive(name, 0) : nullptr;
    // A one-off match's temporary copy of a club is called by the club's name.
    const uint32_t teams[SIDES] = {DB_matchTeamSource((uint32_t)MATCHSETUP_sides[0].teamId),
                                   DB_matchTeamSource((uint32_t)MATCHSETUP_sides[1].teamId)};
    PRINT_print(PRINT_SOUND, " getting %d %d \n\n", (int)teams[0], (int)teams[1]);
    uint32_t size = 0;
    AudspcOffsets t{}, p{};
    const uint8_t *image = static_cast<const uint8_t *>(archive ? AUDSYS_findInBig(archive, "teams.off", &size) : nullptr);
    if (image && AUDSPC_parseOffsets(image, size, TEAM_VALUES, &t))
        for (int s = 0; s < SIDES; s++) {
            const int at = AUDSPC_findId(&t, teams[s]);
            // A team that is not in the table gets -1 in all its values.
            for (int k = 0; k < TEAM_VALUES; k++)
                teamValues[s][k] = AUDSPC_offsetValue(&t, at, (uint32_t)k);
        }
    image = static_cast<const uint8_t *>(archive ? AUDSYS_findInBig(archive, "players.off", &size) : nullptr);
    // Starts the list afresh, so a second load does not keep the players of an earlier match.
    nameCount = 0;
    if (image && AUDSPC_parseOffsets(image, size, NAME_ROWS, &p))
        for (int s = 0; s < SIDES; s++) {
            const MatchTeam &m = MATCHSETUP_sides[s];
            // Caps each side at 22, so both squads together cannot exceed the 44 places in names.
            const int n = m.squadCount < 0 ? 0 : m.squadCount > SQUAD ? SQUAD : m.squadCount;
            for (int i = 0; i < n; i++) {
                const int at = AUDSPC_findId(&p, m.squad[i].id);
                if (at >= 0)
                    insertName(m.squad[i].id, AUDSPC_offsetValue(&p, at, 0), AUDSPC_offsetValue(&p, at, 1));
            }
        }
    PRINT_print(PRINT_SOUND, "AUDSPC_load - team names %s %s, %d players named\n",
                teamValues[0][0] >= 0 ? "home" : "-", teamValues[1][1] >= 0 ? "away" : "-", nameCount);
    TIMING_checkpoint("Audio - audspc.big");
    // Freed last because t and p point into the archive; the values kept are copies.
    if (archive)
        MEM_free(archive);
}

void AUDSPC_free()
{
    // Must come before the slot is closed, since it still uses the slot's stream.
    stopStream();
    if (infoImage)
        MEM_free(infoImage);
    infoImage = nullptr;
    info = {};
    nameCount = 0;
    if (slot)
        SRM_closeStream(slot);
    slot = nullptr;
    loaded = false;
    pauseMark = false;
}

int AUDSPC_isLoaded() { return loaded ? 1 : 0; }

int AUDSPC_getSpeechKind() { return loaded ? (int)info.speechKind : 0; }

int AUDSPC_getTakeCount(int line) { return loaded ? AUDSPC_infoTakes(&info, line) : 0; }

int AUDSPC_playLine(int line, int take, int mode)
{
    if (!usable() || take < 0 || take >= AUDSPC_getTakeCount(line) || mode < 0 || mode > 2)
        return 0;
    // Mode 0 speaks only into silence, mode 1 queues behind what is outstanding, and mode 2 drops
    // the outstanding requests first.
    if (mode == 0 && SRM_getOutstanding(slot) != 0)
        return 0;
    // The take counts from the line's first one: take 2 of a line starting at 4 is position 6 of
    // the table.
    const uint32_t position = AUDSPC_infoPosition(&info, AUDSPC_infoFirstTake(&info, line) + take);
    const int kind = AUDSPC_infoKind(&info, line);
    if (kind != AUDSPC_KIND_PLAIN && kind != AUDSPC_KIND_TEAMS)
        return 0;
    // Checked before mode 2 cancels anything, so a line refused for a missing name does not cut
    // off other speech.
    if (kind == AUDSPC_KIND_TEAMS && (teamValues[0][0] < 0 || teamValues[1][1] < 0))
        return 0;
    if (mode == 2)
        SRM_cancelStream(slot->stream);
    const int timeout = timeouts[mode];
    if (kind == AUDSPC_KIND_PLAIN) {
        if (!SRM_requestStream(slot, paths[STREAM_SPEECH], (int)position, 1, timeout, mode == 2 ? 1 : 0))
            return 0;
        PRINT_print(PRINT_SOUND, "AUDSPC - line %d take %d mode %d @%u ms\n", line, take, mode, SND_outputms());
        return 1;
    }
    // The line, then the home team's name, then the away team's.
    SrmRequest *made[3] = {
        SRM_requestStream(slot, paths[STREAM_SPEECH], (int)position, 1, timeout, 0), nullptr, nullptr};
    // Each request is made only if the one before it succeeded, which keeps the spoken order.
    if (made[0])
        made[1] = SRM_requestStream(slot, paths[STREAM_TEAMS], teamValues[0][0], 1, timeout, 0);
    if (made[1])
        made[2] = SRM_requestStream(slot, paths[STREAM_TEAMS], teamValues[1][1], 1, timeout, 0);
    // All three parts or none: the requests already made are cancelled, so no line is heard
    // without its names.
    if (!made[2]) {
        for (SrmRequest *r : made)
            if (r)
                SRM_cancel(r);
        return 0;
    }
    watched = made[2];
    PRINT_print(PRINT_SOUND, "AUDSPC - line %d take %d mode %d @%u ms\n", line, take, mode, SND_outputms());
    return 1;
}

// Names never queue behind other speech; the call returns 0 while anything is outstanding.
int AUDSPC_playName(int playerId, int row)
{
    if (!usable() || playerId < 0 || row < 0 || row >= NAME_ROWS || SRM_getOutstanding(slot) != 0)
        return 0;
    setStreamVolume();
    const SpokenName *n = findName((uint32_t)playerId);
    if (!n || n->value[row] < 0)
        return 0;
    if (!SRM_requestStream(slot, paths[STREAM_PLAYERS], n->value[row], 1, timeouts[0], 0))
        return 0;
    PRINT_print(PRINT_SOUND, "AUDSPC - name %d row %d @%u ms\n", playerId, row, SND_outputms());
    return 1;
}

// Passes on the slot's outstanding value, so test it for nonzero rather than for 1.
int AUDSPC_isBusy() { return loaded && slot ? SRM_getOutstanding(slot) : 0; }

// Takes the time from the first item found playing; 0 also covers speech that is queued but not
// yet started.
int AUDSPC_getPlayTime()
{
    if (!loaded || !slot)
        return 0;
    int32_t items[SRM_PACKETS];
    const int n = SRM_activeItems(slot, items, SRM_PACKETS);
    for (int i = 0; i < n; i++) {
        int32_t st[4] = {0, 0, 0, 0};
        SND_lock();
        const int e = SND_getitemstatus(items[i], st);
        SND_unlock();
        if (e >= 0 && st[0] == SND_ITEM_PLAYING)
            return st[1];
    }
    return 0;
}

void AUDSPC_stop() { stopStream(); }

// Stops nothing itself: it notes the queue length, and AUDSPC_update ends the speech once the
// queue gets shorter.
void AUDSPC_pause()
{
    if (!slot)
        return;
    pauseMark = true;
    remembered = queuedItems();
}

void AUDSPC_resume()
{
    // A mark that is still set means the pause has not taken effect yet, so clearing it lets the
    // speech run on. Otherwise the stream was stopped, and the state has to leave off for ducking
    // to work again.
    if (pauseMark)
        pauseMark = false;
    else if (loaded)
        state = AUDSPC_IDLE;
}

void AUDSPC_setDuck(int in, int percent, int boostPercent, int out)
{
    const int rate = TIMER_rate();
    // The times are scaled by the timer rate over 60: 30 at a rate of 120 becomes 60 ticks.
    duckIn = in * rate / 60;
    duckOut = out * rate / 60;
    duckPercent = percent;
    boost = boostPercent;
    if (AUDSPC_volume() != 0)
        duckTo(100 - duckPercent, duckIn);
    setStreamVolume();
}

int AUDSPC_volume()
{
    // A category volume of 100 with a boost of 20 gives 120; 110 gives 132, held to 127.
    const int v = AUDSYS_getCategoryVolume(5) * (100 + boost) / 100;
    return v < 0 ? 0 : v > 127 ? 127 : v;
}

void AUDSPC_applyVolume()
{
    if (loaded)
        setStreamVolume();
}

void AUDSPC_update()
{
    if (!loaded || !slot)
        return;
    // 1. The names of a two-name line have been reached.
    if (watched) {
        const int status = SRM_getStatus(watched);
        // A request that is neither pending nor active has ended, so there is nothing left to wait
        // for.
        if (status != SRM_STATUS_PENDING && status != SRM_STATUS_ACTIVE) {
            watched = nullptr;
        } else if (watched->handle >= 0) {
            const int item = itemStatus(watched->handle);
            if (item == SND_ITEM_PLAYING || item == SND_ITEM_NEXT) {
                watched = nullptr;
                // Counted anew, because the parts already spoken have left the queue. With the old
                // count, step 2 would see a drop and stop before the away team's name was
                // finished.
                remembered = queuedItems();
            }
        }
    }
    // 2. Paused: what was queued plays out, then the speech stops.
    if (pauseMark && !watched) {
        const int queued = queuedItems();
        // Follows the queue while it grows: with 2 remembered, a third item raises it to 3, and
        // the next fall to 2 ends the speech.
        if (queued >= remembered) {
            remembered = queued;
        } else {
            // Has to be done here, since stopStream turns the state off and step 4 then no longer
            // releases the duck.
            releaseDuck();
            setStreamVolume();
            stopStream();
            pauseMark = false;
        }
    }
    // 3. and 4. The duck follows the speaking.
    const int outstanding = SRM_getOutstanding(slot);
    // Acts only on the change between idle and speaking, so a fade is not started again on each
    // call.
    if (state == AUDSPC_IDLE && outstanding) {
        // Speech at volume 0 does not lower the other sounds.
        if (AUDSPC_volume() != 0)
            duckTo(100 - duckPercent, duckIn);
        state = AUDSPC_SPEAKING;
    } else if (state == AUDSPC_SPEAKING && !outstanding) {
        releaseDuck();
        state = AUDSPC_IDLE;
    }
}

int AUDSPC_state() { return state; }
