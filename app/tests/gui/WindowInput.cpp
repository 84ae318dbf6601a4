/*
 * Drives another process's window through synthetic X pointer and keyboard events and reads back
 * its geometry and pixels. The public methods delegate to a private holder of library handles,
 * function pointers and one display connection. Nothing caches the window: operations look it up
 * again from the process id, so it may appear or be replaced between calls. Input goes to the
 * display as a whole, which is why the window is raised before pointer moves and keys. Short
 * sleeps pace the events, so calls block their thread.
 */
#include "app/tests/gui/WindowInput.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <dlfcn.h>

#include <cctype>

namespace programrun {

// The display's client library and its test extension, loaded at run time:
// the tests need no X development files.
struct WindowInput::X {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    // Doubles as the readiness flag: it stays null unless both libraries loaded, every symbol was
    // bound and the connection opened. The function pointers below may be called only when it is
    // set.
    void* display = nullptr;
    void* (*open)(const char*) = nullptr;
    int (*close)(void*) = nullptr;
    unsigned long (*root)(void*) = nullptr;
    int (*queryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
    unsigned long (*atom)(void*, const char*, int) = nullptr;
    int (*property)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                    unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    int (*raise)(void*, unsigned long) = nullptr;
    int (*sync)(void*, int) = nullptr;
    int (*translate)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
    int (*geometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                    unsigned int*) = nullptr;
    int (*moveResize)(void*, unsigned long, int, int, unsigned int, unsigned int) = nullptr;
    unsigned long (*keysym)(const char*) = nullptr;
    unsigned char (*keycode)(void*, unsigned long) = nullptr;
    int (*motion)(void*, int, int, int, unsigned long) = nullptr;
    int (*button)(void*, unsigned int, int, unsigned long) = nullptr;
    int (*key)(void*, unsigned int, int, unsigned long) = nullptr;

    template <typename F>
    static bool bind(void* library, const char* name, F& function)
    {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }
    X()
    {
        if (x11 == nullptr || xtst == nullptr)
            return;
        // The chain stops at the first symbol that can't be bound and leaves the later pointers
        // null, so a partial set never leads to an open display.
        const bool bound = bind(x11, "XOpenDisplay", open) && bind(x11, "XCloseDisplay", close) &&
                           bind(x11, "XDefaultRootWindow", root) && bind(x11, "XQueryTree", queryTree) &&
                           bind(x11, "XInternAtom", atom) && bind(x11, "XGetWindowProperty", property) &&
                           bind(x11, "XFree", free) && bind(x11, "XRaiseWindow", raise) && bind(x11, "XSync", sync) &&
                           bind(x11, "XTranslateCoordinates", translate) && bind(x11, "XGetGeometry", geometry) &&
                           bind(x11, "XMoveResizeWindow", moveResize) && bind(x11, "XStringToKeysym", keysym) &&
                           bind(x11, "XKeysymToKeycode", keycode) && bind(xtst, "XTestFakeMotionEvent", motion) &&
                           bind(xtst, "XTestFakeButtonEvent", button) && bind(xtst, "XTestFakeKeyEvent", key);
        // A null name makes Xlib take the display from the DISPLAY environment variable.
        if (bound)
            display = open(nullptr);
    }
    // The connection closes first because its close function lives in libX11; libXtst, which
    // depends on libX11, is released before it.
    ~X()
    {
        if (display != nullptr)
            close(display);
        for (void* library : {xtst, x11})
            if (library != nullptr)
                dlclose(library);
    }
    X(const X&) = delete;
    X& operator=(const X&) = delete;

    // The largest top-level window whose _NET_WM_PID is `pid`; 0 when none.
    unsigned long windowOf(qint64 pid)
    {
        // Only direct children of the root window are examined, not their descendants.
        unsigned long rootWindow = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (display == nullptr || queryTree(display, root(display), &rootWindow, &up, &children, &count) == 0)
            return 0;
        // The last argument asks for the atom only if it already exists. A result of 0 means no
        // client has used the name, and then no window can match.
        const unsigned long pidAtom = atom(display, "_NET_WM_PID", 1);
        unsigned long found = 0, foundArea = 0;
        for (unsigned int i = 0; i < count; ++i) {
            unsigned long type = 0, items = 0, after = 0;
            int format = 0;
            unsigned char* data = nullptr;
            // The property call returns 0 on success. Xlib hands back format 32 items as longs,
            // whatever their size on the wire, hence the read through unsigned long.
            const bool ours = pidAtom != 0 &&
                              property(display, children[i], pidAtom, 0, 1, 0, 0 /* AnyPropertyType */, &type,
                                       &format, &items, &after, &data) == 0 &&
                              data != nullptr && format == 32 && items == 1 &&
                              static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data != nullptr)
                free(data);
            if (!ours)
                continue;
            const QRect r = rectOf(children[i]);
            const unsigned long area = static_cast<unsigned long>(r.width()) * static_cast<unsigned long>(r.height());
            // The strict comparison skips windows without area, including those whose geometry
            // query failed, and keeps the first of two equal ones. With areas 1, 480000 and
            // 480000, the second window is returned.
            if (area > foundArea) {
                found = children[i];
                foundArea = area;
            }
        }
        if (children != nullptr)
            free(children);
        return found;
    }
    // Position is relative to the parent, which for the windows found above is the root; the size
    // excludes the border. A failed query gives an empty rectangle.
    QRect rectOf(unsigned long window)
    {
        unsigned long r = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (geometry(display, window, &r, &x, &y, &width, &height, &border, &depth) == 0)
            return {};
        return QRect(x, y, int(width), int(height));
    }
    unsigned long raiseWindowOf(qint64 pid)
    {
        const unsigned long window = windowOf(pid);
        if (window != 0) {
            raise(display, window);
            // Flushes the request and waits until the server has handled it, without discarding
            // queued events.
            sync(display, 0);
        }
        return window;
    }
    // Raises the window and moves the pointer to a window position.
    bool moveTo(qint64 pid, int x, int y)
    {
        const unsigned long window = raiseWindowOf(pid);
        if (window == 0)
            return false;
        int rootX = 0, rootY = 0;
        unsigned long child = 0;
        // Fake motion takes root coordinates, so the position inside the window is translated
        // first. For a borderless window at 200,100, the point 10,20 becomes 210,120.
        if (translate(display, window, root(display), x, y, &rootX, &rootY, &child) == 0)
            return false;
        // Screen -1 means the one the pointer is already on.
        const bool moved = motion(display, -1, rootX, rootY, 0) != 0;
        sync(display, 0);
        return moved;
    }
    // Sends the primary button wherever the pointer is, so moveTo has to come first.
    bool press(bool down)
    {
        const bool sent = button(display, 1, down ? 1 : 0, 0) != 0;
        sync(display, 0);
        return sent;
    }
    bool sendKey(const std::string& name, const std::string& modifier)
    {
        const unsigned char code = keycode(display, keysym(name.c_str()));
        const unsigned char held = modifier.empty() ? 0 : keycode(display, keysym(modifier.c_str()));
        // An unknown key name, or one absent from the keyboard mapping, yields code 0; refusing
        // here means no event has been sent yet.
        if (code == 0 || (!modifier.empty() && held == 0))
            return false;
        bool sent = true;
        if (held != 0)
            sent = sent && key(display, held, 1, 0) != 0;
        // The modifier goes down before the key and up after it. The 20 is a delay in milliseconds
        // ahead of each event.
        sent = sent && key(display, code, 1, 20) != 0 && key(display, code, 0, 20) != 0;
        if (held != 0)
            sent = sent && key(display, held, 0, 0) != 0;
        sync(display, 0);
        // One key at a time, as a typist sends them: a busy program reads
        // its events late, and key repeats must not merge.
        QThread::msleep(30);
        return sent;
    }
};

namespace {

// The X name of the key that types `c` on a US keyboard; empty for others.
std::string keyNameOf(char c)
{
    // Letters map to their lowercase key and the cast keeps negative char values out of the ctype
    // calls. Capitals and the underscore share a key with another character, so the caller has to
    // add Shift: 'A' gives "a" and '_' gives "minus".
    if (std::isalnum(static_cast<unsigned char>(c)))
        return std::string(1, char(std::tolower(static_cast<unsigned char>(c))));
    switch (c) {
    case '/': return "slash";
    case '.': return "period";
    case '-': return "minus";
    case '_': return "minus";
    case ' ': return "space";
    default: return {};
    }
}

} // namespace

WindowInput::WindowInput(qint64 pid) : x_(std::make_unique<X>()), pid_(pid) {}

// Defined here, where X is a complete type, as the unique_ptr needs in order to delete it.
WindowInput::~WindowInput() = default;

bool WindowInput::valid() const { return x_->display != nullptr && x_->windowOf(pid_) != 0; }

unsigned long WindowInput::raise() { return x_->display != nullptr ? x_->raiseWindowOf(pid_) : 0; }

// Moves the window to its parent's origin and resizes it. Succeeds only if the size read back
// matches exactly, so a size the program or window manager adjusted counts as failure.
bool WindowInput::place(int width, int height)
{
    const unsigned long window = x_->windowOf(pid_);
    if (window == 0)
        return false;
    x_->moveResize(x_->display, window, 0, 0, unsigned(width), unsigned(height));
    x_->sync(x_->display, 0);
    // The page lays itself out anew at the new size.
    QThread::msleep(1500);
    return geometry().size() == QSize(width, height);
}

QRect WindowInput::geometry()
{
    const unsigned long window = x_->windowOf(pid_);
    return window != 0 ? x_->rectOf(window) : QRect();
}

bool WindowInput::click(int x, int y)
{
    if (!x_->moveTo(pid_, x, y))
        return false;
    QThread::msleep(50);
    const bool down = x_->press(true);
    QThread::msleep(50);
    // The release comes first in the expression so that it is sent even when the press failed.
    return x_->press(false) && down;
}

bool WindowInput::drag(int x0, int y0, int x1, int y1)
{
    if (!x_->moveTo(pid_, x0, y0) || !x_->press(true))
        return false;
    const int steps = 10;
    bool moved = true;
    for (int i = 1; i <= steps; ++i) {
        QThread::msleep(40);
        // Integer interpolation lands exactly on the end point: from 100 to 205, step 1 gives 110
        // and step 10 gives 205. With moveTo on the left of &&, later steps still run after one
        // fails.
        moved = x_->moveTo(pid_, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) && moved;
    }
    QThread::msleep(100);
    return x_->press(false) && moved;
}

bool WindowInput::hold(int x, int y, int milliseconds)
{
    if (!x_->moveTo(pid_, x, y) || !x_->press(true))
        return false;
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return x_->press(false);
}

// Stops at the first character without a known key, leaving the earlier ones typed. Empty text
// succeeds if the window exists.
bool WindowInput::type(const std::string& text)
{
    if (raise() == 0)
        return false;
    for (char c : text) {
        const bool shifted = std::isupper(static_cast<unsigned char>(c)) || c == '_';
        const std::string name = keyNameOf(c);
        if (name.empty() || !x_->sendKey(name, shifted ? "Shift_L" : ""))
            return false;
    }
    return true;
}

bool WindowInput::pressKey(const std::string& name, const std::string& modifier)
{
    // raise() also guards sendKey, which uses the display without checking it.
    return raise() != 0 && x_->sendKey(name, modifier);
}

QImage WindowInput::grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const unsigned long window = raise();
    if (screen == nullptr || window == 0)
        return {};
    // Leaves time for the raised window to be repainted before its pixels are read.
    QThread::msleep(300);
    return screen->grabWindow(window).toImage();
}

} // namespace programrun
