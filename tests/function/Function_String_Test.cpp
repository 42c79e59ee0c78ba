/*
 * Calls the string builtins directly with argument lists and compares what they answer, using one
 * table for text results and one for numbers. Further cases must report a message without a fatal
 * error, and size caps are checked on what string_repeat and string_format build. A final test
 * checks when a result's string block is reused. Each table row gives a builtin's name, its
 * arguments and the expected answer, and a failing row prints the call through Describe.
 */
#include "FunctionCall.h"

#include <cmath>
#include <limits>

namespace {

using test::Arg;
using test::Call;
using test::ErrorWatch;

// Both string and string_format are given NaN; one answers "NaN" and the other answers text
// containing "nan".
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using test::Describe;

// One row of the text table: the builtin's name, the arguments passed and the exact text expected.
struct TextCase {
    const char *name;
    std::vector<Arg> args;
    const char *expected;
};

// A worked row: string_format(5, 10, 2) keeps 10 - 2 = 8 as width, so "5.00" gets four leading
// spaces. Positions are 1-based and rounded, so string_copy("hello", 2.5, 1.5) takes 2 characters
// from position 2, giving "el". string_replace_all("aaa", "aa", "b") gives "ba" because scanning
// resumes after each replacement and never re-reads inserted text.
TEST(Function_String, AnswerTheirTexts) {
    const TextCase cases[] = {
        // Numbers as text: whole numbers bare, others with two decimals.
        {"string", {7}, "7"},
        {"string", {7.5}, "7.50"},
        {"string", {-0.5}, "-0.50"},
        {"string", {-0.0}, "0"},
        {"string", {1.0 / 3}, "0.33"},
        {"string", {2147483648.0}, "2147483648.00"},
        {"string", {kNaN}, "NaN"},
        {"string", {"abc"}, "abc"},
        {"string", {Arg::Rows({{1, 2}, {3}})}, "{ 1,23 }"},
        // Width is total minus decimals; a negative width pads on the right.
        {"string_format", {5, 10, 2}, "    5.00"},
        {"string_format", {3.14159, 6, 2}, "3.14"},
        {"string_format", {5, -6, 2}, "5.00    "},
        {"string_format", {-1.5, 8, 1}, "   -1.5"},
        {"string_format", {2.5, 0, 0}, "2"},
        {"string_format", {5, 6, -2}, "     5"},
        {"string_format", {"x", 5, 2}, "x"},
        {"chr", {65}, "A"},
        {"chr", {233}, "é"},
        {"chr", {200}, "\xC3\x88"},
        {"chr", {0x20AC}, "€"},
        {"chr", {0}, ""},
        {"chr", {65.9}, "A"},
        {"chr", {-191}, "A"},               // masked to seven bits
        {"chr", {0x10041}, "\xE0\x81\x81"}, // three bytes from the low 16 bits
        {"ansi_char", {65}, "A"},
        {"ansi_char", {321}, "A"},
        {"ansi_char", {0}, ""},
        {"ansi_char", {2.5}, "\x02"},
        // Cutting and splicing, positions in code points.
        {"string_copy", {"hello", 0, 2}, "he"},
        {"string_copy", {"hello", 4, 10}, "lo"},
        {"string_copy", {"hello", 6, 1}, ""},
        {"string_copy", {"héllo", 2, 2}, "él"},
        {"string_copy", {"hello", 2.5, 1.5}, "el"},
        {"string_copy", {5, 1, 1}, ""},
        {"string_char_at", {"héllo", 2}, "é"},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {7, 1}, ""},
        {"string_set_byte_at", {"abc", 3, 65}, "abA"},
        {"string_set_byte_at", {"abc", 1, 321.9}, "Abc"},
        {"string_set_byte_at", {"abc", "1", 65}, "abc"},
        {"string_delete", {"abcdef", 2, 2}, "adef"},
        {"string_delete", {"abcdef", 4, 0}, "abcdef"},
        {"string_delete", {"abc", 4, 1}, "abc"},
        {"string_delete", {"abc", 0, 1}, "abc"},
        {"string_delete", {"abc", 2, 99}, "a"},
        {"string_delete", {"héllo", 2, 1}, "hllo"},
        {"string_insert", {"X", "abc", 0}, "Xabc"},
        {"string_insert", {"X", "abc", 99}, "abcX"},
        {"string_insert", {"é", "abc", 2}, "aébc"},
        {"string_insert", {"X", "héllo", 3}, "héXllo"},
        {"string_insert", {"", "abc", 2}, "abc"},
        {"string_insert", {"X", "", 1}, "X"},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"é", 2}, "éé"},
        {"string_repeat", {"ab", 2.5}, "abab"},
        {"string_repeat", {"ab", 0}, ""},
        {"string_repeat", {"ab", -1}, ""},
        {"string_repeat", {"", 5}, ""},
        {"string_replace", {"aXbXc", "X", "-"}, "a-bXc"},
        {"string_replace", {"abc", "", "-"}, "abc"},
        {"string_replace", {"abc", "b", ""}, "ac"},
        {"string_replace", {"héllo", "é", "e"}, "hello"},
        {"string_replace_all", {"aaa", "aa", "b"}, "ba"},
        {"string_replace_all", {"aXbXc", "X", "--"}, "a--b--c"},
        {"string_replace_all", {"abab", "ab", "ab!"}, "ab!ab!"},
        {"string_replace_all", {"abc", "x", "y"}, "abc"},
        {"string_replace_all", {"", "a", "b"}, ""},
        // Filters and case: only ASCII letters and digits count.
        {"string_lower", {"ÀB"}, "Àb"},
        {"string_lower", {5}, ""},
        {"string_upper", {"àb"}, "àB"},
        {"string_letters", {"a1é-B"}, "aB"},
        {"string_letters", {"123"}, ""},
        {"string_digits", {"a1é2"}, "12"},
        {"string_digits", {12}, ""},
        {"string_lettersdigits", {"a1é-B_2"}, "a1B2"},
    };
    // Each row also requires a string result, so a builtin given bad arguments must still answer
    // text rather than a number.
    for (const TextCase &c : cases) {
        test::Value r = Call(c.name, c.args);
        EXPECT_TRUE(r.IsString()) << Describe(c.name, c.args);
        EXPECT_EQ(r.Text(), c.expected) << Describe(c.name, c.args);
    }
}

// string_byte_at("é", 1) gives -61 because é's first UTF-8 byte, 0xC3 (195), is read as a signed
// char: 195 - 256 = -61. string_count counts overlapping matches, so "aa" occurs 3 times in
// "aaaa". real drops the € before parsing, which turns "1€2" into 12.
TEST(Function_String, AnswerTheirNumbers) {
    test::ExpectNumbers({
        // real reads a decimal prefix only, as atof does, after dropping non-ASCII code points.
        {"real", {7.25}, 7.25},
        {"real", {"0x10"}, 0},
        {"real", {""}, 0},
        {"real", {" \t5\n"}, 5},
        {"real", {"  12.5kg"}, 12.5},
        {"real", {"1€2"}, 12},
        {"real", {"-3e2"}, -300},
        {"real", {"+7"}, 7},
        {"real", {".5"}, 0.5},
        {"real", {"1e"}, 1},
        {"real", {"2.e1x"}, 20},
        {"real", {"-"}, 0},
        {"real", {"inf"}, 0},
        {"real", {"nan"}, 0},
        {"real", {"1e400"}, HUGE_VAL},
        {"real", {"1e-400"}, 0},
        {"ord", {"A"}, 65},
        {"ord", {"é"}, 233},
        {"ord", {""}, 0},
        {"ord", {5}, 0},
        {"string_length", {"héllo"}, 5},
        {"string_length", {""}, 0},
        {"string_length", {3}, 0},
        {"string_byte_length", {"héllo"}, 6},
        {"string_pos", {"", "abc"}, 0},
        {"string_pos", {"c", "abc"}, 3},
        {"string_pos", {"lo", "héllo"}, 4},
        {"string_pos", {"x", "abc"}, 0},
        {"string_pos", {"abcd", "abc"}, 0},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"", "abc"}, 0},
        {"string_count", {"a", ""}, 0},
        {"string_count", {"é", "éxé"}, 2},
        {"string_byte_at", {"é", 1}, -61},
        {"string_byte_at", {"abc", 0}, 97},
        {"string_byte_at", {"abc", 9}, 99},
        {"string_byte_at", {"", 1}, 0},
        {"string_byte_at", {5, 1}, 0},
    });
}

// Out-of-range copy positions and byte indices answer the fallback result and log a message naming
// the call, never a fatal error. In the message, 9.5 appears rounded to 10.
TEST(Function_String, MisuseIsReportedWithoutEndingTheGame) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *result;
        const char *message;
    } cases[] = {
        {"string_copy", {"hello", 7, 1}, "", "string_copy(hello, 7, 1): Index is out of bounds"},
        {"string_copy", {"hello", 9.5, -2}, "", "string_copy(hello, 10, -2): Index is out of bounds"},
        {"string_set_byte_at", {"abc", 4, 65}, "abc", "string_set_byte_at : index beyond end of string"},
        {"string_set_byte_at", {"abc", 0, 65}, "abc", "string_set_byte_at : index beyond end of string"},
    };
    for (const Case &c : cases) {
        ErrorWatch errors;
        test::Value r = Call(c.name, c.args);
        EXPECT_EQ(r.Text(), c.result) << Describe(c.name, c.args);
        EXPECT_TRUE(errors.Reported(c.message)) << errors.Text();
        EXPECT_FALSE(errors.Fatal());
    }
    // In-range calls report nothing.
    ErrorWatch errors;
    // Position 6 of "hello" is one past the end and gives empty text silently, while 7 is
    // reported; byte index 3 is the last byte of "abc".
    Call("string_copy", {"hello", 6, 1});
    Call("string_set_byte_at", {"abc", 3, 65});
    EXPECT_FALSE(errors.Any());
}

TEST(Function_String, RepeatNeverOverflows) {
    // 2 bytes × 2^31 would wrap a 32-bit size and is beyond what a string can hold.
    ErrorWatch errors;
    // 2147483647 copies of two bytes would need 4294967294 bytes, so the builtin answers empty
    // text and reports instead of building it.
    test::Value r = Call("string_repeat", {"ab", 2147483647.0});
    EXPECT_EQ(r.Text(), "");
    EXPECT_TRUE(errors.Reported("string_repeat : result string too long")) << errors.Text();
    EXPECT_FALSE(errors.Fatal());
}

TEST(Function_String, FormatNeverOverflows) {
    // The text is at most 255 characters, whatever the script asks.
    EXPECT_EQ(Call("string_format", {1, 1e12, 2}).Text().size(), 255u);
    // A negative width pads on the right: "1.00" plus 251 spaces makes exactly 255 characters.
    EXPECT_EQ(Call("string_format", {1, -1e12, 2}).Text(), "1.00" + std::string(251, ' '));
    // A huge decimal count is capped too: "1." plus 253 zeros is 255 characters.
    EXPECT_EQ(Call("string_format", {1, 2, 1e9}).Text(), "1." + std::string(253, '0'));
    EXPECT_EQ(Call("string_format", {1, -2147483648.0, 2147483647.0}).Text(), "1." + std::string(253, '0'));
    // The largest numbers keep their first 255 characters.
    std::string huge = Call("string_format", {-1.7976931348623157e308, 0, 255}).Text();
    EXPECT_EQ(huge.size(), 255u);
    EXPECT_EQ(huge.substr(0, 5), "-1797");
    // 1e300 printed with 2 decimals would need over 300 characters; only the first 255 are kept.
    EXPECT_EQ(Call("string_format", {1e300, 0, 2}).Text().size(), 255u);
    EXPECT_EQ(Call("string_format", {kNaN, 6, 2}).Text().find("nan") != std::string::npos, true);
}

// Calls string_repeat through the function table three times into one result value. Shrinking from
// 12 to 6 characters must keep the same block, while growing to 18 must still give the full text.
TEST(Function_String, ResultReusesItsBlockOnlyWhenLargeEnough) {
    test::Value result;
    ScriptValue args[2] = {Arg("abcdef").Make(), Arg(2).Make()};
    int id = -1;
    test::EnsureRegistered();
    ASSERT_TRUE(Function_FindId("string_repeat", &id));
    // Self and other are null, and string_repeat is expected to work without an instance.
    FunctionTable.entries[id].function(result.v, nullptr, nullptr, 2, args);
    ASSERT_EQ(result.Text(), "abcdefabcdef");
    char *block = result.v.string;
    args[1].real = 1;
    FunctionTable.entries[id].function(result.v, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.Text(), "abcdef");
    EXPECT_EQ(result.v.string, block);
    args[1].real = 3;
    FunctionTable.entries[id].function(result.v, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.Text(), "abcdefabcdefabcdef");
    // Only args[0] holds a string; args[1] is only ever set as a number.
    ScriptValue_Free(&args[0]);
}

} // namespace
