/*
 * An interrupted copy stays recoverable because the target path is put in a marker file first, the
 * bytes then go through a pending replacement that is committed last, and the marker goes at the
 * end. The caller keeps that order; a scan at start-up pairs the leftover markers with their
 * automatic saves. Apart from the hook pointer, the state lives on disk.
 */
#include "ui/files/UnfinishedScanCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"

namespace scancopy {

namespace {

constexpr char kMarkerSuffix[] = ".copying";
void (*partWayHook)() = nullptr;

// write() may take fewer bytes than asked: if 4,096 of 1,048,576 go out, the loop continues with
// the remaining 1,044,480. On failure errno is left for the caller's message.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

QString markerOf(const QString& autosave)
{
    return autosave + QLatin1String(kMarkerSuffix);
}

bool markCopyPending(const QString& autosave, const QString& target)
{
    // The content is UTF-8 because unfinishedCopies decodes it with fromUtf8; the marker's own
    // name uses the file system encoding instead.
    const QByteArray path = target.toUtf8();
    const platform::CrashSafeWriteResult result =
        platform::writeFileCrashSafe(QFile::encodeName(markerOf(autosave)).toStdString(), [&](std::ostream& out) {
            out.write(path.constData(), path.size());
            return bool(out);
        });
    if (!result.ok)
        Tlog::line().markError() << "The scan copy's marker " << markerOf(autosave).toStdString()
                                 << " cannot be written: " << platform::describeFailure(result) << std::endl;
    return result.ok;
}

void clearCopyPending(const QString& autosave)
{
    QFile::remove(markerOf(autosave));
}

std::string copyIntoDataFolder(const QString& autosave, const QString& target)
{
    QFile source(autosave);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString().toStdString();
    const std::string targetPath = QFile::encodeName(target).toStdString();
    platform::PendingFileReplacement pending(targetPath);
    if (!pending.status().ok)
        return platform::describeFailure(pending.status());
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk;
    bool partWay = false;
    while (!(chunk = source.read(kChunk)).isEmpty()) {
        if (!writeAll(pending.fd(), chunk.constData(), chunk.size()))
            return std::strerror(errno);
        // The hook runs once, after the first chunk of up to 1 MiB; an empty source never reaches
        // it.
        if (!partWay && partWayHook != nullptr) {
            partWay = true;
            partWayHook();
        }
    }
    // read() returns an empty array at the end and on an error alike. Without this check a
    // half-read source would be committed as a whole scan.
    if (source.error() != QFileDevice::NoError)
        return source.errorString().toStdString();
    const platform::CrashSafeWriteResult result = pending.commitAsNewFile(targetPath);
    return result.ok ? std::string() : platform::describeFailure(result);
}

std::vector<UnfinishedCopy> unfinishedCopies(const QString& autosaveFolder)
{
    std::vector<UnfinishedCopy> found;
    const QDir folder(autosaveFolder);
    for (const QString& name : folder.entryList({QStringLiteral("*") + kMarkerSuffix}, QDir::Files, QDir::Name)) {
        const QString marker = folder.filePath(name);
        // Cuts the suffix's 8 characters: "a.hv.copying" gives "a.hv".
        const QString autosave = marker.left(marker.size() - int(std::strlen(kMarkerSuffix)));
        QFile file(marker);
        const QString target = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (!target.isEmpty() && QFileInfo(autosave).isFile() && !QFileInfo::exists(target))
            found.push_back({autosave, target});
        else
            QFile::remove(marker);
    }
    return found;
}

void setPartWayHook(void (*hook)())
{
    partWayHook = hook;
}

} // namespace scancopy
