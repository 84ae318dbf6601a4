#pragma once

// The annotation export file: one JSON object per exported annotation, written
// as a JSON array or as CSV lines, with the annotations' photos as files in a
// folder beside it. The records are built by whoever knows the annotations'
// fields; this file owns their fixed keys, the number and text forms, and the
// safe writing of the files.
//
// Keys keep ascending byte order (the object type of nlohmann-json), so
// upper-case keys come first; CSV columns follow the same order.

#include <QString>

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneAnnotation;

namespace annotation_export {

using Record = nlohmann::json;

// The annotation kind a filter value of the export dialog selects: Point 0 -> 1,
// Plane 1 -> 2, Cylinder 2 -> 3, Photo 3 -> 5, Unfinished 5 -> 6,
// CoordLatLong 6 -> 7, None 4 -> every kind (kAllKinds); anything else 0.
constexpr int kFilterNone = 4;
constexpr int kAllKinds = -1;
int kindForFilter(int filter);

// Degrees, minutes and seconds: 33°30'0.000"S for -33.5 (seconds "%05.3f").
std::string formatLatitude(double degrees);
std::string formatLongitude(double degrees);
// The value of a latitude/longitude field: "<lat>, <lon>, <height / s> <u>; EPSG: <code>".
std::string latLongFieldText(double latitude, double longitude, double height, double epsg, double unitScale,
                             const std::string& unitName);
// The value of "<field>_StatePlaneCoord": "[e, n, h] u", each divided by s.
std::string statePlaneCoordText(double easting, double northing, double height, double unitScale,
                                const std::string& unitName);

// "<field>_StatePlaneCoord" and "<field>_StatePlaneArea" of a latitude/longitude
// field whose point lies in a state-plane zone; nothing (false) elsewhere. The
// point counts as NAD83 when the rounded EPSG code is negative or 4269.
bool addStatePlaneKeys(Record& record, const std::string& fieldName, double latitude, double longitude, double height,
                       double epsg, double unitScale, const std::string& unitName);

// "Unit", "UID" and "Type".
Record startRecord(const std::string& unitName, const std::string& uid, const std::string& typeName);
// "ScenePos" and "ExportPos" (the position through the output transform),
// each component divided by the unit scale.
void addPositionKeys(Record& record, const TooN::Vector<3, double>& scenePos, const TooN::SE3<double>& toExport,
                     double unitScale);
// "width", "height" and "Extension" of a photo annotation.
void addPhotoKeys(Record& record, int width, int height, const std::string& extension);
// The cylinder's axis point and direction in scene and export coordinates and
// its radius, all in the unit of the export.
void addCylinderKeys(Record& record, const TooN::Vector<3, double>& point, const TooN::Vector<3, double>& direction,
                     double radius, const TooN::SE3<double>& toExport, double unitScale);
// The plane's point and normal in scene and export coordinates.
void addPlaneKeys(Record& record, const TooN::Vector<3, double>& point, const TooN::Vector<3, double>& normal,
                  const TooN::SE3<double>& toExport, double unitScale);

// A file name that stays inside the photo folder: separators, drive colons
// and ".." sequences of names from scan data or user text become "_"; an
// empty result becomes "photo".
std::string safeBaseName(const std::string& name);
// The path itself when nothing exists there, else the path + "_1", "_2", ...;
// the folder is created. GSUserException when it cannot be.
QString createUniqueDirectory(const QString& path);

// The folder of photo files beside an export: the export path without its
// suffix, made unique on the first photo written.
class PhotoFolder {
public:
    explicit PhotoFolder(QString exportPath) : exportPath_(std::move(exportPath)) {}

    // Decodes the photo (JPEG or another image format) and saves it as
    // <uid>_<name>, where name is the stored name or else the caption (or
    // the field's name) plus "." and the format extension. Returns the
    // written file name without the folder. GSUserException on failure.
    std::string writePhoto(const std::string& uid, const std::string& storedName, const std::string& caption,
                           const std::string& fieldName, const std::string& formatExtension,
                           const std::vector<std::uint8_t>& bytes);
    QString folder() const { return folder_; }

private:
    QString exportPath_;
    QString folder_;
};

// The record of one annotation: "Unit", "UID", "Type", one key per text,
// URL, number, photo, file or latitude/longitude field (with the state-plane
// keys where the point lies in a zone), "FileName" of the last photo written
// through `photos`, and the position, photo, cylinder or plane keys of its
// kind.
Record annotationRecord(const SceneAnnotation& annotation, const TooN::SE3<double>& toExport, double unitScale,
                        const std::string& unitName, PhotoFolder& photos);
// Whether the annotations are of more than one kind.
bool hasSeveralKinds(const std::vector<std::shared_ptr<SceneAnnotation>>& annotations);

// The CSV form (RFC 4180): a header of the first record's keys, then one line
// per record, cells separated by ",".
std::string csvText(const Record& records);
// One CSV cell: strings as they are, numbers in the stream's default form,
// booleans as 0 or 1, arrays as each element and a blank; then made safe for
// spreadsheets (csvCell).
std::string csvValue(const Record& value);
// A text as one CSV cell: a "'" in front of a leading "=", "+", "-", "@", tab
// or carriage return, so that no spreadsheet runs it as a formula; line
// breaks become blanks; then in double quotes (inner ones doubled) when it
// holds a comma or a double quote.
std::string csvCell(const std::string& text);

enum class WriteOutcome { Written, UnsupportedPath, CsvRefused, CannotCreate };
// Writes `records` (a JSON array, or null when nothing was exported) to `path`
// as JSON or CSV by the path's ending. The file is replaced only when the
// whole text has been written. Nothing is created for a path that is neither
// JSON nor CSV, nor for a CSV request over several annotation kinds without a
// filter (`csvNeedsOneKind`), which has no common columns. When the file
// cannot be written, `systemError` (when given) receives the failing step's
// errno, 0 when there is none.
WriteOutcome writeExportFile(const QString& path, const Record& records, bool csvNeedsOneKind,
                             int* systemError = nullptr);

} // namespace annotation_export
