// The catalogue of the front end's screens: the registrars called in their
// order at every front-end entry, the conventions every screen follows (the
// common command buttons and the answers of the quit and return questions)
// and the procedure of the screens not built yet.
#pragma once

#include <cstdint>

struct FEObject;
struct FEScreen;

// Screen messages the layouts' action rows send.
enum {
    FEMSG_ACTIVATE = 18,
    FEMSG_FOCUSED = 19,
    FEMSG_CHANGED = 22,
    FEMSG_UNFOCUSED = 30,
    FEMSG_COMMAND = 31,
};

// Box ids of the questions every screen opens.
enum { FESCR_BOX_QUIT = 0, FESCR_BOX_QUIT2 = 1, FESCR_BOX_RETURN = 2 };

enum { FESCR_REGISTRARS = 48 };

// Registers the catalogue's screens (front-end mode); returns 1 when its
// opening screen is built, 0 when the front end has nothing to show yet.
int FESCR_registerCatalogue();

// The common command buttons (EXIT, IBAC, FRWD, OPTN, DFLT, LOAD, CRED,
// CUST, HILT, LSET, MULT, TMAN): 1 when the object was one of them.
int FESCR_command(FEScreen *screen, FEObject *object);
// The answers of the quit questions (box 0 or 1: yes quits) and of the
// return question (box 2: yes goes to "matchsel"); other answers change
// nothing. Returns 1 when the box was one of them.
int FESCR_answer(FEScreen *screen, int boxId, int code);
// Commands, answers and network keys as above; the rest by default.
intptr_t FESCR_commonProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// The screens not built yet: the common procedure, and back to the screen
// they came from.
intptr_t FESCR_placeholderProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// A goto by a name constant; SCR_XXX (null) is the previous screen.
void FESCR_goto(const char *name);

// The registrars, in the catalogue's order (the message boxes' is
// MSGBOX_register).
void FESCR_matchsel_register();
void FESCR_fload_register();
void FESCR_fteam_register();
void FESCR_tteam_register();
void FESCR_tmtrbuy_register();
void FESCR_tmtrsell_register();
void FESCR_tmmain_register();
void FESCR_tmform_register();
void FESCR_tmstrat_register();
void FESCR_tmstart_register();
void FESCR_tmkick_register();
void FESCR_options_register();
void FESCR_contr_register();
void FESCR_fix_register();
void FESCR_perf_register();
void FESCR_stand_register();
void FESCR_ccteam_register();
void FESCR_seadebug_register();
void FESCR_cmpteam_register();
void FESCR_cupteam_register();
void FESCR_insideov_register();
void FESCR_mstourn_register();
void FESCR_msroad_register();
void FESCR_custehub_register();
void FESCR_custsqud_register();
void FESCR_editply1_register();
void FESCR_editply2_register();
void FESCR_editply3_register();
void FESCR_msseason_register();
void FESCR_tourank_register();
void FESCR_thub_register();
void FESCR_editteam_register();
void FESCR_knock_register();
void FESCR_cccreat_register();
void FESCR_group_register();
void FESCR_fevideo_register();
void FESCR_legal_register();
void FESCR_title_register();
void FESCR_load_register();
void FESCR_custmain_register();
void FESCR_topmenu_register();
void FESCR_rewards_register();
void FESCR_cheats_register();
void FESCR_mult_register();
void FESCR_highlite_register();
void FESCR_credits_register();
void FESCR_debugger_register();
