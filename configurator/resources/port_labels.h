#pragma once
// "Port 1" .. "Port 16": the row labels every port table of the program shows.

#include <array>
#include <string_view>

namespace orna::resources {

inline constexpr std::array<std::string_view, 16> kPortLabels = {
    "Port 1", "Port 2",  "Port 3",  "Port 4",  "Port 5",  "Port 6",  "Port 7",  "Port 8",
    "Port 9", "Port 10", "Port 11", "Port 12", "Port 13", "Port 14", "Port 15", "Port 16"};

}  // namespace orna::resources
