/*
 * Takes a class list model through a snapshot and back: one test edits the list after saving its
 * text and restores it, the other offers text that is no class list and expects a refusal without
 * any change.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "ui/annotations/models/AnnotationClassListModel.h"

// The class dialog's "Cancel" restores the list it found from a snapshot
// where no class file exists.
TEST(AnnotationClassListSnapshot, RestoresTheUserClassesWithTheirNames)
{
    AnnotationClassListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.cloneClass(3);
    // Row 4 is the clone of row 3, appended behind the four classes present at the start.
    model.setClassName(4, "Valve photo");
    const QString found = model.snapshot();

    model.cloneClass(0);
    model.deleteClass(5);
    model.setClassName(1, "Renamed");
    // Created after the edits, so the one signal expected comes from the restore.
    QSignalSpy counts(&model, &AnnotationClassListModel::countChanged);
    ASSERT_TRUE(model.restoreSnapshot(found));
    EXPECT_EQ(model.classNameList(), (QStringList{"Point", "Plane", "Cylinder", "Photo", "Valve photo"}));
    EXPECT_EQ(model.getType(4), AnnotationType::Photo);
    EXPECT_EQ(counts.count(), 1);
}

// Text that is no class list loses nothing.
TEST(AnnotationClassListSnapshot, JunkLeavesTheListUntouched)
{
    AnnotationClassListModel model;
    model.cloneClass(0);
    const QStringList before = model.classNameList();
    // The third text is a valid JSON array, but its elements are numbers.
    for (const QString& junk : {QString(), QStringLiteral("{"), QStringLiteral("[1, 2]"), QStringLiteral("\"text\"")}) {
        EXPECT_FALSE(model.restoreSnapshot(junk)) << junk.toStdString();
        EXPECT_EQ(model.classNameList(), before) << junk.toStdString();
    }
}
