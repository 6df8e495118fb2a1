// Camera files from outside: the first byte chooses the file. Even: a flight
// set (camkick.dat) started as the match starts its cameras, then the flight
// view taken from either end and flown through its moves. Odd: a camera
// definition file (default.cam) checked, and on what it accepts every
// definition's grid read and sampled inside and outside the pitch, and a
// controller on the first definition driven for some steps. Nothing may be
// read outside the image, and every view must stay a number.
// fuzz-runs: 20000
#include "fuzz_input.h"

#include "cmn/config.h"
#include "cmn/mem.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "presentation/camera.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstdlib>
#include <cstring>

namespace {

void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    MEM_init(8 << 20);
    alignas(8) static uint8_t block[32768];
    if (CONFIG_init(512, block, sizeof block) != 1)
        abort();
    EVENT_reset();
    PITCH_init(3570, 5512);
}

void resetMatch()
{
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(AI_teams, 0, sizeof AI_teams);
    AI_teams[1].side = 1;
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_state.pendingRestart = -1;
    AI_state.restartTeam = 0;
    AI_clock.frameCount = 100;
    AI_clock.ticksThisFrame = 1;
    std::memset(&BALL_state, 0, sizeof BALL_state);
    BALL_state.holder = -1;
    OPTIONS_setCamera(OPTIONS_getCurrent(), 0);
}

void checkView()
{
    Fixed position[3];
    int heading = 0, pitch = 0, fov = 0, roll = 0;
    CAMERA_getView(position, &heading, &pitch, &fov, &roll);
    if (heading < 0 || heading > 0xFFFF || pitch < 0 || pitch > 0xFFFF)
        abort();
}

void flights(fuzz::Block &b)
{
    CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 0);
    if (CAMERA_initSized(b.get(), (int)b.size) != 1)
        abort();
    for (int side = 0; side < 2; side++) {
        AI_teams[0].side = side;
        CAMERA_selectView(CAMVIEW_FLIGHT, 1);
        (void)CAMERA_getFlightLength();
        for (int step = 0; step < 300; step++) {
            CAMERA_update(0x10000 / 60 * (1 + step % 3));
            checkView();
        }
    }
    CAMERA_purge();
}

void definitions(fuzz::Block &b)
{
    const int n = CAMERA_parseDefinitions(b.get(), (int)b.size, nullptr, 0);
    CAMERA_setDefinitionSource(b.get(), (int)b.size);
    if (n < 0 || !CAMERA_loadDefinitions()) {
        CAMERA_setDefinitionSource(nullptr, 0);
        return;
    }
    if (CAMERA_getDefinitionCount() != n)
        abort();
    for (int d = 0; d < n; d++) {
        const CameraDef *def = CAMERA_getDefinition(d);
        if (!def || def->rows <= 0 || def->columns <= 0)
            abort();
        int32_t cell[CAMCELL_WORDS];
        for (int row = -1; row <= def->rows && row < 64; row++)
            for (int column = -1; column <= def->columns && column < 64; column++)
                CAMERA_readCell(d, row, column, cell);
        for (int x = -4000; x <= 4000; x += 1000)
            for (int z = -6000; z <= 6000; z += 1500) {
                CameraPose pose;
                CAMERA_sampleGrid(d, x << 16, z << 16, &pose);
            }
        if (def->name[0] && CAMERA_findDefinition(def->name, 0) < 0)
            abort();
    }
    char first[CAMDEF_NAME_BYTES + 1] = {};
    if (n > 0)
        std::memcpy(first, CAMERA_getDefinition(0)->name, sizeof first);
    CAMERA_freeDefinitions();
    // One controller on the first definition, driven over the ball's moves.
    if (n > 0) {
        CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 1);
        CONFIG_settext("CAMERAS/STARTCONTROLLER", "ONE");
        CONFIG_setint("CAMERAS/NUMCONTROLLERS", 1);
        CONFIG_settext("CAMERAS/CONTROLLER1/NAME", "ONE");
        CONFIG_settext("CAMERAS/CONTROLLER1/DEFAULT", first);
        static const uint8_t none[8] = {};
        if (CAMERA_initSized(none, sizeof none) != 1)
            abort();
        for (int step = 0; step < 120; step++) {
            BALL_state.fixPos = FixVec3{((step * 97) % 7000 - 3500) << 16, 0, ((step * 131) % 11000 - 5500) << 16};
            CAMERA_update(0x10000 / 60);
            checkView();
        }
        CAMERA_purge();
    }
    CAMERA_setDefinitionSource(nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    start();
    resetMatch();
    fuzz::Block b(data + 1, size - 1);
    if (data[0] & 1)
        definitions(b);
    else
        flights(b);
    return 0;
}
