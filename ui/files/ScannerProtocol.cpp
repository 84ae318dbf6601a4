/*
 * Handles the text exchanged with a scanner, without doing any input or output and without keeping
 * state. The project read by parseCurrentProjectReply goes into addScanCommand, whose answer
 * parseAddScanReply judges; two checks test values meant for that command. The last two functions
 * read a passive-mode reply and a folder listing, as FTP servers send them.
 */
#include "ui/files/ScannerProtocol.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

std::optional<ScannerProject> parseCurrentProjectReply(const QString& reply)
{
    ScannerProject project;
    QXmlStreamReader xml(reply);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString element = xml.name().toString().toLower();
        // The three elements are recognised at any depth and in any letter case; a repeated one
        // overwrites the earlier value. A child element inside one of them raises a reader error,
        // which ends the loop.
        QString* field = element == QLatin1String("path")   ? &project.path
                         : element == QLatin1String("name") ? &project.name
                         : element == QLatin1String("uuid") ? &project.uuid
                                                            : nullptr;
        if (field != nullptr)
            *field = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    }
    // A relative path gets a leading slash, so projects/a becomes /projects/a. An empty one is
    // left alone, or the check below would take "/" for a path.
    if (!project.path.isEmpty() && !project.path.startsWith(QLatin1Char('/')))
        project.path.prepend(QLatin1Char('/'));
    if (project.path.isEmpty() || project.name.isEmpty() || project.uuid.isEmpty())
        return std::nullopt;
    return project;
}

bool parseAddScanReply(const QString& reply)
{
    // Names and values must come in this order, with no further attribute; only letter case is
    // free. The first ret element decides, and a reply without one counts as failure.
    static const char* const expected[3][2] = {{"cmd", "addscan"}, {"err", "0"}, {"msg", "ok"}};
    QXmlStreamReader xml(reply);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name().compare(QLatin1String("ret"), Qt::CaseInsensitive) != 0)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.size() != 3)
            return false;
        for (int i = 0; i < 3; ++i)
            if (attributes[i].name().compare(QLatin1String(expected[i][0]), Qt::CaseInsensitive) != 0 ||
                attributes[i].value().compare(QLatin1String(expected[i][1]), Qt::CaseInsensitive) != 0)
                return false;
        return true;
    }
    return false;
}

QString addScanCommand(const QString& fileName, const ScannerProject& project)
{
    // File, project name and path are quoted, the uuid is not, and the newline ends the command.
    // Nothing is escaped, so callers must check the values beforehand.
    return "addscan -file \"" + fileName + "\" -project \"" + project.name + "\" -path \"" + project.path +
           "\" -uuid " + project.uuid + "\n";
}

// A quote would end a quoted argument of addScanCommand early, and a line break would end the
// command itself.
bool isSafeCommandText(const QString& text)
{
    return !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

// The uuid stands unquoted in the command, hence the narrow character set without spaces; an empty
// text fails too.
bool isSafeProjectUuid(const QString& uuid)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9{}-]+$"));
    return allowed.match(uuid).hasMatch();
}

std::optional<quint16> passiveDataPort(const QString& reply)
{
    if (!reply.startsWith(QLatin1String("227")))
        return std::nullopt;
    const int open = reply.lastIndexOf(QLatin1Char('('));
    const int close = reply.lastIndexOf(QLatin1Char(')'));
    // Also covers a missing closing bracket, whose index of -1 lies below any opening one.
    if (open < 0 || close <= open)
        return std::nullopt;
    const QStringList fields = reply.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    if (fields.size() != 6)
        return std::nullopt;
    int values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[i] = fields[i].trimmed().toInt(&ok, 10);
        if (!ok || values[i] < 0 || values[i] > 255)
            return std::nullopt;
    }
    // The port's high byte comes first: 19 and 137 give 19 * 256 + 137 = 5001. With both at most
    // 255 the result never exceeds 65535, so the cast loses nothing. The four host fields are
    // checked but not returned.
    return static_cast<quint16>(values[4] * 256 + values[5]);
}

bool listingHasEntry(const QString& listing, const QString& fileName)
{
    // "drwxr-xr-x 1 owner group 1234 Mar 4 17:05 name" and
    // "03-04-21 05:05PM 1234 name" (or "<DIR>"); anything else is a bare name.
    static const QRegularExpression unixLine(
        QStringLiteral("^[-dlcbps][-rwxsStT]{9}\\S*\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\d+\\s+\\S+\\s+\\d+\\s+[\\d:]+\\s(.+)$"));
    static const QRegularExpression dosLine(
        QStringLiteral("^\\d{2}-\\d{2}-\\d{2,4}\\s+\\d{1,2}:\\d{2}(?:[AP]M)?\\s+(?:<DIR>|\\d+)\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (QString line : listing.split(QLatin1Char('\n'))) {
        // Lines may end in CR LF; a CR left in place would stay on a bare name and spoil the
        // comparison.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The whole line counts as the name unless one of the patterns matches: "03-04-21 05:05PM
        // 1234 a.hv" yields a.hv. Names keep their inner spaces, and letter case is ignored.
        QString name = line;
        if (const auto m = unixLine.match(line); m.hasMatch())
            name = m.captured(1);
        else if (const auto d = dosLine.match(line); d.hasMatch())
            name = d.captured(1);
        if (!name.isEmpty() && name.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
