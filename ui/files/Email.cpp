/*
 * Writes an e-mail with its attachments as a MIME draft on disk and asks the desktop to open it.
 * composeAndOpen calls writeDraft, which checks the attachments, sweeps old drafts, creates a new
 * file in the private folder and streams headers, body and Base64 parts into it. A failure while
 * writing is remembered until the end, where the incomplete file is removed and an empty path
 * returned. The table read by the constructor supplies the media type of each part.
 */
#include "ui/files/Email.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageLogger>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "shell/FileOrResourceReader.h"

// Outside any namespace: Q_INIT_RESOURCE declares the resource's function.
static void initialiseFileResources()
{
    // Resources in a static library can stay unregistered without this call, so the constructor
    // makes it before reading the table.
    Q_INIT_RESOURCE(files_resources);
}

namespace {

const QByteArray kBoundary = "Halvane3dMailerBoundary";
const QByteArray kCrLf = "\r\n";
// 57 input bytes make one 76-character Base64 line.
constexpr qint64 kBase64LineInput = 57;

// Header text in Latin-1 with line breaks removed, so that no text of ours
// starts a header line of its own.
QByteArray headerText(const QString& text)
{
    QString flat = text;
    // Each break character becomes one blank: "Hi\r\nBcc: x" turns into "Hi  Bcc: x" and stays
    // within its own header line.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat.toLatin1();
}

// A file written in full or not at all: every write checked.
class DraftFile {
public:
    explicit DraftFile(int fd) : fd_(fd) {}
    ~DraftFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Failure is sticky: once ok_ is false, later calls write nothing and return false. A short
    // write is not a failure; the loop goes on with the remaining bytes.
    bool write(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        qint64 left = bytes.size();
        while (ok_ && left > 0) {
            const ssize_t n = ::write(fd_, data, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes written counts as failure too, otherwise the loop could spin without
            // progress.
            if (n <= 0)
                ok_ = false;
            else {
                data += n;
                left -= n;
            }
        }
        return ok_;
    }
    bool finish()
    {
        // close can report a write error that the earlier calls did not, so its result counts. fd_
        // is cleared either way, which keeps the destructor from closing the descriptor a second
        // time.
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return ok_ && closed;
    }

private:
    int fd_;
    bool ok_ = true;
};

// The owner-only folder of the drafts, made when missing; refused when the
// name holds a link, another user's folder or one open to others.
bool ensurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // An existing name is accepted here only for the moment; the checks below decide whether it is
    // usable.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat describes a link itself, not its target, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.constData(), &info) != 0)
        return false;
    // No permission bit may be set for group or others: mode 0700 passes, while 0750 leaves 0050
    // and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

// A new draft file, never an existing one and never through a link: the
// first free "ComposedEmail-<seconds>[-n].eml".
int createDraft(const QString& folder, QString& path)
{
    // Drafts made within the same second share this stem and differ by the suffix: none at first,
    // then "-1" up to "-99".
    const QString stem = folder + "/ComposedEmail-" + QString::number(static_cast<qint64>(std::time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem + (attempt == 0 ? QString() : "-" + QString::number(attempt)) + ".eml";
        // O_EXCL makes the existence check and the creation one step. Only EEXIST leads to the
        // next name; another error ends the search, with `path` still holding the name that
        // failed, for the caller's log.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Base64 of the bytes as 76-character lines, each ended by CR LF, written
// into `lines` (reused between calls, so a large file costs no allocations).
// The bytes are whole 57-byte groups except at the end of the file.
void appendBase64Lines(const QByteArray& bytes, QByteArray& lines)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 size = bytes.size();
    // Upper bound for the output, trimmed at the end. For 58 bytes it is 80 characters plus 2 line
    // ends, 84 in all, and all are used; for 57 bytes it is 80, of which 78 are used.
    lines.resize(static_cast<int>((size + 2) / 3 * 4 + (size / kBase64LineInput + 1) * 2));
    char* out = lines.data();
    qint64 at = 0;
    while (at < size) {
        const qint64 lineEnd = std::min(size, at + kBase64LineInput);
        for (; at + 3 <= lineEnd; at += 3) {
            const unsigned value = (unsigned(in[at]) << 16) | (unsigned(in[at + 1]) << 8) | in[at + 2];
            *out++ = alphabet[value >> 18];
            *out++ = alphabet[(value >> 12) & 63];
            *out++ = alphabet[(value >> 6) & 63];
            *out++ = alphabet[value & 63];
        }
        // One or two bytes left over are padded to four characters: the single byte "A" (65) gives
        // "QQ==". Since 57 is a multiple of 3, a full line never gets here.
        if (at < lineEnd) {
            const bool two = at + 1 < lineEnd;
            const unsigned value = (unsigned(in[at]) << 16) | (two ? unsigned(in[at + 1]) << 8 : 0u);
            *out++ = alphabet[value >> 18];
            *out++ = alphabet[(value >> 12) & 63];
            *out++ = two ? alphabet[(value >> 6) & 63] : '=';
            *out++ = '=';
            at = lineEnd;
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    lines.resize(static_cast<int>(out - lines.data()));
}

} // namespace

QByteArray rfc2231Value(const QString& text)
{
    // The listed characters stay literal besides letters and digits. Quote, asterisk, percent,
    // blank and line breaks are encoded, so "é 1.ply" becomes UTF-8''%C3%A9%201.ply.
    return "UTF-8''" + text.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

Email::Email(QObject* parent, const QString& tablePath) : QObject(parent)
{
    initialiseFileResources();
    // Lines end in LF or CR LF; comments begin with "#"; a data line is a
    // type, tabs, then extensions separated by blanks.
    for (QString line : readFileOrResourceToString(tablePath.toStdString()).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // "image/jpeg", two tabs and "jpg jpeg" give two pieces and two map entries. A type
        // without extensions gives one piece and is skipped; an extension listed twice keeps the
        // later type.
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        for (const QString& extension : pieces[1].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            mimeTypes_.insert(extension, pieces[0]);
    }
}

QString Email::draftFolder()
{
    // The user id keeps users who share one temp folder apart.
    return QDir::tempPath() + "/orbex-drafts-" + QString::number(::geteuid());
}

int Email::removeStaleDrafts(const QDateTime& now)
{
    // isDir is tested first because ensurePrivateFolder would create a missing folder just to
    // sweep it.
    const QString folder = draftFolder();
    // Only our own private folder is swept, and only its draft files.
    if (!QFileInfo(folder).isDir() || !ensurePrivateFolder(folder))
        return 0;
    int removed = 0;
    // A draft exactly one day old is kept, and one that cannot be removed is not counted.
    const QDateTime cutoff = now.addDays(-1);
    const QFileInfoList drafts =
        QDir(folder).entryInfoList({QStringLiteral("ComposedEmail-*.eml")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& draft : drafts)
        if (draft.lastModified() < cutoff && QFile::remove(draft.filePath()))
            ++removed;
    return removed;
}

QString Email::composeAndOpen()
{
    const QString path = writeDraft();
    if (path.isEmpty()) {
        emit composerOpened(false);
        return QString();
    }
    // The signal carries the desktop's answer, but the path is returned even when opening failed,
    // because the draft itself is complete and stays on disk.
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    emit composerOpened(opened);
    return path;
}

QString Email::writeDraft()
{
    // Every attachment must be readable before anything is written.
    for (const QString& attachment : attachments)
        if (!QFileInfo(attachment).isReadable() || !QFileInfo(attachment).isFile()) {
            qCritical("Failed loading attachment.");
            Tlog::line().markError() << "Failed loading attachment " << attachment.toStdString() << std::endl;
            return QString();
        }
    const QString folder = draftFolder();
    removeStaleDrafts();
    QString path;
    // When the folder is refused, `path` stays empty and the messages below name the folder
    // instead.
    const int fd = ensurePrivateFolder(folder) ? createDraft(folder, path) : -1;
    if (fd < 0) {
        qCritical("Failed opening temp file for email composing: %s", qPrintable(path.isEmpty() ? folder : path));
        Tlog::line().markError() << "Failed opening temp file for email composing: "
                                 << (path.isEmpty() ? folder : path).toStdString() << ": " << std::strerror(errno)
                                 << std::endl;
        return QString();
    }
    DraftFile draft(fd);
    QByteArray head;
    head += "X-Unsent: 1" + kCrLf;
    head += "X-Mozilla-Draft-Info: internal/draft; vcard=0; receipt=0; uuencode=0; html=0;" + kCrLf;
    head += "Content-Type: multipart/mixed; boundary=\"" + kBoundary + "\"" + kCrLf;
    head += "From: " + headerText(from) + kCrLf;
    head += "To: " + headerText(to) + kCrLf;
    head += "Subject: " + headerText(subject) + kCrLf;
    head += "Mime-Version: 1.0 Halvane3d Mailer" + kCrLf + kCrLf;
    head += "--" + kBoundary + kCrLf;
    head += "Content-Transfer-Encoding: quoted-printable" + kCrLf;
    head += "Content-Type: text/plain;" + kCrLf;
    head += "        charset=iso-8859-1" + kCrLf + kCrLf;
    head += body.toLatin1() + kCrLf + kCrLf;
    bool written = draft.write(head);

    for (const QString& attachment : attachments) {
        if (!written)
            break;
        // Only the last part of the path goes into the draft, not the folders the attachment came
        // from.
        const QString name = QFileInfo(attachment).fileName();
        const QString mediaType = mimeTypes_.value(QFileInfo(name).suffix());
        const QByteArray encodedName = rfc2231Value(name);
        QByteArray part;
        part += "--" + kBoundary + kCrLf;
        part += "Content-Disposition: inline;" + kCrLf;
        part += "        filename*=" + encodedName + kCrLf;
        part += "Content-Type: " + mediaType.toLatin1() + ";" + kCrLf;
        part += "        name*=" + encodedName + kCrLf;
        part += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
        written = draft.write(part);
        QFile file(attachment);
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical("Failed loading attachment.");
            written = false;
            break;
        }
        // Whole lines at a time, many lines per write.
        const qint64 chunk = kBase64LineInput * 16384;
        QByteArray bytes;
        QByteArray lines;
        bytes.resize(static_cast<int>(chunk));
        while (written) {
            const qint64 got = file.read(bytes.data(), chunk);
            if (got <= 0)
                break;
            // A full block is passed as it is; only a shorter one is cut to size, so that stale
            // bytes of the previous read are not encoded.
            appendBase64Lines(got == chunk ? bytes : bytes.left(static_cast<int>(got)), lines);
            written = draft.write(lines);
        }
        // The read loop ends alike at the end of the file and on a read error; the file's error
        // state tells them apart.
        written = written && file.error() == QFileDevice::NoError;
    }
    if (written)
        written = draft.write("--" + kBoundary + "--" + kCrLf);
    // finish stands first so that it runs even after a failed write, and the file is closed before
    // it is removed.
    if (!draft.finish() || !written) {
        Tlog::line().markError() << "The e-mail draft " << path.toStdString() << " could not be written." << std::endl;
        QFile::remove(path);
        return QString();
    }
    return path;
}
