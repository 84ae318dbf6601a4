// Build-time tool: writes a package's copyright file as the notice text of
// its component. Machine-readable copyright files open with packaging
// records (format, upstream name, excluded files) and carry the licence
// texts in stand-alone "License:" paragraphs further down; a reader opening
// the notice should meet the licence first. So those paragraphs are moved
// to the front, the licence most files are under first, the rest follows in
// its order, and nothing is left out.
// Other files are copied as they are.
//
//   orbex_notice_arranger <copyright file> <notice file>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>

#include <cstdio>

namespace {

QList<QByteArray> paragraphs(const QByteArray& text)
{
    QList<QByteArray> result;
    QByteArray current;
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().isEmpty()) {
            if (!current.isEmpty())
                result << current;
            current.clear();
            continue;
        }
        current += line + '\n';
    }
    if (!current.isEmpty())
        result << current;
    return result;
}

// A licence text of its own: "License:" with the text below it, and no
// "Files:" field (a files paragraph names its licence only by short name).
bool isStandAloneLicence(const QByteArray& paragraph)
{
    return paragraph.startsWith("License:") && paragraph.count('\n') > 1 && !paragraph.contains("\nFiles:");
}

// The licence name of a paragraph's "License:" field ("" without one).
QByteArray licenceName(const QByteArray& paragraph)
{
    const int at = paragraph.startsWith("License:") ? 0 : paragraph.indexOf("\nLicense:") + 1;
    if (at < 0 || (at == 0 && !paragraph.startsWith("License:")))
        return QByteArray();
    const int start = at + static_cast<int>(sizeof("License:") - 1);
    const int end = paragraph.indexOf('\n', start);
    return paragraph.mid(start, end - start).trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <copyright file> <notice file>\n", argv[0]);
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const QByteArray text = input.readAll();
    QByteArray arranged;
    if (!text.startsWith("Format:")) {
        arranged = text;
    } else {
        const QList<QByteArray> all = paragraphs(text);
        QHash<QByteArray, int> filesUnder;
        QList<QByteArray> licences;
        for (const QByteArray& paragraph : all) {
            if (isStandAloneLicence(paragraph))
                licences << paragraph;
            else if (paragraph.startsWith("Files:"))
                ++filesUnder[licenceName(paragraph)];
        }
        std::stable_sort(licences.begin(), licences.end(), [&](const QByteArray& a, const QByteArray& b) {
            return filesUnder.value(licenceName(a)) > filesUnder.value(licenceName(b));
        });
        for (const QByteArray& paragraph : licences)
            arranged += paragraph + '\n';
        for (const QByteArray& paragraph : all) {
            if (!isStandAloneLicence(paragraph))
                arranged += paragraph + '\n';
        }
    }
    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(arranged) != arranged.size()) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
