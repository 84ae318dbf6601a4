#include "platform/AprilTags.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace AprilTags {

namespace {

constexpr int kCodeBits = 36;
constexpr int kCodeSide = 6;
// A tag is 8 cells wide (the code and its black border). A smaller image
// holds no tag, and libapriltag crashes on images lower than 3 rows.
constexpr int kSmallestTagPixels = kCodeSide + 2;

// libapriltag numbers the data cells of a 36-bit tag in its own order (rings
// of cells, so that a quarter turn of the tag is a shift of the code). Our
// codes read the cells row by row from the top-left corner. cellOfLibraryBit
// gives, for each library bit (most significant first), the row-major cell
// index that bit describes.
using CellOrder = std::array<int, kCodeBits>;

struct LibraryFamilyDeleter {
    void operator()(apriltag_family_t* family) const { tag36h11_destroy(family); }
};
using LibraryFamily = std::unique_ptr<apriltag_family_t, LibraryFamilyDeleter>;

LibraryFamily createLibraryFamily()
{
    LibraryFamily family(tag36h11_create());
    if (!family || family->nbits != kCodeBits)
        throw std::logic_error("libapriltag does not provide the 36-bit tag family");
    return family;
}

CellOrder cellOrderOf(const apriltag_family_t& family)
{
    // The data cells sit inside the black border, centred in it.
    const int firstDataCell = (family.width_at_border - kCodeSide) / 2;
    CellOrder order{};
    std::array<bool, kCodeBits> seen{};
    for (int bit = 0; bit < kCodeBits; ++bit) {
        const int column = static_cast<int>(family.bit_x[bit]) - firstDataCell;
        const int row = static_cast<int>(family.bit_y[bit]) - firstDataCell;
        if (column < 0 || column >= kCodeSide || row < 0 || row >= kCodeSide)
            throw std::logic_error("libapriltag's 36-bit cell layout is not a 6 x 6 grid");
        const int cell = row * kCodeSide + column;
        if (seen[cell])
            throw std::logic_error("libapriltag's 36-bit cell layout repeats a cell");
        seen[cell] = true;
        order[bit] = cell;
    }
    return order;
}

bool bitAt(std::uint64_t code, int indexFromMostSignificant)
{
    return (code >> (kCodeBits - 1 - indexFromMostSignificant)) & 1u;
}

std::uint64_t libraryToRowMajor(std::uint64_t libraryCode, const CellOrder& order)
{
    std::uint64_t code = 0;
    for (int bit = 0; bit < kCodeBits; ++bit)
        if (bitAt(libraryCode, bit))
            code |= std::uint64_t{1} << (kCodeBits - 1 - order[bit]);
    return code;
}

std::uint64_t rowMajorToLibrary(std::uint64_t code, const CellOrder& order)
{
    std::uint64_t libraryCode = 0;
    for (int bit = 0; bit < kCodeBits; ++bit)
        if (bitAt(code, order[bit]))
            libraryCode |= std::uint64_t{1} << (kCodeBits - 1 - bit);
    return libraryCode;
}

void checkFamily(const TagCodes& codes)
{
    if (codes.bits != kCodeBits)
        throw std::invalid_argument("AprilTags::TagDetector reads 36-bit tag families only, not " +
                                    std::to_string(codes.bits) + "-bit ones");
    if (codes.codes.empty())
        throw std::invalid_argument("AprilTags::TagDetector needs at least one tag code");
    const std::uint64_t widest = (std::uint64_t{1} << kCodeBits) - 1;
    if (std::any_of(codes.codes.begin(), codes.codes.end(), [&](std::uint64_t c) { return c > widest; }))
        throw std::invalid_argument("AprilTags::TagDetector: a tag code is wider than 36 bits");
}

void checkImage(const GreyImageView& image)
{
    if (image.width < 0 || image.height < 0)
        throw std::invalid_argument("AprilTags::TagDetector::extractTags: negative image size");
    if (image.width == 0 || image.height == 0)
        return;
    if (image.pixels == nullptr)
        throw std::invalid_argument("AprilTags::TagDetector::extractTags: image without pixels");
    if (image.stride < image.width)
        throw std::invalid_argument("AprilTags::TagDetector::extractTags: stride narrower than a row");
}

// libapriltag puts pixel centres at half-integer positions; ours are at
// integer positions.
std::pair<float, float> toPixelCentres(const double point[2])
{
    return {static_cast<float>(point[0] - 0.5), static_cast<float>(point[1] - 0.5)};
}

} // namespace

TagCodes::TagCodes(int bits_, int minHammingDistance_, std::vector<std::uint64_t> codes_)
    : bits(bits_), minHammingDistance(minHammingDistance_), codes(std::move(codes_))
{
}

TagCodes tagCodes36h11()
{
    const LibraryFamily library = createLibraryFamily();
    const CellOrder order = cellOrderOf(*library);
    std::vector<std::uint64_t> codes(library->ncodes);
    for (std::uint32_t i = 0; i < library->ncodes; ++i)
        codes[i] = libraryToRowMajor(library->codes[i], order);
    return TagCodes(kCodeBits, static_cast<int>(library->h), std::move(codes));
}

struct TagDetector::Impl {
    // The library family lends its cell layout (bit_x, bit_y, border) to
    // `family`, whose codes are ours in the library's bit order.
    LibraryFamily layout;
    std::vector<std::uint64_t> libraryCodes;
    apriltag_family_t family{};
    apriltag_detector_t* detector = nullptr;
    int correctableBits = 0;

    ~Impl()
    {
        // Removing the family frees the decoding table the detector built.
        if (detector != nullptr)
            apriltag_detector_destroy(detector);
    }
};

TagDetector::TagDetector(const TagCodes& codes) : impl_(std::make_unique<Impl>())
{
    checkFamily(codes);
    Impl& impl = *impl_;
    impl.layout = createLibraryFamily();
    const CellOrder order = cellOrderOf(*impl.layout);
    impl.libraryCodes.reserve(codes.codes.size());
    for (std::uint64_t code : codes.codes)
        impl.libraryCodes.push_back(rowMajorToLibrary(code, order));

    impl.family = *impl.layout;
    impl.family.ncodes = static_cast<std::uint32_t>(impl.libraryCodes.size());
    impl.family.codes = impl.libraryCodes.data();
    impl.family.h = static_cast<std::uint32_t>(std::max(codes.minHammingDistance, 0));
    impl.family.impl = nullptr;

    // Correct no more errors than the family's distance keeps unambiguous,
    // and at most 2: libapriltag's decoding table grows steeply beyond that.
    impl.correctableBits = std::clamp((codes.minHammingDistance - 1) / 2, 0, 2);

    impl.detector = apriltag_detector_create();
    if (impl.detector == nullptr)
        throw std::runtime_error("libapriltag could not create a detector");
    impl.detector->nthreads = 1;
    // Detection images are often small (a few hundred pixels wide), so the
    // quads are searched at full resolution.
    impl.detector->quad_decimate = 1.0f;
    impl.detector->quad_sigma = 0.0f;
    impl.detector->refine_edges = true;
    apriltag_detector_add_family_bits(impl.detector, &impl.family, impl.correctableBits);
}

TagDetector::~TagDetector() = default;

TagDetector& detector36h11OfThisThread()
{
    static const TagCodes codes = tagCodes36h11();
    thread_local TagDetector detector(codes);
    return detector;
}

std::vector<TagDetection> TagDetector::extractTags(const GreyImageView& image)
{
    checkImage(image);
    std::vector<TagDetection> result;
    if (image.width < kSmallestTagPixels || image.height < kSmallestTagPixels)
        return result;

    // libapriltag takes a mutable image; a dense copy keeps the caller's
    // pixels out of its reach.
    const auto width = static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> pixels(width * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        std::memcpy(pixels.data() + y * width, image.pixels + static_cast<std::size_t>(y) * image.stride, width);
    image_u8_t copy{image.width, image.height, image.width, pixels.data()};

    zarray_t* detections = apriltag_detector_detect(impl_->detector, &copy);
    if (detections == nullptr)
        return result;

    result.reserve(static_cast<std::size_t>(zarray_size(detections)));
    for (int i = 0; i < zarray_size(detections); ++i) {
        apriltag_detection_t* found = nullptr;
        zarray_get(detections, i, &found);
        TagDetection detection;
        detection.id = found->id;
        detection.hammingDistance = found->hamming;
        detection.good = found->hamming <= impl_->correctableBits;
        for (int corner = 0; corner < 4; ++corner)
            detection.p[corner] = toPixelCentres(found->p[corner]);
        detection.cxy = toPixelCentres(found->c);
        result.push_back(detection);
    }
    apriltag_detections_destroy(detections);
    return result;
}

} // namespace AprilTags
