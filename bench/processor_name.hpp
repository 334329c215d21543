// The processor's model name, the one lscpu shows as "Model name", for the benchmarks to print
// beside their figures: the same build runs at very different speeds on different machines.
#pragma once

#include <string>

#ifdef __linux__
#include <fstream>
#else
#include <cpuid.h>
#include <cstring>
#endif

namespace bench {

inline std::string processor_name() {
#ifdef __linux__
    // Where lscpu reads it.
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        const std::size_t start = line.find_first_not_of(' ', colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return "unknown processor";
#else
    // The brand string that the processor itself reports, which Linux shows as the model name.
    unsigned int registers[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        unsigned int* r = registers + 4 * leaf;
        if (__get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]) == 0) {
            return "unknown processor";
        }
    }
    char brand[sizeof registers + 1] = {};
    std::memcpy(brand, registers, sizeof registers);
    std::string name(brand);
    const std::size_t first = name.find_first_not_of(' ');
    const std::size_t last = name.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
#endif
}

} // namespace bench
