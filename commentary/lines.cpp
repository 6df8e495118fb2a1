// Commentary lines: the line table, the queues, the take choice and the
// play rule.
#include "commentary/lines.h"

#include "commentary/aiaud.h"
#include "commentary/effects.h"
#include "cmn/rand.h"
#include "match/ai.h"
#include "shell/options.h"
#include "sound/audspc.h"

#include <cstring>

namespace {

// The table as runs of lines: first, last, repeat class, play mode, chance.
struct LineRun {
    // Both ends are inclusive, and the numbers index the row array directly, so a run must stay
    // below AIAUD_LINES.
    uint16_t first, last;
    // repeatClass indexes repeatIntervals (0 to 15), playMode is the mode AIAUD_playLine starts
    // from (0 to 2), and chance is a percentage, with 100 passing each roll.
    uint8_t repeatClass, playMode, chance;
};
const LineRun lineRuns[] = {
    {0, 4, 0, 1, 100}, {5, 10, 14, 0, 100}, {11, 34, 0, 1, 100}, {35, 35, 8, 0, 100}, {36, 52, 0, 1, 100},
    {53, 161, 14, 1, 100}, {162, 171, 0, 1, 100}, {172, 174, 0, 0, 100}, {175, 175, 0, 1, 100},
    {176, 177, 0, 0, 100}, {178, 178, 0, 1, 100}, {179, 181, 0, 0, 100}, {182, 198, 0, 1, 100},
    {199, 199, 14, 1, 100}, {200, 226, 0, 1, 100}, {227, 228, 14, 1, 100}, {229, 241, 0, 1, 100},
    {242, 242, 8, 1, 100}, {243, 259, 0, 1, 100}, {260, 276, 14, 1, 100}, {277, 278, 0, 1, 100},
    {279, 334, 14, 1, 100}, {335, 337, 0, 1, 100}, {338, 374, 14, 1, 100}, {375, 375, 0, 1, 100},
    {376, 376, 0, 0, 100}, {377, 377, 14, 0, 100}, {378, 385, 0, 1, 100}, {386, 386, 14, 1, 100},
    {387, 408, 0, 1, 100}, {409, 428, 14, 1, 100}, {429, 429, 0, 1, 100}, {430, 430, 14, 1, 100},
    {431, 431, 0, 1, 100}, {432, 435, 14, 1, 100}, {436, 467, 0, 1, 100}, {468, 533, 14, 1, 100},
    {534, 535, 0, 1, 100}, {536, 536, 0, 1, 90}, {537, 538, 0, 1, 80}, {539, 539, 0, 1, 60}, {540, 540, 0, 0, 100},
    {541, 552, 0, 1, 100}, {553, 553, 8, 1, 100}, {554, 555, 14, 1, 100}, {556, 561, 0, 1, 100},
    {562, 582, 14, 1, 100}, {583, 584, 0, 1, 100}, {585, 585, 0, 1, 60}, {586, 684, 0, 1, 100},
    {685, 688, 14, 1, 100}, {689, 697, 0, 1, 100}, {698, 698, 3, 1, 100}, {699, 700, 0, 1, 100},
    {701, 703, 14, 0, 100}, {704, 704, 0, 0, 100}, {705, 707, 14, 0, 100}, {708, 709, 0, 1, 100},
    {710, 713, 0, 0, 100}, {714, 714, 0, 1, 100}, {715, 720, 0, 0, 100}, {721, 725, 0, 1, 100},
    {726, 726, 0, 2, 100}, {727, 727, 2, 0, 100}, {728, 737, 0, 0, 100}, {738, 738, 0, 2, 100},
    {739, 739, 0, 0, 100}, {740, 740, 2, 0, 60}, {741, 745, 0, 0, 100}, {746, 749, 0, 2, 100}, {750, 766, 0, 1, 100},
    {767, 774, 0, 2, 100}, {775, 775, 0, 0, 100}, {776, 777, 0, 2, 100}, {778, 779, 0, 0, 100},
    {780, 785, 0, 2, 100}, {786, 787, 0, 0, 100}, {788, 797, 0, 2, 100}, {798, 804, 14, 1, 100},
    {805, 972, 14, 2, 100}, {973, 977, 14, 1, 100}, {978, 1021, 14, 2, 100}, {1022, 1022, 14, 1, 100},
    {1023, 1037, 14, 2, 100}, {1038, 1047, 14, 0, 100}, {1048, 1058, 14, 1, 100}, {1059, 1060, 14, 0, 100},
    {1061, 1065, 0, 1, 100}, {1066, 1076, 14, 0, 100}, {1077, 1077, 14, 2, 100}, {1078, 1078, 0, 0, 100},
    {1079, 1080, 14, 0, 100}, {1081, 1081, 0, 0, 100}, {1082, 1106, 14, 0, 100}, {1107, 1108, 0, 1, 100},
    {1109, 1109, 14, 0, 100}, {1110, 1110, 14, 1, 100}, {1111, 1147, 0, 2, 100}, {1148, 1159, 0, 1, 100},
    {1160, 1160, 14, 1, 100}, {1161, 1164, 0, 1, 100}, {1165, 1165, 14, 1, 100}, {1166, 1194, 0, 1, 100},
    {1195, 1208, 0, 2, 100}, {1209, 1234, 14, 1, 100}, {1235, 1236, 0, 0, 100}, {1237, 1239, 0, 1, 100},
    {1240, 1257, 0, 0, 100}, {1258, 1298, 14, 2, 100}, {1299, 1299, 14, 1, 100}, {1300, 1304, 14, 2, 100},
    {1305, 1305, 0, 1, 100}, {1306, 1306, 0, 0, 100}, {1307, 1307, 14, 1, 100}, {1308, 1308, 0, 2, 100},
    {1309, 1310, 0, 1, 100}, {1311, 1319, 0, 0, 100}, {1320, 1325, 0, 2, 100}, {1326, 1326, 0, 0, 100},
    {1327, 1342, 0, 1, 100}, {1343, 1347, 0, 0, 100}, {1348, 1349, 0, 2, 100}, {1350, 1352, 3, 0, 100},
    {1353, 1354, 0, 0, 100}, {1355, 1356, 0, 1, 100}, {1357, 1358, 3, 0, 100}, {1359, 1359, 5, 0, 100},
    {1360, 1360, 3, 0, 100}, {1361, 1362, 3, 0, 80}, {1363, 1369, 3, 0, 100}, {1370, 1372, 0, 0, 100},
    {1373, 1373, 14, 0, 100}, {1374, 1374, 0, 1, 100}, {1375, 1375, 14, 1, 100}, {1376, 1377, 0, 0, 100},
    {1378, 1378, 14, 0, 100}, {1379, 1381, 0, 0, 100}, {1382, 1384, 14, 0, 100}, {1385, 1396, 0, 0, 100},
    {1397, 1397, 0, 1, 100}, {1398, 1412, 0, 0, 100}, {1413, 1414, 0, 1, 100}, {1415, 1426, 0, 0, 100},
    {1427, 1427, 3, 0, 100}, {1428, 1430, 0, 0, 100}, {1431, 1433, 0, 1, 100}, {1434, 1435, 0, 0, 100},
    {1436, 1436, 2, 0, 100}, {1437, 1437, 0, 0, 100}, {1438, 1440, 2, 0, 100}, {1441, 1441, 0, 0, 100},
    {1442, 1442, 3, 0, 100}, {1443, 1443, 0, 0, 100}, {1444, 1444, 2, 0, 100}, {1445, 1445, 0, 0, 100},
    {1446, 1446, 5, 0, 100}, {1447, 1448, 0, 0, 100}, {1449, 1449, 3, 0, 100}, {1450, 1450, 5, 0, 100},
    {1451, 1451, 0, 0, 100}, {1452, 1454, 2, 0, 100}, {1455, 1455, 0, 0, 100}, {1456, 1456, 2, 0, 100},
    {1457, 1488, 0, 2, 100}, {1489, 1496, 0, 1, 100}, {1497, 1497, 0, 0, 100}, {1498, 1498, 0, 1, 100},
    {1499, 1528, 14, 1, 100}, {1529, 1529, 0, 0, 100}, {1530, 1531, 0, 1, 100}, {1532, 1535, 0, 0, 100},
    {1536, 1536, 3, 0, 100}, {1537, 1537, 2, 0, 100}, {1538, 1539, 0, 0, 100}, {1540, 1540, 5, 0, 100},
    {1541, 1541, 3, 0, 100}, {1542, 1543, 0, 0, 100}, {1544, 1544, 5, 0, 100}, {1545, 1547, 3, 0, 100},
    {1548, 1549, 0, 0, 100}, {1550, 1551, 2, 0, 100}, {1552, 1567, 0, 0, 100}, {1568, 1568, 14, 0, 100},
    {1569, 1569, 0, 0, 100}, {1570, 1570, 0, 1, 100}, {1571, 1574, 0, 0, 100}, {1575, 1579, 0, 2, 100},
    {1580, 1580, 0, 0, 100}, {1581, 1621, 0, 2, 100}, {1622, 1631, 0, 1, 100}, {1632, 1645, 0, 2, 100},
    {1646, 1665, 14, 1, 100}, {1666, 1758, 0, 1, 100}, {1759, 1768, 14, 1, 100}, {1769, 1775, 0, 1, 100},
    {1776, 1778, 0, 0, 100}, {1779, 1871, 0, 1, 100}, {1872, 1892, 14, 0, 100}, {1893, 1909, 0, 0, 100},
    {1910, 1910, 0, 1, 100}, {1911, 1916, 0, 0, 100}, {1917, 1919, 14, 1, 100}, {1920, 1937, 0, 1, 100},
    {1938, 1952, 14, 1, 100}, {1953, 1959, 0, 0, 100}, {1960, 1960, 0, 2, 100}, {1961, 1961, 0, 0, 100},
    {1962, 1962, 3, 0, 100}, {1963, 1971, 0, 1, 100}, {1972, 1972, 3, 1, 100}, {1973, 1974, 0, 1, 100},
    {1975, 1992, 0, 0, 100}, {1993, 1993, 0, 2, 100}, {1994, 1996, 0, 0, 100}, {1997, 1999, 3, 0, 100},
    {2000, 2006, 0, 0, 100}, {2007, 2030, 14, 0, 100},
};

const uint32_t repeatIntervals[16] = {0,    120,   300,   600,   900,    1200,   1800,   2700,
                                      3600, 7200,  18000, 36000, 72000,  162000, 0xFFFFFFFFu, 0};

struct LineTable {
    AiaudLineRow rows[AIAUD_LINES];
    LineTable()
    {
        for (const LineRun &r : lineRuns)
            for (int l = r.first; l <= r.last; l++)
                rows[l] = AiaudLineRow{r.repeatClass, r.playMode, r.chance};
    }
};

// Expanded once, on first use.
const LineTable &table()
{
    static const LineTable t;
    return t;
}

// How often and when each line was spoken, and where it stands in takeOrder. Queueing reads this,
// and book() updates it after each attempt.
AiaudLineUse uses[AIAUD_LINES];
uint16_t queues[AIAUD_LEVELS][AIAUD_QUEUE_SIZE];
// The count alone decides what is in a queue; entries beyond it are leftovers.
uint16_t queueCount[AIAUD_LEVELS];
// The highest take count of any line. 0 means no speech, and nothing is then sent to the player by
// a request or a flush.
uint8_t maxTakes;
// After AIAUD_shuffleTakes the first maxTakes entries hold each number from 0 to maxTakes - 1
// once; chooseTake relies on that to find a take.
uint8_t takeOrder[256];

int managerTakes(int line) { return AUDSPC_getTakeCount(line); }
int managerPlay(int line, int take, int mode) { return AUDSPC_playLine(line, take, mode); }
int managerBusy() { return AUDSPC_isBusy(); }
int managerTime() { return AUDSPC_getPlayTime(); }
int managerName(int id, int row) { return AUDSPC_playName(id, row); }

// The default player passes everything to the audspc functions. AIAUD_setSpeechPlayer can put
// another set of functions in its place, and null brings this one back.
const AiaudSpeechPlayer managerPlayer = {managerTakes, managerPlay, managerBusy, managerTime, managerName};
AiaudSpeechPlayer player = managerPlayer;

void (*traceFn)(const AiaudLineTrace *) = nullptr;

void trace(int kind, int line, int level, int take, int mode, int result, int refused)
{
    if (!traceFn)
        return;
    // The record lives on the stack, so a trace function must copy what it wants to keep.
    AiaudLineTrace e{kind, AI_getFrameCount(), line, level, take, mode, result, refused};
    traceFn(&e);
}

int takesOf(int line)
{
    // Only the low byte counts, which keeps the number within what maxTakes and takeOrder can
    // hold.
    return player.getTakeCount(line) & 0xFF;
}

// The gate, in its order; the roll is drawn only when the tests before it
// passed. AIAUD_REFUSED_NONE when the line may be asked for.
int gate(int line)
{
    const GameOptions *g = OPTIONS_getCurrent();
    // Missing options count as mode class 0, which lets the line through.
    const int modeClass = g ? OPTIONS_getModeClass(g) : 0;
    if (modeClass == 1 || modeClass == 3)
        return AIAUD_REFUSED_MODE_CLASS;
    if (AIAUD_getSoundMix() == 1)
        return AIAUD_REFUSED_SOUND_MIX;
    if (AIAUD_state.commentaryBlocker >= 0)
        return AIAUD_REFUSED_BLOCKER;
    if (takesOf(line) == 0)
        return AIAUD_REFUSED_NO_TAKE;
    const AiaudLineRow &row = table().rows[line];
    // The roll uses up a random number, so moving it before or after another test would change
    // every later draw that depends on the same generator.
    if (RAND_get() % 100 >= row.chance)
        return AIAUD_REFUSED_CHANCE;
    const AiaudLineUse &u = uses[line];
    // A line not yet spoken skips the interval test; its lastSpokenTick of 0 would otherwise look
    // like a use at tick 0 and block it early on.
    if (u.timesSpoken != 0) {
        if (row.repeatClass == AIAUD_REPEAT_NEVER)
            return AIAUD_REFUSED_REPEAT;
        if (AI_getFrameCount() - u.lastSpokenTick < repeatIntervals[row.repeatClass])
            return AIAUD_REFUSED_REPEAT;
    }
    return AIAUD_REFUSED_NONE;
}

// The next take of a line in the shared shuffled order, skipping numbers
// the line does not have.
int chooseTake(int line)
{
    const int n = takesOf(line);
    uint8_t &cursor = uses[line].takeCursor;
    if (n == 0 || maxTakes == 0)
        return 0;
    // With maxTakes 4, order 2 0 3 1 and a line of 2 takes starting at cursor 0: the 2 is skipped
    // and take 0 chosen; next time the 3 is skipped and take 1 chosen; then the cursor wraps. The
    // guard ends the search if the order holds no usable number, and take 0 is used.
    for (int guard = 0; guard <= 2 * maxTakes; guard++) {
        if (cursor >= maxTakes)
            cursor = 0;
        const int t = takeOrder[cursor];
        cursor++;
        if (t < n)
            return t;
    }
    return 0;
}

void book(int line, int ok)
{
    AiaudLineUse &u = uses[line];
    if (ok) {
        const uint32_t now = AI_getFrameCount();
        // Only a line the player accepted counts as spoken, so a refused one does not start its
        // repeat interval.
        AIAUD_state.lastLineId = (uint16_t)line;
        u.timesSpoken++;
        u.lastSpokenTick = now;
        AIAUD_state.lastLineTick = now;
        AIAUD_state.nameSpokenLast = 0;
    } else {
        // Puts the cursor back on the take that was just refused, so the next attempt offers it
        // again. This undoes the last step of chooseTake, so book() must follow it once per
        // attempt.
        u.takeCursor--;
    }
}

// The mode the last played line went out with (for the trace).
int playedMode = -1;

// One line of a level, the least spoken of the queue picked at random.
int speakFromLevel(int level, int force)
{
    // The queue must not be empty, because the random pick divides by the number of candidates;
    // AIAUD_flushQueues skips empty levels for that reason.
    const uint16_t *q = queues[level - 1];
    const int count = queueCount[level - 1];
    uint16_t candidates[AIAUD_QUEUE_SIZE];
    int n = 0;
    unsigned least = 0;
    for (int i = 0; i < count; i++) {
        const unsigned spoken = uses[q[i]].timesSpoken;
        // A smaller count restarts the list, an equal one adds to it. Lines spoken 2, 1, 1 and 3
        // times leave the second and third. A line queued twice is listed twice and so is twice as
        // likely.
        if (n == 0 || spoken < least) {
            least = spoken;
            n = 0;
        } else if (spoken > least) {
            continue;
        }
        candidates[n++] = q[i];
    }
    const int line = candidates[RAND_get() % (uint32_t)n];
    if (maxTakes == 0) {
        trace(AIAUD_TRACE_FLUSH, line, level, -1, -1, 0, AIAUD_REFUSED_NO_SPEECH);
        return 0;
    }
    const int take = chooseTake(line);
    // Stays -1 if AIAUD_playLine drops the line before choosing a mode, which lets the trace tell
    // that case from a refusal by the player.
    playedMode = -1;
    const int ok = AIAUD_playLine(level, line, table().rows[line].playMode, force, take) ? 1 : 0;
    book(line, ok);
    trace(AIAUD_TRACE_FLUSH, line, level, take, playedMode, ok, ok ? AIAUD_REFUSED_NONE : AIAUD_REFUSED_PLAYER);
    return ok;
}

} // namespace

const AiaudLineRow *AIAUD_lineRow(int line)
{
    // Null for a number outside the table, so callers must test the result.
    return line >= 0 && line < AIAUD_LINES ? &table().rows[line] : nullptr;
}

uint32_t AIAUD_repeatInterval(int repeatClass)
{
    return repeatClass >= 0 && repeatClass < 16 ? repeatIntervals[repeatClass] : 0;
}

const AiaudLineUse *AIAUD_lineUse(int line)
{
    return line >= 0 && line < AIAUD_LINES ? &uses[line] : nullptr;
}

void AIAUD_setSpeechPlayer(const AiaudSpeechPlayer *p)
{
    // Copies the structure, so the caller's object need not stay alive.
    player = p ? *p : managerPlayer;
}

const AiaudSpeechPlayer *AIAUD_speechPlayer()
{
    return &player;
}

void AIAUD_setLineTrace(void (*fn)(const AiaudLineTrace *entry))
{
    traceFn = fn;
}

const char *AIAUD_refusedName(int refused)
{
    // The order must match the AIAUD_REFUSED_ constants, which are used as the index.
    static const char *const names[] = {"",         "mode class", "sound mix", "blocker",     "no take",
                                        "chance",   "repeat",     "level",     "no speech",   "speech player"};
    return refused >= 0 && refused <= AIAUD_REFUSED_PLAYER ? names[refused] : "?";
}

int AIAUD_queueLine(int line, int level)
{
    // A full queue is refused with the same code as a bad level or line number; nothing already
    // queued is pushed out.
    if (level < 1 || level > AIAUD_LEVELS || queueCount[level - 1] >= AIAUD_QUEUE_SIZE || line < 0 ||
        line >= AIAUD_LINES) {
        trace(AIAUD_TRACE_QUEUE, line, level, -1, -1, 0, AIAUD_REFUSED_LEVEL);
        return 0;
    }
    // The gate is passed here, when the line is queued; speakFromLevel does not repeat it. A later
    // flush therefore relies on this answer, including the chance roll.
    const int refused = gate(line);
    if (refused != AIAUD_REFUSED_NONE) {
        trace(AIAUD_TRACE_QUEUE, line, level, -1, -1, 0, refused);
        return 0;
    }
    queues[level - 1][queueCount[level - 1]++] = (uint16_t)line;
    trace(AIAUD_TRACE_QUEUE, line, level, -1, -1, 1, AIAUD_REFUSED_NONE);
    return 1;
}

int AIAUD_flushQueues(int force)
{
    bool spoke = false, failed = false;
    for (int level = 1; level <= AIAUD_LEVELS; level++) {
        if (queueCount[level - 1] == 0)
            continue;
        // One line is tried for each level in use, in rising order. Force is passed on only until
        // something has been spoken.
        if (speakFromLevel(level, spoke ? 0 : force))
            spoke = true;
        else
            failed = true;
    }
    // Lines that were not picked are dropped too, so nothing carries over to a later flush.
    AIAUD_clearQueues();
    // One refused level makes the whole result 0, even if another level spoke; empty queues also
    // give 0.
    return spoke && !failed ? 1 : 0;
}

int AIAUD_requestLine(int line, int force)
{
    if (line < 0 || line >= AIAUD_LINES) {
        trace(AIAUD_TRACE_REQUEST, line, 1, -1, -1, 0, AIAUD_REFUSED_LEVEL);
        return 0;
    }
    if (maxTakes == 0) {
        trace(AIAUD_TRACE_REQUEST, line, 1, -1, -1, 0, AIAUD_REFUSED_NO_SPEECH);
        return 0;
    }
    // Takes the same gate as a queued line but goes straight to the player as level 1, leaving the
    // queues untouched.
    const int refused = gate(line);
    if (refused != AIAUD_REFUSED_NONE) {
        trace(AIAUD_TRACE_REQUEST, line, 1, -1, -1, 0, refused);
        return 0;
    }
    const int take = chooseTake(line);
    playedMode = -1;
    const int ok = AIAUD_playLine(1, line, table().rows[line].playMode, force, take) ? 1 : 0;
    book(line, ok);
    trace(AIAUD_TRACE_REQUEST, line, 1, take, playedMode, ok, ok ? AIAUD_REFUSED_NONE : AIAUD_REFUSED_PLAYER);
    return ok;
}

void AIAUD_clearQueues()
{
    // Resetting the counts is enough, as the entries are not read beyond them.
    std::memset(queueCount, 0, sizeof queueCount);
}

void AIAUD_clearLevel(int level)
{
    if (level >= 1 && level <= AIAUD_LEVELS)
        queueCount[level - 1] = 0;
}

int AIAUD_getLevelCount(int level)
{
    return level >= 1 && level <= AIAUD_LEVELS ? queueCount[level - 1] : 0;
}

int AIAUD_getQueued(int level, int i)
{
    // -1 marks a bad level or an index past the end; valid entries are never negative.
    if (level < 1 || level > AIAUD_LEVELS || i < 0 || i >= queueCount[level - 1])
        return -1;
    return queues[level - 1][i];
}

int AIAUD_playLine(int level, int line, int mode, int force, int take)
{
    bool pauseFirst = false;
    // Only level 1 adapts to what is being said. Other levels keep the table's mode, and force has
    // no effect on them. The speech state read here is the one stored by the last
    // AIAUD_pollSpeech, not the player's state at this moment.
    if (level == 1) {
        const AiaudState &s = AIAUD_state;
        // Widened to 64 bits before multiplying, so a long position cannot overflow. The limits
        // below come to 500 ms (30000 / 60) and 1000 ms (60000 / 60).
        const uint64_t posTimes60 = (uint64_t)s.speechPlayPosMs * 60;
        if (!s.speechBusy) {
            // With nobody speaking, a pause goes first if the silence has lasted under 60 ticks,
            // unless the line is forced or of mode 2.
            if (mode != 2 && force == 0 && s.silenceTicks < 60)
                pauseFirst = true;
            mode = 1;
        } else if (mode == 0) {
            // A mode 0 line is dropped if the current speech is past 500 ms or something already
            // waits behind it: at 600 ms (36000) it is lost, at 400 ms (24000) it goes out after a
            // pause. Returning here comes before any pause or ducking.
            if (posTimes60 > 30000 || s.speechQueuedBehind != 0)
                return 0;
            pauseFirst = true;
            mode = 1;
        } else if (mode == 1) {
            pauseFirst = true;
        } else if (posTimes60 > 60000) {
            // A mode 2 line keeps mode 2 once the current speech has run over 1000 ms, or earlier
            // if something waits behind it. When forced earlier than that, it goes out in mode 1.
            mode = 2;
        } else if (force) {
            mode = 1;
        } else {
            mode = s.speechQueuedBehind ? 2 : 1;
        }
    }
    if (pauseFirst)
        player.playLine(AIAUD_PAUSE_LINE, 0, 1);
    AIAUD_speechDuck();
    playedMode = mode;
    return player.playLine(line, take, mode);
}

void AIAUD_resetSpeech()
{
    AiaudState &s = AIAUD_state;
    // Stands for no line yet.
    s.lastLineId = 0xFFFF;
    s.lastLineTick = 0;
    s.nameSpokenLast = 0;
    s.speechBusy = 0;
    s.speechQueuedBehind = 0;
    s.speechPlayPosMs = 0;
    // Well above the 60 ticks AIAUD_playLine asks for, so the first line goes out without a pause
    // before it.
    s.silenceTicks = 600;
    for (AiaudLineUse &u : uses) {
        u.lastSpokenTick = 0;
        // Makes lines of the no-repeat class available again. The take cursors are kept, so the
        // takes go on rotating from where they were.
        u.timesSpoken = 0;
    }
    AIAUD_clearQueues();
}

void AIAUD_pollSpeech()
{
    AiaudState &s = AIAUD_state;
    const int n = player.isBusy();
    if (n & 0xFFFF) {
        s.speechBusy = 1;
        // The player's count includes the line now sounding, so 3 means two are waiting.
        s.speechQueuedBehind = (uint16_t)(n - 1);
        s.silenceTicks = 0;
        s.speechPlayPosMs = (uint32_t)player.getPlayTime();
    } else {
        s.speechBusy = 0;
        s.speechQueuedBehind = 0;
        s.speechPlayPosMs = 0;
        // Adds the ticks of this frame, so the poll has to run once a frame for the silence to be
        // measured correctly.
        s.silenceTicks += (uint32_t)AI_getTicksThisFrame();
    }
}

void AIAUD_shuffleTakes()
{
    // The maximum must be set first, by AIAUD_computeMaxTakes or AIAUD_setMaxTakes, because both
    // the order and the starting cursors depend on it.
    if (maxTakes == 0)
        return;
    for (int i = 0; i < maxTakes; i++)
        takeOrder[i] = (uint8_t)i;
    for (int i = 0; i < maxTakes; i++) {
        const int j = (int)(RAND_get() % maxTakes);
        // Swapping keeps each take number in the order exactly once, whatever indices are drawn.
        const uint8_t t = takeOrder[i];
        takeOrder[i] = takeOrder[j];
        takeOrder[j] = t;
    }
    for (AiaudLineUse &u : uses)
        u.takeCursor = (uint8_t)(RAND_get() % maxTakes);
}

void AIAUD_computeMaxTakes()
{
    int most = 0;
    for (int line = 0; line < AIAUD_LINES; line++) {
        // Asks the current speech player, so the maximum belongs to that player and has to be
        // computed again after it is replaced.
        const int n = takesOf(line);
        if (n > most)
            most = n;
    }
    maxTakes = (uint8_t)most;
}

int AIAUD_getMaxTakes()
{
    return maxTakes;
}

void AIAUD_setMaxTakes(int takes)
{
    // Clamped to what a byte holds: -5 becomes 0 and 300 becomes 255. The take order is not
    // rebuilt here.
    maxTakes = (uint8_t)(takes < 0 ? 0 : takes > 255 ? 255 : takes);
}

const uint8_t *AIAUD_takeOrder()
{
    // Only the first AIAUD_getMaxTakes() entries are meaningful.
    return takeOrder;
}
