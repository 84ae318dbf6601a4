/*
 * Moves shared resources from Absent through Making and Held to Returned as concurrent items enter
 * and leave. One mutex guards the states and counts, while enter and leave run the callbacks
 * outside it, so that a slow make does not hold up other threads.
 */
#include "scene/optimisation/ItemWindow.h"

#include <algorithm>
#include <utility>

#include "core/InternalError.h"

namespace scene_optimisation {

ItemWindow::ItemWindow(std::vector<std::vector<std::size_t>> needs, std::size_t resources, Make make,
                       Release release)
    : needs_(std::move(needs)), make_(std::move(make)), release_(std::move(release)),
      states_(resources, State::Absent), readersLeft_(resources, 0)
{
    for (std::vector<std::size_t>& list : needs_) {
        // An item that names a resource twice reads it once.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (const std::size_t r : list) {
            if (r >= resources)
                GS_RAISE_INTERNAL_ERROR("Work item reads a resource outside its window", __LINE__);
            // Needs {0, 0, 1} and {1} give counts of 1 and 2.
            ++readersLeft_[r];
        }
    }
}

ItemWindow::~ItemWindow()
{
    // No lock is taken here, so every enter and leave must have finished.
    for (std::size_t r = 0; r < states_.size(); ++r)
        if (states_[r] == State::Held)
            release_(r);
}

void ItemWindow::enter(std::size_t item, int slot)
{
    // First what nobody makes yet, then what other threads are making: a
    // thread waits only once it has nothing of its own left to make.
    for (const bool waitForOthers : {false, true}) {
        for (const std::size_t r : needs_[item]) {
            std::unique_lock lock(mutex_);
            if (waitForOthers)
                changed_.wait(lock, [&] { return states_[r] != State::Making; });
            // After the wait a resource can be Absent again because its maker threw; this thread
            // then makes it itself.
            if (states_[r] == State::Held || states_[r] == State::Making)
                continue;
            if (states_[r] == State::Returned)
                GS_RAISE_INTERNAL_ERROR("Work item reads a resource given back before it", __LINE__);
            // Marked before unlocking, so that no second thread starts the same make.
            states_[r] = State::Making;
            lock.unlock();
            try {
                make_(r, slot);
            } catch (...) {
                lock.lock();
                // Without this reset and the wake-up, waiting threads would sleep forever.
                states_[r] = State::Absent;
                changed_.notify_all();
                throw;
            }
            lock.lock();
            states_[r] = State::Held;
            mostHeld_ = std::max(mostHeld_, ++held_);
            changed_.notify_all();
        }
    }
}

void ItemWindow::leave(std::size_t item)
{
    for (const std::size_t r : needs_[item]) {
        std::unique_lock lock(mutex_);
        if (--readersLeft_[r] > 0 || states_[r] != State::Held)
            continue;
        // Set before the release runs, so a late reader raises an error instead of using it.
        states_[r] = State::Returned;
        --held_;
        lock.unlock();
        release_(r);
    }
}

std::size_t ItemWindow::mostHeld() const
{
    const std::lock_guard lock(mutex_);
    return mostHeld_;
}

} // namespace scene_optimisation
