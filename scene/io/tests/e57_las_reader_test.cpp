// Reads the E57 and LAS exports back with small readers written from the
// two formats' published layouts; they share no code with the writers.
#include <cstring>
#include <filesystem>
#include <ctime>
#include <map>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "core/GSException.h"
#include "scene/io/PointCloudExport.h"
#include "scene/io/tests/ExportTestScene.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/TempDir.h"

using namespace exporttest;

namespace {

// Copies through memcpy because fields may sit at unaligned offsets. The bytes are not swapped, so
// the host must be little-endian like the formats. A read past the end fails the test but returns
// zero, and the caller carries on.
template <typename T>
T le(const std::string& bytes, std::size_t offset)
{
    T value{};
    EXPECT_LE(offset + sizeof(T), bytes.size());
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// CRC-32C bit by bit, polynomial 0x1EDC6F41 reflected.
std::uint32_t crc32cBitwise(const unsigned char* data, std::size_t size)
{
    std::uint32_t crc = ~0u;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Each pass shifts out the lowest bit. 0u - (crc & 1u) is all ones when that bit was set
        // and zero otherwise, so the polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// transcode allocates the buffer and the caller owns it, so the text is copied into the string
// before release frees it.
std::string text(const XMLCh* x)
{
    char* c = xercesc::XMLString::transcode(x);
    std::string s(c);
    xercesc::XMLString::release(&c);
    return s;
}

// Looks at direct children only and returns the first match, or null. The tag name is compared as
// written, so a prefixed element matches only with its prefix.
xercesc::DOMElement* child(xercesc::DOMElement* parent, const std::string& name)
{
    for (auto* n = parent->getFirstElementChild(); n; n = n->getNextElementSibling())
        if (text(n->getTagName()) == name)
            return n;
    return nullptr;
}

// DOM returns an empty string for an attribute that is absent, so a missing one looks the same as
// an empty one here.
std::string attribute(xercesc::DOMElement* e, const char* name)
{
    XMLCh* key = xercesc::XMLString::transcode(name);
    std::string value = text(e->getAttribute(key));
    xercesc::XMLString::release(&key);
    return value;
}

// A missing element fails the test and counts as 0.0, so the remaining values are still read. Text
// that holds no number makes std::stod throw.
double number(xercesc::DOMElement* parent, const std::string& name)
{
    auto* e = child(parent, name);
    EXPECT_NE(e, nullptr) << name;
    return e ? std::stod(text(e->getTextContent())) : 0.0;
}

// One data3D entry. Points stay in the scan's own frame until applyPose moves them, and points[i]
// and colours[i] belong to the same record.
struct E57Scan {
    double q[4]{};  // w x y z
    double t[3]{};
    bool hasBounds = false;
    double bounds[6]{};  // x, y, z minimum and maximum, in the scan's own frame
    std::uint64_t recordCount = 0;
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 3>> colours;
    std::vector<std::string> fields;
};

struct E57File {
    std::vector<E57Scan> scans;
    std::string formatName;
    // Elements (below and with e57Root) a namespace-aware reader finds outside
    // the E57 namespace.
    std::vector<std::string> outsideNamespace;
};

constexpr const char* kE57Namespace = "http://www.astm.org/COMMIT/E57/2010-e57-v1.0";

// Walks the tree depth first, parent before children. An element with no namespace at all is
// collected too, so a root that fails to declare the default namespace is reported along with its
// unprefixed descendants.
void collectOutsideNamespace(xercesc::DOMElement* e, std::vector<std::string>& outside)
{
    const XMLCh* uri = e->getNamespaceURI();
    if (uri == nullptr || text(uri) != kE57Namespace)
        outside.push_back(text(e->getTagName()));
    for (auto* c = e->getFirstElementChild(); c; c = c->getNextElementSibling())
        collectOutsideNamespace(c, outside);
}

// Works in two layers: it first checks and strips the page checksums to get a continuous logical
// stream, then finds the XML through the header and follows the XML's offsets to the binary
// points. Most mismatches are recorded with EXPECT, so reading goes on and the caller sees as much
// as could be read.
E57File readE57(const std::string& path)
{
    E57File file;
    const std::string physical = readFile(path);
    EXPECT_EQ(physical.size() % 1024, 0u);
    std::string logical;
    for (std::size_t page = 0; page + 1024 <= physical.size(); page += 1024) {
        const auto* p = reinterpret_cast<const unsigned char*>(physical.data() + page);
        // The page checksum is stored high byte first, unlike the other binary fields, so le
        // cannot read it. The first byte is widened to unsigned before the shift, since a value of
        // 128 or more would overflow a signed int.
        const std::uint32_t stored = (std::uint32_t(p[1020]) << 24) | (p[1021] << 16) | (p[1022] << 8) | p[1023];
        EXPECT_EQ(crc32cBitwise(p, 1020), stored) << "page " << page / 1024;
        logical.append(physical, page, 1020);
    }
    // Offsets in the file count the checksum bytes, while the logical string has none. Physical
    // 2058 is byte 10 of page 2, so it becomes 2 * 1020 + 10 = 2050.
    auto toLogical = [](std::uint64_t phys) { return phys / 1024 * 1020 + phys % 1024; };
    EXPECT_EQ(logical.substr(0, 8), "ASTM-E57");
    EXPECT_EQ(le<std::uint32_t>(logical, 8), 1u);
    EXPECT_EQ(le<std::uint32_t>(logical, 12), 0u);
    // The header states the physical length, checksums included, so it is compared with the raw
    // file and not with the logical string.
    EXPECT_EQ(le<std::uint64_t>(logical, 16), physical.size());
    const std::uint64_t xmlOffset = toLogical(le<std::uint64_t>(logical, 24));
    // Unlike the offset, the XML length counts logical bytes and is used without conversion.
    const std::uint64_t xmlLength = le<std::uint64_t>(logical, 32);
    EXPECT_EQ(le<std::uint64_t>(logical, 40), 1024u);
    const std::string xml = logical.substr(xmlOffset, xmlLength);

    // The parser and its document live in the inner block so that they are destroyed before
    // Terminate, after which no Xerces object may be used.
    xercesc::XMLPlatformUtils::Initialize();
    {
        xercesc::XercesDOMParser parser;
        // Without namespace processing the elements would carry no namespace URI, and
        // collectOutsideNamespace would report all of them.
        parser.setDoNamespaces(true);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "e57");
        parser.parse(source);
        EXPECT_EQ(parser.getErrorCount(), 0u);
        auto* root = parser.getDocument() ? parser.getDocument()->getDocumentElement() : nullptr;
        EXPECT_NE(root, nullptr);
        // EXPECT_NE does not stop the function, so the null root needs its own check.
        if (root) {
            EXPECT_EQ(text(root->getTagName()), "e57Root");
            collectOutsideNamespace(root, file.outsideNamespace);
            if (auto* f = child(root, "formatName"))
                file.formatName = text(f->getTextContent());
            auto* data3D = child(root, "data3D");
            EXPECT_NE(data3D, nullptr);
            for (auto* scanElement = data3D ? data3D->getFirstElementChild() : nullptr; scanElement;
                 scanElement = scanElement->getNextElementSibling()) {
                E57Scan scan;
                auto* pose = child(scanElement, "pose");
                auto* rotation = pose ? child(pose, "rotation") : nullptr;
                auto* translation = pose ? child(pose, "translation") : nullptr;
                EXPECT_TRUE(rotation && translation);
                if (rotation && translation) {
                    scan.q[0] = number(rotation, "w");
                    scan.q[1] = number(rotation, "x");
                    scan.q[2] = number(rotation, "y");
                    scan.q[3] = number(rotation, "z");
                    scan.t[0] = number(translation, "x");
                    scan.t[1] = number(translation, "y");
                    scan.t[2] = number(translation, "z");
                }
                if (auto* bounds = child(scanElement, "cartesianBounds")) {
                    scan.hasBounds = true;
                    const char* names[6] = {"xMinimum", "yMinimum", "zMinimum", "xMaximum", "yMaximum", "zMaximum"};
                    for (int i = 0; i < 6; ++i)
                        scan.bounds[i] = number(bounds, names[i]);
                }
                auto* points = child(scanElement, "points");
                EXPECT_EQ(attribute(points, "type"), "CompressedVector");
                scan.recordCount = std::stoull(attribute(points, "recordCount"));
                // fileOffset is a physical offset written in the XML as decimal text, so it goes
                // through toLogical like the binary ones.
                const std::uint64_t sectionOffset = toLogical(std::stoull(attribute(points, "fileOffset")));
                for (auto* f = child(points, "prototype")->getFirstElementChild(); f; f = f->getNextElementSibling())
                    scan.fields.push_back(text(f->getTagName()));
                // Section header, then data packets until all records are read.
                EXPECT_EQ(std::uint8_t(logical[sectionOffset]), 1);
                // The section header holds the physical offset of the first data packet 16 bytes
                // in.
                std::uint64_t packet = toLogical(le<std::uint64_t>(logical, sectionOffset + 16));
                while (scan.points.size() < scan.recordCount) {
                    EXPECT_EQ(std::uint8_t(logical[packet]), 1);
                    // The packet length is stored less one, so that 65536 bytes still fit in 16
                    // bits: a stored 1023 means 1024 bytes.
                    const std::size_t length = le<std::uint16_t>(logical, packet + 2) + 1;
                    const int streams = le<std::uint16_t>(logical, packet + 4);
                    EXPECT_EQ(streams, 6);
                    // A 6-byte packet header is followed by one 2-byte length per stream. With six
                    // streams the first buffer begins 18 bytes into the packet.
                    std::size_t buffer = packet + 6 + streams * 2;
                    std::vector<std::size_t> starts;
                    for (int s = 0; s < streams; ++s) {
                        starts.push_back(buffer);
                        // The stream buffers lie back to back, so each start is the previous start
                        // plus the previous length.
                        buffer += le<std::uint16_t>(logical, packet + 6 + s * 2);
                    }
                    // Coordinates are 8-byte doubles, so the first stream's length gives the
                    // number of records: 8000 bytes are 1000 points. The colour streams hold one
                    // byte per record and are read with the same count.
                    const std::size_t n = le<std::uint16_t>(logical, packet + 6) / 8;
                    for (std::size_t i = 0; i < n; ++i) {
                        scan.points.push_back({le<double>(logical, starts[0] + i * 8), le<double>(logical, starts[1] + i * 8),
                                               le<double>(logical, starts[2] + i * 8)});
                        scan.colours.push_back({std::uint8_t(logical[starts[3] + i]), std::uint8_t(logical[starts[4] + i]),
                                                std::uint8_t(logical[starts[5] + i])});
                    }
                    EXPECT_GT(n, 0u);
                    // A packet without records would never bring the loop nearer to recordCount.
                    // Leaving early keeps points shorter than recordCount, which the caller can
                    // compare.
                    if (n == 0)
                        break;
                    // Packets follow each other in the logical stream, so the length is added to a
                    // logical offset and page boundaries need no attention.
                    packet += length;
                }
                file.scans.push_back(scan);
            }
        }
    }
    xercesc::XMLPlatformUtils::Terminate();
    return file;
}

// Takes a point from the scan's frame to the file's frame: rotate, then translate. The matrix form
// holds only for a unit quaternion. With w = z = sqrt(0.5) and the rest 0, a quarter turn about z,
// the point (1, 0, 0) goes to (0, 1, 0) before t is added.
std::array<double, 3> applyPose(const E57Scan& scan, const std::array<double, 3>& p)
{
    const double w = scan.q[0], x = scan.q[1], y = scan.q[2], z = scan.q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2] + scan.t[i];
    return out;
}

} // namespace

// Two frames, one spanning several pages and more than one data packet:
// every page checks, the XML parses, one data3D per frame, recordCount equals
// the points, and each point lands within 0.1 mm of the scene point in metres.
TEST(E57ExportTest, ReadsBackThroughIndependentReader)
{
    testsupport::TempDir dir;
    // The first frame has 60 * 50 = 3000 points at 3 * 8 + 3 = 27 bytes each. That makes 81000
    // bytes, more than the 65536 one packet can hold, so the reader's packet loop has to run more
    // than once.
    const std::vector<ExportFrame> frames = {flatFrame(60, 50, 1400, somePose(0.3, 40.0, 1.15)),
                                             flatFrame(20, 10, 800, somePose(-1.1, -900.0, 0.95))};
    PointExtractionSettings settings;
    settings.outputTransform = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.2, 0.0, -0.4)), TooN::makeVector(10.0, 20.0, 30.0));
    settings.unitScale = 304.8;  // ignored: E57 holds metres
    serializeToE57(frames, dir.file("s.e57"), settings);
    const E57File file = readE57(dir.file("s.e57"));
    EXPECT_EQ(file.formatName, "ASTM E57 3D Imaging Data File");
    EXPECT_EQ(file.outsideNamespace, std::vector<std::string>{});
    // The count is asserted because the loop below indexes file.scans by frame.
    ASSERT_EQ(file.scans.size(), 2u);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const E57Scan& scan = file.scans[f];
        const int w = frames[f].depth.size().x;
        const int h = frames[f].depth.size().y;
        EXPECT_EQ(scan.fields, (std::vector<std::string>{"cartesianX", "cartesianY", "cartesianZ", "colorRed", "colorGreen", "colorBlue"}));
        ASSERT_EQ(scan.recordCount, std::uint64_t(w * h));
        ASSERT_EQ(scan.points.size(), scan.recordCount);
        for (int i = 0; i < w * h; ++i) {
            const int x = i % w, y = i / w;
            // The scene is in millimetres, so the expected point is divided down by 1000 to metres
            // whatever unitScale says.
            const Expected e = outputPoint(scanPoint(frames[f], x, y), settings.outputTransform, 1000.0);
            const auto p = applyPose(scan, scan.points[i]);
            ASSERT_LT(distance(e, {p[0], p[1], p[2]}), 1e-4) << "frame " << f << " pixel " << i;
            // Red encodes the column and green the row, so swapped channels or reordered points
            // are caught. In the 60-wide frame, record 61 is x = 1, y = 1 and must read red 11,
            // green 21.
            ASSERT_EQ(scan.colours[i][0], 10 + x);
            ASSERT_EQ(scan.colours[i][1], 20 + y);
        }
        // The bounds are those of the scan's points, in its own frame.
        ASSERT_TRUE(scan.hasBounds);
        for (int a = 0; a < 3; ++a) {
            // The start values lie far outside the scene, so the first point replaces both.
            double lo = 1e300, hi = -1e300;
            for (const auto& p : scan.points) {
                lo = std::min(lo, p[a]);
                hi = std::max(hi, p[a]);
            }
            EXPECT_DOUBLE_EQ(scan.bounds[a], lo) << "axis " << a;
            EXPECT_DOUBLE_EQ(scan.bounds[3 + a], hi) << "axis " << a;
        }
    }
}

TEST(E57ExportTest, EmptyFrameGivesEmptyScan)
{
    testsupport::TempDir dir;
    // Depth 0 gives no points. The frame must still produce a scan, so that scan indices keep
    // matching frame indices.
    ExportFrame empty = flatFrame(4, 4, 0);
    serializeToE57({empty, flatFrame(2, 2, 1000)}, dir.file("e.e57"), {});
    const E57File file = readE57(dir.file("e.e57"));
    ASSERT_EQ(file.scans.size(), 2u);
    EXPECT_EQ(file.scans[0].recordCount, 0u);
    EXPECT_FALSE(file.scans[0].hasBounds) << "a scan without points has no bounds";
    EXPECT_EQ(file.scans[1].recordCount, 4u);
}

namespace {

// Points are already scaled and offset into the file's unit, while colours keep their 16-bit
// values. Both are in file order and share an index.
struct LasFile {
    std::uint64_t count = 0;
    int creationDay = 0, creationYear = 0;
    // The GeoTIFF keys of the projection records: key id to its value (a
    // double parameter's value for keys kept in the double-parameter record).
    std::map<int, double> geoKeys;
    double scale[3]{}, offset[3]{}, max[3]{}, min[3]{};
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 3>> colours;
};

// Reads the fixed header, walks the variable-length records up to the point data, resolves the
// GeoTIFF keys, then decodes the points. The loops are bounded by the file's size as well as by
// its stated counts, so a wrong count fails a check and does not run past the end.
LasFile readLas(const std::string& path)
{
    LasFile las;
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.substr(0, 4), "LASF");
    EXPECT_EQ(int(bytes[24]), 1);
    EXPECT_EQ(int(bytes[25]), 2);
    const auto headerSize = le<std::uint16_t>(bytes, 94);
    const auto pointOffset = le<std::uint32_t>(bytes, 96);
    EXPECT_EQ(headerSize, 227);
    EXPECT_EQ(le<std::uint8_t>(bytes, 104), 2);
    const auto recordLength = le<std::uint16_t>(bytes, 105);
    // The 26 bytes are 20 for the position and point attributes, then three 16-bit colours, which
    // is why the colours are read from byte 20 on.
    EXPECT_EQ(recordLength, 26);
    las.count = le<std::uint32_t>(bytes, 107);
    las.creationDay = le<std::uint16_t>(bytes, 90);
    las.creationYear = le<std::uint16_t>(bytes, 92);
    // Variable-length records: 54-byte headers, each followed by its body.
    std::vector<std::uint16_t> directory;
    std::vector<double> doubles;
    std::size_t at = headerSize;
    for (std::uint32_t i = 0, n = le<std::uint32_t>(bytes, 100); i < n && at + 54 <= pointOffset; ++i) {
        // The user name is a 16-byte field padded with NULs. Going through c_str() cuts it at the
        // first NUL, without which the comparison would fail.
        const std::string user = bytes.substr(at + 2, 16).c_str();
        const auto id = le<std::uint16_t>(bytes, at + 18);
        const auto length = le<std::uint16_t>(bytes, at + 20);
        EXPECT_EQ(user, "LASF_Projection");
        // Record 34735 is the key directory, a list of 16-bit values, and 34736 holds the doubles
        // it refers to. Both are only gathered here and matched up after the loop, so their order
        // in the file does not matter.
        for (std::size_t k = 0; user == "LASF_Projection" && id == 34735 && k + 2 <= length; k += 2)
            directory.push_back(le<std::uint16_t>(bytes, at + 54 + k));
        for (std::size_t k = 0; user == "LASF_Projection" && id == 34736 && k + 8 <= length; k += 8)
            doubles.push_back(le<double>(bytes, at + 54 + k));
        at += 54 + length;
    }
    EXPECT_EQ(at, pointOffset) << "the records end where the points begin";
    if (directory.size() >= 4) {
        // The directory begins with four values, the last being the number of keys, and each key
        // adds four more. Five keys make 24 values.
        EXPECT_EQ(directory.size(), 4u + 4u * directory[3]);
        for (std::size_t k = 4; k + 4 <= directory.size(); k += 4) {
            // Location 0 means the value stands in the entry itself, and 34736 means the entry
            // holds an index into the doubles. Another location, or an index out of range, gives
            // -1, which matches none of the values the tests expect.
            const int location = directory[k + 1];
            const std::size_t index = directory[k + 3];
            las.geoKeys[directory[k]] = location == 0 ? double(directory[k + 3])
                                        : location == 34736 && index < doubles.size() ? doubles[index]
                                                                                      : -1.0;
        }
    }
    for (int a = 0; a < 3; ++a) {
        las.scale[a] = le<double>(bytes, 131 + a * 8);
        las.offset[a] = le<double>(bytes, 155 + a * 8);
        // Maximum and minimum alternate by axis (max x at 179, min x at 187, max y at 195), hence
        // the stride of 16 where scale and offset use 8.
        las.max[a] = le<double>(bytes, 179 + a * 16);
        las.min[a] = le<double>(bytes, 187 + a * 16);
    }
    // The points must end the file exactly, with no bytes missing or left over.
    EXPECT_EQ(bytes.size(), pointOffset + las.count * recordLength);
    for (std::uint64_t i = 0; i < las.count && pointOffset + (i + 1) * recordLength <= bytes.size(); ++i) {
        const std::size_t r = pointOffset + i * recordLength;
        std::array<double, 3> p{};
        // A stored 1500 with scale 0.001 and offset 10 reads back as 11.5.
        for (int a = 0; a < 3; ++a)
            p[a] = le<std::int32_t>(bytes, r + a * 4) * las.scale[a] + las.offset[a];
        las.points.push_back(p);
        las.colours.push_back({le<std::uint16_t>(bytes, r + 20), le<std::uint16_t>(bytes, r + 22), le<std::uint16_t>(bytes, r + 24)});
    }
    return las;
}

} // namespace

TEST(LasExportTest, ReadsBackThroughIndependentReader)
{
    const std::vector<ExportFrame> frames = {flatFrame(30, 20, 1400, somePose(0.3, 40.0, 1.15)),
                                             flatFrame(10, 10, 800, somePose(-1.1, -900.0, 0.95))};
    // Millimetres, centimetres and feet: each keeps a micrometre or finer.
    for (double unit : {1.0, 10.0, 304.8}) {
        SCOPED_TRACE(unit);
        testsupport::TempDir dir;
        PointExtractionSettings settings;
        settings.unitScale = unit;
        serializePointCloud(frames, dir.file("s.las"), SerializeLas, settings, {});
        const LasFile las = readLas(dir.file("s.las"));
        // 30 * 20 + 10 * 10 points: both frames go into one list.
        ASSERT_EQ(las.count, 700u);
        ASSERT_EQ(las.points.size(), 700u);
        // Runs on across the frames and is not reset, since the points are expected frame by frame
        // and row by row.
        std::size_t i = 0;
        for (const ExportFrame& frame : frames)
            for (int y = 0; y < frame.depth.size().y; ++y)
                for (int x = 0; x < frame.depth.size().x; ++x, ++i) {
                    const Expected e = outputPoint(scanPoint(frame, x, y), settings.outputTransform, unit);
                    const auto& p = las.points[i];
                    // The distance is in the file's unit. Multiplying by the unit brings it back
                    // to millimetres, so the same 0.1 mm limit applies to all three units.
                    ASSERT_LT(distance(e, {p[0], p[1], p[2]}) * unit, 0.1) << i;
                    for (int a = 0; a < 3; ++a) {
                        // The slack, in the file's unit, allows for coordinates rounded to whole
                        // steps.
                        EXPECT_LE(p[a], las.max[a] + 1e-3);
                        EXPECT_GE(p[a], las.min[a] - 1e-3);
                    }
                    // A factor of 257 spreads 8 bits over the full 16-bit range: 255 becomes
                    // 65535, and 200 becomes 51400.
                    ASSERT_EQ(las.colours[i][0], (10 + x) * 257);
                    ASSERT_EQ(las.colours[i][2], 200 * 257);
                }
    }
}

// LAS stores int32 steps from an offset. The step is the finest power of ten
// no coarser than a micrometre in the file's unit; a scene too wide for that
// (about 2.1 km) gets a coarser step rather than wrapped coordinates, and one
// that would need a step coarser than a millimetre is refused before any file
// appears.
TEST(LasExportTest, StepKeepsAMicrometreUntilTheSceneIsTooWide)
{
    struct Case {
        double unit;          // millimetres per unit
        double spanMm;        // the second frame's offset
        double step;          // expected, in the unit
    };
    // In feet a micrometre is 0.001 / 304.8, about 3.3e-6, so the step is 1e-6; in inches it is
    // about 3.9e-5, giving 1e-5. A 3.0e6 mm scene at 0.001 needs 3e9 steps, beyond the int32
    // maximum of 2147483647, so 0.01 is expected.
    for (const Case& c : {Case{1.0, 1.0e3, 0.001}, Case{1000.0, 1.0e3, 1e-6}, Case{304.8, 1.0e3, 1e-6},
                          Case{25.4, 1.0e3, 1e-5}, Case{1.0, 3.0e6, 0.01}, Case{1000.0, 3.0e6, 1e-5}}) {
        SCOPED_TRACE(testing::Message() << c.unit << " mm per unit, " << c.spanMm << " mm wide");
        testsupport::TempDir dir;
        const std::vector<ExportFrame> frames = {flatFrame(4, 4, 1000), flatFrame(4, 4, 1000, somePose(0.0, c.spanMm))};
        PointExtractionSettings settings;
        settings.unitScale = c.unit;
        serializePointCloud(frames, dir.file("s.las"), SerializeLas, settings, {});
        const LasFile las = readLas(dir.file("s.las"));
        ASSERT_EQ(las.points.size(), 32u);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(las.scale[a], c.step, c.step * 1e-9);
        std::size_t i = 0;
        for (const ExportFrame& frame : frames)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x, ++i) {
                    const Expected e = outputPoint(scanPoint(frame, x, y), settings.outputTransform, c.unit);
                    // Rounding puts each axis at most half a step off, which is about 0.87 of a
                    // step over three axes, so a whole step is enough room.
                    ASSERT_LE(distance(e, {las.points[i][0], las.points[i][1], las.points[i][2]}), c.step) << i;
                }
    }
    testsupport::TempDir dir;
    // 3.0e9 mm is still too many steps for an int32 at one millimetre, so no permitted step fits.
    const std::vector<ExportFrame> huge = {flatFrame(4, 4, 1000), flatFrame(4, 4, 1000, somePose(0.0, 3.0e9))};
    EXPECT_THROW(serializePointCloud(huge, dir.file("huge.las"), SerializeLas, {}, {}), GSUserException);
    // The folder must hold nothing at all, so a partial or temporary file left by the refused
    // export fails too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The unit goes into the GeoTIFF keys of the projection records (metre, foot
// and US survey foot by their codes, the others user-defined with their size
// in metres), the creation day is the day of the export, and both read the
// same under a decimal comma.
TEST(LasExportTest, StatesItsUnitAndCreationDay)
{
    // Stays in force until the test ends, so both the export and the reading back run under the
    // decimal comma.
    testsupport::CommaDecimalLocale german;
    // If the locale could not be set, the test would run with a decimal point and prove nothing
    // about the comma, so it stops here.
    ASSERT_TRUE(german.active()) << german.problem();
    constexpr double kUserDefined = 32767;
    struct Case {
        double unit;
        double linearCode;
        double metresPerUnit;  // -1: not stated (the code says it)
    };
    // The last unit is the US survey foot, about 304.8006 mm, rounded through float. It must be
    // recognised despite that rounding, yet still be told apart from 304.8, which has a different
    // code.
    for (const Case& c : {Case{1.0, kUserDefined, 0.001}, Case{10.0, kUserDefined, 0.01}, Case{1000.0, 9001, -1},
                          Case{25.4, kUserDefined, 0.0254}, Case{304.8, 9002, -1},
                          Case{double(float(1200000.0 / 3937.0)), 9003, -1}}) {
        SCOPED_TRACE(c.unit);
        testsupport::TempDir dir;
        PointExtractionSettings settings;
        settings.unitScale = c.unit;
        const std::time_t before = std::time(nullptr);
        serializePointCloud({flatFrame(3, 3, 1000)}, dir.file("u.las"), SerializeLas, settings, {});
        const LasFile las = readLas(dir.file("u.las"));
        std::tm utc{};
        gmtime_r(&before, &utc);
        // tm_yday counts from 0 and the LAS day from 1, so 1 January is 0 + 1 = 1. tm_year counts
        // from 1900. Both are taken in UTC.
        EXPECT_EQ(las.creationDay, utc.tm_yday + 1);
        EXPECT_EQ(las.creationYear, utc.tm_year + 1900);
        EXPECT_EQ(las.geoKeys.at(1024), 1);             // projected
        EXPECT_EQ(las.geoKeys.at(3072), kUserDefined);  // a local system of its own
        EXPECT_EQ(las.geoKeys.at(3076), c.linearCode);
        EXPECT_EQ(las.geoKeys.at(4099), c.linearCode);
        // A user-defined unit must state its size, 0.0254 for the inch. For a unit with its own
        // code the key must be absent, not merely zero, so the count is checked.
        if (c.metresPerUnit > 0)
            EXPECT_DOUBLE_EQ(las.geoKeys.at(3077), c.metresPerUnit);
        else
            EXPECT_EQ(las.geoKeys.count(3077), 0u);
    }
}
