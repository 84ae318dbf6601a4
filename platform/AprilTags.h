#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Stand-in for the AprilTags library that the program imports: a tag family
// given as a table of codes, a detector created from it, and the detections it
// finds in an 8-bit grey image. Detection itself is done by libapriltag.
namespace AprilTags {

// A tag family: the code length in bits, its minimum Hamming distance and the
// codes in id order. Bit (bits - 1) of a code is the top-left data cell of the
// upright tag; the following bits run along its rows, left to right, row after
// row, top to bottom. A set bit is a white cell.
struct TagCodes {
    TagCodes(int bits, int minHammingDistance, std::vector<std::uint64_t> codes);

    int bits;
    int minHammingDistance;
    std::vector<std::uint64_t> codes;
};

// The published 36h11 family: 587 codes of 36 bits, minimum distance 11.
TagCodes tagCodes36h11();

struct TagDetection {
    // Set for a detection whose code was recognised within the correctable
    // number of bit errors.
    bool good = false;
    // Index of the recognised code in the detector's TagCodes.
    int id = -1;
    // Number of bits that differed from the recognised code.
    int hammingDistance = 0;
    // The outer corners of the black border, in pixels of the image given
    // (pixel centres at integer positions). Seen upright, p[0] is the
    // bottom-left corner, then bottom-right, top-right and top-left.
    std::pair<float, float> p[4];
    // Where the tag's centre lies in the image.
    std::pair<float, float> cxy;
};

// An 8-bit grey image that the detector reads: `stride` bytes from the start
// of one row to the next. The pixels stay the caller's.
struct GreyImageView {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class TagDetector {
public:
    // Throws std::invalid_argument for a family the detector cannot read:
    // code lengths other than 36 bits, no codes, or codes wider than the
    // code length.
    explicit TagDetector(const TagCodes& codes);
    ~TagDetector();
    TagDetector(const TagDetector&) = delete;
    TagDetector& operator=(const TagDetector&) = delete;

    // Finds the family's tags in the image. An image too small for a tag (less
    // than 8 pixels either way) has none; a negative size, a stride narrower
    // than a row or missing pixels throw
    // std::invalid_argument. One detector serves one thread at a time.
    std::vector<TagDetection> extractTags(const GreyImageView& image);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The calling thread's detector of tagCodes36h11(), made on the thread's
// first call. Building a family's decoding table takes several times as long
// as searching a frame, so callers that look for tags frame after frame
// share this one instead of making their own.
TagDetector& detector36h11OfThisThread();

} // namespace AprilTags
