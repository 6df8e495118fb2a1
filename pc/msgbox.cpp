// Message boxes through SDL, or standard error without a display.
#include "pc/msgbox.h"
#include "pc/sys.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Shows a message box through SDL, or answers for the user when no display is usable. MSGBOX_show
// first writes the text to standard error, then asks MSGBOX_hasdisplay, which relies on this
// driver check, and only then builds the buttons from the style and blocks in SDL. Whenever no
// button was chosen, the caller gets its default answer.
bool headlessdriver(const char *driver)
{
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
                      std::strcmp(driver, "evdev") == 0);
}

struct Button {
    int id;
    const char *text;
};

// Fills out, which needs room for three entries, and returns how many were set. An unknown set
// falls back to a single OK button.
int buttonsof(int set, Button *out)
{
    static const Button ok[] = {{MSGBOX_IDOK, "OK"}};
    static const Button okcancel[] = {{MSGBOX_IDOK, "OK"}, {MSGBOX_IDCANCEL, "Cancel"}};
    static const Button ari[] = {{MSGBOX_IDABORT, "Abort"}, {MSGBOX_IDRETRY, "Retry"}, {MSGBOX_IDIGNORE, "Ignore"}};
    static const Button ync[] = {{MSGBOX_IDYES, "Yes"}, {MSGBOX_IDNO, "No"}, {MSGBOX_IDCANCEL, "Cancel"}};
    static const Button yn[] = {{MSGBOX_IDYES, "Yes"}, {MSGBOX_IDNO, "No"}};
    static const Button rc[] = {{MSGBOX_IDRETRY, "Retry"}, {MSGBOX_IDCANCEL, "Cancel"}};
    const Button *src = ok;
    int n = 1;
    switch (set) {
    case MSGBOX_OKCANCEL: src = okcancel; n = 2; break;
    case MSGBOX_ABORTRETRYIGNORE: src = ari; n = 3; break;
    case MSGBOX_YESNOCANCEL: src = ync; n = 3; break;
    case MSGBOX_YESNO: src = yn; n = 2; break;
    case MSGBOX_RETRYCANCEL: src = rc; n = 2; break;
    default: break;
    }
    for (int i = 0; i < n; i++)
        out[i] = src[i];
    return n;
}

} // namespace

int MSGBOX_hasdisplay()
{
    // The environment is checked first because it tells the driver even before SDL's video is
    // started; once it runs, the driver actually in use is checked as well.
    if (headlessdriver(std::getenv("SDL_VIDEODRIVER")))
        return 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) && headlessdriver(SDL_GetCurrentVideoDriver()))
        return 0;
    const char *x = std::getenv("DISPLAY");
    const char *w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int MSGBOX_show(const char *title, const char *text, int style, int defaultAnswer)
{
    if (!title)
        title = "";
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    // A newline is added only when the text lacks one; testing n first keeps an empty text from
    // being read before its start.
    std::fprintf(stderr, "%s: %s%s", title, text, (n && text[n - 1] == '\n') ? "" : "\n");
    std::fflush(stderr);

    if (!MSGBOX_hasdisplay())
        return defaultAnswer;

    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(SDL_ENABLE); // the game may have hidden it

    Button buttons[3];
    // The low four bits of style choose the buttons and the next four the icon: 0x34 gives Yes and
    // No with the warning icon.
    int count = buttonsof(style & 0x0F, buttons);
    SDL_MessageBoxButtonData data[3];
    for (int i = 0; i < count; i++) {
        data[i].flags = 0;
        if (buttons[i].id == defaultAnswer)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // A lone OK button also answers to Escape, as Cancel does in the larger sets.
        if (buttons[i].id == MSGBOX_IDCANCEL || (count == 1))
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[i].buttonid = buttons[i].id;
        data[i].text = buttons[i].text;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    int icon = style & 0xF0;
    if (icon == MSGBOX_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MSGBOX_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData box = {};
    box.flags = flags;
    box.window = nullptr;
    box.title = title;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    int answer = 0;
    SYS_setwaiting(1);
    const int shown = SDL_ShowMessageBox(&box, &answer);
    SYS_setwaiting(0);
    // Button ids start at 1, so zero or a negative answer, such as SDL's -1 for a box closed
    // without a choice, means no button was pressed.
    if (shown != 0 || answer <= 0)
        return defaultAnswer;
    return answer;
}
