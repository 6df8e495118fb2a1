// Print channels and devices.
//
// PRINT_print sends formatted text on one of 64 numbered channels to each of
// the 8 output devices that is on. At start "alert" and "console" are on.
// The environment variables "PRINT_CHANNEL" and "PRINT_DEVICE" switch
// channels and devices by name whenever the code switches one: a list of
// names split at blanks, commas (and, for channels, semicolons); a name with
// a leading "-" (for channels also "!") switches its entry off, any other
// switches it on. A name selects the entry whose name shares the longest
// common prefix with it (ties to the lower index; none shared: ignored), so
// "gra" is "graphics" and "g" is "general". "all" stands for every channel,
// "real" for every named one. Example: PRINT_CHANNEL=all,-memory.
#pragma once

// Built-in channels.
enum {
    PRINT_ALL = 0,
    PRINT_REAL = 1,
    PRINT_ALERT = 2,
    PRINT_GENERAL = 3,
    PRINT_MEMORY = 4,
    PRINT_CONNECTION = 5,
    PRINT_GRAPHICS = 6,
    PRINT_FILE = 7,
    PRINT_INPUT = 8,
    PRINT_SYSTEM = 9,
    PRINT_3D = 10,
    PRINT_FONT = 11,
    PRINT_CODEC = 12,
    PRINT_MATH = 13,
    PRINT_OVGL = 14,
    PRINT_CAPTURE = 15,
    PRINT_SOUND = 16,
    PRINT_NAMED = 17, // channels with names
    PRINT_CHANNELS = 64,
};

// Devices: 1 "console" (standard error), 2 "debugger" (the debugger output,
// a line at a time), 3 "file log" (the log file, when one is open).
enum {
    PRINT_DEVICE_CONSOLE = 1,
    PRINT_DEVICE_DEBUGGER = 2,
    PRINT_DEVICE_FILELOG = 3,
    PRINT_DEVICES = 8,
};

// Runs once (every other routine calls it first): everything off, then
// "alert" and "console" on, each followed by the environment.
void PRINT_init();
// Sends formatted text on a channel to every device that is on (at most
// 2047 characters; longer texts are cut).
void PRINT_print(int channel, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Index 0: every channel; 1: every named channel; else that channel. Then
// applies "PRINT_CHANNEL" when it is set.
void PRINT_setchannel(int index, int on);
// Does nothing for a device without an output; else switches it and applies
// "PRINT_DEVICE" when it is set.
void PRINT_setdevice(int index, int on);
int PRINT_channelon(int index);
int PRINT_deviceon(int index);
// Forgets the set-up, so that the next call starts again from PRINT_init
// (tests).
void PRINT_reset();

// Log file (device 3).
// Creates the file, registers PRINTFILE_close as an exit handler and
// switches device 3 on. Returns 1, or 0 when the file cannot be created
// ("Failed to open %s for writing." on the debugger output).
int PRINTFILE_open(const char *filename);
void PRINTFILE_close();
void PRINTFILE_print(int channel, const char *text);
