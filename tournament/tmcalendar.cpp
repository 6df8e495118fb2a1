// The competition calendar.
#include "tournament/tmcalendar.h"

#include "tournament/tm.h"

namespace {

const int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int kFirstWeekdayZero[2][12] = {{7, 4, 4, 1, 6, 3, 1, 5, 2, 7, 4, 2}, {6, 3, 3, 7, 5, 2, 7, 4, 1, 6, 3, 1}};

} // namespace

int TM_monthLength(int month) { return kMonthLength[((month % 12) + 12) % 12]; }

int TM_firstWeekdayZero(int year, int month) { return kFirstWeekdayZero[year & 1][((month % 12) + 12) % 12]; }

int TM_weekdayOf(int year, int month, int day) { return (((day - TM_firstWeekdayZero(year, month)) % 7) + 7) % 7; }

void TM_startCalendar(ZDTM_CUP *cup)
{
    TMCalendar &c = cup->calendar;
    const int month = cup->request.generated[TMGEN_START_MONTH] % 12;
    c.month = (uint8_t)month;
    c.year = month <= 7 ? 1 : 0;
    c.weekday = 0;
    c.day = (uint8_t)TM_firstWeekdayZero(c.year, month);
    c.savedMonth = c.month;
    c.savedDay = c.day;
    c.savedWeekday = c.weekday;
    c.savedYear = c.year;
}
