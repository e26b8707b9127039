// Host containers: GS::Array (contiguous), GS::PagedArray (pages, stable element addresses),
// GS::ArrayFB and GS::VAArray (arrays with the same interface as GS::Array).
#pragma once
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "GS/Types.hpp"

namespace GS {

// Two storage schemes stand behind these containers: a std::vector, which Array wraps and two
// templates inherit, and separately allocated pages in PagedArray. Growth of the vector can move
// its elements, so references, pointers and iterators into an Array do not survive a reallocation;
// pages stay put and only the list of pointers to them moves. Element access is unchecked in both,
// so callers keep indices below GetSize() and do not read or remove the last element of an empty
// array. Searches compare with == and answer MaxUIndex when nothing matches.
template <class T>
class Array {
public:
    using value_type = T;
    Array() = default;
    Array(std::initializer_list<T> items) : items_(items) {}
    explicit Array(const std::vector<T>& v) : items_(v) {}

    void Push(const T& item) { items_.push_back(item); }
    void Push(T&& item) { items_.push_back(std::move(item)); }
    template <class... Args>
    T& PushNew(Args&&... args) { items_.emplace_back(std::forward<Args>(args)...); return items_.back(); }
    void Append(const Array& other) { items_.insert(items_.end(), other.items_.begin(), other.items_.end()); }
    T Pop() { T last = std::move(items_.back()); items_.pop_back(); return last; }
    // idx may equal GetSize(), which appends.
    void Insert(UIndex idx, const T& item) { items_.insert(items_.begin() + idx, item); }
    void Delete(UIndex idx) { items_.erase(items_.begin() + idx); }
    void DeleteLast() { items_.pop_back(); }
    void DeleteFirst(const T& item)
    {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it != items_.end()) items_.erase(it);
    }
    // std::remove shifts the kept items forward in their order and erase cuts off the leftover
    // tail: {1, 2, 1, 3} without 1 becomes {2, 3}.
    void DeleteAll(const T& item) { items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end()); }
    void Clear() { items_.clear(); }
    void SetSize(USize n) { items_.resize(n); }
    void EnsureCapacity(USize n) { items_.reserve(n); }

    USize GetSize() const { return static_cast<USize>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    T& operator[](UIndex idx) { return items_[idx]; }
    const T& operator[](UIndex idx) const { return items_[idx]; }
    T& Get(UIndex idx) { return items_[idx]; }
    const T& Get(UIndex idx) const { return items_[idx]; }
    void Set(UIndex idx, const T& item) { items_[idx] = item; }
    T& GetFirst() { return items_.front(); }
    const T& GetFirst() const { return items_.front(); }
    T& GetLast() { return items_.back(); }
    const T& GetLast() const { return items_.back(); }
    UIndex FindFirst(const T& item) const
    {
        auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? MaxUIndex : static_cast<UIndex>(it - items_.begin());
    }
    bool Contains(const T& item) const { return FindFirst(item) != MaxUIndex; }
    T* GetContent() { return items_.data(); }
    const T* GetContent() const { return items_.data(); }

    bool operator==(const Array& o) const { return items_ == o.items_; }
    bool operator!=(const Array& o) const { return items_ != o.items_; }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Hands out the vector itself, not a copy: changes made through it change this array.
    std::vector<T>& Std() { return items_; }
    const std::vector<T>& Std() const { return items_; }

private:
    std::vector<T> items_;
};

// BufferCapacity only makes a distinct type; the elements live in the same std::vector as in
// Array.
template <class T, USize BufferCapacity>
class ArrayFB : public Array<T> {
public:
    using Array<T>::Array;
};

template <class T>
class VAArray : public Array<T> {
public:
    using Array<T>::Array;
};

// Pages of PageSize elements: an element keeps its address while the array grows.
// Copies are deep (value semantics); a copy or a push may throw std::bad_alloc or what T throws.
template <class T, USize PageSize = 8>
class PagedArray {
public:
    PagedArray() = default;
    PagedArray(const PagedArray& o) { for (USize i = 0; i < o.size_; ++i) Push(o[i]); }
    // The source's size must drop to 0 with its pages gone, or its destructor would destroy
    // elements it no longer holds.
    PagedArray(PagedArray&& o) noexcept : pages_(std::move(o.pages_)), size_(o.size_) { o.size_ = 0; }
    PagedArray& operator=(const PagedArray& o)
    {
        if (this != &o) {
            // The copy is complete before the swap, so a throw while copying leaves this array
            // unchanged; the old elements die with the local.
            PagedArray copy(o);
            Swap(copy);
        }
        return *this;
    }
    PagedArray& operator=(PagedArray&& o) noexcept
    {
        if (this != &o) {
            Clear();
            pages_ = std::move(o.pages_);
            size_ = o.size_;
            o.size_ = 0;
        }
        return *this;
    }
    ~PagedArray() { Clear(); }

    void Swap(PagedArray& o) noexcept
    {
        pages_.swap(o.pages_);
        std::swap(size_, o.size_);
    }

    void Push(const T& item)
    {
        EnsurePage();
        // Constructs in raw page memory. The size grows only afterwards, so an element whose
        // constructor throws is never counted.
        new (Slot(size_)) T(item);
        ++size_;
    }
    void Push(T&& item)
    {
        EnsurePage();
        new (Slot(size_)) T(std::move(item));
        ++size_;
    }
    // Removes element idx; later elements move one place down (their addresses change).
    void Delete(UIndex idx)
    {
        for (UIndex i = idx; i + 1 < size_; ++i) (*this)[i] = std::move((*this)[i + 1]);
        DeleteLast();
    }
    void DeleteLast()
    {
        // The page stays allocated even when this empties it, and later pushes reuse it.
        --size_;
        Slot(size_)->~T();
    }
    void Insert(UIndex idx, const T& item)
    {
        if (idx >= size_) { Push(item); return; }
        // The last element is copied into a new slot, then the rest shift up from the back.
        // Inserting x at 1 in {a, b, c} gives {a, b, c, c}, then {a, b, b, c}, then {a, x, b, c}.
        Push((*this)[size_ - 1]);
        for (UIndex i = size_ - 2; i > idx; --i) (*this)[i] = std::move((*this)[i - 1]);
        (*this)[idx] = item;
    }
    void Clear()
    {
        while (size_ > 0) DeleteLast();
        // Freeing a page runs no destructors of T, so the elements must be gone by now.
        pages_.clear();
    }

    USize GetSize() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    T& operator[](UIndex idx) { return *Slot(idx); }
    const T& operator[](UIndex idx) const { return *const_cast<PagedArray*>(this)->Slot(idx); }
    T& GetLast() { return (*this)[size_ - 1]; }
    const T& GetLast() const { return (*this)[size_ - 1]; }
    UIndex FindFirst(const T& item) const
    {
        for (UIndex i = 0; i < size_; ++i)
            if ((*this)[i] == item) return i;
        return MaxUIndex;
    }
    bool Contains(const T& item) const { return FindFirst(item) != MaxUIndex; }

private:
    struct Page {
        // Raw storage, aligned for T; a slot holds an object only while its index is below size_.
        alignas(T) unsigned char bytes[sizeof(T) * PageSize];
    };
    void EnsurePage()
    {
        // True only when every page is full: with 8 per page, the pushes at sizes 0, 8 and 16 add
        // one, unless a spare page remains from deletions.
        if (size_ == pages_.size() * PageSize) pages_.push_back(std::make_unique<Page>());
    }
    // With 8 per page, index 19 is slot 3 of page 2. The page must already exist.
    T* Slot(UIndex idx) { return reinterpret_cast<T*>(pages_[idx / PageSize]->bytes) + idx % PageSize; }

    std::vector<std::unique_ptr<Page>> pages_;
    USize size_ = 0;
};

}  // namespace GS
