/*
 * Checks the first compile phase, which turns source text into a flat token list. It compares a
 * compact dump of each token's kind, text and optional position against expected strings. Each
 * call tokenizes one program unit, dumps the list and frees it with Code_Phase1_FreeTokens. When
 * tokenizing fails, the dump of the partial list is still returned, with a prefix.
 */
#include "Code_PhaseTestSupport.h"

#include "Files/Code/Code_Error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TokenCase {
    const char *text;
    const char *tokens; // "kind/text" per token
};

// Dumps even when tokenizing fails, so an expected string can show how far the list got. The list
// is freed before the string is returned either way.
std::string Tokens(const char *text, bool positions = false) {
    SourceTokenList list;
    bool ok = Code_Phase1_Tokenize(CompileUnit{kCodeKindProgram, text}, &list);
    std::string dump = DumpTokens(list, positions);
    Code_Phase1_FreeTokens(&list);
    return ok ? dump : "failed: " + dump;
}

} // namespace

TEST(Code_Phase1_Tokenize, ReadsEachTokenForm) {
    const TokenCase cases[] = {
        {"a:=b", "0/a 101/:= 0/b -2"},
        {"a = b", "0/a 101/= 0/b -2"},
        {"x<>y x!=y a<<2", "0/x 207/<> 0/y 0/x 207/!= 0/y 0/a 221/<< 1/2 -2"},
        {"$FF $fFz $", "1/$FF 1/$fF 0/z 1/$ -2"},
        {".5 5. 1.2.3", "1/.5 1/5. 1/1.2 1/.3 -2"},
        {"a.b", "0/a 112/. 0/b -2"},
        {"'say \"hi\"' \"it's\"", "2/say \"hi\" 2/it's -2"},
        {"'a\\nb'", "2/a\\nb -2"},
        {"'two\nlines'", "2/two\nlines -2"},
        {"If IF if", "0/If 0/IF 13/if -2"},
        {"globalvar globalvars _x9", "30/globalvar 0/globalvars 0/_x9 -2"},
        {"begin end { } then else while do for until repeat exit break continue with return switch case "
         "default var",
         "11/begin 12/end 11/{ 12/} 14/then 15/else 16/while 17/do 18/for 19/until 20/repeat 21/exit "
         "22/break "
         "23/continue 24/with 25/return 26/switch 27/case 28/default 29/var -2"},
        {"and or not div mod xor", "201/and 202/or 203/not 214/div 215/mod 216/xor -2"},
        {"+= -= *= /= |= &= ^= && || ^^ <= == >= >>", "102/+= 103/-= 104/*= 105//= 114/|= 115/&= 116/^= "
                                                      "201/&& 202/|| 216/^^ 205/<= 206/== 208/>= 222/>> -2"},
        {"! % & ( ) * + , - . / : ; < = > [ ] ^ | ~",
         "203/! 215/% 218/& 106/( 107/) 212/* 210/+ 109/, 211/- 112/. 213// 113/: 108/; 204/< 101/= 209/> "
         "110/[ 111/] 219/^ 217/| 220/~ -2"},
        {"/*/x", "0/x -2"},
        {"a /* c * / */ b", "0/a 0/b -2"},
        {"a /* never closed", "0/a -2"},
        {"a // to the end\nb", "0/a 0/b -2"},
        {"a // cr\r\nb", "0/a 0/b -2"},
        {"a\xE9"
         "b",
         "0/a 0/b -2"},
        {"'\xE9'", "2/\xE9 -2"},
        {"'abc", "2/abc   -2"}, // the rest of the text and two blanks
        {"", "-2"},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(Code_Phase1_Tokenize, PositionsPointAtFirstCharacters) {
    // Positions count from 0. A string's position is its first character after the quote: 5 in s =
    // "hi", where the quote is at 4. The final token sits at the text length.
    EXPECT_EQ(Tokens("a:=b", true), "0/a@0 101/:=@1 0/b@3 -2@4");
    EXPECT_EQ(Tokens("s = \"hi\";", true), "0/s@0 101/=@2 2/hi@5 108/;@8 -2@9");
    EXPECT_EQ(Tokens("", true), "-2@0");
    EXPECT_EQ(Tokens("  x  ", true), "0/x@2 -2@5");
}

TEST(Code_Phase1_Tokenize, StopsAtAnUnknownSymbol) {
    for (const char *text : {"a # b", "a ? b", "a @ b", "a \\ b", "a ` b"}) {
        SourceTokenList list;
        EXPECT_FALSE(Code_Phase1_Tokenize(CompileUnit{kCodeKindProgram, text}, &list)) << text;
        EXPECT_EQ(Code_ErrorFlag, 1);
        // The partial list keeps the tokens before the symbol and ends with a kind -1 record at
        // the symbol's 0-based position 2, while the message counts from 1 and says 3.
        EXPECT_EQ(DumpTokens(list, true), "0/a@0 -1@2") << text;
        EXPECT_EQ(ErrorTail(Code_ErrorText), "position 3: Unexpected symbol.") << text;
        // Freeing resets both the count and the pointer, as the next two checks require.
        Code_Phase1_FreeTokens(&list);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.tokens, nullptr);
    }
    // Inside strings and comments the same characters are harmless.
    EXPECT_EQ(Tokens("'#?' // @ \\\n/* ` */"), "2/#? -2");
}

TEST(Code_Phase1_Tokenize, CodeWithoutTextGivesNoTokens) {
    SourceTokenList list;
    // Preset to 1 so the test shows that tokenizing clears the error flag even when there is no
    // text.
    Code_ErrorFlag = 1;
    EXPECT_TRUE(Code_Phase1_Tokenize(CompileUnit{kCodeKindProgram, nullptr}, &list));
    EXPECT_EQ(Code_ErrorFlag, 0);
    EXPECT_EQ(list.count, 0);
    Code_Phase1_FreeTokens(&list);
}

TEST(Code_Phase1_Tokenize, KeepsLongIdentifiersWhole) {
    // A 2000-character name must come back as one identifier token, unsplit.
    std::string name(2000, 'n');
    EXPECT_EQ(Tokens(name.c_str()), "0/" + name + " -2");
}
