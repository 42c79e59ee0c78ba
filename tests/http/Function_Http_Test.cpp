// The http_* builtins, called through the builtin table against a local server: what each
// starts, the ids they answer, and the buffer forms of http_request.
#include "HttpTestFixture.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Http.h"
#include "Files/IO/IO_HttpScript.h"
#include "function/FunctionCall.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using httptest::Event;
using test::Arg;
using namespace std::string_literals;

class Function_Http : public httptest::HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        int id;
        if (!Function_FindId("http_get", &id))
            File_RegisterBuiltins();
    }
    void TearDown() override {
        HttpTest::TearDown();
        for (int32_t b : buffers)
            Buffer_Delete(b);
    }

    int32_t Id(const char *name, const std::vector<Arg> &args) {
        return static_cast<int32_t>(test::Call(name, args).Real());
    }

    // The index of a new buffer holding the bytes, its position after them.
    int32_t Buffer(int32_t size, int32_t type, const std::string &bytes = "") {
        int32_t index = Buffer_Create(size, type, 1);
        buffers.push_back(index);
        for (char c : bytes)
            Buffer_Get(index)->Write(kBufferU8, ScriptValue_MakeReal(static_cast<uint8_t>(c)));
        return index;
    }

    int32_t Headers(const char *name, const char *value) { return DS_Map_CreateAsync({{name, 0, value}}); }

    std::vector<int32_t> buffers;
};

TEST_F(Function_Http, RegistersTheFamilyInItsOrder) {
    int first = -1;
    ASSERT_TRUE(Function_FindId("http_get", &first));
    ASSERT_LT(first + 2, FunctionTable.count);
    const char *names[] = {"http_get", "http_post_string", "http_request"};
    const int counts[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(FunctionTable.entries[first + i].name, names[i]);
        EXPECT_EQ(FunctionTable.entries[first + i].argCount, counts[i]);
    }
}

// Each builtin answers the id its request takes; the request completes as event 62 with the
// six keys, the body as text.
TEST_F(Function_Http, StartRequestsThatCompleteWithTheirText) {
    std::string hello = server.Url("/hello");
    std::string echo = server.Url("/echo");
    int32_t headers = Headers("X-Custom", "one");
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *result;
    } cases[] = {
        {"http_get", {hello.c_str()}, "hello world"},
        {"http_post_string", {echo.c_str(), "a=1&b=2"}, "POST|application/x-www-form-urlencoded|a=1&b=2"},
        {"http_request", {echo.c_str(), "PUT", headers, "payload"}, "PUT||payload"},
        {"http_request", {echo.c_str(), "DELETE", -1, ""}, "DELETE||"},
    };
    for (const Case &c : cases) {
        int32_t next = Http_NextId();
        int32_t id = Id(c.name, c.args);
        EXPECT_EQ(id, next) << c.name;
        const Event *e = Complete(id);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->number, 62);
        EXPECT_EQ(e->values.size(), 6u);
        EXPECT_EQ(e->Text("url"), c.args[0].text);
        EXPECT_EQ(e->Text("result"), c.result) << c.name;
        EXPECT_EQ(e->Real("http_status"), 200);
        EXPECT_EQ(e->Real("status"), 0);
        EXPECT_GE(e->Real("response_headers"), 0);
    }
    EXPECT_EQ(server.Requests()[2].headers.at("x-custom"), "one");
}

// What starts nothing answers -1 and takes no id.
TEST_F(Function_Http, AnswerMinusOneForWhatTheyCannotStart) {
    std::string url = server.Url("/echo");
    int32_t crlf = Headers("X-Custom", "a\r\nX-Injected: 1");
    int32_t lf = Headers("X-A\nX-B", "v");
    struct Case {
        const char *name;
        std::vector<Arg> args;
    } cases[] = {
        {"http_get", {"ftp://127.0.0.1/"}},
        {"http_get", {"HTTP://127.0.0.1/"}},
        {"http_get", {5}},
        {"http_get", {Arg::Rows({{1}})}},
        {"http_post_string", {"file:///etc/passwd", "a=1"}},
        {"http_request", {"mailto:x", "GET", -1, ""}},
        {"http_request", {url.c_str(), "GET", crlf, ""}},             // header lines stay the script's own
        {"http_request", {url.c_str(), "GET", lf, ""}},               // in names too
        {"http_request", {url.c_str(), "GET", -1, 999}},              // no such buffer
        {"http_request", {url.c_str(), "GET", -1, Arg::Rows({{1}})}}, // a body of no kind a request takes
    };
    int32_t next = Http_NextId();
    for (const Case &c : cases)
        EXPECT_EQ(Id(c.name, c.args), -1) << test::Describe(c.name, c.args);
    EXPECT_EQ(Http_NextId(), next);
    EXPECT_TRUE(server.Requests().empty());
}

// A buffer written to is sent from its start up to its position, or up to a NUL before it.
TEST_F(Function_Http, SendTheBytesWrittenToABufferBody) {
    std::string echo = server.Url("/echo");
    int32_t plain = Buffer(4, kBufferGrow, "x=1&y=2");
    int32_t withNul = Buffer(64, kBufferFixed);
    Buffer_Get(withNul)->WriteString("{\"a\": 1}"); // buffer_string writes its terminator too
    Buffer_Get(withNul)->Write(kBufferU8, ScriptValue_MakeReal('z'));
    int32_t rewound = Buffer(64, kBufferFixed, "abcdef");
    Buffer_Get(rewound)->Seek(kSeekStart, 3);
    struct Case {
        int32_t buffer;
        const char *body;
    } cases[] = {{plain, "x=1&y=2"}, {withNul, "{\"a\": 1}"}, {rewound, "abc"}};
    for (const Case &c : cases) {
        const Event *e = Complete(Id("http_request", {echo.c_str(), "POST", -1, c.buffer}));
        ASSERT_NE(e, nullptr) << c.body;
        EXPECT_EQ(e->Text("result"), std::string("POST||") + c.body);
    }
}

// A buffer at position 0 receives the answer at its position at completion; "result" is that
// position as a real.
TEST_F(Function_Http, ReceiveIntoABufferAtItsPosition) {
    std::string hello = server.Url("/hello");
    struct Case {
        int32_t size;
        int32_t type;
        int32_t moveTo; // where the script moves the position while the request runs
        std::string bytes;
    } cases[] = {
        {1, kBufferGrow, 0, "hello world"}, // grows to take it all
        {4, kBufferFixed, 0, "hell"},       // keeps what fits
        {16, kBufferFixed, 3, "\0\0\0hello world\0\0"s},
        {8, kBufferWrap, 2, "worldlo "}, // laps round
    };
    for (const Case &c : cases) {
        IBuffer *buffer = Buffer_Get(Buffer(c.size, c.type));
        int32_t id = Id("http_request", {hello.c_str(), "GET", -1, buffers.back()});
        ASSERT_GE(id, 0);
        buffer->Seek(kSeekStart, c.moveTo); // the answer is copied only when the request completes
        const Event *e = Complete(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Real("result"), c.moveTo);
        EXPECT_EQ(e->Real("status"), 0);
        EXPECT_EQ(e->Real("http_status"), 200);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer->Data()), buffer->Size()), c.bytes);
        EXPECT_TRUE(server.Requests().back().body.empty());
    }
}

// A buffer deleted while its request runs is not written; "result" is -1.
TEST_F(Function_Http, ReceiveIntoNoBufferOnceItIsDeleted) {
    int32_t index = Buffer(16, kBufferGrow);
    int32_t id = Id("http_request", {server.Url("/hello").c_str(), "GET", -1, index});
    ASSERT_GE(id, 0);
    Buffer_Delete(index);
    buffers.pop_back();
    ASSERT_EQ(Buffer(16, kBufferGrow), index); // another buffer takes the slot
    const Event *e = Complete(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Real("result"), -1);
    EXPECT_EQ(e->Real("status"), 0);
    EXPECT_EQ(Buffer_Get(index)->Data()[0], 0);
}

} // namespace
