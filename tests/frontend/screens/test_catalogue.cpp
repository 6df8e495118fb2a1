// The screen catalogue: every screen registered once, in order, with its
// resource group; every name constant names a registered screen; the
// match-select hub and the commands and answers every screen shares.
#include "game.h"

#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "shell/options.h"

#include <set>
#include <string>
#include <strings.h>

namespace {

// Compares the running front end's screen definitions with a hand-kept table, then drives the
// match-select hub to check where its buttons, the shared commands and the message box answers
// lead. A test sends a message to the current screen, which may queue a screen change; the queue
// shows the target before a tick, and the current screen shows it after one. Order matters for
// that reason: queued() has to be read before ticks() applies the change. The table's order is
// part of the check, so a new screen needs its row at the place where it is registered.
struct Row {
    const char *name;
    int group;
};

// The catalogue in registration order.
const Row catalogue[] = {
{"matchsel", 12},
{"fload", 1},
{"cmpload", 2},
{"clload", 10},
{"ccload", 9},
{"tload", 7},
{"hload", 16},
{"u22load", 5},
{"touload", 27},
{"fteam", 1},
{"tteam", 7},
{"tmtrbuy", 6},
{"tmtrsell", 6},
{"tmmain", 6},
{"tmform", 6},
{"tmstrat", 6},
{"tmstart", 6},
{"tmkick", 6},
{"options", 25},
{"message", 19},
{"compete", 19},
{"message2", 19},
{"hotsheet", 19},
{"message3", 19},
{"message4", 19},
{"fcontr", 1},
{"cmpcontr", 2},
{"clcontr", 10},
{"cccontr", 9},
{"tcontr", 7},
{"u22contr", 5},
{"toucontr", 27},
{"tncfix", 2},
{"clfix", 10},
{"ccfix", 9},
{"cmpfix", 2},
{"u22fix", 5},
{"toufix", 27},
{"tncperf", 20},
{"clperf", 10},
{"ccperf", 9},
{"cmpperf", 2},
{"u22perf", 5},
{"touperf", 27},
{"clstand", 10},
{"clfstan", 10},
{"ccstand", 9},
{"ccfstan", 9},
{"cmpstand", 2},
{"cmpfstan", 2},
{"toustand", 27},
{"toufstan", 27},
{"ccteam", 3},
{"seadebug", 19},
{"cmpteam", 2},
{"u22team", 5},
{"touteam", 27},
{"insideov", 26},
{"mstourn", 12},
{"msroad", 12},
{"custehub", 3},
{"custsqud", 3},
{"editply1", 3},
{"editply2", 3},
{"editply3", 3},
{"msseason", 12},
{"tourank", 27},
{"toufrank", 27},
{"thub", 7},
{"editteam", 3},
{"cmpknock", 2},
{"cmpfknoc", 2},
{"ccknock", 9},
{"ccfknoc", 9},
{"u22knock", 5},
{"u22fknoc", 5},
{"touknock", 27},
{"toufknoc", 27},
{"toucross", 27},
{"toufcros", 27},
{"cccreat", 3},
{"tncgroup", 2},
{"tncbrack", 2},
{"ccgroup", 9},
{"ccbrack", 9},
{"u22brack", 5},
{"tougroup", 27},
{"toubrack", 27},
{"fevideo", 19},
{"legalscr", 14},
{"legallnf", 14},
{"legalstd", 14},
{"title", 13},
{"load", 18},
{"custmain", 3},
{"topmenu", 26},
{"rewards", 29},
{"cheats", 30},
{"multmain", 17},
{"multdtip", 17},
{"multntwk", 17},
{"multmodm", 17},
{"multserl", 17},
{"highlite", 16},
{"credits", 19},
{"debugger", 11}};

class fescr_catalogue : public game::Fixture {
protected:
    // The base fixture puts a dash before this and passes it as a start argument, so the tests
    // begin on the hub, which SetUp confirms after two ticks.
    std::vector<std::string> settings() override { return {"FE_SCREEN=matchsel"}; }
    void SetUp() override
    {
        game::Fixture::SetUp();
        ticks(2);
        ASSERT_EQ(current(), "matchsel");
    }
    // The screen the last queued change asks for.
    static std::string queued()
    {
        // The last entry counts when several changes wait, and an empty queue gives an empty
        // string, which matches no screen name.
        const FEScreenChange *q = nullptr;
        const int n = FE_getQueue(&q);
        return n > 0 ? q[n - 1].name : "";
    }
    // Sends the command with a zeroed button that carries only an id, so the current screen need
    // not own such an object. command() differs: it looks the object up and fails the test when it
    // is missing.
    static void press(const char *id)
    {
        FEObject button{};
        button.id = FEUTIL_strToId(id);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_COMMAND, (intptr_t)&button, 0);
    }
};

TEST_F(fescr_catalogue, EveryScreenOnceInOrderWithItsGroup)
{
    // The loop below indexes the table up to SCR_COUNT, so a difference in size has to end the
    // test here.
    ASSERT_EQ(sizeof catalogue / sizeof catalogue[0], (size_t)SCR_COUNT);
    // The framework's own background page comes first.
    ASSERT_STREQ(FE_getScreenDef(0)->name, "backgnd");
    std::set<std::string> seen;
    // Definition 0 is the background page, so row i stands at definition i + 1: "matchsel", row 0,
    // is definition 1. The null expected at SCR_COUNT + 1 shows that nothing is registered after
    // the last row.
    for (int i = 0; i < SCR_COUNT; i++) {
        const FEScreenDef *d = FE_getScreenDef(i + 1);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_STREQ(d->name, catalogue[i].name) << i;
        EXPECT_EQ(d->dir, catalogue[i].group) << d->name;
        EXPECT_TRUE(seen.insert(d->name).second) << d->name << " twice";
    }
    EXPECT_EQ(FE_getScreenDef(SCR_COUNT + 1), nullptr);
}

TEST_F(fescr_catalogue, EveryNameConstantIsRegistered)
{
    for (const char *name : SCR_ALL)
        EXPECT_NE(FE_findScreenProc(name), nullptr) << name;
    // Names some screens open stand for the screen that is registered.
    EXPECT_STREQ(SCR_GLOAD, "fload");
    EXPECT_STREQ(SCR_TNCSTAND, "cmpstand");
    EXPECT_STREQ(SCR_TNCKNOCK, "cmpknock");
    EXPECT_STREQ(SCR_TRANSFRS, "tmtrbuy");
    EXPECT_STREQ(SCR_CLKNOCK, "clstand");
    EXPECT_STREQ(SCR_TNCCONTR, "cmpcontr");
    // "xxx" is the screen before.
    FE_gotoScreen(SCR_TOPMENU, 0);
    // The tick makes the top menu current and leaves the hub as the screen before it, which is
    // what "xxx" must then resolve to.
    ticks(1);
    FESCR_goto(SCR_XXX);
    EXPECT_EQ(queued(), "matchsel");
}

TEST_F(fescr_catalogue, MatchSelectLeadsToItsThreeRoadsAndBack)
{
    const std::pair<const char *, const char *> roads[] = {
        {"BTN1", "msroad"}, {"BTN2", "msseason"}, {"BTN3", "mstourn"}};
    // Each pass ends on the hub again, where the next button is looked up.
    for (auto &[button, screen] : roads) {
        command(button);
        ticks(1);
        EXPECT_EQ(current(), screen);
        // A screen not built yet still steps back.
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
        ticks(1);
        EXPECT_EQ(current(), "matchsel");
    }
    // The screen left last is "mstourn", yet this button leads to the top menu, so it is no plain
    // step back.
    command("IBAC");
    ticks(1);
    EXPECT_EQ(current(), "topmenu");
}

TEST_F(fescr_catalogue, CommonCommands)
{
    struct Case {
        const char *button, *screen;
        int gameMode; // -1: unchanged
    };
    const Case cases[] = {
        {"OPTN", "options", -1}, {"DFLT", "load", 18},    {"LOAD", "load", 18},    {"CRED", "credits", -1},
        {"CUST", "custmain", -1}, {"HILT", "highlite", 5}, {"MULT", "multmain", -1}, {"TMAN", "tmmain", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // Mode 2 is set anew for each case, so the 18 or 5 left by an earlier one cannot carry
        // over. As no case expects 2 as a new mode, it also shows that a command left the mode
        // alone.
        OPTIONS_setGameMode(OPTIONS_getCurrent(), 2);
        press(c.button);
        EXPECT_EQ(queued(), c.screen);
        EXPECT_EQ(OPTIONS_getGameMode(OPTIONS_getCurrent()), c.gameMode < 0 ? 2 : c.gameMode);
        // The queued screen is really entered before the return, so the next press reaches the hub
        // with an empty queue.
        ticks(1);
        FE_gotoScreen(SCR_MATCHSEL, 0);
        ticks(1);
    }
    press("NONE");
    EXPECT_EQ(FE_getQueue(nullptr), 0);
}

TEST_F(fescr_catalogue, QuitQuestionAndAnswers)
{
    command("EXIT");
    ticks(2);
    EXPECT_EQ(current(), "message");
    EXPECT_EQ(MSGBOX_getLineCount(), 2);
    // The focus starts on the no button, so confirming at once does not quit.
    EXPECT_EQ(focusId(), "BTN2");
    command("BTN2"); // no: nothing changes
    ticks(2);
    EXPECT_EQ(current(), "matchsel");
    EXPECT_EQ(FE_getExitCode(), 0);

    // Answers other than yes change nothing; yes to the return question
    // goes to the hub, yes to a quit question quits.
    FEScreen *s = FE_getCurrentScreen();
    // Away from the hub, a yes to the return question is a real move to another screen.
    FE_gotoScreen(SCR_FTEAM, 0);
    ticks(1);
    s = FE_getCurrentScreen();
    // p1 names the question and p2 the answer. No to the return question and yes to question 7
    // both have to leave the queue empty.
    FE_callScreenProc(s, FEMSG_ANSWER, FESCR_BOX_RETURN, 0);
    FE_callScreenProc(s, FEMSG_ANSWER, 7, 1);
    EXPECT_EQ(FE_getQueue(nullptr), 0);
    FE_callScreenProc(s, FEMSG_ANSWER, FESCR_BOX_RETURN, 1);
    EXPECT_EQ(queued(), "matchsel");
    ticks(1);
    command("EXIT");
    ticks(2);
    command("BTN1");
    // No tick runs between the yes and this check: the exit code is set while the command is
    // handled.
    EXPECT_EQ(FE_getExitCode(), 1);
}

} // namespace
