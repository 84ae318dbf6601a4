#include "platform/UsbDevices.h"

#include <cstdio>
#include <cstdlib>
#include <libudev.h>
#include <libusb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

bool listUsbDevices(std::vector<UsbDeviceRecord>& out, std::string* error)
{
    out.clear();
    libusb_context* context = nullptr;
    if (int r = libusb_init(&context); r != 0) {
        if (error)
            *error = libusb_error_name(r);
        return false;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        if (error)
            *error = libusb_error_name(static_cast<int>(count));
        libusb_exit(context);
        return false;
    }
    for (ssize_t i = 0; i < count; ++i) {
        UsbDeviceRecord record;
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == 0) {
            record.descriptorRead = true;
            record.vendorId = descriptor.idVendor;
            record.productId = descriptor.idProduct;
            record.busNumber = libusb_get_bus_number(list[i]);
            record.portNumber = libusb_get_port_number(list[i]);
            record.deviceAddress = libusb_get_device_address(list[i]);
        }
        out.push_back(record);
    }
    libusb_free_device_list(list, 1);
    libusb_exit(context);
    return true;
}

UsbContext::~UsbContext()
{
    if (handle_)
        libusb_exit(static_cast<libusb_context*>(handle_));
}

bool UsbContext::open(std::string* error)
{
    if (handle_)
        return true;
    libusb_context* context = nullptr;
    if (int r = libusb_init(&context); r != 0) {
        if (error)
            *error = libusb_error_name(r);
        return false;
    }
    handle_ = context;
    return true;
}

std::string usbDeviceInterfaceName(int vendorId, int productId, const std::string& sysname)
{
    char ids[32];
    std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", vendorId & 0xffff, productId & 0xffff);
    return std::string("\\\\?\\USB#") + ids + "#" + sysname + "#{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
}

namespace {

// Reads the ids of a udev USB device: its attributes while it is present,
// the PRODUCT property ("vid/pid/bcd" in hex) when it has just left.
bool readIds(udev_device* device, int& vendorId, int& productId)
{
    if (const char* product = udev_device_get_property_value(device, "PRODUCT")) {
        unsigned vid = 0, pid = 0;
        if (std::sscanf(product, "%x/%x", &vid, &pid) == 2) {
            vendorId = static_cast<int>(vid);
            productId = static_cast<int>(pid);
            return true;
        }
    }
    const char* vid = udev_device_get_sysattr_value(device, "idVendor");
    const char* pid = udev_device_get_sysattr_value(device, "idProduct");
    if (!vid || !pid)
        return false;
    vendorId = static_cast<int>(std::strtol(vid, nullptr, 16));
    productId = static_cast<int>(std::strtol(pid, nullptr, 16));
    return true;
}

} // namespace

UsbHotplugMonitor::~UsbHotplugMonitor() { stop(); }

bool UsbHotplugMonitor::start(Handler handler, std::string* error)
{
    if (running_)
        return false;
    udev* context = udev_new();
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (error)
            *error = "cannot watch udev for USB devices";
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    running_ = true;
    thread_ = std::thread([this, context, monitor, handler = std::move(handler)] {
        const int monitorFd = udev_monitor_get_fd(monitor);
        while (running_) {
            pollfd fds[2] = {{monitorFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
                continue;
            udev_device* device = udev_monitor_receive_device(monitor);
            if (!device)
                continue;
            const std::string action = udev_device_get_action(device) ? udev_device_get_action(device) : "";
            int vendorId = 0, productId = 0;
            if ((action == "add" || action == "remove") && readIds(device, vendorId, productId) && handler)
                handler(usbDeviceInterfaceName(vendorId, productId, udev_device_get_sysname(device)),
                        action == "add");
            udev_device_unref(device);
        }
        udev_monitor_unref(monitor);
        udev_unref(context);
    });
    return true;
}

void UsbHotplugMonitor::stop()
{
    if (!running_.exchange(false))
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    else if (thread_.joinable())
        thread_.detach();
    ::close(wakeFd_);
    wakeFd_ = -1;
}

} // namespace platform
