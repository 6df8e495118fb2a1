/*
 * Collects typed commands into one byte buffer and carries them out in posting order when an end
 * type arrives. AICMD_addCommand packs a record and, for CMD_END_FRAME or CMD_END_FILE, runs the
 * batch, which unpacks the records again and hands them to AICMD_executeCommand for dispatch to
 * the pad, controller, event, random, options and team sheet modules. Buffer, write position and
 * record count are shared state of the file, so AICMD_open has to run first: without a buffer a
 * posted command is dropped.
 */
#include "match/aicmd.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "match/player/control.h"
#include "match/rng.h"
#include "data/teamsheet.h"
#include "match/aimatch.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstring>

namespace {

bool isOpen;
int mode = CMD_MODE_PASSTHROUGH;
int requestedMode = CMD_MODE_PASSTHROUGH;
uint8_t *frame;
int writePos;
int records;

// Writer and reader both ask this, so they agree on the record layout: types named here carry a
// length and payload, the others are a single byte. A type moved in or out shifts the parsing of
// the records behind it.
bool hasPayload(int type)
{
    return (type >= 0 && type <= 20) || (type >= 23 && type <= 32);
}

// Applies the buffered batch in posting order, then empties it.
void applyBatch()
{
    if (!frame)
        return;
    // The records stay in the buffer while they run; a command posted by an
    // applied command joins the next batch.
    int end = writePos, count = records;
    // The batch runs from a stack copy because executing it can change the buffer: a nested post
    // writes from position 0 again, and CMD_END_FILE closes the stream, which frees the frame.
    uint8_t batch[AICMD_FRAME_BYTES];
    std::memcpy(batch, frame, (size_t)end);
    writePos = 0;
    records = 0;
    int pos = 0;
    for (int i = 0; i < count && pos < end; i++) {
        int type = batch[pos++];
        if (hasPayload(type)) {
            int length = bytes::getLE16(batch + pos);
            pos += 2;
            AICMD_executeCommand(type, batch + pos, length);
            pos += length;
        } else {
            AICMD_executeCommand(type, nullptr, 0);
        }
    }
}

} // namespace

int AICMD_open()
{
    isOpen = true;
    mode = 3; // opening
    writePos = 0;
    records = 0;
    AICMD_isOpen();
    mode = requestedMode;
    // An existing frame is kept, so opening twice does not allocate twice.
    if (mode == CMD_MODE_PASSTHROUGH && !frame) {
        frame = static_cast<uint8_t *>(MEM_alloc("AICMD_FRAME_DATA", AICMD_FRAME_BYTES, 0));
        if (frame)
            std::memset(frame, 0, AICMD_FRAME_BYTES);
    }
    return frame != nullptr;
}

void AICMD_close()
{
    isOpen = false;
    if (mode == CMD_MODE_PASSTHROUGH && frame) {
        MEM_free(frame);
        frame = nullptr;
    }
    writePos = 0;
    records = 0;
}

int AICMD_getMode()
{
    return mode;
}

int AICMD_isOpen()
{
    if (!isOpen)
        requestedMode = CMD_MODE_PASSTHROUGH;
    return isOpen;
}

void AICMD_setPassThrough()
{
    requestedMode = CMD_MODE_PASSTHROUGH;
}

int AICMD_pending()
{
    return records;
}

void AICMD_addCommand(int type, const void *payload, int length)
{
    type &= 0xFF;
    if (mode == CMD_MODE_PASSTHROUGH &&
        (type == CMD_OPTIONS_ALLOPTIONS || type == CMD_ANNOTATION_ADD || type == CMD_DEBUG_BALLPOS ||
         type == CMD_DEBUG_FRAMENUM || type == CMD_DEBUG_FRAMETIME))
        return;
    if (frame) {
        bool withPayload = hasPayload(type);
        int n = withPayload ? (uint16_t)length : 0;
        if (withPayload && n > 0 && !payload)
            n = 0;
        int need = withPayload ? n + 3 : 1;
        // A record goes in whole or not at all, so the reader does not meet a cut one. A pad
        // command of 96 bytes needs 1 + 2 + 96 = 99.
        if (writePos + need < AICMD_FRAME_BYTES) {
            frame[writePos++] = (uint8_t)type;
            if (withPayload) {
                bytes::putLE16(frame + writePos, (uint16_t)n);
                writePos += 2;
                if (n)
                    std::memcpy(frame + writePos, payload, (size_t)n);
                writePos += n;
            }
            records++;
        }
    }
    // Tested outside the buffer check, so the end type still runs what is buffered when its own
    // record did not fit.
    if (type == CMD_END_FRAME || type == CMD_END_FILE)
        applyBatch();
}

void AICMD_executeCommand(int type, const void *payload, int length)
{
    const auto *p = static_cast<const uint8_t *>(payload);
    if (type >= CMD_CONTROL_INPUT0 && type < CMD_CONTROL_INPUT0 + CONTROL_SLOTS) {
        // Flip the slot, then lay the posted copy of both pad buffers over
        // them: the state built into the back buffer becomes current. Never
        // more than the slot's two buffers hold.
        int slot = type - CMD_CONTROL_INPUT0;
        CONTROL_flipPadBuffer(slot);
        uint8_t *storage = CONTROL_getPadStorage(slot);
        if (storage && p && length > 0)
            std::memcpy(storage, p, (size_t)(length < AICMD_PAD_BYTES ? length : AICMD_PAD_BYTES));
        return;
    }
    switch (type) {
    case CMD_CONTROLLER_SELECT:
        if (p && length >= 16)
            AI_assignController((int32_t)bytes::getLE32(p), (int32_t)bytes::getLE32(p + 4),
                                (int32_t)bytes::getLE32(p + 8), (int32_t)bytes::getLE32(p + 12));
        break;
    case CMD_CONTROLLER_SKIP:
        EVENT_post(EVENT_SKIP, nullptr);
        break;
    case CMD_CONTROLLER_CHANGED:
        EVENT_post(EVENT_CONTROLLERS_CHANGED, nullptr);
        break;
    case CMD_OPTIONS_RANDOMSEED:
        if (p && length >= 4)
            RNG_seed(bytes::getLE32(p));
        break;
    case CMD_OPTIONS_ALLOPTIONS:
        if (p && length > 0) {
            GameOptions *current = OPTIONS_getCurrent();
            // A shorter payload overlays just the front of the options and the rest keeps its
            // values; validation then runs on the mixture.
            int n = length < (int)sizeof(GameOptions) ? length : (int)sizeof(GameOptions);
            std::memcpy(current, p, (size_t)n);
            OPTIONS_validate(current);
        }
        break;
    case CMD_TEAM_MANAGEMENT_SUBSTITUTION:
        if (p && length >= 8)
            TEAMSHEET_queueSwap((int32_t)bytes::getLE32(p), bytes::getLE16(p + 4), bytes::getLE16(p + 6));
        break;
    case CMD_END_FILE:
        AICMD_close();
        AICMD_open();
        break;
    default:
        break; // kept and applied as nothing
    }
}
