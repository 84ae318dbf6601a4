#pragma once

#include <map>
#include <mutex>
#include <string>

namespace sensors {

// Named values that belong to one start of a sensor (made empty at each
// start and handed to the started sensor); readers and writers may sit on
// different threads.
class SensorDataRepo {
public:
    void set(const std::string& key, std::string value)
    {
        std::lock_guard lock(mutex_);
        values_[key] = std::move(value);
    }
    bool get(const std::string& key, std::string& value) const
    {
        std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        if (found == values_.end())
            return false;
        value = found->second;
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

} // namespace sensors
