#pragma once
// The installed printer driver's folder on the local machine, where the
// printer's media database lies. The plotter definition, the job's
// colour-table preparation and the settings pages all look there.

#include <cstddef>
#include <span>

inline constexpr std::size_t kDriverDirectoryChars = 260;

// The printer-driver directory with the driver-version folder of the system
// appended ("\2" on NT-platform systems of major version 4, "\3" on later
// ones, nothing otherwise), wide and as its code-page-1252 copy, each
// terminated in its caller buffer. False, with both buffers untouched, when a
// system call fails or the folder with its terminator does not fit.
[[nodiscard]] bool get_printer_driver_directory(std::span<char16_t, kDriverDirectoryChars> wide,
                                                std::span<char, kDriverDirectoryChars> narrow);
