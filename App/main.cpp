// Fretvane's entry point. Until the main window exists the program serves the developer commands.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: fretvane [--no-audio]");
            return 0;
        }
    }
    std::fputs("fretvane: the main window is not built yet.\n", stderr);
    return 1;
}
