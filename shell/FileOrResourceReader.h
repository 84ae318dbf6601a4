#pragma once

// Reads a whole file from the file system or from the program's Qt
// resources ("qrc:/..." names a resource). The notices pages and the e-mail
// draft's MIME table both read through here, so that a resource path and a
// file path behave the same everywhere.

#include <QByteArray>
#include <QString>

#include <sstream>
#include <string>

// The whole content. A missing file, and one that cannot be opened or read,
// each raise GSInternalException with their own text followed by the path;
// nothing is returned partially.
QByteArray readFileOrResource(const std::string& path);
// The same content as the stream's string.
void readFileOrResourceToStream(const std::string& path, std::stringstream& stream);
// The same content as text (UTF-8).
QString readFileOrResourceToString(const std::string& path);
