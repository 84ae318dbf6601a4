#pragma once

// Images that a run of ordered work items reads of other key frames, made for
// the items at hand rather than for every key frame at once.
//
// Item i reads the resources needs[i] (indices below `resources`). A
// resource is made when the first item that reads it enters, by whichever
// thread gets there first (another thread that needs it meanwhile waits), and
// given back when the last item that reads it has left. Each resource is so
// made exactly once per window and held only from its first reader to its
// last: with the items handed out in order, what is held at a time is the
// resources of the items running and of those between them. `make` must give
// the same result whenever it runs (it is deterministic in what it reads), so
// that what the items compute does not depend on the window.
//
// Resources still held when the window ends (a run stopped early) are given
// back then.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace scene_optimisation {

class ItemWindow {
public:
    using Make = std::function<void(std::size_t resource, int slot)>;
    using Release = std::function<void(std::size_t resource)>;

    ItemWindow(std::vector<std::vector<std::size_t>> needs, std::size_t resources, Make make, Release release);
    ~ItemWindow();
    ItemWindow(const ItemWindow&) = delete;
    ItemWindow& operator=(const ItemWindow&) = delete;

    // Before item `item` runs on the thread of `slot`: makes what it reads.
    void enter(std::size_t item, int slot);
    // After it ran: gives back what no later item reads.
    void leave(std::size_t item);

    // The most resources held at once so far.
    std::size_t mostHeld() const;

private:
    enum class State : unsigned char { Absent, Making, Held, Returned };

    std::vector<std::vector<std::size_t>> needs_;
    Make make_;
    Release release_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<State> states_;
    std::vector<std::size_t> readersLeft_;
    std::size_t held_ = 0;
    std::size_t mostHeld_ = 0;
};

} // namespace scene_optimisation
