// The names of the front end's screens: the only way code names a screen.
// Names that some screens open but no screen registers are mapped here to
// the screen that stands for them.
#pragma once

// Registered screens, in the order the catalogue registers them.
inline constexpr const char *SCR_MATCHSEL = "matchsel";
// Being inline constexpr, each name is a single object shared by all sources that include this
// header, and it can be used in constant expressions such as the mapped names and SCR_ALL below.
inline constexpr const char *SCR_FLOAD = "fload";
inline constexpr const char *SCR_CMPLOAD = "cmpload";
inline constexpr const char *SCR_CLLOAD = "clload";
inline constexpr const char *SCR_CCLOAD = "ccload";
inline constexpr const char *SCR_TLOAD = "tload";
inline constexpr const char *SCR_HLOAD = "hload";
inline constexpr const char *SCR_U22LOAD = "u22load";
inline constexpr const char *SCR_TOULOAD = "touload";
inline constexpr const char *SCR_FTEAM = "fteam";
inline constexpr const char *SCR_TTEAM = "tteam";
inline constexpr const char *SCR_TMTRBUY = "tmtrbuy";
inline constexpr const char *SCR_TMTRSELL = "tmtrsell";
// Opened by the hub's TMAN button. The hub's TRAN button goes to SCR_TRANSFRS instead, which is
// the same string as SCR_TMTRBUY.
inline constexpr const char *SCR_TMMAIN = "tmmain";
inline constexpr const char *SCR_TMFORM = "tmform";
inline constexpr const char *SCR_TMSTRAT = "tmstrat";
inline constexpr const char *SCR_TMSTART = "tmstart";
inline constexpr const char *SCR_TMKICK = "tmkick";
inline constexpr const char *SCR_OPTIONS = "options";
// The reward news box opens under this name with box id REWARD_NEWS_BOX. The answer is told apart
// by the box id, not by the screen name.
inline constexpr const char *SCR_MESSAGE = "message";
inline constexpr const char *SCR_COMPETE = "compete";
inline constexpr const char *SCR_MESSAGE2 = "message2";
inline constexpr const char *SCR_HOTSHEET = "hotsheet";
// Has its own name because FESCR_message3_open fills it through a callback, FESCR_message3_fill,
// rather than with a single text.
inline constexpr const char *SCR_MESSAGE3 = "message3";
inline constexpr const char *SCR_MESSAGE4 = "message4";
inline constexpr const char *SCR_FCONTR = "fcontr";
inline constexpr const char *SCR_CMPCONTR = "cmpcontr";
// The hub's way on in mode 8 while the cup is unfinished; a finished cup leads to SCR_MATCHSEL
// instead.
inline constexpr const char *SCR_CLCONTR = "clcontr";
inline constexpr const char *SCR_CCCONTR = "cccontr";
inline constexpr const char *SCR_TCONTR = "tcontr";
inline constexpr const char *SCR_U22CONTR = "u22contr";
inline constexpr const char *SCR_TOUCONTR = "toucontr";
inline constexpr const char *SCR_TNCFIX = "tncfix";
// The hub's FIXT button picks a fixture screen by game mode: 8 gives this one, 7 gives SCR_CCFIX,
// 11 gives SCR_CMPFIX, and the remaining modes fall through to SCR_TOUFIX.
inline constexpr const char *SCR_CLFIX = "clfix";
inline constexpr const char *SCR_CCFIX = "ccfix";
inline constexpr const char *SCR_CMPFIX = "cmpfix";
inline constexpr const char *SCR_U22FIX = "u22fix";
inline constexpr const char *SCR_TOUFIX = "toufix";
// The fallback of the hub's PERF button: mode 9, for example, matches none of its tests and ends
// here, while modes 13 to 15 and 19 to 36 give SCR_TOUPERF.
inline constexpr const char *SCR_TNCPERF = "tncperf";
inline constexpr const char *SCR_CLPERF = "clperf";
inline constexpr const char *SCR_CCPERF = "ccperf";
inline constexpr const char *SCR_CMPPERF = "cmpperf";
inline constexpr const char *SCR_U22PERF = "u22perf";
inline constexpr const char *SCR_TOUPERF = "touperf";
// This name and the next are registered with the same procedure and the same number, 10. The other
// three standings pairs work alike, with 9 for SCR_CCSTAND, 2 for SCR_CMPSTAND and 27 for
// SCR_TOUSTAND.
inline constexpr const char *SCR_CLSTAND = "clstand";
inline constexpr const char *SCR_CLFSTAN = "clfstan";
inline constexpr const char *SCR_CCSTAND = "ccstand";
inline constexpr const char *SCR_CCFSTAN = "ccfstan";
inline constexpr const char *SCR_CMPSTAND = "cmpstand";
inline constexpr const char *SCR_CMPFSTAN = "cmpfstan";
inline constexpr const char *SCR_TOUSTAND = "toustand";
inline constexpr const char *SCR_TOUFSTAN = "toufstan";
inline constexpr const char *SCR_CCTEAM = "ccteam";
// Forward and back both return to the previous screen, so this page can be opened from anywhere
// without naming a way out.
inline constexpr const char *SCR_SEADEBUG = "seadebug";
inline constexpr const char *SCR_CMPTEAM = "cmpteam";
inline constexpr const char *SCR_U22TEAM = "u22team";
inline constexpr const char *SCR_TOUTEAM = "touteam";
inline constexpr const char *SCR_INSIDEOV = "insideov";
inline constexpr const char *SCR_MSTOURN = "mstourn";
inline constexpr const char *SCR_MSROAD = "msroad";
inline constexpr const char *SCR_CUSTEHUB = "custehub";
inline constexpr const char *SCR_CUSTSQUD = "custsqud";
inline constexpr const char *SCR_EDITPLY1 = "editply1";
inline constexpr const char *SCR_EDITPLY2 = "editply2";
inline constexpr const char *SCR_EDITPLY3 = "editply3";
inline constexpr const char *SCR_MSSEASON = "msseason";
inline constexpr const char *SCR_TOURANK = "tourank";
inline constexpr const char *SCR_TOUFRANK = "toufrank";
inline constexpr const char *SCR_THUB = "thub";
inline constexpr const char *SCR_EDITTEAM = "editteam";
inline constexpr const char *SCR_CMPKNOCK = "cmpknock";
inline constexpr const char *SCR_CMPFKNOC = "cmpfknoc";
inline constexpr const char *SCR_CCKNOCK = "ccknock";
inline constexpr const char *SCR_CCFKNOC = "ccfknoc";
inline constexpr const char *SCR_U22KNOCK = "u22knock";
inline constexpr const char *SCR_U22FKNOC = "u22fknoc";
inline constexpr const char *SCR_TOUKNOCK = "touknock";
inline constexpr const char *SCR_TOUFKNOC = "toufknoc";
inline constexpr const char *SCR_TOUCROSS = "toucross";
inline constexpr const char *SCR_TOUFCROS = "toufcros";
inline constexpr const char *SCR_CCCREAT = "cccreat";
inline constexpr const char *SCR_TNCGROUP = "tncgroup";
inline constexpr const char *SCR_TNCBRACK = "tncbrack";
inline constexpr const char *SCR_CCGROUP = "ccgroup";
inline constexpr const char *SCR_CCBRACK = "ccbrack";
inline constexpr const char *SCR_U22BRACK = "u22brack";
inline constexpr const char *SCR_TOUGROUP = "tougroup";
inline constexpr const char *SCR_TOUBRACK = "toubrack";
inline constexpr const char *SCR_FEVIDEO = "fevideo";
inline constexpr const char *SCR_LEGALSCR = "legalscr";
inline constexpr const char *SCR_LEGALLNF = "legallnf";
inline constexpr const char *SCR_LEGALSTD = "legalstd";
inline constexpr const char *SCR_TITLE = "title";
// The hub's SAVE button sets the load mode to 0 before it comes here, so the mode is chosen by the
// caller and not by the name.
inline constexpr const char *SCR_LOAD = "load";
inline constexpr const char *SCR_CUSTMAIN = "custmain";
inline constexpr const char *SCR_TOPMENU = "topmenu";
// Reached from the hub by confirming the reward news box. Its back button and back key lead to
// SCR_MATCHSEL, not to the hub.
inline constexpr const char *SCR_REWARDS = "rewards";
// Opened by the BCMN button of the rewards screen, through either an activate or a command
// message.
inline constexpr const char *SCR_CHEATS = "cheats";
inline constexpr const char *SCR_MULTMAIN = "multmain";
inline constexpr const char *SCR_MULTDTIP = "multdtip";
inline constexpr const char *SCR_MULTNTWK = "multntwk";
inline constexpr const char *SCR_MULTMODM = "multmodm";
inline constexpr const char *SCR_MULTSERL = "multserl";
inline constexpr const char *SCR_HIGHLITE = "highlite";
inline constexpr const char *SCR_CREDITS = "credits";
// Last of the registered names. Counting from SCR_MATCHSEL to here gives the 106 of SCR_COUNT.
inline constexpr const char *SCR_DEBUGGER = "debugger";

// Mapped names: the loading screen of a friendly, the campaign's standings,
// knockout and controller screens, the transfer market and the league's
// knockout stage (a league has only standings).
inline constexpr const char *SCR_GLOAD = SCR_FLOAD;
// A mapped name copies the pointer of its target, so the two compare equal and cannot be told
// apart after the call. The target must be declared above it.
inline constexpr const char *SCR_TNCSTAND = SCR_CMPSTAND;
inline constexpr const char *SCR_TNCKNOCK = SCR_CMPKNOCK;
inline constexpr const char *SCR_TRANSFRS = SCR_TMTRBUY;
// Because of this mapping, code that asks for the knockout page lands on the table and needs no
// special case for a league.
inline constexpr const char *SCR_CLKNOCK = SCR_CLSTAND;
inline constexpr const char *SCR_TNCCONTR = SCR_CMPCONTR;
// "xxx": the previous screen (FE_gotoPrevScreen), not a screen of its own.
inline constexpr const char *SCR_XXX = nullptr;
// fteam's CNTR ("contrsel") is its forward step, not a screen.

// Every name above but SCR_XXX.
inline constexpr const char *SCR_ALL[] = {
    SCR_MATCHSEL, SCR_FLOAD, SCR_CMPLOAD, SCR_CLLOAD, SCR_CCLOAD, SCR_TLOAD,
    SCR_HLOAD, SCR_U22LOAD, SCR_TOULOAD, SCR_FTEAM, SCR_TTEAM, SCR_TMTRBUY,
    SCR_TMTRSELL, SCR_TMMAIN, SCR_TMFORM, SCR_TMSTRAT, SCR_TMSTART, SCR_TMKICK,
    SCR_OPTIONS, SCR_MESSAGE, SCR_COMPETE, SCR_MESSAGE2, SCR_HOTSHEET, SCR_MESSAGE3,
    SCR_MESSAGE4, SCR_FCONTR, SCR_CMPCONTR, SCR_CLCONTR, SCR_CCCONTR, SCR_TCONTR,
    SCR_U22CONTR, SCR_TOUCONTR, SCR_TNCFIX, SCR_CLFIX, SCR_CCFIX, SCR_CMPFIX,
    SCR_U22FIX, SCR_TOUFIX, SCR_TNCPERF, SCR_CLPERF, SCR_CCPERF, SCR_CMPPERF,
    SCR_U22PERF, SCR_TOUPERF, SCR_CLSTAND, SCR_CLFSTAN, SCR_CCSTAND, SCR_CCFSTAN,
    SCR_CMPSTAND, SCR_CMPFSTAN, SCR_TOUSTAND, SCR_TOUFSTAN, SCR_CCTEAM, SCR_SEADEBUG,
    SCR_CMPTEAM, SCR_U22TEAM, SCR_TOUTEAM, SCR_INSIDEOV, SCR_MSTOURN, SCR_MSROAD,
    SCR_CUSTEHUB, SCR_CUSTSQUD, SCR_EDITPLY1, SCR_EDITPLY2, SCR_EDITPLY3, SCR_MSSEASON,
    SCR_TOURANK, SCR_TOUFRANK, SCR_THUB, SCR_EDITTEAM, SCR_CMPKNOCK, SCR_CMPFKNOC,
    SCR_CCKNOCK, SCR_CCFKNOC, SCR_U22KNOCK, SCR_U22FKNOC, SCR_TOUKNOCK, SCR_TOUFKNOC,
    SCR_TOUCROSS, SCR_TOUFCROS, SCR_CCCREAT, SCR_TNCGROUP, SCR_TNCBRACK, SCR_CCGROUP,
    SCR_CCBRACK, SCR_U22BRACK, SCR_TOUGROUP, SCR_TOUBRACK, SCR_FEVIDEO, SCR_LEGALSCR,
    SCR_LEGALLNF, SCR_LEGALSTD, SCR_TITLE, SCR_LOAD, SCR_CUSTMAIN, SCR_TOPMENU,
    SCR_REWARDS, SCR_CHEATS, SCR_MULTMAIN, SCR_MULTDTIP, SCR_MULTNTWK, SCR_MULTMODM,
    SCR_MULTSERL, SCR_HIGHLITE, SCR_CREDITS, SCR_DEBUGGER, SCR_GLOAD, SCR_TNCSTAND,
    SCR_TNCKNOCK, SCR_TRANSFRS, SCR_CLKNOCK, SCR_TNCCONTR,
};
// Written by hand, so a new registered screen needs its name above, an entry in SCR_ALL and a
// higher count here. The length of SCR_ALL is no substitute: it also holds the six mapped names,
// 106 + 6 = 112 entries, and so contains some strings twice.
inline constexpr int SCR_COUNT = 106; // screens registered
