// A growable array of plain values that grows with realloc.
//
// Records are pushed one by one by the sequential walk, into arrays that reach tens of megabytes.
// A std::vector grows by copying into a new block, so at each doubling the old block and the
// new one are both touched, and the old one, freed below the allocator's mapping threshold,
// often stays resident. realloc moves a large block by remapping its pages instead (glibc:
// mremap), so the array costs its used size and no more; smaller blocks grow in place where
// they can. Only for trivially copyable values: they are moved as bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace talvek {

template <typename T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer& other) { *this = other; }
    PodBuffer(PodBuffer&& other) noexcept { Swap(other); }
    PodBuffer& operator=(const PodBuffer& other) {
        if (this != &other) {
            clear();
            reserve(other.size_);
            if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
            size_ = other.size_;
        }
        return *this;
    }
    PodBuffer& operator=(PodBuffer&& other) noexcept {
        PodBuffer(std::move(other)).Swap(*this);
        return *this;
    }
    ~PodBuffer() { std::free(data_); }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    operator std::span<T>() { return {data_, size_}; }
    operator std::span<const T>() const { return {data_, size_}; }

    // Room for `count` values in all; std::bad_alloc when there is none (nothing changed).
    void reserve(size_t count) {
        if (count <= capacity_) return;
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* grown = std::realloc(data_, count * sizeof(T));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = count;
    }
    void push_back(const T& v) {
        if (size_ == capacity_) reserve(capacity_ < 8 ? 8 : 2 * capacity_);
        data_[size_++] = v;
    }
    void append(const T* values, size_t count) {
        if (count == 0) return;
        if (count > capacity_ - size_) {
            // The values may be this array's own (a path segment copied under a new parent).
            const auto from = reinterpret_cast<uintptr_t>(values);
            const auto base = reinterpret_cast<uintptr_t>(data_);
            const bool own = from >= base && from < base + size_ * sizeof(T);
            const size_t at = own ? (from - base) / sizeof(T) : 0;
            reserve(std::max(size_ + count, 2 * capacity_));
            if (own) values = data_ + at;
        }
        std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
    }
    void pop_back() { --size_; }
    // Empties the array; its room stays for the next pushes, as std::vector's does.
    void clear() { size_ = 0; }
    void assign(std::span<const T> values) {
        clear();
        append(values.data(), values.size());
    }

  private:
    void Swap(PodBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace talvek
