// Date and time builtins: a date-time is a real counting days since 1899-12-30 00:00, its
// fraction the time of day. Read in local time, created from local fields, shifted in UTC.
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Misc_Builtins.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

namespace {

constexpr double kUnixEpochDay = 25569; // 1970-01-01
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kDateStringSize = 1024;

// Example: t = 86400 gives 86400.5 / 86400 + 25569 = 25570.0000058, and ToTime maps it back to
// floor(86400.5) = 86400; without the half second, rounding error could land just below 86400 and
// floor to 86399.
double FromTime(int64_t t) {
    // The half second keeps ToTime of the result on the same second.
    return (static_cast<double>(t) + 0.5) / kSecondsPerDay + kUnixEpochDay;
}

// Decided here: floored rather than truncated toward zero. The two agree from 1970 on; before
// it truncation would move every date made by FromTime one second later.
int64_t ToTime(double date) {
    // Example: FromTime(-1) is 25569 - 0.5/86400, which scales back to -0.5; that floors to -1 but
    // would truncate to 0.
    return Real_TruncInt64(std::floor((date - kUnixEpochDay) * kSecondsPerDay));
}

// A broken-down field from a wider sum: out of the int range it saturates, and the conversion
// then refuses it.
int Field(int64_t value) {
    // Example: a tm_year of 2147483000 plus 1000 is clamped to 2147483647 instead of wrapping to a
    // negative year.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

bool IsLeap(int64_t year) {
    // Gregorian rule: 2024 and 2000 are leap years, while 1900 and 2023 are not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int64_t year, int month) { // month 1 to 12
    constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be 1 to 12 because it indexes the table directly; ValidDate checks the
    // range before calling, and the other callers pass tm_mon + 1 or a loop bounded by 12.
    return month == 2 && IsLeap(year) ? 29 : kLengths[month - 1];
}

// ((days of the months before + day - 1) × 24 + hour) × 60 + minute) × 60 + second.
int64_t SecondsIntoYear(int64_t year, int month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    int64_t days = day - 1;
    // Example: 2024-03-02 10:00:00 counts 1 + 31 + 29 = 61 days, giving (61 × 24 + 10) × 3600 =
    // 5306400 seconds; the m <= 12 bound keeps a month above 12 from reading past the table.
    for (int m = 1; m < month && m <= 12; ++m)
        days += DaysInMonth(year, m);
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

bool LocalFields(double date, std::tm &fields) {
    std::time_t t = ToTime(date);
    // Fails when localtime_r cannot represent the time, and callers then fall back to their own
    // default.
    return localtime_r(&t, &fields) != nullptr;
}

// Local fields to a date; the library decides daylight saving. A refused conversion is the
// library's -1, as the platform's answers it.
double FromLocalFields(std::tm &fields) {
    // mktime also normalises out-of-range fields, so a month of -1 or a day of 0 rolls into the
    // previous year or month rather than failing.
    fields.tm_isdst = -1;
    return FromTime(std::mktime(&fields));
}

double Real(const ScriptValue &v) {
    return v.real;
}

int Rounded(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

int Truncated(const ScriptValue &v) {
    return Real_TruncInt32(v.real);
}

// The validity builtins take only reals holding whole numbers.
bool WholeFields(const ScriptValue *args, int count, int *out) {
    for (int i = 0; i < count; ++i) {
        // A string, or a real with a fraction such as 3.5, rejects the whole call; 3.0 passes and
        // becomes 3.
        if (ScriptValue_Kind(args[i]) != kKindReal || args[i].real != std::trunc(args[i].real))
            return false;
        out[i] = Real_TruncInt32(args[i].real);
    }
    return true;
}

bool ValidDate(int year, int month, int day) {
    // Example: 2023-02-29 fails and 2024-02-29 passes; the month test comes first, so DaysInMonth
    // never sees a bad month.
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool ValidTime(int hour, int minute, int second) {
    // A second of 60 is refused.
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// Shifts one UTC field of the date and lets the UTC conversion normalise the rest.
enum class Unit { Year, Month, Day, Hour, Minute, Second };
double Increment(double date, Unit unit, int64_t amount) {
    // Working in UTC means no daylight-saving change moves the hour; timegm's normalisation
    // carries any overflow, so 2023-01-31 plus one month becomes February 31, normalised to
    // 2023-03-03.
    std::time_t t = ToTime(date);
    std::tm fields{};
    // A time that gmtime_r cannot break down yields the same value as a refused conversion.
    if (gmtime_r(&t, &fields) == nullptr)
        return FromTime(-1);
    switch (unit) {
    case Unit::Year:
        fields.tm_year = Field(int64_t{fields.tm_year} + amount);
        break;
    case Unit::Month:
        fields.tm_mon = Field(int64_t{fields.tm_mon} + amount);
        break;
    case Unit::Day:
        fields.tm_mday = Field(int64_t{fields.tm_mday} + amount);
        break;
    case Unit::Hour:
        fields.tm_hour = Field(int64_t{fields.tm_hour} + amount);
        break;
    case Unit::Minute:
        fields.tm_min = Field(int64_t{fields.tm_min} + amount);
        break;
    case Unit::Second:
        fields.tm_sec = Field(int64_t{fields.tm_sec} + amount);
        break;
    }
    return FromTime(timegm(&fields));
}

void Inc(ScriptValue &result, const ScriptValue *args, Unit unit, int64_t amount) {
    ScriptValue_SetReal(result, Increment(Real(args[0]), unit, amount));
}

// One local field of the date; the result stays 0 when the date has no local time.
template <typename Read> void Get(ScriptValue &result, const ScriptValue &date, Read read) {
    std::tm fields{};
    if (LocalFields(Real(date), fields))
        ScriptValue_SetReal(result, static_cast<double>(read(fields)));
}

int64_t SecondsIntoYear(const std::tm &f, int dayShift) {
    // dayShift lets the day-of-year builtin count from 1: with a shift of 1, January 1 gives one
    // whole day of seconds.
    return SecondsIntoYear(int64_t{f.tm_year} + 1900, f.tm_mon + 1, int64_t{f.tm_mday} + dayShift, f.tm_hour,
                           f.tm_min, f.tm_sec);
}

void Span(ScriptValue &result, const ScriptValue *args, double factor) {
    // Taking the absolute difference makes the span independent of argument order, and the result
    // is scaled by factor; for example, dates 1.5 days apart with a factor of 24 give 36 hours.
    ScriptValue_SetReal(result, std::fabs(Real(args[0]) - Real(args[1])) * factor);
}

void Compare(ScriptValue &result, double a, double b) {
    // Returns 1, -1 or 0; a NaN on either side falls through both tests to 0.
    ScriptValue_SetReal(result, a > b ? 1 : a < b ? -1 : 0);
}

void Format(ScriptValue &result, const ScriptValue &date, const char *format) {
    std::tm fields{};
    if (!LocalFields(Real(date), fields)) {
        ScriptValue_SetString(result, "invalid time");
        return;
    }
    char text[kDateStringSize];
    // strftime follows the current C locale, so %c, %x and %X vary with it; the returned length is
    // passed on with the text.
    size_t length = std::strftime(text, sizeof text, format, &fields); // 0 when it would not fit
    ScriptValue_SetString(result, text, length);
}

} // namespace

void F_DateCurrentDatetime(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // The current time as a date-time, including FromTime's half second.
    ScriptValue_SetReal(result, FromTime(std::time(nullptr)));
}

void F_DateCurrentDate(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args) {
    // Returns the whole current date-time, fraction included, the same as F_DateCurrentDatetime.
    F_DateCurrentDatetime(result, self, other, argc, args);
}

void F_DateCurrentTime(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args) {
    // Likewise returns the whole date-time, day part included.
    F_DateCurrentDatetime(result, self, other, argc, args);
}

void F_DateCreateDatetime(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::tm fields{};
    // The year is rounded and floored at 1900, so 1850 becomes tm_year 0, while the other fields
    // are truncated and left for mktime to normalise; month 0 therefore becomes December of the
    // year before.
    fields.tm_year = Field(std::max<int64_t>(int64_t{Rounded(args[0])} - 1900, 0));
    fields.tm_mon = Field(int64_t{Truncated(args[1])} - 1);
    fields.tm_mday = Truncated(args[2]);
    fields.tm_hour = Truncated(args[3]);
    fields.tm_min = Truncated(args[4]);
    fields.tm_sec = Truncated(args[5]);
    ScriptValue_SetReal(result, FromLocalFields(fields));
}

void F_DateCreateDate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::tm fields{};
    // Unlike F_DateCreateDatetime, all three fields are rounded and the year is not floored; the
    // time fields stay 0, giving local midnight.
    fields.tm_year = Field(int64_t{Rounded(args[0])} - 1900);
    fields.tm_mon = Field(int64_t{Rounded(args[1])} - 1);
    fields.tm_mday = Rounded(args[2]);
    ScriptValue_SetReal(result, FromLocalFields(fields));
}

// Every date field is 0: the day before 1900-01-01, so the answer is day 1 and the time.
void F_DateCreateTime(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::tm fields{};
    // These three are rounded, whereas F_DateCreateDatetime truncates its time fields.
    fields.tm_hour = Rounded(args[0]);
    fields.tm_min = Rounded(args[1]);
    fields.tm_sec = Rounded(args[2]);
    ScriptValue_SetReal(result, FromLocalFields(fields));
}

void F_DateValidDatetime(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    int f[6];
    // argc must be exactly 6, and the && chain stops before reading args when it is not; the bool
    // is stored as 1 or 0.
    ScriptValue_SetReal(result, argc == 6 && WholeFields(args, 6, f) && ValidDate(f[0], f[1], f[2]) &&
                                    ValidTime(f[3], f[4], f[5]));
}

void F_DateValidDate(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    int f[3];
    ScriptValue_SetReal(result, argc == 3 && WholeFields(args, 3, f) && ValidDate(f[0], f[1], f[2]));
}

void F_DateValidTime(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    int f[3];
    ScriptValue_SetReal(result, argc == 3 && WholeFields(args, 3, f) && ValidTime(f[0], f[1], f[2]));
}

// clang-format off
void F_DateIncYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Inc(r, a, Unit::Year, Rounded(a[1])); }
void F_DateIncMonth(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Inc(r, a, Unit::Month, Rounded(a[1])); }
// The product is formed in int64_t, so 7 times a large int cannot overflow before the day shift.
void F_DateIncWeek(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Inc(r, a, Unit::Day, int64_t{7} * Rounded(a[1])); }
// Days are truncated, while every other unit here is rounded.
void F_DateIncDay(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Inc(r, a, Unit::Day, Truncated(a[1])); }
void F_DateIncHour(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Inc(r, a, Unit::Hour, Rounded(a[1])); }
void F_DateIncMinute(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Inc(r, a, Unit::Minute, Rounded(a[1])); }
void F_DateIncSecond(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Inc(r, a, Unit::Second, Rounded(a[1])); }

void F_DateGetYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return int64_t{f.tm_year} + 1900; }); }
void F_DateGetMonth(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return f.tm_mon + 1; }); }
// tm_yday counts from 0, so January 1 to 7 give week 0, and December 31 of a leap year (day 365)
// gives 52.
void F_DateGetWeek(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return f.tm_yday / 7; }); }
void F_DateGetDay(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return f.tm_mday; }); }
void F_DateGetHour(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return f.tm_hour; }); }
void F_DateGetMinute(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return f.tm_min; }); }
void F_DateGetSecond(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return f.tm_sec; }); }
void F_DateGetWeekday(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return f.tm_wday; }); }
// Day of year counts from 1 through the day shift, so December 31 in 2023 gives 365; the hour,
// minute and second counts below start from 0.
void F_DateGetDayOfYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return SecondsIntoYear(f, 1) / 86400; }); }
void F_DateGetHourOfYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return SecondsIntoYear(f, 0) / 3600; }); }
void F_DateGetMinuteOfYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return SecondsIntoYear(f, 0) / 60; }); }
void F_DateGetSecondOfYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return SecondsIntoYear(f, 0); }); }

void F_DateYearSpan(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Span(r, a, 0.0027378507871321013); }
void F_DateMonthSpan(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Span(r, a, 0.03285420944558522); }
// A week span divides the day difference by 7, so 10.5 days gives 1.5 weeks.
void F_DateWeekSpan(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { ScriptValue_SetReal(r, std::fabs(Real(a[0]) - Real(a[1])) / 7); }
void F_DateDaySpan(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Span(r, a, 1); }
void F_DateHourSpan(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Span(r, a, 24); }
void F_DateMinuteSpan(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Span(r, a, 1440); }
void F_DateSecondSpan(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Span(r, a, 86400); }

void F_DateCompareDatetime(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Compare(r, Real(a[0]), Real(a[1])); }
// Only the whole-day parts are compared, so 45000.9 and 45000.1 compare equal.
void F_DateCompareDate(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Compare(r, std::trunc(Real(a[0])), std::trunc(Real(a[1]))); }
void F_DateCompareTime(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Compare(r, Real(a[0]) - std::trunc(Real(a[0])), Real(a[1]) - std::trunc(Real(a[1]))); }
// Truncation drops the fraction, so 45000.75 gives 45000.
void F_DateDateOf(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { ScriptValue_SetReal(r, std::trunc(Real(a[0]))); }
void F_DateTimeOf(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { ScriptValue_SetReal(r, Real(a[0]) - std::trunc(Real(a[0]))); }

void F_DateDatetimeString(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Format(r, a[0], "%c"); }
void F_DateDateString(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Format(r, a[0], "%x"); }
void F_DateTimeString(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Format(r, a[0], "%X"); }

// The length of the date's local month, with its year deciding February.
void F_DateDaysInMonth(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return DaysInMonth(int64_t{f.tm_year} + 1900, f.tm_mon + 1); }); }
void F_DateDaysInYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return IsLeap(int64_t{f.tm_year} + 1900) ? 366 : 365; }); }
void F_DateLeapYear(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { Get(r, a[0], [](const std::tm &f) { return IsLeap(int64_t{f.tm_year} + 1900) ? 1 : 0; }); }
// clang-format on

void F_DateIsToday(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::tm date{}, today{};
    std::time_t now = std::time(nullptr);
    // Both dates are read in local time; the day matches when year, month and day of year agree,
    // and a date with no local time gives 0.
    bool same = LocalFields(Real(args[0]), date) && localtime_r(&now, &today) != nullptr &&
                date.tm_year == today.tm_year && date.tm_mon == today.tm_mon && date.tm_yday == today.tm_yday;
    ScriptValue_SetReal(result, same);
}
