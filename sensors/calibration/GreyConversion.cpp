#include "sensors/calibration/GreyConversion.h"

namespace {

constexpr double kRedWeight = 0.2989959716796875;   // 19595 / 65536
constexpr double kGreenWeight = 0.587005615234375;  // 38470 / 65536
constexpr double kBlueWeight = 0.1139984130859375;  // 7471 / 65536

template <typename Pixel>
void convertRow(const Pixel* source, unsigned char* destination, std::size_t count, double scale)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Pixel& p = source[i];
        const double grey = (p.red * kRedWeight + p.green * kGreenWeight + p.blue * kBlueWeight) * scale;
        // Truncation towards zero first, then the clamp: -0.78 and -10.5 both
        // end as 0; the weights sum to 1, so the top is 255 exactly.
        const int truncated = static_cast<int>(grey);
        destination[i] = static_cast<unsigned char>(truncated < 0 ? 0 : (truncated > 255 ? 255 : truncated));
    }
}

constexpr double kSignedScale = 255.0 / 32767.0;
constexpr double kUnsignedScale = 255.0 / 65535.0;

} // namespace

void convertRowToGrey(const CVD::Rgb<short>* source, unsigned char* destination, std::size_t count)
{
    convertRow(source, destination, count, kSignedScale);
}

void convertRowToGrey(const CVD::Rgb<unsigned short>* source, unsigned char* destination, std::size_t count)
{
    convertRow(source, destination, count, kUnsignedScale);
}

void convertRowToGrey(const CVD::Rgba<short>* source, unsigned char* destination, std::size_t count)
{
    convertRow(source, destination, count, kSignedScale);
}

void convertRowToGrey(const CVD::Rgba<unsigned short>* source, unsigned char* destination, std::size_t count)
{
    convertRow(source, destination, count, kUnsignedScale);
}
