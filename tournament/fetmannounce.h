// The announcements after a competition match and at stage and season ends
// (qualified, eliminated, won, promoted, relegated, the teams going up and
// down), one message box at a time, each shown once per competition or
// season; and the rewards a won tournament earns.
//
// A few names the announcements read come from the season record
// (tournament/tmseason.h): the season-change count is the season number;
// the lists of the user team's season change are next season's forced
// entries (the champions' cup's first stage and direct entrants, then the
// second cup's); the season's first list is the relegated clubs and the
// second the promoted ones; a custom competition ends as a relegation
// when comp 0's round-start mode is 2.
#pragma once

struct FEScreen;

// Box ids of the announcements, as they come back to the owner screen.
enum {
    FETM_BOX_NEXT = -888,      // an announcement: ask for the next one
    FETM_BOX_TROPHY = -884,    // a won competition: record the trophy (kind 25)
    FETM_BOX_RELEGATED = -886, // the season ended by relegation
    FETM_BOX_SEASON_END = -887, // the season ended: go on (kind 5)
};

// The next announcement for the screen: 1 when a box (or the qualifiers
// popup) opened and the screen waits for its answer, 0 when there is
// nothing more to say.
int FETM_announce(FEScreen *screen);
int FETM_buildAnnouncement(FEScreen *screen);
