#include "shell/FileOrResourceReader.h"

#include <QFile>
#include <QFileInfo>

#include "core/InternalError.h"

namespace {

// Only a leading lower-case prefix marks a resource; a path spelt otherwise
// names a file of that name.
QString resourceOrFilePath(const std::string& path)
{
    QString local = QString::fromUtf8(path.c_str(), static_cast<int>(path.size()));
    if (local.startsWith(QLatin1String("qrc:/")))
        local.replace(QLatin1String("qrc:/"), QLatin1String(":"));
    return local;
}

} // namespace

QByteArray readFileOrResource(const std::string& path)
{
    const QString local = resourceOrFilePath(path);
    QFile file(local);
    if (!file.exists())
        GS_RAISE_INTERNAL_ERROR_DETAIL("File or resource does not exist:", __LINE__, path);
    // A folder opens on some systems but yields no content: refuse it as
    // unreadable rather than answer with an empty file.
    if (QFileInfo(local).isDir() || !file.open(QIODevice::ReadOnly))
        GS_RAISE_INTERNAL_ERROR_DETAIL("File or resource cannot be opened for reading:", __LINE__, path);
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        GS_RAISE_INTERNAL_ERROR_DETAIL("File or resource cannot be opened for reading:", __LINE__, path);
    return content;
}

void readFileOrResourceToStream(const std::string& path, std::stringstream& stream)
{
    const QByteArray content = readFileOrResource(path);
    stream.str(std::string(content.constData(), static_cast<std::size_t>(content.size())));
}

QString readFileOrResourceToString(const std::string& path)
{
    return QString::fromUtf8(readFileOrResource(path));
}
