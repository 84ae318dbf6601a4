#include "shell/InvokeAndWait.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool ran = false;
    std::exception_ptr failure;  // what the call threw
};

// Owned by the queued call: it tells the waiting thread when the call has run
// or, when it is destroyed unrun with its target, that it never will.
class CompletionNotice {
public:
    explicit CompletionNotice(std::shared_ptr<Completion> completion) : completion_(std::move(completion)) {}
    CompletionNotice(const CompletionNotice&) = delete;
    CompletionNotice& operator=(const CompletionNotice&) = delete;
    ~CompletionNotice() { end(false); }

    void end(bool ran)
    {
        std::lock_guard<std::mutex> lock(completion_->mutex);
        if (completion_->ended)
            return;
        completion_->ended = true;
        completion_->ran = ran;
        completion_->changed.notify_all();
    }

private:
    std::shared_ptr<Completion> completion_;
};

std::mutex& postingMutex()
{
    static std::mutex mutex;
    return mutex;
}

void runAndTell(const std::function<void()>& call, Completion& completion, CompletionNotice& notice)
{
    try {
        call();
    } catch (...) {
        // An exception must not cross into the target's event loop: it is
        // raised again on the waiting thread.
        completion.failure = std::current_exception();
    }
    notice.end(true);
}

} // namespace

void invokeLater(QObject* target, std::function<void()> call)
{
    // The queued call, and what the caller wrote before it, are ordered
    // before the call runs: it takes this lock before it reads anything.
    std::lock_guard<std::mutex> posting(postingMutex());
    QMetaObject::invokeMethod(
        target,
        [call = std::move(call)] {
            {
                std::lock_guard<std::mutex> posted(postingMutex());
            }
            call();
        },
        Qt::QueuedConnection);
}

bool invokeAndWait(QObject* target, std::function<void()> call)
{
    if (QThread::currentThread() == target->thread()) {
        call();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    auto notice = std::make_shared<CompletionNotice>(completion);
    invokeLater(target, [notice, completion, call = std::move(call)] { runAndTell(call, *completion, *notice); });
    notice.reset();
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(completion->mutex);
        completion->changed.wait(lock, [&] { return completion->ended; });
        // Taken out under the lock: the exception then belongs to this thread
        // alone, and the target thread, which may drop the completion last,
        // never touches it again.
        failure = std::exchange(completion->failure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
    return completion->ran;
}
