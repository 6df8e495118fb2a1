// The front end's message boxes (a screen of their own, "message").
#pragma once

struct FEScreen;

typedef void (*MSGBOX_Callback)(int answer); // 1 = yes

// Opens a box with a text id and queues the message screen.
void MSGBOX_open(FEScreen *owner, int text, int type, int value);
// The quit confirmation box.
void MSGBOX_openQuitConfirm(FEScreen *owner, int value, const void *unused);
void MSGBOX_setCallback(MSGBOX_Callback callback);
// When a box asked for it, the new screen's default focus becomes "BTN2".
void MSGBOX_applyDefaultButton(FEScreen *screen);
