#pragma once

#include <QImage>
#include <QQuickImageProvider>

class HvFileListModel;

// The gallery's pictures ("image://galleryThumbnails/<id>"): an id that
// begins with "lastScanThumbnail" gets the last-scan thumbnail as it is; any
// other id the thumbnail of the row that carries it, read from the file on
// each request; a missing row or picture gets the fallback picture.
class HvFileListModelImageProvider : public QQuickImageProvider {
public:
    HvFileListModelImageProvider(const HvFileListModel* fileList, QImage fallback);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    const HvFileListModel* fileList_;
    QImage fallback_;
};
