// Placeholder for the configuration store: it holds nothing.
#include "cmn/config.h"

int CONFIG_exists(const char *) { return 0; }
int CONFIG_getint(const char *) { return 0; }
