/*
 * Answers QML picture requests by id prefix; the requested size is ignored, and the size reported
 * is that of the picture returned.
 */
#include "ui/files/HvFileListModelImageProvider.h"

#include "ui/files/HvFileListModel.h"

HvFileListModelImageProvider::HvFileListModelImageProvider(const HvFileListModel* fileList, QImage fallback)
    : QQuickImageProvider(QQuickImageProvider::Image), fileList_(fileList), fallback_(std::move(fallback))
{
}

QImage HvFileListModelImageProvider::requestImage(const QString& id, QSize* size, const QSize& /*requestedSize*/)
{
    QImage image;
    if (id.startsWith(QLatin1String("lastScanThumbnail"))) {
        image = HvFileListModel::lastScanThumbnail();
    } else {
        // The lookup hands back its own copy of the row, so the file is read afterwards without
        // touching the model's list.
        if (fileList_ != nullptr)
            if (const auto entry = fileList_->entryWithThumbnailId(id))
                image = entry->loadThumbnail();
        if (image.isNull())
            image = fallback_;
    }
    if (size != nullptr)
        *size = image.size();
    return image;
}
