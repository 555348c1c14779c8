// libgsf pulls in gio, whose "signals" clashes with Qt's: only the needed gsf headers,
// before any Qt header. A build without libgsf (KELVORA_NO_GSF) opens no compound file:
// the HWP reader then falls back to its raw scan.
#ifndef KELVORA_NO_GSF
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#endif

#include "suggest/reader_streams.h"

#include <QFile>

#include "platform/fs_path.h"
#include "platform/regular_file.h"

#include <mutex>

#include <zip.h>

namespace kelvora {

namespace {

// Callers may pass null when the reason does not matter. The readers here write it only on
// failure, so a value left from an earlier call survives a success.
void set_failure(ReadFailure* failure, ReadFailure value) {
    if (failure) *failure = value;
}

// ---------------------------------------------------------------- ZIP (libzip)

class ZipContainer final : public StreamContainer {
public:
    // Takes ownership of a non-null archive. The destructor discards it, which closes it without
    // writing anything back.
    explicit ZipContainer(zip_t* archive) : archive_(archive) {}
    ~ZipContainer() override { zip_discard(archive_); }
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;

    QStringList names() const override {
        QStringList out;
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
                out.append(QString::fromUtf8(name));
        }
        return out;
    }

    bool contains(const QString& name) const override { return locate(name) >= 0; }

    // Yields at most max_bytes. Without allow_prefix an oversized or damaged member is an error;
    // with it the caller gets the start of the data instead.
    std::optional<QByteArray> read(const QString& name, qint64 max_bytes, bool allow_prefix,
                                   ReadFailure* failure) const override {
        const zip_int64_t index = locate(name);
        if (index < 0) {
            set_failure(failure, ReadFailure::missing);
            return std::nullopt;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // Refuses by the recorded size before unpacking anything. This only saves work: a missing
        // or understated size passes here and is caught by the loop below.
        if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > zip_uint64_t(max_bytes) && !allow_prefix) {
            set_failure(failure, ReadFailure::too_large);
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
        if (!file) {
            set_failure(failure, zip_error_code_zip(zip_get_error(archive_)) == ZIP_ER_NOPASSWD
                                     ? ReadFailure::encrypted
                                     : ReadFailure::corrupt);
            return std::nullopt;
        }
        // The recorded size may lie: read one byte past the bound to notice.
        QByteArray data;
        bool damaged = false;
        char chunk[65536];
        // Runs until one byte more than the bound is held. With a bound of 100, a first chunk of
        // 65536 bytes is clamped to 101, enough to prove the excess without keeping the rest.
        while (data.size() <= max_bytes) {
            const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
            if (got < 0) damaged = true;
            if (got <= 0) break;
            data.append(chunk, qsizetype(std::min<zip_int64_t>(got, max_bytes + 1 - data.size())));
        }
        zip_fclose(file);
        // The excess is tested before the damage: once more than max_bytes has arrived, damage
        // further on cannot change the prefix.
        if (data.size() > max_bytes) {
            if (!allow_prefix) {
                set_failure(failure, ReadFailure::too_large);
                return std::nullopt;
            }
            data.truncate(max_bytes);
        } else if (damaged && (!allow_prefix || data.isEmpty())) {
            // A damaged member still gives what came before the damage when a prefix will do.
            set_failure(failure, ReadFailure::corrupt);
            return std::nullopt;
        }
        return data;
    }

private:
    // The exact spelling is tried first, so that of two members differing only in case the one
    // asked for is found. A negative result means neither search matched.
    zip_int64_t locate(const QString& name) const {
        const QByteArray utf8 = name.toUtf8();
        zip_int64_t index = zip_name_locate(archive_, utf8.constData(), ZIP_FL_ENC_GUESS);
        // Package part names are case-insensitive.
        if (index < 0) index = zip_name_locate(archive_, utf8.constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
        return index;
    }

    zip_t* archive_;
};

#ifndef KELVORA_NO_GSF
// ---------------------------------------------------------------- OLE2 (libgsf)

void init_gsf_once() {
    // Must run before other libgsf calls. The once flag lets several threads open files at the
    // same time, with one of them doing the setup while the others wait.
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // Damaged files make libgsf warn on stderr; a reader reports failures itself.
        for (const char* domain : {"libgsf:msole", "libgsf"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE),
                              [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

class OleContainer final : public StreamContainer {
public:
    // Takes over the caller's reference to root, which the destructor gives back.
    explicit OleContainer(GsfInfile* root) : root_(root) {}
    ~OleContainer() override { g_object_unref(root_); }
    OleContainer(const OleContainer&) = delete;
    OleContainer& operator=(const OleContainer&) = delete;

    QStringList names() const override {
        QStringList out;
        collect(root_, QString(), out, 0);
        return out;
    }

    // Testing means opening, so the child has to be released again.
    bool contains(const QString& name) const override {
        GsfInput* child = open_child(name);
        if (!child) return false;
        g_object_unref(child);
        return true;
    }

    std::optional<QByteArray> read(const QString& name, qint64 max_bytes, bool allow_prefix,
                                   ReadFailure* failure) const override {
        GsfInput* child = open_child(name);
        if (!child) {
            set_failure(failure, ReadFailure::missing);
            return std::nullopt;
        }
        std::optional<QByteArray> result;
        // The size is known before reading, so the limit is checked up front and the buffer gets
        // its final length at once.
        const gsf_off_t size = gsf_input_size(child);
        if (size < 0) {
            set_failure(failure, ReadFailure::corrupt);
        } else if (size > max_bytes && !allow_prefix) {
            set_failure(failure, ReadFailure::too_large);
        } else {
            QByteArray data(qsizetype(std::min<gsf_off_t>(size, max_bytes)), Qt::Uninitialized);
            // An empty stream is a valid, empty result and needs no read. Otherwise the read has
            // to fill the whole buffer, which was left uninitialized; if it fails the buffer is
            // dropped.
            if (data.isEmpty() ||
                gsf_input_read(child, size_t(data.size()), reinterpret_cast<guint8*>(data.data())))
                result = std::move(data);
            else
                set_failure(failure, ReadFailure::corrupt);
        }
        g_object_unref(child);
        return result;
    }

private:
    // Walks a path such as "BodyText/Section0" one storage at a time. The caller owns the returned
    // child and must unref it; null means that some step was not found.
    GsfInput* open_child(const QString& name) const {
        GsfInfile* dir = root_;
        // The loop releases dir after every step. This extra reference keeps its first round from
        // giving away the container's own hold on root.
        g_object_ref(dir);
        const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        GsfInput* current = nullptr;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            current = gsf_infile_child_by_name(dir, parts[i].toUtf8().constData());
            g_object_unref(dir);
            if (!current) return nullptr;
            if (i + 1 < parts.size()) {
                // A stream in the middle of the path has no children to descend into, so the path
                // does not exist.
                if (!GSF_IS_INFILE(current)) {
                    g_object_unref(current);
                    return nullptr;
                }
                dir = GSF_INFILE(current);
            }
        }
        return current;
    }

    // Lists streams by full path, in the form open_child accepts. Storages are not listed
    // themselves; their names only appear as prefixes.
    static void collect(GsfInfile* dir, const QString& prefix, QStringList& out, int depth) {
        if (depth > 16) return;  // storages nested deeper than any real document
        const int count = gsf_infile_num_children(dir);
        for (int i = 0; i < count; ++i) {
            const char* raw = gsf_infile_name_by_index(dir, i);
            if (!raw) continue;
            const QString path = prefix + QString::fromUtf8(raw);
            GsfInput* child = gsf_infile_child_by_index(dir, i);
            if (!child) continue;
            // The type alone does not settle it: libgsf can hand out a stream as a GsfInfile too,
            // with a child count of -1. An empty storage has 0 and is entered, adding nothing.
            if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0)
                collect(GSF_INFILE(child), path + QLatin1Char('/'), out, depth + 1);
            else
                out.append(path);
            g_object_unref(child);
        }
    }

    GsfInfile* root_;
};

#endif  // KELVORA_NO_GSF

}  // namespace

// The two platform branches only have to leave archive and error set; the shared end turns them
// into a container or a failure.
std::unique_ptr<StreamContainer> open_zip_container(const QString& path, ReadFailure* failure) {
    int error = 0;
    zip_t* archive = nullptr;
#ifdef Q_OS_WIN
    if (!is_regular_file(path)) {
        set_failure(failure, ReadFailure::cannot_open);
        return nullptr;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The path goes in as UTF-16, so names outside the system code page open as well. 0 and -1
    // select the file from its start to its end.
    if (zip_source_t* src = zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0, -1, &zerr)) {
        archive = zip_open_from_source(src, ZIP_RDONLY, &zerr);
        // libzip takes over the source only when opening succeeds; after a failure it still
        // belongs to this function.
        if (!archive) zip_source_free(src);
    }
    // The code has to be taken out before zip_error_fini clears the error.
    error = zip_error_code_zip(&zerr);
    zip_error_fini(&zerr);
#else
    // An empty name means the path is no regular file, which is reported like any file that cannot
    // be opened.
    if (const QByteArray name = document_file_name(path); !name.isEmpty())
        archive = zip_open(name.constData(), ZIP_RDONLY, &error);
    else
        error = ZIP_ER_OPEN;
#endif
    if (!archive) {
        // Separates a file that could not be reached or read from one that was opened but is not a
        // usable ZIP archive.
        set_failure(failure, (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN || error == ZIP_ER_READ)
                                 ? ReadFailure::cannot_open
                                 : ReadFailure::not_container);
        return nullptr;
    }
    return std::make_unique<ZipContainer>(archive);
}

std::unique_ptr<StreamContainer> open_ole_container(const QString& path, ReadFailure* failure) {
#ifdef KELVORA_NO_GSF
    Q_UNUSED(path);
    set_failure(failure, ReadFailure::cannot_open);
    return nullptr;
#else
    init_gsf_once();
    GError* error = nullptr;
    const QByteArray name = document_file_name(path);
    GsfInput* input = name.isEmpty() ? nullptr : gsf_input_stdio_new(name.constData(), &error);
    if (!input) {
        if (error) g_error_free(error);
        set_failure(failure, ReadFailure::cannot_open);
        return nullptr;
    }
    // error is still null here, because creating the input succeeded, so it can be passed again.
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    g_object_unref(input);  // the compound file keeps its own reference
    if (!root) {
        if (error) g_error_free(error);
        set_failure(failure, ReadFailure::not_container);
        return nullptr;
    }
    return std::make_unique<OleContainer>(root);
#endif
}

// A file shorter than max_bytes gives all it has, and an empty file gives an empty array, not
// nullopt. A failed read also returns no bytes, so the error state is what tells the two apart.
std::optional<QByteArray> read_file_head(const QString& path, qint64 max_bytes) {
    const std::unique_ptr<QFile> file = open_regular_file(path);
    if (!file) return std::nullopt;
    QByteArray data = file->read(max_bytes);
    if (file->error() != QFileDevice::NoError) return std::nullopt;
    return data;
}

// Empty for anything but a regular file, so callers must test the result before opening. On
// Windows the name is UTF-8, as GLib expects there; elsewhere it is in the system's own encoding.
QByteArray document_file_name(const QString& path) {
    if (!is_regular_file(path)) return {};
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return encode_native_path(path);
#endif
}

}  // namespace kelvora
