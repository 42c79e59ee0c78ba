/*
 * Tests the two-pass chunk walk over a FORM container built with CAssetFile. Code_Load is the
 * first pass and Form_ProcessChunks the second. Readers registered for a pass push records into
 * g_seen through CRegistered, and the tests compare those records with the log text, the string
 * table and the kept lists. Reset callbacks and Form_Hooks are checked for the fixed order in
 * which the second pass runs them. A parameterised suite feeds malformed files and checks which
 * pass fails and the message naming chunk and offset. Debug companion files go through
 * Form_ProcessDebugChunks on their own.
 */
#include "LoaderFixture.h"

#include "Files/Runner/Form_Header.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"

#include <gmock/gmock.h>

#include <functional>

using assetfile::CAssetFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Records which registered readers ran, in order, with the list size they saw.
std::vector<std::string> g_seen;

// The count is read from the list at the chunk's body offset. The three entries of
// SpritesAndObjects, the empty one included, give "SPRT 3".
void SeeSprites(const CFormView &file, const FormChunk &chunk) {
    g_seen.push_back("SPRT " + std::to_string(CFormList(file, chunk.offset).Count()));
}
void SeeObjects(const CFormView &, const FormChunk &) {
    g_seen.push_back("OBJT");
}
void SeeCode(const CFormView &, const FormChunk &) {
    g_seen.push_back("CODE");
}

// Registers readers for one test and takes them out again.
class CRegistered {
public:
    // Clearing g_seen first keeps records from earlier tests out. SPRT and OBJT readers go to the
    // second pass and CODE to the first, so CODE is recorded during Code_Load.
    CRegistered() {
        g_seen.clear();
        Form_RegisterChunkReader(Form_Tag("SPRT"), FormPass::Second, SeeSprites);
        Form_RegisterChunkReader(Form_Tag("OBJT"), FormPass::Second, SeeObjects);
        Form_RegisterChunkReader(Form_Tag("CODE"), FormPass::First, SeeCode);
    }
    // Passing nullptr for the same tag and pass takes each reader out, so the registry does not
    // carry these readers into later tests.
    ~CRegistered() {
        Form_RegisterChunkReader(Form_Tag("SPRT"), FormPass::Second, nullptr);
        Form_RegisterChunkReader(Form_Tag("OBJT"), FormPass::Second, nullptr);
        Form_RegisterChunkReader(Form_Tag("CODE"), FormPass::First, nullptr);
    }
};

// A file with one sprite list of two records and an object list.
std::vector<uint8_t> SpritesAndObjects(CAssetFile &file) {
    // The empty middle label makes a zero entry, so the list has three entries but only two
    // records. The two strings end up in the built file's STRG chunk.
    file.Chunk("SPRT").List({"s0", "", "s1"}).Label("s0").Str("spr_a").Label("s1").Str("spr_b");
    file.Chunk("OBJT").List({});
    return file.Build();
}

using Form_ProcessChunksTest = LoaderTest;

TEST_F(Form_ProcessChunksTest, RunsRegisteredReadersOnCheckedListsAndLogsEveryChunk) {
    CRegistered readers;
    CAssetFile file;
    file.Chunk("HELP");
    std::vector<uint8_t> bytes = SpritesAndObjects(file);

    EXPECT_TRUE(LoadBoth(bytes));
    // Readers run in chunk order, and HELP has no reader.
    EXPECT_THAT(g_seen, ElementsAre("SPRT 3", "OBJT"));
    // SPRT's 24 bytes are the count word, three entry words and two four-byte string fields.
    // STRG's 32 bytes are its count word and two entry words, plus two records of a length word,
    // five characters and a NUL. The empty HELP chunk is still logged.
    EXPECT_EQ(log.Text(), "ID_STRG"
                          "initialise everything!\n"
                          "Process Chunk: HELP   0\n"
                          "Process Chunk: SPRT   24\n"
                          "Process Chunk: OBJT   4\n"
                          "Process Chunk: STRG   32\n");
    EXPECT_STREQ(Form_GetString(1), "spr_b");
    // Index 2 is past the two strings, so null comes back rather than an error.
    EXPECT_EQ(Form_GetString(2), nullptr);
}

TEST_F(Form_ProcessChunksTest, AcceptsTheMagicInTheOtherByteOrder) {
    CRegistered readers;
    CAssetFile file;
    // With the magic written reversed, the walk must still reach the same readers.
    file.SetMagic("MROF");
    std::vector<uint8_t> bytes = SpritesAndObjects(file);

    EXPECT_TRUE(LoadBoth(bytes));
    EXPECT_THAT(g_seen, ElementsAre("SPRT 3", "OBJT"));
}

TEST_F(Form_ProcessChunksTest, ABadLengthWordProcessesNoChunkAndSucceeds) {
    CRegistered readers;
    // A length word of 0 leaves room for no chunk, and 1000 claims more than the file holds. Both
    // make the walk process nothing, while the load still reports success.
    for (uint32_t lengthWord : {0u, 1000u}) {
        CAssetFile file;
        file.SetLengthWord(lengthWord);
        file.Chunk("CODE").List({});
        std::vector<uint8_t> bytes = SpritesAndObjects(file);
        EXPECT_TRUE(LoadBoth(bytes));
    }
    EXPECT_TRUE(g_seen.empty());
    EXPECT_FALSE(log.Has("Process Chunk"));
    // No STRG chunk was walked, so the string table stays empty even though strings were written.
    EXPECT_EQ(Form_StringCount(), 0u);
}

TEST_F(Form_ProcessChunksTest, AnUnknownTagFailsThePassButTheWalkGoesOn) {
    CRegistered readers;
    CAssetFile file;
    file.Chunk("ABCD").U32(7);
    file.Chunk("OBJT").List({});
    std::vector<uint8_t> bytes = file.Build();

    EXPECT_TRUE(Code_Load(bytes.data(), bytes.size())); // the first pass ignores it
    // The second pass fails on a tag it has no reader for.
    EXPECT_FALSE(Form_ProcessChunks(bytes.data(), bytes.size()));
    // The tag is logged as its signed 32-bit value.
    EXPECT_TRUE(log.Has("unknown Chunk ABCD:" + std::to_string(int32_t(Form_Tag("ABCD"))) + "\n"));
    // OBJT after the unknown chunk still reaches its reader, so the walk does not stop at the
    // failure.
    EXPECT_THAT(g_seen, ElementsAre("OBJT"));
    EXPECT_TRUE(Form_LastError().empty()); // not a malformed file
}

TEST_F(Form_ProcessChunksTest, AZeroLengthChunkIsLoggedAndSkipped) {
    CRegistered readers;
    CAssetFile file;
    file.Chunk("SPRT");
    file.Chunk("CODE");
    std::vector<uint8_t> bytes = file.Build();

    EXPECT_TRUE(LoadBoth(bytes));
    EXPECT_TRUE(log.Has("Process Chunk: SPRT   0\n"));
    EXPECT_TRUE(g_seen.empty());
    // A zero-length CODE chunk does not count as bytecode.
    EXPECT_FALSE(Form_HasBytecode());
}

// Collects the order in which reset callbacks and hooks run.
std::string g_order;

// Registered out of order: the walk's own order decides.
const std::pair<uint32_t, void (*)()> kResets[] = {
    {Form_Tag("ROOM"), [] { g_order += "ROOM "; }}, {Form_Tag("SPRT"), [] { g_order += "SPRT "; }},
    {Form_Tag("OBJT"), [] { g_order += "OBJT "; }}, {Form_Tag("SOND"), [] { g_order += "SOND "; }},
    {Form_Tag("PATH"), [] { g_order += "PATH "; }}, {Form_Tag("BGND"), [] { g_order += "BGND "; }},
    {Form_Tag("FONT"), [] { g_order += "FONT "; }}, {Form_Tag("TMLN"), [] { g_order += "TMLN "; }},
    {Form_Tag("SCPT"), [] { g_order += "SCPT "; }},
};

TEST_F(Form_ProcessChunksTest, ResetsResourceListsInOrderThenTheOptions) {
    g_order.clear();
    for (const auto &[tag, reset] : kResets)
        EXPECT_TRUE(Form_RegisterChunkReset(tag, reset));
    // CODE cannot take a reset callback, so registering one is refused.
    EXPECT_FALSE(Form_RegisterChunkReset(Form_Tag("CODE"), [] {}));
    // Set to 0 here so the check below shows that the pass itself turns it on.
    OptionsRecord[OPTION_SHOW_CURSOR] = 0;
    Form_Hooks.createGlobalSlots = [] { g_order += "slots "; };
    Form_Hooks.linkCompiledCode = [](std::string &) {
        g_order += "link";
        return true;
    };

    // Four zero bytes hold no chunks. The resets, both hooks and the option change still run, and
    // the pass succeeds.
    uint8_t notAContainer[4] = {};
    EXPECT_TRUE(Form_ProcessChunks(notAContainer, sizeof notAContainer));
    // The expected order differs from the registration order in kResets; the global-slots hook
    // comes after every reset and the link hook comes last.
    EXPECT_EQ(g_order, "SOND SPRT BGND PATH SCPT FONT TMLN OBJT ROOM slots link");
    EXPECT_EQ(OptionsRecord[OPTION_SHOW_CURSOR], 1u);
    // Each reset is removed with nullptr so that later tests see no callbacks.
    for (const auto &[tag, reset] : kResets)
        Form_RegisterChunkReset(tag, nullptr);
}

TEST_F(Form_ProcessChunksTest, FirstPassKeepsStringsCodeListAndVariables) {
    CRegistered readers;
    CAssetFile file;
    file.Chunk("CODE").List({"c0"}).Label("c0").Str("scr_a").U32(0);
    // VARI is 12 bytes: a name field and two words.
    file.Chunk("VARI").Str("x").U32(0).U32(0);
    file.StringTable();
    std::vector<uint8_t> bytes = file.Build();

    EXPECT_TRUE(Code_Load(bytes.data(), bytes.size()));
    // These log entries carry no newlines, so the exact text pins their order.
    EXPECT_EQ(log.Text(), "Code_Load()VARI_Load()ID_STRG");
    EXPECT_THAT(g_seen, ElementsAre("CODE"));
    EXPECT_TRUE(Form_HasBytecode());
    ASSERT_EQ(Form_CodeList().Count(), 1u);
    // The entry's first word is a string reference, read back through the kept file view.
    EXPECT_STREQ(Form_File().String(Form_File().U32(Form_CodeList().Entry(0))), "scr_a");
    EXPECT_EQ(Form_VariableChunk().length, 12u);
    // "scr_a" and "x" make two strings, with the code entry's name first.
    EXPECT_EQ(Form_StringCount(), 2u);
    EXPECT_STREQ(Form_GetString(0), "scr_a");
}

TEST_F(Form_ProcessChunksTest, KeepsTheTexturePageList) {
    CAssetFile file;
    // The two 22-byte records sit back to back, so the second page entry lies 22 past the first.
    file.Chunk("TPAG").List({"p0", "p1"}).Label("p0").Zeros(22).Label("p1").Zeros(22);
    std::vector<uint8_t> bytes = file.Build();

    EXPECT_TRUE(LoadBoth(bytes));
    EXPECT_EQ(Form_TexturePages().Count(), 2u);
    EXPECT_EQ(Form_TexturePages().Entry(1), Form_TexturePages().Entry(0) + 22);
}

// Malformed files: each one fails the pass that meets it with a message naming chunk and offset.
struct Malformed {
    // Used as the test name and printed by PrintTo.
    const char *name;
    std::function<std::vector<uint8_t>()> build;
    bool firstPass;      // else the second
    const char *message; // chunk and offset, then the reason
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const Malformed &file, std::ostream *out) {
    *out << file.name;
}

// Rewrites the container length word, the four bytes after the magic, little-endian, as the size
// minus the eight container-header bytes. Only a chunk's own bounds can then show the damage.
std::vector<uint8_t> WithLengthWordFixed(std::vector<uint8_t> bytes) {
    uint32_t length = uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; i++)
        bytes[4 + i] = uint8_t(length >> (8 * i));
    return bytes;
}

// Writes value little-endian at byte offset at, replacing one field of an already built file.
std::vector<uint8_t> Poke(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = uint8_t(value >> (8 * i));
    return bytes;
}

// With an 8-byte container header and an 8-byte chunk header, the first chunk's body starts at 16;
// the offsets below count from the start of the file.
const Malformed kMalformed[] = {
    {"TruncatedChunkHeader",
     [] {
         CAssetFile file;
         file.Chunk("HELP").U32(1);
         std::vector<uint8_t> bytes = file.Build();
         // HELP ends at 20. Three bytes are too few for a chunk header, and the message names
         // FORM.
         bytes.insert(bytes.end(), {'S', 'P', 'R'});
         return WithLengthWordFixed(bytes);
     },
     true, "chunk FORM at offset 20: chunk header cut off"},
    {"ChunkLengthPastTheEnd",
     [] {
         CAssetFile file;
         file.Chunk("HELP").U32(1);
         // SPRT's length word says 5, but only its 4 body bytes follow before the end of the file.
         file.Chunk("SPRT").U32(0).SetLengthWord(5);
         return file.Build();
     },
     true, "chunk SPRT at offset 20: chunk length 5 runs past the end"},
    {"StringListCountPastItsChunk",
     [] {
         CAssetFile file;
         // A count of 3 needs 16 bytes of list, but the chunk body starting at 16 is only 8 bytes
         // long.
         file.Chunk("STRG").U32(3).U32(0);
         return file.Build();
     },
     true, "chunk STRG at offset 16: list at 16 of 3 entries runs past its end"},
    {"StringEntryOutsideTheFile",
     [] {
         CAssetFile file;
         // The one entry, at 20, points past the end of the file.
         file.Chunk("STRG").U32(1).U32(5000);
         return file.Build();
     },
     true, "chunk STRG at offset 20: list entry 0 points to 5000"},
    {"StringWithoutItsNul",
     [] {
         CAssetFile file;
         // The record at 24 says 2 characters, but the byte after 'a' and 'b' is 'c', not NUL.
         file.Chunk("STRG").U32(1).Ref("r").Label("r").U32(2).U8('a').U8('b').U8('c');
         return file.Build();
     },
     true, "chunk STRG at offset 24: string record at 24 has no terminating NUL"},
    {"StringRunningPastTheEnd",
     [] {
         CAssetFile file;
         // A length of 200 runs far past the two bytes that follow the record's length word.
         file.Chunk("STRG").U32(1).Ref("r").Label("r").U32(200).U8('a').U8(0);
         return file.Build();
     },
     true, "chunk STRG at offset 24: string record at 24 of 200 bytes runs past the end"},
    {"HeaderTooShortForItsVersion",
     [] {
         CAssetFile file;
         // Version 13 in the second byte asks for more fields than the 100-byte body holds, so
         // reading a 32-bit field at 16 + 100 = 116 fails.
         file.Chunk("GEN8").U8(0).U8(13).Zeros(98);
         return file.Build();
     },
     true, "chunk GEN8 at offset 116: 32-bit field"},
    {"HeaderStringOutsideTheFile",
     [] {
         CAssetFile file;
         assetfile::HeaderFields header;
         WriteHeader(file.Chunk("GEN8"), header);
         // Body offset 40 holds a string reference. 0x7fffffff puts its record at 2147483647 - 4 =
         // 2147483643, four bytes before the referenced point.
         return Poke(file.Build(), 16 + 40, 0x7fffffff);
     },
     true, "chunk GEN8 at offset 2147483643: string record at 2147483643 lies outside the file"},
    {"RoomOrderPastItsChunk",
     [] {
         CAssetFile file;
         assetfile::HeaderFields header;
         header.roomOrder = {0, 1};
         WriteHeader(file.Chunk("GEN8"), header);
         // The room count at body offset 124 becomes 1000000000. At 4 bytes per entry that is
         // 4000000000 bytes from 144, just after the count. Only the second pass reads the room
         // order.
         return Poke(file.Build(), 16 + 124, 1000000000);
     },
     false, "chunk GEN8 at offset 144: room order (4000000000 bytes at 144) lies outside its chunk"},
    {"OptionConstantsPastTheirChunk",
     [] {
         CAssetFile file;
         assetfile::OptionsFields options;
         options.constants = {{"a", "1"}};
         WriteOptions(file.Chunk("OPTN"), options);
         // The constant count at 16 + 35 * 4 = 156 becomes 3. Three pairs of four-byte string
         // fields need 24 bytes from 160.
         return Poke(file.Build(), 16 + 35 * 4, 3);
     },
     false, "chunk OPTN at offset 160: option constants (24 bytes at 160) lies outside its chunk"},
    {"ResourceListEntryOutsideTheFile",
     [] {
         CAssetFile file;
         // Entry 1 sits at 16 + 4 + 4 = 24, and its value 0xfffffff0 is reported as 4294967280.
         file.Chunk("SPRT").U32(2).U32(0).U32(0xfffffff0);
         return file.Build();
     },
     false, "chunk SPRT at offset 24: list entry 1 points to 4294967280, outside the file"},
    {"TruncatedFileWithItsLengthWordRewritten",
     [] {
         CAssetFile file;
         file.Chunk("OBJT").List({"o"}).Label("o").Zeros(64);
         std::vector<uint8_t> bytes = file.Build();
         bytes.resize(bytes.size() - 10);
         // After cutting 10 bytes and fixing the container length, OBJT still claims 72 bytes (a
         // count word, an entry word and 64 zeros), more than remains.
         return WithLengthWordFixed(bytes);
     },
     true, "chunk OBJT at offset 8: chunk length 72 runs past the end"},
};

class MalformedFile : public LoaderTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedFile, FailsWithChunkAndOffset) {
    std::vector<uint8_t> bytes = GetParam().build();
    // The second pass runs only when the first succeeds, so every case expects it to come out
    // false.
    bool first = Code_Load(bytes.data(), bytes.size());
    bool second = first && Form_ProcessChunks(bytes.data(), bytes.size());
    EXPECT_EQ(first, !GetParam().firstPass);
    EXPECT_FALSE(second);
    EXPECT_THAT(Form_LastError(), HasSubstr(GetParam().message));
    // Every failure also logs the general chunk-loading error line.
    EXPECT_TRUE(log.Has("Error loading asset file chunk "));
}

INSTANTIATE_TEST_SUITE_P(Form_ProcessChunks, MalformedFile, ::testing::ValuesIn(kMalformed),
                         [](const auto &info) { return std::string(info.param.name); });

using Form_ProcessDebugChunksTest = LoaderTest;

// DBGI's 24 bytes are a count word and two entry words, then the table's count word and its two
// lines.
TEST_F(Form_ProcessDebugChunksTest, KeepsLineTablesAndSources) {
    CAssetFile file;
    file.Chunk("DBGI").List({"t0", ""}).Label("t0").U32(2).U32(10).U32(11);
    file.Chunk("SCPT").U32(1).Str("x = 1;");
    file.StringTable();
    std::vector<uint8_t> bytes = file.Build();

    EXPECT_TRUE(Form_ProcessDebugChunks(bytes.data(), bytes.size()));
    ASSERT_EQ(Form_DebugLineTables().Count(), 2u);
    uint32_t table = Form_DebugLineTables().Entry(0);
    // Offset table + 8 skips the table's count word and the first line, 10.
    EXPECT_EQ(Form_DebugFile().U32(table + 8), 11u);
    EXPECT_STREQ(Form_DebugFile().String(Form_DebugSources().Entry(0)), "x = 1;");
    EXPECT_TRUE(log.Has("Process Chunk: DBGI   24\n"));
}

// Empty STRG and SCPT chunks around DBGI are logged and skipped, and DBGI is still kept.
TEST_F(Form_ProcessDebugChunksTest, AZeroLengthChunkIsLoggedAndSkipped) {
    CAssetFile file;
    file.Chunk("STRG");
    file.Chunk("DBGI").List({"t0"}).Label("t0").U32(1).U32(10);
    file.Chunk("SCPT");
    std::vector<uint8_t> bytes = file.Build();

    EXPECT_TRUE(Form_ProcessDebugChunks(bytes.data(), bytes.size())) << Form_LastError();
    EXPECT_EQ(Form_DebugLineTables().Count(), 1u);
    EXPECT_TRUE(log.HasInOrder({"Process Chunk: STRG   0\n", "Process Chunk: SCPT   0\n"}));
}

TEST_F(Form_ProcessDebugChunksTest, AMalformedCompanionLeavesNoDebugInformation) {
    CAssetFile file;
    // A count of 50 needs 200 bytes from 28, just after the table's count word at 24, which is
    // beyond the chunk.
    file.Chunk("DBGI").List({"t0"}).Label("t0").U32(50).U32(10);
    std::vector<uint8_t> bytes = file.Build();

    EXPECT_FALSE(Form_ProcessDebugChunks(bytes.data(), bytes.size()));
    // After the failure no line tables are kept at all, not a partial set.
    EXPECT_EQ(Form_DebugLineTables().Count(), 0u);
    EXPECT_THAT(Form_LastError(),
                HasSubstr("debug file chunk DBGI at offset 28: line table (200 bytes at 28) lies outside"));
}

} // namespace
