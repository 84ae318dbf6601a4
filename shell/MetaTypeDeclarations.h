#pragma once

// Meta-type declarations of program types that travel through queued
// signals and QVariants. Include where such a value is put in a QVariant.

#include <QImage>
#include <QMetaType>

#include <TooN/se3.h>

#include "shell/BusyProgressReason.h"
#include "core/ProgressHandler.h"
#include "imaging/ImageRef.h"

Q_DECLARE_METATYPE(TooN::SE3<double>)
Q_DECLARE_METATYPE(ProgressHandler*)
Q_DECLARE_METATYPE(QImage*)
Q_DECLARE_METATYPE(CVD::ImageRef)
