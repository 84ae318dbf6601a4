/*
 * Keeps the connection values on the GUI side and forwards operations to the worker, which runs
 * them on its own thread. Setters change only the local copy; queue hands all values over and then
 * posts the slot, so an operation works with the values set when it was requested. Results come
 * back only as signals.
 */
#include "ui/files/SceneUploaderQML.h"

#include "shell/InvokeAndWait.h"

namespace {

// Emits the change signal only for a real change, which keeps two-way QML bindings from triggering
// each other endlessly.
template <typename T, typename Signal>
void store(SceneUploaderQML* front, T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    emit(front->*changed)();
}

} // namespace

// The worker already lives on its own thread here, so these automatic connections deliver through
// this object's event loop.
SceneUploaderQML::SceneUploaderQML(QObject* parent) : QObject(parent)
{
    connect(&worker_, &SceneUploaderImpl::error, this, &SceneUploaderQML::error);
    connect(&worker_, &SceneUploaderImpl::progressChanged, this, &SceneUploaderQML::progressChanged);
    connect(&worker_, &SceneUploaderImpl::finishedConnectingToProject, this,
            &SceneUploaderQML::finishedConnectingToProject);
    connect(&worker_, &SceneUploaderImpl::finishedCheckingIfRemoteExists, this,
            &SceneUploaderQML::finishedCheckingIfRemoteExists);
    connect(&worker_, &SceneUploaderImpl::finishedDeleteExisting, this, &SceneUploaderQML::finishedDeleteExisting);
    connect(&worker_, &SceneUploaderImpl::uploadFinished, this, &SceneUploaderQML::uploadFinished);
    connect(&worker_, &SceneUploaderImpl::deleteFinished, this, &SceneUploaderQML::deleteFinished);
    connect(&worker_, &SceneUploaderImpl::startProgress, this, &SceneUploaderQML::startProgress);
    connect(&worker_, &SceneUploaderImpl::stopProgress, this, &SceneUploaderQML::stopProgress);
    connect(&worker_, &SceneUploaderImpl::updateProgress, this, &SceneUploaderQML::updateProgress);
}

void SceneUploaderQML::setFilePath(const QString& value) { store(this, filePath_, value, &SceneUploaderQML::filePathChanged); }
void SceneUploaderQML::setAddress(const QString& value) { store(this, address_, value, &SceneUploaderQML::addressChanged); }
void SceneUploaderQML::setPort(int value) { store(this, port_, value, &SceneUploaderQML::portChanged); }
void SceneUploaderQML::setFtpPort(int value) { store(this, ftpPort_, value, &SceneUploaderQML::ftpPortChanged); }
void SceneUploaderQML::setUserName(const QString& value) { store(this, userName_, value, &SceneUploaderQML::userNameChanged); }
void SceneUploaderQML::setPassword(const QString& value) { store(this, password_, value, &SceneUploaderQML::passwordChanged); }

// The lambda reads this object's fields from the worker's thread, which works because the calling
// thread waits meanwhile. That wait also lasts through any operation the worker is still running.
void SceneUploaderQML::pushData()
{
    invokeAndWait(&worker_, [this] { worker_.setData(filePath_, address_, port_, ftpPort_, userName_, password_); });
}

// The slot is looked up by name at run time, so a renamed slot in SceneUploaderImpl still compiles
// here but is no longer called.
void SceneUploaderQML::queue(const char* slot)
{
    pushData();
    QMetaObject::invokeMethod(&worker_, slot, Qt::QueuedConnection);
}

void SceneUploaderQML::connectToCurrentProject() { queue("connectToCurrentProject"); }
void SceneUploaderQML::deleteExisting() { queue("deleteExisting"); }
void SceneUploaderQML::executeUpload() { queue("executeUpload"); }
void SceneUploaderQML::checkIfRemoteExists() { queue("checkIfRemoteExists"); }
