// The multiplayer entry screen "multmain" and the four screens of its ways
// of connecting ("multdtip", "multntwk", "multmodm", "multserl").
#include "frontend/screens/multmain.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/fenet.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"
#include "netplay/lobby.h"

#include <cstring>
#include <initializer_list>

namespace {

// Runs the multiplayer entry screen and the four connection screens behind it. Entering loads the
// settings file into one shared record, which fills the name field and gives the remembered way of
// connecting. Later events change the name and choice in that record, in memory. The moves to a
// connection screen go through gotoChoice, which stores the choice first, so the forward button
// repeats the last one. The four connection screens share a small procedure that leads back here.
constexpr const char *SETTINGS_FILE = "mltset.dat";
// Byte offsets in the file: the name fills 25 * 2 bytes from 2 to 51, the second name 16 * 2 bytes
// from 72 to 103, and the word the last two, 104 and 105.
constexpr int OFFSET_NAME = 2, OFFSET_SECOND = 72, OFFSET_WORD = 104;
constexpr int CODE_ENTER = 13, CODE_ESCAPE = 27;
constexpr intptr_t CODE_POINTER = 0x40000000;
// The order is fixed three times over: it indexes choiceScreens and the button ids in activate,
// and it is the value of the file's first byte.
enum { CHOICE_TIPS, CHOICE_NETWORK, CHOICE_MODEM, CHOICE_SERIAL, CHOICES };

const char *const choiceScreens[CHOICES] = {SCR_MULTDTIP, SCR_MULTNTWK, SCR_MULTMODM, SCR_MULTSERL};

MultSettings settings;

bool is(const FEObject *o, const char *id) { return o && o->id == FEUTIL_strToId(id); }

FEObject *find(FEScreen *s, const char *id) { return FEOBJ_find(s, FEUTIL_strToId(id)); }

// The room leaves out the terminator, so the target needs room + 1 units. A null source gives an
// empty string, and longer text is cut.
void copyText(char16_t *to, int room, const char16_t *from)
{
    int n = 0;
    for (; from && from[n] && n < room; n++)
        to[n] = from[n];
    to[n] = 0;
}

// "?" and "." may not be typed into the name.
int nameFilter(int c) { return c >= 32 && c != '?' && c != '.'; }

void showStoredName(FEScreen *s)
{
    if (FEObject *o = find(s, "MNAM"))
        FEOBJ_send(o, FEEDIT_MSG_SETTEXT, (intptr_t)settings.name, 0);
}

// Enter and the pointer code commit the typed name; a name that is not usable is replaced in the
// field by the stored one. Escape puts the stored name back without a test.
void nameEvent(FEScreen *s, intptr_t code)
{
    FEObject *o = find(s, "MNAM");
    if (!o)
        return;
    if (code == CODE_ENTER || code == CODE_POINTER) {
        char16_t typed[FEEDIT_BUFFER] = {};
        FEOBJ_send(o, FEEDIT_MSG_GETTEXT, (intptr_t)typed, 0);
        // Ends the text whatever the field wrote, since nameUsable and copyText read up to a zero.
        typed[FEEDIT_BUFFER - 1] = 0;
        if (FESCR_multmain_nameUsable(typed)) {
            copyText(settings.name, FESCR_MULT_NAME, typed);
            return;
        }
        showStoredName(s);
    } else if (code == CODE_ESCAPE) {
        showStoredName(s);
    }
}

void gotoChoice(int choice)
{
    // Nothing is checked here: the choice must be 0 to 3. The callers pass a loop index or the
    // stored choice, which readSettings keeps in range.
    settings.choice = choice;
    FE_gotoScreen(choiceScreens[choice], 0);
}

void activate(FEScreen *s, FEObject *o)
{
    static const char *const ways[CHOICES] = {"DTIP", "NETW", "MODM", "SERL"};
    for (int c = 0; c < CHOICES; c++)
        if (is(o, ways[c])) {
            gotoChoice(c);
            return;
        }
    if (is(o, "FRWD")) {
        gotoChoice(settings.choice);
    } else if (is(o, "IBAC")) {
        FE_gotoScreen(SCR_MATCHSEL, 0);
    } else if (is(o, "EXIT")) {
        MSGBOX_openQuitConfirm(s, FESCR_BOX_QUIT, nullptr);
    } else if (is(o, "MAKR")) {
        char file[] = "mmurl.dat";
        FENET_service(FENET_OP_WEB_LINK, file, FESCR_MULT_BOX_LINK);
    } else if (is(o, "WWWB")) {
        char file[] = "duzuver.izi";
        FENET_service(FENET_OP_WEB_LINK, file, FESCR_MULT_BOX_LINK);
    }
}

void enter(FEScreen *s)
{
    void *file = FERES_loadFile(0, SETTINGS_FILE, 0, 0, 0);
    // Without a file the size is 0 and readSettings fills in the defaults. It copies what it
    // needs, so the buffer can be freed straight after.
    FESCR_multmain_readSettings(static_cast<const uint8_t *>(file), file ? MEM_size(file) : 0, &settings);
    FERES_free(file);
    if (FEObject *o = find(s, "MNAM")) {
        if (settings.name[0])
            FEOBJ_send(o, FEEDIT_MSG_SETTEXT, (intptr_t)settings.name, 0);
        FEOBJ_send(o, FEEDIT_MSG_FILTER, (intptr_t)nameFilter, 0);
        // Typing stops at 16 characters although the record holds 25, so a name from the file may
        // be longer than one typed here.
        FEOBJ_send(o, FEEDIT_MSG_MAXLENGTH, 0, FESCR_MULT_TYPED);
    }
    if (!NETPLAY_isProviderAvailable())
        for (const char *id : {"NETW", "DTIP"})
            if (FEObject *o = find(s, id))
                FEOBJ_send(o, FEMSG_DISABLE, 0, 0);
}

intptr_t FESCR_multmain_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_ANSWER:
        if ((int)p1 == FESCR_BOX_QUIT && (int)p2 == 1)
            FE_setExitCode(1);
        // Each answer is passed on as a key too, the quit answer included.
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_FORWARD:
        gotoChoice(settings.choice);
        return 1;
    case FEMSG_BACK:
        FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    case FEMSG_ACTIVATE:
        // For the name field, p2 is the key code that ended the input. Other objects go on to the
        // default procedure.
        if (is(reinterpret_cast<FEObject *>(p1), "MNAM")) {
            nameEvent(s, p2);
            return 1;
        }
        break;
    case FEMSG_COMMAND:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// The ways of connecting: their layouts make them; back (and IBAC) returns
// to the entry screen.
intptr_t FESCR_multway_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_BACK:
        FE_gotoScreen(SCR_MULTMAIN, 0);
        return 1;
    case FEMSG_COMMAND:
        if (is(reinterpret_cast<FEObject *>(p1), "IBAC")) {
            FE_gotoScreen(SCR_MULTMAIN, 0);
            return 1;
        }
        break;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

int FESCR_multmain_readSettings(const uint8_t *bytes, int size, MultSettings *out)
{
    // Clearing first leaves the word at 0 when the defaults are used.
    std::memset(out, 0, sizeof *out);
    if (!bytes || size < FESCR_MULT_SETTINGS_BYTES) {
        out->choice = CHOICE_MODEM;
        copyText(out->name, FESCR_MULT_NAME, TEXT_get(FESCR_MULT_TEXT_NAME));
        copyText(out->second, FESCR_MULT_SECOND, TEXT_get(FESCR_MULT_TEXT_SECOND));
        return 0;
    }
    // A byte above 3 becomes the modem choice, because the value later indexes choiceScreens
    // unchecked.
    out->choice = bytes[0] < CHOICES ? (int)bytes[0] : (int)CHOICE_MODEM;
    for (int i = 0; i < FESCR_MULT_NAME; i++)
        out->name[i] = (char16_t)bytes::getLE16(bytes + OFFSET_NAME + 2 * i);
    for (int i = 0; i < FESCR_MULT_SECOND; i++)
        out->second[i] = (char16_t)bytes::getLE16(bytes + OFFSET_SECOND + 2 * i);
    // The arrays have one unit more than the file stores, so a name using all 25 characters still
    // ends.
    out->name[FESCR_MULT_NAME] = 0;
    out->second[FESCR_MULT_SECOND] = 0;
    out->word = bytes::getLE16(bytes + OFFSET_WORD);
    return 1;
}

// One plain character is enough: "..." is refused, ".a" passes at the "a", and a single space
// passes as well.
int FESCR_multmain_nameUsable(const char16_t *text)
{
    static const char16_t refused[] = u"|;\"~#/\\.,%_";
    if (!text || !text[0])
        return 0;
    for (; *text; text++) {
        bool plain = true;
        for (const char16_t *r = refused; *r; r++)
            if (*text == *r)
                plain = false;
        if (plain)
            return 1;
    }
    return 0;
}

// Points at the shared record itself, so a caller sees later changes through the same pointer.
const MultSettings *FESCR_multmain_settings() { return &settings; }

// The entry screen never sets its busy word: the network services' own
// rule admits machines while a hosted game gathers.
int FESCR_multmain_isBusy() { return 0; }

void FESCR_mult_register()
{
    FE_registerScreen(SCR_MULTMAIN, FESCR_multmain_proc, 17);
    for (const char *name : {SCR_MULTDTIP, SCR_MULTNTWK, SCR_MULTMODM, SCR_MULTSERL})
        FE_registerScreen(name, FESCR_multway_proc, 17);
}
