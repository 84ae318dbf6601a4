/*
 * Derives the two values that are not simply stored: the temperature-corrected length and the
 * translated status text.
 */
#include "ui/measure/models/ScaleBarStatusQML.h"

#include "scene/measure/ScaleBarSet.h"

ScaleBarStatusQML::ScaleBarStatusQML(QObject* parent) : QObject(parent) {}

ScaleBarStatusQML::ScaleBarStatusQML(const Values& values, QObject* parent) : QObject(parent), values_(values) {}

double ScaleBarStatusQML::correctedLength() const
{
    return brunson::correctLengthForTemperature(values_.length);
}

QString ScaleBarStatusQML::getStatusString() const
{
    switch (values_.acceptanceStatus) {
    case brunson::BAR_NOT_ACCEPTED: return tr("Not Accepted");
    case brunson::BAR_ACCEPTED: return tr("Accepted");
    case brunson::BAR_USER_SET: return tr("Set By User");
    case brunson::BAR_INCOMPLETE:
        // An incomplete bar is told apart by its detection status, so the user sees whether it was
        // not detected at all.
        return values_.detectionStatus == brunson::BAR_NOT_DETECTED ? tr("Not detected") : tr("Incomplete");
    // Covers acceptance codes outside the four handled ones.
    default: return tr("Invalid");
    }
}
