/*
 * Asks a web address for a JSON version document, compares the version it names with the running
 * one and passes a newer one to a callback. run_update_check drives the path: _fetch_version
 * obtains and parses the bytes, _update_offer decides, and the notifier receives version and
 * address as text. A failed stage yields an empty optional, which ends the check there. The
 * address is passed on as written, so it has to go through download_url before it is opened.
 */
#include "update/update_check.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace kelvora {

QString user_agent() { return QStringLiteral("KelvoraTool/") + APP_VERSION; }

// {0} is the smallest list this can return, so an unreadable published version never compares as
// newer. Spaces are trimmed at the ends only: "2. 4" gives {0}.
QList<quint64> _vtuple(const QString& text) {
    constexpr quint64 maxPart = std::numeric_limits<quint64>::max();
    QList<quint64> numbers;
    for (const QString& part : text.trimmed().split(QLatin1Char('.'))) {
        // Empty text splits into one empty part, so "", "2..4" and "2.4." all end here.
        if (part.isEmpty()) return {0};
        quint64 n = 0;
        for (const QChar c : part) {
            // A plain range test, because QChar::isDigit also accepts digits of other scripts, for
            // which subtracting '0' gives a wrong value.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {0};
            const quint64 digit = c.unicode() - '0';
            // Absurdly long parts saturate instead of wrapping round, so they still count as big.
            n = n > (maxPart - digit) / 10 ? maxPart : n * 10 + digit;
        }
        numbers.append(n);
    }
    return numbers;
}

namespace {

std::optional<QByteArray> fetch_body(std::chrono::milliseconds timeout, const QUrl& url) {
    if (!QCoreApplication::instance() || !url.isValid()) return std::nullopt;
    // At least 1, because a transfer timeout of 0 would switch the limit off; the upper bound of
    // ten minutes keeps the cast to int in range.
    const int limitMs = static_cast<int>(std::clamp<qint64>(timeout.count(), 1, 600000));

    // Owns the reply, so every return below frees it.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(limitMs);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // total is -1 when the server announces no length, so the received count is checked as well.
    // abort() emits finished, which ends the loop below.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > VERSION_DOC_MAX_BYTES || total > VERSION_DOC_MAX_BYTES) reply->abort();
    });
    // The transfer timeout only notices silence; a server that trickles bytes must not hold
    // start-up either, so the whole exchange has a deadline too.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(limitMs);
    // A reply that has already finished would leave the loop with nothing to quit it. Clicks and
    // keys are held back meanwhile, so the user can't start another action from inside this wait.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    // A reply without an HTTP status reads as 0 and is refused.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) return std::nullopt;
    QByteArray body = reply->readAll();
    if (body.size() > VERSION_DOC_MAX_BYTES) return std::nullopt;
    return body;
}

QString text_member(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

}  // namespace

std::optional<QJsonDocument> _fetch_version(std::chrono::milliseconds timeout, const QUrl& url) {
    try {
        const std::optional<QByteArray> body = fetch_body(timeout, url);
        if (!body) return std::nullopt;
        // The parser also refuses bytes that are not UTF-8.
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(*body, &error);
        if (error.error != QJsonParseError::NoError) return std::nullopt;
        return doc;
    } catch (...) {
        return std::nullopt;
    }
}

// Members are looked up one by one, first under APP_KEY and then at the top. With {"download": D,
// "files": {"latest": "2.5.0"}} and 2.4.2 running, latest comes from the inner object, {2,4,2} <
// {2,5,0} holds, and the offer carries D from the top level.
std::optional<UpdateOffer> _update_offer(const QJsonDocument& doc, const QString& current) {
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject top = doc.object();
    if (top.isEmpty()) return std::nullopt;
    const QJsonValue nodeValue = top.value(APP_KEY);
    const QJsonObject node = nodeValue.isObject() ? nodeValue.toObject() : top;
    const auto pick = [&](const QString& key, const QString& fallback) {
        QString value = text_member(node, key);
        if (value.isEmpty()) value = text_member(top, key);
        return value.isEmpty() ? fallback : value;
    };
    const QString latest = pick(QStringLiteral("latest"), QStringLiteral("0.0.0"));
    if (!(_vtuple(current) < _vtuple(latest))) return std::nullopt;
    return UpdateOffer{latest, pick(QStringLiteral("download"), TOOLS_PAGE)};
}

QUrl download_url(const QString& download) {
    const QUrl url(download.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return url;
    return QUrl(TOOLS_PAGE);
}

QString notice_message(const QString& latest) {
    // One arg() call fills all the places at once, so a "%3" inside latest is not replaced in
    // turn.
    return QStringLiteral(
               "%1의 새 버전 v%2 이(가) 나왔습니다.\n지금 버전 v%3 을(를) 그대로 사용하셔도 되고,\n"
               "원하시면 지금 업데이트하실 수 있습니다.")
        .arg(PRODUCT_NAME, latest, APP_VERSION);
}

QString console_notice(const QString& latest, const QString& download) {
    return QStringLiteral("[업데이트 안내] %1 v%2 사용 가능 (%3)")
        .arg(PRODUCT_NAME, latest, download_url(download).toString());
}

// On 1920 x 1080 this gives (740, 280), a little above the middle; a screen smaller than the
// notice gives 0 rather than a negative position.
QPoint notice_origin(int screenWidth, int screenHeight) {
    return {std::max((screenWidth - NOTICE_WIDTH) / 2, 0), std::max((screenHeight - NOTICE_HEIGHT) / 3, 0)};
}

void run_update_check(const UpdateNotifier& notify, std::chrono::milliseconds timeout, const QUrl& url) {
    try {
        const std::optional<QJsonDocument> doc = _fetch_version(timeout, url);
        if (!doc) return;
        const std::optional<UpdateOffer> offer = _update_offer(*doc);
        if (offer && notify) notify(offer->latest, offer->download);
    } catch (...) {
    }
}

}  // namespace kelvora
