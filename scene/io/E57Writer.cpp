// E57 (ASTM E2807) writer: a file of 1024-byte pages, each ending in the
// CRC-32C of its first 1020 bytes; a 48-byte header at logical offset 0; one
// compressed-vector binary section per frame; the XML tree last.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/NumberText.h"
#include "core/ProgressHandler.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/E57PointData.h"
#include "scene/io/ExportFileCommit.h"
#include "scene/io/ExportFrameSource.h"
#include "scene/io/PointCloudExport.h"

namespace {

constexpr std::size_t kPageSize = 1024;
constexpr std::size_t kPagePayload = 1020;
// Records per data packet: 3 doubles and 3 bytes each, under 64 KiB.
constexpr std::size_t kRecordsPerPacket = 2400;
constexpr const char* kE57Namespace = "http://www.astm.org/COMMIT/E57/2010-e57-v1.0";

// CRC-32C (Castagnoli), reflected, table driven.
struct Crc32cTable {
    std::array<std::uint32_t, 256> entries{};
    Crc32cTable()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            entries[i] = c;
        }
    }
};

std::uint32_t crc32c(const unsigned char* data, std::size_t size)
{
    static const Crc32cTable table;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Writes the logical byte stream as pages. Page 0 holds only the file
// header and is written last, once the offsets are known.
class PagedWriter {
public:
    explicit PagedWriter(ExportFileCommit& out) : out_(out)
    {
        // Placeholder for page 0.
        const std::array<unsigned char, kPageSize> zeros{};
        out_.write(zeros.data(), zeros.size());
        logical_ = kPagePayload;
    }

    std::uint64_t logicalOffset() const { return logical_; }
    static std::uint64_t physicalOf(std::uint64_t logical) { return logical / kPagePayload * kPageSize + logical % kPagePayload; }

    void write(const void* data, std::size_t size)
    {
        auto bytes = static_cast<const unsigned char*>(data);
        while (size > 0) {
            const std::size_t fill = logical_ % kPagePayload;
            const std::size_t n = std::min(size, kPagePayload - fill);
            std::memcpy(page_.data() + fill, bytes, n);
            logical_ += n;
            bytes += n;
            size -= n;
            if (logical_ % kPagePayload == 0)
                flushPage();
        }
    }
    void pad(std::size_t alignment)
    {
        static const std::array<unsigned char, 8> zeros{};
        while (logical_ % alignment != 0)
            write(zeros.data(), 1);
    }
    // Pads the last page with zeros and writes it; returns the physical length.
    std::uint64_t finish()
    {
        if (logical_ % kPagePayload != 0) {
            std::memset(page_.data() + logical_ % kPagePayload, 0, kPagePayload - logical_ % kPagePayload);
            logical_ += kPagePayload - logical_ % kPagePayload;
            flushPage();
        }
        return logical_ / kPagePayload * kPageSize;
    }
    void writeFirstPage(const unsigned char* header, std::size_t size)
    {
        std::array<unsigned char, kPageSize> page{};
        std::memcpy(page.data(), header, size);
        sealPage(page.data());
        out_.seekTo(0);
        out_.write(page.data(), page.size());
    }

private:
    static void sealPage(unsigned char* page)
    {
        const std::uint32_t crc = crc32c(page, kPagePayload);
        // The checksum is stored most significant byte first.
        page[1020] = std::uint8_t(crc >> 24);
        page[1021] = std::uint8_t(crc >> 16);
        page[1022] = std::uint8_t(crc >> 8);
        page[1023] = std::uint8_t(crc);
    }
    void flushPage()
    {
        sealPage(page_.data());
        out_.write(page_.data(), page_.size());
    }

    ExportFileCommit& out_;
    std::array<unsigned char, kPageSize> page_{};
    std::uint64_t logical_ = 0;
};

template <typename T>
void putLE(std::vector<unsigned char>& bytes, T value)
{
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

struct FrameSection {
    std::uint64_t sectionPhysicalOffset = 0;
    std::uint64_t recordCount = 0;
    AffineMap pose;  // frame (metres) to output (metres)
    // The points' bounds in frame coordinates, when there are points.
    std::array<double, 3> minimum{};
    std::array<double, 3> maximum{};
};

// One compressed-vector section: header, then data packets with six byte
// streams (x, y, z as float64; red, green, blue as 8-bit integers 0..255).
// `points` is scratch kept from frame to frame.
FrameSection writeSection(PagedWriter& pages, const CVD::Image<E57_Utils::PointData>& grid,
                          std::vector<const E57_Utils::PointData*>& points)
{
    // Row after row, the pixels that gave a point.
    points.clear();
    const E57_Utils::PointData* cells = grid.data();
    for (std::size_t i = 0, n = std::size_t(grid.size().x) * grid.size().y; i < n; ++i)
        if (cells[i].valid)
            points.push_back(cells + i);
    FrameSection section;
    pages.pad(4);
    const std::uint64_t start = pages.logicalOffset();
    section.sectionPhysicalOffset = PagedWriter::physicalOf(start);
    section.recordCount = points.size();
    if (!points.empty()) {
        section.minimum = {points[0]->x, points[0]->y, points[0]->z};
        section.maximum = section.minimum;
    }
    for (const E57_Utils::PointData* p : points) {
        const double v[3] = {p->x, p->y, p->z};
        for (int a = 0; a < 3; ++a) {
            section.minimum[a] = std::min(section.minimum[a], v[a]);
            section.maximum[a] = std::max(section.maximum[a], v[a]);
        }
    }

    std::uint64_t packetsLength = 0;
    std::vector<std::size_t> packetLengths;
    for (std::size_t first = 0; first < points.size(); first += kRecordsPerPacket) {
        const std::size_t n = std::min(kRecordsPerPacket, points.size() - first);
        std::size_t length = 6 + 6 * 2 + n * 27;
        length = (length + 3) / 4 * 4;
        packetLengths.push_back(length);
        packetsLength += length;
    }
    const std::uint64_t dataLogical = start + 32;
    std::vector<unsigned char> header;
    header.push_back(1);  // compressed-vector section
    header.insert(header.end(), 7, 0);
    putLE<std::uint64_t>(header, 32 + packetsLength);
    putLE<std::uint64_t>(header, points.empty() ? 0 : PagedWriter::physicalOf(dataLogical));
    putLE<std::uint64_t>(header, 0);  // no index packets
    pages.write(header.data(), header.size());

    std::vector<unsigned char> packet;
    for (std::size_t first = 0, k = 0; first < points.size(); first += kRecordsPerPacket, ++k) {
        const std::size_t n = std::min(kRecordsPerPacket, points.size() - first);
        packet.clear();
        packet.push_back(1);  // data packet
        packet.push_back(0);
        putLE<std::uint16_t>(packet, std::uint16_t(packetLengths[k] - 1));
        putLE<std::uint16_t>(packet, 6);
        for (int s = 0; s < 3; ++s)
            putLE<std::uint16_t>(packet, std::uint16_t(n * 8));
        for (int s = 0; s < 3; ++s)
            putLE<std::uint16_t>(packet, std::uint16_t(n));
        for (int axis = 0; axis < 3; ++axis)
            for (std::size_t i = first; i < first + n; ++i)
                putLE<double>(packet, axis == 0 ? points[i]->x : axis == 1 ? points[i]->y : points[i]->z);
        for (std::size_t i = first; i < first + n; ++i)
            packet.push_back(points[i]->red);
        for (std::size_t i = first; i < first + n; ++i)
            packet.push_back(points[i]->green);
        for (std::size_t i = first; i < first + n; ++i)
            packet.push_back(points[i]->blue);
        packet.resize(packetLengths[k], 0);
        pages.write(packet.data(), packet.size());
    }
    return section;
}

// Xerces strings from UTF-8 text, released with the holder.
class XStr {
public:
    explicit XStr(const std::string& text) : text_(xercesc::XMLString::transcode(text.c_str())) {}
    ~XStr() { xercesc::XMLString::release(&text_); }
    const XMLCh* get() const { return text_; }

private:
    XMLCh* text_;
};

class XmlBuilder {
public:
    explicit XmlBuilder(xercesc::DOMDocument* doc) : doc_(doc), namespace_(kE57Namespace) {}

    // Every element is in the E57 namespace, which e57Root declares as the
    // default: an element made without it would be written with xmlns="",
    // out of the namespace for every namespace-aware reader.
    xercesc::DOMElement* element(xercesc::DOMElement* parent, const std::string& name, const std::string& type)
    {
        xercesc::DOMElement* e = doc_->createElementNS(namespace_.get(), XStr(name).get());
        e->setAttribute(XStr("type").get(), XStr(type).get());
        parent->appendChild(e);
        return e;
    }
    xercesc::DOMElement* value(xercesc::DOMElement* parent, const std::string& name, const std::string& type,
                               const std::string& text)
    {
        xercesc::DOMElement* e = element(parent, name, type);
        e->appendChild(doc_->createTextNode(XStr(text).get()));
        return e;
    }
    xercesc::DOMElement* string(xercesc::DOMElement* parent, const std::string& name, const std::string& text)
    {
        xercesc::DOMElement* e = element(parent, name, "String");
        e->appendChild(doc_->createCDATASection(XStr(text).get()));
        return e;
    }
    xercesc::DOMElement* real(xercesc::DOMElement* parent, const std::string& name, double v)
    {
        // Seventeen significant digits bring every double back unchanged.
        return value(parent, name, "Float", NumberText::general(v, 17));
    }
    xercesc::DOMElement* integer(xercesc::DOMElement* parent, const std::string& name, long long v)
    {
        return value(parent, name, "Integer", std::to_string(v));
    }

private:
    xercesc::DOMDocument* doc_;
    XStr namespace_;
};

std::string makeGuid(std::mt19937_64& random)
{
    char text[48];
    const std::uint64_t a = random();
    const std::uint64_t b = random();
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", unsigned(a >> 32), unsigned(a >> 16) & 0xFFFF,
                  unsigned(a) & 0xFFFF, unsigned(b >> 48), (unsigned long long)(b & 0xFFFFFFFFFFFFull));
    return text;
}

// Rotation matrix to unit quaternion (w, x, y, z).
std::array<double, 4> quaternionOf(const TooN::Matrix<3, 3, double>& r)
{
    std::array<double, 4> q{};
    const double trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        q = {0.25 * s, (r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        q = {(r[2][1] - r[1][2]) / s, 0.25 * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s};
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        q = {(r[0][2] - r[2][0]) / s, (r[0][1] + r[1][0]) / s, 0.25 * s, (r[1][2] + r[2][1]) / s};
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        q = {(r[1][0] - r[0][1]) / s, (r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25 * s};
    }
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& v : q)
        v /= n;
    return q;
}

// Keeps Xerces initialised while one XML section is written.
class XercesSession {
public:
    XercesSession() { xercesc::XMLPlatformUtils::Initialize(); }
    ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

// Turns documents into UTF-8 text, in one buffer reused for each document.
class XmlSerializer {
public:
    XmlSerializer()
        : impl_(xercesc::DOMImplementationRegistry::getDOMImplementation(XStr("LS").get())),
          serializer_(impl_->createLSSerializer()), output_(impl_->createLSOutput())
    {
        output_->setByteStream(&target_);
        output_->setEncoding(XStr("UTF-8").get());
    }
    ~XmlSerializer()
    {
        output_->release();
        serializer_->release();
    }
    XmlSerializer(const XmlSerializer&) = delete;
    XmlSerializer& operator=(const XmlSerializer&) = delete;

    xercesc::DOMImplementation* implementation() const { return impl_; }
    // The text stays valid until the next call.
    std::string_view text(xercesc::DOMDocument* doc)
    {
        target_.reset();
        serializer_->write(doc, output_);
        return {reinterpret_cast<const char*>(target_.getRawBuffer()), target_.getLen()};
    }

private:
    xercesc::DOMImplementation* impl_;
    xercesc::DOMLSSerializer* serializer_;
    xercesc::DOMLSOutput* output_;
    xercesc::MemBufFormatTarget target_;
};

// A document of the file's shape: e57Root, declaring the E57 namespace as the
// default, holding a data3D vector; released with the holder. All elements
// are in that namespace, so only e57Root declares it: a frame's element gets
// the same text whether it is written in the whole tree or in a document of
// its own.
class E57Document {
public:
    explicit E57Document(xercesc::DOMImplementation* impl)
        : doc_(impl->createDocument(XStr(kE57Namespace).get(),
                                    XStr("e57Root").get(), nullptr)),
          builder_(doc_)
    {
        root()->setAttribute(XStr("type").get(), XStr("Structure").get());
    }
    ~E57Document() { doc_->release(); }
    E57Document(const E57Document&) = delete;
    E57Document& operator=(const E57Document&) = delete;

    xercesc::DOMDocument* document() const { return doc_; }
    xercesc::DOMElement* root() const { return doc_->getDocumentElement(); }
    XmlBuilder& builder() { return builder_; }
    xercesc::DOMElement* addData3D()
    {
        xercesc::DOMElement* data3D = builder_.element(root(), "data3D", "Vector");
        data3D->setAttribute(XStr("allowHeterogeneousChildren").get(), XStr("1").get());
        return data3D;
    }

private:
    xercesc::DOMDocument* doc_;
    XmlBuilder builder_;
};

// One frame's scan: its name, pose, colour range and where its points are.
void addScan(XmlBuilder& b, xercesc::DOMElement* data3D, const FrameSection& s, std::size_t index,
             std::mt19937_64& random)
{
    using xercesc::DOMElement;
    DOMElement* scan = b.element(data3D, "vectorChild", "Structure");
    b.string(scan, "guid", makeGuid(random));
    b.string(scan, "name", "Frame " + std::to_string(index));
    DOMElement* pose = b.element(scan, "pose", "Structure");
    DOMElement* rotation = b.element(pose, "rotation", "Structure");
    const auto q = quaternionOf(s.pose.linear);
    b.real(rotation, "w", q[0]);
    b.real(rotation, "x", q[1]);
    b.real(rotation, "y", q[2]);
    b.real(rotation, "z", q[3]);
    DOMElement* translation = b.element(pose, "translation", "Structure");
    b.real(translation, "x", s.pose.translation[0]);
    b.real(translation, "y", s.pose.translation[1]);
    b.real(translation, "z", s.pose.translation[2]);
    if (s.recordCount > 0) {
        DOMElement* bounds = b.element(scan, "cartesianBounds", "Structure");
        const char* names[3][2] = {{"xMinimum", "xMaximum"}, {"yMinimum", "yMaximum"}, {"zMinimum", "zMaximum"}};
        for (int a = 0; a < 3; ++a) {
            b.real(bounds, names[a][0], s.minimum[a]);
            b.real(bounds, names[a][1], s.maximum[a]);
        }
    }
    DOMElement* colorLimits = b.element(scan, "colorLimits", "Structure");
    for (const char* limit : {"colorRedMinimum", "colorGreenMinimum", "colorBlueMinimum"})
        b.integer(colorLimits, limit, 0);
    for (const char* limit : {"colorRedMaximum", "colorGreenMaximum", "colorBlueMaximum"})
        b.integer(colorLimits, limit, 255);
    DOMElement* points = b.element(scan, "points", "CompressedVector");
    points->setAttribute(XStr("fileOffset").get(), XStr(std::to_string(s.sectionPhysicalOffset)).get());
    points->setAttribute(XStr("recordCount").get(), XStr(std::to_string(s.recordCount)).get());
    DOMElement* prototype = b.element(points, "prototype", "Structure");
    for (const char* axis : {"cartesianX", "cartesianY", "cartesianZ"}) {
        DOMElement* e = b.element(prototype, axis, "Float");
        e->setAttribute(XStr("precision").get(), XStr("double").get());
    }
    for (const char* channel : {"colorRed", "colorGreen", "colorBlue"}) {
        DOMElement* e = b.element(prototype, channel, "Integer");
        e->setAttribute(XStr("minimum").get(), XStr("0").get());
        e->setAttribute(XStr("maximum").get(), XStr("255").get());
    }
    DOMElement* codecs = b.element(points, "codecs", "Vector");
    codecs->setAttribute(XStr("allowHeterogeneousChildren").get(), XStr("1").get());
}

// Stands where the frames' scans go in the text of the tree without them.
constexpr std::string_view kFramesMark = "<!--frames-->";

// The text of the tree before and after its frames' scans: the file's
// identity, an empty data3D vector (holding the mark, when there are frames)
// and the images2D vector.
std::pair<std::string, std::string> headAndTail(XmlSerializer& xml, std::mt19937_64& random, bool withFrames)
{
    E57Document tree(xml.implementation());
    XmlBuilder& b = tree.builder();
    xercesc::DOMElement* root = tree.root();
    b.string(root, "formatName", "ASTM E57 3D Imaging Data File");
    b.string(root, "guid", makeGuid(random));
    b.integer(root, "versionMajor", 1);
    b.integer(root, "versionMinor", 0);
    b.string(root, "coordinateMetadata", "");
    xercesc::DOMElement* data3D = tree.addData3D();
    if (withFrames)
        data3D->appendChild(tree.document()->createComment(XStr("frames").get()));
    xercesc::DOMElement* images2D = b.element(root, "images2D", "Vector");
    images2D->setAttribute(XStr("allowHeterogeneousChildren").get(), XStr("1").get());
    const std::string_view text = xml.text(tree.document());
    const std::size_t mark = withFrames ? text.find(kFramesMark) : text.size();
    if (mark == std::string_view::npos)
        GS_RAISE_INTERNAL_ERROR("The E57 XML tree could not be written", __LINE__);
    return {std::string(text.substr(0, mark)), std::string(text.substr(std::min(text.size(), mark + kFramesMark.size())))};
}

// The text of one frame's scan element, from a small tree of its own.
std::string_view scanText(XmlSerializer& xml, const FrameSection& section, std::size_t index, std::mt19937_64& random)
{
    E57Document tree(xml.implementation());
    addScan(tree.builder(), tree.addData3D(), section, index, random);
    const std::string_view text = xml.text(tree.document());
    const std::size_t start = text.find("<vectorChild");
    const std::size_t end = text.rfind("</data3D>");
    if (start == std::string_view::npos || end == std::string_view::npos || end < start)
        GS_RAISE_INTERNAL_ERROR("The E57 XML tree could not be written", __LINE__);
    return text.substr(start, end - start);
}

// Writes the XML section into the pages piece by piece: the tree's head,
// each frame's scan made and written on its own, then the tail. The whole
// tree built at once (and its text copied twice) took tens of kilobytes a
// frame, more than the images at thousands of frames; this way the memory it
// takes does not grow with the frames. Returns the section's length in bytes.
std::uint64_t writeXml(PagedWriter& pages, const std::vector<FrameSection>& sections)
{
    const XercesSession xerces;
    XmlSerializer xml;
    std::mt19937_64 random(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto [head, tail] = headAndTail(xml, random, !sections.empty());
    const std::uint64_t start = pages.logicalOffset();
    pages.write(head.data(), head.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string_view scan = scanText(xml, sections[i], i, random);
        pages.write(scan.data(), scan.size());
    }
    pages.write(tail.data(), tail.size());
    return pages.logicalOffset() - start;
}

} // namespace

void serializeToE57(const std::vector<ExportFrame>& frames, const std::string& path,
                    const PointExtractionSettings& extraction, ProgressHandler* progress, const CancelFlag* cancel)
{
    serializeToE57(ExportFrameList(frames), path, extraction, progress, cancel);
}

void serializeToE57(const ExportFrameSource& frames, const std::string& path,
                    const PointExtractionSettings& extraction, ProgressHandler* progress, const CancelFlag* cancel)
{
    // E57 holds metres whatever the chosen unit.
    PointExtractionSettings metres = extraction;
    metres.unitScale = 1000.0;
    metres.withNormals = false;
    // Colours that only JPEG noise keeps from the key colour count as it.
    metres.keyColourSnapRadius = 0.01f;
    ExportFileCommit out(path);
    PagedWriter pages(out);
    PointExtractor extractor(metres);
    std::vector<FrameSection> sections;
    std::vector<ExportPoint> points;
    // Buffers of one frame's size, kept for the next frame.
    CVD::Image<E57_Utils::PointData> grid;
    std::vector<const E57_Utils::PointData*> gridPoints;
    ExportFrame scratch;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (cancel && cancel->isSet())
            throw GSUserException("Export cancelled.");
        const ExportFrame& frame = frames.frame(i, scratch);
        points.clear();
        extractor.extract(frame, PointSpace::Frame, points);
        E57_Utils::fillPointGrid(frame.depth.size(), points, grid);
        FrameSection section = writeSection(pages, grid, gridPoints);
        section.pose = extractor.frameToOutput(frame);
        sections.push_back(section);
        if (progress)
            progress->setProgress(float(i + 1) / float(frames.size()));
    }
    if (cancel && cancel->isSet())
        throw GSUserException("Export cancelled.");
    pages.pad(4);
    const std::uint64_t xmlPhysical = PagedWriter::physicalOf(pages.logicalOffset());
    const std::uint64_t xmlLength = writeXml(pages, sections);
    const std::uint64_t physicalLength = pages.finish();

    std::vector<unsigned char> header;
    const char signature[8] = {'A', 'S', 'T', 'M', '-', 'E', '5', '7'};
    header.insert(header.end(), signature, signature + 8);
    putLE<std::uint32_t>(header, 1);
    putLE<std::uint32_t>(header, 0);
    putLE<std::uint64_t>(header, physicalLength);
    putLE<std::uint64_t>(header, xmlPhysical);
    putLE<std::uint64_t>(header, xmlLength);
    putLE<std::uint64_t>(header, kPageSize);
    pages.writeFirstPage(header.data(), header.size());
    out.commit();
}
