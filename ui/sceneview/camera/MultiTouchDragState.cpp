/*
 * Stores touch points in order of arrival and hands them out as copies. DragState does the list
 * work without a lock, and MultiTouchHandler adds a mutex around it. A gesture is folded in by
 * taking a snapshot, committing that copy and assigning it back, so the lock is not held during
 * the gesture's maths. The list order matters to callers that use the latest fingers.
 */
#include "ui/sceneview/camera/MultiTouchDragState.h"

#include <algorithm>
#include <stdexcept>

namespace multitouch {

int DragState::count() const
{
    return static_cast<int>(mEntries.size());
}

TouchDrag DragState::at(int index) const
{
    if (index < 0 || index >= static_cast<int>(mEntries.size()))
        throw std::out_of_range("touch drag index past the end");
    return mEntries[static_cast<std::size_t>(index)];
}

void DragState::commit()
{
    // Afterwards each drag has zero length, so applying it again moves nothing.
    for (TouchDrag& entry : mEntries) {
        entry.previousX = entry.currentX;
        entry.previousY = entry.currentY;
    }
}

int MultiTouchHandler::count() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The qualified call bypasses the virtual one, which would lock the same non-recursive mutex
    // again.
    return DragState::count();
}

TouchDrag MultiTouchHandler::at(int index) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return DragState::at(index);
}

void MultiTouchHandler::commit()
{
    std::lock_guard<std::mutex> lock(mMutex);
    DragState::commit();
}

void MultiTouchHandler::addOrReset(int id, double x, double y)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (TouchDrag& entry : mEntries) {
        if (entry.id == id) {
            // The entry keeps its place in the list, and its drag restarts at zero length.
            entry = TouchDrag{id, x, y, x, y};
            return;
        }
    }
    mEntries.push_back(TouchDrag{id, x, y, x, y});
}

bool MultiTouchHandler::smoothTowards(int id, double x, double y, double factor)
{
    // Clamped in single precision like the rest of the touch input path.
    const double f = std::clamp(static_cast<float>(factor), 0.0f, 1.0f);
    std::lock_guard<std::mutex> lock(mMutex);
    for (TouchDrag& entry : mEntries) {
        if (entry.id == id) {
            // With a factor of 0.25, a point at 100 pulled towards 200 goes to 125, then to
            // 143.75. The previous position stays, so the drag is still measured from its start.
            entry.currentX += f * (x - entry.currentX);
            entry.currentY += f * (y - entry.currentY);
            return true;
        }
    }
    return false;
}

void MultiTouchHandler::remove(int id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = std::find_if(mEntries.begin(), mEntries.end(), [id](const TouchDrag& e) { return e.id == id; });
    if (found != mEntries.end())
        mEntries.erase(found);
}

void MultiTouchHandler::clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.clear();
}

DragState MultiTouchHandler::snapshot() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return DragState(mEntries);
}

void MultiTouchHandler::assign(const DragState& state)
{
    if (&state == this)
        return;
    // Copy outside the lock: the source may be a handler with its own mutex.
    std::vector<TouchDrag> copy;
    for (int i = 0; i < state.count(); ++i)
        copy.push_back(state.at(i));
    // Held for the move alone; other threads see either the old list or the new one, whole.
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries = std::move(copy);
}

} // namespace multitouch
