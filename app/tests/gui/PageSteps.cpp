/*
 * Drives the program's pages through clicks, drags and keys, and learns from the program's log
 * when the engine has done its part. The longer steps share one pattern: count the matching log
 * lines, act on the controls, then wait for the count to rise, so lines left by earlier steps are
 * not taken for this one's. Clicks go through one helper that waits for a control and looks it up
 * again before pressing it. Steps returning nothing stop at their first failed assertion, which
 * ends only the step itself, so a caller that depends on it has to check for failure. Exported
 * clouds are read back straight from the file's bytes.
 */
#include "app/tests/gui/PageSteps.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"

namespace pagesteps {

QString logFile() { return QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Log/Log.txt"; }

// Fetches the log texts anew on each call, so a polling caller sees lines added since. A text
// holding the fragment twice counts once.
long logLinesWith(const std::string& fragment)
{
    const std::vector<std::string> texts = shelltest::logTexts(logFile());
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
}

// The count is a total over the whole log, not the number of new lines: callers take the count
// before they act and pass it plus the lines they expect.
bool waitForLog(const Program& program, const std::string& fragment, long count, int milliseconds)
{
    return program.waitUntil([&] { return logLinesWith(fragment) >= count; }, milliseconds);
}

std::string logTail()
{
    const std::vector<std::string> texts = shelltest::logTexts(logFile());
    std::string tail;
    // The size is compared before subtracting because it is unsigned and would wrap for a short
    // log: 30 texts start at index 5, 10 texts at 0.
    for (std::size_t i = texts.size() > 25 ? texts.size() - 25 : 0; i < texts.size(); ++i)
        tail += "\n  " + texts[i];
    return tail;
}

bool shown(QQuickItem* item) { return item != nullptr && item->isVisible(); }

bool clickWhenShown(const Program& program, const std::function<QQuickItem*()>& control)
{
    QQuickItem* item = nullptr;
    if (!program.waitUntil([&] {
            item = control();
            return shown(item) && item->isEnabled();
        }, 15000))
        return false;
    // Where the user sees it: positioners place new items when the window
    // next draws.
    program.settle(500);
    // Looked up again because the item found before the pause may have been replaced or hidden
    // meanwhile.
    item = control();
    if (!shown(item))
        return false;
    program.click(item);
    program.settle(300);
    return true;
}

bool clickNamed(const Program& program, const char* objectName)
{
    return clickWhenShown(program, [&] { return program.item(objectName); });
}

bool clickLabelled(const Program& program, const QString& label)
{
    return clickWhenShown(program, [&] { return program.itemWithText(label); });
}

QObject* shownPage(const Program& program)
{
    // The window's property holds a loader and the page is the loader's item, so the result is
    // null while either is missing.
    auto* loader = program.window()->property("mainDisplayPage").value<QObject*>();
    return loader != nullptr ? loader->property("item").value<QObject*>() : nullptr;
}

QString shownPageName(const Program& program)
{
    QObject* page = shownPage(program);
    return page != nullptr ? page->objectName() : QString();
}

bool hasUnsavedChanges(const Program& program)
{
    // False also when no page is shown.
    QObject* page = shownPage(program);
    return page != nullptr && page->property("hasUnsavedChanges").toBool();
}

void answerUnsavedChanges(const Program& program, const QString& answer)
{
    ASSERT_TRUE(program.waitUntil([&] { return shown(program.itemWithText("Unsaved changes")); }, 10000))
        << "leaving did not ask about the unsaved changes";
    ASSERT_TRUE(clickLabelled(program, answer)) << "the question offers no " << answer.toStdString();
}

void optimise(const Program& program)
{
    const long finished = logLinesWith("Post processing finished");
    ASSERT_TRUE(clickNamed(program, "optimiseIcon"));
    ASSERT_TRUE(clickLabelled(program, "Next")) << "no optimisation dialog";
    ASSERT_TRUE(waitForLog(program, "Post processing finished", finished + 1, 300000))
        << "the optimisation did not finish" << logTail();
    ASSERT_TRUE(program.waitUntilNotBusy()) << "the optimisation's progress stayed over the page";
}

void cropKeeping(const Program& program, double keptShare, ViewRectangle* kept)
{
    // All three counts are taken before the first click, as the log may gain the lines at any
    // moment after it.
    const long activated = logLinesWith("FrustumSelectionActiveChanged 1.");
    const long masks = logLinesWith("changeSelectionMask: "), cropped = logLinesWith("Cropping kept ");
    ASSERT_TRUE(clickNamed(program, "cropIcon"));
    ASSERT_TRUE(waitForLog(program, "FrustumSelectionActiveChanged 1.", activated + 1));
    auto* view = qobject_cast<QQuickItem*>(program.sceneView());
    ASSERT_NE(view, nullptr);
    // With a view of 1000 by 800 and a share of 0.5 the corners are (5, 5) and (500, 700): the
    // share sets the right edge, not the rectangle's width.
    const ViewRectangle rectangle{5.0, 5.0, keptShare * view->width(), view->height() - 100.0};
    if (kept != nullptr)
        *kept = rectangle;
    // The rectangle is in view pixels but the drag needs window positions, hence the mapping.
    program.drag(view->mapToScene(QPointF(rectangle.left, rectangle.top)),
                 view->mapToScene(QPointF(rectangle.right, rectangle.bottom)));
    // The engine takes the rectangle, then the mask (two lines); the page
    // takes no input meanwhile.
    ASSERT_TRUE(waitForLog(program, "changeSelectionMask: ", masks + 2)) << "the rectangle did not reach the engine";
    program.settle(1000);
    ASSERT_TRUE(clickNamed(program, "editApplyButton"));
    ASSERT_TRUE(waitForLog(program, "Cropping kept ", cropped + 1)) << "the crop did not run" << logTail();
    ASSERT_TRUE(clickNamed(program, "editDoneButton"));
}

QString exportPly(const Program& program, const QString& name)
{
    const long finished = logLinesWith("The export is finished: ");
    if (!clickNamed(program, "exportIcon") ||
        !program.waitUntil([&] { return shown(program.item("fileNameField")); }, 15000)) {
        // A function that returns a value cannot use the ASSERT macros, so it records the failure
        // and returns an empty path.
        ADD_FAILURE() << "no export dialog";
        return {};
    }
    program.click(program.item("fileNameField"));
    // Selects the suggested name so that typing replaces it.
    program.key(Qt::Key_A, Qt::ControlModifier);
    program.type(name);
    program.click(program.item("okayButton"));
    if (!waitForLog(program, "The export is finished: ", finished + 1, 120000)) {
        ADD_FAILURE() << "the export did not finish" << logTail();
        return {};
    }
    // Each match overwrites the path, so the last export in the log wins.
    const std::vector<std::string> texts = shelltest::logTexts(logFile());
    QString path;
    for (const std::string& text : texts)
        if (const std::size_t at = text.find("The export is finished: "); at != std::string::npos)
            path = QString::fromStdString(text.substr(at + std::string("The export is finished: ").size()));
    // The message "Export finished" goes with its Okay.
    EXPECT_TRUE(clickLabelled(program, "Okay")) << "no message that the export finished";
    return path;
}

Cloud readPly(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    Cloud cloud;
    std::size_t count = 0, record = 0;
    std::vector<std::pair<std::size_t, bool>> coordinates; // offset, double
    // Reading the end_header line leaves the stream at the first data byte.
    for (std::string line; std::getline(in, line) && line != "end_header";) {
        std::istringstream words(line);
        std::string word, type, name;
        words >> word;
        if (word == "element")
            words >> type >> count;
        if (word == "comment" && line.rfind("comment length unit: ", 0) == 0)
            cloud.unit = line.substr(std::string("comment length unit: ").size());
        if (word != "property")
            continue;
        words >> type >> name;
        if (name == "x" || name == "y" || name == "z")
            coordinates.emplace_back(record, type == "double");
        // The record size so far is the next property's offset: float x, y, z and one uchar give
        // offsets 0, 4, 8 and a record of 13 bytes.
        record += type == "double" ? 8 : type == "float" ? 4 : 1;
    }
    std::vector<char> bytes(record);
    // Stops at the first incomplete record, and yields no points unless the header named three
    // coordinates.
    for (std::size_t i = 0; i < count && coordinates.size() == 3 && in.read(bytes.data(), std::streamsize(record)); ++i) {
        Vec3 p;
        for (int a = 0; a < 3; ++a) {
            const auto [offset, wide] = coordinates[std::size_t(a)];
            if (wide) {
                double value;
                // Copied bytewise because an offset in the record need not be aligned for the
                // type.
                std::memcpy(&value, bytes.data() + offset, 8);
                p[a] = value;
            } else {
                float value;
                std::memcpy(&value, bytes.data() + offset, 4);
                p[a] = value;
            }
        }
        cloud.points.push_back(p);
    }
    return cloud;
}

} // namespace pagesteps
