// The competition calendar: a date (month, day, weekday, year index) in the
// context, and the calendar's tables. No leap years.
#pragma once

struct ZDTM_CUP;

// Days of month m (0-11).
int TM_monthLength(int month);
// The first day of month m that is weekday 0, in year index y (its low bit
// picks the table).
int TM_firstWeekdayZero(int year, int month);
// The weekday (0-6) of a date.
int TM_weekdayOf(int year, int month, int day);
// Starts the calendar at the request's start month: its year index from the
// start month, weekday 0 on the first such day; the saved copy the same.
void TM_startCalendar(ZDTM_CUP *cup);
