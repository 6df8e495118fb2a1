// "tmtrsell", the selling page of team management: one of the managed
// team's players goes to another club or, when the user created him, to
// the free agents. Every sale is written at once; the table is committed on
// leaving.
#include "frontend/screens/tm.h"

#include <cstring>
#include <initializer_list>

#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/msgbox.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/playlist.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/tmlist.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "shell/options.h"
#include "tournament/fetm.h"

namespace {

constexpr int CREATED = 2; // the edit state of a player the user created

// Two lists work side by side: the player is picked in own and the receiving club in dest. Both
// exist only between enter and freeState.
struct SellState {
    TmList *own = nullptr;  // the managed team's players
    TmList *dest = nullptr; // where they go
    // The transfer table's count on entry; leave commits only when the count has changed since.
    int entryCount = 0;
    int unsaved = 0;
};
SellState g;

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }
int gameMode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
bool competitionMode(int mode) { return (mode >= 7 && mode <= 11) || mode == 35 || mode == 36; }
uint32_t managedTeam() { return (uint32_t)FESCR_tm_context()->teamId; }

uint32_t clubOf(TmList *l)
{
    // Stays 0 when no club is reported, and FESCR_tmtrsell_sell refuses 0 as a destination.
    uint32_t club = 0;
    TMLIST_getSelection(l, nullptr, &club);
    return club;
}

uint32_t leagueOf(TmList *l)
{
    uint32_t league = 0;
    TMLIST_getSelection(l, &league, nullptr);
    return league;
}

// False when no player is selected, which keeps the free agents closed for an empty list too.
bool ownPlayerIsCreated()
{
    const PlayListEntry *e = TMLIST_getSelectedPlayer(g.own);
    return e && e->player.editState == CREATED;
}

// A sale can change the money of both clubs, so the two amounts are always shown together.
void showFunds(FEScreen *s)
{
    FESCR_tm_showFunds(s, "SAL1", managedTeam());
    FESCR_tm_showFunds(s, "SAL2", clubOf(g.dest));
}

// Set as the callback of both lists. It ignores which list changed and reads both clubs again.
void clubChanged(TmList *, FEScreen *s, const TeamInfo *) { showFunds(s); }

void offManagedTeam(FEScreen *s, int back)
{
    // A team cannot sell to itself, so the destination moves one club on, unless it is the only
    // one in the league.
    if (g.dest && g.dest->clubCount > 1 && clubOf(g.dest) == managedTeam()) {
        FESCR_tm_scrollList(s, "BTEM", back);
        TMLIST_refreshPlayers(g.dest);
    }
}

// Only created players go to the free agents: another league for anyone
// else.
void offFreeAgents(FEScreen *s, int back)
{
    // Nothing moves when the destination is another league or when the selected player may go to
    // the free agents.
    if (!g.dest || leagueOf(g.dest) != TMLIST_FREE_AGENTS || ownPlayerIsCreated())
        return;
    FESCR_tm_scrollList(s, "BLEG", back);
    // The new league's clubs are needed before offManagedTeam can tell whether the managed team is
    // now selected.
    TMLIST_refreshTeams(g.dest);
    offManagedTeam(s, back);
}

void freeState()
{
    TMLIST_free(g.own);
    TMLIST_free(g.dest);
    g.own = g.dest = nullptr;
}

void enter(FEScreen *s)
{
    freeState();
    const uint32_t team = managedTeam();
    TeamInfo info;
    // Without a valid managed team the page returns to the main page, and both lists stay null
    // after freeState.
    if (!team || !DB_getTeam(&info, team, 0)) {
        FESCR_tm_setOwnExit();
        FESCR_goto(SCR_TMMAIN);
        return;
    }
    if (FEObject *o = CUSTEDIT_find(s, "TTEM"))
        CUSTEDIT_setText(s, "TTEM", FEHELP_fitText(o, info.name));
    CUSTEDIT_setTextId(s, "ATTR", TM_TEXT_ATTRIBUTES);
    CUSTEDIT_hideObject(s, "RSET");

    const int mode = gameMode();
    ZDTM_CUP *cup = competitionMode(mode) ? FETM_getContext() : nullptr;
    const uint32_t league = (uint32_t)FESCR_tm_context()->leagueId;
    // The league and club lists behind own are hidden further down, so it stays on the managed
    // team while the user steps through its players.
    g.own = TMLIST_create(s, "DUML", "DUMM", "FLG1", FESCR_tm_leagueOfTeam(team, league, TMLIST_ALL), team, TMLIST_ALL,
                          cup, 0, -1.0f);
    g.dest = TMLIST_create(s, "BLEG", "BTEM", "FLG2", FESCR_tm_leagueOfTeam(team, league, TMLIST_MARKET), team,
                           TMLIST_MARKET, cup, 0, -1.0f);
    // The destination is also opened on the managed team, so it has to move on before the page is
    // shown.
    if (g.dest && clubOf(g.dest) == team) {
        FESCR_tm_scrollList(s, "BTEM", 0);
        TMLIST_refreshTeams(g.dest);
    }
    // Set only after the first move, so the funds for the opening selection are shown by the
    // direct call to showFunds below.
    TMLIST_setClubCallback(g.own, s, clubChanged);
    TMLIST_setClubCallback(g.dest, s, clubChanged);
    TMLIST_attachPlayers(s, g.own, "PLYR", FESCR_tm_transferRow, nullptr, nullptr, 0, PLAYLIST_LINEUP);
    TMLIST_refreshPlayers(g.own);
    FESCR_tm_showPlayer(s, g.own);
    FESCR_tm_fillAttrHeadings(s, 1);

    g.entryCount = DB_table(DBT_TRANSFER)->count;
    FESCR_tm_context()->ownExit = 0;
    FESCR_tm_setHelpName(TM_TRANSFER_HELP);
    g.unsaved = 0;
    CUSTEDIT_hideObject(s, "DUMM");
    CUSTEDIT_hideObject(s, "DUML");
    showFunds(s);
    // Transfers cost nothing in mode 0, so the money fields are hidden.
    if (mode == 0)
        for (const char *id : {"SAL1", "SAL2", "BNK1", "BNK2"})
            CUSTEDIT_hideObject(s, id);
}

void leave(const char *target)
{
    DbTable *tr = DB_table(DBT_TRANSFER);
    // Sales are already in the table; the commit is needed only if records were added during this
    // visit. It comes before the change of screen, so the next page finds the table committed.
    if (tr->count != g.entryCount)
        DB_commitTable(tr);
    FESCR_tm_setOwnExit();
    FE_gotoScreen(target, 0);
}

void activate(FEScreen *s, FEObject *o, uint32_t key)
{
    // Tested before the next branch, which takes PLYR for the remaining keys and only shows the
    // player.
    if (is(o, "TBT1") || (is(o, "PLYR") && (key == FE_KEY_BUTTON1 || key == FE_KEY_SELECT))) {
        FESCR_tmtrsell_sell(s);
    } else if (is(o, "PLYR") || is(o, "AR09") || is(o, "AR10")) {
        FESCR_tm_showPlayer(s, g.own);
        // Another player may now be selected. If the user did not create him, a destination
        // resting on the free agents is no longer allowed and moves on.
        offFreeAgents(s, 0);
    } else if (is(o, "AR11") || is(o, "AR12") || is(o, "BLEG")) {
        // Any skipping below goes on in the direction of the user's step.
        const int back = is(o, "AR12") || (is(o, "BLEG") && key == FE_KEY_LEFT);
        TMLIST_refreshTeams(g.dest);
        // The clubs were refreshed just above, so this tests the league now shown. The managed
        // team is stepped over afterwards whether or not the league moved.
        if (leagueOf(g.dest) == TMLIST_FREE_AGENTS && !ownPlayerIsCreated()) {
            FESCR_tm_scrollList(s, "BLEG", back);
            TMLIST_refreshTeams(g.dest);
        }
        offManagedTeam(s, back);
    } else if (is(o, "AR13") || is(o, "AR14") || is(o, "BTEM")) {
        // The step over the managed team comes first, so the refresh loads the club that is
        // finally selected.
        offManagedTeam(s, is(o, "AR14") || (is(o, "BTEM") && key == FE_KEY_LEFT));
        TMLIST_refreshPlayers(g.dest);
    }
}

} // namespace

// Returns 1 only when the sale was recorded. A refused check or a failed record opens a box, while
// a missing player or an unsuitable destination returns 0 silently.
int FESCR_tmtrsell_sell(FEScreen *s)
{
    const PlayListEntry *e = TMLIST_getSelectedPlayer(g.own);
    const uint32_t team = managedTeam();
    if (!e || !g.dest || !team)
        return 0;
    // The id and the created flag are copied now, because the refresh after the sale reloads the
    // list that e belongs to.
    const uint32_t player = e->player.id;
    const bool created = e->player.editState == CREATED;
    uint32_t dest = clubOf(g.dest);
    if (dest == team || !dest)
        return 0;
    if (dest == TMLIST_FREE_AGENTS) {
        // Only created players go to the free agents.
        if (!created)
            return 0;
        // The transfer calls take 0 for the free agents, so the list's marker is replaced. From
        // here on a zero dest means a release and no longer a missing club.
        dest = 0;
    } else {
        // A national team takes part in no transfer.
        TeamInfo to;
        if (!DB_getTeam(&to, dest, 0) || !to.attr[TEAMATTR_USER_MANAGED])
            return 0;
    }
    const int free = gameMode() == 0 ? 1 : 0;
    // Asked before anything is recorded, since its answer gives the reason that
    // FESCR_tm_transferRefused shows.
    const int answer = DB_checkTransfer(player, team, dest, free);
    if (answer != TRANSFER_OK) {
        FESCR_tm_transferRefused(s, answer);
        return 0;
    }
    FESCR_tm_setChanged(1);
    int done;
    if (dest && created)
        // A created player is released first and joins the club from the
        // free agents: two records.
        done = DB_addTransfer(player, team, 0, free) && DB_addTransfer(player, 0, dest, free);
    else
        done = DB_addTransfer(player, team, dest, free);
    if (!done) {
        FESCR_tm_showTransfersLeft(s);
        return 0;
    }
    showFunds(s);
    TMLIST_refreshPlayers(g.own);
    // After a release the selection may have passed to a player the user did not create, so the
    // destination is checked against him. A sale to a club leaves the destination where it is.
    if (!dest)
        offFreeAgents(s, 0);
    FESCR_tm_showPlayer(s, g.own);
    g.unsaved = 1;
    // In a competition the sale makes the running game count as unsaved.
    if (FEIO_isCompetitionActive())
        FEIO_setGameSaved(0);
    // The count already includes this sale, including both records of a created player who joined
    // a club.
    if (FESCR_tm_transferWarn())
        FESCR_tm_showTransfersLeft(s);
    return 1;
}

TmList *FESCR_tmtrsell_ownList() { return g.own; }
TmList *FESCR_tmtrsell_destList() { return g.dest; }

intptr_t FESCR_tmtrsell_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    // The lists are released first, so the list accessors return null until the page is entered
    // again.
    case FEMSG_LEAVE:
        freeState();
        if (gameMode() == 0)
            FEIO_snapshotDbSection(1);
        FERES_callHook(0);
        FESCR_tm_purge(s);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1), (uint32_t)p2);
        return 1;
    case FELIST_MSG_CHANGED:
        // Changes in other lists are taken without effect; only the player list feeds the panel.
        if (is(reinterpret_cast<FEObject *>(p1), "PLYR"))
            FESCR_tm_showPlayer(s, g.own);
        return 1;
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "TRAN")) {
            // Commits the sales first, so the buying page starts its own count from the table as
            // it then stands.
            leave(SCR_TMTRBUY);
            return 1;
        }
        if (is(o, "FRWD") || is(o, "IBAC")) {
            leave(SCR_TMMAIN);
            return 1;
        }
        if (is(o, "EXIT")) {
            MSGBOX_openQuitConfirm(s, TM_BOX_QUIT, FESCR_tm_getHelpName());
            return 1;
        }
        break;
    }
    case FEMSG_BACK:
    case FEMSG_FORWARD:
        leave(SCR_TMMAIN);
        return 1;
    case FEMSG_ANSWER:
        FESCR_tm_answer(s, (int)p1, (int)p2, nullptr, nullptr);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_tmtrsell_register() { FE_registerScreen(SCR_TMTRSELL, FESCR_tmtrsell_proc, 6); }
