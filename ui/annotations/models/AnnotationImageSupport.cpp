/*
 * Supplies the image providers with a replaceable way to reach the root item, one shared black
 * pixel for failures, colour keying and resizing.
 */
#include "ui/annotations/models/AnnotationImageSupport.h"

namespace annotation_images {

namespace {

// A function-local static, so it exists before its first use whatever the start-up order; it has
// no lock, so install the provider before image-loading threads call rootItem().
std::function<HvApiItem*()>& rootItemProviderSlot()
{
    static std::function<HvApiItem*()> provider;
    return provider;
}

constexpr int kKeyRed = 245;
constexpr int kKeyGreen = 59;
constexpr int kKeyBlue = 229;
constexpr int kKeyDistanceSquared = 100;

} // namespace

void setRootItemProvider(std::function<HvApiItem*()> provider)
{
    rootItemProviderSlot() = std::move(provider);
}

HvApiItem* rootItem()
{
    const auto& provider = rootItemProviderSlot();
    return provider ? provider() : nullptr;
}

QImage placeholder(QSize* size)
{
    static const QImage image = [] {
        QImage pixel(1, 1, QImage::Format_RGB888);
        pixel.fill(Qt::black);
        return pixel;
    }();
    if (size != nullptr)
        *size = image.size();
    return image;
}

QImage withKeyColourTransparent(const QImage& image)
{
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        uchar* pixel = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, pixel += 4) {
            const int dr = pixel[0] - kKeyRed;
            const int dg = pixel[1] - kKeyGreen;
            const int db = pixel[2] - kKeyBlue;
            // Comparing squares avoids a root: (236, 55, 228) gives 81 + 16 + 1 = 98 and turns
            // transparent, while (235, 59, 229) gives exactly 100 and keeps its alpha.
            if (dr * dr + dg * dg + db * db < kKeyDistanceSquared)
                pixel[3] = 0;
        }
    }
    return rgba;
}

QImage toRequestedSize(const QImage& image, const QSize& requestedSize, QSize* size)
{
    // A request such as 200 x 0 falls back to the image's own size.
    const QSize target = requestedSize.width() >= 1 && requestedSize.height() >= 1 ? requestedSize : image.size();
    if (size != nullptr)
        *size = target;
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace annotation_images
