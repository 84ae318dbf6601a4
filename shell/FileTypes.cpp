#include "shell/FileTypes.h"

#include <QMimeDatabase>
#include <QUrl>

#include <array>

namespace {

QString formedUrlPath(const QUrl& url)
{
    return url.scheme() + ":" + url.path(QUrl::FullyDecoded);
}

QUrl normalisedUrl(const QString& text)
{
    return QUrl(text, QUrl::TolerantMode).adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
}

} // namespace

QString nativeFileExtension()
{
    return QStringLiteral("hv");
}

QString lightVariantFileExtension()
{
    return QStringLiteral("hvX");
}

QString fileTypeExtension(int formatCode)
{
    static const std::array<const char*, 17> extensions = {
        ".pts", ".pts", ".pts", ".hva", ".ptx", nullptr, ".obj", ".ply", ".ptg",
        ".idp", ".las", ".laz", ".pod", ".e57", ".rcs", ".qlmhv", nullptr,
    };
    const auto code = static_cast<unsigned int>(formatCode);
    if (code == 5)
        return "." + nativeFileExtension();
    if (code == 16)
        return "." + lightVariantFileExtension();
    if (code < extensions.size())
        return QString::fromLatin1(extensions[code]);
    return QStringLiteral(".???");
}

QString nativeFileExtensionWithDot()
{
    return "." + nativeFileExtension();
}

QString fileNameWithExtension(const QString& path, const QString& extension)
{
    const QString native = nativeFileExtension();
    if (path.endsWith("." + native + ".raw") && extension.endsWith(native))
        return path;
    if (path.right(extension.size()).toUpper() == extension.toUpper())
        return path;
    return path + extension;
}

QString normalizeUrlPath(const QString& text)
{
    return formedUrlPath(normalisedUrl(text));
}

QString normalizedFolderPath(const QString& text)
{
    QString slashed = text;
    slashed.replace('\\', '/');
    const QUrl url = normalisedUrl(slashed);
    const QString formed = formedUrlPath(url);
    const QString fileName = url.fileName(QUrl::FullyDecoded);
    // Cut off the trailing file name only: the same word may also name a folder
    // further up ("/scans/scans").
    if (fileName.isEmpty() || !formed.endsWith(fileName))
        return formed;
    return formed.left(formed.size() - fileName.size());
}

QString localPathFromNormalizedUrl(const QString& normalized)
{
    if (normalized.startsWith(QLatin1String("file:")))
        return normalized.mid(5);
    if (normalized.startsWith(QLatin1Char(':')))
        return normalized.mid(1);
    return normalized;
}

QString preferredSuffixForFileName(const QString& name)
{
    // Ever longer tails of the name, so that the most specific pattern that
    // matches (".tar.gz" over ".gz") decides.
    QMimeDatabase database;
    QMimeType retained;
    for (int length = 1; length <= name.size(); ++length) {
        const QList<QMimeType> matches = database.mimeTypesForFileName(name.right(length));
        if (matches.isEmpty())
            continue;
        const QMimeType candidate = matches.last();
        if (candidate.isValid() && candidate != retained)
            retained = candidate;
    }
    return retained.isValid() ? retained.preferredSuffix() : QString();
}
