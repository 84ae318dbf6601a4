#include "shell/ExceptionReporting.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <ostream>

#include <boost/exception/diagnostic_information.hpp>

#include "core/Tlog.h"

namespace {

std::atomic<QObject*> exceptionReceiver{nullptr};

// The diagnostic text spans several lines; the log line keeps it on one.
std::string oneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

void registerExceptionReceiver(QObject* application)
{
    exceptionReceiver.store(application);
}

void unregisterExceptionReceiver(QObject* application)
{
    QObject* expected = application;
    exceptionReceiver.compare_exchange_strong(expected, nullptr);
}

void reportException(const std::string& message)
{
    QObject* receiver = exceptionReceiver.load();
    if (receiver == nullptr)
        return;
    try {
        QMetaObject::invokeMethod(receiver, "exception", Qt::DirectConnection,
                                  Q_ARG(QString, QString::fromStdString(message)));
    } catch (...) {
        // A report must never throw into the catch block that made it.
    }
}

std::string currentExceptionDiagnostic()
{
    return oneLine(boost::current_exception_diagnostic_information());
}

void reportSlotException(const char* slotName) noexcept
{
    try {
        const std::string diagnostic = currentExceptionDiagnostic();
        Tlog::line() << "[EXCEPTION IN QTSLOT " << slotName << ", " << diagnostic << "]" << std::endl;
    } catch (...) {
    }
    reportException("Exception in slot");
}
