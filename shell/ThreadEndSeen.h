#pragma once

#include <QObject>
#include <QThread>

#include <mutex>

// Makes what a QThread did before it finished visible to the thread checker
// in the thread that waited for it. QThread::wait orders the two, but through
// a Qt lock the checker cannot see; this adds a standard mutex that the
// finishing thread takes last and the waiting thread takes after wait().
class ThreadEndSeen {
public:
    explicit ThreadEndSeen(QThread& thread)
        : finished_(QObject::connect(
              &thread, &QThread::finished, &thread, [this] { std::lock_guard<std::mutex> ending(mutex_); },
              Qt::DirectConnection))
    {
    }
    ~ThreadEndSeen() { QObject::disconnect(finished_); }
    ThreadEndSeen(const ThreadEndSeen&) = delete;
    ThreadEndSeen& operator=(const ThreadEndSeen&) = delete;

    // Call after the thread's wait() has returned.
    void afterWait() { std::lock_guard<std::mutex> ended(mutex_); }

private:
    std::mutex mutex_;
    QMetaObject::Connection finished_;
};
