// Match setup.
#include "data/matchsetup.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/feio.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/fer.h"
#include "frontend/fescr.h"
#include "shell/options.h"

#include <cstring>

// Holds the front end's team selection and builds the two in-match side records from the database.
// The setters fill one selection block, which can be packed to bytes and restored from them.
// MATCHSETUP_buildSide works from the team id it is given, not from that block, and also updates
// the match's pair of team ids. Name and rating lookups read the database, or the built sides
// while a pause menu is open, so the sides must be built before then. A separate request flag and
// the block's resetNeeded word help decide whether the reset after a competition runs.
MatchTeam MATCHSETUP_sides[2];

namespace {

MatchSelection g_sel;
// Kept outside the selection, so it is not part of the packed block.
int g_resetRequest;

bool validSide(int side) { return side == 0 || side == 1; }

// The team's work record: in the pause menus team is a side and the side's
// in-match record is used; otherwise the database's.
bool teamInfo(uint32_t team, TeamInfo *out)
{
    if (FE_isPauseMode()) {
        if (team > 1)
            return false;
        *out = MATCHSETUP_sides[team].team;
        return true;
    }
    // The heap check comes first, so the database is not asked for a team before it is ready.
    return DB_heapReady() && DB_getTeam(out, team, 0) == 1;
}

void storeName(int side, uint32_t team)
{
    TeamInfo info;
    // A team that cannot be found leaves the side's previous name in place.
    if (!teamInfo(team, &info))
        return;
    DB_copyName(g_sel.names[side], info.name, MATCHSELECTION_NAME);
    if (side == 0)
        g_sel.side0Attr19 = info.attr[19];
}

} // namespace

void MATCHSETUP_init()
{
    std::memset(&g_sel, 0, sizeof g_sel);
    g_resetRequest = 0;
}

MatchSelection *MATCHSETUP_getSelection() { return &g_sel; }

void MATCHSETUP_packSelection(const MatchSelection *sel, uint8_t *out)
{
    // Each name takes 44 of its 128 bytes (side 0 at 40, side 1 at 168); clearing first makes the
    // unused rest go out as zeros.
    std::memset(out, 0, MATCHSELECTION_SIZE);
    bytes::putLE16(out, sel->resetNeeded);
    for (int s = 0; s < 2; s++) {
        bytes::putLE16(out + 2 + 2 * s, sel->team[s]);
        bytes::putLE16(out + 6 + 2 * s, sel->group[s]);
        bytes::putLE16(out + 10 + 2 * s, sel->altTeam[s]);
        bytes::putLE16(out + 14 + 2 * s, sel->altGroup[s]);
    }
    bytes::putLE16(out + 18, sel->defaultHomeGroup);
    bytes::putLE16(out + 20, sel->defaultHomeTeam);
    for (int i = 0; i < MATCHSELECTION_DEFAULT_SLOTS; i++)
        bytes::putLE16(out + 22 + 2 * i, sel->defaultTeams[i]);
    bytes::putLE32(out + 36, (uint32_t)sel->side0Attr19);
    for (int s = 0; s < 2; s++)
        for (int i = 0; i < MATCHSELECTION_NAME; i++)
            bytes::putLE16(out + 40 + 128 * s + 2 * i, sel->names[s][i]);
}

int MATCHSETUP_unpackSelection(const uint8_t *in, int size, MatchSelection *sel)
{
    // Refused before sel is touched, so the caller's selection survives a short block. A longer
    // one is accepted and its extra bytes ignored.
    if (!in || size < MATCHSELECTION_SIZE)
        return 0;
    std::memset(sel, 0, sizeof *sel);
    sel->resetNeeded = bytes::getLE16(in);
    for (int s = 0; s < 2; s++) {
        sel->team[s] = bytes::getLE16(in + 2 + 2 * s);
        sel->group[s] = bytes::getLE16(in + 6 + 2 * s);
        sel->altTeam[s] = bytes::getLE16(in + 10 + 2 * s);
        sel->altGroup[s] = bytes::getLE16(in + 14 + 2 * s);
    }
    sel->defaultHomeGroup = bytes::getLE16(in + 18);
    sel->defaultHomeTeam = bytes::getLE16(in + 20);
    for (int i = 0; i < MATCHSELECTION_DEFAULT_SLOTS; i++)
        sel->defaultTeams[i] = bytes::getLE16(in + 22 + 2 * i);
    sel->side0Attr19 = (int32_t)bytes::getLE32(in + 36);
    for (int s = 0; s < 2; s++) {
        for (int i = 0; i < MATCHSELECTION_NAME; i++)
            sel->names[s][i] = bytes::getLE16(in + 40 + 128 * s + 2 * i);
        // The incoming name may fill all 22 characters, so the last is forced to zero.
        sel->names[s][MATCHSELECTION_NAME - 1] = 0;
    }
    return 1;
}

void MATCHSETUP_setTeam(int side, uint32_t team)
{
    if (!validSide(side))
        return;
    g_sel.team[side] = (uint16_t)team;
    storeName(side, team);
}
uint32_t MATCHSETUP_getTeam(int side) { return validSide(side) ? g_sel.team[side] : 0; }
void MATCHSETUP_setGroup(int side, uint32_t group)
{
    if (validSide(side))
        g_sel.group[side] = (uint16_t)group;
}
uint32_t MATCHSETUP_getGroup(int side) { return validSide(side) ? g_sel.group[side] : 0; }
void MATCHSETUP_setAltTeam(int side, uint32_t team)
{
    if (!validSide(side))
        return;
    g_sel.altTeam[side] = (uint16_t)team;
    // Both team setters write the same name field, so the side shows the name from whichever was
    // called last.
    storeName(side, team);
}
uint32_t MATCHSETUP_getAltTeam(int side) { return validSide(side) ? g_sel.altTeam[side] : 0; }
void MATCHSETUP_setAltGroup(int side, uint32_t group)
{
    if (validSide(side))
        g_sel.altGroup[side] = (uint16_t)group;
}
uint32_t MATCHSETUP_getAltGroup(int side) { return validSide(side) ? g_sel.altGroup[side] : 0; }
void MATCHSETUP_setDefaultHome(uint32_t group, uint32_t team)
{
    g_sel.defaultHomeGroup = (uint16_t)group;
    g_sel.defaultHomeTeam = (uint16_t)team;
}
uint32_t MATCHSETUP_getDefaultHomeGroup() { return g_sel.defaultHomeGroup; }
uint32_t MATCHSETUP_getDefaultHomeTeam() { return g_sel.defaultHomeTeam; }
void MATCHSETUP_setDefaultTeam(int slot, uint32_t team)
{
    if (slot >= 0 && slot < MATCHSELECTION_DEFAULT_SLOTS)
        g_sel.defaultTeams[slot] = (uint16_t)team;
}
uint32_t MATCHSETUP_getDefaultTeam(int slot)
{
    return slot >= 0 && slot < MATCHSELECTION_DEFAULT_SLOTS ? g_sel.defaultTeams[slot] : 0;
}
const char16_t *MATCHSETUP_getTeamName(int side) { return validSide(side) ? g_sel.names[side] : u""; }

// Scales the value so that 16 is 100, then stretches 30..100 over 0..100. For 10: v is 62, (62 -
// 100) * 100 / 70 is -54, and the result is 46. A value of 4 gives v 25 and so 1, while 17 gives
// 108, capped to 100.
int MATCHSETUP_stretchRating(int value)
{
    const int v = value * 100 / 16;
    if (v < 30)
        return 1;
    const int r = (v - 100) * 100 / 70 + 100; // C++ division truncates toward zero
    return r > 100 ? 100 : r;
}

int MATCHSETUP_getTeamRatings(uint32_t team, int *overall, int *r3, int *r0, int *r2, int *r1)
{
    TeamInfo info;
    const bool found = teamInfo(team, &info);
    // With zeroed attributes each rating comes out as 1, so the outputs are filled even when the
    // team is absent.
    if (!found)
        std::memset(&info, 0, sizeof info);
    int *out[5] = {overall, r3, r0, r2, r1};
    static const int attr[5] = {4, 3, 0, 2, 1};
    for (int i = 0; i < 5; i++)
        if (out[i])
            *out[i] = MATCHSETUP_stretchRating(info.attr[attr[i]]);
    return found ? 1 : 0;
}

const char16_t *MATCHSETUP_fitTeamName(const TeamInfo *info, int width)
{
    if (FER_measureText(info->name) <= width)
        return info->name;
    if (FER_measureText(info->shortName) <= width)
        return info->shortName;
    // Returned without being measured, so it may still be wider than width.
    return info->abbreviation;
}

void MATCHSETUP_requestReset(int value) { g_resetRequest = value; }
int MATCHSETUP_getResetRequest() { return g_resetRequest; }
void MATCHSETUP_setResetNeeded(int value) { g_sel.resetNeeded = (uint16_t)value; }

void MATCHSETUP_resetAfterCompetition()
{
    // Any one of the three conditions is enough to run the reset. The block's word and the request
    // are cleared below, so neither triggers it a second time.
    if (!g_sel.resetNeeded && !FEIO_isCompetitionActive() && !g_resetRequest)
        return;
    OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
    TEXT_reloadDatabase();
    FEIO_endCompetition();
    DB_clearPlayerStats();
    FESCR_clearTeamChanges();
    g_sel.resetNeeded = 0;
    // Comes after the defaults are restored, so the levels applied are the default ones.
    FE_applyAudioLevels(OPTIONS_getCurrent());
    TEXT_setLanguage(TEXT_getLanguage());
    TEXT_loadDbNames(TEXT_getLanguage());
    g_resetRequest = 0;
}

void MATCHSETUP_setDefaultOptions()
{
    // This is the live settings record, so the current choices are overwritten at once.
    GameOptions *o = OPTIONS_getCurrent();
    OPTIONS_setReserved1(o, 1);
    OPTIONS_setGoldenGoals(o, 1);
    OPTIONS_setReserved2(o, 0);
    OPTIONS_setTieBreak(o, 3);
    OPTIONS_setReserved3(o, 0);
    OPTIONS_setCompetitionCode(o, 21);
    OPTIONS_setCompetitionTier(o, 5);
    OPTIONS_setRoundKind(o, 8);
    OPTIONS_setLeg(o, 3);
    OPTIONS_setFixturePosition(o, 3);
    OPTIONS_setPrevRoundKind(o, 8);
    OPTIONS_setContextNumber(o, 0);
    OPTIONS_setContextBit3(o, 0);
    OPTIONS_setContextBit4(o, 0);
    OPTIONS_setSpeechKind(o, 0);

    OPTIONS_setInjuries(o, 0);
    OPTIONS_setOffsides(o, 0);
    OPTIONS_setBookings(o, 0);
    OPTIONS_setAutoReplay(o, 1);
    OPTIONS_setCutScenes(o, 1);
    OPTIONS_setDifficulty(o, 0);
    OPTIONS_setGameSpeed(o, 1);
    OPTIONS_setFatigue(o, 1);
    OPTIONS_setStopClock(o, 0);
    OPTIONS_setGameMode(o, 2);
    OPTIONS_setWeather(o, 0);
    OPTIONS_setRandomStrictness(o, 0);
    OPTIONS_setRefereeStrictness(o, 5);
    OPTIONS_setTimeOfDay(o, 1);
    OPTIONS_setHalfLength(o, 0);
    OPTIONS_setSubstitutions(o, 0);
}

int MATCHSETUP_buildSide(int side, int teamId)
{
    if (!validSide(side))
        return 0;
    MatchTeam &m = MATCHSETUP_sides[side];
    // Cleared before the team is looked up, so a failed build does not leave the previous match's
    // side behind. Only onPitch and levelTarget are then nonzero.
    std::memset(&m, 0, sizeof m);
    m.onPitch = MATCHTEAM_MAX_ON_PITCH;
    m.levelTarget = -1;
    // The id must fit 16 bits, as the statistics records store it that way. Failing here also
    // leaves the match's team ids unchanged.
    if (teamId <= 0 || teamId > 0xFFFF || !DB_heapReady() || DB_getTeam(&m.team, (uint32_t)teamId, 0) != 1)
        return 0;
    m.teamId = teamId;
    TEAMSHEET_get(&m.sheet, (uint32_t)teamId, 0);

    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int count = TEAMSHEET_listPlayers(&m.sheet, listed, 0);
    // The squad size attribute is limited by both the team maximum and the number actually listed,
    // so the loop below reads only filled entries: size 25 with 20 listed gives 20.
    int n = m.team.attr[TEAMATTR_SQUAD_SIZE];
    if (n > TEAM_MAX_SQUAD)
        n = TEAM_MAX_SQUAD;
    if (n > count)
        n = count;
    int members = 0;
    // i walks the list while members counts those kept, so the squad has no gaps: if entry 2 is a
    // reserve, entry 3 goes into squad[2].
    for (int i = 0; i < n && members < MATCHTEAM_MAX_SQUAD; i++) {
        if (listed[i].slot >= SLOT_RESERVE && listed[i].slot <= SLOT_RESERVE + 2)
            continue; // reserves stay at home
        if (!listed[i].player || DB_getPlayer(&m.squad[members], listed[i].player) != 1) {
            // A failed read may have left data in the slot. It is wiped back to id 0, which marks
            // it unused, and the next member takes it.
            std::memset(&m.squad[members], 0, sizeof m.squad[members]);
            continue;
        }
        m.matchStats[members].playerId = listed[i].player;
        m.matchStats[members].teamId = (uint16_t)teamId;
        members++;
    }
    m.squadCount = members;
    // The match's two team ids follow the sides built for it, whichever way
    // the match was set up (a competition's fixture sets the same pair): the
    // kit choice, the replays and the commentary read them.
    uint32_t ids[2] = {};
    // Both ids are read first so that the other side's is written back unchanged.
    // KIT_selectMatchKits compares this pair to step the keeper rotation, so build both sides
    // before choosing kits.
    TEAMSHEET_getMatchTeams(&ids[0], &ids[1]);
    ids[side] = (uint32_t)teamId;
    TEAMSHEET_setMatchTeams(ids[0], ids[1]);
    return 1;
}

const PlayerInfo *MATCHSETUP_player(int side, int i)
{
    if (!validSide(side) || i < 0 || i >= MATCHTEAM_MAX_SQUAD || !MATCHSETUP_sides[side].squad[i].id)
        return nullptr;
    // Points into the side's own record, so the next MATCHSETUP_buildSide for that side overwrites
    // what it shows.
    return &MATCHSETUP_sides[side].squad[i];
}
