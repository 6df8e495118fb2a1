// Placeholder for the print service: the alert channel goes to stderr.
#include "cmn/print.h"

#include <cstdarg>
#include <cstdio>

void PRINT_init() {}

void PRINT_print(int channel, const char *format, ...)
{
    if (channel != PRINT_ALERT)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}
