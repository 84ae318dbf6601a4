#pragma once

// Shared by the design-comparison tests of the program's interface.

#include <QCoreApplication>
#include <QThread>

#include <fstream>
#include <functional>
#include <string>

namespace designgui {

// A closed box 2 x 1 x 0.5 m around (5000, 0, 0), in millimetres, that names
// its units.
inline void writeBoxDesign(const std::string& path)
{
    std::ofstream out(path);
    out << "# ModelUnit: millimeter\n";
    for (int i = 0; i < 8; ++i)
        out << "v " << ((i & 1) ? 6000 : 4000) << ' ' << ((i & 2) ? 500 : -500) << ' ' << ((i & 4) ? 250 : -250)
            << '\n';
    out << "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n";
}

// Runs the event loop until `done` holds or the time (milliseconds) is up.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    // Asked once a turn, as ProgramOnGuiThread's wait does.
    for (int waited = 0;; waited += 15) {
        if (done())
            return true;
        if (waited >= milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace designgui
