/*
 * Packs one point-to-point measurement into bytes and unpacks it again. Encoding checks nothing;
 * decoding reads the fields in the same order and throws a ReadException through refuse at the
 * first value out of range. The logging variant turns that exception into an empty result, so that
 * one bad body need not end a whole reading.
 */
#include "scene/io/MeasurementBody.h"

#include <algorithm>
#include <cmath>

#include "core/Tlog.h"
#include "scene/io/BlockCoding.h"
#include "scene/io/ReadException.h"

namespace scanfile {

namespace {

constexpr std::int32_t kBodyRefused = 1;  // the reader's stream error
// A UID is the text of a UUID; anything much longer is not one of ours.
constexpr std::size_t kMaxUidBytes = 64;

void refuse()
{
    throw slim_interface::ReadException(kBodyRefused);
}

std::array<float, 3> getFinitePoint(BlockReader& in)
{
    std::array<float, 3> point{};
    in.getArray(point);
    if (!std::all_of(point.begin(), point.end(), [](float v) { return std::isfinite(v); }))
        refuse();
    return point;
}

MeasurementPrimitiveReference getTarget(BlockReader& in)
{
    MeasurementPrimitiveReference target;
    target.kind = in.get<std::int32_t>();
    target.id = in.get<std::int32_t>();
    // An id of -1 passes and -2 does not; both ends of the kind range are accepted.
    if (target.kind < MeasurementTargetType::NONE || target.kind > MeasurementTargetType::PHOTO || target.id < -1)
        refuse();
    return target;
}

} // namespace

std::vector<std::uint8_t> encodeMeasurementBody(const SceneMeasurementPointToPoint& m)
{
    // The caller must see to a UID of 1 to 64 bytes and finite points, or decodeMeasurementBody
    // will refuse what is written here.
    BlockWriter out;
    out.putString(m.uid);
    out.putArray(m.start);
    out.putArray(m.end);
    out.putArray(m.auxiliaryStart);
    out.putArray(m.auxiliaryEnd);
    out.putBool(m.visible);
    out.putBool(m.usesAuxiliaryPoints);
    for (const MeasurementPrimitiveReference& target : m.primitives) {
        out.put<std::int32_t>(target.kind);
        out.put<std::int32_t>(target.id);
    }
    out.putString(m.caption);
    out.putBytes(m.extraBytes);
    return std::move(out.bytes());
}

SceneMeasurementPointToPoint decodeMeasurementBody(std::span<const std::uint8_t> body)
{
    BlockReader in(body);
    SceneMeasurementPointToPoint m;
    m.uid = in.getString();
    if (m.uid.empty() || m.uid.size() > kMaxUidBytes)
        refuse();
    m.start = getFinitePoint(in);
    m.end = getFinitePoint(in);
    m.auxiliaryStart = getFinitePoint(in);
    m.auxiliaryEnd = getFinitePoint(in);
    // Flags are stored as 0 or 1; another value means a damaged body, and
    // reading it back as true would not store the same bytes again.
    const auto flag = [&in] {
        const auto value = in.get<std::uint8_t>();
        if (value > 1)
            refuse();
        return value == 1;
    };
    m.visible = flag();
    m.usesAuxiliaryPoints = flag();
    for (MeasurementPrimitiveReference& target : m.primitives)
        target = getTarget(in);
    m.caption = in.getString();
    m.extraBytes = in.getBytes();
    // Bytes after the last field would be lost when the measurement is stored again.
    if (!in.atEnd())
        refuse();
    // The count is not in the body, since both points are always written.
    m.numPoints = 2;
    return m;
}

std::optional<SceneMeasurementPointToPoint> readMeasurementBodyOrLog(std::span<const std::uint8_t> body,
                                                                     const std::string& source)
{
    // Only a ReadException is absorbed; anything else, such as running out of memory, still
    // reaches the caller.
    try {
        return decodeMeasurementBody(body);
    } catch (const slim_interface::ReadException&) {
        Tlog::line().markError() << "Skipped a damaged measurement (" << body.size() << " bytes) in " << source
                                 << std::endl;
        return std::nullopt;
    }
}

} // namespace scanfile
