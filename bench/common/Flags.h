#pragma once

// The command line of a benchmark: "--name value" pairs, each read into a number with a floor,
// and the scratch folder it keeps its files in.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qp::bench {

// Sets `value` from "--name N" when the command line has it, never below `floor`.
template <typename Number> void readFlag(int argc, char** argv, const char* name, Number& value, Number floor) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == name) {
            value = std::max(floor, static_cast<Number>(std::atof(argv[i + 1])));
        }
    }
}

// A new empty folder under the system's temporary folder.
inline std::string scratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

} // namespace qp::bench
