// Synthetic input for scripted runs of the real game (tools/fescript): key,
// text and mouse events pushed into SDL's queue as the desktop sends them to
// the game's window, so that they reach the game through the window pump,
// the device readers and the controls service like a person's; and a
// virtual game controller that SDL lists among its pads.
#pragma once

// SDL's name of a key ("Return", "Escape", "Down", "A", "F1" ...); 0 when
// the name is unknown or no window is open.
int INJECT_key(const char *name, int down);
int INJECT_text(const char *utf8);
// A move of (dx, dy) that ends at window position (x, y).
int INJECT_mouseMotion(int x, int y, int dx, int dy);
// Buttons 1 left, 2 middle, 3 right.
int INJECT_mouseButton(int button, int down, int x, int y);
int INJECT_mouseWheel(int notches);

// The virtual controller: attached before the game looks for its pads (the
// window's start-up); a standard layout that SDL maps as a game controller.
int INJECT_attachPad();
void INJECT_detachPad();
// SDL's controller button names ("a", "b", "x", "y", "back", "start",
// "leftshoulder", "dpup" ...) and the words up, down, left and right (the
// direction pad); 0 for an unknown name or without the pad.
int INJECT_padButton(const char *name, int down);
