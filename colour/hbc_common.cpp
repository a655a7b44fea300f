#include "zv/colour/hbc_common.h"

// The row choice is a fixed table; check it where it is compiled so that a
// change to the selection rule cannot slip through unnoticed.
static_assert(hbc_format_row_index(0) == 0);
static_assert(hbc_format_row_index(HBC_PREC14) == 1);
static_assert(hbc_format_row_index(HBC_FOLD) == 1);
static_assert(hbc_format_row_index(HBC_OUT16) == 2);
static_assert(hbc_format_row_index(HBC_IN16 | HBC_PREC14) == 3);
static_assert(hbc_format_row_index(HBC_IN16 | HBC_OUT16) == 4);
static_assert(hbc_format_row(HBC_INVERT).internal_levels == 256);
