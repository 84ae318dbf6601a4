#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

// Free functions over platform and Qt services used across the program: the
// file-type table, file names and URLs, screenshot folders, power and
// screen-saver control, memory figures, the auto-load file named on the
// command line, the optional rotation-lock library, and zipping files.

#include "shell/FileTypes.h"
#include "shell/ScanFileFolders.h"

// True when the path names a scan file of a type the program opens: the
// native ".hv" or the light variant ".hvX", compared without regard to case.
bool isOpenableScanFileName(const QString& path);


// Switches the low-power, power-off and screen-saver time-outs off, keeping
// the user's values for restoreScreenSaverTimeouts(), and has the desktop
// hold off its screen saver meanwhile. While they are off a second call
// changes nothing, so the user's values are never lost.
void disableScreenSaverTimeouts();
void restoreScreenSaverTimeouts();
// Keep the system and display awake (the desktop holds off idle sleep) /
// release that; return the previous state.
unsigned int keepSystemAwake();
unsigned int releaseSystemAwake();
// Physical memory in megabytes; 0 when unknown.
float systemFreeMemMegs();
float systemTotalMemMegs();

// The scan file to open at start. setAutoLoadFile stores the path only when
// such a file exists.
bool setAutoLoadFile(const QString& path);
QString autoLoadFile();
void clearAutoLoadFile();

// Through the optional rotation-lock library; without it only a verbose error
// line is written and the outputs stay untouched.
void lockScreenRotation(QString& message, int& state);
void unlockScreenRotation(QString& message);
