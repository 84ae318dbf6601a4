/*
 * Turns a scan file into a gallery row. Building a ScanFileEntry reads the header without its
 * picture, which keeps listing a folder cheap; loadThumbnail reads the file again, with the
 * picture, when one is asked for.
 */
#include "ui/files/ScanFileEntry.h"

#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <locale>

#include "scene/io/SlimHvFileInterface.h"
#include "ui/files/ScanThumbnail.h"

ScanFileHeader readScanFileHeader(const QString& path, bool withThumbnail)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    in.imbue(std::locale::classic());
    ScanFileHeader header;
    header.format = slim_interface::SlimHvFileInterface::detectFormat(in);
    slim_interface::SlimHvFileInterface::readMetaData(header.metaData, header.format, in, !withThumbnail, true, true,
                                                      true);
    return header;
}

// Counts a megabyte as 1000000 bytes: 12345678 bytes give "Size: 12.3 MB".
QString sizeInfoText(std::int64_t bytes)
{
    const float megabytes = static_cast<float>(bytes) / 1000000.0f;
    return QStringLiteral("Size: ") + QString::number(megabytes, 'f', 1) + QStringLiteral(" MB");
}

ScanFileEntry::ScanFileEntry(const QString& absolutePath) : path(absolutePath)
{
    // Read first, so that a file that is no scan throws before any other field is filled.
    const ScanFileHeader header = readScanFileHeader(absolutePath, false);
    const ScanFileMetaData& meta = header.metaData;
    caption = QString::fromStdString(meta.caption);
    // Set without looking, as the picture was skipped in this read; whether there is one shows in
    // loadThumbnail.
    hasThumbnail = true;
    isPostProcessed = meta.processedMarker != 0;
    hasGnssData = !meta.gnssFixes.empty();
    isStaircase = meta.staircase > 0;
    isHvLight = header.format == SerializeHvLight;
    const QFileInfo info(absolutePath);
    if (info.exists()) {
        fileName = info.fileName();
        size = info.size();
        infoStringSize = sizeInfoText(size);
        // Not every file system records a birth time; the time of the last metadata change stands
        // in for it.
        created = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
        lastModified = info.lastModified();
    }
}

QImage ScanFileEntry::loadThumbnail() const
{
    try {
        return thumbnailFormOf(readScanFileHeader(path, true).metaData.thumbnail);
    } catch (...) {
        // A vanished or broken file: the provider shows its fallback picture.
        return QImage();
    }
}
