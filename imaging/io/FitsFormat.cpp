#include "imaging/io/FitsFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <vector>

#include "core/NumberText.h"
#include "imaging/io/ByteOrder.h"
#include "imaging/io/ImageIOExceptions.h"
#include "imaging/io/RowTypeChecks.h"
#include "imaging/io/ImageLimits.h"

namespace CVD::FITS {

namespace {

constexpr std::size_t kCardBytes = 80;
constexpr std::size_t kCardsPerBlock = 36;
constexpr std::size_t kBlockBytes = kCardBytes * kCardsPerBlock;

using Exceptions::Image_IO::MalformedImage;
using Exceptions::Image_IO::UnsupportedImageSubType;

const char* const kSimpleCard = "SIMPLE  =                    T";

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\n' || c == '\r'; }

// The layout a pixel type name implies: channel count by its prefix, sample
// type by the rest.
struct SampleLayout {
    int channels = 1;
    std::string sampleName;
};

SampleLayout layoutOf(const std::string& pixelType)
{
    auto inner = [&](std::size_t prefix) { return pixelType.substr(prefix, pixelType.size() - prefix - 1); };
    if (pixelType.rfind("CVD::Rgba<", 0) == 0 && pixelType.back() == '>')
        return {4, inner(10)};
    if (pixelType.rfind("CVD::Rgb<", 0) == 0 && pixelType.back() == '>')
        return {3, inner(9)};
    return {1, pixelType};
}

// BITPIX for a sample type name; 0 when the name is not one.
int bitpixOf(const std::string& sampleName)
{
    if (sampleName == "unsigned char")
        return 8;
    if (sampleName == "short" || sampleName == "unsigned short")
        return 16;
    if (sampleName == "int")
        return 32;
    if (sampleName == "float")
        return -32;
    if (sampleName == "double")
        return -64;
    return 0;
}

std::string card(const std::string& key, const std::string& value)
{
    std::ostringstream text;
    text << std::left << std::setw(8) << key << "= " << std::right << std::setw(20) << value;
    std::string result = text.str();
    result.resize(kCardBytes, ' ');
    return result;
}

template <typename P>
struct ComponentType {
    using type = P;
    static constexpr int channels = 1;
};
template <typename C>
struct ComponentType<Rgb<C>> {
    using type = C;
    static constexpr int channels = 3;
};
template <typename C>
struct ComponentType<Rgba<C>> {
    using type = C;
    static constexpr int channels = 4;
};

} // namespace

// ----------------------------------------------------------------- reader

struct Reader::Impl {
    std::istream& in;
    int nextRow = 0;
    int width = 0;
    int height = 0;
    int channels = 1;
    int bytesPerSample = 1;
    std::string pixelType;
    char block[kBlockBytes] = {};
    std::size_t cardIndex = 0;
    std::vector<unsigned char> pixels;
    std::size_t bytesPerPixel = 1;

    explicit Impl(std::istream& stream) : in(stream) {}

    void readBlock()
    {
        in.read(block, kBlockBytes);
        if (static_cast<std::size_t>(in.gcount()) != kBlockBytes)
            throw MalformedImage("EOF in header.");
        cardIndex = 0;
    }

    // The next card, reading the next block when this one is used up.
    std::string nextCard()
    {
        if (cardIndex == kCardsPerBlock)
            readBlock();
        return std::string(block + kCardBytes * cardIndex++, kCardBytes);
    }
};

namespace {

std::string keyOf(const std::string& card)
{
    std::string key = card.substr(0, 8);
    while (!key.empty() && isWhite(key.back()))
        key.pop_back();
    return key;
}

std::string valueOf(const std::string& card)
{
    std::size_t start = 10;
    while (start < 30 && isWhite(card[start]))
        ++start;
    return card.substr(start, 30 - start);
}

void requireSeparator(const std::string& card)
{
    if (card[8] != '=' || card[9] != ' ')
        throw MalformedImage("Missing `= ' separator in card.");
}

// The value of a card that must carry the expected key.
std::string expectedValue(const std::string& card, const std::string& expectedKey)
{
    requireSeparator(card);
    const std::string key = keyOf(card);
    if (key != expectedKey)
        throw MalformedImage("FITS images missing " + expectedKey + "(got" + key + ")");
    return valueOf(card);
}

long long parseInteger(const std::string& value)
{
    if (value.empty())
        throw MalformedImage("Invalid integer: `" + value + "'");
    return std::strtoll(value.c_str(), nullptr, 10);
}

// Negative text is not an unsigned number; it counts as 0 like other text.
unsigned long long parseUnsigned(const std::string& value)
{
    if (value.empty())
        throw MalformedImage("Invalid unsigned integer: `" + value + "'");
    const long long parsed = std::strtoll(value.c_str(), nullptr, 10);
    return parsed < 0 ? 0 : static_cast<unsigned long long>(parsed);
}

double parseDouble(const std::string& value)
{
    if (value.empty())
        throw MalformedImage("Invalid double: `" + value + "'");
    // strtod's lenient reading (0 without a number), in the C locale's format.
    double parsed = 0.0;
    NumberText::readLeading(value, parsed);
    return parsed;
}

} // namespace

Reader::Reader(std::istream& in) : mImpl(std::make_unique<Impl>(in))
{
    readHeader();
    readData();
}

Reader::~Reader() = default;

ImageRef Reader::size() const { return ImageRef(mImpl->width, mImpl->height); }

std::string Reader::pixelType() const { return mImpl->pixelType; }

void Reader::readHeader()
{
    Impl& d = *mImpl;
    d.readBlock();
    if (std::memcmp(d.block, kSimpleCard, std::strlen(kSimpleCard)) != 0)
        throw MalformedImage("FITS images must start with \"SIMPLE  =                    T\"");
    d.cardIndex = 1;
    auto expectCard = [&d](const std::string& key) { return expectedValue(d.nextCard(), key); };

    const std::string bitpixText = expectCard("BITPIX");
    const long long bitpix = parseInteger(bitpixText);
    std::string sampleName;
    switch (bitpix) {
    case 8:
        sampleName = "unsigned char";
        break;
    case 16:
        sampleName = "short";
        break;
    case 32:
        sampleName = "int";
        break;
    case -32:
        sampleName = "float";
        break;
    case -64:
        sampleName = "double";
        break;
    default:
        throw MalformedImage("FITS images has unrecognised BITPIX (" + bitpixText + ")");
    }
    d.bytesPerSample = static_cast<int>((bitpix < 0 ? -bitpix : bitpix) / 8);

    const std::string axesText = expectCard("NAXIS");
    const unsigned long long axes = parseUnsigned(axesText);
    if (axes < 1 || axes > 3)
        throw UnsupportedImageSubType("FITS", axesText + " axes given (1, 2 or 3 supported).");
    const unsigned long long width = parseUnsigned(expectCard("NAXIS1"));
    unsigned long long height = 1;
    unsigned long long planes = 1;
    std::string planesText = "1";
    if (axes >= 2)
        height = parseUnsigned(expectCard("NAXIS2"));
    if (axes == 3) {
        planesText = expectCard("NAXIS3");
        planes = parseUnsigned(planesText);
    }

    double bzero = 0;
    std::string bzeroText;
    for (;;) {
        const std::string card = d.nextCard();
        const std::string key = keyOf(card);
        if (key == "END")
            break;
        if (key == "BZERO") {
            requireSeparator(card);
            bzeroText = valueOf(card);
            bzero = parseDouble(bzeroText);
        }
    }

    if (bzero != 0) {
        if (bzero == 32768 && bitpix == 16)
            sampleName = "unsigned short";
        else
            throw UnsupportedImageSubType("FITS", "BZERO is " + bzeroText +
                                                      ". Only 0 or 32768 (for int16 images) supported");
    }

    switch (planes) {
    case 1:
        d.pixelType = sampleName;
        break;
    case 2:
        d.pixelType = "CVD::GreyAlpha<" + sampleName + ">";
        break;
    case 3:
        d.pixelType = "CVD::Rgb<" + sampleName + ">";
        break;
    case 4:
        d.pixelType = "CVD::Rgba<" + sampleName + ">";
        break;
    default:
        throw UnsupportedImageSubType("FITS", "3rd axis (colour planes) has" + planesText +
                                                  " elements(1, 2, 3 or 4 supported).");
    }

    if (width > static_cast<unsigned long long>(io_detail::kMaxImageSide) ||
        height > static_cast<unsigned long long>(io_detail::kMaxImageSide) ||
        !io_detail::isAcceptableImageSize(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)))
        throw MalformedImage("Bad size in FITS header: " + std::to_string(width) + " x " + std::to_string(height));
    d.width = static_cast<int>(width);
    d.height = static_cast<int>(height);
    d.channels = static_cast<int>(planes);
    d.bytesPerPixel = static_cast<std::size_t>(d.channels) * d.bytesPerSample;
}

void Reader::readData()
{
    Impl& d = *mImpl;
    const std::size_t width = static_cast<std::size_t>(d.width);
    const std::size_t height = static_cast<std::size_t>(d.height);
    const std::size_t planeSamples = width * height;
    const std::size_t sampleBytes = static_cast<std::size_t>(d.bytesPerSample);

    std::vector<unsigned char> stored;
    if (!io_detail::readExactly(d.in, stored, planeSamples * d.channels * sampleBytes))
        throw MalformedImage("EOF in image.");
    if constexpr (io_detail::kHostIsLittleEndian)
        io_detail::reverseSampleBytes(stored.data(), stored.size(), sampleBytes);

    // Planes of bottom-up rows into interleaved, top-first pixels.
    d.pixels.assign(stored.size(), 0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(d.channels); ++k) {
        for (std::size_t r = 0; r < height; ++r) {
            const unsigned char* from = stored.data() + ((k * height + r) * width) * sampleBytes;
            unsigned char* to = d.pixels.data() + ((height - 1 - r) * width) * d.bytesPerPixel + k * sampleBytes;
            for (std::size_t x = 0; x < width; ++x)
                std::memcpy(to + x * d.bytesPerPixel, from + x * sampleBytes, sampleBytes);
        }
    }
}

template <typename P>
void Reader::readPixelRow(P* row)
{
    Impl& d = *mImpl;
    io_detail::requireRowTypeForReading<P>(d.pixelType);
    if (d.nextRow >= d.height)
        throw Exceptions::Image_IO::InternalLibraryError("CVD", "Read past end of image.");
    const std::size_t rowBytes = static_cast<std::size_t>(d.width) * d.bytesPerPixel;
    std::memcpy(static_cast<void*>(row), d.pixels.data() + rowBytes * static_cast<std::size_t>(d.nextRow), rowBytes);
    ++d.nextRow;

    using Component = typename ComponentType<P>::type;
    if constexpr (std::is_same_v<Component, unsigned short>) {
        auto* samples = reinterpret_cast<unsigned short*>(row);
        const std::size_t count = static_cast<std::size_t>(d.width) * ComponentType<P>::channels;
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<unsigned short>(samples[i] + 32768u);
    }
}

// ----------------------------------------------------------------- writer

struct Writer::Impl {
    std::ostream& out;
    ImageRef size;
    std::string pixelType;
    int cardsWritten = 0;
    int bytesPerSample = 1;
    int width = 0;
    int height = 0;
    int channels = 1;
    bool needsByteSwap = false;
    int rowsWritten = 0;
    std::vector<unsigned char> rows;

    Impl(std::ostream& stream, ImageRef imageSize, std::string type)
        : out(stream), size(imageSize), pixelType(std::move(type))
    {
    }

    void writeCard(const std::string& text)
    {
        std::string padded = text;
        padded.resize(kCardBytes, ' ');
        out.write(padded.data(), static_cast<std::streamsize>(kCardBytes));
        ++cardsWritten;
    }
};

Writer::Writer(std::ostream& out, ImageRef size, const std::string& pixelType, const ParameterMap&)
    : mImpl(std::make_unique<Impl>(out, size, pixelType))
{
    Impl& d = *mImpl;
    const SampleLayout layout = layoutOf(pixelType);
    const int bitpix = bitpixOf(layout.sampleName);
    if (bitpix == 0)
        throw UnsupportedImageSubType("FITS", pixelType);
    const bool isUnsigned16 = layout.sampleName == "unsigned short";

    d.bytesPerSample = (bitpix < 0 ? -bitpix : bitpix) / 8;
    d.width = size.x;
    d.height = size.y;
    d.channels = layout.channels;
    // Unsigned 16-bit rows are put into file order as they arrive.
    d.needsByteSwap = io_detail::kHostIsLittleEndian && d.bytesPerSample > 1 && !isUnsigned16;

    d.writeCard(kSimpleCard);
    d.writeCard(card("BITPIX", std::to_string(bitpix)));
    d.writeCard(card("NAXIS", layout.channels == 1 ? "2" : "3"));
    d.writeCard(card("NAXIS1", std::to_string(size.x)));
    d.writeCard(card("NAXIS2", std::to_string(size.y)));
    if (layout.channels > 1)
        d.writeCard(card("NAXIS3", std::to_string(layout.channels)));
    if (isUnsigned16)
        d.writeCard(card("BZERO", "32768"));
    d.writeCard("END");
    while (d.cardsWritten % static_cast<int>(kCardsPerBlock) != 0)
        d.writeCard("");
}

Writer::~Writer()
{
    try {
        writeData();
    } catch (...) {
        // A destructor must not throw; the stream's state tells the caller.
    }
}

template <typename P>
void Writer::writeRawPixelLine(const P* row)
{
    Impl& d = *mImpl;
    io_detail::requireRowTypeForWriting<P>(d.pixelType);
    if (d.rowsWritten >= d.height)
        throw Exceptions::Image_IO::InternalLibraryError("CVD", "Write past end of image.");

    using Component = typename ComponentType<P>::type;
    const std::size_t samples = static_cast<std::size_t>(d.width) * ComponentType<P>::channels;
    const auto* in = reinterpret_cast<const Component*>(row);
    const std::size_t start = d.rows.size();
    d.rows.resize(start + samples * sizeof(Component));
    unsigned char* to = d.rows.data() + start;
    if constexpr (std::is_same_v<Component, unsigned short>) {
        for (std::size_t i = 0; i < samples; ++i) {
            const auto stored = static_cast<std::uint16_t>(in[i] - 32768u);
            to[2 * i] = static_cast<unsigned char>(stored >> 8);
            to[2 * i + 1] = static_cast<unsigned char>(stored & 0xFF);
        }
    } else {
        std::memcpy(to, in, samples * sizeof(Component));
    }
    ++d.rowsWritten;
}

void Writer::writeData()
{
    Impl& d = *mImpl;
    const std::size_t sampleBytes = static_cast<std::size_t>(d.bytesPerSample);
    const std::size_t pixelBytes = sampleBytes * d.channels;
    const std::size_t width = static_cast<std::size_t>(d.width);
    const std::size_t height = static_cast<std::size_t>(d.height);
    if (d.needsByteSwap)
        io_detail::reverseSampleBytes(d.rows.data(), d.rows.size(), sampleBytes);

    std::vector<unsigned char> planes(width * height * pixelBytes, 0);
    const std::size_t rowsReceived = static_cast<std::size_t>(d.rowsWritten);
    for (std::size_t y = 0; y < rowsReceived; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned char* pixel = d.rows.data() + (y * width + x) * pixelBytes;
            for (std::size_t k = 0; k < static_cast<std::size_t>(d.channels); ++k) {
                unsigned char* to = planes.data() + ((k * height + (height - 1 - y)) * width + x) * sampleBytes;
                std::memcpy(to, pixel + k * sampleBytes, sampleBytes);
            }
        }
    }
    d.out.write(reinterpret_cast<const char*>(planes.data()), static_cast<std::streamsize>(planes.size()));
}

#define ORBEX_FITS_ROW_TYPE(P)                             \
    template void Reader::readPixelRow<P>(P*);             \
    template void Writer::writeRawPixelLine<P>(const P*);
#define ORBEX_FITS_ROW_TYPES(C) ORBEX_FITS_ROW_TYPE(C) ORBEX_FITS_ROW_TYPE(Rgb<C>) ORBEX_FITS_ROW_TYPE(Rgba<C>)

ORBEX_FITS_ROW_TYPES(unsigned char)
ORBEX_FITS_ROW_TYPES(short)
ORBEX_FITS_ROW_TYPES(unsigned short)
ORBEX_FITS_ROW_TYPES(int)
ORBEX_FITS_ROW_TYPES(float)
ORBEX_FITS_ROW_TYPES(double)

#undef ORBEX_FITS_ROW_TYPES
#undef ORBEX_FITS_ROW_TYPE

} // namespace CVD::FITS
