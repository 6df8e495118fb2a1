// Kit choice.
#include "data/kit.h"

#include "cmn/rand.h"
#include "data/dbteam.h"
#include "data/kittables.h"
#include "data/teamsheet.h"

#include <cstring>

namespace {

// Settles the kits of a match in a fixed order: the two team kits first, then the keepers, then
// the referee, whose row search reads the colours the teams ended up with. Team kits are expanded
// from a team's attribute bytes, while keeper and referee kits are copied from table rows. The
// clash test is shared by the team choice and the referee search. The rotation index and the last
// pair of team ids persist between calls, so the keepers' rows depend on earlier matches.
int g_rotation = -1;
// Compared only once g_rotation is 0 or more, and by then a first selection has stored real ids
// here.
uint32_t g_lastHome = 0, g_lastAway = 0;

int colourValue(int colour, int which)
{
    return colour >= 0 && colour < KIT_COLOURS ? KIT_colourValues[colour][which] : 0;
}

bool listed(int a, int b)
{
    // A colour outside the table has no list of its own, but it can still clash through the other
    // colour's list.
    if (a < 0 || a >= KIT_CLASH_COLOURS)
        return false;
    for (int i = 0; i <= KIT_CLASH_MAX && KIT_clashLists[a][i] >= 0; i++)
        if (KIT_clashLists[a][i] == b)
            return true;
    return false;
}

const KitOverride *findOverride(uint32_t team)
{
    for (const KitOverride &o : KIT_overrides)
        if (o.team == team)
            return &o;
    return nullptr;
}

// Copies a keeper or referee row and gives it the colour values of its colour 1.
void fillRowKit(MatchKit *kit, const uint8_t *row)
{
    std::memset(kit, 0, sizeof *kit);
    for (int i = 0; i < 16; i++)
        kit->colours[i] = row[i];
    kit->colours[14] = colourValue(row[2], 0);
    kit->colours[15] = colourValue(row[2], 1);
}

} // namespace

// The lists are searched both ways, so a pair entered under just one of its colours still clashes.
int KIT_coloursClash(int a, int b) { return a == b || listed(a, b) || listed(b, a) ? 1 : 0; }

int KIT_designClass(int design) { return design >= 0 && design < KIT_DESIGNS ? KIT_designClasses[design] : 1; }

int KIT_teamKitClass(const TeamInfo *team, int which, int design)
{
    if (team->attr[KIT_OVERRIDE_ATTR]) {
        if (const KitOverride *o = findOverride(team->id)) {
            const int c = which ? o->awayClass : o->homeClass;
            // -1 in an override entry leaves this kit to the class of its design.
            if (c != -1)
                return c;
        }
    }
    return KIT_designClass(design);
}

void KIT_fillTeamKit(const TeamInfo *team, MatchKit *kit, int which)
{
    const uint8_t *b = team->attr + (which ? KIT_AWAY_ATTR : KIT_HOME_ATTR);
    const int design = b[0];
    const int colour[3] = {b[1], b[2], b[3]};
    std::memset(kit, 0, sizeof *kit);
    kit->owner = which ? 1 : 0;
    // Every word starts as colour 1; words 0, 1 and 12 are not written again and keep it.
    for (int32_t &w : kit->colours)
        w = colour[0];
    kit->colours[2] = colour[0];
    kit->colours[3] = colour[1];
    kit->colours[4] = colour[2];
    kit->colours[5] = b[5];
    kit->colours[6] = b[6];
    kit->colours[7] = b[7];
    kit->colours[8] = b[9];
    kit->colours[9] = b[10];
    static const uint8_t none[3] = {0, 0, 0};
    // A design beyond the table gets a zero row: pattern 0, and words 10 and 11 both colour 1.
    const uint8_t *row = design < KIT_DESIGN_ROWS ? KIT_designTable[design] : none;
    kit->colours[10] = colour[row[1] < 3 ? row[1] : 0];
    kit->colours[11] = colour[row[2] < 3 ? row[2] : 0];
    kit->colours[13] = 31;
    kit->colours[14] = colourValue(colour[0], 0);
    kit->colours[15] = colourValue(colour[0], 1);
    kit->design = design;
    kit->designCopy = design;
    kit->trim = b[4];
    kit->style = b[8];
    kit->pattern = row[0];
}

int KIT_chooseTeamKits(int choiceFlag, const TeamInfo *home, const TeamInfo *away, MatchKit *homeKit,
                       MatchKit *awayKit)
{
    // Candidates 0 to 3 are home/home, home/away, away/home and away/away, the home side's kit
    // named first.
    auto wear = [&](int candidate) {
        KIT_fillTeamKit(home, homeKit, candidate >= 2);
        KIT_fillTeamKit(away, awayKit, candidate == 1 || candidate == 3);
    };
    // A team meeting itself wears its home kit against its away kit, with no clash test or pairing
    // lookup.
    if (home->id == away->id) {
        wear(1);
        return 1;
    }
    int chosen = -1, lastScoring = -1;
    for (int candidate = 0; candidate < 4 && chosen < 0; candidate++) {
        wear(candidate);
        const int hc = KIT_teamKitClass(home, homeKit->owner, homeKit->design);
        const int ac = KIT_teamKitClass(away, awayKit->owner, awayKit->design);
        const int hp = homeKit->colours[2], hs = homeKit->colours[3];
        const int ap = awayKit->colours[2], as = awayKit->colours[3];
        int points = 0;
        // Points count the tests passed in a row, so a primary clash scores 0 whatever the rest.
        // Secondary colours matter only for kits of class 2, and 4 points means no tested pair
        // clashes.
        if (!KIT_coloursClash(hp, ap)) {
            points = 1;
            if (hc != 2 || !KIT_coloursClash(hs, ap)) {
                points = 2;
                if (ac != 2 || !KIT_coloursClash(as, hp)) {
                    points = 3;
                    if (!(hc == 2 && ac == 2) || !KIT_coloursClash(hs, as))
                        points = 4;
                }
            }
        }
        if (points == 4)
            chosen = candidate;
        else if (points >= 1)
            lastScoring = candidate;
        if (chosen < 0 && choiceFlag == 0 && candidate == 1)
            chosen = 1; // no search: home against away stays
    }
    if (chosen < 0) {
        // If only candidate 0 scored, or none did, home against away is worn.
        chosen = lastScoring > 0 ? lastScoring : 1;
        // The kits still hold candidate 3 from the last pass, so the chosen one must be filled in
        // again.
        wear(chosen);
    }
    // A listed pairing replaces the outcome of the search, but only with the two teams in this
    // home and away order.
    for (const KitPairing &p : KIT_pairings) {
        if (p.home == home->id && p.away == away->id) {
            KIT_fillTeamKit(home, homeKit, p.homeKit);
            KIT_fillTeamKit(away, awayKit, p.awayKit);
            break;
        }
    }
    return 1;
}

int KIT_selectMatchKits(int choiceFlag, const TeamInfo *home, const TeamInfo *away, MatchKit *homeKit,
                        MatchKit *awayKit, MatchKit *homeKeeper, MatchKit *awayKeeper, MatchKit *referee)
{
    KIT_chooseTeamKits(choiceFlag, home, away, homeKit, awayKit);

    uint32_t homeId = 0, awayId = 0;
    TEAMSHEET_getMatchTeams(&homeId, &awayId);
    // The first match draws an index; later ones step it only when the pair changes, and swapped
    // sides count as a change. After 4 it returns to 0.
    if (g_rotation < 0)
        g_rotation = (int)(RAND_get() % 5);
    else if (homeId != g_lastHome || awayId != g_lastAway)
        g_rotation = (g_rotation + 1) % 5;
    g_lastHome = homeId;
    g_lastAway = awayId;
    // Index 0 gives rows 1 and 2, index 4 rows 9 and 10; row 0 is not used.
    const int rows[2] = {2 * g_rotation + 1, 2 * g_rotation + 2};
    MatchKit *keepers[2] = {homeKeeper, awayKeeper};
    for (int k = 0; k < 2; k++) {
        fillRowKit(keepers[k], KIT_keeperRows[rows[k]]);
        keepers[k]->owner = k;
        keepers[k]->design = rows[k];
        keepers[k]->designCopy = rows[k];
    }

    int start = (int)(RAND_get() % 4);
    // Only the starting row moves from 2 to 3; the wrapping search below does not exclude row 2.
    if (start == 2 && ((home->id == 1043 && homeKit->colours[3] == 1) || (away->id == 1043 && awayKit->colours[3] == 1)))
        start = 3;
    const int hp = homeKit->colours[2], hs = homeKit->colours[3];
    const int ap = awayKit->colours[2], as = awayKit->colours[3];
    const bool homeTwo = KIT_designClass(homeKit->design) == 2, awayTwo = KIT_designClass(awayKit->design) == 2;
    // Stays the referee's row when every row clashes with a team.
    int row = start;
    bool found = false;
    for (int tries = 0; tries < KIT_REFEREE_ROWS && !found; tries++) {
        const int r = (start + tries) % KIT_REFEREE_ROWS;
        const int rp = KIT_refereeRows[r][2];
        if (rp != hp && !KIT_coloursClash(rp, hp) && !(homeTwo && KIT_coloursClash(rp, hs)) &&
            !KIT_coloursClash(rp, ap) && !(awayTwo && KIT_coloursClash(rp, as))) {
            row = r;
            found = true;
        }
    }
    fillRowKit(referee, KIT_refereeRows[row]);
    const uint8_t *look = KIT_refereeAppearance[RAND_get() % KIT_APPEARANCES];
    // Must follow fillRowKit, which clears the kit and writes words 0 and 1 from the row.
    referee->colours[0] = look[1];
    referee->colours[1] = look[0];
    referee->pattern = 1;
    referee->owner = 1;
    referee->design = row + 1;
    referee->designCopy = 0;
    return 1;
}

void KIT_resetKeeperRotation()
{
    // The stored team ids can stay, because a negative index draws afresh without comparing them.
    g_rotation = -1;
}

int KIT_getKeeperRotation() { return g_rotation; }
