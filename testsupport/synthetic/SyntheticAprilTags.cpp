#include "testsupport/synthetic/SyntheticAprilTags.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/AprilTags.h"

namespace synthetic {

namespace {

// A spot on the studio's far wall: the print's centre at (y, z) metres.
struct WallSpot {
    int id;
    double y;
    double z;
};

std::vector<PrintedTag> farWallTags(const std::vector<WallSpot>& spots)
{
    using TooN::makeVector;
    // The far wall (x = 1.6 m) faces -x; seen from the room, +y runs to the
    // left, so the print's right is -y.
    const AprilTags::TagCodes family = AprilTags::tagCodes36h11();
    std::vector<PrintedTag> tags;
    for (const WallSpot& spot : spots) {
        PrintedTag tag;
        tag.id = spot.id;
        tag.code = family.codes.at(static_cast<std::size_t>(spot.id));
        tag.centre = makeVector(1.6, spot.y, spot.z);
        tag.right = makeVector(0.0, -1.0, 0.0);
        tag.up = makeVector(0.0, 0.0, 1.0);
        tag.size = kPrintedTagSize;
        tags.push_back(tag);
    }
    return tags;
}

} // namespace

std::vector<PrintedTag> studioAprilTags()
{
    // The spots stay clear of the picture (y -1.1..-0.5), the shelf
    // (y -0.1..0.8, z 0.95..1.5) and the lamp.
    return farWallTags({{3, -0.3, 1.2}, {7, -0.3, 1.6}, {12, -1.3, 1.05}, {21, 1.25, 1.3}});
}

std::vector<PrintedTag> studioScaleBarTags()
{
    // Beside the control tags' spots, clear of the same furniture; the
    // second pair's upper end sits just above the shelf, where the camera,
    // below the shelf's top, still sees it.
    const double drop = std::sqrt(1.2 * 1.2 - 1.0 * 1.0);
    const double rise = std::sqrt(1.2 * 1.2 - 1.15 * 1.15);
    return farWallTags({{551, -0.3, 1.6}, {537, -1.3, 1.6 - drop}, {531, 1.25, 1.3}, {532, 0.1, 1.3 + rise}});
}

namespace {

std::string millimetreText(double metres)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, metres * 1000.0);
    if (error != std::errc())
        throw std::runtime_error("cannot write a tag position");
    return std::string(buffer, end);
}

} // namespace

void writePrintedTagTargets(const std::filesystem::path& file, const std::vector<PrintedTag>& tags)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const PrintedTag& tag : tags)
        out << tag.id << ',' << millimetreText(tag.centre[0]) << ',' << millimetreText(tag.centre[1]) << ','
            << millimetreText(tag.centre[2]) << '\n';
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace synthetic
