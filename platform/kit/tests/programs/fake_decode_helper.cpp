// A stand-in for kit-decode in the tests of the caller's side, doing what a decoder gone wrong
// might. What it does is the name it is started under (a link to it):
//   crash     dies of SIGSEGV;
//   sleep     never answers;
//   garbage   writes bytes that are no result into the shared memory and says "done";
//   bloated   grows the shared memory to 1 TB (sparse) and names all of it as the record;
//   fds       writes the descriptors it was given (number and what each is) to fds.txt beside
//             itself, then dies of SIGSEGV.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void crash() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Past any handler a sanitizer installed, which would report and abort instead.
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
    _exit(1);
}

// Listed before the list's own file is opened.
void listDescriptors(const std::string& folder) {
    std::ostringstream out;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(dir)) {
            continue;
        }
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0) {
            out << entry->d_name << ' ' << target << '\n';
        }
    }
    closedir(dir);
    std::ofstream(folder + "/fds.txt") << out.str();
}

}  // namespace

int main(int, char** argv) {
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/'));
    const std::string name = self.substr(self.rfind('/') + 1);
    if (name == "sleep") {
        sleep(600);
    } else if (name == "garbage") {
        const char junk[] = "no result here, only words";
        if (pwrite(4, junk, sizeof junk, 0) < 0 || write(5, "done\n", 5) < 0) {
            return 1;
        }
    } else if (name == "bloated") {
        // The result's layout block: magic, outcome (refused), the record's offset and bytes.
        const uint64_t size = uint64_t{1} << 40;
        const uint32_t head[2] = {0x5244544B, 1};
        const uint64_t record[2] = {4096, size - 4096};
        if (ftruncate(4, off_t(size)) != 0 || pwrite(4, head, sizeof head, 0) < 0 ||
            pwrite(4, record, sizeof record, sizeof head) < 0 || write(5, "done\n", 5) < 0) {
            return 1;
        }
    } else if (name == "fds") {
        listDescriptors(folder);
        crash();
    } else {
        crash();
    }
    return 0;
}
