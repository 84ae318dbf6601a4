/*
 * Turns the complete point-to-point measurements of a scan into JSON or CSV text and writes it to
 * a file. exportToFile() checks the path ending and the unit scale, has buildRecords() map the
 * points into the active coordinate system, and passes the records to jsonText() or csvText().
 * Both formats come from the same records, so a key added in buildRecords() shows up in both. The
 * whole text exists in memory before the file is opened.
 */
#include "scene/measure/MeasurementExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"

namespace measurement_export {

namespace {

constexpr char kOperation[] = "Exporting measurements";

TooN::Vector<3, double> widened(const std::array<float, 3>& p)
{
    return TooN::makeVector<double>(p[0], p[1], p[2]);
}

Records pointRecord(const TooN::Vector<3, double>& p, double unitScale)
{
    // unitScale is the number of scene units in one exported unit: 2500 with a scale of 1000
    // becomes 2.5.
    return Records::array({p[0] / unitScale, p[1] / unitScale, p[2] / unitScale});
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: for a shorter text the unsigned subtraction would wrap and
    // compare() would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string csvValue(const Records& value)
{
    if (value.is_string())
        return csvTextField(value.get<std::string>());
    if (value.is_number())
        return generalNumber(value.get<double>());
    // What remains is a point: [1, 2.5, 3] becomes "1 2.5 3 ", which holds no comma and so stays
    // in one column.
    std::string text;
    for (const Records& element : value)
        text += csvValue(element) + " ";
    return text;
}

std::string joinedLine(const Records& record, bool keys)
{
    std::string line;
    // A JSON object iterates in sorted key order, not insertion order, so the header and each row
    // agree on their columns without a separate column list.
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (it != record.begin())
            line += ", ";
        line += keys ? it.key() : csvValue(it.value());
    }
    return line + "\n";
}

} // namespace

Records buildRecords(const std::vector<std::shared_ptr<SceneMeasurementPointToPoint>>& measurements,
                     const TooN::SE3<double>& activeCoordSystemTransform, double unitScale,
                     const std::string& unitName)
{
    // The active transform leads from the active system to the scene, hence the inverse. With no
    // rotation and an origin at x = 100, scene x = 600 is exported as 500 before the unit
    // division.
    const TooN::SE3<double> toExport = activeCoordSystemTransform.inverse();
    Records records = Records::array();
    for (const auto& measurement : measurements) {
        if (!measurement || !measurement->isComplete())
            continue;
        const TooN::Vector<3, double> start = toExport * widened(measurement->start);
        const TooN::Vector<3, double> end = toExport * widened(measurement->end);
        Records record = Records::object();
        record["Caption"] = measurement->caption;
        // The product of two vectors is their dot product. From (0, 0, 0) to (3000, 4000, 0) at
        // scale 1000 this gives 5000 / 1000 = 5.
        record["Distance"] = std::sqrt((end - start) * (end - start)) / unitScale;
        record["End"] = pointRecord(end, unitScale);
        record["Start"] = pointRecord(start, unitScale);
        record["Type"] = "Point-to-Point";
        record["UID"] = measurement->uid;
        record["Unit"] = unitName;
        records.push_back(std::move(record));
    }
    return records;
}

std::string jsonText(const Records& records)
{
    // The default error handler would throw on a caption that is not valid UTF-8, and the export
    // would be lost.
    return records.dump(2, ' ', false, Records::error_handler_t::replace) + "\n";
}

std::string csvText(const Records& records)
{
    // Only the keys of this record are used, so an export without measurements still yields the
    // header line. Its keys must match those set in buildRecords().
    static const Records kNoRecord = Records::object(
        {{"Caption", ""}, {"Distance", 0}, {"End", 0}, {"Start", 0}, {"Type", ""}, {"UID", ""}, {"Unit", ""}});
    std::string text = joinedLine(records.empty() ? kNoRecord : records.front(), true);
    for (const Records& record : records)
        text += joinedLine(record, false);
    return text;
}

std::string csvTextField(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == ',' || c == '\r' || c == '\n'; }, ' ');
    // Only text passes through here, so negative numbers keep their plain minus sign, while a
    // caption "-5, left" becomes "'-5  left".
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
        text.insert(text.begin(), '\'');
    return text;
}

std::string generalNumber(double value)
{
    char buffer[32];
    // Six significant digits turn 1234567 into "1.23457e+06". The longest results are far shorter
    // than the buffer, and since no terminator is written, the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

bool exportToFile(const std::vector<std::shared_ptr<SceneMeasurementPointToPoint>>& measurements,
                  const TooN::SE3<double>& activeCoordSystemTransform, const std::string& cleanFilePath,
                  double unitScale, const std::string& unitName)
{
    // The lowered copy serves only the format choice; the file is written under the path as given.
    const std::string lower = lowerCase(cleanFilePath);
    const bool json = endsWith(lower, "json");
    if (!json && !endsWith(lower, "csv")) {
        Tlog::line().markError() << kOperation << ": Can't use path " << cleanFilePath << std::endl;
        return false;
    }
    // Dividing by a zero or broken unit scale would write null or "inf" for
    // every number.
    if (!(std::isfinite(unitScale) && unitScale > 0.0)) {
        Tlog::line().markError() << kOperation << ": Can't use the unit scale " << unitScale << std::endl;
        return false;
    }
    const Records records = buildRecords(measurements, activeCoordSystemTransform, unitScale, unitName);
    const std::string text = json ? jsonText(records) : csvText(records);
    const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(cleanFilePath, [&](std::ostream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(out);
    });
    if (!result.ok) {
        Tlog::line().markError() << kOperation << ": Couldn't create file at path " << cleanFilePath << " ("
                                 << platform::describeFailure(result) << ")" << std::endl;
        return false;
    }
    Tlog::verboseLine() << "Successfully exported measurements to file: " << cleanFilePath << std::endl;
    return true;
}

} // namespace measurement_export
