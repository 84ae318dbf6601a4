#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>

#include "scene/io/ScanFileMetaData.h"
#include "scene/io/TarnSerializationFormat.h"

// The header of a scan file as the gallery needs it. Throws
// slim_interface::ReadException for files that are no scan files (unknown
// tag, empty or unreadable).
struct ScanFileHeader {
    ScanFileMetaData metaData;
    TarnSerializationFormat format = SerializeHv;
};
ScanFileHeader readScanFileHeader(const QString& path, bool withThumbnail);

// One row of the gallery's file list: what the file's header says about the
// scan, the file's dates and size, the selection mark and the thumbnail id.
struct ScanFileEntry {
    QString path;
    QString fileName;
    bool hasThumbnail = false;
    QImage thumbnail;  // stays empty: the thumbnail provider serves pictures
    bool itemSelected = false;
    bool isPostProcessed = false;
    bool isStaircase = false;
    bool hasGnssData = false;
    bool isHvLight = false;
    std::int64_t size = 0;
    QString caption;
    QString thumbnailId;
    QDateTime created;
    QDateTime lastModified;
    QString infoStringSize;

    ScanFileEntry() = default;
    // Reads the file's header (thumbnail and scene objects skipped).
    // slim_interface::ReadException when it is no scan file.
    explicit ScanFileEntry(const QString& absolutePath);

    // The file's thumbnail in thumbnail form, read again on every call; a
    // null image when there is none or the file cannot be read.
    QImage loadThumbnail() const;
};

// "Size: " + megabytes with one decimal + " MB".
QString sizeInfoText(std::int64_t bytes);
