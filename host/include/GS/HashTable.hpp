// Host hash containers. Iteration order is insertion order, so results stay deterministic.
#pragma once
#include <unordered_map>
#include <utility>
#include <vector>

#include "GS/Types.hpp"

namespace GS {

// Keeps the contents in a vector and, beside it, an unordered_map from each key to its position
// there. Lookups go through the map and then index the vector, while iteration walks the vector
// alone. Any change must update both members, or the stored positions point at the wrong entries.
// The set follows the same scheme with bare keys.
template <class K, class V>
class HashTable {
public:
    // Adds a new pair; false when the key is already there (its value stays).
    bool Add(const K& key, const V& value)
    {
        if (index_.count(key)) return false;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, value);
        return true;
    }
    // Adds or replaces.
    void Put(const K& key, const V& value)
    {
        // Replacing a value keeps the pair's place in the iteration order; only a new key goes to
        // the end.
        auto it = index_.find(key);
        if (it == index_.end()) Add(key, value);
        else entries_[it->second].second = value;
    }
    bool ContainsKey(const K& key) const { return index_.count(key) != 0; }
    V& Get(const K& key) { return entries_[index_.at(key)].second; }
    const V& Get(const K& key) const { return entries_[index_.at(key)].second; }
    // Unlike std::unordered_map, this does not insert a missing key: at() throws
    // std::out_of_range.
    V& operator[](const K& key) { return Get(key); }
    const V& operator[](const K& key) const { return Get(key); }
    bool Get(const K& key, V* value) const
    {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        *value = entries_[it->second].second;
        return true;
    }
    // The pointer leads into the vector, so a later Add or Delete can invalidate it.
    V* GetPtr(const K& key)
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Delete(const K& key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        size_t pos = it->second;
        entries_.erase(entries_.begin() + pos);
        index_.erase(it);
        // Entries behind the erased one moved down a place: with A, B, C at 0, 1, 2, deleting A
        // leaves B at 0 and C at 1. The cost is linear in the table's size.
        for (auto& kv : index_)
            if (kv.second > pos) --kv.second;
        return true;
    }
    void Clear()
    {
        entries_.clear();
        index_.clear();
    }
    USize GetSize() const { return static_cast<USize>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }

    // Pairs in insertion order.
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    // Non-const iteration exposes the keys too; changing one would leave index_ holding the old
    // key.
    std::vector<std::pair<K, V>> entries_;
    std::unordered_map<K, size_t> index_;
};

template <class K>
class HashSet {
public:
    bool Add(const K& key)
    {
        if (index_.count(key)) return false;
        index_.emplace(key, items_.size());
        items_.push_back(key);
        return true;
    }
    bool Contains(const K& key) const { return index_.count(key) != 0; }
    bool Delete(const K& key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        // Copied out first, because erasing from index_ invalidates the iterator.
        size_t pos = it->second;
        items_.erase(items_.begin() + pos);
        index_.erase(it);
        for (auto& kv : index_)
            if (kv.second > pos) --kv.second;
        return true;
    }
    void Clear()
    {
        items_.clear();
        index_.clear();
    }
    USize GetSize() const { return static_cast<USize>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<K> items_;
    std::unordered_map<K, size_t> index_;
};

}  // namespace GS
