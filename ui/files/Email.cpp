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

// Outside any namespace: Q_INIT_RESOURCE declares the resource's function.
static void initialiseFileResources()
{
    Q_INIT_RESOURCE(files_resources);
}

namespace {

constexpr int kTableUnreadableLine = 38;
const QByteArray kBoundary = "Halvane3dMailerBoundary";
const QByteArray kCrLf = "\r\n";
// 57 input bytes make one 76-character Base64 line.
constexpr qint64 kBase64LineInput = 57;

QString readTableText(const QString& tablePath)
{
    QString path = tablePath;
    if (path.startsWith(QLatin1String("qrc:/")))
        path = ":" + path.mid(4);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Tlog::line().markError() << "Could not read the media-type table " << path.toStdString() << std::endl;
        GS_RAISE_INTERNAL_ERROR("Email: the media-type table cannot be read", kTableUnreadableLine);
    }
    return QString::fromUtf8(file.readAll());
}

// Header text in Latin-1 with line breaks removed, so that no text of ours
// starts a header line of its own.
QByteArray headerText(const QString& text)
{
    QString flat = text;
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
    bool write(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        qint64 left = bytes.size();
        while (ok_ && left > 0) {
            const ssize_t n = ::write(fd_, data, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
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
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

// A new draft file, never an existing one and never through a link: the
// first free "ComposedEmail-<seconds>[-n].eml".
int createDraft(const QString& folder, QString& path)
{
    const QString stem = folder + "/ComposedEmail-" + QString::number(static_cast<qint64>(std::time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem + (attempt == 0 ? QString() : "-" + QString::number(attempt)) + ".eml";
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Base64 of whole 57-byte groups (and a last short one) as 76-character lines,
// each ended by CR LF.
QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray lines;
    lines.resize(text.size() + (text.size() / 76 + 1) * 2);
    char* out = lines.data();
    for (int at = 0; at < text.size(); at += 76) {
        const int length = std::min(76, text.size() - at);
        std::memcpy(out, text.constData() + at, static_cast<size_t>(length));
        out += length;
        *out++ = '\r';
        *out++ = '\n';
    }
    lines.resize(static_cast<int>(out - lines.data()));
    return lines;
}

} // namespace

QByteArray rfc2231Value(const QString& text)
{
    return "UTF-8''" + text.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

Email::Email(QObject* parent, const QString& tablePath) : QObject(parent)
{
    initialiseFileResources();
    // Lines end in LF or CR LF; comments begin with "#"; a data line is a
    // type, tabs, then extensions separated by blanks.
    for (QString line : readTableText(tablePath).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        for (const QString& extension : pieces[1].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            mimeTypes_.insert(extension, pieces[0]);
    }
}

QString Email::draftFolder()
{
    return QDir::tempPath() + "/orbex-drafts-" + QString::number(::geteuid());
}

QString Email::composeAndOpen()
{
    const QString path = writeDraft();
    if (path.isEmpty()) {
        emit composerOpened(false);
        return QString();
    }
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
    QString path;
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
        const qint64 chunk = kBase64LineInput * 4096;
        while (written && !file.atEnd()) {
            const QByteArray bytes = file.read(chunk);
            if (bytes.isEmpty())
                break;
            written = draft.write(base64Lines(bytes));
        }
        written = written && file.error() == QFileDevice::NoError;
    }
    if (written)
        written = draft.write("--" + kBoundary + "--" + kCrLf);
    if (!draft.finish() || !written) {
        Tlog::line().markError() << "The e-mail draft " << path.toStdString() << " could not be written." << std::endl;
        QFile::remove(path);
        return QString();
    }
    return path;
}
