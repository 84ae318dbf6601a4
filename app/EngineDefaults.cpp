#include "app/EngineDefaults.h"

const std::vector<std::pair<std::int32_t, std::int32_t>> scaleBarDefaultTargetPairs = {
    {537, 551}, {531, 532}, {581, 582}};

const std::vector<float> scaleBarDefaultAcceptedLengths = {1200, 2200, 3200, 4200, 5200, 6200};

const std::vector<brunson::ScaleBarColor> scaleBarDefaultColours = {
    {0.7f, 0.0f, 0.1f, 0.55f, 0},
    {0.0f, 0.75f, 0.0f, 0.55f, 0},
    {0.1f, 0.1f, 0.8f, 0.55f, 0},
};

const AprilTags::TagCodes aprilTagCodes36h11 = AprilTags::tagCodes36h11();

