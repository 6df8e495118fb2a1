// The loading pages before a match: a tip or the controls of the first
// controller, shown for a minimum time before the match starts.
#pragma once

enum {
    FESCR_LOAD_MIN_UNITS = 35, // on FE_getTicks
    FESCR_LOAD_TIPS = 10,
    FESCR_LOAD_CALLOUTS = 6,
    FESCR_LOAD_TEXT_UNSET = 7022,
    FESCR_LOAD_TEXT_TIP = 7443,
};

// The network launch (launcher state 3 at entry): the wait box and the
// boxes that follow it.
enum {
    FESCR_LOAD_BOX_WAIT = 0,
    FESCR_LOAD_BOX_JOINED = 1,
    FESCR_LOAD_BOX_CONFIRM = 2,
    FESCR_LOAD_BOX_FAILED = 3,
    FESCR_LOAD_TEXT_WAIT = 6601,
    FESCR_LOAD_TEXT_CONNECTED = 1140,
    FESCR_LOAD_TEXT_JOINED = 1109,
    FESCR_LOAD_TEXT_NO_CONNECTION = 1044,
    FESCR_LOAD_DOT_UNITS = 100,       // on FE_getTicks
    FESCR_LOAD_CLIENT_IDLE_CALLS = 2, // the client wait's first calls only wait
    FESCR_LOAD_GAME_LIST_BYTES = 3460,
};

// The kind of page for a difficulty and a random draw: 0 a tip (difficulty
// 0), 1 or 2 (difficulty 1), 3 (difficulty 2).
int FESCR_load_kindFor(int difficulty, unsigned draw);
// The tip text of a draw.
int FESCR_load_tipText(unsigned draw);
// A callout's key label: the key's character for a key ('`' and '~' show as
// an apostrophe), the control's name for a pad button, text 7022 when the
// action has no button. Into out (room characters); returns out.
char16_t *FESCR_load_keyLabel(char16_t *out, int room, int scanCode, int assigned, int controlText);
// The page kind shown last (-1 before any).
int FESCR_load_kind();
// 1 once the match start has been asked for.
int FESCR_load_started();
// The wait box's text id while the network launch waits (else 0), and its
// dots (1..10).
int FESCR_load_waitText();
int FESCR_load_dots();
// The client has joined the host's game.
int FESCR_load_joined();
