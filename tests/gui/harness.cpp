/*
 * Makes log writes fail by occupying the log's path, and polls the browser's record file for
 * requests.
 */
#include "tests/gui/harness.hpp"

#include <fstream>
#include <thread>

namespace harness {

void block_log_file() {
    std::filesystem::create_directory(log_file());
}

void unblock_log_file() {
    std::filesystem::remove(log_file());
}

std::vector<std::string> browser_requests(std::size_t count, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        std::vector<std::string> requests;
        // Reread from the start each round; a file not yet created counts as no requests.
        std::ifstream in(browser_record(), std::ios::binary);
        for (std::string line; std::getline(in, line);)
            requests.push_back(line);
        // Checked after reading, so even zero patience reads once; a timeout may return fewer than
        // `count`.
        if (requests.size() >= count || std::chrono::steady_clock::now() >= deadline)
            return requests;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace harness
