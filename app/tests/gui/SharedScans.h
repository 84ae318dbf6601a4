#pragma once

// The scans that several program tests share (see Program::sharedScan,
// programrun::scanAndQuit and cmake/tests/SharedScans.cmake), each with the
// recipe its setup test makes it by and a test run by hand scans by for
// itself.

#include <QString>

namespace programgui {

struct SharedScanRecipe {
    QString name;
    // The playback sequence the program scans.
    QString sequence;
    // Recorded for this long, then until the scan has this many key frames.
    int milliseconds = 0;
    int keyFrames = 0;
};

// The table top with its box and pit, the box seen often enough for the
// dimensioning's least selection.
inline SharedScanRecipe tableTopScan()
{
    return {QStringLiteral("table-top"), QStringLiteral(ORBEX_TABLE_TOP_SEQUENCE_DIR), 3000, 4};
}

// The studio with its scale bars: the sweep shows all four end tags in its
// first two thirds.
inline SharedScanRecipe scaleBarStudioScan()
{
    return {QStringLiteral("studio-scale-bars"), QStringLiteral(ORBEX_SCALE_BAR_SEQUENCE_DIR), 3000, 5};
}

// The default studio, long enough for two walls at right angles and the
// measuring tools' picks.
inline SharedScanRecipe studioScan()
{
    return {QStringLiteral("studio"), QStringLiteral(ORBEX_DEFAULT_SEQUENCE_DIR), 5000, 0};
}

// The folder that shared scans are left in under ctest (ORBEX_SHARED_SCANS),
// or empty: a test run by hand, which then scans for itself.
QString sharedScansFolder();

// False, with a failure, when the program plays another sequence than the
// recipe's: the scan would not be the one its users expect.
bool playsSequenceOf(const SharedScanRecipe& recipe, const QString& playedSequence);

// The recipe's scan from the shared folder, its files copied into
// `dataFolder`; the copied scan file's path, or empty with a failure when the
// setup test left no scan.
QString copySharedScan(const SharedScanRecipe& recipe, const QString& dataFolder);

// Leaves the scan saved at `saved` (with the files beside it that share its
// name) in the shared folder under the recipe's name; false, with a failure,
// when it could not.
bool leaveSharedScan(const SharedScanRecipe& recipe, const QString& saved);

} // namespace programgui
