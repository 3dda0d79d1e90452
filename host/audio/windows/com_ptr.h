#pragma once

#include <unknwn.h>

#include <utility>

namespace quorlin::host::audio::windows {

// Owns one reference to a COM interface and releases it when it goes. Used only on the
// thread (and so in the apartment) that obtained it.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For calls that hand out a new reference: releases the old one first.
    Interface** put()
    {
        reset();
        return &pointer_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void reset()
    {
        if (pointer_)
            std::exchange(pointer_, nullptr)->Release();
    }

    // Another interface of the same object; empty when it has none.
    template <typename Other>
    ComPtr<Other> as() const
    {
        ComPtr<Other> other;
        if (pointer_)
            pointer_->QueryInterface(__uuidof(Other), other.putVoid());
        return other;
    }

private:
    Interface* pointer_ = nullptr;
};

// COM on the calling thread for as long as the object lives, in the multithreaded
// apartment (the audio threads' own), balanced when it goes.
class ThreadComApartment {
public:
    ThreadComApartment();
    ~ThreadComApartment();
    ThreadComApartment(const ThreadComApartment&) = delete;
    ThreadComApartment& operator=(const ThreadComApartment&) = delete;

private:
    bool entered_ = false;
};

} // namespace quorlin::host::audio::windows
