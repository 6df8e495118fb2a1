// List formats and item sources from arbitrary bytes through the list
// widget: its shape from the first bytes (across, rows, item text length,
// cell sizes, the window, wrap), the format up to the first zero byte, then
// operations, each a byte and its source text up to the next zero: append,
// set, delete, moves, scrolls, pages, the pointer, cell editing with keys,
// the queries and a draw on the null driver.
#include "cmn/clip.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/layman.h"
#include "frontend/prim.h"
#include "frontend/widgets/felist.h"
#include "pc/karven.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// fuzz-runs: 6000

namespace {

// Found from the executable, not the working directory: /b/fuzz/x leads to /b/karven/null.so. The
// error code keeps a failed link read from throwing.
std::string nullDriver()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "karven" / "null.so").string();
}

// Widens byte by byte without decoding. Going through unsigned char keeps 0xE9 as 0x00E9; a signed
// char would give 0xFFE9.
std::u16string wide(const std::string &s)
{
    std::u16string out;
    for (unsigned char c : s)
        out += (char16_t)c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The set-up runs once per process, on the first input; later inputs reuse the screen, the
    // viewport and the registered list type.
    static bool ready = [] {
        FERES_init(0, "", "", "");
        FERES_initTemp(1 << 20);
        // Stops at once if the driver cannot be set, so that no run goes on without it.
        if (!KARVEN_setdriver(("!" + nullDriver()).c_str()))
            __builtin_trap();
        KARVEN_setscreensize(640, 480, 32);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 65535);
        PRIM_init();
        FER_init();
        FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
        FEOBJ_registerType(FEOBJ_TYPE_LIST, FEOBJ_listProc);
        return true;
    }();
    (void)ready;
    if (size < 8)
        return 0;
    LayoutObject r{};
    // The remainders bound each field before it is shifted into place: bytes 8 and 45 give 2 and
    // 5, packed as 0x5002.
    r.packedA = (uint32_t)(data[0] % 6) | (uint32_t)(data[1] % 40) << 12;
    r.packedD = (uint32_t)(data[2] % 80) << 9;
    r.value1336 = data[3];
    // The cast through int8_t lets this field go negative, from -128 to 127.
    r.word1024 = (int16_t)(int8_t)data[4];
    r.packedE = (uint32_t)(data[5] & 7) << 10;
    // Bit 0x2 is set for every input, the rest vary: 0x85 in data[6] with 0 in data[7] gives
    // 0x14102. data[7] also fills byteD below.
    r.flags = (uint32_t)(data[6] & 7) << 14 | (data[6] & 0x80 ? 0x100u : 0u) | 0x2u | (uint32_t)(data[7] % 40) << 22;
    r.byteD = data[7];
    r.width = 200;
    r.height = 60;
    r.clipW = 640;
    r.clipH = 480;
    size_t at = 8;
    std::string format;
    while (at < size && data[at])
        format += (char)data[at++];
    // Steps over the zero byte. Without one this leaves at beyond size, which the loop below takes
    // as the end.
    at++;
    // Only the pointer is stored, so format must stay unchanged and alive until the object is
    // destroyed.
    r.listFormat = format.c_str();
    FEObject *o = FEOBJ_list(nullptr, &r);
    if (!o)
        return 0;
    FEOBJ_setCommon(o, &r);
    o->flags |= FEOBJ_FOCUSED;
    FEOBJ_send(o, FEMSG_INIT, 0, 0);
    static const int queries[] = {FELIST_MSG_COUNT,    FELIST_MSG_GETSEL,   FELIST_MSG_PRESSCOLUMN, FELIST_MSG_FIRSTCOLUMN,
                                  FELIST_MSG_FIRSTROW, FELIST_MSG_CONTENTW, FELIST_MSG_CONTENTH,    FELIST_MSG_WINDOWW,
                                  FELIST_MSG_WINDOWH,  FELIST_MSG_SCROLLX,  FELIST_MSG_SCROLLY,     FELIST_MSG_SNAP};
    char16_t buffer[1100];
    // Each pass consumes at least the operation byte, so the loop ends. The low four bits choose
    // the operation and the high four vary it; source lasts for one pass only.
    while (at < size) {
        const uint8_t op = data[at++];
        std::string text;
        while (at < size && data[at])
            text += (char)data[at++];
        at++;
        const std::u16string source = wide(text);
        // Signed, so that negative indexes and counts are tried as well.
        const intptr_t arg = text.empty() ? 0 : (intptr_t)(int8_t)text[0];
        switch (op % 16) {
        // Two of the sixteen values append, which makes rows more frequent for the other
        // operations to work on.
        case 0:
        case 1:
            FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)source.c_str(), 0);
            break;
        case 2:
            FEOBJ_send(o, FELIST_MSG_SET, (intptr_t)source.c_str(), arg);
            break;
        case 3:
            FEOBJ_send(o, FELIST_MSG_DELETE, 0, arg);
            break;
        case 4:
            // Relies on eight consecutive message numbers from FELIST_MSG_MOVEUP; the next case
            // needs nine from FELIST_MSG_UP2.
            FEOBJ_send(o, FELIST_MSG_MOVEUP + (op >> 4) % 8, 0, 0); // moves and small steps
            break;
        case 5:
            FEOBJ_send(o, FELIST_MSG_UP2 + (op >> 4) % 9, 0, 0); // scrolls, pages, snap
            break;
        case 6:
            FEOBJ_send(o, op & 0x10 ? FELIST_MSG_SETSCROLLX : FELIST_MSG_SETSCROLLY, 0, arg * 37);
            break;
        case 7: {
            // Packs x in the low 11 bits and y above them: bytes 16 and 32 give 48 and 64, or
            // 0x20030. The largest values, 765 and 510, lie outside the 640 by 480 screen.
            const uint32_t word = (uint32_t)(text.size() > 0 ? (uint8_t)text[0] * 3 : 0) |
                                  (uint32_t)(text.size() > 1 ? (uint8_t)text[1] * 2 : 0) << 11;
            FEOBJ_send(o, FEMSG_OBJTICK, (intptr_t)&word, 1);
            FEOBJ_send(o, FEMSG_HOVER, (intptr_t)&word, 0);
            break;
        }
        case 8:
            FEOBJ_send(o, FELIST_MSG_EDIT, arg, op >> 4);
            break;
        case 9:
            for (char c : text)
                FEOBJ_send(o, FEMSG_RELEASE, 0, (uint8_t)c);
            break;
        case 10:
            FEOBJ_send(o, FELIST_MSG_ENDEDIT, 0, 0);
            break;
        case 11:
            FEOBJ_send(o, FELIST_MSG_FORMAT, (intptr_t)source.c_str(), 0);
            break;
        case 12:
            // Bit 4 of the operation picks the message: clear sends SETCOUNT, set sends SETACROSS.
            FEOBJ_send(o, FELIST_MSG_SETCOUNT + (op >> 4) % 2 * (FELIST_MSG_SETACROSS - FELIST_MSG_SETCOUNT), 0, arg);
            break;
        case 13:
            FEOBJ_send(o, FELIST_MSG_REMEMBER, arg, op >> 4);
            FEOBJ_send(o, FELIST_MSG_CELLTEXT, (intptr_t)buffer, 0);
            FEOBJ_send(o, FELIST_MSG_SHOW, 0, arg);
            break;
        case 14:
            // The remainder must match the length of queries. Operation 0xDE picks entry 13 % 12 =
            // 1, then sends 0x8000000 to CANMOVE and 0x20000000 to CANSCROLL.
            FEOBJ_send(o, queries[(op >> 4) % 12], 0, 0);
            FEOBJ_send(o, FELIST_MSG_CANMOVE, 0, 0x4000000u << (op >> 4) % 4);
            FEOBJ_send(o, FELIST_MSG_CANSCROLL, 0, 0x4000000u << (op >> 6));
            break;
        default:
            FEOBJ_send(o, FEMSG_OBJDRAW, 0, 0);
            break;
        }
    }
    // Draws the final state even if no operation asked for a draw, then destroys the object while
    // r and format still exist.
    FEOBJ_send(o, FEMSG_OBJDRAW, 0, 0);
    FEOBJ_send(o, FEMSG_DESTROY, 0, 0);
    return 0;
}
