// Camera definitions ("default.cam"), the controllers of "cameras.ini", the
// choice of definition for the situation and the controller path of views
// 0..16: focus, grid sample, blend, tilt, user adjustments, smoothing.
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "commentary/breakaway.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/rules.h"
#include "presentation/camera.h"
#include "presentation/camerapriv.h"
#include "presentation/chore.h"
#include "presentation/replay.h"
#include "shell/datapath.h"
#include "shell/event.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// The index of a name is its slot number, so the order must match the CAMSLOT constants. Each name
// serves as a configuration key twice: under "CAMERAS/CONTROLLERn/" for one controller and
// directly under "CAMERAS/" for the shared fallback.
const char *const CAMERA_slotNames[CAMERA_SLOTS] = {
    "DEFAULT",     "POSTEAM",    "NEGTEAM",     "POSBREAKAWAY", "NEGBREAKAWAY", "KICKOFF",
    "CORNERNEAR",  "CORNERFAR",  "THROWINNEAR", "THROWINFAR",   "GOALKICKPOS",  "GOALKICKNEG",
    "FREEKICKPOS", "FREEKICKNEG", "PENALTY",    "OFFSIDE",      "FOUL"};

namespace {

constexpr const char *CAMERA_FILE = "data\\cmn\\be\\default.cam";
constexpr int MAX_CONTROLLERS = 64;
constexpr int MAX_ITERATIONS = 600; // smoothing iterations in one update
constexpr double TWO_PI = 6.283185307179586;

// Slot of each situation view 8..16.
constexpr int viewSlot[9] = {CAMSLOT_THROWINNEAR, CAMSLOT_THROWINFAR,  CAMSLOT_GOALKICKPOS,
                             CAMSLOT_GOALKICKNEG, CAMSLOT_CORNERNEAR,  CAMSLOT_CORNERFAR,
                             CAMSLOT_FREEKICKPOS, CAMSLOT_FREEKICKNEG, CAMSLOT_PENALTY};

int32_t word(const uint8_t *p) { return (int32_t)bytes::getLE32(p); }

// Null while no controller is selected (index -1) or none are loaded; callers must handle that
// case.
const CameraController *currentController()
{
    return g_cam.controller >= 0 && g_cam.controller < g_cam.ctrlCount ? &g_cam.ctrls[g_cam.controller] : nullptr;
}

// The definition a fallback key names (the first of that name), -1 none.
int fallback(const char *slot)
{
    char key[64];
    std::snprintf(key, sizeof key, "CAMERAS/%s", slot);
    // The fallback takes the first definition of the name, while controller slots take the last,
    // so duplicate names in the file can resolve differently here.
    return CONFIG_exists(key) ? CAMERA_findDefinition(CONFIG_getstring(key), 0) : -1;
}

// The selected controller's own slot wins; the shared "CAMERAS/<slot>" key is read only when that
// slot is empty. The result can still be -1.
int slotOrFallback(int slot)
{
    const CameraController *c = currentController();
    if (c && c->slots[slot] >= 0)
        return c->slots[slot];
    return fallback(CAMERA_slotNames[slot]);
}

int sideOfTeam(int team)
{
    return team == 0 || team == 1 ? AI_teams[team].side : 0;
}

// ---- focus ----

void actorPoint(int player, Fixed out[3])
{
    // Falls back to the ball both for an index outside the player table and for an actor without a
    // position. Actor positions are whole units and are shifted to 16.16, while the ball is
    // already in 16.16.
    const WorldPos *p = player >= 0 && player < AI_PLAYERS ? ACTOR_getPosition(AI_players[player].actor) : nullptr;
    if (p) {
        out[0] = p->x << 16;
        out[1] = p->y << 16;
        out[2] = p->z << 16;
    } else {
        out[0] = BALL_state.fixPos.x;
        out[1] = BALL_state.fixPos.y;
        out[2] = BALL_state.fixPos.z;
    }
}

// Limits x and z to the pitch plus a margin in whole units; height is left alone.
void clampToPitch(Fixed p[3], int margin)
{
    const Fixed hw = (PITCH_geometry.halfWidth + margin) << 16, hl = (PITCH_geometry.halfLength + margin) << 16;
    p[0] = p[0] < -hw ? -hw : p[0] > hw ? hw : p[0];
    p[2] = p[2] < -hl ? -hl : p[2] > hl ? hl : p[2];
}

bool insidePitch(const Fixed p[3], int margin)
{
    const int64_t hw = (int64_t)(PITCH_geometry.halfWidth + margin) << 16;
    const int64_t hl = (int64_t)(PITCH_geometry.halfLength + margin) << 16;
    return p[0] >= -hw && p[0] <= hw && p[2] >= -hl && p[2] <= hl;
}

void replayFocus(Fixed out[3])
{
    const int kind = CAMERA_replayKind();
    const int player = kind == 2 || kind == 3 ? RULES_getIncidentPlayer(kind) : -1;
    const uint8_t *cur = REPLAY_getCurrentSnapshot(), *next = REPLAY_getNextSnapshot();
    if (player >= 0 && player < AI_PLAYERS && cur) {
        int p, m;
        int32_t f;
        REPLAY_getPlayback(&p, &f, &m);
        // The low part of playback is a 16.16 fraction between two snapshots: 0x8000 gives t =
        // 0.5, halfway from the current position to the next.
        const double t = f / 65536.0;
        const int off = REPSNAP_POSITIONS + 16 * player;
        for (int i = 0; i < 3; i++) {
            const double c = (int32_t)bytes::getLE32(cur + off + 4 * i);
            // Without a next snapshot both ends are the same, so the focus rests on the current
            // position.
            const double n = next ? (int32_t)bytes::getLE32(next + off + 4 * i) : c;
            out[i] = (Fixed)((1.0 - t) * c + t * n);
        }
    } else {
        REPLAY_getBallPosition(out);
    }
    clampToPitch(out, 0);
}

// The focus point (16.16, x mirrored) of the present controller update.
void getFocus(int view, Fixed out[3], Fixed *liveY)
{
    const CameraState *s = g_cam.state;
    // Replays leave before the hold logic, so neither the held point nor its flag is read or
    // changed by them.
    if (s->flags & CAMFLAG_REPLAY) {
        replayFocus(out);
        *liveY = out[1];
        g_cam.ballHigh = 0;
        out[0] = -out[0];
        return;
    }
    const FixVec3 &ball = BALL_state.fixPos;
    if (view == CAMVIEW_PENALTY) {
        const WorldPos *spot = &PITCH_geometry.penaltySpot[0];
        // Takes the penalty spot on the ball's half of the pitch, told by the sign of z.
        if ((ball.z < 0) != (spot->z < 0))
            spot = &PITCH_geometry.penaltySpot[1];
        out[0] = spot->x << 16;
        out[1] = spot->y << 16;
        out[2] = spot->z << 16;
    } else if (view >= CAMVIEW_GOALKICK_POS) {
        // Goal kick, corner and free kick views follow the ball itself; the focus mode set by
        // events counts only for the user and throw-in views.
        out[0] = ball.x;
        out[1] = ball.y;
        out[2] = ball.z;
    } else if (g_cam.focusMode == 1) {
        actorPoint(AI_state.restartTaker, out);
    } else if (g_cam.focusMode == 2) {
        actorPoint(AI_state.cameraFocus, out);
    } else if (g_cam.focusMode == 3) {
        out[0] = BALL_state.restartSpot.x << 16;
        out[1] = BALL_state.restartSpot.y << 16;
        out[2] = BALL_state.restartSpot.z << 16;
    } else {
        // With a holder, x and z come from the player but the height still comes from the ball.
        const int holder = BALL_state.holder;
        const WorldPos *p = holder >= 0 && holder < AI_PLAYERS ? ACTOR_getPosition(AI_players[holder].actor) : nullptr;
        out[0] = p ? p->x << 16 : ball.x;
        out[1] = ball.y;
        out[2] = p ? p->z << 16 : ball.z;
    }
    // Measured on the ball itself, not on the chosen focus; CAMERA_updateController uses it to
    // tilt the camera further.
    g_cam.ballHigh = ball.y > (192 << 16);
    // The hold keeps the camera at the edge while play is off the pitch; it
    // ends at a cut, and also as soon as play is back on the pitch: without
    // that, a ball or a holder that strayed over a line with no cut after it
    // left the camera resting on that spot (a linesman's corner) for as long
    // as play went on elsewhere.
    if (g_cam.cut || (g_cam.hold && insidePitch(out, 48)))
        g_cam.hold = 0;
    if (g_cam.hold && view <= CAMVIEW_USER_LAST) {
        std::memcpy(out, g_cam.held, sizeof g_cam.held);
        g_cam.ballHigh = g_cam.heldHigh;
    } else if (!insidePitch(out, 48)) {
        // The test allows 48 units beyond the lines but the held point lies on the line itself. A
        // focus 30 units out is followed as it is; at 60 units out it is pinned to the line and
        // stays there until the focus is back within 48 units or a cut comes. The point is stored
        // before x is mirrored, as the mirroring below applies to held points too.
        clampToPitch(out, 0);
        std::memcpy(g_cam.held, out, sizeof g_cam.held);
        g_cam.heldHigh = g_cam.ballHigh;
        g_cam.hold = 1;
    }
    *liveY = out[1];
    out[0] = -out[0];
}

// ---- pose arithmetic ----

void sinCos(int angle, double *s, double *c)
{
    // Angles have 65536 steps per turn and the sine table 1024, so the low six bits are dropped:
    // 0x4000, a quarter turn, becomes index 256.
    const Heading h = (Heading)((angle & 0xFFFF) >> 6);
    *s = MATH_sin(h) / 65536.0;
    *c = MATH_cos(h) / 65536.0;
}

int wrapAngle(int a)
{
    return a & 0xFFFF;
}

// The weight r belongs to src: 1 gives src alone, 0 leaves the pose unchanged.
void blendPose(CameraPose *pose, const CameraPose &src, double r)
{
    auto lin = [r](int32_t n, int32_t o) { return (int32_t)((1.0 - r) * n + r * o); };
    for (int i = 0; i < 3; i++) {
        pose->focus[i] = lin(pose->focus[i], src.focus[i]);
        pose->offset[i] = lin(pose->offset[i], src.offset[i]);
    }
    pose->lag = lin(pose->lag, src.lag);
    // Angles are blended through sine and cosine so that the wrap at 65536 does no harm: halfway
    // between 65000 and 500 comes out near 0, where a plain average would give 32750, almost the
    // opposite direction.
    int32_t *angles[3] = {&pose->heading, &pose->pitch, &pose->fov};
    const int32_t from[3] = {src.heading, src.pitch, src.fov};
    for (int i = 0; i < 3; i++) {
        double sn, cn, so, co;
        sinCos(*angles[i], &sn, &cn);
        sinCos(from[i], &so, &co);
        *angles[i] = CAMERA_angleOf(r * so + (1.0 - r) * sn, r * co + (1.0 - r) * cn);
    }
}

// The result is signed, so callers wrap it after adding it to a pitch.
int atanTurns(double y, double x)
{
    return (int)(std::atan2(y, x) / TWO_PI * 65536.0);
}

// Moves the present camera toward the goal, or snaps to it.
void smooth(CameraState *s, const CameraPose &pose)
{
    // The camera stands at focus plus offset. The pose works in mirrored x, so the sign is turned
    // back here for the world position.
    const Fixed goal[3] = {-(pose.focus[0] + pose.offset[0]), pose.focus[1] + pose.offset[1],
                           pose.focus[2] + pose.offset[2]};
    const int goalAngles[3] = {wrapAngle(pose.heading), wrapAngle(pose.pitch), pose.fov};
    Fixed *pos = CAMERA_position(s);
    int angles[3] = {CAMERA_headingOf(s), CAMERA_pitchOf(s), (int)s->words[CAMWORD_FOV]};
    const int kind = CAMERA_replayKind();
    // A cut, a replay of kind 2 or 3, or a lag of zero snaps straight to the goal. The lag test
    // also protects the divisions below.
    const int lagged = !g_cam.cut && kind != 2 && kind != 3 && pose.lag > 0;
    if (lagged) {
        const bool replay = (s->flags & CAMFLAG_REPLAY) != 0;
        const int lag = replay ? 10 : pose.lag;
        // One step is made per game frame elapsed, not per call, so the speed of the camera
        // doesn't depend on how often it is updated. The difference is unsigned: if the frame
        // counter has gone back it becomes huge, and the limit below bounds the loop.
        uint32_t n = replay ? 1 : AI_getFrameCount() - g_cam.lastFrame;
        if (n > MAX_ITERATIONS)
            n = MAX_ITERATIONS;
        // Each step covers 1/lag of what remains: with lag 10 and a goal 1000 away the camera
        // moves 100, then 90, then 81. Integer division stops the motion once the remainder is
        // smaller than the lag.
        for (uint32_t k = 0; k < n; k++) {
            for (int i = 0; i < 3; i++)
                pos[i] += (Fixed)(((int64_t)goal[i] - pos[i]) / lag);
            for (int i = 0; i < 2; i++) {
                // Turns the short way round: from 65000 to 500 the raw difference is -64500, which
                // becomes +1036.
                int d = goalAngles[i] - angles[i];
                if (d > 32767)
                    d -= 65536;
                else if (d < -32768)
                    d += 65536;
                angles[i] = wrapAngle(angles[i] + d / lag);
            }
            angles[2] += (goalAngles[2] - angles[2]) / lag;
        }
    } else {
        for (int i = 0; i < 3; i++)
            pos[i] = goal[i];
        for (int i = 0; i < 3; i++)
            angles[i] = goalAngles[i];
    }
    CAMERA_setAngles(s, angles[0], angles[1]);
    s->words[CAMWORD_FOV] = (uint32_t)angles[2];
}

// ---- loading ----

// The controllers from the configuration, their slots filled from the
// definitions (a slot takes the last definition of its name).
bool buildControllers()
{
    // A missing key counts as no controllers, which is a successful load; selection then stays at
    // -1.
    int n = CONFIG_exists("CAMERAS/NUMCONTROLLERS") ? CONFIG_getint("CAMERAS/NUMCONTROLLERS") : 0;
    n = n < 0 ? 0 : n > MAX_CONTROLLERS ? MAX_CONTROLLERS : n;
    if (n == 0)
        return true;
    g_cam.ctrls = (CameraController *)MEM_alloc("CAMERA:newcam:controllers", n * (int)sizeof(CameraController), 0);
    if (!g_cam.ctrls)
        return false;
    for (int i = 0; i < n; i++) {
        CameraController &c = g_cam.ctrls[i];
        std::memset(&c, 0, sizeof c);
        char key[64];
        // Both helpers share the key buffer, and controllers are numbered from 1 in the
        // configuration but from 0 in the array.
        auto text = [&](const char *field) -> const char * {
            std::snprintf(key, sizeof key, "CAMERAS/CONTROLLER%d/%s", i + 1, field);
            return CONFIG_exists(key) ? CONFIG_getstring(key) : nullptr;
        };
        auto number = [&](const char *field) {
            std::snprintf(key, sizeof key, "CAMERAS/CONTROLLER%d/%s", i + 1, field);
            const int v = CONFIG_exists(key) ? CONFIG_getint(key) : 0;
            return v < 0 ? 0 : v;
        };
        if (const char *name = text("NAME"))
            std::snprintf(c.name, sizeof c.name, "%s", name);
        c.blendFrames = number("BLENDFRAMES");
        c.breakawayMode = number("BREAKAWAYMODE");
        // 50 is the neutral setting at which CAMERA_updateController applies no adjustment.
        c.heightAdjust = c.zoomAdjust = 50;
        for (int slot = 0; slot < CAMERA_SLOTS; slot++)
            c.slots[slot] = CAMERA_findDefinition(text(CAMERA_slotNames[slot]), 1);
        // Selection moves along with the count, so after loading the last controller is the
        // selected one.
        g_cam.ctrlCount = i + 1;
        g_cam.controller = i;
    }
    return true;
}

} // namespace

// ---- definitions ----

namespace {
// Declared ahead because CAMERA_freeDefinitions and CAMERA_resetControllers call it before its
// body.
void clearControllers();
}

// Checks the whole image and returns the number of definitions, or -1 if any record is broken.
// With defs null it only counts, so a caller can size the array and parse again. At most max
// entries are stored, though the return value is the full count. Entries hold offsets into the
// image rather than copies, so the image must be kept as long as they are used.
int CAMERA_parseDefinitions(const uint8_t *image, int size, CameraDef *defs, int max)
{
    if (!image || size < 8 || word(image) < CAMFILE_VERSION)
        return -1;
    const int32_t n = word(image + 4);
    if (n < 0)
        return -1;
    int64_t off = 8;
    auto left = [&]() { return (int64_t)size - off; };
    for (int32_t d = 0; d < n; d++) {
        CameraDef def{};
        if (left() < CAMDEF_NAME_BYTES + 4)
            return -1;
        const uint8_t *name = image + off;
        // The name must end within its fixed field; the cleared def supplies the terminator after
        // the copy.
        const void *end = std::memchr(name, 0, CAMDEF_NAME_BYTES);
        if (!end)
            return -1;
        std::memcpy(def.name, name, (size_t)((const uint8_t *)end - name));
        off += CAMDEF_NAME_BYTES;
        def.viewpoints = word(image + off);
        off += 4;
        // Counts are checked against the remaining bytes before the offset moves, in 64 bits so
        // that a huge count can't wrap and pass.
        if (def.viewpoints < 0 || (int64_t)def.viewpoints * CAMCELL_BYTES > left())
            return -1;
        def.viewpointOffset = (uint32_t)off;
        off += (int64_t)def.viewpoints * CAMCELL_BYTES;
        if (left() < 4)
            return -1;
        def.rows = word(image + off);
        off += 4;
        // The extra 4 bytes are the column count that follows the row breakpoints: 3 rows need 12
        // + 4 = 16 bytes.
        if (def.rows < 1 || 4 * (int64_t)def.rows + 4 > left())
            return -1;
        def.rowOffset = (uint32_t)off;
        off += 4 * (int64_t)def.rows;
        def.columns = word(image + off);
        off += 4;
        if (def.columns < 1 || 4 * (int64_t)def.columns > left())
            return -1;
        def.columnOffset = (uint32_t)off;
        off += 4 * (int64_t)def.columns;
        if ((int64_t)def.rows * def.columns * CAMCELL_BYTES > left())
            return -1;
        def.gridOffset = (uint32_t)off;
        off += (int64_t)def.rows * def.columns * CAMCELL_BYTES;
        if (defs && d < max)
            defs[d] = def;
    }
    return n;
}

namespace {
const uint8_t *g_source;
int g_sourceBytes;
} // namespace

// Only the pointer is kept, so the image must stay valid until CAMERA_loadDefinitions has copied
// it. Passing null returns to loading the data file.
void CAMERA_setDefinitionSource(const uint8_t *image, int bytes)
{
    g_source = image;
    g_sourceBytes = bytes;
}

int CAMERA_isCutPending()
{
    return g_cam.cut;
}

// Returns 1 at once if an image is already held, so a new source takes effect only after
// CAMERA_freeDefinitions.
int CAMERA_loadDefinitions()
{
    if (g_cam.image)
        return 1;
    int size = 0;
    void *file = nullptr;
    if (g_source) {
        file = MEM_alloc("camera source", g_sourceBytes, 0);
        if (file) {
            std::memcpy(file, g_source, (size_t)g_sourceBytes);
            size = g_sourceBytes;
        }
    } else {
        file = DATAPATH_loadFileSize(CAMERA_FILE, 0, &size);
    }
    if (!file)
        return 0;
    const int n = CAMERA_parseDefinitions((const uint8_t *)file, size, nullptr, 0);
    // The temporary buffer comes from one of two allocators and must go back to the same one.
    auto release = [&]() {
        if (g_source)
            MEM_free(file);
        else
            DATAPATH_freeFile(file);
    };
    if (n < 0) {
        release();
        return 0;
    }
    g_cam.image = (uint8_t *)MEM_alloc(CAMERA_FILE, size, 0);
    g_cam.defs = n > 0 ? (CameraDef *)MEM_alloc("CAMERA:newcam:cameras", n * (int)sizeof(CameraDef), 0) : nullptr;
    if (!g_cam.image || (n > 0 && !g_cam.defs)) {
        release();
        CAMERA_freeDefinitions();
        return 0;
    }
    std::memcpy(g_cam.image, file, (size_t)size);
    release();
    g_cam.imageBytes = size;
    // The second pass reads the module's own copy, the one the stored offsets refer to. It must
    // precede buildControllers, which looks up slot names among these definitions.
    g_cam.defCount = CAMERA_parseDefinitions(g_cam.image, size, g_cam.defs, n);
    if (!buildControllers()) {
        CAMERA_freeDefinitions();
        return 0;
    }
    return 1;
}

void CAMERA_freeDefinitions()
{
    MEM_free(g_cam.ctrls);
    MEM_free(g_cam.defs);
    MEM_free(g_cam.image);
    // Clears the freed pointers and counts. The cut has to be requested afterwards, since clearing
    // the module also clears the cut flag.
    clearControllers();
    CAMERA_requestCut();
}

// Forgets the image, definitions and controllers without freeing them, so anything loaded must
// first be released with CAMERA_freeDefinitions.
void CAMERA_resetControllers()
{
    clearControllers();
    CAMERA_subscribe();
    CAMERA_requestCut();
}

namespace {

void clearControllers()
{
    // The camera state, flights, active flag, cut channel and breakaway setting outlive the
    // definitions, so they are carried across the reset.
    const int seam = g_cam.breakawaySeam;
    CameraState *state = g_cam.state;
    const uint8_t *flights = g_cam.flights;
    const int flightBytes = g_cam.flightBytes, flightCount = g_cam.flightCount, active = g_cam.active;
    CutCameraChannel channel = g_cam.channel;
    g_cam = CameraModule{};
    g_cam.state = state;
    g_cam.flights = flights;
    g_cam.flightBytes = flightBytes;
    g_cam.flightCount = flightCount;
    g_cam.active = active;
    g_cam.channel = channel;
    g_cam.breakawaySeam = seam;
    // -1 means none; for lastView it also makes the next update treat its view as newly entered.
    g_cam.controller = g_cam.definition = g_cam.lastView = -1;
    g_cam.userMark = 1;
}

} // namespace

// Returns the first match, or the last one when last is set; a null name or no match gives -1.
// Controller slots rely on the null case for keys that are absent.
int CAMERA_findDefinition(const char *name, int last)
{
    if (!name)
        return -1;
    int found = -1;
    for (int i = 0; i < g_cam.defCount; i++)
        if (std::strncmp(g_cam.defs[i].name, name, CAMDEF_NAME_BYTES) == 0 && std::strlen(name) <= CAMDEF_NAME_BYTES) {
            found = i;
            if (!last)
                break;
        }
    return found;
}

int CAMERA_getDefinitionCount() { return g_cam.defCount; }
const CameraDef *CAMERA_getDefinition(int i) { return i >= 0 && i < g_cam.defCount ? &g_cam.defs[i] : nullptr; }
int CAMERA_getControllerCount() { return g_cam.ctrlCount; }
const CameraController *CAMERA_getController(int i) { return i >= 0 && i < g_cam.ctrlCount ? &g_cam.ctrls[i] : nullptr; }
int CAMERA_getCurrentController() { return g_cam.controller; }
int CAMERA_getCurrentDefinition() { return g_cam.definition; }
int CAMERA_isActive() { return g_cam.active; }

// Cells are stored row by row: with 5 columns, row 2 column 3 is cell 13. Indices are not checked,
// so the caller must keep them in range.
void CAMERA_readCell(int definition, int row, int column, int32_t cell[CAMCELL_WORDS])
{
    const CameraDef &d = g_cam.defs[definition];
    const uint8_t *p = g_cam.image + d.gridOffset + ((size_t)row * (size_t)d.columns + (size_t)column) * CAMCELL_BYTES;
    for (int w = 0; w < CAMCELL_WORDS; w++)
        cell[w] = word(p + 4 * w);
}

// ---- controllers ----

int CAMERA_selectController(int index)
{
    if (index < 0 || index >= g_cam.ctrlCount)
        return 0;
    g_cam.controller = index;
    CAMERA_requestCut();
    return 1;
}

int CAMERA_selectControllerByName(const char *name)
{
    if (!name)
        return 0;
    for (int i = 0; i < g_cam.ctrlCount; i++)
        if (std::strcmp(g_cam.ctrls[i].name, name) == 0) {
            g_cam.controller = i;
            CAMERA_requestCut();
            return 1;
        }
    return 0;
}

void CAMERA_requestCut()
{
    g_cam.cut = 1;
}

int CAMERA_getBreakawayMode()
{
    const CameraController *c = currentController();
    return c ? c->breakawayMode : g_cam.breakawaySeam;
}

// Sets only the value used while no controller is selected; a selected controller's own mode takes
// precedence in CAMERA_getBreakawayMode.
void CAMERA_setBreakawayMode(int mode)
{
    g_cam.breakawaySeam = mode;
}

void CAMERA_setControllerHeight(unsigned value)
{
    if (g_cam.controller < 0 || g_cam.controller >= g_cam.ctrlCount)
        return;
    CameraController &c = g_cam.ctrls[g_cam.controller];
    const int v = value > 100 ? 100 : (int)value;
    // Cuts only on a real change, so setting the same value repeatedly doesn't interrupt the
    // smoothing.
    if (v != c.heightAdjust)
        CAMERA_requestCut();
    c.heightAdjust = v;
}

int CAMERA_setControllerZoom(unsigned value)
{
    if (g_cam.controller < 0 || g_cam.controller >= g_cam.ctrlCount)
        return 0;
    CameraController &c = g_cam.ctrls[g_cam.controller];
    const int v = value > 100 ? 100 : (int)value;
    if (v != c.zoomAdjust)
        CAMERA_requestCut();
    c.zoomAdjust = v;
    return v;
}

// Leaves both outputs untouched when no controller is selected, so callers should initialise them.
void CAMERA_getControllerAdjust(int *height, int *zoom)
{
    if (const CameraController *c = currentController()) {
        *height = c->heightAdjust;
        *zoom = c->zoomAdjust;
    }
}

// Unlike the setters this requests no cut, so the camera eases to the neutral pose where the lag
// allows.
void CAMERA_resetControllerAdjust()
{
    if (g_cam.controller >= 0 && g_cam.controller < g_cam.ctrlCount)
        g_cam.ctrls[g_cam.controller].heightAdjust = g_cam.ctrls[g_cam.controller].zoomAdjust = 50;
}

int CAMERA_replayKind()
{
    return g_cam.state && (g_cam.state->flags & CAMFLAG_REPLAY) ? CHORE_getReplayKind() : 0;
}

// Not a plain query: it updates the remembered possession side and counts down the kickoff view,
// so each extra call shortens that view. Order of choice is offside or foul replay, kickoff,
// breakaway, possession, default. The result may be -1.
int CAMERA_chooseDefinition()
{
    const int kind = CAMERA_replayKind();
    if (kind == 2)
        return slotOrFallback(CAMSLOT_OFFSIDE);
    if (kind == 3)
        return slotOrFallback(CAMSLOT_FOUL);
    const CameraController *c = currentController();
    if (!c)
        return g_cam.definition;
    if (g_cam.state && (g_cam.state->flags & CAMFLAG_REPLAY)) {
        const uint8_t *snap = REPLAY_getCurrentSnapshot();
        const uint16_t holder = snap ? bytes::getLE16(snap + REPSNAP_HOLDER) : 0;
        // With nobody on the ball the last side is kept, so the view doesn't switch back and forth
        // during passes.
        if (holder & REPLAY_HOLDER_SET)
            g_cam.possessionSide = sideOfTeam(holder & REPLAY_HOLDER_TEAM0 ? 0 : 1);
    } else if (BALL_state.holder >= 0 && BALL_state.holder < AI_PLAYERS) {
        g_cam.possessionSide = sideOfTeam(AI_players[BALL_state.holder].team);
    }
    // A negative count keeps the kickoff view until the kick is made; a positive one runs down by
    // one per call, so a length of 3 gives three more kickoff choices.
    if (g_cam.kickoffCount != 0 && c->slots[CAMSLOT_KICKOFF] >= 0) {
        if (g_cam.kickoffCount > 0)
            g_cam.kickoffCount--;
        return c->slots[CAMSLOT_KICKOFF];
    }
    const bool breakaway = c->breakawayMode != 0 && AIAUD_isBreakawayView();
    const int side = g_cam.possessionSide;
    if (breakaway && side == 1 && c->slots[CAMSLOT_POSBREAKAWAY] >= 0)
        return c->slots[CAMSLOT_POSBREAKAWAY];
    if (breakaway && side == 0 && c->slots[CAMSLOT_NEGBREAKAWAY] >= 0)
        return c->slots[CAMSLOT_NEGBREAKAWAY];
    if (side == 1 && c->slots[CAMSLOT_POSTEAM] >= 0)
        return c->slots[CAMSLOT_POSTEAM];
    if (side == 0 && c->slots[CAMSLOT_NEGTEAM] >= 0)
        return c->slots[CAMSLOT_NEGTEAM];
    return c->slots[CAMSLOT_DEFAULT];
}

void CAMERA_onEvent(int id, const void *)
{
    switch (id) {
    case EVENT_TAKER_ASSIGNED:
        g_cam.focusMode = 1;
        break;
    case EVENT_TAKER_AIMING:
        g_cam.focusMode = 3;
        break;
    case EVENT_CAMERA_FOCUS2:
        g_cam.focusMode = 2;
        break;
    case EVENT_TAKER_READY:
        g_cam.focusMode = 0;
        break;
    case EVENT_KICK_MADE:
        // Matters only while the kickoff view is running: it replaces the endless -1 by the
        // configured length. A further kick during the countdown restarts it.
        if (g_cam.kickoffCount != 0)
            g_cam.kickoffCount = CONFIG_exists("CAMERAS/KICKOFFLENGTH") ? CONFIG_getint("CAMERAS/KICKOFFLENGTH") : 0;
        break;
    case EVENT_KICKOFF_TAKER:
        g_cam.kickoffCount = -1;
        CAMERA_requestCut();
        g_cam.focusMode = 0;
        break;
    default:
        break;
    }
}

void CAMERA_subscribe()
{
    for (int id : {EVENT_TAKER_ASSIGNED, EVENT_TAKER_AIMING, EVENT_CAMERA_FOCUS2, EVENT_TAKER_READY, EVENT_KICK_MADE,
                   EVENT_KICKOFF_TAKER})
        EVENT_subscribe(id, 24, CAMERA_onEvent);
}

// ---- the grid ----

namespace {

// Index pair and 16.16 weights along one axis.
void axis(const uint8_t *bp, int n, Fixed focus, int *lo, int *hi, Fixed *wHi)
{
    // Breakpoints are whole units in ascending order, widened to 64 bits so that the shift to
    // 16.16 can't overflow.
    auto at = [bp](int i) { return (int64_t)word(bp + 4 * i) << 16; };
    // Beyond either end the outermost breakpoint is used alone; there is no extrapolation.
    if (focus <= at(0)) {
        *lo = *hi = 0;
        *wHi = 0;
        return;
    }
    if (focus >= at(n - 1)) {
        *lo = *hi = n - 1;
        *wHi = 0;
        return;
    }
    int up = 1;
    while (up < n - 1 && at(up) < focus)
        up++;
    *hi = up;
    *lo = up - 1;
    // With breakpoints 0 and 100 a focus of 25 gives a weight of 0x4000, a quarter towards the
    // upper one. Equal neighbours have no span and take the lower one.
    const int64_t span = at(up) - at(up - 1);
    *wHi = span > 0 ? (Fixed)((((int64_t)focus - at(up - 1)) << 16) / span) : 0;
}

} // namespace

// Bilinear sample of a definition's cells, with rows along mirrored x and columns along z. An
// invalid definition yields a pose with only the focus filled in; its height stays zero either
// way.
void CAMERA_sampleGrid(int definition, Fixed x, Fixed z, CameraPose *out)
{
    std::memset(out, 0, sizeof *out);
    out->focus[0] = x;
    out->focus[2] = z;
    if (definition < 0 || definition >= g_cam.defCount)
        return;
    const CameraDef &d = g_cam.defs[definition];
    int r0, r1, c0, c1;
    Fixed wr, wc;
    axis(g_cam.image + d.rowOffset, d.rows, x, &r0, &r1, &wr);
    axis(g_cam.image + d.columnOffset, d.columns, z, &c0, &c1, &wc);
    const int rows[2] = {r0, r1}, cols[2] = {c0, c1};
    const Fixed rw[2] = {0x10000 - wr, wr}, cw[2] = {0x10000 - wc, wc};
    int64_t offset[3] = {0, 0, 0}, lag = 0;
    double sums[3][2] = {};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            const int64_t w = ((int64_t)rw[i] * cw[j]) >> 16;
            // Skipping zero weights also keeps a cell from counting twice where the axis returned
            // the same index for both ends.
            if (w == 0)
                continue;
            int32_t cell[CAMCELL_WORDS];
            CAMERA_readCell(definition, rows[i], cols[j], cell);
            // The offsets in words 3 to 5 are whole units, so multiplying by a 16.16 weight gives
            // 16.16 directly; the lag in word 9 is shifted back to a whole number below.
            for (int k = 0; k < 3; k++)
                offset[k] += w * cell[3 + k];
            lag += w * cell[9];
            for (int k = 0; k < 3; k++) {
                double s, c;
                sinCos(cell[6 + k], &s, &c);
                sums[k][0] += w / 65536.0 * s;
                sums[k][1] += w / 65536.0 * c;
            }
        }
    for (int k = 0; k < 3; k++)
        out->offset[k] = (Fixed)offset[k];
    out->lag = (int32_t)(lag >> 16);
    out->heading = CAMERA_angleOf(sums[0][0], sums[0][1]);
    out->pitch = CAMERA_angleOf(sums[1][0], sums[1][1]);
    out->fov = CAMERA_angleOf(sums[2][0], sums[2][1]);
}

// ---- the controller update ----

void CAMERA_updateController()
{
    CameraState *s = g_cam.state;
    if (!s)
        return;
    const int view = s->currentView;
    // Only the user's and the situation views are served by controllers; a
    // caller that updates while a special view runs (the camera page during
    // a flight or a cut scene) leaves the camera to that view.
    if (view < 0 || view > CAMVIEW_PENALTY)
        return;
    if (view != g_cam.lastView) {
        g_cam.lastView = view;
        // Situation views pick their definition once, on entry, and start with a cut. The user's
        // views choose again at every update and can blend.
        if (view >= CAMVIEW_THROWIN_NEAR) {
            g_cam.definition = slotOrFallback(viewSlot[view - CAMVIEW_THROWIN_NEAR]);
            g_cam.userMark = 0;
            CAMERA_requestCut();
        } else {
            g_cam.userMark = 1;
        }
    }
    Fixed focus[3], liveY;
    getFocus(view, focus, &liveY);
    const bool replay = (s->flags & CAMFLAG_REPLAY) != 0;
    if (view <= CAMVIEW_USER_LAST) {
        const int chosen = CAMERA_chooseDefinition();
        // A blend starts from the last pose before tilt and user adjustments, so these aren't
        // applied twice. Cuts and replays change definition without one.
        if (!g_cam.cut && !replay && chosen != g_cam.definition) {
            const CameraController *c = currentController();
            g_cam.blendSource = g_cam.lastPose;
            g_cam.blendTotal = g_cam.blendRemaining = c ? c->blendFrames : 0;
        }
        g_cam.definition = chosen;
    }
    const uint32_t frame = AI_getFrameCount();
    if (g_cam.definition < 0) {
        // No definition serves the view: the camera stays where it is.
        g_cam.cut = 0;
        // Kept current even without a definition, so that smoothing doesn't make up for the idle
        // frames later.
        g_cam.lastFrame = frame;
        return;
    }
    CameraPose pose;
    CAMERA_sampleGrid(g_cam.definition, focus[0], focus[2], &pose);
    if (g_cam.cut) {
        g_cam.blendRemaining = 0;
    } else if (g_cam.blendRemaining > 0 && g_cam.blendTotal > 0) {
        // With a total of 20 and 5 frames elapsed, 15 remain and the old pose still weighs 0.75;
        // at 0 the new definition stands alone.
        g_cam.blendRemaining -= (int)(frame - g_cam.lastFrame);
        if (g_cam.blendRemaining < 1)
            g_cam.blendRemaining = 0;
        blendPose(&pose, g_cam.blendSource, (double)g_cam.blendRemaining / g_cam.blendTotal);
    }
    g_cam.lastPose = pose;
    if (g_cam.ballHigh) {
        const double h = std::hypot(pose.offset[0] / 65536.0, pose.offset[2] / 65536.0);
        const double oy = pose.offset[1] / 65536.0, fy = liveY / 65536.0;
        // Tilts by 0.6 of the angle the focus height adds. With offset height and distance both
        // 1000 and a focus 1000 high, the angle grows from 45 to about 63.4 degrees, so the pitch
        // gains about 2013 steps.
        pose.pitch = wrapAngle(pose.pitch + (int)(0.6 * (atanTurns(oy + fy, h) - atanTurns(oy, h))));
    }
    const CameraController *c = currentController();
    if (view <= CAMVIEW_USER_LAST && c) {
        if (c->heightAdjust != 50) {
            const double h = std::hypot(pose.offset[0] / 65536.0, pose.offset[2] / 65536.0);
            const double fy = pose.focus[1] / 65536.0, oy = pose.offset[1] / 65536.0, live = liveY / 65536.0;
            // The full range moves the camera by a quarter of its height: 100 raises it by 25
            // percent, 0 lowers it by as much. The pitch is then corrected by the change of angle
            // to the live focus, which keeps it at the same place in the picture.
            const double g = (c->heightAdjust - 50) * 0.02 * (fy + oy) * 0.25;
            const int before = atanTurns(oy + fy - live, h);
            const int after = atanTurns(oy + g + fy - live, h);
            pose.offset[1] += (Fixed)(g * 65536.0);
            pose.pitch = wrapAngle(pose.pitch + before - after);
        }
        // Scales the field of view by 0.9 at 100 and by 1.1 at 0.
        if (c->zoomAdjust != 50)
            pose.fov = (int32_t)(pose.fov * (1.0 - (c->zoomAdjust - 50) * 0.002));
    }
    smooth(s, pose);
    // Both values are read by smooth, so they may be updated only after it has run.
    g_cam.cut = 0;
    g_cam.lastFrame = frame;
}
