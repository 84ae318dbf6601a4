/*
 * Checks how a scale bar's stored numbers turn into a status text and a temperature-corrected
 * length, each read through a status object built from a plain set of values.
 */
#include "ui/measure/models/ScaleBarStatusQML.h"

#include <gtest/gtest.h>

#include "scene/measure/ScaleBarSet.h"

namespace {

QString statusText(int acceptance, int detection)
{
    ScaleBarStatusQML::Values values;
    values.acceptanceStatus = acceptance;
    values.detectionStatus = detection;
    return ScaleBarStatusQML(values).getStatusString();
}

TEST(ScaleBarStatusQML, StatusTexts)
{
    EXPECT_EQ(statusText(brunson::BAR_NOT_ACCEPTED, 3), "Not Accepted");
    EXPECT_EQ(statusText(brunson::BAR_ACCEPTED, 3), "Accepted");
    EXPECT_EQ(statusText(brunson::BAR_USER_SET, 0), "Set By User");
    EXPECT_EQ(statusText(brunson::BAR_INCOMPLETE, 0), "Not detected");
    // Acceptance is the same as one line up, so the detection number alone turns "Not detected"
    // into "Incomplete".
    EXPECT_EQ(statusText(brunson::BAR_INCOMPLETE, 1), "Incomplete");
    EXPECT_EQ(statusText(7, 1), "Invalid");
}

TEST(ScaleBarStatusQML, CorrectedLengthFollowsTheTemperature)
{
    ScaleBarStatusQML::Values values;
    values.length = 1200.0f;
    const ScaleBarStatusQML status(values);
    // Set after the object is built, so the length must be worked out at the call: 1200 * 2.36e-5
    // * (30 - 20) = 0.2832.
    brunson::setCorrectionTemperature(30.0);
    EXPECT_NEAR(status.correctedLength(), 1200.2832, 1e-9);
    brunson::setCorrectionTemperature(20.0);
    EXPECT_EQ(status.correctedLength(), 1200.0);
    const ScaleBarStatusQML empty;
    EXPECT_EQ(empty.barIndex(), 0);
    EXPECT_EQ(empty.color(), QVector4D(0, 0, 0, 0));
}

} // namespace
