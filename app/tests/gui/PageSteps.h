#pragma once

// Steps a user takes on the program's pages, for the tests that run the
// program on their own GUI thread (ProgramOnGuiThread.h): clicks on shown
// controls, the log read back, and the 3D page's Optimise, Crop and PLY
// export as its controls run them.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include <TooN/TooN.h>

#include "app/tests/gui/ProgramOnGuiThread.h"

class QQuickItem;

namespace pagesteps {

using programgui::Program;
using Vec3 = TooN::Vector<3, double>;

QString logFile();
long logLinesWith(const std::string& fragment);
// Waits until the log holds the fragment in at least `count` lines.
bool waitForLog(const Program& program, const std::string& fragment, long count, int milliseconds = 60000);
// The log's last lines, for a failure's message.
std::string logTail();

bool shown(QQuickItem* item);
// Clicks a control once it is shown and enabled; false when it never is.
bool clickWhenShown(const Program& program, const std::function<QQuickItem*()>& control);
bool clickNamed(const Program& program, const char* objectName);
bool clickLabelled(const Program& program, const QString& label);

QObject* shownPage(const Program& program);
QString shownPageName(const Program& program);
bool hasUnsavedChanges(const Program& program);
// The question the page asks before it goes, answered.
void answerUnsavedChanges(const Program& program, const QString& answer);

// Optimise and the dialog's Next; returns once the page has the result and
// its progress has gone.
void optimise(const Program& program);

// Crop with one kept rectangle from the view's top left corner over
// `keptShare` of its width: drag, Apply, Done. The rectangle in view pixels
// (left, top, right, bottom) in `kept` when given.
struct ViewRectangle {
    double left = 0, top = 0, right = 0, bottom = 0;
};
void cropKeeping(const Program& program, double keptShare, ViewRectangle* kept = nullptr);

// The page's Export, the dialog's first type (PLY) and a name typed over the
// suggested one; the written file's path from the page's closing message.
QString exportPly(const Program& program, const QString& name);

// The points of a binary PLY file and its length unit.
struct Cloud {
    std::string unit;
    std::vector<Vec3> points;
};
Cloud readPly(const QString& path);

} // namespace pagesteps
