// Placeholder: the tournament front end's routing to the competition screens after a match and the
// competitions' title lines. Not built yet: does nothing, and the title lines stay empty.
#include "tournament/fetm.h"

#include <initializer_list>

void FETM_resume(int) {}

void FETM_getTitles(char16_t *line1, char16_t *line2, char16_t *line3, int)
{
    for (char16_t *line : {line1, line2, line3})
        if (line)
            line[0] = 0;
}

void FETM_setCompTitle(int) {}
