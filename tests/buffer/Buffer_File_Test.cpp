/*
 * Checks that a buffer can save a byte range to a file under the sandbox's save folder, and that
 * it can load a file back. Save puts files in subfolders when a name uses backslashes. It refuses
 * names it cannot write, names that leave the save folder, and null names. Load looks in the save
 * folder before the bundle folder. It copies into an existing buffer at an offset: a fixed buffer
 * cuts the data at its end, and a grow buffer grows to take it. It refuses missing files and names
 * that start with a lower-case http or https scheme.
 */
#include "Files/Buffer/Buffer_Main.h"

#include "BufferTestValues.h"
#include "files/FilesSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ByteList = std::vector<uint8_t>;
using IBuffer_Save = FilesSandbox;
using IBuffer_Load = FilesSandbox;

TEST_F(IBuffer_Save, WritesTheRangeIntoTheSaveArea) {
    Buffer_Standard b(5, kBufferFixed, 1);
    ::Put(b, {'h', 'e', 'l', 'l', 'o'});
    // Offset 0 with size -1 saves the whole buffer.
    ASSERT_TRUE(b.Save("whole.bin", 0, -1));
    EXPECT_EQ(Get(save + "/whole.bin"), "hello");
    // The backslash is taken as a folder separator. Offset 1 and size 3 select "ell" out of
    // "hello".
    ASSERT_TRUE(b.Save("sub\\part.bin", 1, 3));
    EXPECT_EQ(Get(save + "/sub/part.bin"), "ell");
    // An offset past the end of the 5-byte buffer still saves; here only the last byte, "o", is
    // written.
    ASSERT_TRUE(b.Save("tail.bin", 9, 9));
    EXPECT_EQ(Get(save + "/tail.bin"), "o");
}

TEST_F(IBuffer_Save, ReportsAFileThatCannotBeWritten) {
    Buffer_Standard b(2, kBufferFixed, 1);
    // A plain file named "taken" sits where "taken/x.bin" would need a folder, so the save cannot
    // create the path.
    Put(save + "/taken", "a file where a folder should be");
    EXPECT_FALSE(b.Save("taken/x.bin", 0, -1));
    EXPECT_FALSE(b.Save("../outside.bin", 0, -1));
    EXPECT_FALSE(b.Save(nullptr, 0, -1));
}

TEST_F(IBuffer_Load, PrefersTheSaveAreaOverTheBundle) {
    Put(bundle + "/data.bin", "bundle");
    Put(bundle + "/only.bin", "only");
    Put(save + "/data.bin", "saved");
    Buffer_Standard b;
    ASSERT_TRUE(b.Load("data.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(b), (ByteList{'s', 'a', 'v', 'e', 'd'}));
    Buffer_Standard c;
    ASSERT_TRUE(c.Load("only.bin", 0, -1, 0));
    // only.bin exists only in the bundle, so the load falls back to it and takes its 4 bytes.
    EXPECT_EQ(c.Size(), 4);
}

TEST_F(IBuffer_Load, CopiesIntoAnExistingBufferAtAnOffset) {
    Put(save + "/four.bin", "abcd");
    Buffer_Standard fixed(5, kBufferFixed, 1);
    // The arguments are offset, size and destination. Writing at 3 in a 5-byte fixed buffer leaves
    // room for only "ab", so "cd" is dropped.
    ASSERT_TRUE(fixed.Load("four.bin", 0, -1, 3));
    EXPECT_EQ(Bytes(fixed), (ByteList{0, 0, 0, 'a', 'b'})) << "cut at the end of a fixed buffer";
    Buffer_Standard grow(2, kBufferGrow, 1);
    // Bytes 1 and 2 of the file ("bc") go to destination 1, and the 2-byte grow buffer grows to 3
    // to hold them.
    ASSERT_TRUE(grow.Load("four.bin", 1, 2, 1));
    EXPECT_EQ(Bytes(grow), (ByteList{0, 'b', 'c'}));
}

TEST_F(IBuffer_Load, RefusesMissingFilesAndAddresses) {
    // Files the names would reach if they were taken as paths.
    Put(bundle + "/http:/x", "not fetched");
    Put(bundle + "/https:/x", "not fetched");
    // The bundle file is there, so the refusals below come from the name's scheme, not from a
    // missing file.
    ASSERT_TRUE(LoadSave_BundleFileExists("http://x"));
    Buffer_Standard b;
    EXPECT_FALSE(b.Load("missing.bin", 0, -1, 0));
    EXPECT_FALSE(b.Load("http://x", 0, -1, 0));
    EXPECT_FALSE(b.Load("https://x", 0, -1, 0));
    EXPECT_TRUE(b.Load("HTTP://x", 0, -1, 0)) << "the scheme is compared case-sensitively";
    // The buffer is emptied first, so the size check below shows that a null name loads nothing.
    b.Resize(0);
    EXPECT_FALSE(b.Load(nullptr, 0, -1, 0));
    EXPECT_EQ(b.Size(), 0);

    Put(save + "/empty.bin", "");
    // An empty file loads successfully and leaves the buffer at size 0.
    EXPECT_TRUE(b.Load("empty.bin", 0, -1, 0));
    EXPECT_EQ(b.Size(), 0);
}

} // namespace
