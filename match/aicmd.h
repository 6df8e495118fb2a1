// The AI command stream: everything from outside the simulation that changes
// its course (pad states, controller assignment, the random seed, skips)
// enters as a typed command. Commands posted during a step are buffered and
// applied together, in the order posted, when the simulation posts the
// end-of-frame command, so every input takes effect at a defined tick on
// every machine.
//
// Record format (little-endian): a type byte; for types 0..20 and 23..32 a
// u16 payload length and the payload. Only the pass-through mode (commands
// executed in memory) is used.
#pragma once

#include <cstdint>

enum {
    CMD_CONTROL_INPUT0 = 0, // .. 19: the pad state of controller slot n
    CMD_CONTROLLER_SELECT = 20,
    CMD_CONTROLLER_SKIP = 21,
    CMD_CONTROLLER_CHANGED = 22,
    CMD_OPTIONS_RANDOMSEED = 23,
    CMD_OPTIONS_ALLOPTIONS = 24,
    CMD_TEAM_MANAGEMENT_SUBSTITUTION = 25,
    CMD_TEAM_MANAGEMENT_FORMATION = 26,
    CMD_ANNOTATION_ADD = 27,
    CMD_DEBUG_BALLPOS = 28,
    CMD_DEBUG_FRAMENUM = 29,
    CMD_DEBUG_FRAMETIME = 30,
    CMD_DEBUG_STUPIDTEAM = 31,
    CMD_DEBUG_STUPIDGOALIE = 32,
    CMD_TESTBED_CONFIG = 33,
    CMD_TESTBED_PLATFORM = 34,
    CMD_TESTBED_MOVEBALL = 35,
    CMD_TESTBED_MOVEBALLTRAJ = 36,
    CMD_TESTBED_MOVEPLAYER = 37,
    CMD_TESTBED_CAUSEFOUL = 38,
    CMD_TESTBED_CAUSEINJURY = 39,
    CMD_TESTBED_CAUSEPENALTY = 40,
    CMD_END_FRAME = 42,
    CMD_END_FILE = 43,
};

enum {
    CMD_MODE_PASSTHROUGH = 0,
    CMD_MODE_RECORD = 1,
    CMD_MODE_PLAYBACK = 2,
};

// Bytes of the frame buffer; a batch holds what fits.
constexpr int AICMD_FRAME_BYTES = 16384;
// Payload of a pad command: both 48-byte pad buffers of the slot.
constexpr int AICMD_PAD_BYTES = 96;

int AICMD_open();
void AICMD_close();
int AICMD_isOpen();
// CMD_MODE_* of the open stream.
int AICMD_getMode();
void AICMD_setPassThrough();
// Posts a command; the end-of-frame and end-of-stream types also apply the
// buffered batch.
void AICMD_addCommand(int type, const void *payload, int length);
void AICMD_executeCommand(int type, const void *payload, int length);
// Records buffered in the current batch (for tests and tools).
int AICMD_pending();
