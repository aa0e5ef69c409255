// The squarified algorithm alone: areas laid out in rows along the shorter side of a rectangle,
// each row grown while it makes its worst aspect ratio better, in the order given (largest first
// for the squarest tiles). The map's directories (treemap_layout.h) and the files inside a
// directory's files tile (treemap_files.h) are laid out by it.
//
// A template so that the layout of a million directories calls its accessors inline: `areaOf(k)`
// is the k-th item's area in square pixels, `emit(k, rect)` takes its rectangle. It stops when
// what remains covers less than `minArea`.
#pragma once

#include "results/treemap_layout.h"

#include <algorithm>
#include <cstddef>

namespace talvek {

// The worst aspect ratio of a row of items with sum `sum`, largest `big` and smallest `small`,
// laid along a side of length `side`.
inline double SquarifyWorst(double sum, double big, double small, double side) {
    const double s2 = side * side;
    const double sum2 = sum * sum;
    return std::max(s2 * big / sum2, sum2 / (s2 * small));
}

template <class AreaOf, class Emit>
void Squarify(size_t count, AreaOf&& areaOf, MapRect area, float minArea, Emit&& emit) {
    double x = area.x;
    double y = area.y;
    double w = area.w;
    double h = area.h;
    double remaining = 0;
    for (size_t k = 0; k < count; ++k) remaining += areaOf(k);
    size_t begin = 0;
    while (begin < count && remaining >= minArea && w > 0 && h > 0) {
        const bool horizontal = w >= h;  // the row stands along the shorter side
        const double side = horizontal ? h : w;
        double sum = areaOf(begin);
        size_t stop = begin + 1;
        double worst = SquarifyWorst(sum, sum, sum, side);
        while (stop < count) {
            const double a = areaOf(stop);
            const double next = SquarifyWorst(sum + a, areaOf(begin), a, side);
            if (next > worst) break;
            worst = next;
            sum += a;
            ++stop;
        }

        const double thick = std::min(sum / side, horizontal ? w : h);
        double along = horizontal ? y : x;
        for (size_t k = begin; k < stop; ++k) {
            const double a = areaOf(k);
            double len = sum > 0 ? side * (a / sum) : 0;
            if (k + 1 == stop) len = (horizontal ? y + h : x + w) - along;
            const MapRect r = horizontal
                                  ? MapRect{static_cast<float>(x), static_cast<float>(along),
                                            static_cast<float>(thick), static_cast<float>(len)}
                                  : MapRect{static_cast<float>(along), static_cast<float>(y),
                                            static_cast<float>(len), static_cast<float>(thick)};
            emit(k, r);
            along += len;
        }
        if (horizontal) {
            x += thick;
            w -= thick;
        } else {
            y += thick;
            h -= thick;
        }
        remaining -= sum;
        begin = stop;
    }
}

}  // namespace talvek
