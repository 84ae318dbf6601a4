/*
 * Turns annotations into stored bytes and back: a single body, a whole block of bodies, and the
 * coverage map inside a detected primitive. Each put function has a get counterpart that reads the
 * same members in the same order; members carry no tags, so changing one side alone shifts the
 * reads after it. Fields are nested as byte lists inside a body, and bodies inside a block, each
 * decoded by its own BlockReader that must finish exactly at its end. Damage found while decoding
 * raises ReadException, here through refuseAnnotation or inside BlockReader, so a caller gets a
 * complete result or none.
 */
#include "scene/io/AnnotationBody.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Tlog.h"
#include "scene/StoredPictureLimits.h"
#include "scene/io/ReadException.h"
#include "scene/annotations/WideText.h"
#include "scene/measure/ScenePrimitive.h"

namespace scanfile {

namespace {

constexpr std::int32_t kAnnotationRefused = 1;  // the reader's stream error
// Smallest stored sizes, so that counts are checked against the bytes left.
constexpr std::size_t kMinFieldBytes = 1 + 4 + 4 + 4 + 4;
// A loose lower bound: a point with empty name, no fields and no extra bytes already takes 162
// bytes, 96 of them for the pose. Raising it above 162 would make decodeAnnotationBlock refuse
// valid blocks.
constexpr std::size_t kMinBodyBytes = 64;
constexpr std::size_t kNodeBytes = 1 + 4 * 4;

// Being noreturn lets callers use a checked value right after the test, and lets the default case
// of makeOfKind end without returning a pointer.
[[noreturn]] void refuseAnnotation()
{
    throw slim_interface::ReadException(kAnnotationRefused);
}

// Takes any contiguous container of one-byte elements: size() is written as the byte count, so
// wider elements would be cut short.
template <typename Bytes>
void putCharBytes(BlockWriter& out, const Bytes& bytes)
{
    out.putCount(bytes.size());
    out.putRaw(bytes.data(), bytes.size());
}

// The raw span points into the reader's block, so the bytes are copied out before that block can
// go away.
std::vector<char> getCharBytes(BlockReader& in)
{
    const auto raw = in.getRaw(in.getCount(1));
    return std::vector<char>(raw.begin(), raw.end());
}

void putWide(BlockWriter& out, const std::wstring& text)
{
    out.putString(annotations::toUtf8(text));
}

// Text that does not convert is refused rather than replaced, since a repaired string would be
// written back as different bytes.
std::wstring getWide(BlockReader& in)
{
    auto text = annotations::fromUtf8(in.getString());
    if (!text)
        refuseAnnotation();
    return std::move(*text);
}

// Flags are stored as 0 or 1; another value means a damaged body, and
// reading it as true would not store the same bytes again.
bool getFlag8(BlockReader& in)
{
    const auto value = in.get<std::uint8_t>();
    if (value > 1)
        refuseAnnotation();
    return value == 1;
}

// Keeps the integer type of the members it fills, which are int32 in the stored form, and accepts
// the same two values as getFlag8. The encoders reduce these members to 0 or 1 first, otherwise a
// saved 5 would be refused on reading.
std::int32_t getFlag32(BlockReader& in)
{
    const auto value = in.get<std::int32_t>();
    if (value != 0 && value != 1)
        refuseAnnotation();
    return value;
}

// No length goes before the bytes because N fixes it; the reader has to ask for the same N, which
// is 16 for both identifiers of a body.
template <std::size_t N>
void putIdentifier(BlockWriter& out, const std::array<std::uint8_t, N>& identifier)
{
    out.putRaw(identifier.data(), identifier.size());
}

template <std::size_t N>
std::array<std::uint8_t, N> getIdentifier(BlockReader& in)
{
    std::array<std::uint8_t, N> identifier{};
    const auto raw = in.getRaw(N);
    std::copy(raw.begin(), raw.end(), identifier.begin());
    return identifier;
}

// Used for measured geometry, where NaN or infinity would spread through later calculations.
// Values that may legally be non-finite are read with get<double>() directly.
double getFiniteDouble(BlockReader& in)
{
    const double value = in.get<double>();
    if (!std::isfinite(value))
        refuseAnnotation();
    return value;
}

// The photo without its thumbnail, which the photo provider rebuilds.
void putPhoto(BlockWriter& out, const AnnotationPhotoData& photo)
{
    out.put<std::int32_t>(photo.width);
    out.put<std::int32_t>(photo.height);
    putWide(out, photo.fileName);
    out.putString(photo.mimeType);
    putCharBytes(out, photo.imageData);
    out.put<std::int32_t>(photo.source);
}

// A JPEG photo is checked like every other picture of a scan file before
// anything shows or exports it: a few hundred bytes must not announce
// gigabytes of pixels.
void refuseOversizedJpeg(const std::vector<char>& bytes)
{
    // Only data starting with the JPEG marker FF D8 is examined; empty images and other formats
    // pass unexamined. The casts matter where char is signed, because the byte FF would then be -1
    // and never equal 0xFF.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return;
    const auto size = jpegHeaderSize(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (!size)  // nothing decodes such a stream
        return;
    // The refusal text doubles as the result: an empty string means the size is within the limits,
    // and anything else is logged before the exception, which itself carries just a code.
    const std::string refusal = jpegSizeRefusal(size->x, size->y, bytes.size(), kStoredJpegLimits);
    if (refusal.empty())
        return;
    Tlog::line().markError() << "Annotation photo refused: " << refusal << std::endl;
    refuseAnnotation();
}

AnnotationPhotoData getPhoto(BlockReader& in)
{
    AnnotationPhotoData photo;
    photo.width = in.get<std::int32_t>();
    photo.height = in.get<std::int32_t>();
    // Zero is accepted, so a photo whose size was not filled in still loads. These two numbers are
    // not compared with the size in the JPEG header.
    if (photo.width < 0 || photo.height < 0)
        refuseAnnotation();
    photo.fileName = getWide(in);
    photo.mimeType = in.getString();
    photo.imageData = getCharBytes(in);
    refuseOversizedJpeg(photo.imageData);
    photo.source = in.get<std::int32_t>();
    // Checks a contiguous range, so a new source value outside these two constants needs the
    // bounds moved, or files containing it are refused.
    if (photo.source < kPhotoSource3dCam || photo.source > kPhotoSourceExternalCam)
        refuseAnnotation();
    return photo;
}

void putFieldValue(BlockWriter& out, const AnnotationFieldBase& field)
{
    // The static casts are valid only while fieldType() names the object's real class. A new field
    // type needs a case here and in getFieldValue; without one, the default branch stores the
    // field with no value and no error.
    switch (field.fieldType()) {
    case AnnotationFieldBase::Text: putWide(out, static_cast<const AnnotationFieldText&>(field).text); break;
    case AnnotationFieldBase::Url: out.putString(static_cast<const AnnotationFieldUrl&>(field).url); break;
    case AnnotationFieldBase::Number: out.put<double>(static_cast<const AnnotationFieldNumber&>(field).number); break;
    case AnnotationFieldBase::Photo: putPhoto(out, static_cast<const AnnotationFieldPhoto&>(field).photo); break;
    case AnnotationFieldBase::File: {
        const auto& file = static_cast<const AnnotationFieldFile&>(field);
        putWide(out, file.fileName);
        out.putString(file.mimeType);
        putCharBytes(out, file.content);
        break;
    }
    case AnnotationFieldBase::LatLong: {
        const auto& latLong = static_cast<const AnnotationFieldLatLong&>(field);
        out.put<double>(latLong.latitude);
        out.put<double>(latLong.longitude);
        out.put<double>(latLong.altitude);
        out.put<std::int32_t>(latLong.epsgCode);
        break;
    }
    default: break;  // plane and cylinder markers carry no value
    }
}

// Fills a field that createAnnotationField has already made from the stored type, so the type byte
// selects both the class and the layout read here.
void getFieldValue(BlockReader& in, AnnotationFieldBase& field)
{
    switch (field.fieldType()) {
    case AnnotationFieldBase::Text: static_cast<AnnotationFieldText&>(field).text = getWide(in); break;
    case AnnotationFieldBase::Url: static_cast<AnnotationFieldUrl&>(field).url = in.getString(); break;
    // Not checked for being finite: a NaN or infinity in a number field comes back as it was
    // stored.
    case AnnotationFieldBase::Number: static_cast<AnnotationFieldNumber&>(field).number = in.get<double>(); break;
    case AnnotationFieldBase::Photo: static_cast<AnnotationFieldPhoto&>(field).photo = getPhoto(in); break;
    case AnnotationFieldBase::File: {
        auto& file = static_cast<AnnotationFieldFile&>(field);
        file.fileName = getWide(in);
        file.mimeType = in.getString();
        file.content = getCharBytes(in);
        break;
    }
    case AnnotationFieldBase::LatLong: {
        // NaN is a legal "unknown" coordinate, so only the code is checked.
        auto& latLong = static_cast<AnnotationFieldLatLong&>(field);
        latLong.latitude = in.get<double>();
        latLong.longitude = in.get<double>();
        latLong.altitude = in.get<double>();
        latLong.epsgCode = in.get<std::int32_t>();
        break;
    }
    // Nothing is consumed for a marker, which leaves the reader at the extra bytes, just where
    // encodeField put them.
    default: break;
    }
}

// Builds one field as a separate byte list, which encodeAnnotationBody then stores with a length
// in front. The type goes first because decodeField needs it to create the object that receives
// the rest.
std::vector<std::uint8_t> encodeField(const AnnotationFieldBase& field)
{
    BlockWriter out;
    out.put<std::uint8_t>(static_cast<std::uint8_t>(field.fieldType()));
    putWide(out, field.name);
    // Any nonzero value becomes 1, since getFlag32 refuses everything but 0 and 1 when the field
    // is read again.
    out.put<std::int32_t>(field.isEditable != 0 ? 1 : 0);
    out.put<std::int32_t>(field.isMandatory != 0 ? 1 : 0);
    putFieldValue(out, field);
    putCharBytes(out, field.extraData);
    // bytes() returns a reference, so without the move the whole buffer would be copied. The
    // writer is local and is not used afterwards.
    return std::move(out.bytes());
}

// Rebuilds one field from its own byte list. The reader covers that list alone, so a wrong length
// inside a field cannot run into the next field.
std::shared_ptr<AnnotationFieldBase> decodeField(std::span<const std::uint8_t> body)
{
    BlockReader in(body);
    std::shared_ptr<AnnotationFieldBase> field(createAnnotationField(in.get<std::uint8_t>()));
    // A null result means the type byte is unknown. It is refused rather than skipped, because
    // dropping the field would lose it at the next save.
    if (!field)
        refuseAnnotation();
    field->name = getWide(in);
    field->isEditable = getFlag32(in);
    field->isMandatory = getFlag32(in);
    getFieldValue(in, *field);
    field->extraData = getCharBytes(in);
    // Bytes left over mean the stored lengths and the field's type disagree, so the values read so
    // far cannot be relied on.
    if (!in.atEnd())
        refuseAnnotation();
    return field;
}

// Creates the object whose class decides which own part decodeAnnotationBody reads later. None,
// Line and unknown numbers reach the default case and are refused before anything else of the body
// is read.
std::shared_ptr<SceneAnnotation> makeOfKind(std::uint8_t kind)
{
    switch (kind) {
    case SceneAnnotation::Point: return std::make_shared<SceneAnnotation>();
    case SceneAnnotation::Photo: return std::make_shared<SceneAnnotationPhoto>();
    case SceneAnnotation::CoordLatLong: return std::make_shared<SceneAnnotationCoord>();
    case SceneAnnotation::Unfinished: return std::make_shared<SceneAnnotationUnfinished>();
    // The id -1, the empty fit and the zero vector are placeholders; getPlanePart later overwrites
    // the id and the fit.
    case SceneAnnotation::Plane: return std::make_shared<ScenePrimitivePlane>(-1, DetectedPlane{}, TooN::Zeros);
    case SceneAnnotation::Cylinder:
        return std::make_shared<ScenePrimitiveCylinder>(-1, DetectedCylinder{}, TooN::Zeros);
    default: refuseAnnotation();
    }
}

void putPointOf3(BlockWriter& out, const TooN::Vector<3, double>& v)
{
    for (int i = 0; i < 3; ++i)
        out.put<double>(v[i]);
}

TooN::Vector<3, double> getFiniteVector(BlockReader& in)
{
    TooN::Vector<3, double> v;
    for (int i = 0; i < 3; ++i)
        v[i] = getFiniteDouble(in);
    return v;
}

// The fit of a detected plane and its covered cells; the mesh is not stored
// (it is made again from them when first drawn).
void putPlanePart(BlockWriter& out, const ScenePrimitivePlane& p)
{
    out.put<std::int32_t>(p.id);
    out.putBool(p.plane.valid);
    out.put<double>(p.plane.support);
    putPointOf3(out, p.plane.point);
    putPointOf3(out, p.plane.normal);
    putPointOf3(out, p.plane.seedPoint);
    putCoverage(out, p.plane.coveredCells);
}

// Follows the order of putPlanePart. The coverage map comes last and checks its own contents, so
// an invalid tree refuses the whole annotation and not just its map.
void getPlanePart(BlockReader& in, ScenePrimitivePlane& p)
{
    p.id = in.get<std::int32_t>();
    p.plane.valid = getFlag8(in);
    p.plane.support = getFiniteDouble(in);
    p.plane.point = getFiniteVector(in);
    p.plane.normal = getFiniteVector(in);
    p.plane.seedPoint = getFiniteVector(in);
    p.plane.coveredCells = getCoverage(in);
}

void putCylinderPart(BlockWriter& out, const ScenePrimitiveCylinder& c)
{
    out.put<std::int32_t>(c.id);
    out.putBool(c.cylinder.valid);
    out.put<double>(c.cylinder.support);
    out.putBool(c.cylinder.spareFlag);
    out.put<double>(c.cylinder.spareValue);
    putPointOf3(out, c.cylinder.axisPoint);
    putPointOf3(out, c.cylinder.axisDirection);
    out.put<double>(c.cylinder.radius);
    out.putBool(c.cylinder.inward);
    putPointOf3(out, c.cylinder.seedPoint);
    putCoverage(out, c.cylinder.coveredCells);
}

void getCylinderPart(BlockReader& in, ScenePrimitiveCylinder& c)
{
    c.id = in.get<std::int32_t>();
    c.cylinder.valid = getFlag8(in);
    c.cylinder.support = getFiniteDouble(in);
    c.cylinder.spareFlag = getFlag8(in);
    // Read without the finite check given to the support and radius around it, so a NaN stored
    // here does not refuse the cylinder.
    c.cylinder.spareValue = in.get<double>();
    c.cylinder.axisPoint = getFiniteVector(in);
    c.cylinder.axisDirection = getFiniteVector(in);
    c.cylinder.radius = getFiniteDouble(in);
    c.cylinder.inward = getFlag8(in);
    c.cylinder.seedPoint = getFiniteVector(in);
    c.cylinder.coveredCells = getCoverage(in);
}

void putUnfinishedPart(BlockWriter& out, const SceneAnnotationUnfinished& unfinished)
{
    out.putBool(unfinished.initialized);
    out.put<std::uint8_t>(unfinished.targetKind);
    out.put<float>(unfinished.centreDepth);
    putPhoto(out, unfinished.photo);
}

void getUnfinishedPart(BlockReader& in, SceneAnnotationUnfinished& unfinished)
{
    unfinished.initialized = getFlag8(in);
    const auto target = in.get<std::uint8_t>();
    // The target is the kind the unfinished annotation is to become, so None, Line and Unfinished
    // itself are excluded by name, and values above CoordLatLong by range. The test comes before
    // the cast, so the enum member does not receive an unlisted high value.
    if (target == SceneAnnotation::None || target == SceneAnnotation::Line || target == SceneAnnotation::Unfinished
        || target > SceneAnnotation::CoordLatLong)
        refuseAnnotation();
    unfinished.targetKind = static_cast<SceneAnnotation::Kind>(target);
    unfinished.centreDepth = in.get<float>();
    unfinished.photo = getPhoto(in);
}

// Children must have a higher index than their parent, so each step down the tree raises the index
// and a walk ends after at most nodeCount nodes. With 5 nodes, node 2 may point to 3, 4 or
// kNoChild; 2 would loop and 5 is past the end. The last node can therefore have no children.
bool isValidChild(std::uint32_t child, std::uint32_t parent, std::uint32_t nodeCount)
{
    return child == CellQuadtree::kNoChild || (child > parent && child < nodeCount);
}

bool isPositiveSize(double size)
{
    return std::isfinite(size) && size > 0.0;
}

} // namespace

// For planes and cylinders the reported type alone is not enough: the own part is chosen by the
// object's class. A base object that merely reports Plane would be saved without its plane part,
// and decoding would then misread the bytes that follow.
bool isStorableAnnotation(const SceneAnnotation& annotation)
{
    switch (annotation.type()) {
    case SceneAnnotation::Point:
    case SceneAnnotation::Photo:
    case SceneAnnotation::CoordLatLong:
    case SceneAnnotation::Unfinished: return true;
    case SceneAnnotation::Plane: return dynamic_cast<const ScenePrimitivePlane*>(&annotation) != nullptr;
    case SceneAnnotation::Cylinder: return dynamic_cast<const ScenePrimitiveCylinder*>(&annotation) != nullptr;
    default: return false;
    }
}

std::vector<std::uint8_t> encodeAnnotationBody(const SceneAnnotation& a)
{
    // Checked before anything is written, and thrown as a caller's mistake rather than a file
    // error. encodeAnnotationBlock filters its list first, so it does not run into this.
    if (!isStorableAnnotation(a))
        throw std::invalid_argument("no stored form for annotations of kind " + std::to_string(a.kind()));
    BlockWriter out;
    out.put<std::uint8_t>(a.type());
    putIdentifier(out, a.identifier());
    for (int i = 0; i < 3; ++i)
        out.put<float>(a.position()[i]);
    out.putBool(a.visible);
    out.putSe3(a.cameraPose);
    out.put<float>(a.cameraPoseDistance);
    out.put<std::int32_t>(a.classIsBuiltIn != 0 ? 1 : 0);
    putIdentifier(out, a.quinceUid);
    putWide(out, a.className);
    out.putCount(a.fields().size());
    for (const auto& field : a.fields())
        out.putBytes(encodeField(*field));
    // The own part carries neither a tag nor a length; the kind byte at the start tells the
    // decoder which one follows. Points, photos and coordinate annotations match no branch and
    // store nothing here.
    if (const auto* unfinished = dynamic_cast<const SceneAnnotationUnfinished*>(&a))
        putUnfinishedPart(out, *unfinished);
    else if (const auto* plane = dynamic_cast<const ScenePrimitivePlane*>(&a))
        putPlanePart(out, *plane);
    else if (const auto* cylinder = dynamic_cast<const ScenePrimitiveCylinder*>(&a))
        putCylinderPart(out, *cylinder);
    putCharBytes(out, a.extraData);
    return std::move(out.bytes());
}

// Reads in exactly the order of encodeAnnotationBody. The new object stays local until the last
// check, so an exception at any step discards it together with the fields added so far.
std::shared_ptr<SceneAnnotation> decodeAnnotationBody(std::span<const std::uint8_t> body)
{
    BlockReader in(body);
    auto a = makeOfKind(in.get<std::uint8_t>());
    a->setIdentifier(getIdentifier<16>(in));
    AnnotationPosition position;
    for (int i = 0; i < 3; ++i) {
        position[i] = in.get<float>();
        // One non-finite coordinate refuses the body. The camera distance further down is read
        // without such a test.
        if (!std::isfinite(position[i]))
            refuseAnnotation();
    }
    a->setPosition(position);
    a->visible = getFlag8(in);
    a->cameraPose = in.getSe3();
    a->cameraPoseDistance = in.get<float>();
    a->classIsBuiltIn = getFlag32(in);
    a->quinceUid = getIdentifier<16>(in);
    a->className = getWide(in);
    // Each field needs 4 bytes for its length plus at least 17 of its own. With 100 bytes left, a
    // count of 4 passes (100 / 21 = 4) and 5 is refused before any field is decoded.
    const std::size_t fieldCount = in.getCount(4 + kMinFieldBytes);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::vector<std::uint8_t> fieldBody = in.getBytes();
        a->fields().push_back(decodeField(fieldBody));
    }
    // The class was set by makeOfKind from the kind byte, so these casts pick the same part the
    // encoder wrote.
    if (auto* unfinished = dynamic_cast<SceneAnnotationUnfinished*>(a.get()))
        getUnfinishedPart(in, *unfinished);
    else if (auto* plane = dynamic_cast<ScenePrimitivePlane*>(a.get()))
        getPlanePart(in, *plane);
    else if (auto* cylinder = dynamic_cast<ScenePrimitiveCylinder*>(a.get()))
        getCylinderPart(in, *cylinder);
    // Can be located only once the own part has been read in full, since that part has no length
    // by which to skip it.
    a->extraData = getCharBytes(in);
    if (!in.atEnd())
        refuseAnnotation();
    return a;
}

std::vector<std::uint8_t> encodeAnnotationBlock(const std::vector<std::shared_ptr<SceneAnnotation>>& annotations)
{
    // Bodies are encoded first because the count stands in front of them and must match what is
    // really written. A list of five with one null entry and one without a stored form gives a
    // count of 3.
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const auto& annotation : annotations) {
        if (!annotation)
            continue;
        if (!isStorableAnnotation(*annotation)) {
            Tlog::line().markError() << "Annotation " << annotation->uid() << " of kind " << annotation->kind()
                                     << " has no stored form; not saved" << std::endl;
            continue;
        }
        bodies.push_back(encodeAnnotationBody(*annotation));
    }
    BlockWriter out;
    out.putCount(bodies.size());
    for (const auto& body : bodies)
        out.putBytes(body);
    return std::move(out.bytes());
}

std::vector<std::shared_ptr<SceneAnnotation>> decodeAnnotationBlock(std::span<const std::uint8_t> block)
{
    BlockReader in(block);
    // The count is limited by the bytes left before reserve uses it: 680 bytes allow at most 10
    // bodies at 4 + 64 each, so a small damaged block cannot request a huge list.
    const std::size_t count = in.getCount(4 + kMinBodyBytes);
    std::vector<std::shared_ptr<SceneAnnotation>> annotations;
    annotations.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::uint8_t> body = in.getBytes();
        // A single refused body ends the whole block; the annotations decoded before it are
        // released with the local vector.
        annotations.push_back(decodeAnnotationBody(body));
    }
    if (!in.atEnd())
        refuseAnnotation();
    return annotations;
}

// nodeCount, not the size of the vectors, decides how many nodes are written, so both payload and
// nodes must hold at least that many entries.
void putCoverage(BlockWriter& out, const CellQuadtree& c)
{
    for (std::int32_t v : {c.x0, c.y0, c.x1, c.y1, c.centreX, c.centreY})
        out.put<std::int32_t>(v);
    out.put<std::uint32_t>(c.growthChunk);
    out.put<std::uint8_t>(c.defaultPayload);
    for (double v : {c.originX, c.originY, c.cellSizeX, c.cellSizeY})
        out.put<double>(v);
    out.putBool(c.wrapX);
    out.putBool(c.wrapY);
    out.putCount(c.nodeCount);
    for (std::uint32_t i = 0; i < c.nodeCount; ++i) {
        out.put<std::uint8_t>(c.payload[i]);
        for (std::uint32_t child : c.nodes[i])
            out.put<std::uint32_t>(child);
    }
}

CellQuadtree getCoverage(BlockReader& in)
{
    CellQuadtree c;
    for (std::int32_t* v : {&c.x0, &c.y0, &c.x1, &c.y1, &c.centreX, &c.centreY})
        *v = in.get<std::int32_t>();
    c.growthChunk = in.get<std::uint32_t>();
    c.defaultPayload = in.get<std::uint8_t>();
    for (double* v : {&c.originX, &c.originY, &c.cellSizeX, &c.cellSizeY})
        *v = in.get<double>();
    c.wrapX = getFlag8(in);
    c.wrapY = getFlag8(in);
    // Detection builds its squares from 0 with at most 30 levels; a box
    // further out would only feed overflowing cell arithmetic downstream.
    constexpr std::int32_t kMaxCorner = std::int32_t(1) << 30;
    // Both limits are inclusive: 1073741824 and its negative pass, and one step beyond either is
    // refused.
    const auto outside = [](std::int32_t v) { return v < -kMaxCorner || v > kMaxCorner; };
    const bool badBox = outside(c.x0) || outside(c.y0) || outside(c.x1) || outside(c.y1) || outside(c.centreX) ||
                        outside(c.centreY);
    // A box with equal corners is accepted, a reversed one is not. Origins may be any finite
    // number, but cell sizes must also be above zero.
    if (c.growthChunk == 0 || c.x1 < c.x0 || c.y1 < c.y0 || badBox || !std::isfinite(c.originX) || !std::isfinite(c.originY)
        || !isPositiveSize(c.cellSizeX) || !isPositiveSize(c.cellSizeY))
        refuseAnnotation();
    // Each node takes 17 bytes, so the count is bounded by the data before the two vectors are
    // resized. The cast loses nothing, because the stored count has 32 bits.
    c.nodeCount = static_cast<std::uint32_t>(in.getCount(kNodeBytes));
    if (c.nodeCount == 0)  // the root always exists
        refuseAnnotation();
    c.nodes.resize(c.nodeCount);
    c.payload.resize(c.nodeCount);
    for (std::uint32_t i = 0; i < c.nodeCount; ++i) {
        c.payload[i] = in.get<std::uint8_t>();
        for (std::uint32_t& child : c.nodes[i]) {
            child = in.get<std::uint32_t>();
            // Checked against the announced count and not against nodes read so far, since valid
            // children lie further on in the list.
            if (!isValidChild(child, i, c.nodeCount))
                refuseAnnotation();
        }
    }
    return c;
}

} // namespace scanfile
