#pragma once

// Start-up globals read only by the Qt side: the key-frame image provider, the
// file list's dates. Engine code has no use for this header.

#include <QImage>
#include <QString>

// Words of a key-frame image id that select the image kind.
extern const QString quinceImageKindHighRes; // "highres"
extern const QString quinceImageKindLowRes;  // "lowres": accepted, selects the ordinary image
extern const QString quinceImageKindRgba;    // "rgba"

// The file list's date pattern.
#include "ui/files/FileListFormats.h"
