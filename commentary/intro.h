// The match introduction and the commentary cues of the cut-scenes: the
// line that names the occasion (a friendly, a league game early or late in
// the season, a cup round and its leg, a final), a remark on the table, on
// how the teams compare on paper, and on the weather and the light.
#pragma once

// Once per match as the first period starts (and for the cut-scene cue 22
// whatever was said before); in mode class 6 it only marks itself done.
void AIAUD_onMatchIntro();
// A cut-scene script's commentary cue 1..23 (other numbers do nothing).
void AIAUD_cutSceneCue(int cue);
// The cue handlers: one line by type (types 0, 5 and 8 say nothing), and
// the crowd's reaction.
void AIAUD_cutSceneCueA(int type);
void AIAUD_cutSceneCueB(int type);
void AIAUD_cutSceneCrowd();
