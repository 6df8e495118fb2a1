// The team exchange of a network friendly, checked record by record.
#include "frontend/screens/teamsel.h"

#include "cmn/print.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "frontend/fenet.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/widgets/ltplist.h"
#include "netplay/netplay.h"
#include "shell/options.h"

#include <cstring>

namespace {

// Ends a received name that may lack its terminator; a name filling all N units loses its last
// one. Taking the array by reference gives N its real size, which a pointer could not.
template <size_t N> void endName(char16_t (&name)[N]) { name[N - 1] = 0; }

// Player 0 counts as listed, so empty slots in a received sheet pass. Otherwise the id may stand
// in either part of the sheet.
bool sheetLists(const TeamSheet *sheet, uint32_t player)
{
    if (!player)
        return true;
    for (const LineupEntry &e : sheet->rest)
        if (e.player == player)
            return true;
    for (const LineupEntry &e : sheet->own)
        if (e.player == player)
            return true;
    return false;
}

// The players a sheet lists, each once.
int listedPlayers(const TeamSheet *sheet, uint32_t *out, int room)
{
    int n = 0;
    // Empty slots, repeats and anything beyond the room are dropped. First appearance sets the
    // order, with the own entries before the rest.
    auto add = [&](uint32_t p) {
        if (!p || n >= room)
            return;
        for (int i = 0; i < n; i++)
            if (out[i] == p)
                return;
        out[n++] = p;
    };
    for (const LineupEntry &e : sheet->own)
        add(e.player);
    for (const LineupEntry &e : sheet->rest)
        add(e.player);
    return n;
}

// Reports and closes the network game but does not stop the exchange; the caller must return 0
// itself.
void endNetworkGame(const char *why, uint32_t id)
{
    PRINT_print(PRINT_ALERT, "fteam: the other machine sent %s %u that was not agreed; the network game ends\n",
                why, (unsigned)id);
    NETPLAY_service(NETPLAY_OP_CLOSE, nullptr, 0);
}

} // namespace

// Edits the peer record in place, and the sheet is checked last. A result of 0 can therefore leave
// a partly changed record, which the caller must not store.
int FESCR_acceptPeerTeam(TeamInfo *peer, const TeamInfo *local, uint32_t agreedTeam, int sameLanguage)
{
    if (!peer || !local || peer->id != agreedTeam || peer->id != local->id)
        return 0;
    endName(peer->name);
    endName(peer->name2);
    endName(peer->abbreviation);
    endName(peer->shortName);
    peer->idCopy = peer->id;
    // With different languages the local names replace the received ones, and nameIndex goes with
    // them so that index and text come from the same record.
    if (!sameLanguage) {
        std::memcpy(peer->name, local->name, sizeof peer->name);
        std::memcpy(peer->name2, local->name2, sizeof peer->name2);
        std::memcpy(peer->abbreviation, local->abbreviation, sizeof peer->abbreviation);
        std::memcpy(peer->shortName, local->shortName, sizeof peer->shortName);
        peer->nameIndex = local->nameIndex;
    }
    return FESCR_acceptPeerSheet(&peer->sheet, &local->sheet, agreedTeam);
}

// Unlike a team's, a player's name fields are taken from the local record whatever the languages.
// They are replaced together so that the length and flags fit the text; the other fields stay as
// received.
int FESCR_acceptPeerPlayer(PlayerInfo *peer, const PlayerInfo *local)
{
    if (!peer || !local || peer->id != local->id)
        return 0;
    peer->idCopy = peer->id;
    std::memcpy(peer->fullName, local->fullName, sizeof peer->fullName);
    peer->firstNameLength = local->firstNameLength;
    peer->knownByFirstName = local->knownByFirstName;
    peer->nameTag = local->nameTag;
    return 1;
}

// The peer may rearrange players but not bring in new ones: a swap between own and rest passes, an
// id missing from the local sheet fails. Kickers and captain follow the same rule, and a teamId of
// 0 is accepted as unset.
int FESCR_acceptPeerSheet(const TeamSheet *peer, const TeamSheet *local, uint32_t agreedTeam)
{
    if (!peer || !local || (peer->teamId && peer->teamId != agreedTeam))
        return 0;
    for (const LineupEntry &e : peer->own)
        if (!sheetLists(local, e.player))
            return 0;
    for (const LineupEntry &e : peer->rest)
        if (!sheetLists(local, e.player))
            return 0;
    for (uint16_t k : peer->kickers)
        if (!sheetLists(local, k))
            return 0;
    return sheetLists(local, peer->captain) ? 1 : 0;
}

int FESCR_exchangeTeams()
{
    uint32_t language = (uint32_t)OPTIONS_getLanguage(OPTIONS_getCurrent());
    // Kept apart because the share call may overwrite language. With own 3 and a received 5, same
    // is 0 and local team names are used; a received 0 counts as the same language.
    const uint32_t own = language;
    FENET_service(FENET_OP_SHARE, &language, 4);
    const int same = language == 0 || language == own;
    for (int side = 0; side < 2; side++) {
        const uint32_t team = MATCHSETUP_getTeam(side);
        TeamInfo local{}, peer{};
        // A team the local database lacks is passed over without any share call for that side.
        if (!DB_getTeam(&local, team, 0))
            continue;
        // Starting from the local record means that a share call which changes nothing still
        // passes the checks below.
        peer = local;
        FENET_service(FENET_OP_SHARE, &peer, (int)sizeof peer);
        if (!FESCR_acceptPeerTeam(&peer, &local, team, same)) {
            endNetworkGame("team", peer.id);
            return 0;
        }
        DB_setTeam(&peer, team);
        uint32_t players[SHEET_REST + SHEET_ELEVEN];
        // The list comes from the local sheet, not the received one. Its order decides which
        // player each share call in the loop stands for.
        const int n = listedPlayers(&local.sheet, players, SHEET_REST + SHEET_ELEVEN);
        for (int i = 0; i < n; i++) {
            PlayerInfo mine{}, theirs{};
            if (!DB_getPlayer(&mine, players[i]))
                continue;
            theirs = mine;
            FENET_service(FENET_OP_SHARE, &theirs, (int)sizeof theirs);
            if (!FESCR_acceptPeerPlayer(&theirs, &mine)) {
                endNetworkGame("player", theirs.id);
                return 0;
            }
            DB_setPlayer(&theirs, players[i]);
        }
        TeamSheet sheet = local.sheet;
        FENET_service(FENET_OP_SHARE, &sheet, (int)sizeof sheet);
        // Checked against the sheet read before DB_setTeam, so the accepted team record does not
        // widen the set of allowed players.
        if (!FESCR_acceptPeerSheet(&sheet, &local.sheet, team)) {
            endNetworkGame("team sheet of", team);
            return 0;
        }
        TEAMSHEET_store(&sheet, team, 0);
    }
    return 1;
}

// Finds the shortest of the first four rows, capped at wanted: with wanted 5 and rows of 5 and 3
// boxes the result is 3. A row whose first box is missing gives 0, and no rows at all give wanted.
int FESCR_boxRowLength(FEScreen *screen, int wanted, int rows)
{
    static const char *const first[4] = {"BX10", "BX20", "BX30", "BX40"};
    int length = wanted;
    for (int r = 0; r < rows && r < 4; r++) {
        const FEObject *o = FEOBJ_find(screen, FEUTIL_strToId(first[r]));
        int n = 0;
        // Counts along the screen's object list until an id no longer starts with BX, so a row's
        // boxes must follow one another there without other objects between them.
        for (; o && n < wanted; o = o->next) {
            char text[5];
            FEUTIL_idToStr(o->id, text);
            if (text[0] != 'B' || text[1] != 'X')
                break;
            n++;
        }
        if (n < length)
            length = n;
    }
    return length;
}

void FESCR_cannotCreate(FEScreen *screen)
{
    PRINT_print(PRINT_ALERT, "team select: the competition of game mode %d could not be created\n",
                OPTIONS_getGameMode(OPTIONS_getCurrent()));
    MSGBOX_open(screen, FESCR_TEXT_NOT_CREATED, 0, 0, FESCR_BOX_NOT_CREATED);
}

// The caller's script must have room for five pairs, the end mark included. The old list is freed
// before the new one is allocated, and the sort callback is set before the page. Kinds other than
// groups get the team code.
void FESCR_setList(int list, int kind, LtpPair *script, int descKind, intptr_t value, const char *target)
{
    script[0] = {descKind, value};
    script[1] = {LTPDESC_CODE, kind == LTPPAGE_GROUPS ? LTPCODE_GROUP : LTPCODE_TEAM};
    script[2] = {LTPDESC_TARGETKIND, LTPTARGET_LIST};
    script[3] = {LTPDESC_TARGET, (intptr_t)FEUTIL_strToId(target)};
    script[4] = {LTPDESC_END, 0};
    LTPLIST_free(list);
    LTPLIST_alloc(list, kind, 1);
    if (kind == LTPPAGE_TEAMS)
        LTPLIST_setSortCallback(list, 0, LTPLIST_sortTeams);
    LTPLIST_setPage(list, 0, script);
}

uint32_t FESCR_selected(int list) { return (uint32_t)LTPLIST_getSelection(list); }

// Shows one caption and hides the other: a nonzero team selects TIT4, zero selects TIT3. Either
// object may be absent.
void FESCR_showCaption(FEScreen *screen, int team)
{
    FEObject *league = FEOBJ_find(screen, FEUTIL_strToId("TIT3"));
    FEObject *teamCaption = FEOBJ_find(screen, FEUTIL_strToId("TIT4"));
    if (league)
        team ? FEOBJ_hide(league) : FEOBJ_show(league);
    if (teamCaption)
        team ? FEOBJ_show(teamCaption) : FEOBJ_hide(teamCaption);
}
