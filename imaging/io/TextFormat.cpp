#include "imaging/io/TextFormat.h"

#include <iomanip>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <vector>

#include "imaging/io/ImageIOExceptions.h"

namespace CVD::TEXT {

namespace {

// Room kept at the start so that typical images do not regrow the row list.
constexpr std::size_t kReservedRows = 8192;

} // namespace

struct Reader::Impl {
    std::istream& in;
    int nextRow = 0;
    int columns = -1;
    int rowCount = 0;
    std::vector<std::vector<double>> rows;

    explicit Impl(std::istream& stream) : in(stream) { rows.reserve(kReservedRows); }
};

Reader::Reader(std::istream& in) : mImpl(std::make_unique<Impl>(in))
{
    Impl& d = *mImpl;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        values.imbue(std::locale::classic());
        std::vector<double> row;
        double value = 0;
        while (values >> value)
            row.push_back(value);
        if (row.empty())
            break;
        if (d.columns < 0)
            d.columns = static_cast<int>(row.size());
        else if (static_cast<int>(row.size()) != d.columns)
            throw Exceptions::Image_IO::MalformedImage("All rows must have the same number of columns: bad row is " +
                                                       std::to_string(d.rowCount));
        d.rows.push_back(std::move(row));
        ++d.rowCount;
    }
}

Reader::~Reader() = default;

ImageRef Reader::size() const { return ImageRef(mImpl->columns, mImpl->rowCount); }

void Reader::readPixelRow(double* row)
{
    Impl& d = *mImpl;
    if (d.nextRow >= d.rowCount)
        throw Exceptions::Image_IO::InternalLibraryError("CVD", "Read past end of image.");
    const std::vector<double>& values = d.rows[static_cast<std::size_t>(d.nextRow++)];
    for (std::size_t i = 0; i < values.size(); ++i)
        row[i] = values[i];
}

struct Writer::Impl {
    std::ostream& out;
    int width;
    int height;
    std::string pixelType;
    int rowsWritten = 0;

    Impl(std::ostream& stream, ImageRef size, std::string type)
        : out(stream), width(size.x), height(size.y), pixelType(std::move(type))
    {
    }
};

Writer::Writer(std::ostream& out, ImageRef size, const std::string& pixelType, const ParameterMap&)
{
    if (pixelType != "double" && pixelType != "float")
        throw Exceptions::Image_IO::UnsupportedImageSubType("TEXT", pixelType);
    mImpl = std::make_unique<Impl>(out, size, pixelType);
    // The file is read back with a decimal point, whatever the global locale.
    out.imbue(std::locale::classic());
}

Writer::~Writer() = default;

void Writer::writeRawPixelLine(const double* row)
{
    Impl& d = *mImpl;
    if (d.pixelType != "double")
        throw Exceptions::Image_IO::WriteTypeMismatch(d.pixelType, "double");
    if (d.rowsWritten >= d.height)
        throw Exceptions::Image_IO::InternalLibraryError("CVD", "Write past end of image.");
    std::ostream& out = d.out;
    out << std::scientific << std::setprecision(16);
    for (int x = 0; x < d.width; ++x) {
        if (x == 0)
            out << std::setw(24) << row[x];
        else
            out << " " << row[x];
    }
    out << std::endl;
    ++d.rowsWritten;
}

} // namespace CVD::TEXT
