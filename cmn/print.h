// Print channels and devices, and the abort path.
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
};

void PRINT_init();
// Sends formatted text on a channel to every device that is on.
void PRINT_print(int channel, const char *format, ...) __attribute__((format(printf, 2, 3)));
