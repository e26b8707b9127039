// The growable sequence of the add-on: the host's paged container (pages of 8 elements, elements
// never move while the sequence grows) with an append that reports failure instead of throwing, an
// append that skips duplicates and a sort of texts.
#pragma once

#include <utility>

#include "GSRoot.hpp"

// Equality used by TypVektor::AppendOnce: the element type's own == (all bits of an API_Guid, exact
// components of the host's geometry vectors, the tolerance of GEOM::Vector3D), unless an overload of
// TypVektorElementsEqual for that type is visible.
template <class T>
bool TypVektorElementsEqual(const T& a, const T& b)
{
    return a == b;
}

template <class T>
class TypVektor : public GS::PagedArray<T, 8u> {
public:
    using Base = GS::PagedArray<T, 8u>;

    TypVektor() = default;
    TypVektor(const TypVektor&) = default;
    TypVektor(TypVektor&&) noexcept = default;
    TypVektor& operator=(const TypVektor&) = default;
    TypVektor& operator=(TypVektor&&) noexcept = default;
    virtual ~TypVektor() = default;

    // Appends a copy; false (the sequence unchanged) when the append raised any exception.
    bool Append(const T& item) noexcept
    {
        try {
            Base::Push(item);
            return true;
        } catch (...) {
            return false;
        }
    }

    // false, appending nothing, when an equal element is already present; else as Append.
    bool AppendOnce(const T& item) noexcept
    {
        const GS::USize n = Base::GetSize();
        for (GS::UIndex i = 0; i < n; ++i) {
            if (TypVektorElementsEqual((*this)[i], item))
                return false;
        }
        return Append(item);
    }

    // Ascending sort of texts (a Shell sort whose passes at each gap repeat until nothing moves).
    void ShellSort()
    {
        const GS::USize n = Base::GetSize();
        GS::USize gap = n / 2;
        do {
            const GS::USize limit = n - gap;
            bool swapped = limit != 0;
            while (swapped) {
                swapped = false;
                for (GS::UIndex i = 0; i < limit; ++i) {
                    if ((*this)[i] > (*this)[i + gap]) {
                        std::swap((*this)[i], (*this)[i + gap]);
                        swapped = true;
                    }
                }
            }
            gap /= 2;
        } while (gap != 0);
    }
};
