#pragma once

#include <QString>

// Pattern of the file list's creation and modification date strings.
extern const QString fileListDateFormat;
