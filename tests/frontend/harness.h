// The front-end test harness: fixture screens whose procedures log every
// message and, as long as no layouts exist, add test objects when they are
// entered; test object types whose procedures log too; input records fed
// through the controls service.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "frontend/fer.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/widgets/fesound.h"
#include "shell/pads.h"

namespace harness {

// An object a fixture screen adds on entry.
struct ObjectSpec {
    // The text goes through FEUTIL_strToId in addObject, and log lines show it turned back by
    // idText, at most four characters long.
    const char *id;
    float x, y, w, h;
    uint32_t navFlags = 0;
    uint32_t flags = FEOBJ_SELECTABLE;
    uint32_t groupId = 0;
    int type = FEOBJ_TYPE_BUTTON;
};

// An entry with an empty object list is still registered as a screen, but screenProc then adds
// nothing and skips the index, the INIT round and the navigation table.
struct ScreenSpec {
    const char *name;
    std::vector<ObjectSpec> objects;
};

// Screens and objects write to this one list, so the order between their messages is kept. Message
// 3 sent to an object BTN1 reads "BTN1:3", and a draw of it in mode 2 reads "BTN1:draw2".
inline std::vector<std::string> log;
inline std::vector<ScreenSpec> screens;
inline std::vector<int> played; // effects the play hook received

inline std::string idText(uint32_t id)
{
    char text[5];
    FEUTIL_idToStr(id, text);
    return text;
}

// Decides which object messages get a plain number line. A draw is held back here because
// objectProc writes it in its own form, with the draw mode.
inline bool logged(int message)
{
    switch (message) {
    case FEMSG_OBJDRAW:
    case FEMSG_OBJTICK:
    case FEMSG_HOVER:
    case FEMSG_SETUP:
        return false;
    default:
        return true;
    }
}

// FEMSG_CREATE is answered before o is touched: p1 carries the screen, and the new object is both
// added to it and returned. Its type is the group type, whichever registered type was asked for.
inline intptr_t objectProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (message == FEMSG_CREATE) {
        auto *screen = reinterpret_cast<FEScreen *>(p1);
        FEObject *made = FEOBJ_alloc("test", (int)sizeof(FEGroupObject), FEOBJ_TYPE_GROUP, screen);
        FE_callScreenProc(screen, FEMSG_ADDOBJECT, (intptr_t)made, 0);
        return (intptr_t)made;
    }
    if (logged(message))
        log.push_back(idText(o->id) + ":" + std::to_string(message));
    if (message == FEMSG_OBJDRAW)
        log.push_back(idText(o->id) + ":draw" + std::to_string(FER_getDrawMode()));
    // The log lines above read o->id, so the object is freed only after them, and the return keeps
    // the freed object from the default procedure.
    if (message == FEMSG_DESTROY) {
        FEOBJ_free(o);
        return 0;
    }
    return FEOBJ_defaultProc(o, message, p1, p2);
}

inline void registerTypes()
{
    for (int type : {FEOBJ_TYPE_BUTTON, FEOBJ_TYPE_LIST, FEOBJ_TYPE_PICTURE, FEOBJ_TYPE_GROUP})
        FEOBJ_registerType(type, objectProc);
}

// SetUp passes the length of this array as a literal 2, so a registrar added here needs that
// number raised too.
inline const FEOBJ_Registrar typeRegistrars[] = {registerTypes, FEOBJ_soundRegister};

// The fields are filled before FEMSG_ADDOBJECT goes out, so the screen's procedure receives a
// finished object.
inline FEObject *addObject(FEScreen *s, const ObjectSpec &spec)
{
    FEObject *o = FEOBJ_alloc("test", (int)sizeof(FEObject), spec.type, s);
    o->id = FEUTIL_strToId(spec.id);
    o->x = spec.x;
    o->y = spec.y;
    o->width = spec.w;
    o->height = spec.h;
    o->navFlags = spec.navFlags;
    o->flags = spec.flags;
    o->groupId = spec.groupId;
    FE_callScreenProc(s, FEMSG_ADDOBJECT, (intptr_t)o, 0);
    return o;
}

// A key code on which fixture screens ask for a goto to "other".
constexpr int CODE_GOTO_OTHER = 40;

// Logs and reacts first, then hands every message to the default procedure. On FEMSG_ENTER the
// test objects are therefore in place before the default entry work runs.
inline intptr_t screenProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if (message == FEMSG_KEYCODE && p2 == CODE_GOTO_OTHER)
        FE_gotoScreen("other", 0);
    if (message != FEMSG_DRAW && message != FEMSG_ADDOBJECT && message != FEMSG_POINTER)
        log.push_back(std::string(s->name) + ":" + std::to_string(message));
    if (message == FEMSG_ENTER) {
        // Names are compared by content, not by pointer. The loop does not stop at a match, so two
        // entries of the same name would both add their objects.
        for (const ScreenSpec &spec : screens)
            if (spec.name == std::string(s->name) && !spec.objects.empty()) {
                for (const ObjectSpec &o : spec.objects)
                    addObject(s, o);
                // The index is built once the last object is in, then each object gets FEMSG_INIT
                // with the overlay as p2, and the navigation table comes last.
                FEOBJ_buildIndex(s);
                for (FEObject *o = s->first; o; o = o->next)
                    FEOBJ_send(o, FEMSG_INIT, 0, s->overlay);
                FE_buildNavTab(s); // a box's too, as the loader builds it
            }
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

inline void registerScreens()
{
    for (const ScreenSpec &spec : screens)
        FE_registerScreen(spec.name, screenProc, 15);
}

inline const FE_Registrar screenRegistrars[] = {registerScreens};

inline void playHook(int effect) { played.push_back(effect); }

// One front-end record for machine 0.
struct Input {
    int code = 0;
    int x = 0, y = 0;
    int buttons = 0; // 1 the first pointer button
    uint32_t key = 0;
};

// Packs the fields into bits of a zeroed block. Code 40 becomes 40 << 10 = 40960; x 100 and y 50
// become 100 + 50 * 2048 = 102500. Coordinates keep 11 bits, so -1 arrives as 2047.
inline void feed(const Input &in)
{
    uint8_t block[PADS_BLOCK_BYTES] = {};
    bytes::putLE16(block, (uint16_t)((in.code & 0x3F) << 10));
    bytes::putLE32(block + 2, (uint32_t)(in.x & 0x7FF) | ((uint32_t)(in.y & 0x7FF) << 11));
    bytes::putLE32(block + 6, (uint32_t)(in.buttons & 3) << 11);
    bytes::putLE32(block + 12, in.key);
    PADS_storeBlock(block);
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.clear();
        played.clear();
        feed({});
        FE_setPointer(-1000, -1000);
        FEOBJ_setRegistrars(typeRegistrars, 2);
        FE_setRegistrars(screenRegistrars, 1);
    }
    void TearDown() override
    {
        // The core is purged while the registrars and the screen list still stand, as screenProc
        // reads that list.
        FE_purgeCore();
        FEOBJ_setRegistrars(nullptr, 0);
        FE_setRegistrars(nullptr, 0);
        screens.clear();
        feed({});
    }
    // Starts the core with the fixture screens and applies the first goto.
    // The first screen of the list is reached by a goto.
    void start(int mode, std::vector<ScreenSpec> specs)
    {
        screens = std::move(specs);
        FE_initCore(mode);
        FE_registerScreens();
        // The hook goes in before the first goto, and only the log is cleared at the end, so
        // effects played while the first screen is entered stay in played.
        FEOBJ_send(FEOBJ_soundFind(), FEOBJ_SOUND_HOOK, (intptr_t)playHook, FEOBJ_SOUND_HOOK_PLAY);
        if (!screens.empty())
            FE_gotoScreen(screens[0].name, 0);
        FE_update();
        log.clear();
    }
    static FEObject *object(const char *id)
    {
        FEScreen *s = FE_getCurrentScreen();
        return s ? FEOBJ_find(s, FEUTIL_strToId(id)) : nullptr;
    }
    static std::string focusId()
    {
        FEObject *f = FE_getFocus();
        return f ? idText(f->id) : "none";
    }
    static std::vector<std::string> logOf(const std::string &prefix)
    {
        std::vector<std::string> out;
        // The match is tied to the start of the line. A prefix with its colon, such as "BTN1:",
        // keeps longer names out, and an empty prefix returns the whole log.
        for (const std::string &line : log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
};

} // namespace harness
