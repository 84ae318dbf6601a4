/*
 * Hands out RGBA copies of a scan's key-frame images, either for QML image ids through
 * requestImage or as small magnifier sections. Slots on the scene signals keep a weak engine
 * reference, a key-frame count and two expected sizes current, and readers fetch them under
 * stateMutex_. Pixels come from fetchQuinceRgba, which locks the weak reference, holds the scene's
 * busy gate and copies, so callers scale and crop their own image after the gate is free.
 * stateMutex_ is not recursive, so it is released before a signal is emitted or the gate is
 * acquired. setRootItemProvider has to come before connectToApi, which subscribes the slots.
 */
#include "ui/capture/live/HvQuinceImageProvider.h"

#include <cmath>
#include <cstring>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/FormatConversions.h"
#include "imaging/Resampling.h"
#include "scene/Quince.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/EngineRecords.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/capture/live/HvRelocImageProvider.h"

namespace {

// In convertRgbToRgbaWithDepthAndKey a pixel has to match all three channels to count as
// colourless: (245, 59, 229) becomes transparent, (245, 59, 228) does not.
const CVD::Rgb<unsigned char> kInvalidColourKey(245, 59, 229);

// The function-local static is built on first use, so setting the provider does not depend on the
// order in which globals are built. Until it is set the function is empty, which connectToApi
// tests before calling it.
std::function<HvApiItem*()>& rootItemProvider()
{
    static std::function<HvApiItem*()> provider;
    return provider;
}

// The magnifier's cache: the last key frame's full RGBA image (GUI thread).
struct SectionCache {
    // -1 means nothing is cached.
    int index = -1;
    CVD::Image<CVD::Rgba<unsigned char>> image;
};

SectionCache& sectionCache()
{
    static SectionCache cache;
    return cache;
}

// Holds the scene's busy gate for one read; filtering and cropping take the
// same gate before they free key-frame images.
class BusyGateHold {
public:
    // Declare the hold after the shared pointer that owns the scene: locals are destroyed in
    // reverse order, so the gate is released while its scene still exists. Copying is deleted
    // because a copy would release the gate a second time.
    explicit BusyGateHold(SceneBusyState& gate) : gate_(gate) { gate_.acquire(); }
    ~BusyGateHold() { gate_.release(); }
    BusyGateHold(const BusyGateHold&) = delete;
    BusyGateHold& operator=(const BusyGateHold&) = delete;

private:
    SceneBusyState& gate_;
};

// Alpha 255 where there is depth and colour, 0 elsewhere.
void convertRgbToRgbaWithDepthAndKey(const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour,
                                     const CVD::BasicImage<unsigned short>& depth,
                                     CVD::Image<CVD::Rgba<unsigned char>>& out)
{
    // The loops are bounded by the colour image alone, so depth and out must already have its
    // size; fetchQuinceRgba sees to both.
    const CVD::ImageRef size = colour.size();
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef p(x, y);
            const CVD::Rgb<unsigned char> c = colour[p];
            const bool keyed = c == kInvalidColourKey;
            // The colour is kept even where alpha becomes 0: depth 0 with colour (10, 20, 30)
            // gives (10, 20, 30, 0).
            const unsigned char alpha = (depth[p] != 0 && !keyed) ? 255 : 0;
            out[p] = CVD::Rgba<unsigned char>(c.red, c.green, c.blue, alpha);
        }
    }
}

QImage toQImage(const CVD::Image<CVD::Rgba<unsigned char>>& image)
{
    const int w = image.size().x;
    const int h = image.size().y;
    QImage result(w, h, QImage::Format_RGBA8888);
    // Rows are copied one by one because the source may have padding: stride() counts pixels from
    // row to row and can exceed the width.
    for (int y = 0; y < h; ++y)
        std::memcpy(result.scanLine(y), image.data() + static_cast<std::ptrdiff_t>(y) * image.stride(),
                    static_cast<std::size_t>(w) * 4);
    return result;
}

} // namespace

void HvQuinceImageProvider::setRootItemProvider(std::function<HvApiItem*()> provider)
{
    rootItemProvider() = std::move(provider);
}

HvQuinceImageProvider::HvQuinceImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

// The returned shared pointer keeps the engine alive for the caller's whole read, even if the
// scene is replaced meanwhile; it is null once the engine has gone.
boost::shared_ptr<TarnOperator> HvQuinceImageProvider::lockScene() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return scene_.lock();
}

QSize HvQuinceImageProvider::expectedImageSizeLowRes() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return expectedImageSizeLowRes_;
}

QSize HvQuinceImageProvider::expectedImageSizeHighRes() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return expectedImageSizeHighRes_;
}

void HvQuinceImageProvider::setExpectedImageSizeLowRes(const QSize& size)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (size == expectedImageSizeLowRes_)
            return;
        expectedImageSizeLowRes_ = size;
    }
    // Emitted after the block above has freed the mutex: a directly connected receiver that reads
    // the size back would otherwise lock stateMutex_ twice on one thread and hang.
    emit expectedImageSizeLowResChanged();
}

void HvQuinceImageProvider::setExpectedImageSizeHighRes(const QSize& size)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (size == expectedImageSizeHighRes_)
            return;
        expectedImageSizeHighRes_ = size;
    }
    emit expectedImageSizeHighResChanged();
}

int HvQuinceImageProvider::getNumQuinces() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return numQuinces_;
}

void HvQuinceImageProvider::setNumQuinces(int count)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    numQuinces_ = count;
}

QStringList HvQuinceImageProvider::getStringList() const
{
    QStringList list;
    // The ids end in the zero-based index that parseImageIndex reads back; a count of 3 gives the
    // endings 0, 1 and 2, and a count of 0 an empty list.
    for (int i = 0; i < getNumQuinces(); ++i)
        list << QStringLiteral("image://quinceImages/") + QString::number(i);
    return list;
}

QStringList HvQuinceImageProvider::getStringListLowRes() const
{
    QStringList list;
    for (int i = 0; i < getNumQuinces(); ++i)
        list << QStringLiteral("image://quinceImages/lowres/") + QString::number(i);
    return list;
}

// True means that the key frame exists, not that it has pixels: for an empty colour image the
// function returns true before it touches out.
bool HvQuinceImageProvider::fetchQuinceRgba(int index, bool highRes, bool depthAlpha,
                                            CVD::Image<CVD::Rgba<unsigned char>>& out)
{
    boost::shared_ptr<TarnOperator> scene = lockScene();
    if (!scene)
        return false;
    BusyGateHold hold(scene->busyState());
    // Checked against the scene itself and under the gate, since the cached count that
    // requestImage tested can be out of date by now.
    if (index < 0 || index >= scene->scene().quinceCount())
        return false;
    Quince& quince = scene->scene().quinceAt(index);
    const CVD::ImageRef highSize = quince.mHighResColor.size();
    // A key frame without a high-resolution picture is served from mColor instead of failing.
    const CVD::Image<CVD::Rgb<unsigned char>>& colour =
        (highRes && highSize.x > 0 && highSize.y > 0) ? quince.mHighResColor : quince.mColor;
    const CVD::ImageRef size = colour.size();
    if (size.x == 0 || size.y == 0)
        return true;
    out.resize(size);
    if (!depthAlpha) {
        // Without depthAlpha the depth image is not read; only the colour key is handed to the
        // conversion.
        CVD::convertRgbToRgbaWithKey(colour, kInvalidColourKey, out, 1, nullptr);
        return true;
    }
    if (quince.mDepth.size() == size) {
        convertRgbToRgbaWithDepthAndKey(colour, quince.mDepth, out);
    } else {
        // Depth is brought to the colour size by nearest neighbour so that 0 keeps its meaning of
        // no depth; averaging 0 and 2000 would invent a depth of 1000 and an opaque pixel.
        CVD::Image<unsigned short> depth(size);
        CVD::resampleNearest(quince.mDepth, depth);
        convertRgbToRgbaWithDepthAndKey(colour, depth, out);
    }
    return true;
}

QImage HvQuinceImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Runs on the image-loading thread too: nothing may be thrown out of here.
    QImage result = guardSlot("HvQuinceImageProvider::requestImage", [&]() -> QImage {
        int index = -1;
        QStringList keywords;
        if (!parseImageIndex(id, index, &keywords)) {
            Tlog::line().markError() << "HvQuinceImageProvider::requestImage: id without an index: "
                                     << id.toStdString() << " (HvQuinceImageProvider.cpp)" << std::endl;
            return placeholderImage();
        }
        bool highRes = false;
        bool depthAlpha = false;
        // For the id "highres/rgba/5" the index is 5 and both flags become true. Case is ignored,
        // and other words, "lowres" among them, have no effect, which leaves the low-resolution
        // picture.
        for (const QString& keyword : keywords) {
            const QString lower = keyword.toLower();
            highRes = highRes || lower == QLatin1String("highres");
            depthAlpha = depthAlpha || lower == QLatin1String("rgba");
        }
        const int count = getNumQuinces();
        if (index < 0 || index >= count) {
            Tlog::line() << "HvQuinceImageProvider::requestImage: index " << index << " of 0 .. " << count - 1
                         << std::endl;
            return placeholderImage();
        }
        const QSize highSize = expectedImageSizeHighRes();
        // onFileLoaded stores the low size here when the first key frame has no high-resolution
        // picture, so such scans still pass this test.
        if (highRes && (highSize.width() < 1 || highSize.height() < 1)) {
            Tlog::line().markError() << "HvQuinceImageProvider::requestImage: high resolution asked without a "
                                        "known size (HvQuinceImageProvider.cpp)"
                                     << std::endl;
            return placeholderImage();
        }
        CVD::Image<CVD::Rgba<unsigned char>> rgba;
        if (!fetchQuinceRgba(index, highRes, depthAlpha, rgba)) {
            Tlog::line() << "HvQuinceImageProvider::requestImage: no scene for key frame " << index << std::endl;
            return placeholderImage();
        }
        // The key frame exists but has no colour pixels; the answer is a null image rather than
        // the placeholder.
        if (rgba.size().x == 0 || rgba.size().y == 0)
            return QImage();
        QImage image = toQImage(rgba);
        // Both sides must be at least 1 to count as a request: 320 x 240 is scaled to exactly that
        // size, while 320 x 0 returns the picture at its own size.
        const QSize target =
            requestedSize.width() >= 1 && requestedSize.height() >= 1 ? requestedSize : image.size();
        if (target != image.size())
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return image;
    });
    // Set outside the guarded part, so the reported size matches the placeholder and null images
    // too.
    if (size != nullptr)
        *size = result.size();
    return result;
}

void HvQuinceImageProvider::connectToApi()
{
    guardSlot("HvQuinceImageProvider::connectToApi", [&] {
        HvApiItem* api = rootItemProvider() ? rootItemProvider()() : nullptr;
        if (api == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvQuinceImageProvider::connectToApi: no root item", 111);
        HvGeneralResources* general = api->generalResources();
        if (general == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvQuinceImageProvider::connectToApi: no engine objects yet", 112);
        // Queued delivery runs the slots on this object's thread although the engine thread
        // announces the scene. The unique flag keeps a repeated connectToApi from running each
        // slot twice per signal.
        const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
        connect(general, &HvGeneralResources::newSceneLoaded, this, &HvQuinceImageProvider::onFileLoaded, type);
        connect(general, &HvGeneralResources::startingSceneLoad, this, &HvQuinceImageProvider::onStartSceneLoad, type);
        connect(general, &HvGeneralResources::sceneHasChanged, this, &HvQuinceImageProvider::onSceneHasChanged, type);
        connect(general, &HvGeneralResources::sceneContentHasChanged, this,
                &HvQuinceImageProvider::onSceneContentHasChanged, type);
        connect(api, &HvApiItem::receivedFileLoadIntent, this, &HvQuinceImageProvider::receivedFileLoadIntent,
                Qt::UniqueConnection);
    });
}

bool HvQuinceImageProvider::isAppendableFrame(int index)
{
    // A negative index, a missing scene and an index past the end all answer false, so QML may ask
    // without checking first.
    if (index < 0)
        return false;
    boost::shared_ptr<TarnOperator> scene = lockScene();
    if (!scene)
        return false;
    BusyGateHold hold(scene->busyState());
    if (index >= scene->scene().quinceCount())
        return false;
    return isQuinceScoreAppendable(scene->scene().quinceAt(index).mScore.score);
}

void HvQuinceImageProvider::onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state)
{
    int previousCount = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        scene_ = scene;
        previousCount = numQuinces_;
        numQuinces_ = state.numQuinces;
    }
    // The sizes are worked out on local copies without stateMutex_, because acquiring the gate may
    // wait and image requests need that mutex. If the scene is gone or empty, the copies keep the
    // old sizes and no size signal follows.
    QSize low = expectedImageSizeLowRes();
    QSize high = expectedImageSizeHighRes();
    const QSize oldLow = low;
    const QSize oldHigh = high;
    if (boost::shared_ptr<TarnOperator> engine = scene.lock()) {
        BusyGateHold hold(engine->busyState());
        if (engine->scene().quinceCount() > 0) {
            // The first key frame stands for the whole scan when the expected sizes are set.
            Quince& first = engine->scene().quinceAt(0);
            const QSize lowSize(first.mColor.size().x, first.mColor.size().y);
            const QSize highSize(first.mHighResColor.size().x, first.mHighResColor.size().y);
            high = highSize.width() > 0 && highSize.height() > 0 ? highSize : lowSize;
            low = lowSize;
        }
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        expectedImageSizeLowRes_ = low;
        expectedImageSizeHighRes_ = high;
    }
    if (state.numQuinces != previousCount)
        emit numQuincesChanged();
    if (low != oldLow)
        emit expectedImageSizeLowResChanged();
    if (high != oldHigh)
        emit expectedImageSizeHighResChanged();
    // Sent even if the count is unchanged, since the same ids now stand for another scene's
    // pictures.
    emit stringListChanged();
    // Without this, a section of key frame 3 in the new scene would still be cut from key frame 3
    // of the old one.
    sectionCache().index = -1;
}

void HvQuinceImageProvider::onStartSceneLoad()
{
    setNumQuinces(0);
    emit numQuincesChanged();
    emit stringListChanged();
}

void HvQuinceImageProvider::onSceneHasChanged(boost::weak_ptr<TarnOperator> scene)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        scene_ = scene;
        // With a live scene only the reference changes here; the count follows through
        // onFileLoaded or onSceneContentHasChanged.
        if (!scene.expired())
            return;
        numQuinces_ = 0;
    }
    emit numQuincesChanged();
    emit stringListChanged();
}

void HvQuinceImageProvider::onSceneContentHasChanged()
{
    boost::shared_ptr<TarnOperator> scene = lockScene();
    if (!scene) {
        setNumQuinces(0);
        emit numQuincesChanged();
        emit stringListChanged();
        return;
    }
    const int count = scene->numQuinces();
    // The signals go out just when the count differs, so frequent content changes do not make QML
    // rebuild its lists each time.
    if (count != getNumQuinces()) {
        setNumQuinces(count);
        emit numQuincesChanged();
        emit stringListChanged();
    }
}

// Works in place on 4-byte pixels. fx and fy must lie in 0 up to but not including 1, which keeps
// the weights within 0 to 255.
void shiftSubPixel(QImage& image, float fx, float fy)
{
    const int w = image.width();
    const int h = image.height();
    const int f = static_cast<int>(fx * 256.0f);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x + 1 < w; ++x)
            for (int c = 0; c < 4; ++c) {
                uchar& current = row[4 * x + c];
                // With fx = 0.25 the weight is 64, so a value of 100 beside 200 becomes (200 * 64
                // + 100 * 192) >> 8 = 125. Going left to right keeps the right neighbour unblended
                // until it has been read.
                current = static_cast<uchar>((row[4 * (x + 1) + c] * f + current * (256 - f)) >> 8);
            }
    }
    const int g = static_cast<int>(fy * 256.0f);
    const int bytes = static_cast<int>(image.bytesPerLine());
    // Top to bottom for the same reason: the row below is blended across but not yet downwards
    // when it is read.
    for (int y = 0; y + 1 < h; ++y) {
        uchar* row = image.scanLine(y);
        const uchar* below = image.scanLine(y + 1);
        for (int i = 0; i < bytes; ++i)
            row[i] = static_cast<uchar>((below[i] * g + row[i] * (256 - g)) >> 8);
    }
}

QImage HvQuinceImageProvider::getImageSectionRGBA(int quinceIndex, float x0, float y0, int width, int height,
                                                  bool center)
{
    SectionCache& cache = sectionCache();
    if (quinceIndex != cache.index) {
        if (quinceIndex >= 0)
            fetchQuinceRgba(quinceIndex, true, true, cache.image);
        cache.index = quinceIndex;
    }
    if (quinceIndex < 0)
        return QImage(1, 1, QImage::Format_RGBA8888);
    const int W = cache.image.size().x;
    const int H = cache.image.size().y;
    float x = static_cast<float>(W) * x0;
    float y = static_cast<float>(H) * y0;
    if (center) {
        // x0 and y0 are fractions of the picture, width and height are pixels. For a 641 pixel
        // wide picture, x0 = 0.5 and a section width of 100 give x = 320.5 - 50 = 270.5.
        x -= static_cast<float>(width) * 0.5f;
        y -= static_cast<float>(height) * 0.5f;
    }
    QImage section(width, height, QImage::Format_RGBA8888);
    section.fill(0);
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    // Just the overlap with the picture is copied and the rest stays transparent. With ix = -20
    // and width 100, columns 0 to 79 land at section column 20 onwards.
    for (int row = std::max(iy, 0); row < std::min(iy + height, H); ++row) {
        const int from = std::max(ix, 0);
        const int to = std::min(ix + width, W);
        if (to <= from)
            break;
        std::memcpy(section.scanLine(row - iy) + 4 * (from - ix),
                    cache.image.data() + static_cast<std::ptrdiff_t>(row) * cache.image.stride() + from,
                    static_cast<std::size_t>(to - from) * 4);
    }
    float fx = std::fmod(x, 1.0f);
    float fy = std::fmod(y, 1.0f);
    // A negative start leaves a negative remainder, which would give shiftSubPixel a negative
    // weight; it is replaced by no shift.
    if (!(fx > 0.0f))
        fx = 0.0f;
    if (!(fy > 0.0f))
        fy = 0.0f;
    shiftSubPixel(section, fx, fy);
    return section;
}

int HvQuinceImageProvider::getCenterAlpha(QImage rImg)
{
    const int w = rImg.width();
    const int h = rImg.height();
    // Positions outside the image count as opaque, so a null image gives (4 * 255) >> 2 = 255.
    const auto alpha = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 255;
        return qAlpha(rImg.pixel(x, y));
    };
    const int cx = w / 2;
    const int cy = h / 2;
    const bool oddW = (w % 2) != 0;
    const bool oddH = (h % 2) != 0;
    if (oddW && oddH)
        return alpha(cx, cy);
    if (oddW)
        return (alpha(cx, cy) + alpha(cx, cy + 1)) >> 1;
    if (oddH)
        return (alpha(cx, cy) + alpha(cx + 1, cy)) >> 1;
    return (alpha(cx, cy) + alpha(cx, cy + 1) + alpha(cx + 1, cy) + alpha(cx + 1, cy + 1)) >> 2;
}
