// The customisation's editing core: tables, formulas, the money display,
// names, shirt numbers, kits and the preview description (this file), and
// the editor pages' lists and choices (custpage.cpp).
#include "frontend/screens/custedit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/db.h"
#include "data/text.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/feutil.h"
#include "frontend/storage.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/fewidgets.h"

namespace {

CustomEditState g_state;
CustomSelection g_selection = {0, 0xFFFF, 0, 0, 0};

const int16_t kPositionText[CUST_POSITIONS] = {
    5845, 5548, 6047, 5855, 5856, 5864, 5847, 5846, 6048, 7602, 7603, 7604,
    7605, 7606, 7607, 5863, 5858, 5869, 5849, 5854, 7608, 7609, 7610, 7611,
    7612, 7613, 5859, 5868, 5853, 7614, 6054, 7615, 6054, 7614, 7614, 7614};

const uint8_t kOutfieldSkills[CUST_SKILL_LISTS] = {5, 1, 0, 2, 8, 3, 7, 4};
const uint8_t kKeeperSkills[CUST_SKILL_LISTS] = {5, 1, 0, 2, 8, 9, 10, 11};

const int16_t kNationGroups[CUST_NATION_GROUPS] = {84, 86, 89, 90, 200};

const uint32_t kKitColours[CUST_KIT_COLOURS] = {
    0xFFE65986, 0xFFB8212E, 0xFF83062E, 0xFFE4B059, 0xFFE66728, 0xFFD95E05, 0xFFECEC40, 0xFFEDD425,
    0xFFDF9F0C, 0xFF6CC473, 0xFF2FA418, 0xFF156F31, 0xFF79AED5, 0xFF3D71C2, 0xFF293C9A, 0xFF25246E,
    0xFF9A49C6, 0xFF7D248A, 0xFF4F1D7B, 0xFFFFFFFF, 0xFFC6C6C6, 0xFF3F5050, 0xFF000000};
const uint32_t kHairColours[CUST_HAIR_COLOURS] = {0xFFCBB87B, 0xFF63462E, 0xFFB75F3F,
                                                  0xFF000000, 0xFF975E2E, 0xFF9B8B4F};
const uint32_t kSkinColours[CUST_SKIN_TONES] = {0xFFD09C83, 0xFFB9886B, 0xFF9E7156, 0xFF7E523E};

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
    int o = 0;
    bool placed = false;
    auto put = [&](char16_t c) {
        if (o < n - 1)
            text[o++] = c;
    };
    for (int i = 0; format[i]; i++) {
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

CustomEditState *CUSTEDIT_state() { return &g_state; }
CustomSelection *CUSTEDIT_selection() { return &g_selection; }

void CUSTEDIT_clearTeamSelection()
{
    g_selection.teamId = 0xFFFF;
    g_selection.newTeam = 0;
}

// ---------------------------------------------------------------- tables

int CUSTEDIT_positionTextId(int code)
{
    if (code < 0 || code >= CUST_POSITIONS)
        code = 0;
    return kPositionText[code];
}

int FESCR_tm_positionText(int code) { return CUSTEDIT_positionTextId(code); }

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
    if (list < 0 || list >= CUST_SKILL_LISTS)
        return 0;
    return goalkeeper ? kKeeperSkills[list] : kOutfieldSkills[list];
}

int CUSTEDIT_nationGroup(int n) { return n >= 0 && n < CUST_NATION_GROUPS ? kNationGroups[n] : 0; }

uint32_t CUSTEDIT_kitColour(int index)
{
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
    for (const CustNationPair *p = kNations; p->team != -1; p++)
        if (p->team == team)
            return p->code;
    return kNations[0].code;
}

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
    double sum = 0;
    for (int i = 0; i < CUST_SKILL_LISTS; i++)
        sum += kWeights[group][i] * (rows[i] + 1);
    const float rating = (float)(sum + 13);
    return (int)std::nearbyint(rating);
}

int CUSTEDIT_valueFromRating(int rating, int group)
{
    if (group < 0 || group > 3)
        return CUST_MIN_VALUE;
    const double r = rating;
    const float value = (float)(1000000.0 * (kCurve[group][0] * r * r - kCurve[group][1] * r + kCurve[group][2]));
    if (!(value >= (float)CUST_MIN_VALUE))
        return CUST_MIN_VALUE;
    const double whole = std::nearbyint((double)value);
    // The biggest rating gives well under two thousand millions.
    if (whole > 2000000000.0)
        return 2000000000;
    const int v = (int)whole;
    return v / 1000 * 1000;
}

int CUSTEDIT_ratingOfPlayer(const PlayerInfo *player)
{
    if (!player)
        return 0;
    const int group = CUSTEDIT_positionGroup(player->attrF);
    int rows[CUST_SKILL_LISTS];
    for (int i = 0; i < CUST_SKILL_LISTS; i++)
        rows[i] = player->skills[CUSTEDIT_skillOfList(i, group == 0)];
    return CUSTEDIT_ratingOfRows(rows, group);
}

int CUSTEDIT_storedValue(const PlayerInfo *player)
{
    if (!player)
        return CUST_MIN_VALUE;
    return CUSTEDIT_valueFromRating(CUSTEDIT_ratingOfPlayer(player), CUSTEDIT_positionGroup(player->attrF));
}

int FESCR_tm_playerRating(uint32_t playerId)
{
    PlayerInfo p;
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
    std::snprintf(digits, sizeof digits, "%d000", thousands);
    const int count = (int)std::strlen(digits);
    char16_t grouped[32];
    int o = 0;
    const char16_t separator = language == 2 || language == 7 ? u'.' : u',';
    for (int i = 0; i < count; i++) {
        if (count >= 4 && count <= 14 && i > 0 && (count - i) % 3 == 0 && digits[i - 1] != '-')
            grouped[o++] = separator;
        grouped[o++] = (unsigned char)digits[i];
    }
    grouped[o] = 0;

    char16_t format[64];
    if (language == 8) {
        DB_copyName(format, TEXT_get(CUST_TEXT_BRAZIL_MONEY), 64);
        format[63] = 0;
    } else {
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
    const int32_t thousands = TEXT_convertMoney((int32_t)(amount / 1000), language);
    CUSTEDIT_moneyText(thousands, language, text, n);
    return thousands;
}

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
    if (o < n - 1)
        full[o++] = u' ';
    for (int i = 0; last && last[i] && i < CUST_NAME_FIELD && o < n - 1; i++)
        full[o++] = last[i];
    full[o] = 0;
    return fl;
}

void CUSTEDIT_splitName(const char16_t *full, int firstLength, char16_t *first, char16_t *last, int n)
{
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
    int n = ((start % CUST_SHIRT_NUMBERS) + CUST_SHIRT_NUMBERS) % CUST_SHIRT_NUMBERS;
    for (int tries = 0; tries < CUST_SHIRT_NUMBERS; tries++) {
        bool taken = n == 0;
        for (int i = 0; !taken && numbers && i < count; i++)
            taken = i != self && numbers[i] == n;
        if (!taken)
            return n;
        n = (n + dir + CUST_SHIRT_NUMBERS) % CUST_SHIRT_NUMBERS;
    }
    return start; // every number taken: not in a squad of at most 32
}

// ---------------------------------------------------------------- kits

void CUSTEDIT_unpackKits(const uint8_t *attr, KitEdit *kit)
{
    for (int k = 0; k < 2; k++) {
        const uint8_t *b = attr + 20 + 12 * k;
        for (int p = 0; p < 3; p++) {
            const int style = b[4 * p];
            kit->style[k][p] = p == 2 ? std::max(style - 1, 0) : style;
            for (int c = 0; c < 3; c++)
                kit->colour[k][p][c] = b[4 * p + 1 + c];
        }
    }
}

void CUSTEDIT_packKits(const KitEdit *kit, uint8_t *attr)
{
    for (int k = 0; k < 2; k++) {
        uint8_t *b = attr + 20 + 12 * k;
        for (int p = 0; p < 3; p++) {
            const int style = kit->style[k][p] + (p == 2 ? 1 : 0);
            b[4 * p] = (uint8_t)std::clamp(style, 0, 255);
            for (int c = 0; c < 3; c++)
                b[4 * p + 1 + c] = (uint8_t)std::clamp(kit->colour[k][p][c], 0, 255);
        }
    }
}

// ---------------------------------------------------------------- preview

void CUSTEDIT_previewWords(const PreviewDesc *d, uint32_t w[CUST_PREVIEW_WORDS])
{
    uint8_t bytes[CUST_PREVIEW_WORDS * 4] = {};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (uint8_t)(v >> (8 * i));
    };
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
    for (int i = 0; i < 2; i++)
        bytes[o++] = d->socksColours[i];
    bytes[o++] = d->skinTone;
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
    static const int kJobs[][2] = {{12, 15}, {16, 17}, {11, 14}, {9, 10}, {13, 18}, {7, 19}};
    int queued = 0;
    for (const auto &pair : kJobs)
        for (int job : pair)
            queued += STORAGE_addJob(owner, job, nullptr, 1) ? 1 : 0;
    return queued;
}
