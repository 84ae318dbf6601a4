// Coordinate systems of a scan, camera pose lists, and scale-bar definitions.

#include "scene/SceneCoordinates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/PosePredicates.h"

// Moves poses between the coordinate systems of a scan, writes camera poses as text matrices and
// parses scale-bar definitions. A system is named by an integer code: getCoordinateTransform turns
// a code into a rigid transform, which writePoseList inverts and applies to the exported poses,
// while coordinateCodeOfPose goes from a pose back to a code. loadScaleBarDefinitions splits its
// text with splitString, checks the fields with the two whole-field parsers and falls back to
// defaultScaleBars when no row is usable.
AffineTransform composeTransformWithPose(const TooN::SE3<double>& transform, const TooN::SIM3<double>& pose)
{
    AffineTransform out;
    const TooN::Matrix<3, 3, double> A = transform.get_rotation().get_matrix();
    // The transform is rigid, so the pose's scale enters the linear part alone: x goes to A(sRx +
    // t) + a.
    out.linear = pose.get_scale() * (A * pose.get_rotation().get_matrix());
    out.translation = A * pose.get_translation() + transform.get_translation();
    return out;
}

bool isIdentityRotation(const TooN::SIM3<double>& pose)
{
    // ln() gives the rotation vector, whose length is the angle in radians. The bound on its
    // square allows about 3.2e-6 rad; translation and scale are not looked at.
    const TooN::Vector<3, double> w = pose.get_rotation().ln();
    return w * w < 1e-11;
}

bool isIdentitySim3(const TooN::SIM3<double>& pose)
{
    const TooN::Vector<3, double>& t = pose.get_translation();
    // The bound is on the squared length, so a translation shorter than 0.001 passes.
    const TooN::Vector<3, float> tf = TooN::makeVector<float>(t[0], t[1], t[2]);
    return isIdentityRotation(pose) && tf * tf < 1e-6f && std::abs(pose.get_scale() - 1.0) < 1e-5;
}

void splitString(const std::string& text, char delimiter, std::vector<std::string>& out)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, end - start));
        // After a trailing delimiter start equals the text size, which substr accepts: "a," gives
        // "a" and an empty piece.
        start = end + 1;
    }
}

// --- coordinate systems

TooN::SE3<double> Scene::getCoordinateTransform(int code)
{
    switch (code) {
    case kCoordsGlobal:
        return TooN::SE3<double>();
    case kCoordsTargets:
        // A system that is not available yields the identity, so callers get global coordinates
        // and no error; the verbose log is the one trace of it.
        if (!hasControlTargetTransform()) {
            Tlog::verboseLine() << "Control target transform requested but no target transform available"
                                << std::endl;
            return TooN::SE3<double>();
        }
        return mControlTargetTransform;
    case kCoordsUser:
        return mUserCoordinateSystem.isActive() ? mUserCoordinateSystem.getPose() : TooN::SE3<double>();
    case kCoordsAutoDetected:
        if (!mPrincipalPlanes.hasPlanes()) {
            Tlog::verboseLine() << "COORDS_AUTODETECTED requested but no auto coord system available!" << std::endl;
            return TooN::SE3<double>();
        }
        return TooN::SE3<double>(mPrincipalPlanes.pose.get_rotation(), mPrincipalPlanes.pose.get_translation());
    case kCoordsDesign: {
        // The result is built before the read access ends, so the caller holds a copy and no
        // reference into the shared data.
        GuardedValue<SceneDesignData>::ReadAccess design(mShared.designData);
        return design->inverseDesignPose().value_or(TooN::SE3<double>());
    }
    default:
        Tlog::line() << "getCoordinateTransform: Unknown transform code: " << code << std::endl;
        return TooN::SE3<double>();
    }
}

namespace {

// Rotation columns axisA, axisB and -g from the gravity direction g.
TooN::SE3<double> gravityAlignedFrame(const TooN::Vector<3, float>& gravity)
{
    const TooN::Vector<3, float> g = TooN::unit(gravity);
    // The cross products make a right-handed frame whose third axis points against gravity. For g
    // = (0, 0, -1), axisB is (0, 1, 0), axisA is (1, 0, 0) and the rotation is the identity.
    const TooN::Vector<3, float> axisB = TooN::unit(TooN::makeVector(1.0f, 0.0f, 0.0f) ^ g);
    const TooN::Vector<3, float> axisA = TooN::unit(g ^ axisB);
    TooN::Matrix<3, 3, double> R;
    for (int r = 0; r < 3; ++r) {
        R[r][0] = axisA[r];
        R[r][1] = axisB[r];
        R[r][2] = -g[r];
    }
    return TooN::SE3<double>(TooN::SO3<double>(R), TooN::makeVector(0.0, 0.0, 0.0));
}

} // namespace

int Scene::coordinateCodeOfPose(const TooN::SE3<double>& pose) const
{
    // The order of the tests settles ties: an identity pose is global even if the user system is
    // also the identity, and a pose that fits both user and target systems is reported as user.
    if (isIdentityPose(pose))
        return kCoordsGlobal;
    const TooN::SE3<double> user = mUserCoordinateSystem.getPose();
    if (posesNearlyEqual(pose, user, 1e-4, 0.001))
        return kCoordsUser;
    if (posesNearlyEqual(pose, mControlTargetTransform, 1e-4, 0.001))
        return kCoordsTargets;
    // A gravity-aligned frame needs a gravity direction to be built from.
    if (mExportGravity * mExportGravity > 0.0f && posesNearlyEqual(pose, gravityAlignedFrame(mExportGravity), 1e-4, 0.001))
        return kCoordsGravity;
    // An unrecognised pose gets the same code as the identity, so the result alone does not prove
    // a match. The auto-detected and design systems are not compared.
    return kCoordsGlobal;
}

void Scene::writePoseList(int code, bool keyFrames, double scale, const std::string& prefix, std::ostream& stream)
{
    // The stream belongs to the caller, so its number format is saved here and put back after the
    // last row.
    const std::ios::fmtflags oldFlags = stream.flags();
    const std::streamsize oldPrecision = stream.precision();
    stream.setf(std::ios::fixed, std::ios::floatfield);
    stream.precision(7);

    const TooN::SE3<double> C = getCoordinateTransform(code).inverse();
    std::vector<TooN::SIM3<double>> poses;
    if (keyFrames) {
        for (const Quince* quince : mQuinces)
            poses.push_back(quince->mPose);
    } else {
        // The read access lasts for this block only; the poses are copied so that the formatting
        // below runs without it.
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(mShared.hiResShots);
        for (const HiResShot& shot : shots->shots)
            poses.push_back(shot.pose);
    }
    const TooN::Matrix<3, 3, double> CR = C.get_rotation().get_matrix();
    for (std::size_t i = 0; i < poses.size(); ++i) {
        const TooN::Matrix<3, 3, double> R = poses[i].get_rotation().get_matrix();
        const TooN::Vector<3, double>& t = poses[i].get_translation();
        const double s = poses[i].get_scale();
        // Inverts y = sRx + t into x = R^T(y - t)/s, then applies C. With R and C the identity, s
        // = 2 and t = (4, 0, 0), the linear part is 0.5 times the identity and the translation
        // (-2, 0, 0).
        const TooN::Matrix<3, 3, double> inverseRotation = R.T();
        const TooN::Vector<3, double> inverseTranslation = -(inverseRotation * t) / s;
        const TooN::Matrix<3, 3, double> linear = (CR * inverseRotation) * (1.0 / s);
        const TooN::Vector<3, double> translation = CR * inverseTranslation + C.get_translation();
        char index[16];
        // The number is the position in the list, from zero: the first row is named 00000.jpg
        // after its prefix.
        std::snprintf(index, sizeof index, "%05d.jpg", static_cast<int>(i));
        stream << prefix << (keyFrames ? "_SensorFrame_" : "_HiResShot_") << index << ",";
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                stream << linear[r][c] << " ";
            // Only the translation carries length units, so the linear part is not divided. The
            // divisor must not be zero.
            stream << translation[r] / scale << " ";
        }
        // The fixed last row completes a 4 x 4 matrix, written row by row on one line.
        stream << 0.0 << " " << 0.0 << " " << 0.0 << " " << 1.0 << " " << "\r\n";
    }
    stream.flags(oldFlags);
    stream.precision(oldPrecision);
}

// --- scale bars

brunson::ScaleBarSet Scene::defaultScaleBars()
{
    return brunson::ScaleBarSet({{537, 551}, {531, 532}, {581, 582}}, {1200, 2200, 3200, 4200, 5200, 6200},
                                {{0.7f, 0.0f, 0.1f, 0.55f, 0}, {0.0f, 0.75f, 0.0f, 0.55f, 0}, {0.1f, 0.1f, 0.8f, 0.55f, 0}},
                                {});
}

namespace {

// An optional sign and one or more digits, nothing else; saturates far
// beyond any id so that clamping gives the bound.
bool parseWholeInteger(const std::string& field, long long& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    // Rejects an empty field and a lone sign.
    if (i == field.size())
        return false;
    long long value = 0;
    for (; i < field.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(field[i])))
            return false;
        // Capping at every digit keeps the next multiplication far inside the range of long long,
        // however long the field is.
        value = std::min(value * 10 + (field[i] - '0'), 1000000000000LL);
    }
    out = negative ? -value : value;
    return true;
}

// A finite decimal number filling the whole field.
bool parseWholeDecimal(const std::string& field, double& out)
{
    if (field.empty())
        return false;
    const char* first = field.data();
    const char* last = field.data() + field.size();
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    if (*first == '+')
        ++first;
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, out);
    // The end check rejects trailing text such as "1.5mm"; the finite check is needed because
    // from_chars also reads "inf" and "nan".
    return error == std::errc() && end == last && std::isfinite(out);
}

} // namespace

void Scene::loadScaleBarDefinitions(const std::string& text)
{
    // Checked before anything is assigned, so the current scale bars survive the exception.
    if (text.size() > kMaxScaleBarTextBytes)
        throw GSUserException("File is too large!");
    if (text.empty()) {
        mScaleBars = defaultScaleBars();
        return;
    }
    const brunson::ScaleBarSet defaults = defaultScaleBars();
    std::vector<brunson::ScaleBarSet::TagPair> pairs;
    std::vector<float> lengths;
    std::vector<brunson::ScaleBarColor> colours;
    std::size_t nextDefaultColour = 0;

    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The shortest usable row, "1,2,3", has five characters.
        if (line.size() <= 4 || line[0] == '#')
            continue;
        // Removes every space, also inside a field ("12 34" becomes 1234), and the carriage return
        // that getline leaves on CRLF text.
        line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }),
                   line.end());
        std::vector<std::string> fields;
        splitString(line, ',', fields);
        if (fields.size() != 3 && fields.size() != 7)
            continue;
        long long idA = 0;
        long long idB = 0;
        double length = 0.0;
        // A bad row is dropped before any list grows, which keeps pairs, lengths and colours at
        // matching indices.
        if (!parseWholeInteger(fields[0], idA) || !parseWholeInteger(fields[1], idB) ||
            !parseWholeDecimal(fields[2], length))
            continue;
        // Out-of-range ids are pulled to the bound, not rejected: -5 becomes 0 and 12345678
        // becomes 9999999.
        pairs.emplace_back(static_cast<std::int32_t>(std::clamp(idA, 0LL, 9999999LL)),
                           static_cast<std::int32_t>(std::clamp(idB, 0LL, 9999999LL)));
        lengths.push_back(static_cast<float>(std::clamp(length, 0.0, 9999999.9)));

        double rgba[4] = {0, 0, 0, 0};
        // One unreadable colour field discards the row's whole colour; the row itself stays and
        // takes a default.
        bool ownColour = fields.size() == 7;
        for (int k = 0; ownColour && k < 4; ++k)
            ownColour = parseWholeDecimal(fields[3 + k], rgba[k]);
        if (ownColour) {
            brunson::ScaleBarColor colour;
            colour.red = static_cast<float>(std::clamp(rgba[0], 0.0, 1.0));
            colour.green = static_cast<float>(std::clamp(rgba[1], 0.0, 1.0));
            colour.blue = static_cast<float>(std::clamp(rgba[2], 0.0, 1.0));
            colour.alpha = static_cast<float>(std::clamp(rgba[3], 0.0, 1.0));
            colours.push_back(colour);
        } else {
            // The index advances only on rows without a colour of their own. If the second of
            // three rows has one, the first and third take defaults 0 and 1.
            colours.push_back(defaults.colours()[nextDefaultColour]);
            nextDefaultColour = (nextDefaultColour + 1) % defaults.colours().size();
        }
    }
    if (pairs.empty()) {
        mScaleBars = defaults;
        return;
    }
    mScaleBars = brunson::ScaleBarSet(pairs, lengths, colours, lengths);
}
