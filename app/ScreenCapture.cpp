#include "app/ScreenCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QUrl>

#include <ostream>

#include "shell/ExceptionReporting.h"
#include "app/PlatformUtilities.h"
#include "shell/StandardFolders.h"
#include "core/Tlog.h"

namespace {

const QString kWatermarkResource = QStringLiteral("://images/orbexWatermark.png");
constexpr qreal kWatermarkScale = 0.85;
constexpr qreal kWatermarkOpacity = 0.75;
constexpr int kWatermarkRightMargin = 35;
constexpr int kWatermarkBottomMargin = 40;

QImage imageOf(const QVariant& value)
{
    if (value.canConvert<QImage>())
        return value.value<QImage>();
    return QImage();
}

// A file URL's path; a bare path as it is; nothing for other schemes.
QString localPathOf(const QString& urlOrPath)
{
    const QUrl url(urlOrPath);
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.scheme().isEmpty() ? urlOrPath : QString();
}

} // namespace

ScreenCapture::ScreenCapture(QQmlApplicationEngine* engine, QObject* parent) : QObject(parent), engine_(engine)
{
    const QString root = dataFolder() + screenshotFolderName();
    if (!QDir(root).exists())
        QDir().mkdir(root);
}

ScreenCapture::~ScreenCapture() = default;

QString ScreenCapture::getImageFolder(QString pathHV)
{
    return guardSlot("ScreenCapture::getImageFolder", [&] { return screenshotFolderOf(pathHV); });
}

QString ScreenCapture::hvFolder(QString pathHV)
{
    return guardSlot("ScreenCapture::hvFolder",
                     [&] { return QFileInfo(pathHV).absoluteDir().absolutePath() + QLatin1Char('/'); });
}

QPointF ScreenCapture::watermarkOrigin(const QSize& sceneSize, const QSize& watermarkSize)
{
    return QPointF(sceneSize.width() - watermarkSize.width() - kWatermarkRightMargin,
                   sceneSize.height() - watermarkSize.height() - kWatermarkBottomMargin);
}

QImage ScreenCapture::composeScreenshot(const QImage& background, const QImage& scene, const QImage& overlay,
                                        const QImage& watermark, bool doWatermark)
{
    QImage result(scene.size(), QImage::Format_RGBA8888);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const QImage* layer : {&background, &scene, &overlay})
        if (!layer->isNull())
            painter.drawImage(0, 0, *layer);
    painter.setCompositionMode(QPainter::CompositionMode_Exclusion);
    if (doWatermark && !watermark.isNull()) {
        painter.translate(watermarkOrigin(scene.size(), watermark.size()));
        painter.scale(kWatermarkScale, kWatermarkScale);
        painter.setOpacity(kWatermarkOpacity);
        painter.drawImage(0, 0, watermark);
    }
    painter.end();
    return result;
}

QString ScreenCapture::capture(QVariant backgroundCaptureObj, QVariant overlayCaptureObj,
                               QQuickItemGrabResult* sceneCapture, QString snapFile, QString pathHV, bool doWatermark)
{
    return guardSlot("ScreenCapture::capture", [&] {
        Tlog::verboseLine() << "Screen capture (" << snapFile.toStdString() << ", " << pathHV.toStdString() << ")."
                            << std::endl;
        const QImage background = imageOf(backgroundCaptureObj);
        const QImage overlay = imageOf(overlayCaptureObj);
        const QString folder = getImageFolder(pathHV);
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
        const QString target = folder + "/" + snapFile;

        const QImage scene = sceneCapture != nullptr ? sceneCapture->image() : QImage();
        const QImage picture =
            composeScreenshot(background, scene, overlay, doWatermark ? QImage(kWatermarkResource) : QImage(), doWatermark);
        if (!picture.save(target)) {
            Tlog::line().markError() << "Could not write the screenshot " << target.toStdString() << std::endl;
            return QString();
        }
        return target;
    });
}

void ScreenCapture::captureNoSave()
{
    guardSlot("ScreenCapture::captureNoSave", [&] {
        Tlog::verboseLine() << "captureNoSave()" << std::endl;
        if (engine_ == nullptr)
            return;
        for (QObject* root : engine_->rootObjects()) {
            if (auto* window = qobject_cast<QQuickWindow*>(root)) {
                lastGrab_ = std::make_unique<QImage>(window->grabWindow());
                return;
            }
        }
    });
}

bool ScreenCapture::saveLastCaptureAs(QString fullPathUrl)
{
    return guardSlot("ScreenCapture::saveLastCaptureAs", [&] {
        const QString path = localPathOf(fullPathUrl);
        Tlog::verboseLine() << "saveLastCaptureAs(" << path.toStdString() << ")" << std::endl;
        if (!lastGrab_)
            return false;
        if (path.isEmpty() || !lastGrab_->save(path)) {
            Tlog::line().markError() << "Could not write the window capture " << path.toStdString() << std::endl;
            return false;
        }
        lastGrab_.reset();
        return true;
    });
}
