/*
 * Shares files either by e-mail draft or by starting an external program. sendEmail turns a method
 * name and paths into a draft and remembers its path and whether the composer opened. The external
 * route has two steps: isPointfuseInstalled looks up the install folder and stores it, and
 * sendToPointfuse depends on that stored folder.
 */
#include "ui/files/ShareManager.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <memory>
#include <ostream>

#include "core/Tlog.h"
#include "shell/ExceptionReporting.h"
#include "shell/FileTypes.h"
#include "shell/StandardFolders.h"
#include "ui/files/Email.h"

namespace {

struct DraftContent {
    QString subject;
    QString body;
    QStringList attachments;
};

// The draft for a share method, or false when method and paths do not fit.
bool draftFor(const QString& method, const QStringList& paths, DraftContent& draft)
{
    const QString kind = QStringLiteral("Orbex ") + nativeFileExtension().toUpper();
    // Exactly one path is required here, so two paths with HV_FILE fall through to false.
    if (method == QLatin1String("HV_FILE") && paths.size() == 1) {
        draft = {QStringLiteral("Share HV File via e-mail."), "The attached " + kind + " file is being shared.", paths};
    } else if (method == QLatin1String("HV_FILES") && !paths.isEmpty()) {
        draft = {QStringLiteral("Share HV Files via e-mail."), "The attached " + kind + " files are being shared.", paths};
    } else if (method == QLatin1String("LATEST_IMAGE") && !paths.isEmpty()) {
        // Only the last path is attached: of "a.png" and "b.png" it is "b.png", so callers must
        // pass the newest image last.
        draft = {QStringLiteral("Share latest Screenshot via e-mail."), QStringLiteral("The attached Screenshot is being shared."),
                 {paths.last()}};
    } else if (method == QLatin1String("ALL_IMAGES") && !paths.isEmpty()) {
        draft = {QStringLiteral("Share Screenshot via e-mail."), QStringLiteral("The attached Screenshots are being shared."),
                 paths};
    } else {
        return false;
    }
    return true;
}

} // namespace

ShareManager::ShareManager(QObject* parent) : QObject(parent)
{
    Email::removeStaleDrafts();
}

int ShareManager::sendEmail(QString shareMethod, QStringList paths)
{
    return guardSlot("sendEmail", [&] {
        Tlog::verboseLine() << "ShareManager: Send email (" << shareMethod.toStdString() << ", " << paths.size()
                            << " files)." << std::endl;
        // Done before the paths are counted: an empty entry plus one file still fits HV_FILE, and
        // a list of empty entries is refused.
        paths.removeAll(QString());
        // Reset first, so a refused call does not show the result of an earlier one.
        lastDraftPath_.clear();
        lastDraftOpened_ = false;
        DraftContent content;
        if (!draftFor(shareMethod, paths, content))
            return -1;
        auto email = std::make_unique<Email>(nullptr, QStringLiteral(":/mime/mime.types"));
        email->subject = content.subject;
        email->body = content.body;
        email->attachments = content.attachments;
        // Connected before composeAndOpen, because the Email object is destroyed when this lambda
        // returns and can report only during that call.
        connect(email.get(), &Email::composerOpened, this, [this](bool opened) { lastDraftOpened_ = opened; });
        lastDraftPath_ = email->composeAndOpen();
        // 1 says that a draft was written to a path, not that a composer opened; lastDraftOpened_
        // holds the latter.
        return lastDraftPath_.isEmpty() ? -1 : 1;
    });
}

int ShareManager::sendToQuillmontHV(QString qlmhvFilePath)
{
    Tlog::line() << "SEND TO QUILLMONT: " << qlmhvFilePath.toStdString() << std::endl;
    return 1;
}

int ShareManager::sendToInfipointsHV(QString idpFilePath)
{
    Tlog::line() << "SEND TO INFIPOINTS: " << idpFilePath.toStdString() << std::endl;
    return 1;
}

// ProductVersion decides whether the program counts as installed, while InstallDir only supplies
// the folder. Both are collected before the folder is stored, so the order of the keys does not
// matter, and a missing ProductVersion clears the folder.
bool ShareManager::isPointfuseInstalled()
{
    return guardSlot("isPointfuseInstalled", [&] {
        QSettings record(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Arithmetica Ltd"),
                         QStringLiteral("Pointfuse"));
        record.sync();
        bool installed = false;
        QString folder;
        for (const QString& key : record.childKeys()) {
            if (key == QLatin1String("ProductVersion"))
                installed = true;
            else if (key == QLatin1String("InstallDir"))
                folder = record.value(key).toString();
        }
        pointfuseInstallDir_ = installed ? folder : QString();
        return installed;
    });
}

// Dots in the file name become underscores, the extension's included: "site.a.hv" gives
// "site_a_hv", used as both scan and project name.
QStringList ShareManager::pointfuseArguments(const QString& hvFilePath)
{
    QString scanName = QFileInfo(hvFilePath).fileName();
    scanName.replace(QLatin1Char('.'), QLatin1Char('_'));
    return {QStringLiteral("-i "), hvFilePath, QStringLiteral("-sn"), scanName, QStringLiteral("-pn"), scanName,
            QStringLiteral("-pd"), dataFolder() + "/PointfuseProjects"};
}

bool ShareManager::sendToPointfuse(QString hvFilePath)
{
    return guardSlot("sendToPointfuse", [&] {
        Tlog::line() << "TRYING TO SEND " << hvFilePath.toStdString() << " TO POINTFUSE: "
                     << pointfuseInstallDir_.toStdString() << std::endl;
        // Also the case when isPointfuseInstalled has not been called yet.
        if (pointfuseInstallDir_.isEmpty())
            return false;
        const QString program = pointfuseInstallDir_ + "/Pointfuse";
        // Starts the program independently of this one, so true means only that it was launched,
        // not that it imported the file.
        if (!QProcess::startDetached(program, pointfuseArguments(hvFilePath))) {
            Tlog::line().markError() << "Pointfuse could not be started: " << program.toStdString() << std::endl;
            return false;
        }
        return true;
    });
}
