// Message boxes. With a display, SDL's message box; without one (no display,
// or SDL's "dummy" or "offscreen" video driver) the title and text go to
// standard error and the box takes its default answer at once, so that a
// program running unattended never blocks on a box.
#pragma once

// Button sets.
enum {
    MSGBOX_OK = 0,
    MSGBOX_OKCANCEL = 1,
    MSGBOX_ABORTRETRYIGNORE = 2,
    MSGBOX_YESNOCANCEL = 3,
    MSGBOX_YESNO = 4,
    MSGBOX_RETRYCANCEL = 5,
};
// Icons, or-ed into the button set.
enum {
    MSGBOX_ICONERROR = 0x10,
    MSGBOX_ICONWARNING = 0x30,
    MSGBOX_ICONINFORMATION = 0x40,
};
// Answers.
enum {
    MSGBOX_IDOK = 1,
    MSGBOX_IDCANCEL = 2,
    MSGBOX_IDABORT = 3,
    MSGBOX_IDRETRY = 4,
    MSGBOX_IDIGNORE = 5,
    MSGBOX_IDYES = 6,
    MSGBOX_IDNO = 7,
};

// Shows text under title with the buttons and icon of style and returns the
// answer; defaultAnswer is the button that Return selects and the answer
// given when no box can be shown. The text is always also written to
// standard error as "title: text". Callable from any thread.
int MSGBOX_show(const char *title, const char *text, int style, int defaultAnswer);
// 1 when boxes are shown on a display, 0 when they go to standard error.
int MSGBOX_hasdisplay();
