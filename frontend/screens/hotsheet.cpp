// The hot sheet: the user team's injured players and players in form in a
// scrolling box over the competition hub.
#include "frontend/screens/hotsheet.h"

#include "cmn/mem.h"
#include "cmn/wstr.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"

#include <algorithm>
#include <cstring>

namespace {

// Collects the injured and the scoring players of the cup's first user team in one allocated
// block, then lays that block out in a message box. Building drops the old block first; opening
// builds one if there is none and hands the message box its fill and poll functions before the box
// opens. The fill function places the rows from top to bottom and remembers the screen, which the
// poll function uses to follow the scroll bar. Block and screen are shared state, and freeing
// clears both.
enum {
    TXT_NO_INJURED = 7092,
    TXT_NOBODY_IN_FORM = 7093,
    TXT_DAYS = 8513,
    TXT_WEEKS = 8514,
    TXT_MARKS = 8515, // .. 8517: marks 1-3
    TXT_HEADING = 8518,
    TXT_INJURY = 8614,
    TXT_SERIOUS = 8613,
    BOX_KIND = 18,
    SERIOUS_KIND = 9, // injury kinds from here on are serious
    BAR_UNIT = 20,    // the form bar's width for each mark
    BAR_GAP = 6,
    FORM_COLOUR = 0xFF00A0FF,
    PANEL_X = 121,
    PANEL_Y = 93,
    PANEL_W = 407,
    PANEL_H = 303,
};

// Text ids picked by the low two bits of the injury kind, so their order matters.
const int injuryNames[4] = {7310, 7309, 7307, 7308};

// Null until a build succeeds; a build that fails leaves it null, because the old block is already
// gone.
HotSheetData *data;
// Set when the box is laid out; scrolling of a different screen is ignored.
FEScreen *boxScreen;

uint32_t id(const char *text) { return FEUTIL_strToId(text); }

void setText(FEObject *o, const char16_t *text)
{
    if (o)
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)(text ? text : u""), 0);
}

// The target must hold HOTSHEET_TEXT units; a null text becomes an empty one.
void copy(char16_t *out, const char16_t *text) { WSTR_strcpy(out, HOTSHEET_TEXT, text ? text : u""); }

// A number put into a text of the languages ("%s days").
void numberText(char16_t *out, size_t capacity, int textId, int value)
{
    // Twelve units hold the longest 32-bit number: a sign, ten digits and the terminator.
    char16_t n[12];
    WSTR_sprintf(n, 12, u"%d", value);
    FEHELP_formatSentence(out, capacity, TEXT_get(textId), n, nullptr);
}

// One goal gives mark 1, two or three give 2, four or more give 3. Zero would also give 1, but the
// build asks only for players with goals.
int markOf(int goals) { return goals >= 4 ? 3 : goals >= 2 ? 2 : 1; }

// Places one object of the panel; its text first.
FEObject *add(FEScreen *s, uint32_t objectId, float x, float gap, float height, const char16_t *text)
{
    FEObject *o = FEHELP_panelAdd(s, objectId, x, gap, height, 0);
    // A null text leaves the object's own text alone, as for the headings and lines.
    if (o && text)
        setText(o, text);
    return o;
}

// The box keeps following its scroll bar while it is up.
int follow()
{
    // A poll function gets no screen passed in, so it uses the one stored by the fill function.
    FESCR_hotsheet_onScroll(boxScreen);
    return MSGBOX_WAIT;
}

} // namespace

const HotSheetData *FESCR_hotsheet_getData() { return data; }

void FESCR_hotsheet_build(ZDTM_CUP *cup)
{
    // Freeing first means that each early return below leaves no sheet instead of an outdated one.
    FESCR_hotsheet_free();
    if (!cup || !cup->request.userTeamCount)
        return;
    const uint16_t team = cup->request.userTeams[0];
    TeamInfo info{};
    if (!DB_getTeam(&info, team, 0))
        return;
    data = static_cast<HotSheetData *>(MEM_alloc("hot sheet", (int)sizeof(HotSheetData), 0));
    if (!data)
        return;
    // Both counts start at 0 and serve as the write positions in the loop below.
    std::memset(data, 0, sizeof *data);
    FEHELP_formatSentence(data->heading, HOTSHEET_HEADING, TEXT_get(TXT_HEADING), info.name, nullptr);

    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
    for (int i = 0; i < n; i++) {
        if (!listed[i].player)
            continue;
        // Zeroed anew for each player, so a lookup that fills nothing cannot carry over the
        // previous player's values.
        PlayerInfo player{};
        DB_getPlayer(&player, listed[i].player);
        PlayerStatsInfo st{};
        DB_getPlayerStats(&st, team, listed[i].player);
        const int days = STATS_injuryDays(st.condition);
        // A player can enter both tables, since the two tests are independent. The count check
        // keeps the writes inside the 32 rows.
        if (days > 0 && data->injuredCount < HOTSHEET_MAX_ROWS) {
            HotSheetInjured &r = data->injured[data->injuredCount++];
            copy(r.name, player.fullName);
            r.days = (uint16_t)days;
            // Rounds up to whole weeks: 7 days give 13 / 7 = 1, 8 days give 14 / 7 = 2.
            r.weeks = (uint16_t)((days + 6) / 7);
            // The low five bits hold the kind. Kind 10 takes name 10 & 3 = 2, text 7307, and
            // counts as serious because it is not below 9.
            const int kind = (int)(st.condition & 31);
            copy(r.injury, TEXT_get(injuryNames[kind & 3]));
            copy(r.severity, TEXT_get(kind >= (int)SERIOUS_KIND ? TXT_SERIOUS : TXT_INJURY));
        }
        if (st.goals > 0 && data->inFormCount < HOTSHEET_MAX_ROWS) {
            HotSheetInForm &r = data->inForm[data->inFormCount++];
            copy(r.name, player.fullName);
            r.goals = st.goals;
            r.colour = FORM_COLOUR;
            r.mark = (uint16_t)markOf(st.goals);
            // Puts the mark's name just past the bar: mark 2 has a bar 40 wide and an indent of
            // 46.
            r.indent = (uint16_t)(r.mark * BAR_UNIT + BAR_GAP);
            // Six units are enough, as a 16-bit count has at most five digits.
            WSTR_sprintf(r.goalsText, 6, u"%d", (int)st.goals);
            copy(r.markText, TEXT_get(TXT_MARKS + r.mark - 1));
            copy(r.team, info.shortName);
        }
    }
    // The best scorers first.
    std::stable_sort(data->inForm, data->inForm + data->inFormCount,
                     [](const HotSheetInForm &a, const HotSheetInForm &b) { return a.goals > b.goals; });
}

void FESCR_hotsheet_open(FEScreen *screen)
{
    // A hub reached without a match played since (a loaded game) builds
    // the sheet from the statistics as they stand.
    if (!data)
        FESCR_hotsheet_build(FETM_getContext());
    if (!data)
        return;
    data->kept[0] = data->injuredCount;
    data->kept[1] = data->inFormCount;
    // Both functions are handed over before the box is opened, so they are in place for its first
    // layout.
    MSGBOX_setFill(FESCR_hotsheet_fill);
    MSGBOX_setPoll(follow);
    MSGBOX_openText(screen, u"", BOX_KIND, 0, HOTSHEET_BOX_ID, "hotsheet", 0);
}

void FESCR_hotsheet_fill(FEScreen *s)
{
    // Stored before the check, so a null screen also stops the following of the scroll bar.
    boxScreen = s;
    if (!s || !data)
        return;
    setText(FEOBJ_find(s, id("HOTS")), data->heading);
    // Starts the panel layout; the objects added next belong to it until FEHELP_panelEnd.
    FEHELP_panelBegin(s, PANEL_X, PANEL_Y, PANEL_W, PANEL_H, id("SBR1"), id("BTN1"));
    add(s, id("TXT1"), 4, 0, 17, nullptr);
    add(s, id("LIN1"), 4, 0, 4, nullptr);
    const int injured = std::min((int)data->injuredCount, (int)HOTSHEET_ROWS);
    // Objects are numbered from 1: row 3 uses PLI3 for the name and IR31 to IR34 for its details.
    for (int k = 1; k <= HOTSHEET_ROWS; k++) {
        if (k > injured) {
            // With nobody injured the first name line carries the message; the other unused names
            // are hidden.
            if (k == 1)
                add(s, FEHELP_makeNumberedId("PLI", 1), 4, 2, 16, TEXT_get(TXT_NO_INJURED));
            else if (FEObject *o = FEOBJ_find(s, FEHELP_makeNumberedId("PLI", k)))
                FEOBJ_hide(o);
            // The details are hidden for row 1 too, since the message needs only the name line.
            for (int j = 1; j <= 4; j++)
                if (FEObject *o = FEOBJ_find(s, FEHELP_makeNumberedId("IR", 10 * k + j)))
                    FEOBJ_hide(o);
            continue;
        }
        const HotSheetInjured &r = data->injured[k - 1];
        char16_t days[HOTSHEET_TEXT], weeks[HOTSHEET_TEXT];
        numberText(days, HOTSHEET_TEXT, TXT_DAYS, r.days);
        numberText(weeks, HOTSHEET_TEXT, TXT_WEEKS, r.weeks);
        add(s, FEHELP_makeNumberedId("PLI", k), 4, 2, 16, r.name);
        // Days, weeks and injury sit side by side at 14, 94 and 174; only the last of the three is
        // passed a height.
        add(s, FEHELP_makeNumberedId("IR", 10 * k + 1), 14, 0, 0, days);
        add(s, FEHELP_makeNumberedId("IR", 10 * k + 2), 94, 0, 0, weeks);
        add(s, FEHELP_makeNumberedId("IR", 10 * k + 3), 174, 0, 16, r.injury);
        add(s, FEHELP_makeNumberedId("IR", 10 * k + 4), 14, 0, 24, r.severity);
    }
    add(s, id("TXT2"), 4, 8, 17, nullptr);
    add(s, id("LIN2"), 4, 0, 4, nullptr);
    const int inForm = std::min((int)data->inFormCount, (int)HOTSHEET_ROWS);
    for (int k = 1; k <= HOTSHEET_ROWS; k++) {
        // Handled like the injured table, with five detail objects a row instead of four.
        if (k > inForm) {
            if (k == 1)
                add(s, FEHELP_makeNumberedId("PLF", 1), 4, 2, 16, TEXT_get(TXT_NOBODY_IN_FORM));
            else if (FEObject *o = FEOBJ_find(s, FEHELP_makeNumberedId("PLF", k)))
                FEOBJ_hide(o);
            for (int j = 1; j <= 5; j++)
                if (FEObject *o = FEOBJ_find(s, FEHELP_makeNumberedId("FR", 10 * k + j)))
                    FEOBJ_hide(o);
            continue;
        }
        const HotSheetInForm &r = data->inForm[k - 1];
        add(s, FEHELP_makeNumberedId("PLF", k), 4, 2, 0, r.name);
        add(s, FEHELP_makeNumberedId("FR", 10 * k + 1), 197, 0, 16, r.goalsText);
        if (FEObject *bar = add(s, FEHELP_makeNumberedId("FR", 10 * k + 2), 198, 0, 0, nullptr)) {
            FEOBJ_send(bar, FERECT_MSG_SETCOLOUR, 0, (intptr_t)r.colour);
            // Each mark adds 20 to the width, so mark 3 gives a bar of 60.
            bar->width = (float)(r.mark * BAR_UNIT);
        }
        // Mark 1 has an indent of 26, which puts its name at 198 + 26 = 224, clear of the bar's
        // end at 218.
        if (FEObject *mark = add(s, FEHELP_makeNumberedId("FR", 10 * k + 3), 198.0f + r.indent, 0, 15, r.markText))
            FEOBJ_send(mark, FETEXT_MSG_SETCOLOUR, 0, r.mark);
        add(s, FEHELP_makeNumberedId("FR", 10 * k + 4), 14, 0, 16, r.team);
        // An empty text, unlike a null one, is sent to the object and so clears what it showed.
        add(s, FEHELP_makeNumberedId("FR", 10 * k + 5), 14, 0, 24, u"");
    }
    FEHELP_panelEnd(s);
    // Scrolls once after the layout, so the new objects match the bar's position.
    FESCR_hotsheet_rescroll(s);
}

void FESCR_hotsheet_rescroll(FEScreen *) { FEHELP_panelScroll(); }

void FESCR_hotsheet_onScroll(FEScreen *s)
{
    if (s && s == boxScreen)
        FEHELP_panelOnScroll(s, FEOBJ_find(s, id("SBR1")));
}

void FESCR_hotsheet_setKind(int32_t *boxRecord)
{
    if (boxRecord)
        boxRecord[0] = 10;
}

void FESCR_hotsheet_free()
{
    // The screen is cleared along with the data, so a poll that still comes finds nothing to
    // scroll.
    if (data)
        MEM_free(data);
    data = nullptr;
    boxScreen = nullptr;
}
