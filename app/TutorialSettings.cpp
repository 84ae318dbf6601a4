#include "app/TutorialSettings.h"

#include <QSettings>
#include <QString>

#include "shell/ExceptionReporting.h"

namespace {

constexpr const char* kTutorialNames[TutorialSettings::TotalTutorials] = {"Scanning", "Viewing", "Measuring"};

QString dismissedKey(int type)
{
    return QStringLiteral("tutorials/dismissed/") + QLatin1String(kTutorialNames[type]);
}

QString offeredKey(int type)
{
    return QStringLiteral("tutorials/offered/") + QLatin1String(kTutorialNames[type]);
}

bool isTutorial(int type)
{
    return type >= 0 && type < TutorialSettings::TotalTutorials;
}

} // namespace

TutorialSettings::TutorialSettings(QObject* parent) : QObject(parent)
{
    QSettings settings;
    for (int type = 0; type < TotalTutorials; ++type)
        settings.setValue(offeredKey(type), false);
    for (int type = 0; type < TotalTutorials; ++type)
        dismissed_[type] = settings.value(dismissedKey(type), false).toBool();
}

bool TutorialSettings::allTutorialsDismissed()
{
    return dismissed_[Scanning] && dismissed_[Viewing] && dismissed_[Measuring];
}

bool TutorialSettings::noTutorialsDismissed()
{
    return !dismissed_[Scanning] && !dismissed_[Viewing] && !dismissed_[Measuring];
}

void TutorialSettings::reenableAllTutorials()
{
    guardSlot("TutorialSettings::reenableAllTutorials", [&] {
        QSettings settings;
        for (int type = 0; type < TotalTutorials; ++type) {
            settings.setValue(dismissedKey(type), false);
            dismissed_[type] = false;
        }
        for (int type = 0; type < TotalTutorials; ++type) {
            settings.setValue(offeredKey(type), false);
            offered_[type] = false;
        }
    });
}

void TutorialSettings::dismissAllTutorials()
{
    guardSlot("TutorialSettings::dismissAllTutorials", [&] {
        QSettings settings;
        for (int type = 0; type < TotalTutorials; ++type) {
            settings.setValue(dismissedKey(type), true);
            dismissed_[type] = true;
        }
    });
}

bool TutorialSettings::userHasDismissed(TutorialSettings::TutorialType type)
{
    return isTutorial(type) && dismissed_[type];
}

bool TutorialSettings::userHasBeenOffered(TutorialSettings::TutorialType type)
{
    return isTutorial(type) && offered_[type];
}

void TutorialSettings::setDismissed(TutorialSettings::TutorialType type)
{
    guardSlot("TutorialSettings::setDismissed", [&] {
        if (!isTutorial(type))
            return;
        QSettings().setValue(dismissedKey(type), true);
        dismissed_[type] = true;
    });
}

void TutorialSettings::setOffered(TutorialSettings::TutorialType type)
{
    guardSlot("TutorialSettings::setOffered", [&] {
        if (!isTutorial(type))
            return;
        QSettings().setValue(offeredKey(type), true);
        offered_[type] = true;
    });
}
