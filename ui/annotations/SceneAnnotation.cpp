#include "ui/annotations/SceneAnnotation.h"

#include <algorithm>
#include <limits>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

void AnnotationFieldPhoto::setPhoto(const std::uint8_t* data, std::int32_t pictureWidth, std::int32_t pictureHeight,
                                    std::uint32_t byteCount, const std::vector<std::uint8_t>* thumbnailBytes,
                                    const std::string& source, const std::string& pictureFormat)
{
    bytes.assign(data, data == nullptr ? data : data + byteCount);
    size = static_cast<std::uint32_t>(bytes.size());
    width = pictureWidth;
    height = pictureHeight;
    thumbnail = thumbnailBytes != nullptr ? *thumbnailBytes : std::vector<std::uint8_t>{};
    sourceName = source;
    format = pictureFormat;
}

void AnnotationFieldPhoto::clear()
{
    *this = AnnotationFieldPhoto{};
}

SceneAnnotation::SceneAnnotation(const TooN::Vector<3, double>& position) : mPosition(position)
{
    const boost::uuids::uuid uuid = boost::uuids::random_generator()();
    std::copy(uuid.begin(), uuid.end(), mIdentifier.begin());
}

bool pickClosestDepthPixel(const CVD::BasicImage<unsigned short>& depth, CVD::ImageRef pixel, CVD::ImageRef& out,
                           float factor)
{
    constexpr int kRadius = 10;
    constexpr unsigned kMinDepth = 20;
    const int x0 = std::max(0, pixel.x - kRadius), x1 = std::min(depth.size().x - 1, pixel.x + kRadius);
    const int y0 = std::max(0, pixel.y - kRadius), y1 = std::min(depth.size().y - 1, pixel.y + kRadius);
    unsigned minimum = std::numeric_limits<unsigned>::max();
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (depth[CVD::ImageRef(x, y)] >= kMinDepth)
                minimum = std::min<unsigned>(minimum, depth[CVD::ImageRef(x, y)]);
    if (minimum == std::numeric_limits<unsigned>::max())
        return false;
    double best = -1.0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const unsigned d = depth[CVD::ImageRef(x, y)];
            if (d < kMinDepth)
                continue;
            const double r2 = double(x - pixel.x) * (x - pixel.x) + double(y - pixel.y) * (y - pixel.y);
            const double ratio = double(minimum) / d;
            const double score = (1.0 / (r2 * factor + 1.0)) * ratio * ratio;
            if (score > best) {
                best = score;
                out = CVD::ImageRef(x, y);
            }
        }
    return true;
}
