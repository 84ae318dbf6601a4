#pragma once

#include <mutex>
#include <vector>

// The camera manipulator's record of the touch points on the screen: per point
// where it was when the manipulator last folded the touch gesture into the
// view, and where it is now (smoothed). Gestures are computed on lock-free
// snapshots so the render path can ask for the live pose while input arrives.
namespace multitouch {

struct TouchDrag
{
    int id = 0;
    double previousX = 0.0;
    double previousY = 0.0;
    double currentX = 0.0;
    double currentY = 0.0;
};

class DragState
{
public:
    DragState() = default;
    explicit DragState(std::vector<TouchDrag> entries) : mEntries(std::move(entries)) {}
    DragState(const DragState&) = default;
    DragState& operator=(const DragState&) = default;
    virtual ~DragState() = default;

    virtual int count() const;
    // Throws std::out_of_range past the end.
    virtual TouchDrag at(int index) const;
    // Every entry's previous position becomes its current one.
    virtual void commit();

protected:
    std::vector<TouchDrag> mEntries;
};

class MultiTouchHandler : public DragState
{
public:
    MultiTouchHandler() = default;
    MultiTouchHandler(const MultiTouchHandler&) = delete;
    MultiTouchHandler& operator=(const MultiTouchHandler&) = delete;

    int count() const override;
    TouchDrag at(int index) const override;
    void commit() override;

    // A known id is reset to the position (previous and current), an unknown
    // one appended.
    void addOrReset(int id, double x, double y);
    // Pulls the id's current position towards (x, y) by the factor, clamped to
    // [0, 1]; false when the id is unknown.
    bool smoothTowards(int id, double x, double y, double factor);
    void remove(int id);
    void clear();
    DragState snapshot() const;
    void assign(const DragState& state);

private:
    mutable std::mutex mMutex;
};

} // namespace multitouch
