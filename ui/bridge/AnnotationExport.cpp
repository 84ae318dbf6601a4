/*
 * Turns the values of annotations into JSON records and writes these as JSON or CSV, with photos
 * as separate files. A record begins in startRecord, gains keys through the add functions, and
 * reaches the disk in writeExportFile, which renders the full text first and then hands it over
 * for a crash-safe write. Lengths are divided by the same unit scale throughout. The photo folder
 * is the only state kept between calls, and it is created by the first photo.
 */
#include "ui/bridge/AnnotationExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "core/GSException.h"
#include "core/NumberText.h"
#include "platform/CrashSafeFile.h"
#include "scene/StoredPictureLimits.h"
#include "shell/FileTypes.h"
#include "scene/annotations/PhotoDecoding.h"
#include "geo/GnssData.h"
#include "geo/StatePlaneInfo.h"

namespace annotation_export {

namespace {

// The scale is the number of scene units in one export unit: 900 with a scale of 1000 gives 0.9.
// It must not be zero, as the result would be infinite or NaN, which JSON output writes as null.
nlohmann::json scaled(const TooN::Vector<3, double>& v, double unitScale)
{
    return nlohmann::json::array({v[0] / unitScale, v[1] / unitScale, v[2] / unitScale});
}

// For points only: directions and normals take the rotation alone, because a shift would change
// where they point.
TooN::Vector<3, double> transformed(const TooN::SE3<double>& pose, const TooN::Vector<3, double>& point)
{
    return pose.get_rotation() * point + pose.get_translation();
}

// An output stream's default formatting (six significant digits).
std::string defaultNumber(double value)
{
    // Six significant digits shorten large values: 1234567.0 becomes 1.23457e+06. JSON output does
    // not pass through here and keeps full precision.
    return NumberText::general(value, 6);
}

// Distinct kinds of the records, by their "Type" value.
bool severalTypes(const Record& records)
{
    // Records without a "Type" are not counted, and a null value, meaning nothing was exported,
    // has no kinds and gives false.
    std::set<std::string> types;
    if (records.is_array())
        for (const Record& record : records)
            if (record.contains("Type"))
                types.insert(record["Type"].dump());
    return types.size() > 1;
}

} // namespace

int kindForFilter(int filter)
{
    // The kinds do not run in step with the filter values: 2 gives 3, but 3 gives 5 and 5 gives 6.
    // kFilterNone is 4, so no other case may use that value.
    switch (filter) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 5;
    case kFilterNone: return kAllKinds;
    case 5: return 6;
    case 6: return 7;
    default: return 0;
    }
}

std::string formatLatitude(double degrees)
{
    return DegMinSec::fromLatitude(degrees).toString();
}

std::string formatLongitude(double degrees)
{
    return DegMinSec::fromLongitude(degrees).toString();
}

std::string latLongFieldText(double latitude, double longitude, double height, double epsg, double unitScale,
                             const std::string& unitName)
{
    // The code arrives as a double and is rounded, not cut, so 4325.9999 prints as 4326.
    return latLongAltitudeText(latitude, longitude, height, unitScale, unitName) +
           "; EPSG: " + std::to_string(static_cast<long long>(std::llround(epsg)));
}

std::string statePlaneCoordText(double easting, double northing, double height, double unitScale,
                                const std::string& unitName)
{
    // Easting, northing and height share one divisor, so all three must come in the same length
    // unit.
    return "[" + NumberText::fixed(easting / unitScale, 6) + ", " + NumberText::fixed(northing / unitScale, 6) + ", " +
           NumberText::fixed(height / unitScale, 6) + "] " + unitName;
}

bool addStatePlaneKeys(Record& record, const std::string& fieldName, double latitude, double longitude, double height,
                       double epsg, double unitScale, const std::string& unitName)
{
    StatePlaneInfo info;
    const bool nad83 = StatePlaneInfo::isNad83Code(static_cast<int>(std::lround(epsg)));
    // The conversion is tried before the record is touched, so a point outside every zone leaves
    // no half-filled pair of keys.
    if (!info.convertToStatePlaneCoord(latitude, longitude, nad83))
        return false;
    record[fieldName + "_StatePlaneCoord"] =
        statePlaneCoordText(info.getConvertedX(), info.getConvertedY(), height, unitScale, unitName);
    record[fieldName + "_StatePlaneArea"] = info.getAreaName().toStdString();
    return true;
}

Record startRecord(const std::string& unitName, const std::string& uid, const std::string& typeName)
{
    Record record = Record::object();
    record["Unit"] = unitName;
    record["UID"] = uid;
    record["Type"] = typeName;
    return record;
}

void addPositionKeys(Record& record, const TooN::Vector<3, double>& scenePos, const TooN::SE3<double>& toExport,
                     double unitScale)
{
    record["ScenePos"] = scaled(scenePos, unitScale);
    record["ExportPos"] = scaled(transformed(toExport, scenePos), unitScale);
}

void addPhotoKeys(Record& record, int width, int height, const std::string& extension)
{
    record["width"] = width;
    record["height"] = height;
    record["Extension"] = extension;
}

void addCylinderKeys(Record& record, const TooN::Vector<3, double>& point, const TooN::Vector<3, double>& direction,
                     double radius, const TooN::SE3<double>& toExport, double unitScale)
{
    record["CylinderScenePos"] = scaled(point, unitScale);
    record["CylinderSceneDirection"] = scaled(direction, unitScale);
    record["CylinderExportPos"] = scaled(transformed(toExport, point), unitScale);
    record["CylinderExportDirection"] = scaled(toExport.get_rotation() * direction, unitScale);
    // In the export's unit like every other length of the record.
    record["CylinderRadius"] = radius / unitScale;
}

void addPlaneKeys(Record& record, const TooN::Vector<3, double>& point, const TooN::Vector<3, double>& normal,
                  const TooN::SE3<double>& toExport, double unitScale)
{
    record["PlaneScenePos"] = scaled(point, unitScale);
    record["PlaneSceneNormal"] = scaled(normal, unitScale);
    record["PlaneExportPos"] = scaled(transformed(toExport, point), unitScale);
    record["PlaneExportNormal"] = scaled(toExport.get_rotation() * normal, unitScale);
}

std::string safeBaseName(const std::string& name)
{
    // Works byte by byte on text that may be UTF-8. The cast to unsigned char matters: where char
    // is signed, bytes from 0x80 up would be negative, count as below 0x20, and turn accented
    // letters into underscores.
    std::string safe;
    safe.reserve(name.size());
    for (char c : name) {
        const bool unsafe = c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
        safe += unsafe ? '_' : c;
    }
    // Runs after the separators are gone and repeats until no pair of dots is left: "a/../b"
    // becomes "a_.._b" and then "a___b". Each pass shortens the text, so the loop ends.
    for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find(".."))
        safe.replace(at, 2, "_");
    if (safe.empty() || safe == ".")
        return "photo";
    return safe;
}

QString createUniqueDirectory(const QString& path)
{
    // Tries the plain path first, then numbered ones: if "room" and "room_1" exist, the result is
    // "room_2".
    QString candidate = path;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = path + "_" + QString::number(n);
    if (!QDir().mkpath(candidate))
        throw GSUserException("Serialization: Directory " + candidate.toStdString() + " could not be created.");
    return candidate;
}

std::string PhotoFolder::writePhoto(const std::string& uid, const std::string& storedName, const std::string& caption,
                                    const std::string& fieldName, const std::string& formatExtension,
                                    const std::vector<std::uint8_t>& bytes)
{
    // An export without photos leaves no folder behind, and later photos reuse the folder chosen
    // here.
    if (folder_.isEmpty()) {
        const QString suffix = preferredSuffixForFileName(exportPath_);
        QString base = exportPath_;
        // Removes the suffix together with its dot: with suffix "json", "room.json" loses five
        // characters and gives "room". A path without that ending is used whole.
        if (!suffix.isEmpty() && base.endsWith("." + suffix, Qt::CaseInsensitive))
            base.chop(suffix.size() + 1);
        folder_ = createUniqueDirectory(base);
    }
    std::string name = storedName;
    if (name.empty())
        name = (caption.empty() ? fieldName : caption) + "." + formatExtension;
    // Cleaned after joining, so the identifier goes through the same filter as the name.
    const std::string written = safeBaseName(uid + "_" + name);
    const QString target = QDir(folder_).filePath(QString::fromStdString(written));
    // The photo came from a scan file: decoded only within the limits every
    // stored picture keeps, never whole on the word of its header.
    const QByteArray stored = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<int>(bytes.size()));
    const QImage image = annotation_photos::decodeGuardedPhoto(stored, QByteArray::fromStdString(formatExtension),
                                                               kStoredJpegLimits);
    // The picture is encoded anew, and with no format given save chooses one from the suffix of
    // the file name. A name whose suffix Qt cannot write therefore ends in the exception.
    if (image.isNull() || !image.save(target))
        throw GSUserException("Serialization: Photo " + target.toStdString() + " could not be written.");
    return written;
}

namespace {

// A value's text before it becomes a cell.
std::string plainValue(const Record& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    // Integers keep all their digits, so 1234567 stays as it is on its own; inside an array every
    // number takes the six-digit form.
    if (value.is_number_integer())
        return value.dump();
    if (value.is_number_float())
        return defaultNumber(value.get<double>());
    // Each element is followed by a blank, the last one too: [0.9, 0.2, 0.75] gives "0.9 0.2 0.75
    // ". Null and objects fall through to the fixed text below.
    if (value.is_array()) {
        std::string text;
        for (const Record& element : value)
            text += (element.is_number() ? defaultNumber(element.get<double>()) : plainValue(element)) + " ";
        return text;
    }
    return "Unknown Element";
}

bool startsLikeFormula(const std::string& text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

} // namespace

std::string csvCell(const std::string& text)
{
    // The formula check must come before line breaks are replaced, since a leading carriage return
    // would by then be a blank and go unnoticed.
    std::string guarded = startsLikeFormula(text) ? "'" + text : text;
    // One record per line: readers that split lines first would otherwise
    // cut a cell in two.
    std::replace(guarded.begin(), guarded.end(), '\r', ' ');
    std::replace(guarded.begin(), guarded.end(), '\n', ' ');
    // Quoting comes last so that it encloses the added apostrophe: =A1,B1 becomes "'=A1,B1", and
    // a"b becomes "a""b".
    if (guarded.find_first_of(",\"") == std::string::npos)
        return guarded;
    std::string quoted = "\"";
    for (char c : guarded) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csvValue(const Record& value)
{
    // A single number stays a number: a negative one is no formula, and a
    // "'" in front would turn it into text.
    if (value.is_number())
        return plainValue(value);
    // An array is text, not a number, so [-1, 2, 3] does get the apostrophe because it starts with
    // a minus sign.
    return csvCell(plainValue(value));
}

std::string csvText(const Record& records)
{
    std::string text;
    // The header takes its names from the first record alone, so the columns fit only when all
    // records carry the same keys. Null or an empty array gives a single empty line.
    if (records.is_array() && !records.empty()) {
        bool first = true;
        for (auto it = records.front().begin(); it != records.front().end(); ++it) {
            text += (first ? "" : ",") + csvCell(it.key());
            first = false;
        }
    }
    text += "\n";
    if (!records.is_array())
        return text;
    for (const Record& record : records) {
        bool first = true;
        for (auto it = record.begin(); it != record.end(); ++it) {
            text += (first ? "" : ",") + csvValue(it.value());
            first = false;
        }
        text += "\n";
    }
    return text;
}

WriteOutcome writeExportFile(const QString& path, const Record& records, bool csvNeedsOneKind, int* systemError)
{
    const QString lower = path.toLower();
    const bool json = lower.endsWith("json");
    const bool csv = lower.endsWith("csv");
    if (!json && !csv)
        return WriteOutcome::UnsupportedPath;
    // Refused before anything is written, so an existing file at the path stays as it was. JSON
    // needs no such check, since every object names its own keys.
    if (csv && csvNeedsOneKind && severalTypes(records))
        return WriteOutcome::CsvRefused;
    // The third argument of dump leaves non-ASCII text as UTF-8 instead of escaping it. The text
    // is complete before the write begins, so an exception while building it does not touch the
    // file.
    const std::string text = json ? records.dump(2, ' ', false) + "\n" : csvText(records);
    // A temporary file named after our process, so that one left by a kill
    // is recognised and removed by the next write.
    const platform::CrashSafeWriteResult written =
        platform::writeFileCrashSafe(QFile::encodeName(path).toStdString(), [&](std::ostream& out) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            return true;
        });
    // Set only when the write fails; on success, and on the two early returns, the caller's value
    // is left alone.
    if (!written.ok && systemError != nullptr)
        *systemError = written.error;
    return written.ok ? WriteOutcome::Written : WriteOutcome::CannotCreate;
}

} // namespace annotation_export
