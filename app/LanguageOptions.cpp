#include "app/LanguageOptions.h"

#include <array>

#include "shell/ExceptionReporting.h"

const QString interfaceLanguageKey = QStringLiteral("InterfaceLanguage");

namespace {

struct LanguageEntry {
    const char* code;
    const char* displayName;
    const char* translationFile;
};

const std::array<LanguageEntry, 7> languageTable = {{
    {"en_US", QT_TRANSLATE_NOOP("LanguageOptions", "English"), ""},
    {"de_DE", QT_TRANSLATE_NOOP("LanguageOptions", "German"), ":/languages/translation_GERMAN.qm"},
    {"zh_CN", QT_TRANSLATE_NOOP("LanguageOptions", "Mandarin"), ":/languages/translation_MANDARIN.qm"},
    {"ja_JP", QT_TRANSLATE_NOOP("LanguageOptions", "Japanese"), ":/languages/translation_JAPANESE.qm"},
    {"it_IT", QT_TRANSLATE_NOOP("LanguageOptions", "Italian"), ":/languages/translation_ITALIAN.qm"},
    {"es_ES", QT_TRANSLATE_NOOP("LanguageOptions", "Spanish"), ":/languages/translation_SPANISH.qm"},
    {"fr_FR", QT_TRANSLATE_NOOP("LanguageOptions", "French"), ":/languages/translation_FRENCH.qm"},
}};

} // namespace

LanguageOptions::LanguageOptions(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<LanguageType>();
    for (const LanguageEntry& entry : languageTable)
        languages_.push_back({tr(entry.displayName), QString::fromLatin1(entry.code)});
}

LanguageType LanguageOptions::getLanguage(int index) const
{
    if (index < 0 || index >= languages_.size())
        return {};
    return languages_.at(index);
}

QString LanguageOptions::getLanguageDisplayName(int index) const
{
    return getLanguage(index).displayName;
}

QString LanguageOptions::getLanguageCodeName(int index) const
{
    return getLanguage(index).code;
}

QStringList LanguageOptions::getStringList()
{
    return guardSlot("LanguageOptions::getStringList", [this] {
        QStringList list;
        for (const LanguageType& language : languages_)
            list << language.displayName + " [" + language.code + "]";
        return list;
    });
}

QString LanguageOptions::getSavedLanguageCode()
{
    return settings_.value(interfaceLanguageKey).toString();
}

QString LanguageOptions::getSavedLanguageDisplayName()
{
    return languages_.at(getSavedLanguageIndex()).displayName;
}

QString LanguageOptions::getSavedLanguageQMFilePath()
{
    const int index = indexOfCode(getSavedLanguageCode());
    return index < 0 ? QString() : QString::fromLatin1(languageTable[static_cast<std::size_t>(index)].translationFile);
}

int LanguageOptions::getSavedLanguageIndex()
{
    const int index = indexOfCode(getSavedLanguageCode());
    return index < 0 ? 0 : index;
}

void LanguageOptions::changeSavedLanguageCode(QString codeName)
{
    settings_.setValue(interfaceLanguageKey, codeName);
    emit languageCodeChanged();
}

int LanguageOptions::indexOfCode(const QString& code) const
{
    for (int i = 0; i < languages_.size(); ++i)
        if (languages_.at(i).code == code)
            return i;
    return -1;
}
