#pragma once

#include <string>
#include <type_traits>
#include <utility>

class QObject;

// The single path from any thread's catch block to the application object's
// exception(QString) signal, which the user interface listens to.
//
// The receiver is registered once by start-up. It unregisters itself when it
// is destroyed, so a report that comes later (from a destructor that runs
// after main) is dropped instead of reaching a deleted object.
void registerExceptionReceiver(QObject* application);
// Clears the registration if it still names this receiver.
void unregisterExceptionReceiver(QObject* application);
// Emits the receiver's exception signal on the calling thread (receivers on
// the GUI thread get it queued); dropped when none is registered. Never throws.
void reportException(const std::string& message);

// The diagnostic text of the exception being handled, on one line. Call only
// from inside a catch block.
std::string currentExceptionDiagnostic();
// Writes "[EXCEPTION IN QTSLOT <slot>, <diagnostic text>]" and reports
// "Exception in slot". Call only from inside a catch block.
void reportSlotException(const char* slotName) noexcept;

// The slot guard: no exception may cross into Qt's event loop or into QML.
// Runs the body; when it throws, logs and reports the exception and returns
// the default value of the body's result.
//
//     QString LanguageOptions::... { return guardSlot("LanguageOptions::getStringList", [&] { ... }); }
template <typename Body>
auto guardSlot(const char* slotName, Body&& body) -> std::invoke_result_t<Body>
{
    using Result = std::invoke_result_t<Body>;
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        reportSlotException(slotName);
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
}
