/*
 * Draws a 36-bit square tag into colour images cell by cell, and copies a recorded sequence with
 * that tag drawn into its colour frames. The copy loads and draws a frame when the writer asks for
 * it, so the source folder must stay readable until the write ends.
 */
#include "testsupport/synthetic/SyntheticTags.h"

#include "drivers/playback/RgbdSequenceFolder.h"
#include "testsupport/synthetic/SyntheticSequence.h"

namespace synthetic {

namespace {

void fillCell(CVD::BasicImage<CVD::Rgb<unsigned char>>& image, CVD::ImageRef from, int cell, unsigned char value)
{
    // Pixels outside the image are skipped, so a tag may hang over the edge.
    for (int y = from.y; y < from.y + cell; ++y)
        for (int x = from.x; x < from.x + cell; ++x)
            if (x >= 0 && y >= 0 && x < image.size().x && y < image.size().y)
                image[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(value, value, value);
}

} // namespace

TooN::Vector<2, float> drawTag36(CVD::BasicImage<CVD::Rgb<unsigned char>>& image, std::uint64_t code,
                                 CVD::ImageRef topLeft, int cell)
{
    // Rows and columns -1 and 8 are the white margin, 0 and 7 the black border.
    for (int row = -1; row <= 8; ++row)
        for (int column = -1; column <= 8; ++column) {
            const bool margin = row < 0 || row > 7 || column < 0 || column > 7;
            const bool data = row > 0 && row < 7 && column > 0 && column < 7;
            // Row 1, column 1 reads bit 35, row 2, column 3 reads 35 - 8 = 27, and row 6, column 6
            // reads bit 0. Testing data first keeps the shift within 0 to 35.
            const bool white = margin || (data && ((code >> (35 - ((row - 1) * 6 + column - 1))) & 1u) != 0);
            fillCell(image, CVD::ImageRef(topLeft.x + column * cell, topLeft.y + row * cell), cell, white ? 255 : 0);
        }
    // The border is 8 cells wide: corner 10 with cell 5 covers pixels 10 to 49, whose centre is 10
    // + 20 - 0.5 = 29.5.
    return TooN::makeVector(topLeft.x + 4.0f * cell - 0.5f, topLeft.y + 4.0f * cell - 0.5f);
}

TooN::Vector<2, float> copySequenceWithTag36(const std::filesystem::path& from, const std::filesystem::path& to, std::uint64_t code,
                           CVD::ImageRef topLeft, int cell)
{
    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(from);
    // Drawn on only to get the centre; its pixels are not used.
    CVD::Image<CVD::Rgb<unsigned char>> probe(sequence.colour.size);
    const TooN::Vector<2, float> centre = drawTag36(probe, code, topLeft, cell);
    playback::SequenceWriteOptions copyOptions;
    copyOptions.compression = kTestSequenceCompression;
    playback::writeRgbdSequence(
        to, sequence,
        [&](std::size_t i) {
            CVD::Image<CVD::Rgb<unsigned char>> colour = sequence.loadColour(i);
            drawTag36(colour, code, topLeft, cell);
            return colour;
        },
        [&](std::size_t i) { return sequence.loadDepth(i); }, copyOptions);
    return centre;
}

} // namespace synthetic
