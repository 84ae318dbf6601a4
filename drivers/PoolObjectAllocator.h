#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "drivers/CameraDriverExceptions.h"

// Pools of large frame objects: allocate() hands out a shared pointer whose
// deleter puts the object back, unchanged, on the pool's free list. The pool's
// inner state is shared with those deleters, so objects may outlive the pool
// object (and the driver that owns it).
namespace cameraDrivers {

namespace internal {

template <typename T>
struct DefaultConstructor {
    std::shared_ptr<T> operator()() const { return std::make_shared<T>(); }
};

template <typename T>
class PoolObjectAllocatorImplBase {
public:
    virtual ~PoolObjectAllocatorImplBase() = default;
    virtual std::shared_ptr<T> allocate(const std::shared_ptr<PoolObjectAllocatorImplBase>& self) = 0;
    virtual int numAllocated() = 0;
    virtual void giveBack(std::shared_ptr<T> object) = 0;
    virtual int maxAllocations() const = 0;
    virtual PoolObjectAllocatorImplBase* clone() const = 0;
};

// The deleter of every handed-out pointer: holds the pool's state alive and
// the pool's own reference to the object.
template <typename T>
class PoolObjectReturner {
public:
    PoolObjectReturner(std::shared_ptr<PoolObjectAllocatorImplBase<T>> pool, std::shared_ptr<T> object)
        : pool_(std::move(pool)), object_(std::move(object))
    {
    }

    void operator()(T*) noexcept
    {
        try {
            pool_->giveBack(std::move(object_));
        } catch (...) {
            // The object cannot go back (no memory for the list): it is
            // destroyed instead, and the pool shrinks.
        }
        object_.reset();
        pool_.reset();
    }

private:
    std::shared_ptr<PoolObjectAllocatorImplBase<T>> pool_;
    std::shared_ptr<T> object_;
};

template <typename T, typename Constructor = DefaultConstructor<T>>
class PoolObjectAllocatorImpl : public PoolObjectAllocatorImplBase<T> {
public:
    explicit PoolObjectAllocatorImpl(int limit) : limit_(limit) {}

    std::shared_ptr<T> allocate(const std::shared_ptr<PoolObjectAllocatorImplBase<T>>& self) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (limit_ > 0 && outCount_ == limit_) {
            BOOST_THROW_EXCEPTION(exceptions::ObjectPoolExhausted() << exceptions::tag_msg(
                                      "Object Pool max allocation limit of " + std::to_string(limit_) + " exceeded."));
        }
        if (free_.empty())
            free_.push_back(Constructor()());
        std::shared_ptr<T> object = std::move(free_.back());
        free_.pop_back();
        T* raw = object.get();
        std::shared_ptr<T> handedOut;
        try {
            handedOut = std::shared_ptr<T>(raw, PoolObjectReturner<T>(self, object));
        } catch (...) {
            free_.push_back(std::move(object));
            throw;
        }
        ++outCount_;
        return handedOut;
    }

    int numAllocated() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return outCount_;
    }

    void giveBack(std::shared_ptr<T> object) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!object)
            return;
        // Counted back first: when the list cannot grow, the object dies
        // with the caller's reference and the pool simply shrinks.
        --outCount_;
        free_.push_back(std::move(object));
    }

    int maxAllocations() const override { return limit_; }

    PoolObjectAllocatorImplBase<T>* clone() const override { return new PoolObjectAllocatorImpl(limit_); }

private:
    std::mutex mutex_;
    const int limit_;
    int outCount_ = 0;
    std::deque<std::shared_ptr<T>> free_;
};

} // namespace internal

template <typename T>
class ObjectAllocator {
public:
    virtual ~ObjectAllocator() = default;
    virtual std::shared_ptr<T> allocate() = 0;
    virtual ObjectAllocator* clone() const = 0;
};

template <typename T>
class PoolObjectAllocator : public ObjectAllocator<T> {
public:
    // A limit of 0 or less means unbounded.
    explicit PoolObjectAllocator(int limit = 0)
        : impl_(std::make_shared<internal::PoolObjectAllocatorImpl<T>>(limit))
    {
    }

    // Throws ObjectPoolExhausted when `limit` objects are out.
    std::shared_ptr<T> allocate() override { return impl_->allocate(impl_); }

    // An independent pool with the same limit, no objects; the caller owns it.
    PoolObjectAllocator* clone() const override
    {
        return new PoolObjectAllocator(std::shared_ptr<internal::PoolObjectAllocatorImplBase<T>>(impl_->clone()));
    }

    int numAllocated() const { return impl_->numAllocated(); }
    int maxAllocations() const { return impl_->maxAllocations(); }

private:
    explicit PoolObjectAllocator(std::shared_ptr<internal::PoolObjectAllocatorImplBase<T>> impl)
        : impl_(std::move(impl))
    {
    }

    std::shared_ptr<internal::PoolObjectAllocatorImplBase<T>> impl_;
};

} // namespace cameraDrivers
