// Placeholder: marking assignment. Not built yet: nobody is kept back.
#include "match/rules/mark.h"

int MARK_getFreeEngager() { return -1; }
