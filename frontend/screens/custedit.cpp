// The customisation's editing core: tables, formulas, the money display,
// names, shirt numbers, kits and the preview description (this file), and
// the editor pages' lists, loaders and choices.
#include "frontend/screens/custedit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "data/db.h"
#include "data/feio.h"
#include "data/text.h"
#include "data/kit.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fe.h"
#include "frontend/screens/scrnames.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fewidgets.h"

namespace {

// One shared record for the whole editor: the page loaders fill it from the database, the choice
// handlers change it and store it, and the preview is built from it. The functions below rely on
// what an earlier call left here.
CustomEditState g_state;
CustomSelection freshSelection()
{
    CustomSelection s;
    std::memset(&s, 0, sizeof s);
    // 0xFFFF is the mark for "none selected"; 0 would not do, since the rest of the record is
    // zeroed and 0 would read as an ordinary id.
    s.teamId = s.groupId = s.playerId = 0xFFFF;
    return s;
}
CustomSelection g_selection = freshSelection();

// Indexed by position code. Several codes share a text (7614 stands at 29 and at 33 to 35, 6054 at
// 30 and 32), so a text id cannot be turned back into a code.
const int16_t kPositionText[CUST_POSITIONS] = {
    5845, 5548, 6047, 5855, 5856, 5864, 5847, 5846, 6048, 7602, 7603, 7604,
    7605, 7606, 7607, 5863, 5858, 5869, 5849, 5854, 7608, 7609, 7610, 7611,
    7612, 7613, 5859, 5868, 5853, 7614, 6054, 7615, 6054, 7614, 7614, 7614};

// Row i gives the skill index that skill list i edits. The first five lists mean the same skill
// for both kinds of player; the last three differ, which is why the goalkeeper flag must be right
// before a list is read or shown.
const uint8_t kOutfieldSkills[CUST_SKILL_LISTS] = {5, 1, 0, 2, 8, 3, 7, 4};
const uint8_t kKeeperSkills[CUST_SKILL_LISTS] = {5, 1, 0, 2, 8, 9, 10, 11};

const int16_t kNationGroups[CUST_NATION_GROUPS] = {84, 86, 89, 90, 200};

// The top byte is 0xFF in each entry, so the 0 that the lookup returns for a bad index cannot be
// mistaken for a listed colour. Index 19 is white and 22 is black, which the default kits below
// rely on.
const uint32_t kKitColours[CUST_KIT_COLOURS] = {
    0xFFE65986, 0xFFB8212E, 0xFF83062E, 0xFFE4B059, 0xFFE66728, 0xFFD95E05, 0xFFECEC40, 0xFFEDD425,
    0xFFDF9F0C, 0xFF6CC473, 0xFF2FA418, 0xFF156F31, 0xFF79AED5, 0xFF3D71C2, 0xFF293C9A, 0xFF25246E,
    0xFF9A49C6, 0xFF7D248A, 0xFF4F1D7B, 0xFFFFFFFF, 0xFFC6C6C6, 0xFF3F5050, 0xFF000000};
const uint32_t kHairColours[CUST_HAIR_COLOURS] = {0xFFCBB87B, 0xFF63462E, 0xFFB75F3F,
                                                  0xFF000000, 0xFF975E2E, 0xFF9B8B4F};
const uint32_t kSkinColours[CUST_SKIN_TONES] = {0xFFD09C83, 0xFFB9886B, 0xFF9E7156, 0xFF7E523E};

// Both lookups walk this table until they meet a team of -1, so the included list has to end with
// such an entry.
const CustNationPair kNations[] = {
#include "nations.inc"
};

// Weights of the eight skill lists by position group, then the values'
// curves a, b, c.
const double kWeights[4][CUST_SKILL_LISTS] = {
    {2.5, 0.25, 0.25, 0.25, 0.25, 3.5, 3, 2},
    {1, 2, 0.5, 1, 1, 2.5, 1, 3},
    {2, 2, 0.5, 3, 1, 0.5, 2, 1},
    {1, 3, 3, 0.5, 1, 1.5, 1.5, 0.5},
};
// Each row is used as a * r * r - b * r + c, in millions. The middle term is subtracted, so a
// positive b lowers the value.
const double kCurve[4][3] = {
    {0.000994, 0.000618, -0.000349},
    {0.00296, 0.11, 0.136},
    {0.00604, 0.361, 1.09},
    {0.00641, 0.359, 1.91},
};

// The money formats by language ("%s": the grouped digits); language 8
// takes its format from the language file.
const char *const kMoneyFormats[] = {"\xA3 %s", "$ %s",    "%s F",    "%s DM",   "%s MI",
                                     "%s Pts",  "SEK %s",  "f %s",    nullptr,   "%s Dr",
                                     "%s NIS",  "\xA5 %s", "W %s"};

// A null string counts as empty, so the name functions can take null for a name without a test of
// their own.
int len16(const char16_t *s)
{
    int n = 0;
    while (s && s[n])
        n++;
    return n;
}

// Puts format into text (n characters with the end mark), the digits in
// place of the first "%s"; a format without one gets the digits after a
// blank.
void fillFormat(const char16_t *format, const char16_t *digits, char16_t *text, int n)
{
    // The caller must give n of at least 1, because the end mark is written even when nothing
    // fits.
    int o = 0;
    bool placed = false;
    auto put = [&](char16_t c) {
        // Characters beyond the buffer are dropped one by one, leaving the last place for the end
        // mark at text[o].
        if (o < n - 1)
            text[o++] = c;
    };
    for (int i = 0; format[i]; i++) {
        // Only the first "%s" is replaced; a later one is copied as plain characters. Reading
        // format[i + 1] is within bounds because format[i] is not the end mark here.
        if (!placed && format[i] == u'%' && format[i + 1] == u's') {
            for (int k = 0; digits[k]; k++)
                put(digits[k]);
            placed = true;
            i++;
        } else {
            put(format[i]);
        }
    }
    if (!placed) {
        put(u' ');
        for (int k = 0; digits[k]; k++)
            put(digits[k]);
    }
    text[o] = 0;
}

} // namespace

// Hands out the live record, not a copy: what a page writes through the pointer is seen at once by
// the functions here.
CustomEditState *CUSTEDIT_state() { return &g_state; }
CustomSelection *CUSTEDIT_selection() { return &g_selection; }

const uint16_t CUSTEDIT_builtinGroups[CUST_BUILTIN_GROUPS] = {80, 4,  7,  10, 13,  16, 19,  28,  31, 83, 39,
                                                               41, 50, 53, 56, 189, 86, 90, 200, 84, 204, 76};

void CUSTEDIT_resetSelection() { g_selection = freshSelection(); }

void CUSTEDIT_snapshotSections()
{
    // The flags are the ten single bits from 1 to 512, each listed once, so a section added to the
    // database needs its own flag here.
    static const int kSections[] = {8, 16, 32, 64, 4, 128, 1, 2, 512, 256};
    for (int flag : kSections)
        FEIO_snapshotDbSection(flag);
    FEIO_captureCustomCups();
}

// Drops the team and its new-team mark but keeps the chosen group and player;
// CUSTEDIT_resetSelection clears the lot.
void CUSTEDIT_clearTeamSelection()
{
    g_selection.teamId = 0xFFFF;
    g_selection.newTeam = 0;
}

// ---------------------------------------------------------------- tables

int CUSTEDIT_positionTextId(int code)
{
    // A code outside the table is shown as code 0 instead of reading past the end.
    if (code < 0 || code >= CUST_POSITIONS)
        code = 0;
    return kPositionText[code];
}

int FESCR_tm_positionText(int code) { return CUSTEDIT_positionTextId(code); }

// Picks the row of the weight and value tables: code 0 is group 0, 9 to 25 is group 2, 26 to 31 is
// group 3. The remaining codes, 1 to 8 and also 32 and up, fall to group 1. Group 0 is what the
// callers treat as the goalkeeper.
int CUSTEDIT_positionGroup(int code)
{
    if (code == 0)
        return 0;
    if (code >= 9 && code <= 25)
        return 2;
    if (code >= 26 && code <= 31)
        return 3;
    return 1;
}

int CUSTEDIT_skillOfList(int list, int goalkeeper)
{
    // The 0 returned for a bad list is also a real skill index (list 2 edits it), so a caller
    // cannot tell the two apart and should pass a list in range.
    if (list < 0 || list >= CUST_SKILL_LISTS)
        return 0;
    return goalkeeper ? kKeeperSkills[list] : kOutfieldSkills[list];
}

int CUSTEDIT_nationGroup(int n) { return n >= 0 && n < CUST_NATION_GROUPS ? kNationGroups[n] : 0; }

uint32_t CUSTEDIT_kitColour(int index)
{
    // A bad index gives 0, whose top byte is clear, unlike the table's colours.
    return index >= 0 && index < CUST_KIT_COLOURS ? kKitColours[index] : 0;
}
uint32_t CUSTEDIT_hairColour(int value)
{
    return value >= 0 && value < CUST_HAIR_COLOURS ? kHairColours[value] : 0;
}
uint32_t CUSTEDIT_skinColour(int value)
{
    return value >= 0 && value < CUST_SKIN_TONES ? kSkinColours[value] : 0;
}

const CustNationPair *CUSTEDIT_nationTable() { return kNations; }

int CUSTEDIT_nationCodeOfTeam(int team)
{
    // The end entry is never compared, so asking for team -1 finds no match here.
    for (const CustNationPair *p = kNations; p->team != -1; p++)
        if (p->team == team)
            return p->code;
    // The nations the database builder makes for the qualifying zones are
    // in no source the table is built from: their team record knows.
    TeamInfo info;
    // The heap test comes first so that the database is not asked before it is ready. Failing this
    // too, the answer is the first pair's code, never an error value.
    if (team >= 0 && DB_heapReady() && DB_getTeam(&info, team, 0))
        return info.nation;
    return kNations[0].code;
}

// Returns the first match when several teams share a code, and the first pair's team when none has
// it, so an unknown code looks like the first nation.
int CUSTEDIT_nationTeamOfCode(int code)
{
    for (const CustNationPair *p = kNations; p->team != -1; p++)
        if (p->code == code)
            return p->team;
    return kNations[0].team;
}

// ---------------------------------------------------------------- formulas

int CUSTEDIT_ratingOfRows(const int rows[CUST_SKILL_LISTS], int group)
{
    if (group < 0 || group > 3)
        return 0;
    // Rows start at 0, so 1 is added to let the lowest level count. The weights of each group add
    // up to 12: all rows at 0 give 12 + 13 = 25, all at 3 give 48 + 13 = 61, all at 6 give 84 + 13
    // = 97. Changing a weight shifts this range and with it the values.
    double sum = 0;
    for (int i = 0; i < CUST_SKILL_LISTS; i++)
        sum += kWeights[group][i] * (rows[i] + 1);
    const float rating = (float)(sum + 13);
    // Rounds to the nearest whole number; under the usual rounding mode a half goes to the even
    // neighbour, so 61.5 becomes 62 and 62.5 also becomes 62.
    return (int)std::nearbyint(rating);
}

int CUSTEDIT_valueFromRating(int rating, int group)
{
    if (group < 0 || group > 3)
        return CUST_MIN_VALUE;
    const double r = rating;
    // For rating 61 in group 1: 0.00296 * 3721 - 0.11 * 61 + 0.136 = 4.44016 millions, which ends
    // as 4,440,000 after the cut to thousands. Weak players can fall below zero: rating 25 in the
    // same group gives about -764,000.
    const float value = (float)(1000000.0 * (kCurve[group][0] * r * r - kCurve[group][1] * r + kCurve[group][2]));
    // The test is written as a negated >= so that a result that is not a number would take the
    // minimum too.
    if (!(value >= (float)CUST_MIN_VALUE))
        return CUST_MIN_VALUE;
    const double whole = std::nearbyint((double)value);
    // The biggest rating gives well under two thousand millions.
    if (whole > 2000000000.0)
        return 2000000000;
    const int v = (int)whole;
    // Integer division drops the part below a thousand, so that no money is lost when the value is
    // later kept in thousands: 4,440,160 becomes 4,440,000.
    return v / 1000 * 1000;
}

int CUSTEDIT_ratingOfPlayer(const PlayerInfo *player)
{
    if (!player)
        return 0;
    // The group decides both the weights and the skill table, so the same skill numbers rate
    // differently once the position code changes.
    const int group = CUSTEDIT_positionGroup(player->attrF);
    int rows[CUST_SKILL_LISTS];
    for (int i = 0; i < CUST_SKILL_LISTS; i++)
        rows[i] = player->skills[CUSTEDIT_skillOfList(i, group == 0)];
    return CUSTEDIT_ratingOfRows(rows, group);
}

// Works the value out afresh from the skills and the position; the record's own value field is not
// read. The result is in whole units, while that field holds thousands.
int CUSTEDIT_storedValue(const PlayerInfo *player)
{
    if (!player)
        return CUST_MIN_VALUE;
    return CUSTEDIT_valueFromRating(CUSTEDIT_ratingOfPlayer(player), CUSTEDIT_positionGroup(player->attrF));
}

int FESCR_tm_playerRating(uint32_t playerId)
{
    PlayerInfo p;
    // A player that cannot be read rates 0, below the 25 that the lowest skills give, so
    // CUSTEDIT_sortByRating puts him at the end.
    if (!DB_getPlayer(&p, playerId))
        return 0;
    return CUSTEDIT_ratingOfPlayer(&p);
}

// ---------------------------------------------------------------- money

void CUSTEDIT_moneyText(int32_t thousands, int language, char16_t *text, int n)
{
    if (!text || n <= 0)
        return;
    char digits[24];
    // Three zeros are appended as text instead of multiplying, because thousands * 1000 could
    // overflow 32 bits.
    std::snprintf(digits, sizeof digits, "%d000", thousands);
    const int count = (int)std::strlen(digits);
    char16_t grouped[32];
    int o = 0;
    const char16_t separator = language == 2 || language == 7 ? u'.' : u',';
    for (int i = 0; i < count; i++) {
        // A separator goes before a digit when a multiple of three characters is left: 1234
        // becomes "1234000" and then "1,234,000". The test for a minus sign prevents "-,123,000"
        // for -123. A 32-bit number with its three zeros takes 4 to 14 characters, so the length
        // bounds hold for any input.
        if (count >= 4 && count <= 14 && i > 0 && (count - i) % 3 == 0 && digits[i - 1] != '-')
            grouped[o++] = separator;
        grouped[o++] = (unsigned char)digits[i];
    }
    grouped[o] = 0;

    char16_t format[64];
    // Language 8 has a null entry in the table and must be caught here before the lookup below
    // would read through it.
    if (language == 8) {
        DB_copyName(format, TEXT_get(CUST_TEXT_BRAZIL_MONEY), 64);
        format[63] = 0;
    } else {
        // A language outside the table shows the grouped digits alone.
        const char *f = language >= 0 && language < (int)(sizeof kMoneyFormats / sizeof *kMoneyFormats)
                            ? kMoneyFormats[language]
                            : "%s";
        int i = 0;
        for (; f[i] && i < 63; i++)
            format[i] = (unsigned char)f[i]; // the pound and yen signs widen to their code points
        format[i] = 0;
    }
    fillFormat(format, grouped, text, n);
}

int CUSTEDIT_formatMoney(uint32_t amount, int language, char16_t *text, int n)
{
    // The amount is cut to thousands before the currency conversion, so the result is exact to a
    // thousand at best. The cut also brings any unsigned amount within the signed range.
    const int32_t thousands = TEXT_convertMoney((int32_t)(amount / 1000), language);
    CUSTEDIT_moneyText(thousands, language, text, n);
    return thousands;
}

// The converted thousands are returned even when the screen or the object is missing, so a caller
// may use it for the number alone.
int FESCR_showMoney(FEScreen *screen, uint32_t amount, uint32_t objectId)
{
    char16_t text[64];
    const int thousands = CUSTEDIT_formatMoney(amount, FETEXT_language(), text, 64);
    if (FEObject *o = screen ? FEOBJ_find(screen, objectId) : nullptr)
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
    return thousands;
}

// ---------------------------------------------------------------- names

int CUSTEDIT_joinName(const char16_t *first, const char16_t *last, char16_t *full, int n)
{
    if (!full || n <= 0)
        return 0;
    int o = 0;
    const int fl = std::min(len16(first), (int)CUST_NAME_FIELD);
    for (int i = 0; i < fl && o < n - 1; i++)
        full[o++] = first[i];
    // The blank is written even when the first name is empty, so "CD" alone becomes " CD" with
    // length 0. CUSTEDIT_splitName expects this form.
    if (o < n - 1)
        full[o++] = u' ';
    for (int i = 0; last && last[i] && i < CUST_NAME_FIELD && o < n - 1; i++)
        full[o++] = last[i];
    full[o] = 0;
    return fl;
}

void CUSTEDIT_splitName(const char16_t *full, int firstLength, char16_t *first, char16_t *last, int n)
{
    // The stored length is not relied on: it is clamped to the text, so a length past the end puts
    // the whole name into first and leaves last empty. Both targets need room for n characters.
    const int len = len16(full);
    const int fl = std::clamp(firstLength, 0, len);
    int o = 0;
    for (int i = 0; i < fl && o < n - 1; i++)
        first[o++] = full[i];
    first[o] = 0;
    int from = fl;
    if (from < len && full[from] == u' ')
        from++; // the blank after the first name, or the lead blank of a name without one
    o = 0;
    for (int i = from; i < len && o < n - 1; i++)
        last[o++] = full[i];
    last[o] = 0;
}

// ---------------------------------------------------------------- shirt numbers

int CUSTEDIT_findShirtNumber(int start, int step, const uint8_t *numbers, int count, int self)
{
    const int dir = step < 0 ? -1 : 1;
    // The remainder of a negative number is negative in C++, so the size is added and the
    // remainder taken again; -1 becomes the highest number.
    int n = ((start % CUST_SHIRT_NUMBERS) + CUST_SHIRT_NUMBERS) % CUST_SHIRT_NUMBERS;
    for (int tries = 0; tries < CUST_SHIRT_NUMBERS; tries++) {
        // 0 counts as taken from the outset, so the search steps over it and never hands it out as
        // free.
        bool taken = n == 0;
        for (int i = 0; !taken && numbers && i < count; i++)
            taken = i != self && numbers[i] == n;
        if (!taken)
            return n;
        // Adding the size keeps the step down from 0 from going negative.
        n = (n + dir + CUST_SHIRT_NUMBERS) % CUST_SHIRT_NUMBERS;
    }
    return start; // every number taken: not in a squad of at most 32
}

// ---------------------------------------------------------------- kits

void CUSTEDIT_unpackKits(const uint8_t *attr, KitEdit *kit)
{
    for (int k = 0; k < 2; k++) {
        // Each kit takes 12 bytes from offset 20: shirt, shorts and socks with four bytes each, a
        // style followed by three colours. The socks of the second kit are thus at 20 + 12 + 8 =
        // 40, with their colours at 41 to 43.
        const uint8_t *b = attr + 20 + 12 * k;
        for (int p = 0; p < 3; p++) {
            const int style = b[4 * p];
            // The sock style is stored one higher than the editor counts it. A stored 0 and a
            // stored 1 both become 0 here.
            kit->style[k][p] = p == 2 ? std::max(style - 1, 0) : style;
            for (int c = 0; c < 3; c++)
                kit->colour[k][p][c] = b[4 * p + 1 + c];
        }
    }
}

// The reverse of CUSTEDIT_unpackKits; the two must change together. The other attribute bytes are
// left as they are. Because of the sock offset, a stored sock style of 0 comes back as 1 after a
// round trip.
void CUSTEDIT_packKits(const KitEdit *kit, uint8_t *attr)
{
    for (int k = 0; k < 2; k++) {
        uint8_t *b = attr + 20 + 12 * k;
        for (int p = 0; p < 3; p++) {
            const int style = kit->style[k][p] + (p == 2 ? 1 : 0);
            // The clamp comes before the cast so that a value out of range stops at 0 or 255
            // instead of wrapping to some other style.
            b[4 * p] = (uint8_t)std::clamp(style, 0, 255);
            for (int c = 0; c < 3; c++)
                b[4 * p + 1 + c] = (uint8_t)std::clamp(kit->colour[k][p][c], 0, 255);
        }
    }
}

// ---------------------------------------------------------------- preview

void CUSTEDIT_previewWords(const PreviewDesc *d, uint32_t w[CUST_PREVIEW_WORDS])
{
    // Starts as zeros so that places nothing is written to are sent as 0. The fields below fill 38
    // bytes: four 32-bit numbers, then single bytes from offset 16 to 37. The order is fixed, so a
    // field inserted in the middle would move those after it.
    uint8_t bytes[CUST_PREVIEW_WORDS * 4] = {};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (uint8_t)(v >> (8 * i));
    };
    // The editor's "none" mark of 0xFFFF is turned into 0 for both the team and the player.
    put32(0, d->team == 0xFFFF ? 0 : d->team);
    put32(4, d->kit);
    put32(8, d->player == 0xFFFF ? 0 : d->player);
    put32(12, d->goalkeeper);
    int o = 16;
    bytes[o++] = d->shirtStyle;
    bytes[o++] = d->shortsStyle;
    bytes[o++] = d->socksStyle;
    for (int i = 0; i < 3; i++)
        bytes[o++] = d->shirtColours[i];
    for (int i = 0; i < 3; i++)
        bytes[o++] = d->shortsColours[i];
    // Socks carry two colours where shirt and shorts carry three; a third one here would shift the
    // skin tone and what follows it.
    for (int i = 0; i < 2; i++)
        bytes[o++] = d->socksColours[i];
    bytes[o++] = d->skinTone;
    // The face index needs two bytes, the low one first.
    bytes[o++] = (uint8_t)d->face;
    bytes[o++] = (uint8_t)(d->face >> 8);
    bytes[o++] = d->appearanceB;
    bytes[o++] = d->hairColour;
    bytes[o++] = d->appearanceA;
    bytes[o++] = d->shirtNumber;
    bytes[o++] = d->appearanceD;
    bytes[o++] = d->height;
    bytes[o++] = d->weight;
    bytes[o++] = d->appearanceC;
    // The reserved bytes stay zero.
    for (int i = 0; i < CUST_PREVIEW_WORDS; i++)
        w[i] = (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
               (uint32_t)bytes[4 * i + 3] << 24;
}

// ---------------------------------------------------------------- saves

int FESCR_ccteam_queueSaveJobs(FEScreen *owner)
{
    // Queued in exactly this order, pair by pair. The return value counts the jobs that were
    // accepted, so a full save gives 12 and a smaller number means some were turned away.
    static const int kJobs[][2] = {{12, 15}, {16, 17}, {11, 14}, {9, 10}, {13, 18}, {7, 19}};
    int queued = 0;
    for (const auto &pair : kJobs)
        for (int job : pair)
            queued += STORAGE_addJob(owner, job, nullptr, 1) ? 1 : 0;
    return queued;
}

// ================================================================ screens

namespace {

// Null means that defaultFaceQuery, which asks the preview object, is used;
// CUSTEDIT_setPreviewFaceQuery replaces it.
CUSTEDIT_FaceQuery g_faceQuery = nullptr;

// The place in this array is the list number that CUSTEDIT_skillOfList takes, so the order has to
// match the two skill tables.
const char *const kSkillListIds[CUST_SKILL_LISTS] = {"SEL1", "SEL2", "SEL3", "SEL4",
                                                     "SEL5", "SEL6", "SEL7", "SEL8"};

void addRow(FEObject *list, const char16_t *text) { FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)text, 0); }

// Returns null when the screen has no such list, which lets the fillers skip their loops with a
// single test.
FEObject *emptied(FEScreen *s, const char *id)
{
    FEObject *o = CUSTEDIT_find(s, id);
    if (o)
        FEOBJ_send(o, FELIST_MSG_EMPTY, 0, 0);
    return o;
}

void addNumber(FEObject *list, int n, const char16_t *unit = nullptr)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    char16_t row[64] = {};
    int o = 0;
    for (int i = 0; digits[i]; i++)
        row[o++] = (unsigned char)digits[i];
    // The blank between number and unit is left out when there is no unit, so plain numbers carry
    // no trailing blank.
    if (unit && unit[0])
        row[o++] = u' ';
    for (int i = 0; unit && unit[i] && o < 63; i++)
        row[o++] = unit[i];
    row[o] = 0;
    addRow(list, row);
}

int defaultFaceQuery(FEScreen *s, int faceId)
{
    // Without the preview object there is nobody to ask, and the answer is 0: loadPlayer then
    // treats the player as having no real face.
    FEObject *ply = CUSTEDIT_find(s, "PLY1");
    return ply ? (int)FEOBJ_send(ply, FEPLAYER_MSG_QUERYA, 0, faceId) : 0;
}

void storeFailed(FEScreen *s, int text) { MSGBOX_open(s, text, 0, 0, CUST_BOX_STORE); }

// The player's shirt number in his team's sheet (0 when not listed).
int sheetNumber(const TeamInfo &team, uint32_t player)
{
    // The eleven of the first set is searched before the rest, so its number wins if a player
    // should stand in both.
    for (const LineupEntry &e : team.sheet.sets[0].eleven)
        if (e.player == player)
            return e.shirt;
    for (const LineupEntry &e : team.sheet.rest)
        if (e.player == player)
            return e.shirt;
    return 0;
}

// Reads the edited player into the work and raw records and settles the
// real face.
int loadPlayer(FEScreen *s)
{
    CustomEditState &st = g_state;
    // Overwrites the player in the shared state with the stored one. Changes that were not stored
    // are lost when a page is shown again, which is why CUSTEDIT_applyPlayerChoice stores after
    // each choice.
    const uint32_t id = (uint32_t)st.playerId & 0xFFFF;
    if (!DB_getPlayer(&st.player, id))
        return 0;
    // Cleared first because the result of the raw read is not checked: if it fills nothing, attrE
    // stays 0 and the player is handled as one without a real face.
    std::memset(&st.raw, 0, sizeof st.raw);
    DB_getPlayerRaw(&st.raw, id);
    // There are four skin tones, so a higher stored value is cut to 3 before it is used as a list
    // row or colour index.
    st.player.skinTone = std::min<uint8_t>(st.player.skinTone, 3);
    const CUSTEDIT_FaceQuery query = g_faceQuery ? g_faceQuery : defaultFaceQuery;
    // The query is asked last, after the two cheap tests, and must agree as well. The face
    // controls are locked only when all three hold.
    if (st.raw.attrE != 0 && st.player.editState != 2 && query(s, st.raw.attrE)) {
        st.realFace = 1;
        st.faceLock = 1;
        st.realFaceId = st.raw.attrE;
        // The ordinary faces use rows 0 to CUST_FACE_ROWS - 1; the row after them stands for the
        // real face and is chosen when the player still wears it.
        st.faceChoice = st.player.attrE == st.raw.attrE ? (int)CUST_FACE_ROWS : (int)st.player.attrE;
        st.faceIndex = st.player.attrE;
    } else {
        st.realFace = 0;
        st.faceLock = 0;
        st.realFaceId = 0;
        st.faceChoice = st.player.attrD;
        st.faceIndex = st.player.attrD;
    }
    return 1;
}

// For fixed-size fields that may be filled to the last character and then have no end mark; the
// search stops after n.
int len16n(const char16_t *s, int n)
{
    int i = 0;
    while (i < n && s[i])
        i++;
    return i;
}

} // namespace

FEObject *CUSTEDIT_find(FEScreen *s, const char *id)
{
    // A null screen gives a null object, so the helpers below quietly do nothing on a screen or
    // page that lacks the control.
    return s ? FEOBJ_find(s, FEUTIL_strToId(id)) : nullptr;
}

int CUSTEDIT_getListSel(FEScreen *s, const char *id)
{
    FEObject *o = CUSTEDIT_find(s, id);
    // -1 tells a missing list from row 0. Callers either leave on a negative row or raise it to 0.
    return o ? (int)FEOBJ_send(o, FELIST_MSG_GETSEL, 0, 0) : -1;
}

void CUSTEDIT_setListSel(FEScreen *s, const char *id, int row)
{
    if (FEObject *o = CUSTEDIT_find(s, id))
        FEOBJ_send(o, FELIST_MSG_SHOW, 0, row);
}

int CUSTEDIT_isObject(const FEObject *o, const char *id) { return o && o->id == FEUTIL_strToId(id) ? 1 : 0; }

void CUSTEDIT_enableObject(FEScreen *s, const char *id, int on)
{
    if (FEObject *o = CUSTEDIT_find(s, id)) {
        FEOBJ_send(o, on ? FEMSG_ENABLE : FEMSG_DISABLE, 0, 0);
        // The navigation entry is switched along with the object, so that the cursor and the
        // object's own state do not drift apart.
        FE_setNavEnable(o->id, on ? 1 : 0);
    }
}

void CUSTEDIT_hideObject(FEScreen *s, const char *id)
{
    if (FEObject *o = CUSTEDIT_find(s, id))
        FEOBJ_hide(o);
}

void CUSTEDIT_showObject(FEScreen *s, const char *id)
{
    if (FEObject *o = CUSTEDIT_find(s, id))
        FEOBJ_show(o);
}

void CUSTEDIT_setText(FEScreen *s, const char *id, const char16_t *text)
{
    // Buttons take their caption through another message than text objects, so the object's type
    // selects which one is sent.
    if (FEObject *o = CUSTEDIT_find(s, id))
        FEOBJ_send(o, o->type == FEOBJ_TYPE_BUTTON ? (int)FEBUTTON_MSG_SETTEXT : (int)FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
}

void CUSTEDIT_setTextId(FEScreen *s, const char *id, int textId) { CUSTEDIT_setText(s, id, TEXT_get(textId)); }

void CUSTEDIT_playSound(FEScreen *s, int effect)
{
    // The sound is played through the screen's first object; a screen without objects stays
    // silent.
    if (s && s->first)
        FEOBJ_soundPlay(s->first, effect, 1);
}

// ---------------------------------------------------------------- list fillers

void CUSTEDIT_fillCountList(FEScreen *s, const char *id, int n) { CUSTEDIT_fillRangeList(s, id, n, 1); }
void CUSTEDIT_fillZeroCountList(FEScreen *s, const char *id, int n) { CUSTEDIT_fillRangeList(s, id, n, 0); }

// The numbers run from first upwards: n = 3 with first = 1 gives 1, 2, 3. With first = 1 a row is
// therefore one less than the number it shows, while first = 0 makes them equal.
void CUSTEDIT_fillRangeList(FEScreen *s, const char *id, int n, int first)
{
    if (FEObject *l = emptied(s, id))
        for (int i = 0; i < n; i++)
            addNumber(l, first + i);
}

void CUSTEDIT_fillBlankList(FEScreen *s, const char *id, int n)
{
    if (FEObject *l = emptied(s, id))
        for (int i = 0; i < n; i++)
            addRow(l, u" ");
}

void CUSTEDIT_fillTextList(FEScreen *s, const char *id, int n, int firstText)
{
    // The texts must lie at consecutive ids from firstText on, in the order of the rows.
    if (FEObject *l = emptied(s, id))
        for (int i = 0; i < n; i++)
            addRow(l, TEXT_get(firstText + i));
}

void CUSTEDIT_fillYesNoList(FEScreen *s, const char *id)
{
    if (FEObject *l = emptied(s, id)) {
        // Yes is row 0 and No is row 1, so the selected row is the opposite of a usual truth
        // value.
        addRow(l, TEXT_get(CUST_TEXT_YES));
        addRow(l, TEXT_get(CUST_TEXT_NO));
    }
}

void CUSTEDIT_fillHeightList(FEScreen *s, const char *id, int n, int first, int step)
{
    if (FEObject *l = emptied(s, id)) {
        char16_t unit[32];
        DB_copyName(unit, TEXT_get(CUST_TEXT_HEIGHT_UNIT), 32);
        // CUSTEDIT_showPlayerPage2 selects row heightCm - 145 and the choice handler adds 145
        // back, so the rows agree with the record only with first = 145 and step = 1.
        for (int i = 0; i < n; i++)
            addNumber(l, first + i * step, unit);
    }
}

void CUSTEDIT_fillWeightList(FEScreen *s, const char *id, int n, int first, int step)
{
    if (FEObject *l = emptied(s, id)) {
        char16_t unit[32];
        DB_copyName(unit, TEXT_get(CUST_TEXT_WEIGHT_UNIT), 32);
        // The weight rows are matched the same way with 50 as the base: 76 kg is row 26 when first
        // is 50 and step is 1.
        for (int i = 0; i < n; i++)
            addNumber(l, first + i * step, unit);
    }
}

void CUSTEDIT_fillPositionList(FEScreen *s, const char *id)
{
    if (FEObject *l = emptied(s, id))
        for (int i = 0; i < CUST_EDIT_POSITIONS; i++)
            addRow(l, TEXT_get(CUSTEDIT_positionTextId(i)));
}

// Builds st.nations and the visible rows together: row i must stand for st.nations[i], because the
// first player page and the nationality choice use the row as an index into it. Fill this list
// before showing that page.
void CUSTEDIT_fillNationList(FEScreen *s, const char *id)
{
    CustomEditState &st = g_state;
    st.nationCount = 0;
    DbTable *list = DB_table(DBT_SORT_TEAM);
    for (int g = 0; g < CUST_NATION_GROUPS && list; g++) {
        const int n = DB_listGroupTeams((uint32_t)kNationGroups[g]);
        for (int i = 0; i < n && st.nationCount < CUST_NATIONS; i++) {
            // The team ids are copied out while the group's list is current; the next group is
            // listed into the same table.
            const uint16_t team = (uint16_t)DB_listAt(list, i);
            // A nation in two zones is listed once.
            if (std::find(st.nations, st.nations + st.nationCount, team) == st.nations + st.nationCount)
                st.nations[st.nationCount++] = team;
        }
    }
    // Sorted before the rows are added, so that both have the same order, that of the team ids and
    // not of the names.
    std::sort(st.nations, st.nations + st.nationCount);
    FEObject *l = emptied(s, id);
    for (int i = 0; l && i < st.nationCount; i++) {
        TeamInfo team;
        char16_t name[16] = {};
        if (DB_getTeam(&team, st.nations[i], 0))
            std::memcpy(name, team.shortName, sizeof team.shortName);
        // A team that cannot be read still gets a blank row; skipping it would shift the rows
        // below against st.nations.
        addRow(l, name[0] ? name : u" ");
    }
}

// ---------------------------------------------------------------- players

int CUSTEDIT_isNotFreePlayer(uint32_t playerId)
{
    // This lists the free players into the shared player sort table, so a caller must have
    // finished with any list it had there. The ids are compared by their low 16 bits.
    const int n = DB_listFreePlayers();
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    for (int i = 0; i < n && list; i++)
        if ((DB_listAt(list, i) & 0xFFFF) == (playerId & 0xFFFF))
            return 0;
    return 1;
}

void CUSTEDIT_enterPlayerPage()
{
    CustomEditState &st = *CUSTEDIT_state();
    // The player table is committed on entry, before any choice of this page can change it.
    DB_commitTable(DB_table(DBT_PLAYER));
    st.teamMode = 0;
    st.faceLock = st.realFace = 0;
    // Coming from the hub the squad position is kept; otherwise the page starts with the first
    // player.
    if (!CUSTEDIT_selection()->hubMode)
        st.squadIndex = 0;
}

void CUSTEDIT_backOrAbandon(FEScreen *s, int text, int box)
{
    // In hub mode the way back is direct; elsewhere the message box opens first and its answer
    // comes back under the id box.
    if (CUSTEDIT_selection()->hubMode)
        FE_gotoScreen(SCR_CUSTEHUB, 0);
    else
        MSGBOX_open(s, text, 8, 0, box);
}

void CUSTEDIT_initPreview()
{
    CustomEditState &st = g_state;
    std::memset(&st.preview, 0, sizeof st.preview);
    // A free player must not be shown in the shirt of the selected team, so playerTeam stays at
    // "none" for him. In team mode the test is skipped, as there is no edited player to look up.
    const bool freePlayer = !st.teamMode && !CUSTEDIT_isNotFreePlayer((uint32_t)st.playerId);
    if (!freePlayer && g_selection.teamId != 0xFFFF && DB_getTeam(&st.team, (uint32_t)g_selection.teamId, 0))
        st.playerTeam = g_selection.teamId;
    else
        st.playerTeam = 0xFFFF;
    for (int k = 0; k < 2; k++)
        for (int p = 0; p < 3; p++) {
            // Every part of both kits starts as style 0 with white, black and dark red (colours
            // 19, 22 and 2).
            st.kit.style[k][p] = 0;
            st.kit.colour[k][p][0] = 19;
            st.kit.colour[k][p][1] = 22;
            st.kit.colour[k][p][2] = 2;
        }
}

void CUSTEDIT_showPlayerPage1(FEScreen *s, int refreshPreview, int rebuildSquad)
{
    CustomEditState &st = g_state;
    if (!loadPlayer(s))
        return;
    const uint32_t id = (uint32_t)st.playerId & 0xFFFF;
    // A free player has no squad, so he becomes a squad of one. With nobody else in it, any shirt
    // number but 0 is free to him, and a missing number is shown as 1.
    if (!CUSTEDIT_isNotFreePlayer(id)) {
        std::memset(st.numbers, 0xFF, sizeof st.numbers);
        st.numbers[0] = st.player.attrJ ? st.player.attrJ : 1;
        st.squad[0] = id;
        st.squadCount = 1;
        // Without rebuildSquad the squad, its numbers and the index stay from the earlier call,
        // which keeps the player's place when the page is merely shown again.
        st.squadIndex = 0;
    } else if (rebuildSquad) {
        std::memset(st.numbers, 0xFF, sizeof st.numbers);
        st.squadCount = 0;
        st.squadIndex = 0;
        TeamInfo team;
        const bool hasTeam = st.playerTeam != 0xFFFF && DB_getTeam(&team, (uint32_t)st.playerTeam, 0);
        const int n = hasTeam ? DB_listTeamPlayers((uint32_t)st.playerTeam) : 0;
        // The list is sorted before its ids are copied; sorting later would not reach st.squad.
        if (n > 0)
            DB_sortPlayerList(1);
        DbTable *list = DB_table(DBT_SORT_PLAYER);
        for (int i = 0; i < n && list && st.squadCount < CUST_SQUAD; i++)
            st.squad[st.squadCount++] = DB_listAt(list, i) & 0xFFFF;
        for (int i = 0; i < st.squadCount; i++) {
            if (st.squad[i] == id)
                st.squadIndex = i;
            if (i < CUST_SQUAD_NUMBERS) {
                PlayerInfo member;
                int number = DB_getPlayer(&member, st.squad[i]) ? member.attrJ : 0;
                // A record without a number falls back to the team sheet. The team is filled at
                // this point, because the loop has something to do only if the team was read.
                if (number == 0)
                    number = sheetNumber(team, st.squad[i]);
                st.numbers[i] = (uint8_t)number;
            }
        }
        // When no squad could be listed, the edited player alone forms one, so squadIndex 0 is
        // always valid afterwards.
        if (st.squadCount == 0) {
            st.squad[0] = id;
            st.squadCount = 1;
            st.numbers[0] = st.player.attrJ;
        }
    }
    char16_t first[40], last[40];
    CUSTEDIT_splitName(st.player.fullName, st.player.firstNameLength, first, last, 40);
    if (FEObject *o = CUSTEDIT_find(s, "NAM4"))
        FEOBJ_send(o, FEEDIT_MSG_SETTEXT, (intptr_t)first, 0);
    if (FEObject *o = CUSTEDIT_find(s, "NAM3"))
        FEOBJ_send(o, FEEDIT_MSG_SETTEXT, (intptr_t)last, 0);
    const int number = st.squadIndex < CUST_SQUAD_NUMBERS ? st.numbers[st.squadIndex] : st.player.attrJ;
    // Places without a number hold 0xFF; a number beyond the list's range selects row 0.
    CUSTEDIT_setListSel(s, "SEL4", number < CUST_SHIRT_NUMBERS ? number : 0);
    CUSTEDIT_setListSel(s, "SEL3", st.player.attrF);
    // A nation that is not in the list shows as row 0.
    int nationRow = 0;
    const int nationTeam = CUSTEDIT_nationTeamOfCode(st.player.nationality);
    for (int i = 0; i < st.nationCount; i++)
        if (st.nations[i] == nationTeam)
            nationRow = i;
    CUSTEDIT_setListSel(s, "SEL1", nationRow);
    // Row 0 stands for age 18, and CUSTEDIT_applyPlayerChoice adds the 18 back.
    CUSTEDIT_setListSel(s, "SEL2", st.player.age - 18);
    CUSTEDIT_setListSel(s, "SEL5", st.player.attrG ? 1 : 0);
    st.goalkeeper = st.player.attrF == 0;
    if (refreshPreview)
        CUSTEDIT_refreshPreview(s);
}

void CUSTEDIT_showPlayerPage2(FEScreen *s, int refreshPreview)
{
    CustomEditState &st = g_state;
    if (!loadPlayer(s))
        return;
    CUSTEDIT_setListSel(s, "SEL4", st.player.attrB);
    CUSTEDIT_setListSel(s, "SEL7", st.player.hairColour);
    CUSTEDIT_setListSel(s, "SEL8", st.player.skinTone);
    CUSTEDIT_setListSel(s, "SEL3", st.faceChoice);
    CUSTEDIT_setListSel(s, "SEL5", st.player.attrC);
    CUSTEDIT_setListSel(s, "SEL9", st.player.attrI);
    CUSTEDIT_setListSel(s, "SEL1", st.player.heightCm - 145);
    CUSTEDIT_setListSel(s, "SEL2", st.player.weightKg - 50);
    // attrH counts from 1 and the list from 0, so 1 is taken off here and added again when the
    // choice is stored.
    CUSTEDIT_setListSel(s, "SEL6", st.player.attrH - 1);
    CUSTEDIT_showLookSwatches(s);
    if (st.faceLock) {
        for (const char *id : {"SEL3", "AR05", "AR06", "SEL5", "AR09", "AR10", "SEL8", "AR15", "AR16"})
            CUSTEDIT_enableObject(s, id, 0);
        // The lists are switched off in the navigation once more after the table is rebuilt, so
        // that they are off in the new table as well.
        FE_buildNavTab(s);
        for (const char *id : {"SEL3", "SEL5", "SEL8"})
            if (FEObject *o = CUSTEDIT_find(s, id))
                FE_setNavEnable(o->id, 0);
    } else if (FEObject *face = CUSTEDIT_find(s, "SEL3")) {
        // The list is cut to the ordinary faces, so the extra row for a real face cannot be picked
        // for a player who has none.
        FEOBJ_send(face, FELIST_MSG_SETCOUNT, 0, CUST_FACE_ROWS);
    }
    st.goalkeeper = st.player.attrF == 0;
    if (refreshPreview)
        CUSTEDIT_refreshPreview(s);
}

void CUSTEDIT_showPlayerPage3(FEScreen *s, int refreshPreview)
{
    CustomEditState &st = g_state;
    if (!loadPlayer(s))
        return;
    // Set before the loop, because it decides which skills the last three lists show.
    st.goalkeeper = st.player.attrF == 0;
    for (int i = 0; i < CUST_SKILL_LISTS; i++)
        CUSTEDIT_setListSel(s, kSkillListIds[i], st.player.skills[CUSTEDIT_skillOfList(i, st.goalkeeper)]);
    if (refreshPreview)
        CUSTEDIT_refreshPreview(s);
}

int CUSTEDIT_ratingFromLists(FEScreen *s, int group)
{
    int rows[CUST_SKILL_LISTS];
    // A missing list gives -1 and counts as row 0. The upper limit of 6 is the highest skill level
    // the editor stores.
    for (int i = 0; i < CUST_SKILL_LISTS; i++)
        rows[i] = std::clamp(CUSTEDIT_getListSel(s, kSkillListIds[i]), 0, 6);
    return CUSTEDIT_ratingOfRows(rows, group);
}

int CUSTEDIT_listValue(FEScreen *s)
{
    // Uses the rows on the screen with the position of the player being edited, so the value
    // follows a skill change before it has been stored.
    const int group = CUSTEDIT_positionGroup(g_state.player.attrF);
    return CUSTEDIT_valueFromRating(CUSTEDIT_ratingFromLists(s, group), group);
}

void CUSTEDIT_showLookSwatches(FEScreen *s)
{
    if (FEObject *o = CUSTEDIT_find(s, "COL8"))
        FEOBJ_send(o, FERECT_MSG_SETCOLOUR, 0, (intptr_t)CUSTEDIT_skinColour(g_state.player.skinTone));
    if (FEObject *o = CUSTEDIT_find(s, "COL7"))
        FEOBJ_send(o, FERECT_MSG_SETCOLOUR, 0, (intptr_t)CUSTEDIT_hairColour(g_state.player.hairColour));
}

// Writes the working player back under his id. A failure opens a message box and returns 0, while
// the changes stay in the working record.
int CUSTEDIT_storePlayer(FEScreen *s)
{
    CustomEditState &st = g_state;
    if (DB_setPlayer(&st.player, (uint32_t)st.playerId & 0xFFFF))
        return 1;
    storeFailed(s, CUST_TEXT_PLAYER_STORE_FAILED);
    return 0;
}

// Copies the edit fields into the working team or player, depending on teamMode. Nothing is stored
// here; the choice handlers do that right after.
void CUSTEDIT_applyNameFields(FEScreen *s)
{
    CustomEditState &st = g_state;
    if (st.teamMode) {
        char16_t text[FEEDIT_BUFFER] = {};
        FEObject *edit = CUSTEDIT_find(s, "EDIT");
        if (!edit)
            return;
        FEOBJ_send(edit, FEEDIT_MSG_GETTEXT, (intptr_t)text, 0);
        // The database makes the short name and abbreviation from it when
        // the team is stored.
        text[CUST_TEAM_NAME_FIELD] = 0;
        DB_copyName(st.team.name, text, 22);
        return;
    }
    char16_t first[FEEDIT_BUFFER] = {}, last[FEEDIT_BUFFER] = {};
    if (FEObject *o = CUSTEDIT_find(s, "NAM4"))
        FEOBJ_send(o, FEEDIT_MSG_GETTEXT, (intptr_t)first, 0);
    if (FEObject *o = CUSTEDIT_find(s, "NAM3"))
        FEOBJ_send(o, FEEDIT_MSG_GETTEXT, (intptr_t)last, 0);
    first[CUST_NAME_FIELD] = last[CUST_NAME_FIELD] = 0;
    // The length must be renewed with the name, since it marks where the two parts are split when
    // the page is shown again.
    st.player.firstNameLength = (uint16_t)CUSTEDIT_joinName(first, last, st.player.fullName, 40);
}

void CUSTEDIT_pickShirtNumber(FEScreen *s)
{
    CustomEditState &st = g_state;
    const int sel = CUSTEDIT_getListSel(s, "SEL4");
    if (sel < 0)
        return;
    const int count = std::min<int>(st.squadCount, CUST_SQUAD_NUMBERS);
    // The list's row is the number wanted; numberNext says which way the user was moving. Going up
    // onto a taken 7 leads to 8, going down to 6, if those are free, and the list is then moved
    // there.
    const int number = CUSTEDIT_findShirtNumber(sel, st.numberNext ? 1 : -1, st.numbers, count, st.squadIndex);
    if (number != sel)
        CUSTEDIT_setListSel(s, "SEL4", number);
    st.player.attrJ = (uint8_t)number;
    // The squad's table is kept in step with the record, because the preview takes the shirt
    // number from it.
    if (st.squadIndex >= 0 && st.squadIndex < CUST_SQUAD_NUMBERS)
        st.numbers[st.squadIndex] = (uint8_t)number;
}

// Sets the face in the working record only; CUSTEDIT_applyPlayerChoice stores it. A negative row,
// as from a missing list, changes nothing.
void CUSTEDIT_applyFaceChoice(FEScreen *s)
{
    CustomEditState &st = g_state;
    const int row = CUSTEDIT_getListSel(s, "SEL3");
    if (row < 0)
        return;
    st.faceIndex = (uint16_t)row;
    if (st.realFace) {
        // Going back to the real face also brings back the look from the raw record: skin tone,
        // hair colour, attrB and attrC. The lists are set to match, and the two for attrC and skin
        // tone are switched off while the real face is worn.
        if (row == CUST_FACE_ROWS) {
            st.faceIndex = st.realFaceId;
            st.faceChoice = CUST_FACE_ROWS;
            CUSTEDIT_enableObject(s, "SEL5", 0);
            CUSTEDIT_enableObject(s, "SEL8", 0);
            st.player.skinTone = std::min<uint8_t>(st.raw.skinTone, 3);
            st.player.attrB = st.raw.attrB;
            st.player.hairColour = st.raw.hairColour;
            st.player.attrC = st.raw.attrC;
            CUSTEDIT_setListSel(s, "SEL8", st.player.skinTone);
            CUSTEDIT_setListSel(s, "SEL4", st.player.attrB);
            CUSTEDIT_setListSel(s, "SEL7", st.player.hairColour);
            CUSTEDIT_setListSel(s, "SEL5", st.player.attrC);
            CUSTEDIT_showLookSwatches(s);
        } else {
            st.faceChoice = row;
            // Any other face leaves attrC and the skin tone to the user, so their lists are opened
            // again.
            CUSTEDIT_enableObject(s, "SEL5", 1);
            CUSTEDIT_enableObject(s, "SEL8", 1);
        }
    } else {
        st.faceChoice = row;
    }
    st.player.attrE = st.faceIndex;
}

// Takes one changed control, given by kind, into the working player, stores him and, if his look
// may have changed, renews the preview. The pages reuse control ids (SEL5 is attrC for kind 17 but
// attrG for kind 18), so kind must belong to the page that is shown.
void CUSTEDIT_applyPlayerChoice(FEScreen *s, int kind)
{
    CustomEditState &st = g_state;
    PlayerInfo &p = st.player;
    auto row = [&](const char *id) { return std::max(CUSTEDIT_getListSel(s, id), 0); };
    bool look = true;
    switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        p.skills[CUSTEDIT_skillOfList(kind, st.goalkeeper)] = (uint8_t)std::min(row(kSkillListIds[kind]), 6);
        // The record keeps thousands: a value of 4,440,000 is stored as 4440. It is worked out
        // from the eight lists, so it includes the row just changed.
        p.value = (uint32_t)CUSTEDIT_listValue(s) / 1000;
        look = false;
        break;
    case 10:
        if (FEObject *slider = CUSTEDIT_find(s, "SLID"))
            p.skills[11] = (uint8_t)std::clamp((int)FEOBJ_send(slider, FEMSG_GETVALUE, 0, 0), 0, 6);
        look = false;
        break;
    case 11:
        p.attrF = (uint8_t)std::min(row("SEL3"), CUST_EDIT_POSITIONS - 1);
        // The flag follows the position at once, as later skill choices and the preview's kit
        // depend on it.
        st.goalkeeper = p.attrF == 0;
        break;
    case 12: CUSTEDIT_pickShirtNumber(s); break;
    case 13: p.attrB = (uint8_t)row("SEL4"); break;
    case 14:
        p.hairColour = (uint8_t)row("SEL7");
        CUSTEDIT_showLookSwatches(s);
        break;
    case 15:
        p.skinTone = (uint8_t)row("SEL8");
        CUSTEDIT_showLookSwatches(s);
        break;
    // Nothing to read here: the face index is already in the state and is taken over below, before
    // the player is stored.
    case 16: break;
    case 17: p.attrC = (uint8_t)row("SEL5"); break;
    case 18: p.attrG = (uint8_t)row("SEL5"); break;
    case 19: {
        const int r = row("SEL1");
        if (r < st.nationCount)
            p.nationality = (int16_t)CUSTEDIT_nationCodeOfTeam(st.nations[r]);
        break;
    }
    case 20: p.age = (uint8_t)(row("SEL2") + 18); break;
    case 21: p.heightCm = (uint8_t)(row("SEL1") + 145); break;
    case 22: p.weightKg = (uint16_t)(row("SEL2") + 50); break;
    case 23: p.attrH = (uint8_t)(row("SEL6") + 1); break;
    case 24: p.attrI = (uint8_t)row("SEL9"); break;
    case 25:
        CUSTEDIT_applyNameFields(s);
        look = false;
        break;
    default:
        // An unknown kind returns before the store, so it leaves the database untouched.
        return;
    }
    // attrD takes the current face index unless the player has a real face; loadPlayer reads it
    // back from there.
    if (!st.faceLock)
        p.attrD = (uint8_t)st.faceIndex;
    // Gives a name without a first name the lead blank that CUSTEDIT_joinName would have written:
    // "CD" with length 0 becomes " CD". A name that already starts with a blank is left alone, so
    // repeated stores do not add more.
    if (p.firstNameLength == 0 && p.fullName[0] && p.fullName[0] != u' ') {
        char16_t name[40];
        name[0] = u' ';
        DB_copyName(name + 1, p.fullName, 39);
        std::memcpy(p.fullName, name, sizeof name);
    }
    CUSTEDIT_storePlayer(s);
    if (look) {
        // The description is built first, because the refresh merely sends what is in it.
        CUSTEDIT_buildPreviewDesc();
        CUSTEDIT_refreshPreview(s);
    }
}

// ---------------------------------------------------------------- teams

int CUSTEDIT_currentPart(FEScreen *s) { return std::clamp(CUSTEDIT_getListSel(s, "TYP1"), 0, 2); }

void CUSTEDIT_loadTeam(FEScreen *s)
{
    CustomEditState &st = g_state;
    if (!DB_getTeam(&st.team, (uint32_t)st.teamId, 0))
        return;
    // A team that was never edited is given the original-kit mark for both kits. This must happen
    // before the unpacking, which takes the styles from these bytes.
    if (st.team.editState == 0) {
        st.team.attr[KIT_HOME_ATTR] = CUST_ORIGINAL_KIT;
        st.team.attr[KIT_AWAY_ATTR] = CUST_ORIGINAL_KIT;
    }
    CUSTEDIT_unpackKits(st.team.attr, &st.kit);
    // The mark is kept in the shirt style alone. Masking kitIndex with 1 keeps it on one of the
    // two kits.
    st.originalKit = st.kit.style[st.kitIndex & 1][0] == CUST_ORIGINAL_KIT;
    CUSTEDIT_teamNameShown(&st.team, st.nameCopy);
    if (FEObject *edit = CUSTEDIT_find(s, "EDIT"))
        FEOBJ_send(edit, FEEDIT_MSG_SETTEXT, (intptr_t)st.nameCopy, 0);
    CUSTEDIT_showKitSwatches(s);
    st.goalkeeper = 0;
    st.playerId = 0xFFFF;
    // In hub mode the first listed player of the team wears the kit in the preview; otherwise
    // playerId stays at "none" and the preview uses fixed looks.
    if (g_selection.hubMode && DB_listTeamPlayers((uint32_t)st.teamId) > 0)
        st.playerId = (int32_t)(DB_listAt(DB_table(DBT_SORT_PLAYER), 0) & 0xFFFF);
}

void CUSTEDIT_teamNameShown(const TeamInfo *team, char16_t name[36])
{
    std::memset(name, 0, sizeof(char16_t) * 36);
    const int n = len16n(team->shortName, 15);
    // A field filled to all 15 characters may lack its end mark and is replaced by a fixed text.
    // Shorter names are copied into the cleared buffer, which supplies the end mark.
    if (n < 15)
        std::memcpy(name, team->shortName, sizeof(char16_t) * (size_t)n);
    else
        DB_copyName(name, u"long name", 36);
}

int CUSTEDIT_storeTeam(FEScreen *s)
{
    CustomEditState &st = g_state;
    // The kit edits live in st.kit and reach the record only here, so packing has to come before
    // the store.
    CUSTEDIT_packKits(&st.kit, st.team.attr);
    if (DB_setTeam(&st.team, (uint32_t)st.teamId))
        return 1;
    storeFailed(s, CUST_TEXT_TEAM_STORE_FAILED);
    return 0;
}

void CUSTEDIT_enableKitControls(FEScreen *s, int on)
{
    // Socks have no third colour, so the controls for it stay off for that part even when the
    // others are switched on.
    const bool socks = CUSTEDIT_currentPart(s) == 2;
    for (const char *id : {"VIR1", "PRIM", "COL1", "AR07", "AR08", "VIR2", "SECN", "COL2", "AR09", "AR10", "TYP1",
                           "AR03", "AR04", "SEL1", "AR05", "AR06"})
        CUSTEDIT_enableObject(s, id, on);
    for (const char *id : {"VIR3", "TERT", "COL3", "AR11", "AR12"})
        CUSTEDIT_enableObject(s, id, on && !socks);
    // The swatches come last because their colour depends on whether the lists were just enabled
    // or disabled.
    CUSTEDIT_showKitSwatches(s);
}

void CUSTEDIT_showKitStyle(FEScreen *s)
{
    const CustomEditState &st = g_state;
    // One list shows the style of whichever part is selected, so this is needed again after the
    // part or the kit changes.
    CUSTEDIT_setListSel(s, "SEL1", st.kit.style[st.kitIndex & 1][CUSTEDIT_currentPart(s)]);
}

void CUSTEDIT_showKitColourLists(FEScreen *s)
{
    const CustomEditState &st = g_state;
    const int part = CUSTEDIT_currentPart(s);
    const char *const lists[3] = {"VIR1", "VIR2", "VIR3"};
    for (int c = 0; c < 3; c++)
        CUSTEDIT_setListSel(s, lists[c], st.kit.colour[st.kitIndex & 1][part][c]);
}

void CUSTEDIT_showKitSwatches(FEScreen *s)
{
    const CustomEditState &st = g_state;
    const int part = CUSTEDIT_currentPart(s);
    const char *const swatches[3] = {"COL1", "COL2", "COL3"};
    const char *const lists[3] = {"VIR1", "VIR2", "VIR3"};
    for (int c = 0; c < 3; c++) {
        FEObject *o = CUSTEDIT_find(s, swatches[c]);
        if (!o)
            continue;
        const bool off = FEOBJ_isDisabled(CUSTEDIT_find(s, lists[c]));
        // A disabled list shows the neutral CUST_KIT_DISABLED colour instead of a colour that has
        // no effect at the moment.
        const int colour = off ? CUST_KIT_DISABLED : st.kit.colour[st.kitIndex & 1][part][c];
        FEOBJ_send(o, FERECT_MSG_SETCOLOUR, 0, (intptr_t)CUSTEDIT_kitColour(colour));
    }
}

void CUSTEDIT_syncOriginalKit(FEScreen *s)
{
    CustomEditState &st = g_state;
    if (st.kit.style[st.kitIndex & 1][0] == CUST_ORIGINAL_KIT) {
        st.originalKit = 1;
        // The part goes back to the shirt before the controls are switched off, since the part
        // list is among them and the original-kit mark belongs to the shirt.
        CUSTEDIT_setListSel(s, "TYP1", 0);
        CUSTEDIT_enableKitControls(s, 0);
    } else {
        st.originalKit = 0;
        CUSTEDIT_enableKitControls(s, 1);
    }
}

void CUSTEDIT_applyOriginalKit(FEScreen *s)
{
    CustomEditState &st = g_state;
    if (CUSTEDIT_getListSel(s, "CUS1") == 1) {
        st.originalKit = 1;
        CUSTEDIT_enableKitControls(s, 0);
        for (const char *id : {"SEL1", "AR05", "AR06"})
            CUSTEDIT_enableObject(s, id, 0);
        // The team is read again, so kit changes that had not been stored are replaced by the
        // stored ones before the preview is built.
        CUSTEDIT_loadTeam(s);
        CUSTEDIT_buildPreviewDesc();
        CUSTEDIT_refreshPreview(s);
    } else {
        st.originalKit = 0;
        CUSTEDIT_enableKitControls(s, 1);
        for (const char *id : {"SEL1", "AR05", "AR06"})
            CUSTEDIT_enableObject(s, id, 1);
    }
}

// Takes one changed control into the working team. Kinds 3 and up are stored as well, kind 0 just
// renews the preview, and kind 9, the name, skips the preview because it does not show there.
// Unknown kinds do nothing.
void CUSTEDIT_applyTeamChoice(FEScreen *s, int kind)
{
    CustomEditState &st = g_state;
    const int k = st.kitIndex & 1;
    const int part = CUSTEDIT_currentPart(s);
    switch (kind) {
    case 0: break;
    case 3: case 4: case 5: {
        const char *const lists[3] = {"VIR1", "VIR2", "VIR3"};
        const int r = CUSTEDIT_getListSel(s, lists[kind - 3]);
        // Kinds 3, 4 and 5 are the three colours of the selected part. A missing list leaves the
        // colour as it was.
        if (r >= 0)
            st.kit.colour[k][part][kind - 3] = std::min(r, CUST_KIT_COLOURS - 1);
        CUSTEDIT_showKitSwatches(s);
        break;
    }
    case 6: {
        const int r = std::max(CUSTEDIT_getListSel(s, "SEL1"), 0);
        // The old state is noted before the style is overwritten, so the controls are opened only
        // on the step away from the original kit and not on each style change.
        const bool wasOriginal = st.kit.style[k][0] == CUST_ORIGINAL_KIT;
        st.kit.style[k][0] = std::min(r, (int)CUST_ORIGINAL_KIT);
        if (st.kit.style[k][0] == CUST_ORIGINAL_KIT) {
            st.originalKit = 1;
            CUSTEDIT_enableKitControls(s, 0);
        } else if (wasOriginal) {
            st.originalKit = 0;
            CUSTEDIT_enableKitControls(s, 1);
        }
        break;
    }
    case 7: st.kit.style[k][1] = std::max(CUSTEDIT_getListSel(s, "SEL1"), 0); break;
    case 8: st.kit.style[k][2] = std::max(CUSTEDIT_getListSel(s, "SEL1"), 0); break;
    case 9: CUSTEDIT_applyNameFields(s); break;
    default: return;
    }
    if (kind >= 3)
        CUSTEDIT_storeTeam(s);
    if (kind != 9) {
        CUSTEDIT_buildPreviewDesc();
        CUSTEDIT_refreshPreview(s);
    }
}

// ---------------------------------------------------------------- preview

namespace {

// Copies the styles and the shirt's colours; the callers add the shorts and socks colours
// themselves.
void kitIntoPreview(PreviewDesc &d, const KitEdit &kit, int k)
{
    d.shirtStyle = (uint8_t)kit.style[k][0];
    d.shortsStyle = (uint8_t)kit.style[k][1];
    d.socksStyle = (uint8_t)kit.style[k][2];
    for (int c = 0; c < 3; c++)
        d.shirtColours[c] = (uint8_t)kit.colour[k][0][c];
}

// The look fields pair up crosswise: appearanceA takes attrB, B takes attrC, C takes attrH and D
// takes attrI. The face is passed in because the two modes take it from different places.
void lookIntoPreview(PreviewDesc &d, const PlayerInfo &p, uint16_t face)
{
    d.skinTone = p.skinTone;
    d.face = face;
    d.appearanceB = p.attrC;
    d.hairColour = p.hairColour;
    d.appearanceA = p.attrB;
    d.appearanceD = p.attrI;
    d.height = p.heightCm;
    // The preview has one byte for the weight while the record has a wider field, so it is capped
    // instead of wrapping.
    d.weight = (uint8_t)std::min<int>(p.weightKg, 255);
    d.appearanceC = p.attrH;
}

} // namespace

// Fills st.preview and sends nothing; CUSTEDIT_refreshPreview must follow to make it visible. Team
// mode shows the kit being edited, player mode the first kit of the player's team.
void CUSTEDIT_buildPreviewDesc()
{
    CustomEditState &st = g_state;
    PreviewDesc &d = st.preview;
    if (st.teamMode) {
        const int k = st.kitIndex & 1;
        d.team = (uint32_t)st.teamId;
        d.kit = (uint32_t)k;
        d.player = st.playerId == 0xFFFF ? 0 : (uint32_t)st.playerId;
        d.goalkeeper = 0;
        kitIntoPreview(d, st.kit, k);
        for (int c = 0; c < 3; c++)
            d.shortsColours[c] = (uint8_t)st.kit.colour[k][1][c];
        d.socksColours[0] = (uint8_t)st.kit.colour[k][2][0];
        d.socksColours[1] = (uint8_t)st.kit.colour[k][2][1];
        PlayerInfo p;
        if (st.playerId != 0xFFFF && DB_getPlayer(&p, (uint32_t)st.playerId)) {
            lookIntoPreview(d, p, p.attrD);
        } else {
            d.skinTone = 0;
            d.face = 0;
            d.appearanceB = d.hairColour = d.appearanceA = 0;
            // With no player to wear the kit, a figure of 178 cm and 76 kg is shown. The 1 for
            // these two fields matches a list whose values start at 1, as attrH does.
            d.appearanceD = 1;
            d.height = 178;
            d.weight = 76;
            d.appearanceC = 1;
        }
        d.shirtNumber = 2;
        return;
    }
    d.team = (uint32_t)st.playerTeam;
    d.kit = 0;
    d.player = (uint32_t)st.playerId & 0xFFFF;
    d.goalkeeper = (uint32_t)st.goalkeeper;
    TeamInfo team;
    if (st.playerTeam != 0xFFFF && DB_getTeam(&team, (uint32_t)st.playerTeam, 0)) {
        KitEdit kit;
        CUSTEDIT_unpackKits(team.attr, &kit);
        kitIntoPreview(d, kit, 0);
        d.shortsColours[0] = (uint8_t)kit.colour[0][1][0];
        d.shortsColours[1] = (uint8_t)kit.colour[0][1][1];
        d.socksColours[0] = (uint8_t)kit.colour[0][2][0];
        d.socksColours[1] = (uint8_t)kit.colour[0][2][1];
        if (st.goalkeeper) {
            MatchKit home, away, keeper, awayKeeper, referee;
            // A goalkeeper wears another kit than his team, so the match kit selection is asked
            // for it. The team is passed for both sides and just the first keeper kit is used.
            KIT_selectMatchKits(0, &team, &team, &home, &away, &keeper, &awayKeeper, &referee);
            d.shirtStyle = (uint8_t)std::clamp(keeper.design, 0, (int)CUST_ORIGINAL_KIT);
            d.shortsStyle = (uint8_t)std::clamp(keeper.trim, 0, 12);
            // As in the stored kits, the sock style is one higher than the preview's, so 1 is
            // taken off and the result held within 0 to 3.
            d.socksStyle = (uint8_t)std::clamp(keeper.style - 1, 0, 3);
            for (int c = 0; c < 3; c++)
                d.shirtColours[c] = (uint8_t)keeper.colours[2 + c];
            d.shortsColours[0] = (uint8_t)keeper.colours[5];
            d.shortsColours[1] = (uint8_t)keeper.colours[6];
            d.socksColours[0] = (uint8_t)keeper.colours[8];
            d.socksColours[1] = (uint8_t)keeper.colours[9];
        }
    } else {
        // A player without a team gets a plain outfit in white and black (19 and 22), with colour
        // 1 as the shirt's third.
        d.shirtStyle = d.shortsStyle = d.socksStyle = 0;
        d.shirtColours[0] = 19;
        d.shirtColours[1] = 22;
        d.shirtColours[2] = 1;
        d.shortsColours[0] = 19;
        d.shortsColours[1] = 22;
        d.socksColours[0] = 19;
        d.socksColours[1] = 22;
    }
    lookIntoPreview(d, st.player, st.faceIndex);
    // Players beyond the numbered part of the squad are shown with number 0.
    d.shirtNumber = st.squadIndex >= 0 && st.squadIndex < CUST_SQUAD_NUMBERS ? st.numbers[st.squadIndex] : 0;
}

void CUSTEDIT_refreshPreview(FEScreen *s)
{
    FEObject *ply = CUSTEDIT_find(s, "PLY1");
    if (!ply)
        return;
    uint32_t words[CUST_PREVIEW_WORDS];
    CUSTEDIT_previewWords(&g_state.preview, words);
    // The words are a local array, so the pointer is good only until this call returns.
    FEOBJ_send(ply, FEPLAYER_MSG_SETUP, (intptr_t)words, 0);
}

void CUSTEDIT_startPreview(FEScreen *s, int playerPages)
{
    FEObject *ply = CUSTEDIT_find(s, "PLY1");
    if (!ply)
        return;
    // The hooks go in first, then the description, and the object is initialised last, when it
    // already has something to show.
    MOFE_installHooks(ply);
    CUSTEDIT_refreshPreview(s);
    FEOBJ_send(ply, FEMSG_INIT, playerPages ? 1 : 0, 0);
}

// Sorts the ids in place, highest rating first. Each rating means a database read, so they are
// fetched once into pairs instead of inside the comparison.
void CUSTEDIT_sortByRating(uint32_t *ids, int n)
{
    if (!ids || n <= 1)
        return;
    // Ratings read once; equal ratings keep their order.
    std::vector<std::pair<int, uint32_t>> rows;
    rows.reserve((size_t)n);
    for (int i = 0; i < n; i++)
        rows.emplace_back(FESCR_tm_playerRating(ids[i] & 0xFFFF), ids[i]);
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < n; i++)
        ids[i] = rows[(size_t)i].second;
}

void CUSTEDIT_sortSquadByRating()
{
    CustomEditState &st = g_state;
    // The count is clamped to the array, so a negative or too large squadCount cannot make the
    // sort leave st.squad.
    CUSTEDIT_sortByRating(st.squad, std::clamp(st.squadCount, 0, (int)CUST_SQUAD));
}

void CUSTEDIT_setPreviewFaceQuery(CUSTEDIT_FaceQuery query) { g_faceQuery = query; }
