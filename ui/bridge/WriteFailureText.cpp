/*
 * Joins the translated headline, the folder in the platform's own separators and the reason, read
 * as UTF-8 and left untranslated, with line breaks between them.
 */
#include "ui/bridge/WriteFailureText.h"

#include <QCoreApplication>
#include <QDir>

QString writeFailureText(const char* headline, const QString& folder, const std::string& reason)
{
    return QCoreApplication::translate("HvGeneralResources", headline) + QLatin1Char('\n')
           + QCoreApplication::translate("HvGeneralResources", "Folder: %1").arg(QDir::toNativeSeparators(folder))
           + QLatin1Char('\n')
           + QCoreApplication::translate("HvGeneralResources", "Reason: %1").arg(QString::fromStdString(reason));
}
