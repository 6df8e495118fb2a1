// Configuration store: named variables read at the point of use.
#pragma once

// 1 when a variable of that exact name exists, else 0.
int CONFIG_exists(const char *name);
// The value word as stored (a float variable yields its bits); 0 when absent.
int CONFIG_getint(const char *name);
