/*
 * Replaces the two calls that would need a scene or a design file with ones that record their
 * arguments, signal the change and report success or enter the first step.
 */
#include "app/tests/qmldoubles/RecordingDesignCompareHandler.h"

namespace qmltest {

RecordingDesignCompareHandler::RecordingDesignCompareHandler(QObject* parent) : DesignCompareHandler(parent) {}

void RecordingDesignCompareHandler::startAsync(bool online)
{
    startCalls_.append(online);
    emit callsRecorded();
    setCurrentStep(online ? DC_WORKFLOW_STEP_AUTHENTICATE : DC_WORKFLOW_STEP_CHOOSEDESIGNFILE);
}

bool RecordingDesignCompareHandler::loadDesignFileAndGoNext(QString path, float manualUnitsSetting)
{
    // The inner list is wrapped in a QVariant so that it is appended as one entry; a bare list
    // would be spliced in as two.
    designFileCalls_.append(QVariant(QVariantList{path, manualUnitsSetting}));
    emit callsRecorded();
    return true;
}

}  // namespace qmltest
