// The screens before the top menu: the legal pages, the title with its
// blinking prompt and the attract match, and the front-end video page.
#pragma once

enum {
    FESCR_LEGAL_TICKS = 500,      // a legal page's platform-timer ticks
    FESCR_BLINK_SHOWN = 100,      // the title prompt's FE-tick units shown
    FESCR_BLINK_HIDDEN = 50,      // ... and hidden
    FESCR_ATTRACT_UNITS = 3000,   // the title's wait for the attract match
    FESCR_ATTRACT_SOAK_UNITS = 120,
    FESCR_VIDEO_REASONS = 10,
};

// 1 once the timer's count lies past the deadline (either may have wrapped).
int FESCR_legalDeadlinePassed(unsigned deadline, unsigned now);

// The title's wait for the attract match, in FE-tick units.
int FESCR_title_attractUnits();

// What follows the video of a reason: a screen to go to (null: the intro
// video next), whether the front-end music resumes, whether a key may skip
// the video. firstRun is the start-up flag (taken by the logo's routing),
// matchselBefore whether the match-select hub led to the video.
struct FescrVideoRoute {
    const char *screen;
    int resumeMusic;
    int skippable;
};
FescrVideoRoute FESCR_fevideo_route(int reason, int firstRun, int gameMode, int matchselBefore);
// Stops the video and goes where its reason leads.
void FESCR_fevideo_finish();
// The reason of the video shown last.
int FESCR_fevideo_reason();
