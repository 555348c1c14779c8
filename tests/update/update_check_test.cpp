/*
 * Tests the update check from its rules up to real requests: reading and comparing versions,
 * choosing version and address from a JSON document, wording and placing the notice, and fetching
 * over HTTP. The expected results rest on 2.4.2 being the running version. The fetch tests talk to
 * a local server that gives each path a canned answer. Throughout, a bad document, a failed
 * request or a version that is not newer ends quietly as no offer.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>
#include <limits>
#include <vector>

#include "local_http_server.h"
#include "update/update_check.h"

using namespace kelvora;
using testing_support::LocalHttpServer;
using namespace std::chrono_literals;

namespace {

// fromJson returns a null document for malformed text, so broken JSON takes the same way as a
// document without a version.
std::optional<UpdateOffer> offer_for(const QByteArray& json) {
    return _update_offer(QJsonDocument::fromJson(json));
}

// Runs the whole check against url and returns what it would have shown.
std::optional<UpdateOffer> check_at(const QUrl& url, std::chrono::milliseconds timeout = 5s) {
    // Stays empty unless the check calls back, so nullopt means that nothing would have been
    // shown. The callback writes to this local, which is read as soon as the check returns.
    std::optional<UpdateOffer> shown;
    run_update_check([&](const QString& latest, const QString& download) { shown = UpdateOffer{latest, download}; },
                     timeout, url);
    return shown;
}

}  // namespace

// Reading is all or nothing: one bad part turns the whole text into {0}, so "2.5.0-beta" does not
// count as 2.5.0. Blanks are accepted around the text but not inside it, and digits must be ASCII.
TEST(UpdateVersion, VtupleReadsWholeDecimalPartsOrCountsAsZero) {
    // A part too large for 64 bits is held at this maximum instead of wrapping round to a small
    // number.
    constexpr quint64 big = std::numeric_limits<quint64>::max();
    const struct {
        const char* text;
        QList<quint64> expected;
    } cases[] = {
        {"2.4.2", {2, 4, 2}},
        {" 2.4.10\n", {2, 4, 10}},
        {"2.4", {2, 4}},
        {"007.1", {7, 1}},
        {"3", {3}},
        {"99999999999999999999999.1", {big, 1}},
        {"", {0}},
        {"v2.5.0", {0}},
        {"2.5.0-beta", {0}},
        {"2..5", {0}},
        {"2.5.", {0}},
        {"+2.5", {0}},
        {"-1.0", {0}},
        {"2 .5", {0}},
        {"２.５", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(_vtuple(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(UpdateVersion, NewerPublishedVersionIsOfferedComparingPartsAsNumbers) {
    const struct {
        const char* latest;
        bool offered;
    } cases[] = {
        {"2.4.10", true},  {"2.4.2.1", true}, {"2.5.0", true},       {"10.0", true},
        {"3", true},       {"2.4.2", false},  {"2.4", false},        {"2.4.1", false},
        {"1.99.99", false}, {"v2.5.0", false}, {"2.5.0-beta", false}, {"garbage", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latest);
        const auto offer = offer_for(QByteArray(R"({"latest":")") + c.latest + R"("})");
        EXPECT_EQ(offer.has_value(), c.offered);
    }
}

// Version and address are looked up separately, first in the "files" node, then at the top level,
// so they may come from different places. An empty or non-text value counts as absent. A node
// version that is present settles the matter: with 2.4.2 in the node, the 9.0.0 at the top is not
// considered.
TEST(UpdateOfferRule, ToolNodeThenTopLevelThenDefaults) {
    const QString D = TOOLS_PAGE;
    const struct {
        const char* name;
        const char* json;
        std::optional<UpdateOffer> expected;
    } cases[] = {
        {"tool node", R"({"files":{"latest":"2.5.0","download":"https://dl.example.com/n"}})",
         UpdateOffer{"2.5.0", "https://dl.example.com/n"}},
        {"top level only", R"({"latest":"2.5.0"})", UpdateOffer{"2.5.0", D}},
        {"node download, top latest",
         R"({"files":{"download":"https://d.example.com/node"},"latest":"2.5.0","download":"https://d.example.com/top"})",
         UpdateOffer{"2.5.0", "https://d.example.com/node"}},
        {"node latest, top download", R"({"files":{"latest":"2.5.0"},"download":"https://d.example.com/top"})",
         UpdateOffer{"2.5.0", "https://d.example.com/top"}},
        {"empty node latest falls back", R"({"files":{"latest":""},"latest":"2.6.0"})", UpdateOffer{"2.6.0", D}},
        {"node wins over top", R"({"files":{"latest":"2.4.2"},"latest":"9.0.0"})", std::nullopt},
        {"node not an object", R"({"files":"9.0.0","latest":"2.5.0"})", UpdateOffer{"2.5.0", D}},
        {"other tools ignored", R"({"photos":{"latest":"9.0.0"},"latest":"2.4.2"})", std::nullopt},
        {"blanks around latest, shown as written", R"({"latest":" 2.5.0 "})", UpdateOffer{" 2.5.0 ", D}},
        {"numeric latest is no text", R"({"latest":2.5})", std::nullopt},
        {"numeric node latest falls back", R"({"files":{"latest":3},"latest":"2.5.0"})", UpdateOffer{"2.5.0", D}},
        {"numeric download", R"({"latest":"2.5.0","download":42})", UpdateOffer{"2.5.0", D}},
        {"null members", R"({"files":null,"latest":null})", std::nullopt},
        {"no latest anywhere", R"({"download":"https://d.example.com/x"})", std::nullopt},
        {"empty object", "{}", std::nullopt},
        {"array", R"(["2.5.0"])", std::nullopt},
        {"not JSON", "2.5.0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offer_for(c.json), c.expected);
    }
}

TEST(UpdateOfferRule, DownloadOpensOnlyAbsoluteWebAddresses) {
    const QUrl tools(TOOLS_PAGE);
    const struct {
        const char* download;
        QUrl expected;
    } cases[] = {
        {"https://example.com/tools/files", QUrl("https://example.com/tools/files")},
        {"http://example.com/dl?v=2.5.0", QUrl("http://example.com/dl?v=2.5.0")},
        {"  https://example.com/x \n", QUrl("https://example.com/x")},
        {"HTTPS://EXAMPLE.com/x", QUrl("https://example.com/x")},
        {"https://example.com/다운로드", QUrl(QString::fromUtf8("https://example.com/다운로드"))},
        {"javascript:alert(1)", tools},
        {"file:///etc/passwd", tools},
        {"file://server/share/setup.exe", tools},
        {"ftp://example.com/setup.exe", tools},
        {"data:text/html,<b>x</b>", tools},
        {"/tools", tools},
        {"example.com/tools", tools},
        {"https://", tools},
        {"https://exa mple.com/", tools},
        {"", tools},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.download);
        EXPECT_EQ(download_url(QString::fromUtf8(c.download)), c.expected);
    }
}

TEST(UpdateNoticeText, MessageConsoleLineAndPlacement) {
    EXPECT_EQ(user_agent(), "KelvoraTool/2.4.2");
    EXPECT_EQ(notice_message("2.5.0"),
              QString::fromUtf8("Kelvora 파일도우미의 새 버전 v2.5.0 이(가) 나왔습니다.\n"
                                "지금 버전 v2.4.2 을(를) 그대로 사용하셔도 되고,\n"
                                "원하시면 지금 업데이트하실 수 있습니다."));
    EXPECT_EQ(console_notice("2.5.0", "https://example.com/dl"),
              QString::fromUtf8("[업데이트 안내] Kelvora 파일도우미 v2.5.0 사용 가능 (https://example.com/dl)"));
    // The console line applies the same address rule as the button, so it does not print the
    // script address.
    EXPECT_EQ(console_notice("2.5.0", "javascript:alert(1)"),
              QString::fromUtf8("[업데이트 안내] Kelvora 파일도우미 v2.5.0 사용 가능 (") + TOOLS_PAGE + ")");

    // For the 440 by 240 notice: centred across, (1920 - 440) / 2 = 740, and a third of the spare
    // height down, (1080 - 240) / 3 = 280. On a 300 by 200 screen both would be negative, so they
    // are held at 0.
    EXPECT_EQ(notice_origin(1920, 1080), QPoint(740, 280));
    EXPECT_EQ(notice_origin(1366, 768), QPoint(463, 176));
    EXPECT_EQ(notice_origin(300, 200), QPoint(0, 0));
}

// GoogleTest builds a new fixture for each test, so each has its own server and port, no routes
// and an empty request list. A failed assertion in SetUp skips the test body.
class UpdateFetch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listening()); }
    LocalHttpServer server;
};

TEST_F(UpdateFetch, ReturnsTheDocumentAndIdentifiesTheProgram) {
    server.route("/tools-version.json", 200, R"({"files":{"latest":"2.5.0"},"note":"hi"})");
    const auto doc = _fetch_version(5s, server.url("/tools-version.json"));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->object().value("note").toString(), "hi");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().startsWith("GET /tools-version.json HTTP/1.1\r\n"));
    // The line breaks on both sides make this match one whole header line, not part of a longer
    // value.
    EXPECT_TRUE(server.requests().first().contains("\r\nUser-Agent: KelvoraTool/2.4.2\r\n"));
}

TEST_F(UpdateFetch, CheckShowsOnlyAGoodNewerDocument) {
    const QByteArray newer = R"({"files":{"latest":"2.5.0","download":"https://example.com/dl"}})";
    const UpdateOffer offered{"2.5.0", "https://example.com/dl"};
    QByteArray huge = newer;
    // Blanks after the closing brace are still valid JSON, so the size alone, past the limit by
    // the length of newer, can be what gets this refused.
    huge.append(QByteArray(VERSION_DOC_MAX_BYTES, ' '));

    server.route("/newer", 200, newer);
    server.route("/equal", 200, R"({"files":{"latest":"2.4.2"}})");
    server.route("/older", 200, R"({"latest":"2.4.1"})");
    server.route("/fallback", 200, R"({"files":{"download":"https://example.com/node"},"latest":"2.4.10"})");
    server.route("/malformed", 200, R"({"latest":"2.5.0")");
    server.route("/array", 200, R"(["2.5.0"])");
    server.route("/empty", 200, "{}");
    server.route("/empty-body", 200, "");
    // The byte 0xff cannot occur in UTF-8. The version is readable, yet the whole document is
    // refused.
    server.route("/not-utf8", 200, "{\"latest\":\"2.5.0\",\"download\":\"https://example.com/\xff\"}");
    // These bodies hold a good newer document, as does the 300 answer below, so only the status
    // can rule them out.
    server.route("/server-error", 500, newer);
    server.route("/gone", 404, newer);
    // The redirect has an empty body and a relative target, so the offer can only come from
    // following it to /newer.
    server.route("/moved", 302, "", "Location: /newer\r\n");
    server.route("/multiple-choices", 300, newer);
    server.route("/huge", 200, huge);

    const struct {
        const char* path;
        std::optional<UpdateOffer> expected;
    } cases[] = {
        {"/newer", offered},
        {"/equal", std::nullopt},
        {"/older", std::nullopt},
        {"/fallback", UpdateOffer{"2.4.10", "https://example.com/node"}},
        {"/malformed", std::nullopt},
        {"/array", std::nullopt},
        {"/empty", std::nullopt},
        {"/empty-body", std::nullopt},
        {"/not-utf8", std::nullopt},
        {"/server-error", std::nullopt},
        {"/gone", std::nullopt},
        {"/moved", offered},
        {"/multiple-choices", std::nullopt},
        {"/huge", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(check_at(server.url(c.path)), c.expected);
    }
}

TEST_F(UpdateFetch, SilentOrSlowServersEndTheCheckWithinTheLimit) {
    // The raw bytes stay empty because these two modes do not send them.
    server.route("/hang", {{}, LocalHttpServer::Mode::Hang});
    server.route("/trickle", {{}, LocalHttpServer::Mode::Trickle});
    // The trickling server sends a byte every 50 ms, so a limit on idle time would not trip at 300
    // ms; the limit has to cover the whole request. Unchecked, that answer would run for about 6
    // s, well past the 3 s bound.
    for (const char* path : {"/hang", "/trickle"}) {
        SCOPED_TRACE(path);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(_fetch_version(300ms, server.url(path)).has_value());
        // Generous bound: only a check that ignores its limit comes near it.
        EXPECT_LT(clock.elapsed(), 3000);
    }
}

TEST(UpdateFetchFailure, NoServerOrNoAddressMeansNoUpdate) {
    // Listening briefly on port 0 yields a port number that was free a moment ago, so the
    // connection should be refused rather than reach some other server.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();  // nothing listens there any more
    EXPECT_FALSE(_fetch_version(2s, QUrl(QStringLiteral("http://127.0.0.1:%1/v.json").arg(port))).has_value());
    // An empty address and one without a scheme must also end as no update, with no server
    // involved.
    EXPECT_FALSE(_fetch_version(2s, QUrl()).has_value());
    EXPECT_FALSE(check_at(QUrl("not a url at all")).has_value());
}
