// The front end's player preview: the description applied to the scene
// record, the idles of the front end's motion bank, the easing view.
#include "frontend/render/mofe.h"

#include "cmn/print.h"
#include "cmn/rand.h"
#include "data/dbteam.h"
#include "frontend/framework/feobj.h"
#include "frontend/render/fe3d.h"
#include "frontend/widgets/fewidgets.h"
#include "match/motion.h"
#include "match/pose.h"
#include "render/ber.h"
#include "render/matchscene.h"
#include "shell/datapath.h"

#include <cstring>
#include <initializer_list>

namespace {

// Shows one player in the front end by writing a preview description into the shared scene record
// BER_scene, playing idle clips on him and easing the camera. MOFE_init sets defaults, applies the
// description, loads the motion bank and starts FE3D; MOFE_update then advances the clip and view,
// and MOFE_render draws. MOFE_setupTeam compares each new description with the scene, tells FE3D
// what changed and may pick an idle, which the next update starts. Module state is kept in mofe,
// which MOFE_purge resets. An idle's index selects both its name here and its row in views.
const char *const idleNames[MOFE_IDLES] = {"AAAAAA", "QSEDIZ", "QSEDZZ2", "TRIDLZ4", "TRIDLB17", "TRIDLA2", "QSEDIB4"};
// Looping idles (the motion system's loop flag on the clip).
constexpr uint16_t LOOPS = MSTATE_LOOPS;

// Camera x, y, z, pitch, heading, roll, field of view. Rows 4..6 take row
// 0's view.
const float views[MOFE_IDLES][MOFE_VIEW_VALUES] = {
    {-3.5f, 45.5f, 365.0f, 0.02f, -3.07f, 0.0f, 0.264f}, {-3.5f, 45.5f, 365.0f, 0.02f, -3.07f, 0.0f, 0.264f},
    {-3.5f, 45.5f, 365.0f, 0.02f, -3.07f, 0.0f, 0.264f}, {2.5f, 88.5f, 96.0f, -0.03f, -3.07f, 0.0f, 0.289f},
    {-3.5f, 45.5f, 365.0f, 0.02f, -3.07f, 0.0f, 0.264f}, {-3.5f, 45.5f, 365.0f, 0.02f, -3.07f, 0.0f, 0.264f},
    {-3.5f, 45.5f, 365.0f, 0.02f, -3.07f, 0.0f, 0.264f}};

// What a changed field of the description brings on: change flags and the
// idles to choose from (one at random; none: the idle stays).
struct FieldRule {
    int flags;
    int choices[3];
    int count;
};
// The order must match the rows of fieldRules below, since applyRule indexes them by these values.
enum { F_TEAM, F_KIT, F_KEEPER, F_STYLES, F_COLOURS, F_NUMBER, F_SKIN, F_FACE, F_HAIR, F_HEAD, F_BOOTS, F_BODY,
       F_FIELDS };
const FieldRule fieldRules[F_FIELDS] = {
    {FE3D_CHANGE_KIT, {2, 5}, 2},                      // team: show the kit
    {FE3D_CHANGE_KIT, {2, 5}, 2},                      // home or away kit
    {FE3D_CHANGE_KIT | FE3D_CHANGE_MODELS, {6}, 1},    // the keeper's strip and gloves
    {FE3D_CHANGE_KIT, {5}, 1},                         // shirt, shorts and socks designs
    {FE3D_CHANGE_COLOURS, {5}, 1},                     // kit colours: the same files
    {FE3D_CHANGE_KIT, {}, 0},                          // shirt number: the camera stays
    {FE3D_CHANGE_KIT, {3}, 1},                         // skin tone: a close look
    {FE3D_CHANGE_HEAD, {3}, 1},                        // face
    {FE3D_CHANGE_KIT | FE3D_CHANGE_MODELS, {3}, 1},    // hair style and colour
    {FE3D_CHANGE_HEAD, {3}, 1},                        // head
    {FE3D_CHANGE_KIT, {}, 0},                          // boots
    {FE3D_CHANGE_MODELS, {4}, 1},                      // height, weight, build
};

// active says that MOTION_init has succeeded and MOFE_purge must undo it; started says that FE3D
// runs as well, and MOFE_update, MOFE_render and the setup hook do nothing without it.
struct Mofe {
    int started;
    int active; // a bank and a motion system are ours
    void *bank;
    int bankSize;
    MotionState *state;
    MotionPose pose;
    int currentIdle, targetIdle;
    int32_t lastBlend;
    float current[MOFE_VIEW_VALUES], target[MOFE_VIEW_VALUES];
};
Mofe mofe;

int32_t remainingOf(const MotionState *s) { return s ? s->endTime - s->time : 0; }

void writeView()
{
    MatchSceneRecord &s = BER_scene;
    s.camera[0] = mofe.current[0];
    s.camera[1] = mofe.current[1];
    s.camera[2] = mofe.current[2];
    // The presets list pitch before heading while the scene takes heading first, so indices 3 and
    // 4 swap places.
    s.cameraAngles[0] = mofe.current[4]; // heading
    s.cameraAngles[1] = mofe.current[3]; // pitch
    s.cameraAngles[2] = mofe.current[5];
    s.fieldOfView = mofe.current[6];
}

// One player standing at the origin in kit 0, lit as the viewer lights him.
void sceneDefaults()
{
    // MOFE_setupTeam reports a field only when it differs from what stands here, so these defaults
    // decide what the first description changes: shirtNumber -1 makes even number 0 count as new.
    MatchSceneRecord &s = BER_scene;
    std::memset(&s, 0, sizeof s);
    s.objectCount = 1;
    s.kitCount = 1;
    s.lightingMode = 1;
    for (KitRecord &k : s.kits) {
        k.kitId = 1;
        k.word56 = 22;
        k.word60 = 19;
        k.numberColour = 19;
    }
    s.kits[BER_KIT_REFEREE].kitId = 1;
    SceneObject &o = s.objects[0];
    o.present = 1;
    o.word140 = 2;
    o.rightHand = o.leftHand = 1;
    o.height = 178;
    o.weight = 76;
    o.bodyType = 6;
    o.shirtNumber = -1;
    BER_computeBodyScale(&o);
}

int clampColour(int c) { return c % BER_KIT_COLOURS; }

// Whether the team's own kit file shows: a team of the database with its
// own design (42).
bool ownKit(uint32_t team, int style)
{
    if (style < 42 || team == 0 || team >= 0xFFFF)
        return false;
    static TeamInfo info;
    std::memset(&info, 0, sizeof info);
    return DB_getTeam(&info, team, 0) != 0;
}

void applyRule(int field, int *flags, int *choice)
{
    const FieldRule &r = fieldRules[field];
    *flags |= r.flags;
    // Flags add up over the rules, but the last rule with choices decides the idle; one without
    // choices leaves an earlier pick alone. A single choice draws no random number.
    if (r.count > 0)
        *choice = r.choices[r.count > 1 ? (int)(RAND_get() % (uint32_t)r.count) : 0];
}

// 1 when the field took a new value (results are or-ed: every field is
// updated).
template <typename T, typename V> int update(T &field, V value)
{
    // Comparing after conversion to the field's type keeps a value that does not fit from counting
    // as new on every call: an unsigned 8-bit field given 256 stores 0 and compares equal next
    // time.
    if (field == (T)value)
        return 0;
    field = (T)value;
    return 1;
}

} // namespace

const char *MOFE_idleName(int index) { return index >= 0 && index < MOFE_IDLES ? idleNames[index] : nullptr; }
const float *MOFE_viewPreset(int index) { return index >= 0 && index < MOFE_IDLES ? views[index] : nullptr; }

void MOFE_setupTeam(const void *record)
{
    PreviewDesc d;
    std::memset(&d, 0, sizeof d);
    // Without a record the all-zero description is used. Otherwise a whole PreviewDesc is read, so
    // the caller's block must be at least that long.
    if (record)
        std::memcpy(&d, record, sizeof d);
    MatchSceneRecord &s = BER_scene;
    SceneObject &o = s.objects[0];
    KitRecord &k = s.kits[0];
    int flags = 0, choice = -1;
    const uint32_t team = d.team >= 0xFFFF ? 0 : d.team;
    if (update(s.homeTeamId, team)) {
        k.kitFileNumber = k.teamNumber = (int32_t)team;
        applyRule(F_TEAM, &flags, &choice);
    }
    // The single | matters here and below: with || the second field would not be written once the
    // first had changed.
    if (update(k.awayStrip, d.kit == 1 ? 1 : 0) | update(k.side, d.kit == 1 ? 1 : 0))
        applyRule(F_KIT, &flags, &choice);
    o.playerId = (int32_t)(d.player >= 0xFFFF ? 0 : d.player);
    const int keeper = d.goalkeeper ? 1 : 0;
    if (update(o.keeper, keeper))
        applyRule(F_KEEPER, &flags, &choice);
    FE3D_setAlternateKit(keeper);
    // The strip: a keeper's 1..10, an outfield player's plain design 1..41,
    // or the team's own kit.
    const bool own = !keeper && ownKit(team, d.shirtStyle);
    int styles = 0;
    if (keeper) {
        // Keeper strips wrap into 1..10: style 42 gives 42 % 10 + 1 = 3.
        const int strip = d.shirtStyle % 10 + 1;
        styles |= update(k.kitId, strip) | update(s.kits[1].kitId, strip) | update(k.plainKit, 0);
    } else if (own) {
        styles |= update(k.kitId, 42) | update(k.plainKit, 0);
    } else {
        // Style 0 gives 1, 40 gives 41 and 41 wraps to 1, so a plain design does not land on 42,
        // the team's own kit.
        styles |= update(k.kitId, d.shirtStyle % 41 + 1) | update(k.plainKit, 1);
    }
    // shorts holds the wrapped design and shortsRaw the style as given, so going from style 0 to
    // 13 keeps the design yet still counts as a change.
    styles |= update(k.shorts, d.shortsStyle % 13) | update(k.shortsRaw, d.shortsStyle) |
              update(k.socks, d.socksStyle % 4);
    if (update(k.crestFlag, 0) | styles) {
        FE3D_setSpecialMark(own ? 1 : 0);
        applyRule(F_STYLES, &flags, &choice);
    }
    // Colour words 0..7: the shirt's three, the shorts' three, the socks'
    // two. A one-colour shirt takes its second colour and trim from the
    // design's pair.
    int words[8] = {d.shirtColours[0],  d.shirtColours[1],  d.shirtColours[2], d.shortsColours[0],
                    d.shortsColours[1], d.shortsColours[2], d.socksColours[0], d.socksColours[1]};
    // The pair is looked up by kitId, so the strip must have been settled above before this runs.
    if (words[1] == words[0] && words[2] == words[0]) {
        words[1] = MATCHSCENE_colourPair(k.kitId - 1, 0);
        words[2] = MATCHSCENE_colourPair(k.kitId - 1, 1);
    }
    int colours = update(k.colourIndex, clampColour(words[0]));
    for (int i = 1; i < 8; i++)
        colours |= update(k.colours[i - 1], clampColour(words[i]));
    if (colours)
        applyRule(F_COLOURS, &flags, &choice);
    if (update(k.numberColour, MATCHSCENE_kitVariant(k.colourIndex, 0)))
        flags |= FE3D_CHANGE_COLOURS;
    if (update(o.shirtNumber, d.shirtNumber)) {
        // Cleared first so that a shorter number leaves no old digit behind and the text ends in a
        // zero. 107 writes '1', '0', '7' and 23 writes '2', '3'; the four slots are laid out for
        // numbers 0..999.
        for (int i = 0; i < 4; i++)
            o.numberText[i] = 0;
        const int n = d.shirtNumber;
        int at = 0;
        if (n >= 100)
            o.numberText[at++] = (uint16_t)('0' + n / 100);
        if (n >= 10)
            o.numberText[at++] = (uint16_t)('0' + n / 10 % 10);
        o.numberText[at] = (uint16_t)('0' + n % 10);
        applyRule(F_NUMBER, &flags, &choice);
    }
    if (update(o.skin, d.skinTone & 3))
        applyRule(F_SKIN, &flags, &choice);
    if (update(o.headVariant, d.face))
        applyRule(F_FACE, &flags, &choice);
    const int hairColour = d.hairColour <= 5 ? d.hairColour : 3;
    if (update(o.hairStyle, d.appearanceA) | update(o.hairColour, hairColour)) {
        o.hairStyle2 = o.hairStyle;
        o.hairColourClass = BER_hairColourClass(hairColour);
        applyRule(F_HAIR, &flags, &choice);
    }
    if (update(o.head, d.appearanceC))
        applyRule(F_HEAD, &flags, &choice);
    // appearanceB counts from 1: 1..40 become rows 0..39, while 0 or anything above 40 falls back
    // to row 0.
    const int bootRow = d.appearanceB == 0 || d.appearanceB > 40 ? 0 : d.appearanceB - 1;
    if (update(o.bootColours[0], BER_getBootColour(bootRow, 0)) | update(o.bootColours[1], BER_getBootColour(bootRow, 1)))
        applyRule(F_BOOTS, &flags, &choice);
    // Zero stands for not given and takes the same 178 and 76 that sceneDefaults uses.
    const int height = d.height ? d.height : 178, weight = d.weight ? d.weight : 76;
    if (update(o.height, height) | update(o.weight, weight) | update(o.bodyType, BER_bodyTypeOf(d.appearanceD))) {
        BER_computeBodyScale(&o);
        applyRule(F_BODY, &flags, &choice);
    }
    FE3D_markChanged(flags);
    if (choice >= 0)
        MOFE_chooseIdle(choice);
}

void MOFE_chooseIdle(int index)
{
    if (index < 0 || index >= MOFE_IDLES)
        return;
    // Only the wish is noted; MOFE_update starts the clip, so this works before the bank is
    // loaded. A choice made by MOFE_init's own MOFE_setupTeam call is lost, because MOFE_init goes
    // on to play the rest idle and set view 0.
    mofe.targetIdle = index;
    std::memcpy(mofe.target, views[index], sizeof mofe.target);
}

int MOFE_playIdle(int index, int32_t start, int32_t blend)
{
    if (!mofe.active || index < 0 || index >= MOFE_IDLES)
        return 0;
    MotionAnim *anim = MOTION_findAnim(idleNames[index]);
    if (!MOTION_isAnimLoaded(anim))
        return 0;
    MotionPlayRequest req{};
    req.anim = anim;
    req.flags = anim->flags & LOOPS;
    req.start = start;
    if (!MOTION_play(&mofe.state, &req, blend))
        return 0;
    // Set together and only on success, so MOFE_update sees no pending change and does not start
    // the clip again on the next tick.
    mofe.currentIdle = mofe.targetIdle = index;
    mofe.lastBlend = blend;
    return 1;
}

uint32_t MOFE_motionCallback(int, MotionPose *out)
{
    if (!out)
        return 0;
    *out = MOTION_system.referencePose;
    // The reference pose is already in place, so it stands when no clip is playing, and also
    // wherever the sampler writes nothing.
    return mofe.state ? MOTION_samplePose(mofe.state, out) : 0;
}

int MOFE_init(const void *desc)
{
    if (mofe.active || mofe.started)
        MOFE_purge();
    sceneDefaults();
    MOFE_setupTeam(desc);
    int size = 0;
    mofe.bank = DATAPATH_loadFileSize("data\\cmn\\be\\mofe.viv", 0, &size);
    mofe.bankSize = size;
    if (!mofe.bank || size <= 0) {
        PRINT_print(PRINT_GRAPHICS, "MOFE_init - data\\cmn\\be\\mofe.viv is missing\n");
        MOFE_purge();
        return 0;
    }
    if (!MOTION_init(MOFE_MOTION_STATES, 0)) {
        MOFE_purge();
        return 0;
    }
    // Set as soon as the motion system is up, so that MOFE_purge takes it down again on each later
    // failure.
    mofe.active = 1;
    mofe.state = nullptr;
    if (MOTION_registerBank(mofe.bank, (size_t)size) <= 0) {
        PRINT_print(PRINT_GRAPHICS, "MOFE_init - data\\cmn\\be\\mofe.viv holds no usable clips\n");
        MOFE_purge();
        return 0;
    }
    // The loop flag must be on the clips before MOFE_playIdle copies it into its request.
    for (int i : {0, (int)MOFE_REST_IDLE})
        if (MotionAnim *a = MOTION_findAnim(idleNames[i]))
            a->flags |= LOOPS;
    if (!MOTION_setReferencePose(&mofe.pose) || !MOFE_playIdle(MOFE_REST_IDLE, 0, 0)) {
        PRINT_print(PRINT_GRAPHICS, "MOFE_init - the preview's idles are not in data\\cmn\\be\\mofe.viv\n");
        MOFE_purge();
        return 0;
    }
    mofe.lastBlend = -1;
    MATCHSCENE_setPoseSource(MOFE_motionCallback);
    std::memcpy(mofe.current, views[0], sizeof mofe.current);
    std::memcpy(mofe.target, views[0], sizeof mofe.target);
    writeView();
    if (!FE3D_start()) {
        MOFE_purge();
        return 0;
    }
    mofe.started = 1;
    return 1;
}

void MOFE_update()
{
    if (!mofe.started)
        return;
    MOTION_advanceClock(256);
    MOTION_update(&mofe.state);
    if (mofe.targetIdle != mofe.currentIdle) {
        // Giving up the target keeps a clip that cannot play from being tried again on every
        // update.
        if (!MOFE_playIdle(mofe.targetIdle, 0, MOFE_IDLE_BLEND))
            mofe.targetIdle = mofe.currentIdle;
    } else if (mofe.currentIdle != MOFE_REST_IDLE) {
        const int32_t left = remainingOf(mofe.state);
        // The blend lasts as long as the clip has left, so 40 left means a blend of 40; past the
        // clip's end the change is immediate. The rest idle loops and is not watched here.
        if (left < MOFE_RETURN_BEFORE) {
            MOFE_playIdle(MOFE_REST_IDLE, 0, left > 0 ? left : 0);
            std::memcpy(mofe.target, views[MOFE_REST_IDLE], sizeof mofe.target);
        }
    }
    // Each update closes 5% of the gap: x going from -3.5 to 2.5 first moves 0.3 to -3.2, and
    // after 14 updates about half the gap is left. The pace follows the number of updates, not
    // elapsed time.
    for (int i = 0; i < MOFE_VIEW_VALUES; i++)
        mofe.current[i] += (mofe.target[i] - mofe.current[i]) * 0.05f;
    writeView();
}

void MOFE_render()
{
    if (mofe.started)
        FE3D_render();
}

int MOFE_loadHead(int n) { return mofe.started ? FE3D_loadHead(n) : 0; }

void MOFE_purge()
{
    // Works from any stage of MOFE_init. Drawing and the pose callback go before the motion state
    // they sample, and the bank is unregistered before the file memory holding it is freed.
    FE3D_stop();
    mofe.started = 0;
    MATCHSCENE_setPoseSource(nullptr);
    if (mofe.active) {
        if (mofe.bank)
            MOTION_unregisterBank(mofe.bank, (size_t)mofe.bankSize);
        MOTION_purge();
    }
    if (mofe.bank)
        DATAPATH_freeFile(mofe.bank);
    mofe = Mofe{};
}

void MOFE_getStatus(MOFE_Status *out)
{
    if (!out)
        return;
    out->started = mofe.started;
    out->currentIdle = mofe.currentIdle;
    out->targetIdle = mofe.targetIdle;
    out->lastBlend = mofe.lastBlend;
    out->remaining = remainingOf(mofe.state);
    std::memcpy(out->current, mofe.current, sizeof out->current);
    std::memcpy(out->target, mofe.target, sizeof out->target);
}

// ---------------------------------------------------------------- the player host's hooks

intptr_t MOFE_enter(void *setup, intptr_t) { return MOFE_init(setup); }
intptr_t MOFE_leave(void *, intptr_t)
{
    MOFE_purge();
    return 0;
}
intptr_t MOFE_tick(void *, intptr_t)
{
    MOFE_update();
    return 0;
}
intptr_t MOFE_draw(void *, intptr_t)
{
    MOFE_render();
    return 0;
}
intptr_t MOFE_setup(void *setup, intptr_t)
{
    // Before the start there is nothing to refresh, as MOFE_init resets the scene and applies the
    // description itself.
    if (mofe.started)
        MOFE_setupTeam(setup);
    return 0;
}
intptr_t MOFE_headQuery(void *, intptr_t n) { return MOFE_loadHead((int)n); }

void MOFE_installHooks(FEObject *host)
{
    if (!host)
        return;
    // The adapters share one signature, so each can travel as an integer beside the slot it fills.
    // MOFE_enter passes on the 0 or 1 of MOFE_init.
    const struct {
        FEOBJ_PlayerHook hook;
        int slot;
    } hooks[] = {{MOFE_enter, FEPLAYER_INIT},     {MOFE_leave, FEPLAYER_LEAVE},
                 {MOFE_tick, FEPLAYER_TICK},      {MOFE_draw, FEPLAYER_DRAW},
                 {MOFE_setup, FEPLAYER_SETUPHOOK}, {MOFE_headQuery, FEPLAYER_QUERYA}};
    for (const auto &h : hooks)
        FEOBJ_send(host, FEPLAYER_MSG_HOOK, reinterpret_cast<intptr_t>(h.hook), h.slot);
}
