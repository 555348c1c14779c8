/*
 * Reads the bytes of a Windows shortcut and yields the local folder they name, or an empty string.
 * lnk_target_folder checks the fixed header, steps over the optional ID list, then tries the ANSI
 * path and after it the Unicode path, returning the first one that the folder check accepts. Reads
 * go through Reader: u16 and u32 give nothing outside the data, while byte does no check and
 * relies on its callers' bounds. On Windows resolve_lnk feeds it a file of limited size.
 */
#include "organizer/shortcut_target.h"

#include <QFile>
#include <optional>

#include "suggest/text_decode.h"

namespace kelvora {

namespace {

constexpr qint64 HEADER_SIZE = 76;
constexpr qint64 FLAGS_AT = 20;
constexpr quint32 HAS_ID_LIST = 0x1;
constexpr quint32 HAS_LINK_INFO = 0x2;
constexpr qint64 UNICODE_HEADER_MIN = 36;
// Real shortcuts are a few kilobytes; anything this big is not one.
[[maybe_unused]] constexpr qint64 MAX_LNK_BYTES = 1 << 20;

// Little-endian reads that refuse any byte outside the data.
class Reader {
public:
    explicit Reader(QByteArrayView data) : data_(data) {}
    qint64 size() const { return data_.size(); }

    std::optional<quint32> u16(qint64 at) const { return le(at, 2); }
    std::optional<quint32> u32(qint64 at) const { return le(at, 4); }
    uchar byte(qint64 at) const { return uchar(data_[at]); }

private:
    std::optional<quint32> le(qint64 at, int width) const {
        // The width is taken from size() and not added to `at`, so a huge offset cannot overflow;
        // with 3 bytes of data and a width of 4 the limit is -1 and no offset passes.
        if (at < 0 || at > size() - width) return std::nullopt;
        quint32 v = 0;
        // From the highest byte down, so the bytes 4C 00 00 00 give 0x4C.
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | byte(at + i);
        return v;
    }
    QByteArrayView data_;
};

// The zero-terminated code page 949 string at `at`; nothing when it runs past the data.
std::optional<QString> ansi_string(const Reader& r, qint64 at) {
    if (at < 0 || at >= r.size()) return std::nullopt;
    qint64 end = at;
    while (end < r.size() && r.byte(end) != 0) ++end;
    if (end == r.size()) return std::nullopt;
    QByteArray bytes(end - at, Qt::Uninitialized);
    for (qint64 i = at; i < end; ++i) bytes[i - at] = char(r.byte(i));
    return decode_cp949_dropping(bytes);
}

// The UTF-16 string at `at`, up to its first zero unit or the end of the data.
std::optional<QString> unicode_string(const Reader& r, qint64 at) {
    if (at < 0 || at >= r.size()) return std::nullopt;
    QByteArray bytes;
    // Steps by whole units; an odd byte at the end is left out.
    for (qint64 i = at; i + 1 < r.size(); i += 2) {
        if (r.byte(i) == 0 && r.byte(i + 1) == 0) break;
        bytes.append(char(r.byte(i)));
        bytes.append(char(r.byte(i + 1)));
    }
    return decode_utf16le_dropping(bytes);
}

}  // namespace

QString lnk_target_folder(QByteArrayView data, const FolderCheck& is_folder) {
    const Reader r(data);
    if (r.u32(0) != std::optional<quint32>(0x4C)) return {};
    const std::optional<quint32> flags = r.u32(FLAGS_AT);
    if (!flags || r.size() < HEADER_SIZE) return {};
    qint64 pos = HEADER_SIZE;
    if (*flags & HAS_ID_LIST) {
        const std::optional<quint32> id_list_size = r.u16(pos);
        if (!id_list_size) return {};
        // The list's size does not count its own two bytes: a size of 20 at 76 puts pos at 98.
        pos += 2 + qint64(*id_list_size);
    }
    if (!(*flags & HAS_LINK_INFO)) return {};

    const FolderCheck& exists = folder_check_or_default(is_folder);
    const std::optional<quint32> header_size = r.u32(pos + 4);
    const std::optional<quint32> local_offset = r.u32(pos + 16);
    if (!header_size || !local_offset) return {};
    if (*local_offset > 0) {
        const std::optional<QString> path = ansi_string(r, pos + qint64(*local_offset));
        if (!path) return {};
        if (!path->isEmpty() && exists(*path)) return *path;
    }
    // A shorter header has no Unicode offset field, so pos + 28 would be other data.
    if (*header_size >= UNICODE_HEADER_MIN) {
        const std::optional<quint32> unicode_offset = r.u32(pos + 28);
        if (!unicode_offset) return {};
        if (*unicode_offset > 0) {
            const std::optional<QString> path = unicode_string(r, pos + qint64(*unicode_offset));
            if (!path) return {};
            if (!path->isEmpty() && exists(*path)) return *path;
        }
    }
    return {};
}

QString resolve_lnk(const QString& lnk_path) {
#ifdef Q_OS_WIN
    QFile file(lnk_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_LNK_BYTES) return {};
    // One byte over the limit is asked for, so a file that grew after the size check is refused
    // and not cut short.
    const QByteArray data = file.read(MAX_LNK_BYTES + 1);
    if (data.size() > MAX_LNK_BYTES) return {};
    return lnk_target_folder(data);
#else
    Q_UNUSED(lnk_path);
    return {};
#endif
}

}  // namespace kelvora
