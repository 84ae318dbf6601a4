#pragma once

// Mouse and key input sent through the display's test extension to the
// top-level window of a program under test, as a user's input arrives: the
// window is raised first, so that other test windows on the display cannot
// take it.

#include <QImage>
#include <QRect>
#include <QtGlobal>

#include <memory>
#include <string>

namespace programrun {

class WindowInput {
public:
    explicit WindowInput(qint64 pid);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // Whether the display is open and the process has a window on it.
    bool valid() const;
    // Raises the process's window above the other test windows; its id, 0
    // when there is none.
    unsigned long raise();
    // Moves the window to the display's top-left corner at this size, so that
    // its controls lie where a test expects them.
    bool place(int width, int height);
    // The window's place and size on the display; empty when it has none.
    QRect geometry();

    // Window pixels; the first button.
    bool click(int x, int y);
    // Presses at the start, moves in steps, releases.
    bool drag(int x0, int y0, int x1, int y1);
    // Presses, holds for `milliseconds`, releases.
    bool hold(int x, int y, int milliseconds);

    // Types the text into the focused item, key by key as a US keyboard sends
    // it (letters, digits, "/", ".", "-", "_", " ").
    bool type(const std::string& text);
    // Presses and releases one key by its X name ("Return", "Tab", "Down"),
    // with a modifier held when one is named ("Control_L", "Shift_L").
    bool pressKey(const std::string& name, const std::string& modifier = std::string());

    // A grab of the raised window; null when it cannot be taken.
    QImage grab();

private:
    struct X;
    std::unique_ptr<X> x_;
    qint64 pid_;
};

} // namespace programrun
