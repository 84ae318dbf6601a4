#pragma once

// Hostile pictures for the readers' tests: a real JPEG stream whose header
// lies about its size.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/io/JpegBlob.h"

namespace testsupport {

// A real JPEG stream of a small picture whose frame header then claims
// `width` x `height`, grown to `bytes` (when larger) by comment segments: a
// lying header backed by as many bytes as a test wants.
inline std::vector<std::uint8_t> jpegClaiming(int width, int height, std::size_t bytes)
{
    CVD::Image<CVD::Rgb<unsigned char>> picture(CVD::ImageRef(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(static_cast<unsigned char>(x * 7 + 1),
                                                                   static_cast<unsigned char>(y * 13),
                                                                   static_cast<unsigned char>((x ^ y) + 3));
    JPEGBlob blob;
    blob.compress(picture);
    std::vector<std::uint8_t> jpeg(blob.data(), blob.data() + blob.size());
    // Segment by segment to the frame header (baseline: 0xFFC0), whose
    // height and width follow its length and sample precision.
    for (std::size_t at = 2; at + 9 < jpeg.size(); at += 2 + ((std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]))
        if (jpeg[at + 1] == 0xC0) {
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    while (jpeg.size() < bytes) {
        // The length field counts itself but not the marker.
        const std::size_t length = std::clamp<std::size_t>(bytes - jpeg.size(), 4, 0xFFFF + 2) - 2;
        std::vector<std::uint8_t> comment = {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                                             static_cast<std::uint8_t>(length)};
        comment.resize(length + 2, 'c');
        jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
    }
    return jpeg;
}

} // namespace testsupport
