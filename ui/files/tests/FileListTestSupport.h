#pragma once

// Scan files for the file list tests, written by the scan-file container's
// own writer, and the Qt application the list's queued hand-over needs.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <fstream>
#include <functional>
#include <string>

#include "scene/io/ScanFileMetaData.h"
#include "scene/io/SlimHvFileInterface.h"

namespace filestest {

inline QCoreApplication& application()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "ui_files_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        return *app;
    }
    return *QCoreApplication::instance();
}

inline void writeScanFile(const QString& path, const ScanFileMetaData& meta,
                          TarnSerializationFormat format = SerializeHv)
{
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    slim_interface::SlimHvFileInterface::writeFormatTag(out, format);
    slim_interface::SlimHvFileInterface::writeMetaData(out, meta);
}

inline ScanFileMetaData metaWithCaption(const std::string& caption, int processedMarker = 0)
{
    ScanFileMetaData meta;
    meta.caption = caption;
    meta.processedMarker = processedMarker;
    return meta;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Runs the event loop until the condition holds (at most 10 s).
inline bool processEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace filestest
