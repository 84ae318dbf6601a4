#pragma once

#include <QString>

#include <string>

// What the user is shown of a failed write: the system's headline (a text of
// the "HvGeneralResources" translation context), then the folder that could
// not take the file and why, so that the user knows where to look and can
// choose another folder.
QString writeFailureText(const char* headline, const QString& folder, const std::string& reason);
