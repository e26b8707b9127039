// The order in which the triangulation hands out its triangles: by their three vertex ids sorted ascending,
// compared lexicographically. Shared by the CGAL translation unit and its callers (no CGAL here), so that a
// caller can write the ordered triangles straight into its own result.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace Geometry::Internal {

// Hands the triangles to emit in order. Each triangle starts at its smallest id (the others follow in their
// own order, which is kept); ids lie in [0, n). Two passes over the list: a counting sort by the high bits of
// the smallest id into buckets, then each bucket, small enough for the cache, by the low bits and the other
// two ids.
template <class Emit>
void EmitInOrder(const std::vector<std::array<int, 3>>& tris, int n, Emit&& emit)
{
    using Tri = std::array<int, 3>;
    const std::size_t count = tris.size();
    const int bits = std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(std::max(n - 1, 1)))));
    const int lowBits = std::min(bits, 10);
    const std::size_t buckets = std::size_t(1) << (bits - lowBits);
    const unsigned lowMask = (1u << lowBits) - 1;

    std::vector<std::size_t> start(buckets + 1, 0);
    for (const Tri& t : tris) ++start[(static_cast<unsigned>(t[0]) >> lowBits) + 1];
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    std::unique_ptr<Tri[]> byBucket(new Tri[count]);  // left uninitialised
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const Tri& t : tris) byBucket[next[static_cast<unsigned>(t[0]) >> lowBits]++] = t;
    }

    // The other two ids as one key: the smaller, then the larger.
    auto key = [](const Tri& t) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(t[1], t[2]))) << 32) |
               static_cast<std::uint32_t>(std::max(t[1], t[2]));
    };
    std::vector<std::uint32_t> lowStart((std::size_t(1) << lowBits) + 1);
    std::vector<Tri> local;
    for (std::size_t b = 0; b < buckets; ++b) {
        const Tri* first = byBucket.get() + start[b];
        const std::size_t size = start[b + 1] - start[b];
        if (size == 0) continue;
        std::fill(lowStart.begin(), lowStart.end(), 0u);
        for (std::size_t i = 0; i < size; ++i) ++lowStart[(static_cast<unsigned>(first[i][0]) & lowMask) + 1];
        for (std::size_t d = 0; d + 1 < lowStart.size(); ++d) lowStart[d + 1] += lowStart[d];
        local.resize(size);
        for (std::size_t i = 0; i < size; ++i) local[lowStart[static_cast<unsigned>(first[i][0]) & lowMask]++] = first[i];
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
        for (const Tri& t : local) emit(t);
    }
}

}  // namespace Geometry::Internal
