/*
 * Stores a design pointer in a stream and restores it. Both directions send the length through the
 * byte helpers, so the stored form does not depend on the host's byte order. Writing finishes the
 * XML text first, because its length goes out ahead of it. Reading starts from a cleared pointer
 * and parses into a local tree, so a broken record never leaves half a result.
 */
#include "scene/design/DesignDataPointer.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include <boost/property_tree/xml_parser.hpp>

namespace designPointerKeys {
// The extern declarations in the header give these constants external linkage; without that
// include, const would make them local to this file.
const std::string appName = "AppName";
const std::string serviceUrl = "ServiceUrl";
const std::string userName = "UserName";
const std::string projectId = "ProjectId";
const std::string projectName = "ProjectName";
const std::string modelId = "ModelId";
const std::string modelName = "ModelName";
const std::string modelVersion = "ModelVersion";
const std::string localFile = "LocalFile";
} // namespace designPointerKeys

namespace designpointerio {

// Lowest byte first: 258 (0x00000102) goes out as 02 01 00 00. The shifts work on the unsigned
// value, so negative numbers keep their two's complement bits.
void putInt32(std::ostream& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 24)};
    out.write(bytes, 4);
}

bool getInt32(std::istream& in, std::int32_t& value)
{
    // Unsigned, so that a byte of 0x80 or more is not sign-extended over its neighbours when they
    // are combined.
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    value = static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                      std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
    return true;
}

// Whether `length` more bytes can follow in the stream; true when the stream
// cannot tell (the read then finds the early end).
bool holdsAtLeast(std::istream& in, std::int32_t length)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return true;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    // Back to the payload; otherwise the caller's read would start at the end of the stream.
    in.seekg(here);
    return end == std::istream::pos_type(-1) || end - here >= length;
}

} // namespace designpointerio

void DesignDataPointer::clear()
{
    type = kNoDesign;
    properties.clear();
}

void DesignDataPointer::write(std::ostream& out) const
{
    out.put(static_cast<char>(type));
    std::string text;
    // A pointer of type 0 therefore takes five zero bytes, whatever its tree holds.
    if (type != kNoDesign) {
        std::ostringstream xml;
        // An indent of 0 adds no line breaks or padding between elements, so no layout text can
        // enter the tree when read() parses without trimming.
        boost::property_tree::write_xml(xml, properties,
                                        boost::property_tree::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
        text = xml.str();
    }
    designpointerio::putInt32(out, static_cast<std::int32_t>(text.size()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void DesignDataPointer::read(std::istream& in)
{
    clear();
    // Kept as int until the end-of-file test, since a narrowed 0xFF byte could not be told from
    // eof.
    const int typeByte = in.get();
    std::int32_t length = 0;
    if (typeByte == std::char_traits<char>::eof() || !designpointerio::getInt32(in, length))
        return;
    // The length is outside input: checked before it sizes a buffer.
    if (length < 0 || !designpointerio::holdsAtLeast(in, length))
        return;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!in.read(text.data(), length))
        return;
    const auto readType = static_cast<std::uint8_t>(typeByte);
    // The text is already consumed here, so the stream stands just behind the record even when the
    // text is not used.
    if (readType == kNoDesign || text.empty()) {
        type = readType;
        return;
    }
    try {
        std::istringstream xml(text);
        boost::property_tree::ptree tree;
        boost::property_tree::read_xml(xml, tree, 0);
        // Reached only after a complete parse; the type is set last, together with the tree it
        // belongs to.
        properties.swap(tree);
        type = readType;
    } catch (const std::exception&) {
        clear();
    }
}
