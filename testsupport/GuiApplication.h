#pragma once

class QGuiApplication;

namespace testsupport {

// The test program's one Qt application object, made on first use after
// requireDisplay(); an application object made elsewhere is returned as it
// is. Never destroyed: at exit Qt's thread storage is gone before a static
// application object would be.
QGuiApplication& guiApplication();

} // namespace testsupport
