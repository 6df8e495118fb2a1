// The match frame loop, the application of the settings to it, and the exit
// code that ends it.
//
// The step clock (shell/stepclock.h) counts the simulation steps that fall
// due in real time; every pass of the frame loop runs the due steps, at most
// ten ticks' worth (ten steps of one tick, five of two), then draws one frame
// when a step ran. Steps still due after the cap run in the next passes, so
// after a stall the simulation catches up ten ticks a frame while the display
// keeps updating. The loop ends when an exit code is set (shell/session.h).
//
// Keys read at every use: "RENDER_EVERY_AI_FRAME" draws a frame after every
// step; "RENDER_FREEWHEEL" draws frames also in passes that ran no step
// (never while a pause menu is open); "DEMO_MODE" turns every exit code but
// 4 into 3; "SUPER_SOAK" ends an attract match 20 clock seconds into a
// period; "SUPER_SOAK_SKIP_PAUSE" restarts the match once it is over.
#pragma once

#include "shell/options.h"

// Applies the brightness and the render quality; while the match's pause-menu
// front end is up also the step-clock rates: 2 ticks a step in network play,
// else the renderer's; game speed 0..3 gives 45, 50, 55 or 60 ticks a second
// (any other value 50); steps a second = that rate / ticks a step; the input
// rate drops to the step rate when it is higher.
void GAME_applyOptions(GameOptions *options);
// Runs the match until it ends: 1 when the program is to quit, else 0.
// A match played to its end prints its result line (BE_printResult).
int BE_run();
// The result line on the "alert" channel (on from the start, to the
// console): "Result: HOME h - a AWAY", then "after extra time" when it was
// played, who won a penalty shoot-out and by how many, and a side that
// forfeited the match.
void BE_printResult();
// One run of the match frame loop (one period); returns the exit code.
int BE_runFrames();
// Tests and tools: called at the end of every frame-loop pass with the ticks
// that the pass ran and whether it drew a frame.
void BE_setPassHook(void (*hook)(int ticksRun, int drawn));
// Tests and tools: called after every simulation step that the frame loop
// ran (in any in-game state).
void BE_setStepHook(void (*hook)());
// Tools and benchmarks that play matches as fast as they can, with the timer
// in its hand-driven mode (TIMER_testMode): every step the game would take
// in real time is taken at once (the timer moves on whenever a pass of the
// frame loop has run out of due steps), and a match that is over is left as
// played, as by a player leaving the end page.
void BE_setUnpaced(int on);
// Per drawn frame: ends an attract match under "SUPER_SOAK". Returns 0.
int GAME_soakCheck();
