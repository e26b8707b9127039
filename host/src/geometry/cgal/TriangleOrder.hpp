// The order in which the triangulation hands out its triangles: by their three vertex ids sorted ascending,
// compared lexicographically. Shared by the CGAL translation unit and its callers (no CGAL here), so that a
// caller can write the ordered triangles straight into its own result.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Geometry::Internal {

// Puts the triangles in order: put(position, triangle) once for every position in [0, count). Each triangle
// starts at its smallest id (the others follow in their own order, which is kept); ids lie in [0, n). Two
// passes over the list: a counting sort by the high bits of the smallest id into buckets, then each bucket,
// small enough for the cache, by the low bits and the other two ids.
//
// The buckets are kept in `scratch` (room for count triangles, 12 bytes each). That may be the storage the
// caller puts into, so that no more memory is touched, when its elements take at least 12 bytes each and
// element p lies p elements from its start: the buckets are put from the last to the first, each after it was
// read, and putting a bucket never reaches the bytes of the buckets before it.
template <class Put>
void PutInOrder(const std::array<int, 3>* tris, std::size_t count, int n, std::byte* scratch, Put&& put)
{
    using Tri = std::array<int, 3>;
    const int bits = std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(std::max(n - 1, 1)))));
    const int lowBits = std::min(bits, 10);
    const std::size_t buckets = std::size_t(1) << (bits - lowBits);
    const unsigned lowMask = (1u << lowBits) - 1;

    std::vector<std::size_t> start(buckets + 1, 0);
    for (std::size_t i = 0; i < count; ++i) ++start[(static_cast<unsigned>(tris[i][0]) >> lowBits) + 1];
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(scratch + sizeof(Tri) * next[static_cast<unsigned>(tris[i][0]) >> lowBits]++, &tris[i], sizeof(Tri));
    }

    // The other two ids as one key: the smaller, then the larger.
    auto key = [](const Tri& t) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(t[1], t[2]))) << 32) |
               static_cast<std::uint32_t>(std::max(t[1], t[2]));
    };
    std::vector<std::uint32_t> lowStart((std::size_t(1) << lowBits) + 1);
    std::vector<Tri> read, local;
    for (std::size_t b = buckets; b-- > 0;) {
        const std::size_t size = start[b + 1] - start[b];
        if (size == 0) continue;
        read.resize(size);
        std::memcpy(read.data(), scratch + sizeof(Tri) * start[b], sizeof(Tri) * size);
        std::fill(lowStart.begin(), lowStart.end(), 0u);
        for (const Tri& t : read) ++lowStart[(static_cast<unsigned>(t[0]) & lowMask) + 1];
        for (std::size_t d = 0; d + 1 < lowStart.size(); ++d) lowStart[d + 1] += lowStart[d];
        local.resize(size);
        for (const Tri& t : read) local[lowStart[static_cast<unsigned>(t[0]) & lowMask]++] = t;
        // Triangles of one smallest id now lie together, usually a handful (many around a vertex of high degree).
        for (std::size_t begin = 0, end = 0; begin < size; begin = end) {
            end = begin + 1;
            while (end < size && local[end][0] == local[begin][0]) ++end;
            if (end - begin > 16) {
                std::sort(local.begin() + begin, local.begin() + end, [&](const Tri& p, const Tri& q) { return key(p) < key(q); });
                continue;
            }
            for (std::size_t j = begin + 1; j < end; ++j) {
                const Tri t = local[j];
                const std::uint64_t k = key(t);
                std::size_t h = j;
                while (h > begin && key(local[h - 1]) > k) {
                    local[h] = local[h - 1];
                    --h;
                }
                local[h] = t;
            }
        }
        for (std::size_t i = 0; i < size; ++i) put(start[b] + i, local[i]);
    }
}

}  // namespace Geometry::Internal
