// What changed between two token files (a golden one and a new one): a
// line diff in hunks with context, for people to read.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jobcheck {

// The lines of a text; a last line without its "\n" still counts.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);

// Hunks "@@ -a,n +b,m @@" with `context` unchanged lines around each
// change, removed lines marked "-", added "+", kept " ". Empty when the two
// are equal.
[[nodiscard]] std::string diffLines(const std::vector<std::string>& before,
                                    const std::vector<std::string>& after, std::size_t context = 3);

// Compares token text with a golden token file: empty when they are equal,
// else the diff (golden before, new after). When the environment variable
// ZV_UPDATE_GOLDEN is set to a non-empty value, the golden file is written
// with the new text instead and the answer is empty.
[[nodiscard]] std::string checkGolden(const std::filesystem::path& golden, std::string_view tokens);

}  // namespace jobcheck
