// The tolerance of data-structure value comparison (`ds_set_precision`).
#pragma once

#include <cmath>

inline double DS_Precision = 1e-08; // two reals closer than this compare equal

inline void DS_SetPrecision(double precision) {
    DS_Precision = std::fabs(precision);
}
