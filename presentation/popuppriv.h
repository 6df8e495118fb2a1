// The in-game popups' shared internals (popup.cpp, popuptext.cpp).
#pragma once

#include "presentation/popup.h"

#include <cstdint>

namespace popup {

// One transition's motion while the popup moves.
struct PopupMotion {
    const PopupTransition *transition;
    Fixed x, y; // offset of the transition's objects
    float fade;
    Fixed dx, dy; // steps per frame
    float dfade;
    int first, last; // the countdown window: last + 1 up to first
    int clamped;     // 1: the fade is clamped to 0..2; 0: reflected at 0 and 2
};

// The line-up: the diagram's 22 points and the team list of both sides
// (the first side's entries, then the second's).
struct PopupLineup {
    int32_t x[22], y[22], inUse[22];
    uint8_t shapes[3]; // the defence, midfield and attack line shapes
    int32_t listCount[2];
    struct {
        int32_t shirt;
        int32_t inUse;
        char16_t name[POPUP_NAME_CHARS];
    } list[22];
};

struct PopupState {
    uint8_t serial;
    PopupMotion motion[POPUP_TRANSITIONS];
    int state;
    int countdown;
    int queued; // the duration kept for the queued popup
    const PopupLayout *current;
    PopupRequest request;
    int32_t row[7]; // the first side's table row: played, won, drawn, lost, for, against, points
    PopupLineup lineup;
};

extern PopupState P;
extern PopupLayout **slots;

// The data of the slot just taken: the line-up, the table row.
void fillSlotData();

} // namespace popup
