// The director's information captions: when they are queued, how the
// caption sequencer (chore 10) paces them, and what each kind puts into the
// popup request before the director asks the popups to show it.
#include "data/matchsetup.h"
#include "match/aicmd.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/fouls.h"
#include "match/rules/narr.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "cmn/wstr.h"
#include "presentation/chorepriv.h"
#include "presentation/popup.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstring>

namespace chore {

namespace {

// The one request buffer. CHORE_buildCaption and fillStored write it and CHORE_getPopupRequest
// hands out its address, so taking up the next caption overwrites what a holder of that pointer
// reads.
PopupRequest request;

// Descriptors by kind: display, lead, flags, after-show wake, before-show
// wake, hold.
constexpr CaptionDescriptor D_CUE{1200, 14, 0x0A10, 0, 0, 0};
constexpr CaptionDescriptor D_INTRO{120, 0, 0x1C00, 17, 0, 180};
constexpr CaptionDescriptor D_GOAL{150, 0, 0x0810, 0, 0, 0};
// The wake numbers are sequencer phases: 20 here is PH_WAKE_CUE, while 17 in D_INTRO and 21 in
// D_OFFSIDE are PH_WAKE_KICKOFF and PH_WAKE_CORNER. Renumbering the phase enum means changing
// these too.
constexpr CaptionDescriptor D_YELLOW{120, 0, 0x0030, 0, 20, 0};
constexpr CaptionDescriptor D_RED{180, 0, 0x0030, 0, 20, 0};
constexpr CaptionDescriptor D_INJURY{120, 0, 0x0800, 0, 0, 0};
constexpr CaptionDescriptor D_SUB{65, 0, 0x0830, 0, 0, 0};
constexpr CaptionDescriptor D_OFFSIDE{180, 0, 0x1A80, 21, 0, 0};
constexpr CaptionDescriptor D_PENALTY{120, 0, 0x0000, 0, 0, 0};
constexpr CaptionDescriptor D_AWARD{120, 0, 0x0810, 0, 0, 0};
constexpr CaptionDescriptor D_COUNT{120, 0, 0x0800, 0, 0, 0};
constexpr CaptionDescriptor D_FIGURES{180, 0, 0x0800, 0, 0, 0};
constexpr CaptionDescriptor D_RESULT{600, 0, 0x0830, 0, 0, 0};
constexpr CaptionDescriptor D_FINAL{1800, 0, 0x0910, 0, 0, 0};
constexpr CaptionDescriptor D_TITLE{300, 0, 0x0800, 0, 0, 0};

constexpr int KIND_SCORE = 18, KIND_FINAL = 25, KIND_INJURY = 11, KIND_SUB = 12, KIND_SUB_NEXT = 13;
// Ticks for fading in and out. The STORED variants apply to substitution records, which run at a
// brisker pace than queued captions.
constexpr int SHOW_TICKS = 60, STORED_SHOW_TICKS = 24, HIDE_TICKS = 30, STORED_HIDE_TICKS = 24;
constexpr int PAUSE_TICKS = 60, STORED_PAUSE_TICKS = 48;
// Upper bound on PH_AFTER_WAIT, so a caption whose wake does not come still ends.
constexpr uint32_t LONGEST_WAIT = 600;

// Sequencer phases.
enum {
    // The usual path is START, SHOW, SHOWN, DISPLAY, HOLD and back to START. A before-show wake
    // puts WAITING ahead of SHOW, and an after-show wake puts AFTER_WAIT in the place of DISPLAY.
    PH_START = 1,
    PH_AFTER_WAIT = 10,
    PH_SKIP = 11,
    // captionStep has no case for this phase, so the caption rests here until the phase is set
    // from outside the switch.
    PH_WAITING = 12,
    PH_HOLD = 13,
    PH_SHOW = 14,
    PH_SHOWN = 15,
    PH_DISPLAY = 16,
    PH_WAKE_KICKOFF = 17,
    PH_WAKE_SCORE = 18,
    PH_WAKE_CUE = 20,
    PH_WAKE_CORNER = 21,
};

// Dereferences S without a test, so callers must have checked S first.
ChoreCaptions &C() { return S->captions; }
bool capHas(uint32_t f) { return (C().flags & f) != 0; }
void capSet(uint32_t f) { C().flags |= f; }
void capClear(uint32_t f) { C().flags &= ~f; }

// The head stays in the queue while it is presented and is dropped on moving on. In stored-record
// mode the head is instead a caption still waiting, which is why callers test CAPFLAG_STORED_MODE
// as well. An empty queue gives 0, which has no descriptor.
int headKind() { return C().queueCount > 0 ? C().queue[0][0] : 0; }

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
// Player indices run in blocks of AI_TEAM_PLAYERS, the first block being team 0. An invalid player
// gives -1, which setTeam turns into "no team".
int teamOfPlayer(int p) { return validPlayer(p) ? p / AI_TEAM_PLAYERS : -1; }

int periodPercent()
{
    const uint32_t length = AI_clock.periodLength;
    // The product is taken in 64 bits so that it can't wrap, and a zero length gives 0 instead of
    // a division by zero. For example 1350 of 2700 seconds gives 50. The result passes 100 once
    // the seconds run beyond the length.
    return length ? (int)((uint64_t)AI_clock.periodSeconds * 100 / length) : 0;
}

void post(int id, int32_t frames)
{
    // Practice gets no popup events. The 4 is the size in bytes of the frame count passed along.
    if (!practice())
        EVENT_post(id, &frames, 4);
}

// A hide: the showing flag goes, the hide is pending until the next show.
void hide(int32_t frames)
{
    capClear(CAPFLAG_SHOWING);
    capSet(CAPFLAG_HIDE_PENDING);
    // The length also paces what follows: PH_SHOW holds the next caption until its timer has
    // passed it.
    C().length = frames;
    post(EVENT_POPUP_HIDE, frames);
}

void backToStart()
{
    // Acts only while the caption chore heads the list; otherwise no entry is touched and the
    // phase stays as it was.
    if (S->count > 0 && S->list[0].type == CHORE_CAPTIONS) {
        ChoreEntry &e = S->list[0];
        e.phase = PH_START;
        e.flags = CHOREENTRY_PROTECTED | 1;
        e.timer = 0;
        e.wake = 0;
        e.value = 0;
    }
}

void dropStored()
{
    ChoreCaptions &c = C();
    if (c.storedCount <= 0)
        return;
    // The source and target overlap, so this must be memmove. The freed last slot is then blanked,
    // and the stored flag goes with the last record.
    std::memmove(&c.stored[0], &c.stored[1], sizeof(StoredCaption) * (size_t)(c.storedCount - 1));
    c.storedCount--;
    c.stored[c.storedCount] = StoredCaption{};
    if (c.storedCount == 0)
        capClear(CAPFLAG_STORED);
}

void dropQueued(int n)
{
    ChoreCaptions &c = C();
    // An index outside the queue is ignored, so dropping from an empty queue does nothing.
    if (n < 0 || n >= c.queueCount)
        return;
    for (int i = n; i + 1 < c.queueCount; i++) {
        c.queue[i][0] = c.queue[i + 1][0];
        c.queue[i][1] = c.queue[i + 1][1];
    }
    c.queueCount--;
    c.queue[c.queueCount][0] = c.queue[c.queueCount][1] = 0;
}

void dropCaption(bool stored, int n)
{
    if (stored)
        dropStored();
    else
        dropQueued(n);
}

// ---- filling the request ----

void setTeam(PopupSide &s, int team)
{
    // Anything but 0 or 1 becomes -1, and the name is then left alone because there is no side to
    // index.
    s.team = team == 0 || team == 1 ? team : -1;
    if (s.team >= 0)
        WSTR_strncpy(s.other, MATCHSETUP_sides[s.team].team.name, POPUP_NAME_CHARS - 1);
}

void setPlayer(PopupSide &s, int player)
{
    s.player = validPlayer(player) ? player : -1;
    if (s.player >= 0) {
        POPUP_playerName(player, s.name);
        // Squad rows count from 0 and shirt captions from 1, so row 9 shows as 10.
        s.number = AI_players[player].squadRow + 1;
    }
}

// The team's match figures into a side.
void teamFigures(PopupSide &s, int team)
{
    // The mask keeps the index within the two teams whatever is passed.
    const TeamStats &t = STATS_match.teams[team & 1];
    s.stat[POPSTAT_BOOKINGS] = (uint16_t)t.bookings;
    s.stat[POPSTAT_SHOTS] = (uint16_t)(t.shotsOnTarget + t.shotsOffTarget);
    s.stat[POPSTAT_ON_TARGET] = (uint16_t)t.shotsOnTarget;
    // During a shoot-out the score figure is the count of shoot-out goals, not the match score.
    s.stat[POPSTAT_SCORE] = (uint16_t)(shootout() ? SHOOTOUT_state.goals[team & 1] : STATS_match.score[team & 1]);
    s.stat[POPSTAT_OFFSIDES] = (uint16_t)t.offsides;
    s.stat[POPSTAT_FOULS] = (uint16_t)t.fouls;
    s.stat[POPSTAT_CORNERS] = (uint16_t)t.corners;
}

int matchGoals(int player)
{
    if (!validPlayer(player))
        return 0;
    const AIPlayer &p = AI_players[player];
    const SquadMatchRec *r = STATS_getSquadRecord(p.team & 1, p.squadRow);
    return r ? r->goals : 0;
}

int recordGoals(int player)
{
    if (!validPlayer(player))
        return 0;
    // These goals come from the match setup, not from this match; callers add matchGoals to get
    // the running total.
    const AIPlayer &p = AI_players[player];
    if (p.squadRow < 0 || p.squadRow >= MATCHTEAM_MAX_SQUAD)
        return 0;
    return MATCHSETUP_sides[p.team & 1].matchStats[p.squadRow].goals;
}

int bookingsOf(int player)
{
    int n = 0;
    const int team = teamOfPlayer(player);
    // Bounded by the array as well as by the count, in case the count exceeds what the log can
    // hold.
    for (int i = 0; i < STATS_match.bookingLogCount && i < STATS_BOOKING_LOG; i++) {
        const BookingLogEntry &b = STATS_match.bookingLog[i];
        // An entry matches when its team bit agrees with the player's side and its squad row is
        // the player's. The player is indexed here without a check, so callers must pass a valid
        // one.
        if ((b.flags & BOOKFLAG_TEAM) == (team == 1 ? BOOKFLAG_TEAM : 0) && b.squadIndex == AI_players[player].squadRow)
            n++;
    }
    return n;
}

// The slot of a goal caption: 4 a deciding goal, 5 an own goal, 8 a total
// that is a multiple of five, 6 a third goal in the match, 7 a late
// equaliser, else 3.
int goalSlot(int scorer, int total, int inMatch)
{
    const int team = teamOfPlayer(scorer);
    const int n = STATS_match.goalLogCount;
    // Looks at the newest log entry, so the goal must already be logged. Being tested first, an
    // own goal wins over the other slots.
    if (n > 0 && n <= STATS_GOAL_LOG && (STATS_match.goalLog[n - 1].flags & GOALFLAG_OWN_GOAL))
        return 5;
    const int kind = AI_clock.periodKind;
    const int target = OPTIONS_getGoldenGoals(OPTIONS_getCurrent());
    // Three ways to slot 4: a goal in extra time whatever the score, a golden-goal target reached
    // in a special period, or a decided shoot-out that this side leads.
    if (kind == PERIOD_EXTRA_TIME || (kind == PERIOD_SPECIAL && target > 0 && STATS_match.score[team & 1] >= target) ||
        (shootout() && (SHOOTOUT_state.flags & SHOOTOUTFLAG_DECIDED) &&
         SHOOTOUT_state.goals[team & 1] > SHOOTOUT_state.goals[(team & 1) ^ 1]))
        return 4;
    const int cls = modeClass();
    // The total must be above 0 because 0 % 5 is also 0. This comes before the third-goal test, so
    // a third goal in the match that brings the total to 10 gives 8, not 6.
    if (cls != 0 && cls != 6 && total > 0 && total % 5 == 0)
        return 8;
    if (!shootout() && inMatch == 3)
        return 6;
    const uint32_t length = AI_clock.periodLength;
    // The score already includes this goal, so level means it equalised. Both sides are scaled to
    // avoid a division: with a length of 2700 the test holds from second 2295, as 2295 * 100 =
    // 2700 * 85.
    if (STATS_match.score[0] == STATS_match.score[1] && length && AI_clock.periodSeconds * 100 >= length * 85)
        return 7;
    return 3;
}

int keeperOf(int team)
{
    // The goalkeeper is whoever holds the team's first slot; -1 when that slot has no valid
    // player.
    const int p = AI_teams[team & 1].slots[0];
    return validPlayer(p) ? p : -1;
}

void fillStored(const StoredCaption &r, int kind)
{
    request.slot = kind;
    // The record keeps whole minutes, while the request's time is in seconds.
    request.time = (uint32_t)r.minute * 60;
    // Both players are from one team, so both sides get it; side 0 is the player coming on and
    // side 1 the one going off.
    for (PopupSide &s : request.side)
        setTeam(s, r.team);
    PopupSide &on = request.side[0], &off = request.side[1];
    on.player = r.playerOn;
    off.player = r.playerOff;
    on.number = r.numberOn;
    off.number = r.numberOff;
    WSTR_strncpy(on.name, r.nameOn, POPUP_NAME_CHARS - 1);
    WSTR_strncpy(off.name, r.nameOff, POPUP_NAME_CHARS - 1);
    C().descriptor = CHORE_captionDescriptor(kind);
    C().displayEnd = C().descriptor->display;
}

// Takes the queue head, or else the next stored record, into the request.
int nextCaption()
{
    ChoreCaptions &c = C();
    // Queued captions go first; stored substitutions start when the queue is empty.
    if (c.queueCount > 0) {
        CHORE_buildCaption(c.queue[0][0], c.queue[0][1]);
    } else if (c.storedCount > 0) {
        // Read before the flag is set: the first record of a run takes KIND_SUB, and later ones
        // take KIND_SUB_NEXT.
        const bool first = !capHas(CAPFLAG_STORED_MODE);
        capSet(CAPFLAG_STORED_MODE);
        fillStored(c.stored[0], first ? KIND_SUB : KIND_SUB_NEXT);
    } else {
        // With PRESENTING cleared, runCaptions no longer steps the sequencer.
        capClear(CAPFLAG_QUEUED | CAPFLAG_PRESENTING);
        return 0;
    }
    capSet(CAPFLAG_PRESENTING);
    return 1;
}

// Moves on after a caption: the next stored record in stored-record mode,
// else the queue.
int advanceCaptions()
{
    // Once a run of stored records has begun it is finished before the queue gets its turn, even
    // if captions were queued meanwhile.
    if (capHas(CAPFLAG_STORED_MODE)) {
        dropStored();
        if (C().storedCount > 0) {
            fillStored(C().stored[0], KIND_SUB_NEXT);
            capSet(CAPFLAG_PRESENTING);
            return 1;
        }
        capClear(CAPFLAG_STORED_MODE);
        return nextCaption();
    }
    dropQueued(0);
    return nextCaption();
}

} // namespace

// ---- queuing ----

void queueCaption(int kind, int object)
{
    // A kind without a descriptor is refused here, so kinds taken from the queue have one. When
    // the queue is full the new caption is dropped and the waiting ones stay.
    if (!S || !CHORE_captionDescriptor(kind))
        return;
    ChoreCaptions &c = C();
    if (c.queueCount >= CHORE_CAPTION_QUEUE)
        return;
    c.queue[c.queueCount][0] = kind;
    c.queue[c.queueCount][1] = object;
    c.queueCount++;
    capSet(CAPFLAG_QUEUED);
}

void substitutionOff(int player)
{
    if (!S || !validPlayer(player))
        return;
    // Opens a record that substitutionOn completes, so this call must come first. A second call
    // before then overwrites the open record.
    StoredCaption &b = C().building;
    b = StoredCaption{};
    b.team = teamOfPlayer(player);
    uint32_t seconds = 0;
    AI_getMatchClock(&seconds, nullptr);
    b.minute = (int32_t)(seconds / 60);
    b.playerOff = player;
    b.numberOff = AI_players[player].squadRow + 1;
    POPUP_playerName(player, b.nameOff);
    b.playerOn = -1;
}

// Completes the record opened by substitutionOff and stores it for the captions. Without an open
// record, meaning a valid team and player going off, the call does nothing.
void substitutionOn(int player)
{
    ChoreCaptions &c = C();
    if (!S || !validPlayer(player) || c.building.team < 0 || c.building.playerOff < 0)
        return;
    StoredCaption &b = c.building;
    b.playerOn = player;
    b.numberOn = AI_players[player].squadRow + 1;
    POPUP_playerName(player, b.nameOn);
    if (c.subCount < 16) {
        c.subs[c.subCount][0] = player;
        c.subs[c.subCount][1] = b.team;
        // The count before the append is the index the record is about to take in the stored list.
        c.subs[c.subCount][2] = c.storedCount;
        c.subCount++;
    }
    if (c.storedCount < CHORE_STORED_CAPTIONS) {
        c.stored[c.storedCount++] = b;
        capSet(CAPFLAG_STORED | CAPFLAG_QUEUED);
    }
    b = StoredCaption{};
    // Marks the record as closed, so a second player coming on without a new substitutionOff is
    // ignored.
    b.playerOff = -1;
}

void startKeeperRecords()
{
    for (int t = 0; t < 2; t++) {
        const int p = keeperOf(t);
        // The goalkeeper's database id, or -1 without one, starts the record; no replacement is
        // known yet and both shares are 0.
        C().keepers[t] = CaptionKeeper{p >= 0 ? AI_players[p].dbId : -1, -1, 0, 0};
    }
}

void updateKeeperRecords()
{
    for (int t = 0; t < 2; t++) {
        const int p = keeperOf(t);
        CaptionKeeper &k = C().keepers[t];
        // Only an id matching neither known goalkeeper counts as a change. The shares are left
        // standing, because CHORE_keeperCount subtracts the first keeper's share to find the
        // replacement's.
        if (p >= 0 && AI_players[p].dbId != 0 && AI_players[p].dbId != k.keeper && AI_players[p].dbId != k.replacement) {
            k.keeper = -1;
            k.replacement = AI_players[p].dbId;
        }
    }
}

// ---- processing ----

void processCaptions()
{
    if (!S)
        return;
    ChoreCaptions &c = C();
    // One call handles one condition and returns, in the order flush, end or break, reset, done,
    // new caption. A flag lower down waits for a later call.
    if (capHas(CAPFLAG_FLUSH)) {
        backToStart();
        const bool showing = capHas(CAPFLAG_SHOWING);
        if (capHas(CAPFLAG_STORED_MODE)) {
            capClear(CAPFLAG_STORED_MODE);
            // A record already on screen counts as shown. One not yet shown stays stored and is
            // presented later.
            if (showing)
                dropStored();
        }
        c.queueCount = 0;
        capClear(CAPFLAG_PRESENTING | CAPFLAG_DONE | CAPFLAG_FLUSH);
        // With records still stored the queued flag stays, so the next call starts them again.
        if (c.storedCount == 0)
            capClear(CAPFLAG_QUEUED);
        if (showing)
            hide(0);
        return;
    }
    if (capHas(CAPFLAG_END_OR_BREAK)) {
        // With nothing on screen there is only a pending hide to cut short, by posting it again
        // with 0 frames.
        if (!capHas(CAPFLAG_SHOWING)) {
            if (capHas(CAPFLAG_HIDE_PENDING))
                post(EVENT_POPUP_HIDE, 0);
            capClear(CAPFLAG_PRESENTING | CAPFLAG_END_OR_BREAK | CAPFLAG_HIDE_PENDING);
        } else {
            // The caption on screen is dropped but those behind it stay queued. The end flag is
            // left set, so the next call takes the branch above and clears it.
            backToStart();
            dropCaption(capHas(CAPFLAG_STORED_MODE), 0);
            capClear(CAPFLAG_PRESENTING);
            hide(0);
        }
        return;
    }
    if (capHas(CAPFLAG_RESET)) {
        backToStart();
        c.queueCount = 0;
        c.storedCount = 0;
        S->injuries = 0;
        // Keeps the showing flag alone, which drops the pending and due flags along with the reset
        // itself. Showing must survive because the next test needs it.
        c.flags &= CAPFLAG_SHOWING;
        if (capHas(CAPFLAG_SHOWING))
            hide(0);
        return;
    }
    if (capHas(CAPFLAG_DONE)) {
        capClear(CAPFLAG_DONE);
        // Mode and descriptor are read before advanceCaptions, which can change both; the pause
        // belongs to the caption that has just ended.
        const bool stored = capHas(CAPFLAG_STORED_MODE);
        const bool longPause = c.descriptor && (c.descriptor->flags & CAPDESC_LONG_PAUSE);
        // advanceCaptions must stay on the left of the test, so that it also runs after a
        // long-pause caption. In that case the old popup is hidden and the next caption waits out
        // the hide.
        if (advanceCaptions() && !longPause) {
            // The next caption takes the place of this one.
            c.length = stored ? STORED_PAUSE_TICKS : PAUSE_TICKS;
        } else {
            hide(stored ? STORED_HIDE_TICKS : HIDE_TICKS);
        }
        return;
    }
    // A caption being presented is not interrupted; new ones wait until it is done.
    if (capHas(CAPFLAG_QUEUED) && !capHas(CAPFLAG_PRESENTING))
        nextCaption();
}

void flushCaptions()
{
    if (!S)
        return;
    // Flush is the first condition processCaptions tests, so it takes effect within this call.
    capSet(CAPFLAG_FLUSH);
    processCaptions();
}

// ---- the sequencer (chore 10) ----

namespace {

enum { STEP_STAY = 0, STEP_AGAIN = 1 };

int captionStep()
{
    ChoreEntry &e = E();
    ChoreCaptions &c = C();
    // Can be null, hence the guard on each use below.
    const CaptionDescriptor *d = c.descriptor;
    switch (e.phase) {
    case PH_START:
        e.flags |= CHOREENTRY_PROTECTED;
        // Added to what the last hide or pause left in the length, not put in its place.
        if (d)
            c.length += d->lead;
        e.timer = 0;
        // A descriptor with CAPDESC_WAKE_IF_CUT waits only when a cut was chosen; otherwise it
        // goes straight to PH_SHOW.
        if (d && d->wakeBefore && (!(d->flags & CAPDESC_WAKE_IF_CUT) || (S->flags & CHOREFLAG_CUT_CHOSEN))) {
            e.phase = PH_WAITING;
            e.wake = (uint16_t)d->wakeBefore;
        } else if (headKind() == KIND_SCORE && celebration() && !capHas(CAPFLAG_STORED_MODE)) {
            // A score caption taken up during a celebration waits for its wake before it is shown.
            e.phase = PH_WAITING;
            e.wake = PH_WAKE_SCORE;
        } else {
            e.phase = PH_SHOW;
        }
        return STEP_STAY;
    case PH_SHOW:
        // The timer must exceed the length: with 44 it stays at tick 44 and shows at 45. The
        // chore's stop flag holds it regardless of time.
        if ((S->flags & CHOREFLAG_STOP_RUNNING) || (int64_t)e.timer <= (int64_t)c.length)
            return STEP_STAY;
        if (headKind() == KIND_FINAL && !capHas(CAPFLAG_STORED_MODE))
            EVENT_post(EVENT_FINAL_CAPTION);
        e.phase = PH_SHOWN;
        e.timer = 0;
        capSet(CAPFLAG_SHOWING);
        capClear(CAPFLAG_HIDE_PENDING);
        {
            const bool stored = capHas(CAPFLAG_STORED_MODE);
            // The timer was just reset, so a queued caption's fade-in is added to its display
            // time: a red card ends its display after 180 + 60 = 240 ticks.
            c.length = stored ? STORED_SHOW_TICKS : SHOW_TICKS;
            post(EVENT_POPUP_SHOW, c.length);
            if (stored)
                c.length += STORED_SHOW_TICKS;
            else
                c.displayEnd += SHOW_TICKS;
            // In stored-record mode the queue head is not what is shown, so 0 keeps the booking
            // flags from being cleared for a caption still waiting.
            const int kind = stored ? 0 : headKind();
            if (kind == 9 || kind == 30)
                capClear(CAPFLAG_YELLOW_PENDING);
            else if (kind == 10)
                capClear(CAPFLAG_RED_PENDING);
        }
        return STEP_STAY;
    case PH_SHOWN:
        // Tested before CAPDESC_WAIT_AFTER, so a descriptor with both flags doesn't wait. Dropping
        // the protection also happens only on this path.
        if (d && (d->flags & CAPDESC_QUICK)) {
            e.flags &= (uint16_t)~CHOREENTRY_PROTECTED;
            e.phase = PH_DISPLAY;
            return STEP_AGAIN;
        }
        if (d && (d->flags & CAPDESC_WAIT_AFTER)) {
            e.phase = PH_AFTER_WAIT;
            e.wake = (uint16_t)d->wakeAfter;
            return STEP_STAY;
        }
        e.phase = PH_DISPLAY;
        return STEP_AGAIN;
    case PH_DISPLAY:
        if ((int64_t)e.timer > (int64_t)c.displayEnd) {
            // Restarted so that PH_HOLD counts its own time from zero.
            e.timer = 0;
            e.phase = PH_HOLD;
            return STEP_AGAIN;
        }
        return STEP_STAY;
    case PH_AFTER_WAIT:
        // With CAPDESC_MAY_END the wait also ends when the display time is over; without it, only
        // a wake or LONGEST_WAIT ends it.
        if ((d && (d->flags & CAPDESC_MAY_END) && (int64_t)e.timer > (int64_t)c.displayEnd) ||
            e.timer >= LONGEST_WAIT) {
            e.wake = 0;
            e.timer = 0;
            e.phase = PH_HOLD;
            return STEP_AGAIN;
        }
        return STEP_STAY;
    case PH_WAKE_KICKOFF:
    case PH_WAKE_CORNER:
        e.timer = 0;
        e.phase = PH_HOLD;
        return STEP_AGAIN;
    case PH_WAKE_SCORE:
    case PH_WAKE_CUE:
        // The timer is not reset, so its count carries over towards the length PH_SHOW compares it
        // with.
        e.phase = PH_SHOW;
        return STEP_AGAIN;
    case PH_SKIP:
    case PH_HOLD: {
        // A hold of 0 still costs a tick after the timer reset, as 0 <= 0 stays; the intro's 180
        // ends at tick 181. Quick captions skip the hold.
        if (d && e.timer <= d->hold && !(d->flags & CAPDESC_QUICK))
            return STEP_STAY;
        // Must be worked out before the phase is overwritten and before processCaptions drops the
        // queue head. A skipped final caption doesn't count.
        const bool final = e.phase == PH_HOLD && headKind() == KIND_FINAL && !capHas(CAPFLAG_STORED_MODE);
        capSet(CAPFLAG_DONE);
        e.phase = PH_START;
        e.flags = CHOREENTRY_PROTECTED | 1;
        e.timer = 0;
        e.wake = 0;
        e.value = 0;
        if (final) {
            S->skipTimer = 0;
            // Outranks the done flag just set, so the final caption is hidden at once with 0
            // frames instead of fading out. The chores are suspended after that, once the hide has
            // been posted.
            capSet(CAPFLAG_END_OR_BREAK);
            processCaptions();
            S->flags |= CHOREFLAG_SUSPENDED;
            if (AICMD_getMode() != CMD_MODE_PLAYBACK)
                EVENT_post(EVENT_BREAK_MENU);
        } else {
            processCaptions();
        }
        return STEP_AGAIN;
    }
    default:
        return STEP_STAY;
    }
}

} // namespace

int runCaptions()
{
    // A phase that moves on at once runs its next phase in the same step;
    // the bound keeps a caption that ends as it starts from looping.
    for (int guard = 0; guard < 8 && S && capHas(CAPFLAG_PRESENTING); guard++)
        if (captionStep() != STEP_AGAIN)
            break;
    // The result is the same whether or not a caption was stepped.
    return 1;
}

} // namespace chore

using namespace chore;

// ---- the interface ----

void *CHORE_getPopupRequest() { return &request; }

// Also the test of whether a kind exists: queueCaption refuses kinds that give null, such as 0 or
// 29.
const CaptionDescriptor *CHORE_captionDescriptor(int kind)
{
    switch (kind) {
    case 27:
    case 28:
        return &D_CUE;
    case 1:
    case 2:
        return &D_INTRO;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return &D_GOAL;
    case 9:
    case 30:
        return &D_YELLOW;
    case 10:
        return &D_RED;
    case 11:
        return &D_INJURY;
    case 12:
    case 13:
        return &D_SUB;
    case 14:
        return &D_OFFSIDE;
    case 15:
        return &D_PENALTY;
    case 22:
    case 23:
    case 24:
    case 31:
    case 32:
        return &D_AWARD;
    case 16:
    case 17:
        return &D_COUNT;
    case 18:
    case 19:
    case 20:
        return &D_FIGURES;
    case 21:
        return &D_RESULT;
    case 25:
        return &D_FINAL;
    case 26:
        return &D_TITLE;
    default:
        return nullptr;
    }
}

void CHORE_queueCaption(int kind, int object) { queueCaption(kind, object); }
void CHORE_processCaptions() { processCaptions(); }
void CHORE_flushCaptions() { flushCaptions(); }

// Copies kinds from the head onwards, at most max of them, and returns how many were written. The
// first may be the caption now being presented.
int CHORE_getCaptionQueue(int *kinds, int max)
{
    if (!S)
        return 0;
    int n = 0;
    for (int i = 0; i < S->captions.queueCount && n < max; i++)
        kinds[n++] = S->captions.queue[i][0];
    return n;
}

uint32_t CHORE_matchMinute(uint32_t clock)
{
    // In this mode class the clock is passed through unscaled.
    if (modeClass() == 6)
        return clock;
    uint32_t total = 0;
    // Sums the periods up to and including the current one, as the ceiling for the clock.
    for (uint32_t i = 0; i <= AI_clock.periodIndex && i < 7; i++)
        total += (uint32_t)(AI_clock.periods[i].length > 0 ? AI_clock.periods[i].length : 0);
    const uint32_t t = clock < total ? clock : total;
    const int half = OPTIONS_getHalfMinutes(OPTIONS_getCurrent());
    // Scales a short half to 45 minutes. With 5-minute halves, 150 gives 150 * 45 / 5 = 1350, so
    // the result stays in the clock's unit. Time beyond the ceiling is cut first: 330 against a
    // total of 300 gives 2700.
    return half > 0 ? (uint32_t)((uint64_t)t * 45 / (uint32_t)half) : t;
}

void CHORE_possessionPercent(int *first, int *second)
{
    const TeamStats &a = STATS_match.teams[0], &b = STATS_match.teams[1];
    const int64_t sa = (int64_t)a.attackThirdTicks + a.middleThirdTicks + a.defenceThirdTicks;
    const int64_t sb = (int64_t)b.attackThirdTicks + b.middleThirdTicks + b.defenceThirdTicks;
    const int64_t total = sa + sb;
    // Before any possession is counted both shares are 0, the one case where they don't add up to
    // 100.
    if (total <= 0) {
        *first = *second = 0;
        return;
    }
    // Both divisions round down, so the larger share takes the remainder. With ticks of 1 and 2
    // they give 33 and 66, and the second becomes 67.
    int p0 = (int)(sa * 100 / total), p1 = (int)(sb * 100 / total);
    if (p0 >= p1)
        p0 = 100 - p1;
    else
        p1 = 100 - p0;
    *first = p0;
    *second = p1;
}

int CHORE_keeperCount(int team)
{
    team &= 1;
    const int count = STATS_match.teams[team].saves;
    if (!S)
        return count;
    CaptionKeeper &k = S->captions.keepers[team];
    const int p = keeperOf(team);
    // The -2 for "no goalkeeper" must differ from the -1 that marks an empty place in the record,
    // or the two would match.
    const int id = p >= 0 ? AI_players[p].dbId : -2;
    if (id == k.keeper) {
        // Saves are counted per team, so each goalkeeper gets the total less the other's share. If
        // the first was last counted at 5 and the team now has 7, the replacement gets 2. Calling
        // this also updates the stored share.
        k.keeperShare = count - k.replacementShare;
        return k.keeperShare;
    }
    if (id == k.replacement) {
        k.replacementShare = count - k.keeperShare;
        return k.replacementShare;
    }
    return count;
}

void CHORE_buildCaption(int kind, int object)
{
    if (!S)
        return;
    // Clears what the previous caption left. Team and player must then be set to -1, because 0 is
    // a valid value for both.
    std::memset(&request, 0, sizeof request);
    for (PopupSide &s : request.side)
        s.team = s.player = -1;
    request.slot = kind;
    request.time = CHORE_matchMinute(AI_clock.matchSeconds);
    PopupSide &a = request.side[0], &b = request.side[1];
    const int team = teamOfPlayer(object);
    switch (kind) {
    case 1:
    case 2:
    case 27:
    case 28:
        setTeam(a, 0);
        setTeam(b, 1);
        break;
    case 3: {
        setTeam(a, team);
        setPlayer(a, object);
        const int inMatch = matchGoals(object);
        const int total = inMatch + recordGoals(object);
        a.goalNumber = (uint16_t)inMatch;
        a.goalCount = (uint16_t)total;
        // The slot now differs from the kind for special goals. The descriptor at the end is still
        // looked up by kind.
        request.slot = goalSlot(object, total, inMatch);
        // For slots 4 and 5 the number field carries the slot instead of the shirt number.
        a.number = request.slot == 4 || request.slot == 5 ? request.slot : a.number;
        break;
    }
    case 9:
    case 10:
    case 30:
        setTeam(a, team);
        setPlayer(a, object);
        // Side 1 repeats the team to hold the team's bookings beside the player's own on side 0.
        setTeam(b, team);
        if (validPlayer(object)) {
            a.stat[POPSTAT_BOOKINGS] = (uint16_t)bookingsOf(object);
            b.stat[POPSTAT_BOOKINGS] = (uint16_t)STATS_match.teams[team].bookings;
        }
        break;
    case 11:
        setTeam(a, team);
        setPlayer(a, object);
        if (validPlayer(object))
            if (const SquadMatchRec *r = STATS_getSquadRecord(team, AI_players[object].squadRow))
                a.injuryKind = (int16_t)r->playerFlags[0];
        break;
    case 14:
        setTeam(a, team);
        setPlayer(a, object);
        if (team >= 0)
            a.stat[POPSTAT_OFFSIDES] = (uint16_t)STATS_match.teams[team].offsides;
        break;
    case 15:
        setTeam(a, team);
        setPlayer(a, object);
        break;
    case 16: {
        // A caption queued without a valid goalkeeper falls back on the restarting team.
        const int t = team >= 0 ? team : AI_state.restartTeam & 1;
        setTeam(a, t);
        setPlayer(a, keeperOf(t));
        a.goalCount = (uint16_t)CHORE_keeperCount(t);
        break;
    }
    case 17:
    case 18:
    case 19:
    case 20:
    case 25:
        for (int t = 0; t < 2; t++) {
            setTeam(request.side[t], t);
            teamFigures(request.side[t], t);
        }
        CHORE_possessionPercent(&a.possession, &b.possession);
        break;
    case 21:
        // The winner (a shoot-out's on a level score), else the leader.
        a.team = shootout() && (AI_state.winner == 0 || AI_state.winner == 1)
                     ? AI_state.winner
                     : STATS_match.score[1] >= STATS_match.score[0] ? 1 : 0;
        b.team = a.team ^ 1;
        break;
    case 22:
    case 31:
    case 32: {
        // Kind 31 means side 0 and 32 side 1, whatever the object; kind 22 takes the side from its
        // object.
        const int t = kind == 32 ? 1 : kind == 31 ? 0 : (team >= 0 ? team : 0);
        setTeam(a, t);
        setPlayer(a, keeperOf(t));
        // Set directly, because setTeam would fill in the team name and this field is to carry the
        // player's name.
        b.team = t;
        WSTR_strncpy(b.other, a.name, POPUP_NAME_CHARS - 1);
        a.goalCount = (uint16_t)CHORE_keeperCount(t);
        break;
    }
    case 23:
    case 24:
        setTeam(a, team);
        setPlayer(a, object);
        b.team = team;
        WSTR_strncpy(b.other, a.name, POPUP_NAME_CHARS - 1);
        if (kind == 24)
            a.goalCount = (uint16_t)(matchGoals(object) + recordGoals(object));
        break;
    case 26:
        setTeam(a, S->titleSide);
        break;
    default:
        break;
    }
    S->captions.descriptor = CHORE_captionDescriptor(kind);
    // The bare display time; PH_SHOW adds the fade-in for queued captions.
    S->captions.displayEnd = S->captions.descriptor ? S->captions.descriptor->display : 0;
}

// ---- restarts and the end of the match ----

void CHORE_restartCaptions()
{
    if (!S)
        return;
    ChoreCaptions &c = S->captions;
    const int ps = playState();
    // Injuries wait while other captions are queued or a penalty is due. They stay recorded until
    // a restart that can take them, and then at most three are queued.
    if ((c.flags & CAPFLAG_INJURY) && c.queueCount == 0 && ps != PLAYSTATE_PENALTY_KICK) {
        for (int i = 0; i < S->injuries && i < 3; i++)
            queueCaption(KIND_INJURY, S->injury[i][0]);
        S->injuries = 0;
        c.flags &= ~CAPFLAG_INJURY;
    }
    const int team = AI_state.restartTeam & 1;
    const int played = periodPercent();
    switch (ps) {
    case PLAYSTATE_KICK_OFF:
        if (S->flags & CHOREFLAG_OPENING) {
            // The introduction comes first. The due scores get their turn at an opening kick-off
            // where the introduction flag is already clear.
            if (c.flags & CAPFLAG_MATCH_INTRO) {
                const GameOptions *o = OPTIONS_getCurrent();
                const int sub = OPTIONS_getModeSubClass(o);
                const bool competition = modeClass() == 5 && (sub == 0 || sub == 2) &&
                                         OPTIONS_getCompetitionTier(o) > 4 &&
                                         (MATCHSETUP_sides[0].gamesInSeason != 0 || MATCHSETUP_sides[0].teamsInTable != 0);
                queueCaption(competition ? 1 : 2, -1);
                c.flags &= ~CAPFLAG_MATCH_INTRO;
                // Starts the caption now; the call at the end of the method then finds it being
                // presented.
                processCaptions();
            } else if (c.flags & CAPFLAG_SCORES_DUE) {
                queueCaption(KIND_SCORE, -1);
                processCaptions();
            }
            // The throw-ins of the period show the score at 40 % and 80 %.
            c.kickoffState = 1;
        } else if (!shootout()) {
            queueCaption(KIND_SCORE, -1);
        }
        break;
    case PLAYSTATE_THROW_IN:
        if ((c.flags & CAPFLAG_POSSESSION_DUE) && played > 59) {
            queueCaption(20, -1);
            // Cleared on queuing, so the throw-in and free-kick branches share a single possession
            // caption.
            c.flags &= ~CAPFLAG_POSSESSION_DUE;
        }
        if (c.flags & CAPFLAG_SCORES_DUE) {
            // One step per throw-in: state 1 waits for 40 %, state 2 for 80 %, then the flag is
            // cleared. If the first throw-in comes at 85 %, it shows the score and the next one
            // shows it again.
            if (c.kickoffState == 1 && played >= 40) {
                queueCaption(KIND_SCORE, -1);
                c.kickoffState = 2;
            } else if (c.kickoffState == 2 && played >= 80) {
                queueCaption(KIND_SCORE, -1);
                c.kickoffState = 0;
                c.flags &= ~CAPFLAG_SCORES_DUE;
            }
        }
        break;
    case PLAYSTATE_CORNER_KICK:
        if ((c.flags & CAPFLAG_KEEPER) && c.keeperCount[team][0] > 2) {
            c.keeperCount[team][0] = 0;
            queueCaption(16, keeperOf(team));
        }
        // Flips for each corner of this team, so the figures caption comes at alternate corners.
        c.toggle[team] ^= 1;
        if (c.toggle[team])
            queueCaption(19, -1);
        break;
    case PLAYSTATE_GOAL_KICK:
        // Counted per team; the third goal kick queues the caption and starts the count again.
        if (++c.goalKicks[team] >= 3) {
            c.goalKicks[team] = 0;
            queueCaption(17, -1);
        }
        break;
    case PLAYSTATE_PENALTY_KICK:
    case PLAYSTATE_FREE_KICK:
        // A booking outranks offside and possession, and yellow outranks red. The booking flags
        // are not cleared here but when the caption is shown, unlike the offside flag, which goes
        // on queuing.
        if (c.flags & CAPFLAG_YELLOW_PENDING)
            queueCaption(9, RULES_incident.bookedPlayer);
        else if (c.flags & CAPFLAG_RED_PENDING)
            queueCaption(10, RULES_incident.bookedPlayer);
        else if (ps == PLAYSTATE_FREE_KICK && (c.flags & CAPFLAG_OFFSIDE_PENDING)) {
            queueCaption(14, RULES_incident.offsidePlayer);
            c.flags &= ~CAPFLAG_OFFSIDE_PENDING;
        } else if (ps == PLAYSTATE_FREE_KICK && (c.flags & CAPFLAG_POSSESSION_DUE) && played >= 60) {
            queueCaption(20, -1);
            c.flags &= ~CAPFLAG_POSSESSION_DUE;
        }
        break;
    default:
        break;
    }
    processCaptions();
}

void CHORE_endOfMatchCaptions()
{
    if (!S)
        return;
    const int ps = playState();
    // These endings get the result caption alone.
    if (ps == 18 || (S->flags & CHOREFLAG_SPECIAL)) {
        queueCaption(21, -1);
        processCaptions();
        return;
    }
    if (ps == 14)
        return;
    const GameOptions *o = OPTIONS_getCurrent();
    const int sub = OPTIONS_getModeSubClass(o);
    const int tier = OPTIONS_getCompetitionTier(o);
    if (S->titleState && modeClass() == 5 && (sub == 0 || sub == 2) && (tier < 0 || tier > 4))
        queueCaption(26, -1);
    // Side 1 without a goal means side 0's goalkeeper kept a clean sheet. At 0-0 this test wins
    // and one caption is queued.
    if (STATS_match.score[1] == 0)
        queueCaption(31, -1);
    else if (STATS_match.score[0] == 0)
        queueCaption(32, -1);
    int bestTeam = -1, bestSlot = -1;
    NARR_getBestPlayer(&bestTeam, &bestSlot);
    int best = -1; // the squad member's player on the pitch
    // The best player is given as team and squad row, so the pitch is searched for him. If he is
    // no longer on it, no caption is queued.
    for (int p = 0; p < AI_PLAYERS && (bestTeam == 0 || bestTeam == 1); p++)
        if (AI_players[p].team == bestTeam && AI_players[p].squadRow == bestSlot)
            best = p;
    if (validPlayer(best))
        queueCaption(23, best);
    if (S->titleState || ((sub == 0 || sub == 2) && OPTIONS_getContextBit3(o))) {
        // The competition's top scorer: the better of the two sides' own.
        int side = MATCHSETUP_sides[1].topScorerTally > MATCHSETUP_sides[0].topScorerTally ? 1 : 0;
        int scorer = -1;
        for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
            const int p = AI_teams[side].slots[i];
            // An id of 0 is skipped so that it can't match a top scorer of 0. A scorer who isn't
            // in the side's current slots gets no caption.
            if (validPlayer(p) && AI_players[p].dbId != 0 && AI_players[p].dbId == MATCHSETUP_sides[side].topScorer)
                scorer = p;
        }
        if (scorer >= 0)
            queueCaption(24, scorer);
    }
    // The captions are presented in the order queued above; if the queue fills up, the later ones
    // are lost.
    processCaptions();
}
