// Screen helpers: value tweens and delayed callbacks on the front-end tick,
// a scrolling panel that stacks objects under a slider, rows of boxes that
// pop in one after another, the indicator that follows the focused item,
// list and slider helpers, four-character ids, text measuring, a record
// sort; and the texts of a screen's frame: the title, the scrolling ticker
// and the sentences on the competition.
//
// All state is the module's: one set of tween and timer slots, one panel,
// one set of box rows and one ticker serve the current screen. Every goto
// clears the tweens and timers; when a screen's objects are freed, the
// tweens and timers that refer to them are cancelled.
#pragma once

#include <cstddef>
#include <cstdint>

struct FEObject;
struct FEScreen;

enum {
    FEHELP_TWEENS = 32,
    FEHELP_TIMERS = 32,
    FEHELP_PANEL_ITEMS = 127,
    FEHELP_BOXES = 15,
    FEHELP_SIDES = 4,
    FEHELP_TICKER_CHARS = 512,
    FEHELP_TICKER_BLANKS = 28,
    FEHELP_MEASURE_LINES = 128,
    FEHELP_NAME_CHARS = 64,
};

// Tween kinds.
enum { FEHELP_TWEEN_FREE, FEHELP_TWEEN_LINEAR, FEHELP_TWEEN_EASEOUT, FEHELP_TWEEN_EASEIN };

struct FETween {
    int32_t kind;
    float from, to;
    float duration; // three units a tick
    float elapsed;
    float *target;
    int32_t noWrite;
    FEObject *object; // for reference (and for cancelling when it is freed)
};

typedef void (*FEHELP_TimerProc)(void *data, int value);

struct FETimer {
    int32_t active;
    int32_t fireTick; // on FE_getTicks
    void *data;
    FEHELP_TimerProc callback;
    int32_t value;
};

// Tweens. A slot below 0 takes the first free one; returns the slot, or -1
// when all are busy (logged once until a slot frees).
int FEHELP_startTween(int slot, int kind, float from, float to, int ticks, float *target, int noWrite,
                      FEObject *object);
void FEHELP_updateTweens();
void FEHELP_clearTweens();
const FETween *FEHELP_getTween(int slot);

// Timers. Returns the slot, or -1 when all are busy (logged once).
int FEHELP_addTimer(int fireTick, void *data, FEHELP_TimerProc callback, int value);
void FEHELP_updateTimers();
void FEHELP_clearTimers();
void FEHELP_cancelTimers(void *data);
const FETimer *FEHELP_getTimer(int slot);
// Ready-made callbacks: the data is an object to hide or show.
void FEHELP_hideCallback(void *object, int value);
void FEHELP_showCallback(void *object, int value);
// Clears tweens and timers (a new screen is reached).
void FEHELP_resetAnimations();
// The screen's objects are about to be freed: tweens on them or writing
// into them, and timers holding them, are cancelled; the panel, the box
// rows and the ticker forget them.
void FEHELP_forgetScreen(const FEScreen *screen);

// Scrolling panel.
void FEHELP_panelBegin(FEScreen *screen, float x, float y, float width, float height, uint32_t sliderId,
                       uint32_t defaultFocusId);
// Places the object as the next item; null when it is absent or the panel
// is full (logged once).
FEObject *FEHELP_panelAdd(FEScreen *screen, uint32_t id, float xOffset, float gap, float height, int value);
void FEHELP_panelEnd(FEScreen *screen);
void FEHELP_panelScroll();
void FEHELP_panelOnScroll(FEScreen *screen, FEObject *object);
// The item's caller value, 0xFFFF when the object is not in the panel.
int FEHELP_panelItemIndex(const FEObject *object);
int FEHELP_panelStepDown();
int FEHELP_panelStepUp();
int FEHELP_panelRange();

// Box rows: sides 0-3 start at BX10, BX20, BX30, BX40.
void FEHELP_setBoxCount(FEScreen *screen, int count, int value);
void FEHELP_showBoxes(FEScreen *screen, int side, uint32_t listId, int leftwards, float startX, int reversed);
void FEHELP_resetBoxes(FEScreen *screen, int side);
void FEHELP_updateBoxes(FEScreen *screen, int side);

// The focus indicator HB04.
void FEHELP_showHelpBar(FEScreen *screen, FEObject *item);
void FEHELP_hideHelpBar(FEScreen *screen);

// List and slider helpers.
FEObject *FEHELP_setListCount(FEScreen *screen, uint32_t listId, int count, uint32_t a, uint32_t b, uint32_t c,
                              uint32_t focusId);
void FEHELP_syncListToScrollBar(FEScreen *screen, FEObject *slider, uint32_t listId);
void FEHELP_resetScrollPos(FEScreen *screen, uint32_t sliderId);
void FEHELP_setScrollRange(FEScreen *screen, uint32_t sliderId, int range);
void FEHELP_setSliderValue(FEScreen *screen, uint32_t sliderId, int value);

// Ids.
uint32_t FEHELP_makeId(char a, char b, char c, char d);
// The first two prefix characters and n's two digits; below 10 a third
// prefix character stands for the tens digit (TK, 1 -> TK01; SUA, 1 -> SUA1).
uint32_t FEHELP_makeNumberedId(const char *prefix, int n);

// Text.
const char16_t *FEHELP_fitText(FEObject *textObject, const char16_t *text);
void FEHELP_measureText(const char16_t *text, int font, int flags, float wrapWidth, float *width, float *height);
int FEHELP_countFormatArgs(const char16_t *text);

// Sorting (not stable).
void FEHELP_sort(void *records, int count, int width, int (*compare)(const void *, const void *));

// Lookups.
const char16_t *FEHELP_groupName(int groupId);
const char16_t *FEHELP_teamName(int teamId);
int FEHELP_groupHasTeam(int teamId, int groupId);
int FEHELP_modeGroupId(int mode);
int FEHELP_modeRewardIndex(int mode);

// Title.
void FEHELP_setTitleText(const char16_t *text);
const char16_t *FEHELP_getTitleText();
void FEHELP_freeTitleText();
void FEHELP_setModeTitle(int mode);
void FEHELP_showScreenTitle(FEScreen *screen);

// Ticker.
void FEHELP_startTicker(FEScreen *screen, uint32_t objectId, const char16_t *text);
void FEHELP_stopTicker();
void FEHELP_updateTicker();
FEObject *FEHELP_tickerObject();
float FEHELP_tickerPeriod();
void FEHELP_showNextFixture(FEScreen *screen, uint32_t objectId);
void FEHELP_competitionStatus(FEScreen *screen, uint32_t objectId);
// A competition sentence: a language text (never a format of its own)
// with one or two text arguments through the checked formatter (%s, %d and
// %% in order, anything else printed as it stands); in Hebrew a text with
// two or more places takes the two arguments the other way round.
int FEHELP_formatSentence(char16_t *out, size_t capacity, const char16_t *tmpl, const char16_t *a,
                          const char16_t *b);
// The next-fixture line of a language: month name, month 0-11, day,
// two-digit year, the teams and the word between them.
int FEHELP_formatFixture(char16_t *out, size_t capacity, int language, const char16_t *monthName, int month,
                         int day, int year, const char16_t *home, const char16_t *versus, const char16_t *away);
// The line and the sentence the two above start the ticker with (null:
// an empty ticker).
const char16_t *FEHELP_nextFixtureText();
const char16_t *FEHELP_competitionStatusText();
