// The catalogue of the front end's screens and the conventions they share.
#include "frontend/screens/fecat.h"

#include "frontend/screens/custedit.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/scrnames.h"
#include "frontend/storage.h"
#include "shell/options.h"

namespace {

// Fills the screen table by running the registrars, then supplies behaviour that screen procedures
// can share. A message handed to FESCR_commonProc is tried against the command table, the answers
// of the shared questions and the network keys before the framework's default sees it. EXIT
// therefore takes two trips: the command opens the quit box, and the box's answer comes back later
// as a message of its own. FESCR_placeholderProc takes the same path except for back, which
// returns to the previous screen.
constexpr int GAME_MODE_HIGHLIGHTS = 5;
constexpr int GAME_MODE_LOAD = 18;
constexpr int LOAD_SETTINGS_JOB = 20;

typedef void (*Registrar)();

// The registrars in the order the screen table keeps their rows.
const Registrar registrars[FESCR_REGISTRARS] = {
    FESCR_matchsel_register,
    FESCR_fload_register,
    FESCR_fteam_register,
    FESCR_tteam_register,
    FESCR_tmtrbuy_register,
    FESCR_tmtrsell_register,
    FESCR_tmmain_register,
    FESCR_tmform_register,
    FESCR_tmstrat_register,
    FESCR_tmstart_register,
    FESCR_tmkick_register,
    FESCR_options_register,
    MSGBOX_register,
    FESCR_contr_register,
    FESCR_fix_register,
    FESCR_perf_register,
    FESCR_stand_register,
    FESCR_ccteam_register,
    FESCR_seadebug_register,
    FESCR_cmpteam_register,
    FESCR_cupteam_register,
    FESCR_insideov_register,
    FESCR_mstourn_register,
    FESCR_msroad_register,
    FESCR_custehub_register,
    FESCR_custsqud_register,
    FESCR_editply1_register,
    FESCR_editply2_register,
    FESCR_editply3_register,
    FESCR_msseason_register,
    FESCR_tourank_register,
    FESCR_thub_register,
    FESCR_editteam_register,
    FESCR_knock_register,
    FESCR_cccreat_register,
    FESCR_group_register,
    FESCR_fevideo_register,
    FESCR_legal_register,
    FESCR_title_register,
    FESCR_load_register,
    FESCR_custmain_register,
    FESCR_topmenu_register,
    FESCR_rewards_register,
    FESCR_cheats_register,
    FESCR_mult_register,
    FESCR_highlite_register,
    FESCR_credits_register,
    FESCR_debugger_register,
};

// Sets the game mode before the goto, so the load screen finds GAME_MODE_LOAD in the current
// options however soon it is entered.
void gotoLoad(FEScreen *)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), GAME_MODE_LOAD);
    FE_gotoScreen(SCR_LOAD, 0);
}

// One row a common command: its button and what it does.
struct Command {
    const char *id;
    void (*run)(FEScreen *screen);
};

// FESCR_command searches these rows by id. The lambdas capture nothing, as they must to convert to
// the plain function pointer, so a row can only work on the screen it is given and on global
// state.
const Command commands[] = {
    {"EXIT", [](FEScreen *s) { MSGBOX_openQuitConfirm(s, FESCR_BOX_QUIT, nullptr); }},
    {"IBAC", [](FEScreen *s) { FE_callScreenProc(s, FEMSG_BACK, 0, 0); }},
    {"FRWD", [](FEScreen *s) { FE_callScreenProc(s, FEMSG_FORWARD, 0, 0); }},
    {"OPTN", [](FEScreen *) { FE_gotoScreen(SCR_OPTIONS, 0); }},
    {"DFLT", gotoLoad},
    {"LOAD", gotoLoad},
    {"CRED", [](FEScreen *) { FE_gotoScreen(SCR_CREDITS, 0); }},
    {"CUST",
     [](FEScreen *) {
         // Both remembered selections are dropped before the goto, so the customise screen does
         // not open on a team picked earlier.
         FE_clearTeamManagerFocus();
         CUSTEDIT_clearTeamSelection();
         FE_gotoScreen(SCR_CUSTMAIN, 0);
     }},
    {"HILT",
     [](FEScreen *) {
         OPTIONS_setGameMode(OPTIONS_getCurrent(), GAME_MODE_HIGHLIGHTS);
         FE_gotoScreen(SCR_HIGHLITE, 0);
     }},
    {"LSET", [](FEScreen *s) { STORAGE_addLoadJob(s, LOAD_SETTINGS_JOB, nullptr); }},
    {"MULT", [](FEScreen *) { FE_gotoScreen(SCR_MULTMAIN, 0); }},
    {"TMAN",
     [](FEScreen *) {
         FE_clearTeamManagerFocus();
         FE_gotoScreen(SCR_TMMAIN, 0);
     }},
};

} // namespace

int FESCR_registerCatalogue()
{
    for (Registrar r : registrars)
        r();
    // Looked up only after the registrars have run, as the row does not exist before. A screen
    // registered with the placeholder procedure counts as not built.
    const FE_ScreenProc opening = FE_findScreenProc(SCR_FEVIDEO);
    return opening && opening != FESCR_placeholderProc;
}

int FESCR_command(FEScreen *screen, FEObject *object)
{
    // A null object gives 0, like an unknown one, so the caller can pass the message on.
    if (!object)
        return 0;
    for (const Command &c : commands)
        if (object->id == FEUTIL_strToId(c.id)) {
            c.run(screen);
            return 1;
        }
    return 0;
}

int FESCR_answer(FEScreen *, int boxId, int code)
{
    // The return value tells whether the box was known, not whether something was done: a "no" to
    // the quit question still returns 1.
    switch (boxId) {
    case FESCR_BOX_QUIT:
    case FESCR_BOX_QUIT2:
        if (code == MSGBOX_YES)
            FE_setExitCode(1);
        return 1;
    case FESCR_BOX_RETURN:
        if (code == MSGBOX_YES)
            FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    default:
        return 0;
    }
}

intptr_t FESCR_commonProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2)
{
    // Only the low 16 bits select the case; the default procedure still gets the message whole.
    switch (message & 0xFFFF) {
    case FEMSG_COMMAND:
        if (FESCR_command(screen, reinterpret_cast<FEObject *>(p1)))
            return 1;
        break;
    case FEMSG_ANSWER:
        // The result is ignored and the message ends here even for an unknown box. A screen with
        // boxes of its own must treat their answers before it calls this procedure.
        FESCR_answer(screen, (int)p1, (int)p2);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(screen, (int)p2);
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(screen, message, p1, p2);
}

intptr_t FESCR_placeholderProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2)
{
    if ((message & 0xFFFF) == FEMSG_BACK) {
        // The default handling of back runs first, while this screen is still the one being left;
        // the null name then makes FESCR_goto take the previous screen.
        FE_defaultScreenProc(screen, message, p1, p2);
        FESCR_goto(SCR_XXX);
        return 1;
    }
    return FESCR_commonProc(screen, message, p1, p2);
}

void FESCR_goto(const char *name)
{
    if (name)
        FE_gotoScreen(name, 0);
    else
        FE_gotoPrevScreen();
}
