// Highlight files: the replay buffer and the match scene written to a slot
// of the user's folder, checked and read back as the replay of the next
// match, and sent from the machine that holds them to the others.
#include "frontend/hilite.h"

#include <strings.h>

#include "pc/userdir.h"

#include "cmn/bytes.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/feio.h"
#include "netplay/netplay.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "shell/session.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int REPLAY_HEAP = 1; // the alternate heap
constexpr int SIZE_BYTES = 4;

static_assert(HILITE_REPLAY_AT + HILITE_BODY_BYTES == HILITE_FILE_BYTES);
static_assert(HILITE_SCENE_AT == HILITE_REPLAY_AT + HILITE_REPLAY_BYTES);
static_assert(HILITE_SCENE_AT + HILITE_SCENE_BYTES + 33 == HILITE_FILE_BYTES);

HILITE_NetService netService;

int net(int op, void *buffer, int argument)
{
    return netService ? netService(op, buffer, argument) : NETPLAY_service(op, buffer, argument);
}

// The path of a slot's file, empty when it cannot be made.
std::string slotPath(int slot)
{
    char name[64];
    HILITE_fileName(name, sizeof name, slot);
    const char *path = FEIO_resolve(name);
    return path ? path : "";
}

// The slot's file whole, or null (then *size is the file's size: 0 when it
// is missing, or the wrong size that was not read).
uint8_t *readFile(int slot, int *size)
{
    *size = 0;
    const std::string path = slotPath(slot);
    if (path.empty() || !FILE_exists(path.c_str()))
        return nullptr;
    *size = FILE_trygetsize(path.c_str());
    if (*size != HILITE_FILE_BYTES)
        return nullptr;
    auto *image = static_cast<uint8_t *>(MEM_alloc("xfer", HILITE_FILE_BYTES, MEM_FLAG_HIGH));
    if (image && FILE_tryloadinto(path.c_str(), image, HILITE_FILE_BYTES) == HILITE_FILE_BYTES)
        return image;
    MEM_free(image);
    *size = 0;
    return nullptr;
}

// The holder of a network game sends the size (always), meets the others
// and sends the file when the size is the highlight's.
void sendFile(const uint8_t *image, int size)
{
    uint8_t word[SIZE_BYTES];
    bytes::putLE32(word, (uint32_t)size);
    net(NETPLAY_OP_BROADCAST, word, SIZE_BYTES);
    net(NETPLAY_OP_BARRIER, nullptr, 0);
    if (image && size == HILITE_FILE_BYTES)
        net(NETPLAY_OP_BROADCAST, const_cast<uint8_t *>(image), HILITE_FILE_BYTES);
}

// The other machines take the size, meet the holder and take the file when
// the size is the highlight's: into a block of their own, or, without the
// memory for one, off the line unread so that the next transfer stays in
// step. Null when no file came.
uint8_t *receiveFile()
{
    uint8_t word[SIZE_BYTES] = {};
    const int size = net(NETPLAY_OP_WAIT_BROADCAST, word, SIZE_BYTES) ? (int32_t)bytes::getLE32(word) : 0;
    net(NETPLAY_OP_BARRIER, nullptr, 0);
    if (size != HILITE_FILE_BYTES)
        return nullptr;
    auto *image = static_cast<uint8_t *>(MEM_alloc("xfer", HILITE_FILE_BYTES, MEM_FLAG_HIGH));
    if (!image) {
        net(NETPLAY_OP_WAIT_BROADCAST, nullptr, 0);
        return nullptr;
    }
    if (net(NETPLAY_OP_WAIT_BROADCAST, image, HILITE_FILE_BYTES))
        return image;
    MEM_free(image);
    return nullptr;
}

// Checks a file image and makes its replay the next match's: 1, -1 another
// magic or a damaged header text, -2 bad checksum, no memory or a scene that does not load.
int useImage(const uint8_t *image, int slot)
{
    if (bytes::getLE32(image + HILITE_MAGIC_AT) != HILITE_MAGIC)
        return -1;
    if (const char *fault = FEIO_replayHeaderFault(image)) {
        char name[64];
        HILITE_fileName(name, sizeof name, slot);
        PRINT_print(PRINT_ALERT, "HILITE - the highlight %s %s\n", name, fault);
        return -1;
    }
    if (bytes::getLE32(image + HILITE_CHECK_AT) != HILITE_checksum(image))
        return -2;
    auto *block = static_cast<uint8_t *>(MEM_alloc("replaybuf", HILITE_BODY_BYTES, REPLAY_HEAP | MEM_FLAG_HIGH));
    if (!block)
        return -2;
    std::memcpy(block, image + HILITE_REPLAY_AT, HILITE_BODY_BYTES);
    if (!BER_loadSceneRecord(block + HILITE_REPLAY_BYTES)) {
        PRINT_print(PRINT_FILE, "HILITE - the highlight's match scene does not load\n");
        MEM_free(block);
        return -2;
    }
    SESSION_setReplaySource(block);
    return 1;
}

} // namespace

void HILITE_setNetService(HILITE_NetService service) { netService = service; }

void HILITE_fileName(char *buffer, size_t size, int slot)
{
    if (buffer && size)
        std::snprintf(buffer, size, "user\\hilite%02d.sav", slot < 0 || slot > 99 ? 0 : slot);
}

uint32_t HILITE_checksum(const uint8_t *image)
{
    return MEM_crc16(image + HILITE_REPLAY_AT, HILITE_BODY_BYTES);
}

int HILITE_save(const uint8_t *header, const char *name)
{
    if (!header || !name)
        return -1;
    if (REPLAY_getLength() < 2) // no frame recorded
        return -2;
    auto *image = static_cast<uint8_t *>(MEM_alloc("replaysave", HILITE_FILE_BYTES, 0));
    if (!image)
        return -2;
    std::memset(image, 0, HILITE_FILE_BYTES);
    std::memcpy(image, header, HILITE_HEADER_BYTES);
    if (!REPLAY_copyForHighlight(0x7FFFFFFF, image + HILITE_REPLAY_AT, HILITE_REPLAY_BYTES)) {
        MEM_free(image);
        return -2;
    }
    BER_saveSceneRecord(image + HILITE_SCENE_AT);
    bytes::putLE32(image + HILITE_CHECK_AT, HILITE_checksum(image));
    // The user's folder is made on the first write (a fresh install has none).
    if (strncasecmp(name, "user", 4) == 0)
        USERDIR_make();
    const char *path = FEIO_resolve(name);
    const int written = path && FILE_trysavebuffer(path, image, HILITE_FILE_BYTES);
    MEM_free(image);
    return written ? 1 : -1;
}

int HILITE_load(int slot)
{
    if (slot < 0 || slot >= HILITE_SLOTS)
        return -1;
    const bool network = net(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0;
    const bool holder = !network || net(NETPLAY_OP_IS_HOST, nullptr, 0) != 0;
    uint8_t *image;
    if (holder) {
        int size;
        image = readFile(slot, &size);
        if (network)
            sendFile(image, size);
    } else {
        image = receiveFile();
    }
    const int result = image ? useImage(image, slot) : -1;
    MEM_free(image);
    if (network)
        net(NETPLAY_OP_BARRIER, nullptr, 0);
    return result;
}

int HILITE_delete(int slot)
{
    const bool network = net(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0;
    if (network && !net(NETPLAY_OP_IS_HOST, nullptr, 0))
        return 1;
    char name[64];
    HILITE_fileName(name, sizeof name, slot);
    return FEIO_deleteFile(nullptr, name);
}
