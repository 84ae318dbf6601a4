#include "imaging/kernels/Keypoints.h"

#include <algorithm>

#include "core/InternalError.h"
#include "imaging/ImageRows.h"

namespace CVD {

namespace {

constexpr unsigned short kNearestPatchDepth = 200;
constexpr float kMaxNearShare = 0.35f;

bool isEmpty(const SubImage<unsigned short>& image)
{
    return image.size().x <= 0 || image.size().y <= 0;
}

} // namespace

void createKeypoints(const std::vector<ImageRef>& candidates, const SubImage<unsigned short>& intensity,
                     const SubImage<unsigned short>* depth, const SubImage<TooN::Vector<2, float>>* map,
                     unsigned short invalidValue, int kind, int patchSize, int level, int* count, Keypt* out)
{
    const bool point = kind == keypoint_kind::kPoint;
    const bool needsMap = point || kind == keypoint_kind::kRay;
    if ((point && depth == nullptr) || (needsMap && map == nullptr))
        GS_RAISE_INTERNAL_ERROR("createKeypoints: key points of this kind need a depth image and a level map",
                                keypoint_lines::kMissingDepthOrMap);
    if (candidates.empty())
        return;
    if (patchSize == 0 || isEmpty(intensity) || (point && isEmpty(*depth)) ||
        (needsMap && (map->size().x <= 0 || map->size().y <= 0)))
        GS_RAISE_INTERNAL_ERROR("createKeypoints: empty patch size, intensity, depth or map",
                                keypoint_lines::kEmptyInput);

    *count = 0;
    const int h = patchSize / 2;
    ImageRef extent = intensity.size();
    if (depth != nullptr)
        extent = ImageRef(std::min(extent.x, depth->size().x), std::min(extent.y, depth->size().y));
    const int n = patchSize * patchSize;
    for (const ImageRef& c : candidates) {
        if (c.x < h || c.x >= extent.x - h || c.y < h || c.y >= extent.y - h)
            continue;
        const ImageRef corner(c.x - h, c.y - h);
        std::int64_t sum = 0, squares = 0;
        bool invalid = false;
        for (int i = 0; i < patchSize && !invalid; ++i) {
            const unsigned short* row = rowOf(intensity, corner.y + i) + corner.x;
            for (int j = 0; j < patchSize; ++j) {
                if (row[j] == invalidValue) {
                    invalid = true;
                    break;
                }
                sum += row[j];
                squares += static_cast<std::int64_t>(row[j]) * row[j];
            }
        }
        if (invalid)
            continue;
        const float mean = static_cast<float>(sum) / static_cast<float>(n);
        const float variance = static_cast<float>(squares) / static_cast<float>(n) - mean * mean;

        float meanDepth = 1.0f;
        if (point) {
            std::int64_t depthSum = 0;
            int low = 0;
            for (int i = 0; i < patchSize; ++i) {
                const unsigned short* row = rowOf(*depth, corner.y + i) + corner.x;
                for (int j = 0; j < patchSize; ++j) {
                    if (row[j] < kNearestPatchDepth)
                        ++low;
                    else
                        depthSum += row[j];
                }
            }
            meanDepth = low < n ? static_cast<float>(depthSum) / static_cast<float>(n - low) : -1.0f;
            if (meanDepth <= 0.0f || static_cast<float>(low) / static_cast<float>(n) > kMaxNearShare)
                continue;
        }
        Keypt record;
        if (point) {
            const TooN::Vector<2, float>& ray = (*map)[c];
            record = Keypt(ray[0] * meanDepth, ray[1] * meanDepth, meanDepth);
        } else if (kind == keypoint_kind::kRay) {
            const TooN::Vector<2, float>& ray = (*map)[c];
            record = Keypt(ray[0], ray[1], 1.0f);
        } else {
            record = Keypt(static_cast<float>(c.x), static_cast<float>(c.y), 1.0f);
        }
        record.variance = variance;
        record.referencePixel = c;
        record.level = level;
        record.kind = kind;
        record.predictedX = static_cast<float>(c.x);
        record.predictedY = static_cast<float>(c.y);
        out[(*count)++] = record;
    }
}

} // namespace CVD
