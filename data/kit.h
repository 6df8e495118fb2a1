// Kit choice: which kits the two teams, both goalkeepers and the referee wear
// in a match. The team kits avoid colour clashes between the sides, the
// goalkeepers' kits rotate through five pairs of rows (kept while the same two
// teams meet again) and the referee wears a row that clashes with neither team.
#pragma once

#include <cstdint>

struct TeamInfo;

// A kit as the renderer draws it. colours[] are the colour words 1..16:
// colours[2] is the primary colour, colours[3] the secondary, colours[14]
// and colours[15] the two colour values of colour 1.
struct MatchKit {
    int32_t owner;       // team kit: 0 home kit, 1 away kit; keeper 0/1 home/away; referee 1
    int32_t colours[16];
    int32_t design;      // team: its design; keeper: the row; referee: the row + 1
    int32_t designCopy;  // team: the design; keeper: the row; referee: 0
    int32_t trim;
    int32_t style;
    int32_t pattern;
};

// Kit bytes in a team's attributes: home kit at 20..30, away kit at 32..42
// (design, colours 1-3, trim, colours, style, colours); attr[5] is the
// kit-override flag.
enum { KIT_HOME_ATTR = 20, KIT_AWAY_ATTR = 32, KIT_OVERRIDE_ATTR = 5 };

// Fills all five kits; returns 1. choiceFlag 0 stops the clash search after
// the home-against-away candidate.
int KIT_selectMatchKits(int choiceFlag, const TeamInfo *home, const TeamInfo *away, MatchKit *homeKit,
                        MatchKit *awayKit, MatchKit *homeKeeper, MatchKit *awayKeeper, MatchKit *referee);
// The clash-free choice between the teams' home and away kits; returns 1.
int KIT_chooseTeamKits(int choiceFlag, const TeamInfo *home, const TeamInfo *away, MatchKit *homeKit,
                       MatchKit *awayKit);
// Fills a kit from the team's home (0) or away (1) kit bytes.
void KIT_fillTeamKit(const TeamInfo *team, MatchKit *kit, int which);
// 1 when colours a and b clash (the same colour, or either in the other's list).
int KIT_coloursClash(int a, int b);
// The class of a design (2: its secondary colour is tested too); designs
// outside the table count as class 1.
int KIT_designClass(int design);
// The class of the kit a team wears, with the override table for teams whose
// override flag is set.
int KIT_teamKitClass(const TeamInfo *team, int which, int design);
// Starts the goalkeeper rotation again (the next match draws its pair).
void KIT_resetKeeperRotation();
// The rotation index 0..4, or -1 before the first match.
int KIT_getKeeperRotation();
