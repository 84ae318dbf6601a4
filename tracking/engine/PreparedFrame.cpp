/*
 * Tells readers of a prepared frame which depth limit applies and whether its grey images exist,
 * and builds a key frame's camera-size depth under the same limits as the pyramids.
 */
#include "tracking/engine/PreparedFrame.h"

#include "capture/FrameRecords.h"
#include "imaging/Histograms.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/SensorProperties.h"

namespace engine {

int preparedMaxDepth(const SensorProperties& sensor)
{
    return sensor.maxFusedDepthMm();
}

bool holdsPreparedGrey(const PyramidResources& pyramids)
{
    const CVD::ImageRef size = pyramids.greyLevels[std::size_t(ProcessedRGBDImage::kLevelEveryPreparedFrameHolds)].size();
    return size.x > 0 && size.y > 0;
}

CVD::Image<unsigned short> preparedDepthOfRecord(const ProcessedRGBDImage& frame, const SensorProperties& sensor)
{
    const CVD::Image<unsigned short>& depth = frame.bestDepth();
    CVD::Image<unsigned short> limited(depth.size());
    CVD::SubImage<unsigned short> out = limited;
    // The same test as the pyramids' depth range: a limit outside the
    // sensor ranges leaves the depth as it is.
    const int maximum = preparedMaxDepth(sensor);
    // A sensor limit of 4000 passes the first test, so 4000 and 0 go to the clamp. A limit of
    // 60000 fails it, and as the minimum is 0 too, the clamp gets 0 and 0.
    const bool limits = (maximum >= 1 && maximum <= 50000) || (kPreparedMinDepth >= 1 && kPreparedMinDepth <= 5000);
    CVD::clampDepthRangeCopy(depth, limits ? maximum : 0, limits ? kPreparedMinDepth : 0, out, 1, nullptr);
    return limited;
}

} // namespace engine
