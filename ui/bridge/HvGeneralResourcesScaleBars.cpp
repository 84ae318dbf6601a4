// The scale-bar slots of the engine-thread resources: evaluation of the
// scene's bars, the user's length choices and the correction temperature.

#include "ui/bridge/HvGeneralResources.h"

#include "core/Tlog.h"
#include "measure/scalebars/ScaleBarEvaluation.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "ui/bridge/SceneBusyHold.h"

namespace {

// The dialog shows the red-end, green-end and blue-end bars only.
constexpr std::size_t kEditableBars = 3;

bool barExists(const Scene& scene, std::size_t index, const char* operation)
{
    // Run this before editBarAt; an index equal to the size is already out of range.
    if (index < scene.mScaleBars.size())
        return true;
    Tlog::verboseLine().markError() << operation << ": no scale bar " << index << std::endl;
    return false;
}

} // namespace

std::vector<brunson::ScaleBarStatus> HvGeneralResources::processBrunsonScaleBars()
{
    std::vector<brunson::ScaleBarStatus> statuses;
    try {
        const boost::shared_ptr<TarnOperator> op = getOperatorForScene(QString()).lock();
        if (op) {
            SceneBusyHold busy(op->busyState(), false);
            Scene& scene = op->sceneModel();
            brunson::evaluateScaleBars(scene.mScaleBars, scene, statuses);
        }
    } catch (...) {
        reportSlotException("HvGeneralResources::processBrunsonScaleBars");
    }
    // Emitted even when there is no operator, in which case the returned list is empty.
    emit brunsonScaleBarsChanged();
    return statuses;
}

bool HvGeneralResources::setBrunsonScaleAcceptedLength(size_t scaleIndex, size_t lengthIndex)
{
    const boost::shared_ptr<TarnOperator> op = getOperatorForScene(QString()).lock();
    // Indices 0 to 2 pass here whether or not the scene has that many bars. With two bars, index 2
    // passes this test and is then refused by barExists.
    if (!op || scaleIndex >= kEditableBars)
        return false;
    Scene& scene = op->sceneModel();
    const std::vector<float>& lengths = scene.mScaleBars.acceptedLengths();
    // The length index is tested first, so a bad one returns false without the log line that
    // barExists writes for a missing bar.
    if (lengthIndex >= lengths.size() || !barExists(scene, scaleIndex, "setBrunsonScaleAcceptedLength"))
        return false;
    bool set = false;
    scene.mScaleBars.editBarAt(scaleIndex, [&](brunson::ScaleBar& bar) {
        // Only a bar that is not accepted, or whose length the user set before, may be changed. In
        // any other state the flag stays false, so no signal goes out and the caller gets false.
        if (bar.acceptance != brunson::BAR_NOT_ACCEPTED && bar.acceptance != brunson::BAR_USER_SET)
            return;
        bar.setAcceptedLength(lengths[lengthIndex]);
        set = true;
    });
    if (set)
        emit brunsonScaleBarsChanged();
    return set;
}

bool HvGeneralResources::removeBrunsonScaleAcceptedLength(size_t scaleIndex)
{
    const boost::shared_ptr<TarnOperator> op = getOperatorForScene(QString()).lock();
    if (!op || scaleIndex >= kEditableBars)
        return false;
    Scene& scene = op->sceneModel();
    if (!barExists(scene, scaleIndex, "removeBrunsonScaleAcceptedLength"))
        return false;
    // Removal uses the same setter with -1.0 in place of a length. Unlike the setting slot it does
    // not look at the acceptance state, so true says only that the bar exists.
    scene.mScaleBars.editBarAt(scaleIndex, [](brunson::ScaleBar& bar) { bar.setAcceptedLength(-1.0); });
    emit brunsonScaleBarsChanged();
    return true;
}

void HvGeneralResources::setBrunsonCorrectionTemperature(double temp)
{
    // The operator serves only as a test that there is one. The temperature goes to a free
    // function and not into the scene, and without an operator neither the value nor the signal is
    // sent.
    if (!getOperatorForScene(QString()).lock())
        return;
    brunson::setCorrectionTemperature(temp);
    emit brunsonScaleBarTemperatureChanged();
}
