/*
 * Turns target files into text for the engine's parser and target lists into file text. On import,
 * readImportText() checks and reads the file, then cleanImportText() splits it and passes each
 * line through appendLine(), which trims and filters. On export, the format functions build the
 * whole text in memory and writeTextFile() stores it. Read failures go back to the caller as a
 * message, write failures to the log.
 */
#include "ui/targets/TargetFile.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/NumberText.h"
#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"

namespace target_file {

namespace {

// Enough for 5000000.123, which needs ten digits, with two to spare.
constexpr int kSignificantDigits = 12;

// A fixed ASCII set, independent of the locale. Bytes of multi-byte UTF-8 characters are 0x80 or
// above and so do not match, which means trimming cannot cut a character in half.
bool isTrimmedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& line)
{
    std::size_t begin = 0, end = line.size();
    while (begin < end && isTrimmedSpace(line[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

// The length of the UTF-8 sequence that starts at `i`, 0 when it is not a
// valid one (overlong forms, surrogates and code points above U+10FFFF
// included).
std::size_t utf8SequenceLength(const std::string& s, std::size_t i)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative and
    // miss the ranges below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned codePoint = 0;
    // Leads 0xc0 and 0xc1 are left out because they could encode just values below 0x80, which
    // makes every two-byte overlong form fail here.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: e2 82 ac starts with 0x2, becomes 0x82, then
        // 0x20ac.
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3fu);
    }
    // The lead byte alone does not rule these out: e0 80 80 decodes to 0, ed a0 80 to the
    // surrogate 0xd800, and f4 90 80 80 to 0x110000.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    if (overlong || surrogate || codePoint > 0x10ffff)
        return 0;
    return length;
}

void appendLine(std::string& text, const std::string& rawLine, std::size_t lineNumber)
{
    // Trimming comes before the control character check, so a carriage return or tab at either end
    // is removed, while a tab inside the line gets it dropped. Comment lines leave before the
    // check and are not logged, whatever bytes they hold.
    const std::string line = trimmed(rawLine);
    if (line.empty() || line[0] == '#')
        return;
    if (!isCleanUtf8Line(line)) {
        Tlog::line() << "Target file: line " << lineNumber
                     << " ignored: it is not UTF-8 text or holds control characters" << std::endl;
        return;
    }
    text += line;
    text += '\n';
}

std::string numberText(double value)
{
    return NumberText::general(value, kSignificantDigits);
}

} // namespace

bool isCleanUtf8Line(const std::string& line)
{
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        const std::size_t length = utf8SequenceLength(line, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string cleanImportText(const std::string& text)
{
    std::string cleaned;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Blank, comment and dropped lines are counted too, so a logged number matches the line in
        // the user's file.
        appendLine(cleaned, text.substr(start, end - start), ++lineNumber);
        // Without a final line feed, end is the text size and start goes one past it, which ends
        // the loop: for "a\nb", start goes 0, 2, 4.
        start = end + 1;
    }
    return cleaned;
}

std::optional<std::string> readImportText(const std::string& path, std::string& error)
{
    struct stat info {};
    // Directories, pipes and devices are refused before opening; opening a pipe could block until
    // a writer appears.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
        error = path + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    // Read at most one byte beyond the limit: a file that grew since the size
    // check is still refused without reading it whole.
    std::string content(kMaxFileBytes + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A file shorter than the buffer sets the eof and fail bits, which is the normal case here, so
    // just the bad bit counts as an error. gcount() then gives the real length.
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxFileBytes) {
        error = path + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    return cleanImportText(content);
}

std::string formatTargets(const ControlTargetList& list, double scale, bool asNEZ)
{
    std::string text;
    for (const ControlTarget& target : list.targets) {
        // With asNEZ, a target at (10, 20, 5) and scale 1 is written as 20,10,5.
        const double first = scale * target.position[asNEZ ? 1 : 0];
        const double second = scale * target.position[asNEZ ? 0 : 1];
        text += (target.isReal ? "" : "unsurveyed_") + target.name + ',' + numberText(first) + ',' +
                numberText(second) + ',' + numberText(scale * target.position[2]) + '\n';
    }
    // An index outside the target list gives an empty name instead of reading out of bounds; the
    // distance line is still written.
    const auto nameOf = [&](std::int32_t index) {
        const bool valid = index >= 0 && static_cast<std::size_t>(index) < list.targets.size();
        return valid ? list.targets[static_cast<std::size_t>(index)].name : std::string();
    };
    for (const ControlTargetDistance& d : list.distances)
        text += "distance,unsurveyed_" + nameOf(d.first) + ",unsurveyed_" + nameOf(d.second) + ',' +
                numberText(scale * static_cast<double>(d.distance)) + '\n';
    return text;
}

std::string formatAprilTagIds(const std::set<int>& ids, const std::string& separator)
{
    std::string text;
    // The separator also follows the last id: 3 and 7 with "," give "3,7,". An empty set gives an
    // empty text.
    for (int id : ids)
        text += std::to_string(id) + separator;
    return text;
}

bool writeTextFile(const std::string& path, const std::string& text)
{
    const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(path, [&](std::ostream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Hands the stream's state back, so that a failed write is reported to the crash-safe
        // writer.
        return static_cast<bool>(out);
    });
    if (!result.ok) {
        Tlog::line().markError() << "Could not write " << path << ": " << platform::describeFailure(result)
                                 << std::endl;
        return false;
    }
    return true;
}

} // namespace target_file
