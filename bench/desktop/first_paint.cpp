// Times a program's start-up as a user sees it: from starting the process until a pixel of a
// given colour shows in a column of one of the windows it maps, read back from the X server.
// Then, once the program has had a moment to settle, reads its resident memory and ends it.
//
//   parvix_bench_first_paint [--colour RRGGBB] [--column X] [--settle MS] -- PROGRAM [ARGS...]
//
// Prints one line: the milliseconds to the colour, and the resident memory in KiB. The
// program's standard output and error go to /dev/null. Exits 1 if the colour never shows.
//
// The poller must not slow down what it measures: it waits for MapNotify events without
// spinning, and then reads one pixel column of each mapped window (a few kilobytes) every
// half millisecond.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    unsigned long colour = 0xFFF633;
    int column = 48;
    int settle_ms = 500;
    int timeout_ms = 60000;
    std::vector<char*> command;
};

[[noreturn]] void usage() {
    std::fputs("usage: parvix_bench_first_paint [--colour RRGGBB] [--column X] [--settle MS] "
               "[--timeout MS] -- PROGRAM [ARGS...]\n",
               stderr);
    std::exit(2);
}

Options read_options(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) usage();
        const char* value = argv[++i];
        if (option == "--colour") {
            options.colour = std::strtoul(value, nullptr, 16);
        } else if (option == "--column") {
            options.column = std::atoi(value);
        } else if (option == "--settle") {
            options.settle_ms = std::atoi(value);
        } else if (option == "--timeout") {
            options.timeout_ms = std::atoi(value);
        } else {
            usage();
        }
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    if (options.command.empty()) usage();
    options.command.push_back(nullptr);
    return options;
}

// A window that goes away between two requests makes XGetImage fail; that is no error here.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

pid_t start(const Options& options) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(options.command[0], options.command.data());
        ::_exit(127);
    }
    return child;
}

// Whether the column at `x` of `window` holds a pixel of `colour`, as the screen shows it.
bool shows_colour(Display* display, ::Window window, int x, unsigned long colour) {
    ::Window root = 0;
    int wx = 0;
    int wy = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display, window, &root, &wx, &wy, &width, &height, &border, &depth) == 0)
        return false;
    if (x < 0 || static_cast<unsigned>(x) >= width || height == 0) return false;
    XImage* image = XGetImage(display, window, x, 0, 1, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool found = false;
    for (int y = 0; y < static_cast<int>(height) && !found; ++y) {
        found = (XGetPixel(image, 0, y) & 0xFFFFFF) == colour;
    }
    XDestroyImage(image);
    return found;
}

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

void end(pid_t child) {
    ::kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("parvix_bench_first_paint: cannot open the X display\n", stderr);
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point started = Clock::now();
    const pid_t child = start(options);
    const Clock::time_point deadline = started + std::chrono::milliseconds(options.timeout_ms);

    std::vector<::Window> mapped;
    std::chrono::duration<double, std::milli> elapsed{};
    bool seen = false;
    while (!seen && Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) mapped.push_back(event.xmap.window);
        }
        for (const ::Window window : mapped) {
            if (shows_colour(display, window, options.column, options.colour)) {
                elapsed = Clock::now() - started;
                seen = true;
                break;
            }
        }
        if (seen) break;
        // Nothing mapped yet: sleep until the server says something. Else look again soon.
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (mapped.empty()) {
            ::poll(&connection, 1, 50);
        } else {
            ::poll(&connection, 1, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            std::fputs("parvix_bench_first_paint: the program ended before the colour showed\n",
                       stderr);
            return 1;
        }
    }
    if (!seen) {
        std::fputs("parvix_bench_first_paint: the colour never showed\n", stderr);
        end(child);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options.settle_ms));
    const long resident = resident_kib(child);
    end(child);
    XCloseDisplay(display);
    std::printf("%.2f %ld\n", elapsed.count(), resident);
    return 0;
}
