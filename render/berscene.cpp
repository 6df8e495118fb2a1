// The match scene record: filled when the match is entered, brought up to
// date before every drawn frame, stored whole in highlight files.
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/print.h"
#include "cmn/rand.h"
#include "data/dbteam.h"
#include "data/kit.h"
#include "data/matchsetup.h"
#include "match/aimatch.h"
#include "match/pitch.h"
#include "match/posecap.h"
#include "match/records.h"
#include "match/player/control.h"
#include "match/player/setpiece.h"
#include "match/stats.h"
#include "match/rules/cutscene.h"
#include "presentation/camera.h"
#include "presentation/popup.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "render/berindic.h"
#include "shell/event.h"
#include "shell/options.h"
#include "shell/session.h"
#include "shell/stepclock.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Builds and refreshes the one global record the renderer draws a match from. BER_setupMatchScene
// clears it and fills kits, figures, pitch, stadium and colours from the match set-up and options.
// BER_updateSceneObjects then runs per frame: it reads the camera, ball and figure positions from
// the live game or a replay, calls BER_updateSwitches for the on-screen panels, and matches
// objects to team slots. Set-up must come first, because the frame update relies on the group and
// index it gives each object. File-level state such as showPlayers, scenePlayer and lastFov lives
// outside the record.
MatchSceneRecord BER_scene;

namespace {

constexpr float PI = 3.14159265358979f;

// The field of view last drawn, in 1/65536 turns (the standing camera's
// until a match draws one).
int lastFov = 2793;

// Texts the objects refer to by index: 0 "XXX", 1 the officials' team
// name, 2 the referee's name.
const uint16_t textXXX[] = {'X', 'X', 'X', 0};
const uint16_t textOfficials[] = {'O', 'f', 'f', 'i', 'c', 'i', 'a', 'l', 's', 0};
const uint16_t textReferee[] = {'R', 'e', 'f', 'e', 'r', 'e', 'e', 0};

// Zero hides every figure, officials included, in the frame update. Set-up clears it for mode
// class 1, and scene switch 1 sets it by hand.
int showPlayers = 1;
// Chosen when official 0 is set up and reused for officials 1 and 2, so the three look alike.
// Official 0 must therefore be set up first.
int refereeHair, refereeSkin;
// Optional callback, run once per object at the end of each frame update; null means no call.
BER_motionHook motionHook;
// The player each team object draws (0..21, -1 none), following the
// objects' slots.
int scenePlayer[2][11] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}};

// Indexed by the colour indices kept in the kit records. The top byte is 0x80 here but 0xFF in the
// radar table below, so entries of the two tables are not interchangeable.
const uint32_t kitColours[BER_KIT_COLOURS] = {
    0x80F35673, 0x808D1C31, 0x805C0837, 0x80EA7A0B, 0x80DF5F12, 0x80AF4600, 0x80C0BF3E, 0x80766F32,
    0x80B8890A, 0x8050C541, 0x80349A27, 0x801E5B16, 0x802A8EAB, 0x804146A2, 0x800B227A, 0x8014204C,
    0x806F1DDF, 0x805A0D84, 0x80420B5E, 0x80757575, 0x80505050, 0x805E5D5E, 0x80000000,
};
const uint32_t radarColours[11] = {0xFF000000, 0xFFFFFFFF, 0xFFFEAF00, 0xFF0000AA, 0xFF007700, 0xFF85BD00,
                                   0xFF9B0000, 0xFFFF7732, 0xFFA40CD5, 0xFF77A5EB, 0xFFA0A0A0};
// Referee kits that clash with neither colour: bit 0 kit 1, bit 1 kit 3,
// bit 2 kit 2.
const uint8_t refereeFree[BER_KIT_COLOURS] = {7, 5, 5, 6, 5, 3, 6, 6, 6, 7, 7, 3, 7, 7, 3, 3, 7, 3, 3, 7, 7, 3, 3};

// Both ends are included.
bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// Copies at most capacity - 1 characters and then writes the terminator, so capacity must be at
// least 1; with capacity 4, three characters fit. A null source gives an empty text.
void copyText(uint16_t *dst, int capacity, const char16_t *src)
{
    int i = 0;
    for (; src && src[i] && i < capacity - 1; i++)
        dst[i] = (uint16_t)src[i];
    dst[i] = 0;
}

// Same limits as the overload above, but the source is read without a null check, so it must point
// to a terminated text.
void copyText(uint16_t *dst, int capacity, const uint16_t *src)
{
    int i = 0;
    for (; src[i] && i < capacity - 1; i++)
        dst[i] = src[i];
    dst[i] = 0;
}

// The player in team slot k (AI player index), or -1.
int slotPlayer(int team, int k)
{
    // Only the slot's content is range-checked. Callers must pass a team of 0 or 1 and a slot that
    // exists.
    int p = AI_teams[team].slots[k];
    return p >= 0 && p < AI_PLAYERS ? p : -1;
}

// Gives null for a negative player or one without a squad row. There is no upper bound check on p,
// so it should come from slotPlayer, which filters such values to -1.
const PlayerInfo *playerRecord(int p)
{
    if (p < 0)
        return nullptr;
    const AIPlayer &a = AI_players[p];
    return a.squadRow >= 0 ? MATCHSETUP_player(a.team, a.squadRow) : nullptr;
}

// Picks the board set in rising priority: the home nation's set, the fallback for unlisted
// nations, the special cases for demo, language, mode and team, and last the ADBOARD_TEXTURES
// setting.
int adboardSet()
{
    static const int countries[18][2] = {{8, 3},   {10, 4},  {12, 5},  {24, 6},  {27, 7},  {67, 7},
                                         {32, 8},  {34, 9},  {40, 10}, {41, 11}, {73, 12}, {44, 12},
                                         {59, 13}, {74, 15}, {76, 16}, {77, 17}, {4, 18},  {31, 19}};
    const TeamInfo &home = MATCHSETUP_sides[0].team;
    int set = 14;
    for (const auto &c : countries)
        if (c[0] == home.nation) {
            set = c[1];
            break;
        }
    // No row of the table yields 14, so 14 still standing here means the nation was not listed.
    // The attribute numbers count from 1, hence the - 1.
    if (set == 14 && home.attr[TEAMATTR_USER_MANAGED - 1] == 0)
        set = 2;
    const int mode = OPTIONS_getGameMode(OPTIONS_getCurrent());
    if (CONFIG_getint("DEMO_MODE"))
        set = 21;
    else if (CONFIG_getint("LANGUAGE_ID") == 11 || (mode >= 19 && mode <= 27))
        set = 1;
    else if (home.id == 1387)
        set = 20;
    else if (home.id == 1411)
        set = 1;
    CONFIG_readint("ADBOARD_TEXTURES", &set);
    return set;
}

// The order matters: the records are converted first, then adjusted per side, then range-checked,
// and the referee's kit is picked last because it depends on both teams' final colour indices.
void setupKits()
{
    GameOptions *options = OPTIONS_getCurrent();
    MatchKit kits[BER_KITS];
    std::memset(kits, 0, sizeof kits);
    KIT_selectMatchKits(OPTIONS_getKitChoiceFlag(options), &MATCHSETUP_sides[0].team, &MATCHSETUP_sides[1].team,
                        &kits[BER_KIT_HOME], &kits[BER_KIT_AWAY], &kits[BER_KIT_HOME_KEEPER],
                        &kits[BER_KIT_AWAY_KEEPER], &kits[BER_KIT_REFEREE]);
    for (int k = 0; k < BER_KITS; k++)
        BER_kitFromMatchKit(&kits[k], k, &BER_scene.kits[k]);
    // Relies on the record order: each side's outfield kit at 2 * side, with its keeper's kit
    // right after it.
    for (int side = 0; side < 2; side++) {
        KitRecord &kit = BER_scene.kits[2 * side];
        KitRecord &keeper = BER_scene.kits[2 * side + 1];
        const TeamInfo &team = MATCHSETUP_sides[side].team;
        if (team.nation == 44) {
            if (keeper.colourIndex == 8)
                keeper.numberColour = 22;
            // BER_getKitStyleColour gave 22 for a shirt of colour 19; this nation's shirt takes 15
            // instead, so the override must follow the conversion.
            if (kit.colourIndex == 19)
                kit.numberColour = 15;
        }
        // A match team copied for the match wears its own team's kit files.
        kit.kitFileNumber = keeper.kitFileNumber = (int32_t)DB_matchTeamSource(team.id);
        kit.teamNumber = team.idCopy;
    }
    BER_scene.kits[BER_KIT_REFEREE].kitFileNumber = -1;
    BER_scene.kits[BER_KIT_REFEREE].colours[1] = 19;
    BER_checkKits(BER_scene.kits);
    // Replaces the design number copied by the conversion, which is why BER_checkKits can report a
    // bad referee id without repairing it.
    BER_scene.kits[BER_KIT_REFEREE].kitId =
        BER_chooseRefereeKit(BER_scene.kits[BER_KIT_HOME].colourIndex, BER_scene.kits[BER_KIT_AWAY].colourIndex);
}

// Reads the kit records, so it has to run after setupKits.
void setupRadarColours()
{
    MatchSceneRecord &s = BER_scene;
    const int home = s.kits[BER_KIT_HOME].colourIndex, away = s.kits[BER_KIT_AWAY].colourIndex;
    s.homeColour = BER_getKitColour(home);
    s.awayColour = BER_getKitColour(away);
    const uint32_t awaySecond = BER_getKitColour(s.kits[BER_KIT_AWAY].colours[0]);
    // Colour 22 is plain black (0x80000000) and is shown as 0x805E5D5E instead. That is close to
    // the greys 19 to 21, so when the other side wears one of those, the away side is the one
    // moved to its second colour. With both sides in 22, home gets the grey and away stays black.
    if (home == 22) {
        s.homeColour = 0x805E5D5E;
        if (away == 19 || away == 20 || away == 21)
            s.awayColour = awaySecond;
    } else if (away == 22) {
        s.awayColour = 0x805E5D5E;
        if (home == 19 || home == 20 || home == 21)
            s.awayColour = awaySecond;
    }
    s.officialsColour = 0xFF007700;
    s.ballColour = 0xFFFFFFFF;
    // The ball is white unless an outfield kit has colour 19. Then it becomes 0xFFFEAF00, or
    // 0xFF9B0000 if the compared kit has colour 6 (0x80C0BF3E).
    if (home == 19 || away == 19) {
        const int compared = away == 19 ? home : s.kits[BER_KIT_HOME_KEEPER].colourIndex;
        s.ballColour = compared == 6 ? 0xFF9B0000 : 0xFFFEAF00;
    }
}

void setupPitch()
{
    MatchSceneRecord &s = BER_scene;
    const PitchGeometry &g = PITCH_geometry;
    // Half sizes measured from the centre spot at the origin: width runs along x and length along
    // z. Converting before dividing keeps the half of an odd size, so a length of 105 gives 52.5.
    const float w = (float)g.width / 2, l = (float)g.length / 2;
    const float corners[12] = {w, 0, l, -w, 0, l, -w, 0, -l, w, 0, -l};
    std::memcpy(s.pitchCorners, corners, sizeof corners);
    const float goals[6] = {0, 0, -l, 0, 0, l};
    std::memcpy(s.goalCentres, goals, sizeof goals);
    // The position in this array is the meaning of each value, so entries must not be reordered or
    // dropped.
    const float marks[BER_LANDMARKS] = {(float)g.width,         (float)g.length,      (float)g.boxWidth,
                                        (float)g.boxDepth,      (float)g.spotDistance, (float)g.goalAreaWidth,
                                        (float)g.goalAreaDepth, 48.0f,                 48.0f,
                                        (float)g.goalHeight,    (float)g.goalWidth,    (float)g.circleRadius,
                                        48.0f,                  (float)g.netDepthTop,  (float)g.netDepthBottom};
    std::memcpy(s.landmarks, marks, sizeof marks);
}

void onRenderEffect(int, const void *payload)
{
    // Copied out rather than cast, because an untyped payload pointer promises no alignment.
    RenderEffectPayload p;
    std::memcpy(&p, payload, sizeof p);
    // Thirteen bytes cover the twelve letters and the terminator, so a longer name that merely
    // starts with this text does not match.
    if (std::memcmp(p.name, "depthoffield", 13) != 0)
        return;
    // The value is 16.16 fixed point: 32768 becomes 0.5. Target -3 is the background, 0 up to
    // BER_OBJECTS - 1 is a single object, and other targets are ignored.
    const float value = (float)p.value * (1.0f / 65536.0f);
    if (p.target == -3)
        BER_scene.backgroundFocus = value;
    else if (p.target >= 0 && p.target < BER_OBJECTS)
        BER_scene.objects[p.target].focus = value;
}

void onCrowdReaction(int, const void *payload)
{
    int32_t v;
    std::memcpy(&v, payload, sizeof v);
    // Capped at 3 from above only; a negative value is stored as it comes, like the -1 that set-up
    // starts with.
    BER_scene.crowdReaction = v < 3 ? v : 3;
}

} // namespace

// ---------------------------------------------------------------- colour tables

uint32_t BER_getKitColour(int index)
{
    // An index outside the table falls back to black, the same value as entry 22.
    return index >= 0 && index < BER_KIT_COLOURS ? kitColours[index] : 0x80000000u;
}

// Serves indices 0 to 10; others give opaque black.
uint32_t BER_getRadarColour(int index)
{
    return index >= 0 && index < 11 ? radarColours[index] : 0xFF000000u;
}

// Rows 0 to 7 are looked up in the table and any other row gives 1.
int BER_getControllerColour(int row)
{
    static const int classes[8] = {6, 3, 2, 4, 0, 8, 9, 7};
    return row >= 0 && row < 8 ? classes[row] : 1;
}

// BER_kitFromMatchKit passes the shirt's colour index here and uses the result as the number
// colour. Shirt 19 gives 22 and shirt 22 gives 19, so a number does not vanish into a shirt of its
// own colour.
int BER_getKitStyleColour(int style)
{
    switch (style) {
    case 3: case 6: case 7: case 8: case 12: case 19: case 20: return 22;
    default: return 19;
    }
}

// The 40 rows are every pairing of eight main and five trim colours: row / 5 picks the main, row %
// 5 the trim. Row 13 gives main 2 and trim 3. A bad row or column counts as 0.
int BER_getBootColour(int row, int column)
{
    static const int mains[8] = {6, 7, 2, 4, 3, 1, 10, 0};
    static const int trims[5] = {1, 2, 4, 3, 0};
    if (row < 0 || row > 39)
        row = 0;
    if (column < 0 || column > 1)
        column = 0;
    const int a = mains[row / 5];
    int b = trims[row % 5];
    // Row 11 would pair 2 with 2, so its trim becomes 6. Since 6 is not among the trims, a main
    // that clashed cannot itself be 6.
    if (b == a)
        b = 6;
    return column == 0 ? a : b;
}

// Returns how far a shadow moves in x and z per unit of height y. It reads timeOfDay from the
// scene record, so set-up must have run.
void BER_getShadowProjection(int light, const float point[3], float out[2])
{
    float dx, dy, dz;
    if (light == 0 && !BER_scene.timeOfDay) {
        // Light 0 with timeOfDay 0 acts as a distant source: the direction ignores the point, and
        // the result is always -0.75 and 0.75.
        dx = 9600.0f, dy = 12800.0f, dz = -9600.0f;
    } else {
        // Otherwise the light stands at (1600, 3200, 3200), so the slope changes with the point;
        // at the origin it is -0.5 and -1.
        dx = 1600.0f - point[0], dy = 3200.0f - point[1], dz = 3200.0f - point[2];
    }
    // A point level with the light would divide by zero.
    if (dy == 0.0f)
        dy = 1.0f;
    out[0] = -dx / dy;
    out[1] = -dz / dy;
}

// ---------------------------------------------------------------- kits

// The renderer's kit from the kit choice: the record's colour index is the
// chosen kit's colour word 3 (its primary colour), colour words 1..7 its
// words 4..10; the kit id is the design (keepers and the referee, whose
// designs are their row numbers 1..10 and 1..4) or the design + 1 (team
// kits, designs 0..52).
void BER_kitFromMatchKit(const MatchKit *kit, int record, KitRecord *out)
{
    // Clearing first leaves the fields not set below, such as kitFileNumber and teamNumber, at
    // zero for setupKits to fill.
    std::memset(out, 0, sizeof *out);
    const bool team = record == BER_KIT_HOME || record == BER_KIT_AWAY;
    out->kitId = team ? kit->design + 1 : kit->design;
    out->shortsRaw = kit->style;
    // Styles outside 0..12 fall back to 0 here, while shortsRaw keeps the number as given.
    out->shorts = kit->style >= 0 && kit->style < 13 ? kit->style : 0;
    // Patterns count from 1: 1 to 4 become 0 to 3, and anything else becomes 0.
    out->socks = kit->pattern - 1 >= 0 && kit->pattern - 1 <= 3 ? kit->pattern - 1 : 0;
    out->side = (record / 2) % 2;
    out->colourIndex = kit->colours[2];
    for (int i = 0; i < 7; i++)
        out->colours[i] = kit->colours[3 + i];
    out->word56 = 22;
    out->word60 = 19;
    // Derived from colourIndex, so that field must already be set.
    out->numberColour = BER_getKitStyleColour(out->colourIndex);
    out->awayStrip = team ? (uint16_t)(kit->owner != 0) : 0;
}

// Reports ids outside the valid range and wraps the four team kits back into it in place. The
// referee's id is reported only.
void BER_checkKits(KitRecord kits[BER_KITS])
{
    struct Check {
        int record, high;
        const char *message;
    };
    static const Check checks[4] = {{BER_KIT_HOME, 53, "ERROR: invalid home kit ID %d\n"},
                                    {BER_KIT_AWAY, 53, "ERROR: invalid away kit ID %d\n"},
                                    {BER_KIT_HOME_KEEPER, 10, "ERROR: invalid home goalie kit ID %d\n"},
                                    {BER_KIT_AWAY_KEEPER, 10, "ERROR: invalid away goalie kit ID %d\n"}};
    for (const Check &c : checks) {
        int &id = kits[c.record].kitId;
        if (inRange(id, 1, c.high))
            continue;
        PRINT_print(PRINT_ALERT, c.message, id);
        // The remainder of a negative number is negative in C++, so high is added before the
        // second remainder. With high 53, an id of 0 becomes 1, 54 becomes 2 and -1 becomes 53.
        id = ((id % c.high) + c.high) % c.high + 1;
    }
    if (!inRange(kits[BER_KIT_REFEREE].kitId, 1, 4))
        PRINT_print(PRINT_ALERT, "ERROR: invalid ref goalie kit ID %d\n", kits[BER_KIT_REFEREE].kitId);
}

// Keeps the referee kits that are free against both colours and prefers kit 1, then 3, then 2.
// Colours 1 and 3 have masks 5 and 6, which share only bit 2, so the answer is kit 2.
int BER_chooseRefereeKit(int home, int away)
{
    // Each table entry has at least two of the three bits set, so two entries always share one and
    // some kit is left. A colour outside the table rules nothing out.
    const int m = (inRange(home, 0, 22) ? refereeFree[home] : 7) & (inRange(away, 0, 22) ? refereeFree[away] : 7);
    return (m & 1) ? 1 : (m & 2) ? 3 : 2;
}

// ---------------------------------------------------------------- figures

void BER_computeBodyScale(SceneObject *obj)
{
    // Scales are relative to a figure of 178 cm and 72 kg, which comes out at exactly 1. These are
    // the defaults handed to the settings read below; height and weight must already be in the
    // object.
    float perCm = 0.0064f, maxV = 0.1f, perKg = 0.001f, maxH = 0.06f;
    CONFIG_readfloat("PLAYERSCALE_VSCALE_PER_CM", &perCm);
    CONFIG_readfloat("PLAYERSCALE_MAX_VSCALE", &maxV);
    CONFIG_readfloat("PLAYERSCALE_HSCALE_PER_KG", &perKg);
    CONFIG_readfloat("PLAYERSCALE_MAX_HSCALE", &maxH);
    int height = obj->height, weight = obj->weight;
    // A test setting that ignores the real build and alternates by slot: odd indices are 240 cm
    // and 150 kg, even ones 140 cm and 40 kg.
    if (CONFIG_getint("PLAYER_SCALE_USE_EXTREMES") == 1) {
        const bool odd = obj->index & 1;
        height = odd ? 240 : 140;
        weight = odd ? 150 : 40;
    }
    float dv = (float)(height - 178) * perCm;
    if (dv > maxV)
        dv = maxV;
    // The lower bound is fixed, unlike the upper one, so no figure is drawn under 0.95 of normal
    // height through this term.
    if (dv < -0.05f)
        dv = -0.05f;
    obj->vScale = 1.0f + dv;
    // Compares the weight with the one expected for the height, in whole kilograms. At 190 cm and
    // 80 kg, 76 is expected, so the excess of 4 gives 0.004 with the default rate.
    float dh = (float)(weight - height * 72 / 178) * perKg;
    if (dh > maxH)
        dh = maxH;
    if (dh < -maxH)
        dh = -maxH;
    // Builds on vScale, so a taller figure is also wider: the example above has vScale 1.0768 and
    // hScale 1.0808.
    obj->hScale = dh + obj->vScale;
    // Figures below normal height get limbs shortened by a further twentieth: 0.95 becomes 0.9025.
    obj->limbScale = obj->vScale < 1.0f ? obj->vScale * 0.95f : obj->vScale;
}

// Multiplies each element of a 4x4 matrix by a row factor and a column factor: a for rows 0 and 3,
// b for rows 1 and 2, c for columns 0 and 3, d for columns 1 and 2.
void BER_scaleMatrix(float a, float b, float c, float d, float *m)
{
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < 4; col++) {
            // The corner element is the homogeneous one and must keep its value, or the whole
            // transform would be rescaled.
            if (r == 3 && col == 3)
                continue;
            const float rf = r == 0 || r == 3 ? a : b;
            const float cf = col == 0 || col == 3 ? c : d;
            m[4 * r + col] *= rf * cf;
        }
}

// Changes the matrices in place; bones must hold 26 matrices of 16 floats. Row factors apply the
// figure's own scale, and the column factors 1/v and 1/h cancel that of a parent bone so it does
// not build up along the chain. Bone 0 gets no cancelling, bone 4 gets only the cancelling and so
// keeps its normal size, and bones 8 and 12 use the limb scale.
void BER_scaleBones(const SceneObject *obj, float *bones)
{
    float body = 1.0f;
    CONFIG_readfloat("BODY_SCALE", &body);
    const float v = obj->vScale, h = obj->hScale * body, limb = obj->limbScale;
    for (int bone = 0; bone < 26; bone++) {
        float *m = bones + 16 * bone;
        if (bone == 0)
            BER_scaleMatrix(v, h, 1, 1, m);
        else if (bone == 4)
            BER_scaleMatrix(1, 1, 1 / v, 1 / h, m);
        else if (bone == 8 || bone == 12)
            BER_scaleMatrix(limb, limb, 1 / v, 1 / h, m);
        else
            BER_scaleMatrix(v, h, 1 / v, 1 / h, m);
    }
}

// Folds the six hair colours into classes 0, 1 and 3. An unknown colour gives 3, the class of the
// fallback colour used in set-up.
int BER_hairColourClass(int colour)
{
    static const int hairClass[6] = {0, 1, 1, 3, 3, 0};
    return colour >= 0 && colour < 6 ? hairClass[colour] : 3;
}

// Builds 1 to 8 are folded onto a smaller set of types, 9 and above pass through unchanged, and
// the rest, including 0 and negatives, become 4.
int BER_bodyTypeOf(int build)
{
    switch (build) {
    case 1: case 8: return 8;
    case 2: return 2;
    case 3: return 3;
    case 5: case 7: return 5;
    case 6: return 6;
    default: return build >= 9 ? build : 4;
    }
}

// Fills one figure from its group and index, which the caller must have set. It may run again on
// the same object during a match, and a slot with no player only clears present and leaves the
// other appearance fields as they were.
void BER_setupSceneObject(SceneObject *obj)
{
    obj->word292 = 0;
    obj->rebuildFlags = 13;
    obj->abbreviation = 0;
    obj->word140 = 2;
    obj->rightHand = obj->leftHand = 1;
    const bool demo = CONFIG_getint("DEMO_MODE") != 0;
    if (obj->group == 2) {
        obj->present = 1;
        copyText(obj->name, 40, textReferee);
        copyText(obj->numberText, 4, textXXX);
        obj->shirtNumber = -1;
        obj->kind = 4;
        // The demo uses fixed looks; otherwise hair is 1 to 6 and skin 0 to 3 at random.
        if (obj->index == 0) {
            if (demo) {
                refereeHair = 2, refereeSkin = 0;
            } else {
                refereeHair = (int)(RAND_get() % 6) + 1;
                refereeSkin = (int)(RAND_get() & 3);
            }
        }
        obj->hairStyle = obj->hairStyle2 = refereeHair;
        obj->skin = refereeSkin;
        obj->hairColour = 3;
        obj->hairColourClass = 3;
        obj->sleeves = 0;
        // The reference build, so officials get a body scale of 1 unless the extremes setting is
        // on.
        obj->height = 178;
        obj->weight = 72;
        BER_computeBodyScale(obj);
        obj->bootColours[0] = 0, obj->bootColours[1] = 1;
        obj->head = obj->headVariant = 0;
        obj->bodyType = 6;
        return;
    }
    const int team = obj->group;
    // A player count of 0 is treated as not known yet, so the slot is still looked up; otherwise
    // slots at or past the count are empty.
    const int p = obj->index < AI_teams[team].playerCount || AI_teams[team].playerCount == 0
                      ? slotPlayer(team, obj->index)
                      : -1;
    const PlayerInfo *rec = playerRecord(p);
    if (p < 0 || !rec) {
        obj->present = 0;
        return;
    }
    // The database record's appearance bytes: attrA hair style, attrB the
    // boot row, attrC the head, attrD the build.
    const int boot = rec->attrB;
    // The stored byte counts from 1, with 0 or anything above 40 meaning row 0. A byte of 14
    // becomes row 13.
    const int row = boot == 0 || boot > 40 ? 0 : boot - 1;
    obj->bootColours[0] = BER_getBootColour(row, 0);
    obj->bootColours[1] = BER_getBootColour(row, 1);
    obj->hairStyle = rec->attrA;
    obj->head = rec->attrC;
    obj->headVariant = 0;
    int value = -1;
    if (CONFIG_exists("HEAD_OVERRIDE")) {
        value = CONFIG_getint("HEAD_OVERRIDE");
        // One setting covers two fields: values above 99 select head 1 with that value as its
        // variant, 0 to 99 select a plain head, and a negative value leaves the player's own.
        if (value > 99)
            obj->head = 1, obj->headVariant = value;
        else if (value >= 0)
            obj->head = value, obj->headVariant = 0;
    }
    if (CONFIG_exists("HAIR_OVERRIDE") && CONFIG_getint("HAIR_OVERRIDE") >= 0)
        obj->hairStyle = CONFIG_getint("HAIR_OVERRIDE");
    int hairColour = rec->hairColour <= 5 ? rec->hairColour : 3;
    const char *hc = CONFIG_getstring("HAIR_COLOUR_OVERRIDE");
    // "NO" in either case keeps the player's colour. Any other text that is not in the list gives
    // colour 3, set before the search.
    if (hc && strcasecmp(hc, "NO") != 0) {
        static const char *const names[6] = {"bl", "br", "rd", "bk", "as", "mb"};
        hairColour = 3;
        for (int i = 0; i < 6; i++)
            if (strcasecmp(hc, names[i]) == 0)
                hairColour = i;
    }
    copyText(obj->name, 40, rec->fullName);
    // The frame update compares this id with the players in the slots to notice that a player has
    // moved.
    obj->playerId = rec->id;
    // Kept, like the keeper flag, so that the frame update can spot a change and set the figure up
    // again.
    obj->appearanceKey = rec->imageFlag;
    const AIPlayer &a = AI_players[p];
    obj->keeper = a.position == 0 ? 1 : 0;
    obj->shirtNumber = a.squadRow + 1;
    char number[16] = {};
    // The remainder limits the number to three digits, which fit the four-element text with its
    // terminator.
    std::snprintf(number, sizeof number, "%d", obj->shirtNumber % 1000);
    for (int i = 0; i < 4; i++)
        obj->numberText[i] = i < 3 ? (uint16_t)(unsigned char)number[i] : 0;
    // Gives 0 and 1 for the home outfield player and keeper, 2 and 3 for the away ones; officials
    // use 4. This is the order of the team kit records.
    obj->kind = (team == 0 ? 0 : 2) + (obj->keeper ? 1 : 0);
    obj->height = rec->heightCm;
    obj->weight = rec->weightKg;
    BER_computeBodyScale(obj);
    obj->skin = rec->skinTone & 3;
    obj->hairColour = hairColour;
    obj->hairColourClass = BER_hairColourClass(hairColour);
    const int captain = MATCHSETUP_sides[team].team.sheet.captain;
    // Bit 0 comes from the player's record and bit 1 marks the captain, so a captain with the
    // first bit set has 3.
    obj->sleeves = (rec->attrH & 1) + (captain == rec->id ? 2 : 0);
    // Copied after the overrides so that both fields show the overridden style.
    obj->hairStyle2 = obj->hairStyle;
    obj->bodyType = BER_bodyTypeOf(rec->attrD);
    obj->present = 1;
}

// ---------------------------------------------------------------- set-up

void BER_setupMatchScene()
{
    GameOptions *options = OPTIONS_getCurrent();
    const int modeClass = OPTIONS_getModeClass(options);
    const int gameMode = OPTIONS_getGameMode(options);
    showPlayers = modeClass != 1;
    MatchSceneRecord &s = BER_scene;
    if (gameMode == 1) {
        // The attract match shows its replays, cut-scenes, clock and score,
        // and no indicators or labels.
        OPTIONS_setAutoReplay(options, 1);
        OPTIONS_setCutScenes(options, 1);
        OPTIONS_setTimeDisplay(options, 1);
        OPTIONS_setScoreDisplay(options, 1);
        OPTIONS_setSceneWord(options, 0);
        OPTIONS_setFixedClock(options, 0);
        OPTIONS_setIndicators(options, 0);
        OPTIONS_setPlayerLabels(options, 0);
    }
    // This branch must return before the clearing below, which would wipe the loaded record. Rates
    // of zero or less leave the step clock as it is.
    if (gameMode == 5) {
        // A saved highlight: its record was loaded whole; its clock rates
        // come back and the replay page opens.
        s.word8348 = 1;
        s.crowdReaction = 1;
        if (s.stepRate > 0)
            STEPCLOCK_setStepRate(s.stepRate);
        if (s.ticksPerStep > 0)
            STEPCLOCK_setTicksPerStep(s.ticksPerStep);
        if (s.inputRate > 0)
            STEPCLOCK_setInputRate(s.inputRate);
        SESSION_requestPauseScreen(12, 0);
        return;
    }
    // Everything set from here on depends on starting from zero, so nothing may be stored in the
    // record earlier on this path.
    std::memset(&s, 0, sizeof s);
    s.word8348 = 1;
    s.objectCount = BER_OBJECTS;
    s.kitCount = BER_KITS;
    s.category = 0;
    s.adboardTextures = adboardSet();
    setupKits();
    for (int g = 0; g < 3; g++) {
        s.team[g].name = g;
        const int count = g < 2 ? 11 : 3;
        for (int i = 0; i < count; i++) {
            // Objects 0 to 10 are the home team, 11 to 21 the away team and 22 to 24 the
            // officials. The frame update counts on the same layout.
            SceneObject &o = s.objects[g * 11 + i];
            o.group = g;
            o.index = i;
            BER_setupSceneObject(&o);
        }
    }
    setupPitch();
    s.statusWord = modeClass == 1 ? 0 : 3;
    s.overlayCounts[0] = s.overlayCounts[1] = 3;
    s.trophy = BER_trophyForTier(OPTIONS_getCompetitionTier(options));
    // The shape text keeps the under-22 trophy's old stem; its files use "u22".
    std::snprintf(s.trophyShape, sizeof s.trophyShape, "%s.fsh", s.trophy == 3 ? "utwo" : BER_getTrophy(s.trophy)->name);
    s.timeOfDay = OPTIONS_getMatchTimeOfDay(options) ? 1 : 0;
    s.weather = OPTIONS_getMatchWeather(options) == 1 ? 2 : 0;
    static const int stadiums[13] = {4, 8, 5, 6, 7, 0, 0, 9, 10, 11, 12, 13, 14};
    const int stadium = OPTIONS_getMatchStadium(options);
    // Stadium numbers outside the table get model 0, which entries 5 and 6 also use.
    s.stadiumModel = stadium >= 0 && stadium < 13 ? stadiums[stadium] : 0;
    // Only a positive setting counts, so model 0 cannot be forced this way.
    if (CONFIG_getint("STADIUM_MODEL") > 0)
        s.stadiumModel = CONFIG_getint("STADIUM_MODEL");
    // Follows the stadium model after its override; a separate setting can then change the boards
    // alone.
    s.adboardModel = s.stadiumModel;
    CONFIG_readint("ADBOARD_MODEL", &s.adboardModel);
    s.adboardVariant = modeClass == 1 ? 0 : 2;
    s.crowdReaction = -1;
    // The handlers write into the record, so they are attached only after it has been cleared and
    // crowdReaction has its starting value.
    BER_subscribeEvents();
    setupRadarColours();
    s.renderMode = 0;
    s.markerSwitch = 0;
    // Derived from timeOfDay, which must be set above.
    s.lightingMode = s.timeOfDay ? 4 : 1;
    s.trophyHolder = -1;
}

// Sets up again only the objects whose setupAgain flag is raised, then lowers it so the work is
// done once per request.
void BER_refreshSceneObjects()
{
    for (SceneObject &o : BER_scene.objects)
        if (o.setupAgain) {
            BER_setupSceneObject(&o);
            o.setupAgain = 0;
        }
}

// Once per match entry: the bus drops every subscription when the match
// is left.
void BER_subscribeEvents()
{
    // The sizes given here must match what the handlers copy out of the payload.
    EVENT_subscribe(EVENT_RENDER_EFFECT, sizeof(RenderEffectPayload), onRenderEffect);
    EVENT_subscribe(EVENT_CROWD_REACTION, 4, onCrowdReaction);
}

// ---------------------------------------------------------------- per frame

void BER_updateSceneObjects()
{
    MatchSceneRecord &s = BER_scene;
    const bool replay = SESSION_isInstantReplay() || SESSION_isReplayShowing() || REPLAY_isPlaying();
    Fixed position[3];
    int heading, pitch, fov, roll = 0;
    // Replays, the external camera and render mode 2 use the live view; otherwise the view comes
    // from the captured poses, like the figures' positions.
    if (replay || CAMERA_getMode() == CAMVIEW_EXTERNAL || s.renderMode == 2) {
        CAMERA_getView(position, &heading, &pitch, &fov, &roll);
    } else {
        FixVec3 eye;
        int32_t h, p, f, r;
        POSECAP_getCamera(&eye, &h, &p, &f, &r, 1, 65536);
        position[0] = eye.x, position[1] = eye.y, position[2] = eye.z;
        heading = h, pitch = p, fov = f, roll = r;
    }
    // A step captured before the camera was placed holds no field of view:
    // the live camera's stands in, and the last one drawn if it has none
    // either (a zero angle cannot be projected).
    if (fov <= 0) {
        Fixed livePosition[3];
        int h, p, f = 0, r = 0;
        CAMERA_getView(livePosition, &h, &p, &f, &r);
        fov = f > 0 ? f : lastFov;
    }
    // Remembered for a later frame in which both sources give no field of view.
    lastFov = fov;
    // Angles come in 65536ths of a turn, so 16384 becomes a quarter turn, PI / 2.
    const float toRad = 2.0f * PI / 65536.0f;
    for (int i = 0; i < 3; i++)
        s.camera[i] = (float)position[i] * (1.0f / 65536.0f);
    s.cameraAngles[0] = (float)heading * toRad;
    s.cameraAngles[1] = -(float)pitch * toRad;
    s.cameraAngles[2] = (float)roll * toRad;
    s.fieldOfView = (float)fov * toRad;
    s.word64 = 0.6f;
    s.word68 = -1.4f;
    s.word72 = 0.1f;

    // Filled in slot order: 0 to 10 home, 11 to 21 away, then the referee at 22 and the linesmen
    // at 23 and 24.
    FixVec3 pos[BER_OBJECTS];
    FixVec3 ball;
    uint32_t ballWord = 0;
    if (replay) {
        ReplayScene rs;
        // Whatever the replay does not fill in is then read as zero.
        std::memset(&rs, 0, sizeof rs);
        REPLAY_getScene(&rs, 1);
        for (int t = 0; t < 2; t++)
            for (int k = 0; k < 11; k++)
                pos[t * 11 + k] = {rs.team[t][k][0], rs.team[t][k][1], rs.team[t][k][2]};
        pos[22] = {rs.referee[0], rs.referee[1], rs.referee[2]};
        for (int k = 0; k < 2; k++)
            pos[23 + k] = {rs.linesman[k][0], rs.linesman[k][1], rs.linesman[k][2]};
        ball = {rs.ball[0], rs.ball[1], rs.ball[2]};
        ballWord = rs.ballRotation;
    } else {
        // The linesmen's pointer comes before the referee's here, yet both land in the same places
        // as in the replay branch.
        POSECAP_getPositions(pos, pos + 11, pos + 23, pos + 22, &ball, &ballWord, 1, 65536);
    }
    s.ball[0] = (float)ball.x / 65536.0f;
    s.ball[1] = (float)ball.y / 65536.0f;
    s.ball[2] = (float)ball.z / 65536.0f;
    // Two angles share one word: the low 10 bits in 1024ths of a turn and the bits from 12 up in
    // 262144ths. Angles above half a turn are folded once, so 768 in the low bits becomes -PI / 2.
    float spin[2] = {(float)(ballWord & 1023) * 2 * PI / 1024, (float)(ballWord >> 12) * 2 * PI / 262144};
    for (int i = 0; i < 2; i++)
        s.ballSpin[i] = spin[i] > PI ? spin[i] - 2 * PI : spin[i];

    // Must follow the ball position, because the aim arrow starts at s.ball.
    BER_updateSwitches();
    for (int t = 0; t < 2; t++)
        s.onPitch[t] = AI_teams[t].playerCount > 0 ? AI_teams[t].playerCount : 11;
    // Slot re-indexing: an object follows its player to his new slot.
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 11; k++) {
            SceneObject &o = s.objects[t * 11 + k];
            const int p = slotPlayer(t, o.index);
            // An object with no player id, or whose slot still holds its player, needs no change.
            if (o.playerId == 0 || (p >= 0 && AI_players[p].dbId == o.playerId))
                continue;
            int found = -1;
            for (int j = 0; j < 11 && found < 0; j++) {
                const int q = slotPlayer(t, j);
                if (q >= 0 && AI_players[q].dbId == o.playerId)
                    found = j;
            }
            // If object 3 was set up for a player now found in slot 7, its index becomes 7 while
            // its place in the array stays the same.
            if (found >= 0) {
                o.index = found;
                continue;
            }
            // The player is in none of the slots any more, so the whole team returns to slots 0 to
            // 10 in order, and the break ends the scan for this team only.
            for (int j = 0; j < 11; j++)
                s.objects[t * 11 + j].index = j;
            break;
        }
    // Rebuilt on each update, after the re-indexing, so that it names the player each object now
    // stands for.
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 11; k++)
            scenePlayer[t][k] = slotPlayer(t, s.objects[t * 11 + k].index);
    // Twice the pitch length in 16.16 fixed point, 210.0 for a length of 105. A figure with x
    // beyond it is taken as off the scene and keeps its last drawn position.
    const Fixed limit = (Fixed)PITCH_geometry.length << 17;
    for (int i = 0; i < BER_OBJECTS; i++) {
        SceneObject &o = s.objects[i];
        if (o.group == 2) {
            o.present = 1;
        } else {
            o.present = o.index < s.onPitch[o.group] ? 1 : 0;
            if (o.present) {
                const int p = slotPlayer(o.group, o.index);
                const PlayerInfo *rec = playerRecord(p);
                // A changed picture flag, or a player who has become or stopped being the keeper,
                // needs a different look, so the object is filled again.
                if (rec && (rec->imageFlag != o.appearanceKey || (AI_players[p].position == 0) != (o.keeper != 0)))
                    BER_setupSceneObject(&o);
                if (!rec)
                    o.present = 0;
            }
        }
        if (!showPlayers)
            o.present = 0;
        // Positions are in slot order, so a player's is found by his current slot rather than his
        // object number; officials keep their fixed places.
        const int source = o.group == 2 ? i : o.group * 11 + o.index;
        if (pos[source].x > limit) {
            o.present = 0;
            continue;
        }
        o.x = (float)pos[source].x / 65536.0f;
        o.y = (float)pos[source].y / 65536.0f;
        o.z = (float)pos[source].z / 65536.0f;
    }
    // Runs after all objects are placed, and also for those that are not present.
    if (motionHook)
        for (int i = 0; i < BER_OBJECTS; i++)
            motionHook(i);
}

// The power meter on show (the home side's, else the away side's; none at a
// throw-in, which is aimed with the cursor), and the aim arrow of a human
// taker kicking a restart: from where the ball starts (the aim less half the
// curl), bending by the curl over its joints to where the ball turns to,
// raised by the elevation. Nothing while a pause menu, a replay or a popup
// is up.
static void updatePowerMarker(MatchSceneRecord &s, bool replay)
{
    Fixed shown = CONTROL_getPowerMeterDisplay(0);
    if (!shown)
        shown = CONTROL_getPowerMeterDisplay(1);
    s.powerMeter = AI_state.playState == PLAYSTATE_THROW_IN ? 0 : shown;

    // Cleared before the checks, so each early return leaves the arrow off.
    s.markerSwitch = 0;
    std::memset(s.marker, 0, sizeof s.marker);
    const int taker = AI_state.setPieceKicker;
    if (replay || SESSION_isPauseMenuOpen() || POPUP_getState() != 0)
        return;
    // The aim must belong to the current taker and a controller must be driving him. The range
    // checks come before AI_players is indexed with taker.
    if (AI_state.restartTakerMode != 1 || taker < 0 || taker >= AI_PLAYERS || SETPIECE_restartAim.taker != taker ||
        AI_players[taker].controller < 0)
        return;
    const int team = AI_players[taker].team & 1;
    // Shown while power is being built up, and afterwards for as long as the meter stays above
    // zero.
    if (!CONTROL_isPowering(team) && CONTROL_getPowerMeter(team) <= 0)
        return;
    const RestartAim &aim = SETPIECE_restartAim;
    // In 1024ths of a turn: an aim of 100 with a curl of 40 starts at 80.
    int start = aim.aimHeading - aim.curl / 2;
    // Wraps the heading onto one turn: 520 becomes -504, while 512 stays as it is.
    start = ((start + 511) & 1023) - 511; // -511..512
    s.markerSwitch = 1;
    s.marker[0] = s.ball[0], s.marker[1] = s.ball[1], s.marker[2] = s.ball[2];
    // The heading stays in 1024ths of a turn, while elevation and bends are stored in radians.
    s.marker[BER_MARKER_HEADING] = (float)start;
    s.marker[BER_MARKER_ELEVATION] = (float)aim.elevation * (2.0f * PI / 1024.0f);
    // Each joint entry receives a fifth of the curl: a curl of 50 gives 10/1024 of a turn, about
    // 0.061 radians.
    const float bend = (float)aim.curl * (2.0f * PI / 1024.0f) / 5.0f;
    for (int i = 0; i < 6; i++)
        s.marker[BER_MARKER_BENDS + i] = bend;
    s.marker[11] = (float)CONTROL_getPowerMeter(team) * (1.0f / 65536.0f);
}

// Recomputes the panel switches from the options and match state on each call, so values written
// to them elsewhere last only until the next one.
void BER_updateSwitches()
{
    MatchSceneRecord &s = BER_scene;
    GameOptions *options = OPTIONS_getCurrent();
    const int hud = OPTIONS_getHud(options);
    const bool replay = SESSION_isInstantReplay() || SESSION_isReplayShowing();
    const bool cutScene = CUTSCENE_getState() == CUTSCENE_STATE_PLAYING;
    // True outside play state 9 and during a cut-scene, replay or pause menu; it turns off the
    // running clock and the radar.
    const bool quiet = cutScene || AI_state.playState != 9 || replay || SESSION_isPauseMenuOpen();
    const int modeClass = OPTIONS_getModeClass(options);
    s.ballTrailSwitch = 1;
    s.passIndicatorA = s.passIndicatorB = 0;
    if (hud) {
        const int style = OPTIONS_getPassIndicator(options);
        // Style 0 shows A, 1 shows B and 2 shows both; with the display off, both stay off.
        s.passIndicatorA = style == 0 || style == 2;
        s.passIndicatorB = style == 1 || style == 2;
    }
    s.powerBarSwitch = hud && OPTIONS_getPowerBar(options);
    s.clockSwitch2 = hud && OPTIONS_getTimeDisplay(options) && !quiet && modeClass != 2;
    // The shoot-out's clock layout shows between the kicks.
    s.clockPanelSwitch = s.clockSwitch2 || (AI_clock.periodKind == PERIOD_SHOOTOUT && AI_state.playState != 16 &&
                                            AI_state.playState != 17);
    uint32_t time = 0, added = 0;
    AI_getMatchClock(&time, &added);
    s.clockSeconds = (int32_t)time;
    s.addedSeconds = (int32_t)added;
    s.replayMarkSwitch = SESSION_isInstantReplay() || modeClass == 2;
    s.captionSwitch = modeClass == 2;
    s.team[0].score = STATS_match.score[0];
    s.team[1].score = STATS_match.score[1];
    // Follows the fixed-clock option, which set-up clears for the attract match, so the radar
    // stays off there while that option is clear.
    s.radarSwitch = OPTIONS_getFixedClock(options) && hud && !cutScene && SESSION_isPlaying() && !quiet;
    // Also counts a playing replay that the local flag leaves out, so the arrow is hidden then
    // too.
    updatePowerMarker(s, replay || REPLAY_isPlaying());
}

// Only switch 0 returns its previous value; switch 1 sets showPlayers and returns 0, as do unknown
// numbers. The clock panel value holds until BER_updateSwitches works it out again.
int BER_setSceneSwitch(int which, int value)
{
    if (which == 0) {
        const int old = BER_scene.clockPanelSwitch;
        BER_scene.clockPanelSwitch = value;
        return old;
    }
    if (which == 1)
        showPlayers = value;
    return 0;
}

int BER_getSceneSwitch(int which)
{
    return which == 0 ? BER_scene.clockPanelSwitch : which == 1 ? showPlayers : 0;
}

// Mode 2 makes the frame update use the live camera; set-up puts the mode back to 0.
void BER_setRenderMode(int mode)
{
    BER_scene.renderMode = mode;
}

// Replaces the previous hook; passing null turns the calls off.
void BER_setMotionHook(BER_motionHook hook)
{
    motionHook = hook;
}

// Gives the player as of the last update, or -1 for an empty slot or an argument out of range.
int BER_getScenePlayer(int team, int k)
{
    return team >= 0 && team < 2 && k >= 0 && k < 11 ? scenePlayer[team][k] : -1;
}

// Records the player for the object and, if he is in one of the team's slots, points the object at
// that slot too. With -1 or a player in no slot, only the table changes, and the next frame update
// rebuilds that.
void BER_setScenePlayer(int team, int k, int player)
{
    if (team < 0 || team > 1 || k < 0 || k > 10)
        return;
    scenePlayer[team][k] = player;
    for (int j = 0; j < 11; j++)
        if (player >= 0 && slotPlayer(team, j) == player)
            BER_scene.objects[team * 11 + k].index = j;
}

// Returns a pointer to constant text that must not be freed. Any index other than 1 or 2 gives the
// "XXX" text.
const uint16_t *BER_getSceneText(int index)
{
    switch (index) {
    case 1: return textOfficials;
    case 2: return textReferee;
    default: return textXXX;
    }
}
