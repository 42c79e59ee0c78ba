// Date builtins against dates worked out independently (Python's datetime), in UTC and in a
// zone with daylight saving.
#include "Files/Function/Function_Misc.h"
#include "FunctionCall.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

using test::Arg;
using test::Call;

// POSIX TZ rule: standard time one hour ahead of UTC and summer time from the last Sunday of March
// to the last Sunday of October, ending at 03:00, so the tests have a zone whose offset changes
// during the year.
constexpr const char *kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Makes sure the date builtins are registered and runs every test in UTC, then puts the process's
// TZ back so later tests see the zone they started with.
class Function_Date : public ::testing::Test {
protected:
    void SetUp() override {
        int id;
        test::EnsureRegistered();
        // Registration happens only when date_is_today is not yet known, so a second test does not
        // register the builtins twice.
        if (!Function_FindId("date_is_today", &id))
            Misc_RegisterBuiltins();
        const char *zone = std::getenv("TZ");
        // An unset TZ is kept apart from an empty one, so TearDown can unset it instead of setting
        // it to "".
        hadZone = zone != nullptr;
        oldZone = hadZone ? zone : "";
        UseZone("UTC0");
    }
    void TearDown() override {
        if (hadZone)
            setenv("TZ", oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library re-read TZ; without it the restored zone would not reach later
        // conversions.
        tzset();
    }
    // Switches the process zone in the middle of a test; the C library only sees a new TZ after
    // tzset.
    static void UseZone(const char *zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    // Calls a builtin and returns its result as a number; the checks compare with exact equality,
    // so a builtin must produce the expected double bit for bit.
    static double Real(const char *name, const std::vector<Arg> &args) { return Call(name, args).Real(); }

private:
    bool hadZone = false;
    std::string oldZone;
};

// One date-time with every field the getters read back.
struct KnownDate {
    int year, month, day, hour, minute, second;
    double value; // the date-time made from those fields in UTC
    // Weekday counts from 0 on Sunday: 2023-01-01 is a Sunday and reads 0, and 1970-01-01, a
    // Thursday, reads 4. The week and the hour, minute and second of the year start at 0, so
    // midnight on 1 January reads 0 for each.
    int weekday, dayOfYear, week, hourOfYear, minuteOfYear, secondOfYear, daysInMonth, daysInYear;
};

// Each value is a serial day count with 1970-01-01 as 25569, plus half a second (0.5/86400 ≈
// 5.787e-6). For 2000-02-29 12:34:56 the day of the year is 60, the hour of the year is
// (60-1)*24+12 = 1428, the minute is 1428*60+34 = 85714 and the second is 85714*60+56 = 5142896.
// The 1969 row is one second before the Unix epoch.
const KnownDate kKnownDates[] = {
    {1970, 1, 1, 0, 0, 0, 25569.00000578704, 4, 1, 0, 0, 0, 0, 31, 365},
    {2000, 2, 29, 12, 34, 56, 36585.5242650463, 2, 60, 8, 1428, 85714, 5142896, 29, 366},
    {1900, 3, 1, 0, 0, 0, 61.00000578703839, 4, 60, 8, 1416, 84960, 5097600, 31, 365},
    {2024, 12, 31, 23, 59, 59, 45657.999994212965, 2, 366, 52, 8783, 527039, 31622399, 31, 366},
    {2023, 1, 1, 0, 0, 0, 44927.000005787035, 0, 1, 0, 0, 0, 0, 31, 365},
    {2038, 1, 19, 3, 14, 8, 50424.13482060185, 2, 19, 2, 435, 26114, 1566848, 31, 365},
    {2100, 3, 1, 6, 0, 30, 73110.25035300927, 1, 60, 8, 1422, 85320, 5119230, 31, 365},
    {1969, 12, 31, 23, 59, 59, 25568.99999421296, 3, 365, 52, 8759, 525599, 31535999, 31, 365},
};

TEST_F(Function_Date, CreateAndReadBackKnownDates) {
    for (const KnownDate &k : kKnownDates) {
        // The trace names the failing row, because one test walks every row.
        SCOPED_TRACE(testing::Message() << k.year << '-' << k.month << '-' << k.day << ' ' << k.hour << ':'
                                        << k.minute << ':' << k.second);
        EXPECT_EQ(Real("date_create_datetime", {k.year, k.month, k.day, k.hour, k.minute, k.second}),
                  k.value);
        const std::vector<Arg> d = {k.value};
        EXPECT_EQ(Real("date_get_year", d), k.year);
        EXPECT_EQ(Real("date_get_month", d), k.month);
        EXPECT_EQ(Real("date_get_day", d), k.day);
        EXPECT_EQ(Real("date_get_hour", d), k.hour);
        EXPECT_EQ(Real("date_get_minute", d), k.minute);
        EXPECT_EQ(Real("date_get_second", d), k.second);
        EXPECT_EQ(Real("date_get_weekday", d), k.weekday);
        EXPECT_EQ(Real("date_get_day_of_year", d), k.dayOfYear);
        EXPECT_EQ(Real("date_get_week", d), k.week);
        EXPECT_EQ(Real("date_get_hour_of_year", d), k.hourOfYear);
        EXPECT_EQ(Real("date_get_minute_of_year", d), k.minuteOfYear);
        EXPECT_EQ(Real("date_get_second_of_year", d), k.secondOfYear);
        EXPECT_EQ(Real("date_days_in_month", d), k.daysInMonth);
        EXPECT_EQ(Real("date_days_in_year", d), k.daysInYear);
        // date_leap_year must agree with a 366-day year, so the 1900 and 2100 rows check the
        // century rule.
        EXPECT_EQ(Real("date_leap_year", d), k.daysInYear == 366 ? 1 : 0);
    }
}

TEST_F(Function_Date, CreateRulesForEachForm) {
    // Traces: 1850-06-15 08:00 becomes 1900-06-15, which is day 2+151+14 = 167 from 1899-12-30,
    // plus 8/24 and the half second. 2023.4/6.9/10.9/10.9/20.9/59.9 truncates to 2023-06-10
    // 10:20:59. In the date form, month 0.5 rounds to 0 and day 31.4 rounds to 31. 2023-02-29
    // rolls over to 2023-03-01. The time form's noon is day 1 plus 0.5.
    test::ExpectNumbers({
        // Years before 1900 become 1900 for the date-time form only.
        {"date_create_datetime", {1850, 6, 15, 8, 0, 0}, 167.3333391203705},
        {"date_create_date", {1899, 12, 30}, 5.7870383898261935e-06},
        // The date-time form truncates month to second; the date form rounds, halves to even.
        {"date_create_datetime", {2023.4, 6.9, 10.9, 10.9, 20.9, 59.9}, 45087.43124421296},
        {"date_create_date", {2023, 0.5, 31.4}, 44926.000005787035}, // month 0: 2022-12-31
        // Out-of-range fields roll over as the library normalises them.
        {"date_create_date", {2023, 2, 29}, 44986.000005787035},
        // The time form's date fields are all 0: the day before 1900-01-01.
        {"date_create_time", {12, 0, 0}, 1.5000057870383898},
    });
}

TEST_F(Function_Date, IncrementsShiftUtcFieldsAndNormalise) {
    const double june10 = 45087.43124421296; // 2023-06-10 10:20:59
    // A month or year shift keeps the day and lets it roll over. 2023-01-31 plus one month is 31
    // February, which is three days into March in 2023 and two days in leap 2024. A day shift
    // truncates its count and a week shift rounds it, so 1.5 weeks adds 14 days. 30 hours adds
    // 1.25 days and -61 minutes subtracts 61/1440 ≈ 0.04236.
    test::ExpectNumbers({
        {"date_inc_month", {44957.000005787035, 1}, 44988.000005787035}, // 2023-01-31 to 03-03
        {"date_inc_month", {45322.000005787035, 1}, 45353.000005787035}, // 2024-01-31 to 03-02
        {"date_inc_month", {45275.781255787035, -13}, 44880.781255787035},
        {"date_inc_year", {45351.33333912037, 1}, 45717.33333912037}, // 2024-02-29 to 2025-03-01
        {"date_inc_day", {june10, 1.9}, 45088.43124421296},           // truncated
        {"date_inc_day", {june10, -1.9}, 45086.43124421296},
        {"date_inc_week", {june10, 1.5}, 45101.43124421296}, // rounded to 2
        {"date_inc_week", {june10, 0.5}, june10},            // rounded to 0
        {"date_inc_hour", {june10, 30}, 45088.68124421296},
        {"date_inc_minute", {june10, -61}, 45087.388883101856},
        {"date_inc_second", {june10, 1}, 45087.431255787036},
    });
    // The shift is in UTC fields whatever the zone: a day stays 24 hours across a change of
    // daylight saving.
    UseZone(kCentralEurope);
    // 45010.5 is noon on 2023-03-25 UTC. Adding one day must add exactly 1.0, even though the zone
    // moves its clocks on the following day.
    EXPECT_EQ(Real("date_inc_day", {45010.500005787035, 1}), 45011.500005787035); // over 2023-03-26
}

TEST_F(Function_Date, LocalZoneForCreatingAndReading) {
    // Creating and reading both use the local zone. Summer noon is 45108 + 10/24, and 00:30 on 1
    // January in CET is 44926 + 23.5/24; both also carry the half second.
    UseZone(kCentralEurope);
    // 12:00 summer time is 10:00 UTC; 00:30 on New Year's Day is still the old year in UTC.
    EXPECT_EQ(Real("date_create_datetime", {2023, 7, 1, 12, 0, 0}), 45108.416672453706);
    EXPECT_EQ(Real("date_create_datetime", {2023, 1, 1, 0, 30, 0}), 44926.979172453706);
    EXPECT_EQ(Real("date_get_hour", {45108.416672453706}), 12);
    EXPECT_EQ(Real("date_get_year", {44926.979172453706}), 2023);
    EXPECT_EQ(Real("date_get_day_of_year", {44926.979172453706}), 1);
    // Reading the same values in UTC shows that the getters follow the current zone, not the zone
    // in force at creation.
    UseZone("UTC0");
    EXPECT_EQ(Real("date_get_year", {44926.979172453706}), 2022);
    EXPECT_EQ(Real("date_get_hour", {45108.416672453706}), 10);
}

TEST_F(Function_Date, Validity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1900 is not a leap year and 2000 is, by the century rule. Year 0 is accepted and -1 is not.
    // A fractional field makes the date invalid instead of being rounded. A string or NaN field
    // answers 0. The hour must be 0 to 23, and the minute and second 0 to 59.
    test::ExpectNumbers({
        {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {1900, 2, 29}, 0},
        {"date_valid_date", {2024, 2, 29}, 1},
        {"date_valid_date", {2023, 2, 29}, 0},
        {"date_valid_date", {2001, 2, 28.5}, 0},
        {"date_valid_date", {0, 1, 1}, 1},
        {"date_valid_date", {-1, 1, 1}, 0},
        {"date_valid_date", {2023, 13, 1}, 0},
        {"date_valid_date", {2023, 4, 31}, 0},
        {"date_valid_date", {2023, 4, 0}, 0},
        {"date_valid_date", {"2023", 4, 1}, 0},
        {"date_valid_date", {nan, 4, 1}, 0},
        {"date_valid_time", {24, 0, 0}, 0},
        {"date_valid_time", {-1, 0, 0}, 0},
        {"date_valid_time", {23, 59, 59}, 1},
        {"date_valid_time", {0, 60, 0}, 0},
        {"date_valid_time", {0, 0, 60}, 0},
        {"date_valid_datetime", {2024, 12, 31, 23, 59, 59}, 1},
        {"date_valid_datetime", {2023, 2, 29, 0, 0, 0}, 0},
        {"date_valid_datetime", {2024, 12, 31, 23, 59, 59.5}, 0},
        {"date_valid_datetime", {2024, 12, 31, 24, 0, 0}, 0},
    });
}

TEST_F(Function_Date, SpansComparisonsAndParts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Spans are absolute differences, so argument order does not matter. 365.25 days count as one
    // year and as twelve months, and half a day is 12 hours, 720 minutes or 43200 seconds. A
    // comparison with NaN answers 0. compare_date looks only at whole days and compare_time only
    // at the fraction, so 10.25 is earlier in the day than 3.75. date_of truncates toward zero and
    // time_of keeps the sign, so -1.5 splits into -1 and -0.5.
    test::ExpectNumbers({
        {"date_year_span", {40000, 40365.25}, 1},  {"date_year_span", {40365.25, 40000}, 1},
        {"date_month_span", {0, 365.25}, 12},      {"date_week_span", {10, 24}, 2},
        {"date_day_span", {10.5, 8}, 2.5},         {"date_hour_span", {1, 1.5}, 12},
        {"date_minute_span", {1, 1.5}, 720},       {"date_second_span", {1, 1.5}, 43200},
        {"date_compare_datetime", {2.5, 2.25}, 1}, {"date_compare_datetime", {2.25, 2.5}, -1},
        {"date_compare_datetime", {2.5, 2.5}, 0},  {"date_compare_datetime", {nan, 2.5}, 0},
        {"date_compare_date", {10.9, 10.1}, 0},    {"date_compare_date", {11.1, 10.9}, 1},
        {"date_compare_time", {10.25, 3.75}, -1},  {"date_compare_time", {3.75, 10.25}, 1},
        {"date_date_of", {45087.75}, 45087},       {"date_date_of", {-1.5}, -1},
        {"date_time_of", {45087.75}, 0.75},        {"date_time_of", {-1.5}, -0.5},
    });
}

TEST_F(Function_Date, Strings) {
    const double julyFirstNoon = 45108.500005787035; // 2023-07-01 12:00:00 UTC
    // The date-time text follows the C asctime layout, with a one-digit day padded by a space. The
    // date form is month/day/two-digit year.
    EXPECT_EQ(Call("date_datetime_string", {julyFirstNoon}).Text(), "Sat Jul  1 12:00:00 2023");
    EXPECT_EQ(Call("date_date_string", {julyFirstNoon}).Text(), "07/01/23");
    EXPECT_EQ(Call("date_time_string", {julyFirstNoon}).Text(), "12:00:00");
    // For NaN and for values with no calendar date, the text builtin must still return a string
    // and the getter must return 0.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        test::Value text = Call("date_datetime_string", {bad});
        EXPECT_TRUE(text.IsString());
        EXPECT_EQ(text.Text(), "invalid time") << bad;
        // Getters of such a date leave their result at 0.
        EXPECT_EQ(Real("date_get_year", {bad}), 0) << bad;
    }
}

TEST_F(Function_Date, CurrentTimeAndToday) {
    // The clock is read before and after the call, so the builtin's value can be bounded on both
    // sides.
    std::time_t before = std::time(nullptr);
    double now = Real("date_current_datetime", {});
    std::time_t after = std::time(nullptr);
    // Whole seconds plus the half second that keeps the value on its second.
    double seconds = (now - 25569) * 86400;
    EXPECT_GE(seconds, before + 0.4999);
    EXPECT_LE(seconds, after + 0.5001);
    EXPECT_NEAR(seconds - std::floor(seconds), 0.5, 1e-4);
    for (const char *name : {"date_current_date", "date_current_time"})
        EXPECT_NEAR(Real(name, {}), now, 2.0 / 86400) << name;
    EXPECT_EQ(Real("date_is_today", {now}), 1);
    // now - 1 is the same time yesterday and now + 365 is a year later, so only the first call is
    // today.
    EXPECT_EQ(Real("date_is_today", {now - 1}), 0);
    EXPECT_EQ(Real("date_is_today", {now + 365}), 0);
}

} // namespace
