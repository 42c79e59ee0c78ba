// Backgrounds added and replaced from a URL: the slot comes at once, the download completes in
// the asynchronous stage with the image-loaded event and its map.
#include "HttpTestFixture.h"

#include "Files/Background/Background_Main.h"

namespace {

using httptest::Event;
using httptest::HttpTest;

struct Background_AddUrl : HttpTest {
    void TearDown() override {
        HttpTest::TearDown();
        Background_Finalise();
    }
};

TEST_F(Background_AddUrl, TheSlotComesAtOnceAndTheEventCarriesItsMap) {
    const std::string url = server.Url("/hello");
    const int32_t index = Background_Add(url.c_str(), false, false, false);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(Background_Exists(index));
    const Event *e = Complete(index);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, 60);
    EXPECT_EQ(e->Text("filename"), url);
    EXPECT_EQ(e->Real("http_status"), 200);
    EXPECT_EQ(e->Real("status"), 0);
    // The body is no image: the same line as for sprites, and the background stays empty.
    EXPECT_TRUE(Logged("Failed to decode data in Sprite_Add " + url));
    EXPECT_EQ(Background_Data(index)->GetBitmap(), nullptr);
}

TEST_F(Background_AddUrl, ReplacingAnswersFalseAndAFailedRequestDecodesNothing) {
    const int32_t index = Background_AddNew();
    const std::string url = server.Url("/missing");
    EXPECT_FALSE(Background_Replace(index, url.c_str(), true, false, false));
    const Event *e = Complete(index);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Real("http_status"), 404);
    EXPECT_FALSE(Logged("Failed to decode data"));
}

} // namespace
