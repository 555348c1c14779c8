/*
 * Checks scan_t_elements against two regular expressions that define which <t> elements count,
 * then runs it on multi-megabyte input. The small inputs go through both, so the patterns serve as
 * the reference and no expected lists are written out by hand.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "suggest/reader_xml_scan.h"

using namespace kelvora;

namespace {

QStringList by_regex(const QString& pattern, const QString& xml) {
    const QRegularExpression rx(pattern, QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (auto it = rx.globalMatch(xml); it.hasNext();) out.append(it.next().captured(1));
    return out;
}

// The prefix is optional and holds no colon, and the two tags' prefixes are matched independently,
// so <p:t>mixed close</q:t> counts. The text needs at least one character.
const QString HWPX_PATTERN = R"(<(?:[^:>\s]+:)?t(?:\s[^>]*)?>([^<]+)</(?:[^:>\s]+:)?t>)";
// Takes no prefix but accepts empty text, so <t></t> yields an empty string.
const QString SST_PATTERN = R"(<t(?:\s[^>]*)?>([^<]*)</t>)";

}  // namespace

TEST(XmlTextScan, FindsWhatThePatternsFind) {
    const QStringList inputs = {
        "<hp:t>사업계획서</hp:t><hp:t>두번째</hp:t>",
        "<t>plain</t><t xml:space=\"preserve\"> spaced </t>",
        "<t></t><t>after empty</t>",
        "<hp:t>x<hp:tab/>y</hp:t><hp:t>z</hp:t>",  // nested markup is skipped
        "<tab>no</tab><ta>no</ta><t>yes</t>",
        "<a:b:t>two colons</a:b:t><:t>empty prefix</:t>",
        "<t attr='1>2'>odd attribute</t>",
        "<hp:t>open only <hp:t>inner</hp:t>",
        "<t\n>newline</t><t\tx>tab</t>",
        "<p:t>mixed close</q:t><t>bare close</x:t>",
        "<t>no close",
        "<t <t <t>x</t>",
        "",
        "<<<>>> </t> <t>",
        "<hp:t>&amp;entity&#44032;</hp:t>",
    };
    for (const QString& xml : inputs) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_EQ(scan_t_elements(xml, {.any_prefix = true, .allow_empty = false}), by_regex(HWPX_PATTERN, xml));
        EXPECT_EQ(scan_t_elements(xml, {.any_prefix = false, .allow_empty = true}), by_regex(SST_PATTERN, xml));
    }
    // Reaching max_count ends the scan with the first matches kept.
    EXPECT_EQ(scan_t_elements("<t>a</t><t>b</t><t>c</t>", {.max_count = 2}), QStringList({"a", "b"}));
}

// Inputs that make a backtracking engine rescan the rest of the text from every '<'.
TEST(XmlTextScan, HostileInputsStayLinear) {
    const qsizetype n = 4 * 1024 * 1024;
    const QStringList hostile = {
        QString("<t ").repeated(n / 3),
        QString("<t <t ").repeated(n / 12) + ">" + QString("x").repeated(n / 2) + "</" + QString("a").repeated(n / 2),
        QString("<a").repeated(n / 2),
        "<t>" + QString("<t>x").repeated(n / 4),
    };
    for (const QString& xml : hostile) {
        // The size bound is loose; no time is measured, so a quadratic scan would show as a test
        // that hardly ends.
        EXPECT_LE(scan_t_elements(xml, {.any_prefix = true}).size(), n);
        EXPECT_LE(scan_t_elements(xml, {.allow_empty = true}).size(), n);
    }
}
