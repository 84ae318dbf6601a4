// The six translation sources against the program's texts: every text the
// interface or a native class marks for translation is in each of them, each
// is translated, and a translation keeps the placeholders its text fills in.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <string>
#include <vector>

namespace {

struct Message {
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    // "unfinished", "vanished", "obsolete", or empty for a finished one.
    QString state;
    // One text, or one per plural form.
    QStringList translations;

    QString key() const { return context + QLatin1Char('|') + source + QLatin1Char('|') + comment; }
    std::string name() const { return (context + QStringLiteral(": \"") + source + QLatin1Char('"')).toStdString(); }
};

struct TranslationSource {
    QString path;
    QString language;
    std::vector<Message> messages;
};

QString elementText(QXmlStreamReader& xml) { return xml.readElementText(QXmlStreamReader::IncludeChildElements); }

void readMessage(QXmlStreamReader& xml, const QString& context, std::vector<Message>& into)
{
    Message message;
    message.context = context;
    message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("source")) {
            message.source = elementText(xml);
        } else if (name == QLatin1String("comment")) {
            message.comment = elementText(xml);
        } else if (name == QLatin1String("translation")) {
            message.state = xml.attributes().value(QLatin1String("type")).toString();
            if (!message.numerus) {
                message.translations << elementText(xml);
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("numerusform"))
                    message.translations << elementText(xml);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    into.push_back(message);
}

TranslationSource readTranslationSource(const QString& path)
{
    TranslationSource ts;
    ts.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return ts;
    }
    QXmlStreamReader xml(&file);
    if (xml.readNextStartElement() && xml.name() == QLatin1String("TS")) {
        ts.language = xml.attributes().value(QLatin1String("language")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("context")) {
                xml.skipCurrentElement();
                continue;
            }
            QString context;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("name"))
                    context = elementText(xml);
                else if (xml.name() == QLatin1String("message"))
                    readMessage(xml, context, ts.messages);
                else
                    xml.skipCurrentElement();
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    return ts;
}

QStringList translationSourcePaths() { return QString::fromUtf8(ORBEX_TRANSLATION_SOURCES).split(QLatin1Char(',')); }

std::vector<TranslationSource> translationSources()
{
    std::vector<TranslationSource> sources;
    for (const QString& path : translationSourcePaths())
        sources.push_back(readTranslationSource(path));
    return sources;
}

// The keys of `from` that `in` lacks, at most a few of them for a message.
QStringList missingKeys(const std::vector<Message>& from, const std::vector<Message>& in)
{
    QSet<QString> present;
    for (const Message& message : in)
        present.insert(message.key());
    QStringList missing;
    for (const Message& message : from)
        if (!present.contains(message.key()))
            missing << QString::fromStdString(message.name());
    return missing;
}

std::string firstFew(const QStringList& names)
{
    return names.mid(0, 12).join(QLatin1Char('\n')).toStdString() + (names.size() > 12 ? "\n..." : "");
}

// What a translation must keep as it is, counted: the placeholders a text
// fills in (%1 to %99, also as %L1, and %n), and the patterns of a file
// dialog's filter, "(*.png *.jpg)", which the dialog reads.
QMap<QString, int> placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("%L?(?:[1-9][0-9]?|n)|\\(\\*[^)]*\\)"));
    QMap<QString, int> found;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        QString token = matches.next().captured(0);
        if (token.startsWith(QLatin1String("%L")))
            token.remove(1, 1);
        ++found[token];
    }
    return found;
}

std::string describe(const QMap<QString, int>& found)
{
    QStringList parts;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        parts << it.key() + QStringLiteral(" x") + QString::number(it.value());
    return parts.isEmpty() ? "none" : parts.join(QLatin1String(", ")).toStdString();
}

} // namespace

// lupdate, run as the update_translations target runs it on copies of the six
// files, finds no text they lack and none they hold that the program lost.
TEST(Translations, TheSixSourcesHoldEveryTextOfTheProgramAndNoOther)
{
    QTemporaryDir copies;
    ASSERT_TRUE(copies.isValid());
    QStringList copied;
    for (const QString& path : translationSourcePaths()) {
        copied << copies.filePath(QFileInfo(path).fileName());
        ASSERT_TRUE(QFile::copy(path, copied.back())) << path.toStdString();
    }
    QProcess update;
    update.start(QStringLiteral(ORBEX_CMAKE_COMMAND),
                 {QStringLiteral("-DLUPDATE=" ORBEX_LUPDATE), QStringLiteral("-DSOURCE_ROOT=" ORBEX_SOURCE_ROOT),
                  QStringLiteral("-DLIST_FILE=") + copies.filePath(QStringLiteral("sources.txt")),
                  QStringLiteral("-DTS_FILES=") + copied.join(QLatin1Char(';')), QStringLiteral("-P"),
                  QStringLiteral(ORBEX_UPDATE_TRANSLATIONS_SCRIPT)});
    ASSERT_TRUE(update.waitForFinished(240000));
    const QString diagnostics = QString::fromLocal8Bit(update.readAllStandardError()).trimmed();
    ASSERT_EQ(update.exitCode(), 0) << diagnostics.toStdString();
    // lupdate names every text it cannot file under a context (a tr() outside
    // a class, a class it does not know): such a text would never be shown
    // translated.
    EXPECT_TRUE(diagnostics.isEmpty()) << diagnostics.toStdString();

    const std::vector<TranslationSource> kept = translationSources();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i].path.toStdString());
        const TranslationSource fresh = readTranslationSource(copied[static_cast<int>(i)]);
        const QStringList added = missingKeys(fresh.messages, kept[i].messages);
        const QStringList gone = missingKeys(kept[i].messages, fresh.messages);
        EXPECT_TRUE(added.isEmpty()) << added.size()
                                     << " texts of the program are missing (run the update_translations target):\n"
                                     << firstFew(added);
        EXPECT_TRUE(gone.isEmpty()) << gone.size() << " texts are no longer in the program (run update_translations):\n"
                                    << firstFew(gone);
    }
}

// Every message of each language is finished and says something, in each of
// its plural forms, and keeps the placeholders of its text: a translation
// without %1 would show no file name, one with %2 too many a raw "%2", one
// with another filter pattern would list other files.
TEST(Translations, EveryTextIsTranslatedWithItsPlaceholders)
{
    const std::vector<TranslationSource> sources = translationSources();
    ASSERT_EQ(sources.size(), 6u);
    for (const TranslationSource& ts : sources) {
        SCOPED_TRACE(ts.path.toStdString());
        EXPECT_FALSE(ts.language.isEmpty());
        ASSERT_FALSE(ts.messages.empty());
        QStringList unfinished;
        QStringList placeholderFaults;
        for (const Message& message : ts.messages) {
            bool empty = message.translations.isEmpty();
            for (const QString& translation : message.translations)
                empty = empty || translation.trimmed().isEmpty() != message.source.trimmed().isEmpty();
            if (!message.state.isEmpty() || empty) {
                unfinished << QString::fromStdString(message.name());
                continue;
            }
            const QMap<QString, int> wanted = placeholders(message.source);
            for (const QString& translation : message.translations)
                if (placeholders(translation) != wanted)
                    placeholderFaults << QString::fromStdString(message.name() + " has " +
                                                                describe(placeholders(translation)) + ", wants " +
                                                                describe(wanted));
        }
        EXPECT_TRUE(unfinished.isEmpty()) << unfinished.size() << " texts have no finished translation:\n"
                                          << firstFew(unfinished);
        EXPECT_TRUE(placeholderFaults.isEmpty()) << firstFew(placeholderFaults);
    }
}

// A translation names the licence agreement of its language: a file that
// exists, or en_US for the English one.
TEST(Translations, EachLanguageNamesALicenceAgreementThatExists)
{
    for (const TranslationSource& ts : translationSources())
        for (const Message& message : ts.messages)
            if (message.context == QLatin1String("LicenceAgreement") && message.source == QLatin1String("en_US")) {
                const QString code = message.translations.value(0);
                EXPECT_TRUE(code == QLatin1String("en_US") ||
                            QFileInfo::exists(QStringLiteral(ORBEX_SOURCE_ROOT "/qml/eula_%1.html").arg(code)))
                    << ts.path.toStdString() << " names eula_" << code.toStdString() << ".html";
            }
}
