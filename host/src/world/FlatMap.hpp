// A hash map with open addressing for the world's per-element tables (element index, links). Keys and
// values lie in one array, so a lookup in a large project reads one or two cache lines where a map of
// separately allocated nodes walks a chain of them. Linear probing, a power-of-two capacity kept at most
// seven eighths full, deletion by shifting the following entries back (no tombstones).
//
// Only what the world needs: find, insert-or-get, erase, size, clear. Pointers into the map are valid
// until the next insertion or erasure. No iteration: nothing may depend on an order of the entries.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace World::Impl {

// Memory for a large table read at random places: in blocks of huge pages where the system gives them,
// so that a look-up in a table of a million elements does not also miss the address translation.
template <class T>
struct TableAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
        void* p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
        if (p == nullptr) throw std::bad_alloc();
        ::madvise(p, bytes, MADV_HUGEPAGE);  // a request only: without huge pages the table works as well
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kHugePage) ::operator delete(p);
        else std::free(p);
    }
    template <class U>
    bool operator==(const TableAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const TableAllocator<U>&) const noexcept { return false; }
};

template <class Key, class Value, class Hash>
class FlatMap {
public:
    Value* Find(const Key& key)
    {
        if (size_ == 0) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Entry& e = entries_[i];
            if (!e.used) return nullptr;
            if (e.key == key) return &e.value;
        }
    }
    const Value* Find(const Key& key) const { return const_cast<FlatMap*>(this)->Find(key); }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }

    // The value of the key, default-constructed when the key was missing.
    Value& operator[](const Key& key)
    {
        if ((size_ + 1) * 8 > entries_.size() * 7) Grow();
        std::size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            Entry& e = entries_[i];
            if (!e.used) break;
            if (e.key == key) return e.value;
        }
        Entry& e = entries_[i];
        e.used = true;
        e.key = key;
        e.value = Value();
        ++size_;
        return e.value;
    }

    // True when the key was there.
    bool Erase(const Key& key)
    {
        if (size_ == 0) return false;
        std::size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            if (!entries_[i].used) return false;
            if (entries_[i].key == key) break;
        }
        // Moves back each following entry of the run that may sit at the freed place.
        for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            Entry& e = entries_[j];
            if (!e.used) break;
            const std::size_t home = Home(e.key);
            // The entry stays when its home lies cyclically in (i, j].
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (stays) continue;
            entries_[i].key = e.key;
            entries_[i].value = std::move(e.value);
            i = j;
        }
        entries_[i].used = false;
        entries_[i].value = Value();
        --size_;
        return true;
    }

    std::size_t Size() const { return size_; }

    // Visits every entry (key, value) in no particular order: for checks of the whole table whose
    // result does not depend on an order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const Entry& e : entries_)
            if (e.used) visit(e.key, e.value);
    }
    void Clear()
    {
        entries_.clear();
        mask_ = 0;
        size_ = 0;
    }

private:
    struct Entry {
        Key key{};
        Value value{};
        bool used = false;
    };

    std::size_t Home(const Key& key) const
    {
        // The high bits of a multiplicative spread of the hash.
        const std::uint64_t h = static_cast<std::uint64_t>(Hash()(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> shift_) & mask_;
    }

    void Grow()
    {
        std::vector<Entry, TableAllocator<Entry>> old = std::move(entries_);
        const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
        entries_ = std::vector<Entry, TableAllocator<Entry>>(capacity);
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        for (Entry& e : old) {
            if (!e.used) continue;
            std::size_t i = Home(e.key);
            while (entries_[i].used) i = (i + 1) & mask_;
            entries_[i].used = true;
            entries_[i].key = e.key;
            entries_[i].value = std::move(e.value);
        }
    }

    std::vector<Entry, TableAllocator<Entry>> entries_;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
    std::size_t size_ = 0;
};

}  // namespace World::Impl
