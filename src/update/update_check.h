#pragma once
// The start-up check for a newer published version, without windows: fetching the
// version document, reading it and deciding whether to offer the update.

#include <QJsonDocument>
#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace kelvora {

inline const QString APP_VERSION = QStringLiteral(KELVORA_APP_VERSION);  // project() in CMakeLists.txt
inline const QString APP_KEY = QStringLiteral("files");
inline const QString PRODUCT_NAME = QStringLiteral("Kelvora 파일도우미");

// Set by the build (KELVORA_VERSION_URL / KELVORA_TOOLS_PAGE).
inline const QString VERSION_URL = QStringLiteral(KELVORA_VERSION_URL);
inline const QString TOOLS_PAGE = QStringLiteral(KELVORA_TOOLS_PAGE);

inline constexpr std::chrono::milliseconds VERSION_FETCH_TIMEOUT{6000};
// The version document is a few hundred bytes; anything past this is refused unread.
inline constexpr qint64 VERSION_DOC_MAX_BYTES = 1 << 20;

// "KelvoraTool/2.4.2".
QString user_agent();

// The version text as numbers ("2.4.10" -> 2,4,10). Any part that is not a plain decimal
// number makes the whole version (0). Lists compare element-wise; a prefix is smaller.
QList<quint64> _vtuple(const QString& text);

// GET of url with our User-Agent, following redirects (never from https to http) and
// verifying certificates. The whole exchange is limited to timeout. Returns the parsed
// document, or nothing on any failure (network, status, size, not UTF-8, not JSON).
std::optional<QJsonDocument> _fetch_version(std::chrono::milliseconds timeout = VERSION_FETCH_TIMEOUT,
                                            const QUrl& url = QUrl(VERSION_URL));

struct UpdateOffer {
    QString latest;    // the published version as written in the document
    QString download;  // the download address as written; TOOLS_PAGE when none is named
    bool operator==(const UpdateOffer&) const = default;
};

// What the version document offers against the running version: nothing when the
// document is not an object, is empty, or names no newer version. Members that are not
// text count as absent.
std::optional<UpdateOffer> _update_offer(const QJsonDocument& doc, const QString& current = APP_VERSION);

// The address the notice opens: download when it is an absolute http(s) URL with a host,
// otherwise TOOLS_PAGE.
QUrl download_url(const QString& download);

// The notice's message (before translation) and the line printed when no window can be shown.
QString notice_message(const QString& latest);
QString console_notice(const QString& latest, const QString& download);

// Where the 440 x 240 notice stands on a screen of the given size.
QPoint notice_origin(int screenWidth, int screenHeight);
inline constexpr int NOTICE_WIDTH = 440;
inline constexpr int NOTICE_HEIGHT = 240;

// Fetch, compare, and hand an offered update to notify. Never throws; every failure
// means no update.
using UpdateNotifier = std::function<void(const QString& latest, const QString& download)>;
void run_update_check(const UpdateNotifier& notify,
                      std::chrono::milliseconds timeout = VERSION_FETCH_TIMEOUT,
                      const QUrl& url = QUrl(VERSION_URL));

}  // namespace kelvora
