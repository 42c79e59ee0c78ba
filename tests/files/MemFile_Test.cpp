/*
 * Tests MemFile, which loads a whole file into memory and then reads it through a position that
 * may run past either end. MemFile_Open tries the bundle before the save area and refuses names
 * that leave them. In text mode it starts after a UTF-8 byte order mark. Reads, seeks and number
 * parsing return -1, 0 or false outside the data instead of touching memory there.
 */
#include "Files/IO/IO_MemFile.h"

#include "FilesSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MemFiles = FilesSandbox;

// The bundle copy wins over a save-area file of the same name, and "only.txt" shows the fallback
// to the save area. In "rt" mode size still counts the 3 mark bytes plus the 6 of "bundle", making
// 9, but reading starts at 3.
TEST_F(MemFiles, OpenPrefersTheBundleAndSkipsTheMarkInTextMode) {
    Put(bundle + "/f.txt", "\xEF\xBB\xBF"
                           "bundle");
    Put(save + "/f.txt", "save");
    Put(save + "/only.txt", "\xEF\xBB\xBF"
                            "save");

    MemFile *file = MemFile_Open("f.txt", "rt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 9);
    EXPECT_EQ(MemFile_Tell(file), 3);
    EXPECT_EQ(MemFile_GetChar(file), 'b');
    MemFile_Close(file);

    file = MemFile_Open("only.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MemFile_Tell(file), 0); // binary mode keeps the mark
    EXPECT_EQ(std::string(reinterpret_cast<char *>(MemFile_GetData(file)) + 3, 4), "save");
    MemFile_Close(file);

    EXPECT_EQ(MemFile_Open("missing.txt", "rb"), nullptr);
    EXPECT_EQ(MemFile_Open("../outside.txt", "rb"), nullptr);
}

// The data is 14 bytes. After "ab" the position is 2, at "\r", so Eoln is true. Seek with origin 1
// moves to 4, the space. ReadReal then skips the space and parses "12.5e1" to 125, stopping at 11
// ("x"). A failed parse sets the value to 0 and leaves the position on "x". The next read returns
// 3 while only "xyz" remains.
TEST_F(MemFiles, ReadsStayInsideTheData) {
    Put(bundle + "/f.bin", "ab\r\n 12.5e1xyz");
    MemFile *file = MemFile_Open("f.bin", "rb");
    ASSERT_NE(file, nullptr);

    char buffer[32] = {};
    EXPECT_EQ(MemFile_Read(buffer, 1, 2, file), 2u);
    EXPECT_TRUE(MemFile_Eoln(file));
    MemFile_Seek(file, 2, 1);
    double value = -1;
    EXPECT_TRUE(MemFile_ReadReal(file, &value));
    EXPECT_EQ(value, 125.0);
    EXPECT_EQ(MemFile_Tell(file), 11);
    EXPECT_FALSE(MemFile_ReadReal(file, &value));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(MemFile_Tell(file), 11); // not a number: nothing taken
    EXPECT_EQ(MemFile_Read(buffer, 2, 10, file), 3u);

    EXPECT_TRUE(MemFile_Eof(file));
    EXPECT_TRUE(MemFile_Eoln(file));
    EXPECT_EQ(MemFile_Read(buffer, 1, 1, file), 0u);
    EXPECT_EQ(MemFile_GetChar(file), -1);
    EXPECT_EQ(MemFile_GetChar(file), -1);
    // Each GetChar past the end returns -1 and still moves the position on, from 14 to 16.
    EXPECT_EQ(MemFile_Tell(file), 16); // past the end, still counting

    // Origin 2 counts back from the end: 14 - 3 = 11, which is "x". CStream::Seek adds the offset
    // instead.
    MemFile_Seek(file, 3, 2); // from the end, backwards
    EXPECT_EQ(MemFile_GetChar(file), 'x');
    MemFile_Seek(file, -5, 0);
    EXPECT_EQ(MemFile_GetChar(file), -1);
    MemFile_Seek(file, -5, 0);
    EXPECT_EQ(MemFile_Read(buffer, 1, 4, file), 0u);
    EXPECT_FALSE(MemFile_ReadReal(file, &value));
    MemFile_Seek(file, 0, 7); // unknown origin
    // An unknown origin leaves the position unchanged. A negative position also read nothing, and
    // ReadReal did not move it.
    EXPECT_EQ(MemFile_Tell(file), -5);
    MemFile_Close(file);
}

// After "7" the trailing "\r\n \t" keeps Eof false. The next ReadReal consumes that white space
// before failing, so Eof becomes true.
TEST_F(MemFiles, ReadRealTakesTheWhiteSpaceBeforeItLooks) {
    // A loop that reads numbers until the end must reach it after the last line break.
    Put(bundle + "/n.txt", "7\r\n \t");
    MemFile *file = MemFile_Open("n.txt", "rt");
    ASSERT_NE(file, nullptr);
    double value = -1;
    EXPECT_TRUE(MemFile_ReadReal(file, &value));
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(MemFile_Eof(file));
    EXPECT_FALSE(MemFile_ReadReal(file, &value));
    EXPECT_TRUE(MemFile_Eof(file));
    MemFile_Close(file);

    Put(bundle + "/w.txt", "  x");
    file = MemFile_Open("w.txt", "rt");
    ASSERT_NE(file, nullptr);
    // A failed parse still moves past the leading spaces to 2. "Nothing taken" therefore applies
    // only to text after the white space.
    EXPECT_FALSE(MemFile_ReadReal(file, &value));
    EXPECT_EQ(MemFile_Tell(file), 2);
    MemFile_Close(file);
}

} // namespace
