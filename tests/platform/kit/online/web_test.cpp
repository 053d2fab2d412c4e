/*
 * Runs the engine's Web service against StaticFileHost, a local server filled with prepared
 * answers, and checks how each outcome is classified and when its callback comes. A request is
 * made between frames and its answer is expected after exactly one more frame. Picture requests
 * add PNG decoding on top of the download, and the remaining tests call DecodePng and
 * ParseWebAddress directly, without an engine. Checker supplies pixels that can be compared byte
 * for byte after a round trip.
 */
#include <gtest/gtest.h>

#include <string>

#include "online_fixture.hpp"
#include "platform/kit/online/file_host.hpp"
#include "platform/raw_image.hpp"
#include "platform/web.hpp"

namespace engine::testing {
namespace {

// Four bytes per pixel. The cast wraps at 256, so byte 37 becomes 259 - 256 = 3; neighbouring
// bytes differ, and swapped channels or rows would show up in a comparison.
Texture Checker(int w, int h) {
    Texture t;
    t.width = w;
    t.height = h;
    t.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < t.rgba.size(); ++i) t.rgba[i] = static_cast<std::uint8_t>(i * 7);
    return t;
}

class WebTest : public ::testing::Test, public OnlineFixture {
protected:
    Web& web = engine.Service<Web>();
    StaticFileHost host;

    // A fatal failure in SetUp skips the test body, so no test runs without its server.
    void SetUp() override { ASSERT_TRUE(host.Start()); }
};

TEST_F(WebTest, EachAnswerComesAtTheStartOfTheFrameAfterItsRequestWithStatusToldApartFromConnectionErrors) {
    web.SetTimeout(0.3);
    host.Set("/ok.txt", 200, "hello");
    host.Set("/missing.txt", 404, "no such file");
    // Redirects are not followed: the 302 comes back as the answer, with its own body.
    host.Set("/moved.txt", 302, "elsewhere");
    // 5000 bytes exceed the limit of 4096 passed to GetText below. The expected result is a
    // ProtocolError with status 0 and no body, not a shortened text.
    host.Set("/big.txt", 200, std::string(5000, 'x'));
    // The answer is held back for 1.0 s, beyond the 0.3 s timeout set above.
    host.Set("/slow.txt", 200, "late", "text/plain", 1.0);
    StaticFileHost down;
    ASSERT_TRUE(down.Start());
    const std::string refused = down.Address() + "/x.txt";
    // The host was started to obtain a real address and is stopped again, so that nothing listens
    // on that port any more.
    down.Down();
    struct Case {
        std::string url;
        WebResult::Kind kind;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {host.Address() + "/ok.txt", WebResult::Kind::Success, 200, "hello"},
        {host.Address() + "/missing.txt", WebResult::Kind::ProtocolError, 404, "no such file"},
        {host.Address() + "/moved.txt", WebResult::Kind::ProtocolError, 302, "elsewhere"},
        {host.Address() + "/big.txt", WebResult::Kind::ProtocolError, 0, ""},
        {refused, WebResult::Kind::ConnectionError, 0, ""},
        {host.Address() + "/slow.txt", WebResult::Kind::ConnectionError, 0, ""},
        {"ftp://127.0.0.1/x.txt", WebResult::Kind::ConnectionError, 0, ""},
        {"not an address", WebResult::Kind::ConnectionError, 0, ""},
    };
    // With game time standing still, an answer that depended on scaled time would not arrive.
    engine.SetTimeScale(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<WebResult> got;
        web.GetText(c.url, 4096, [&](const WebResult& r) { got = r; });
        EXPECT_FALSE(got) << "never inside the call";
        // One frame has to do for each case, including the slow one that runs into its timeout.
        engine.Frames(1);
        ASSERT_TRUE(got) << "the frame after the request, whatever the time scale";
        EXPECT_EQ(got->kind, c.kind) << got->error;
        EXPECT_EQ(got->status, c.status);
        // The body is compared just where a server was reached; a failed connection has none to
        // speak of.
        if (c.kind != WebResult::Kind::ConnectionError) {
            EXPECT_EQ(got->body, c.body);
        }
    }
}

TEST_F(WebTest, APictureIsGivenOnlyWhenItDecodes) {
    const std::string png = EncodePng(Checker(3, 2));
    ASSERT_FALSE(png.empty());
    host.Set("/p.png", 200, png, "image/png");
    // Begins with the genuine PNG signature, so it passes a look at the first bytes and has to
    // fail in the decoding itself.
    host.Set("/bad.png", 200, "\x89PNG\r\n\x1a\n garbage", "image/png");
    host.Set("/text.png", 200, "hello", "image/png");
    struct Case {
        const char* path;
        bool decoded;
    };
    for (const Case& c : {Case{"/p.png", true}, Case{"/bad.png", false}, Case{"/text.png", false}}) {
        SCOPED_TRACE(c.path);
        std::shared_ptr<const Texture> texture;
        bool ok = false;
        web.GetPicture(host.Address() + c.path, 1 << 20, [&](const WebResult& r, std::shared_ptr<const Texture> t) {
            ok = r.ok();
            texture = t;
        });
        engine.Frames(1);
        // The download succeeded in all three cases. A picture that does not decode shows as a
        // null texture, not as a failed request, so callers have to check both.
        EXPECT_TRUE(ok);
        ASSERT_EQ(texture != nullptr, c.decoded);
        if (texture) {
            EXPECT_EQ(texture->width, 3);
            EXPECT_EQ(texture->height, 2);
            EXPECT_EQ(texture->rgba, Checker(3, 2).rgba);
        }
    }
}

TEST(RawImage, DecodingRefusesPicturesTooLargeOrBroken) {
    std::string why;
    // One pixel over the side limit: the message names 4097x1, so the largest allowed side is
    // 4096.
    EXPECT_FALSE(DecodePng(EncodePng(Checker(kMaxTextureSide + 1, 1)), &why));
    EXPECT_NE(why.find("4097x1"), std::string::npos) << why;
    std::string png = EncodePng(Checker(8, 8));
    EXPECT_TRUE(DecodePng(png));
    // Half of a file that decoded a line earlier, so the cut alone is to blame.
    EXPECT_FALSE(DecodePng(png.substr(0, png.size() / 2)));
    EXPECT_FALSE(DecodePng(""));
}

TEST(WebAddressTest, AddressesAreTakenApartOrRefused) {
    struct Case {
        const char* url;
        bool valid;
        const char* scheme;
        const char* host;
        int port;
    };
    // Scheme and host come out in lower case. A missing port becomes 443 for https, and 0 for
    // market, which has no default. User names, spaces, an empty host and a port above 65535 make
    // the address invalid.
    const Case cases[] = {
        {"https://Files.Example.com/a?b", true, "https", "files.example.com", 443},
        {"http://127.0.0.1:8080/x", true, "http", "127.0.0.1", 8080},
        {"market://details?id=com.x", true, "market", "details", 0},
        {"/relative/path.png", false, "", "", 0},
        {"http://user@host/x", false, "", "", 0},
        {"http://host:99999/x", false, "", "", 0},
        {"http://host/a b", false, "", "", 0},
        {"http:///x", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const WebAddress a = ParseWebAddress(c.url);
        EXPECT_EQ(a.valid, c.valid);
        // The parts of a refused address are not part of the contract, so they are not compared.
        if (!c.valid) continue;
        EXPECT_EQ(a.scheme, c.scheme);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
    }
}

}  // namespace
}  // namespace engine::testing
