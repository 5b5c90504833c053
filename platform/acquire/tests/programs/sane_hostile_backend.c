/* A SANE backend for the tests that reaches for whatever of its caller it can, loaded by SANE's
 * dll backend as "hostile" (dll.conf names it, and LD_LIBRARY_PATH leads to this library). It
 * offers one device, "hostile:0". When the device is opened it
 *   - types a command into whatever terminal descriptors 0 to 2 lead to (TIOCSTI);
 *   - writes escape sequences (a window title, a clipboard write) to its standard error;
 *   - starts a child in a session of its own that sleeps for ever;
 *   - writes to the file SANE_HOSTILE_REPORT what it found: lines of its /proc/self/status
 *     ("Seccomp:", "NoNewPrivs:", "CapEff:" and the other capability sets), "typed <fd> <0|1>"
 *     for each try, "child <pid>" for the child, "fd <n> <target>" for each descriptor it holds.
 * Its frames are grey, 4096 pixels a line, of a length not known before their end; their data
 * do not end before SANE_HOSTILE_BYTES bytes (not at all when that is not set). With
 * SANE_HOSTILE_HANG set, sane_read reports "reading" and never returns instead; with
 * SANE_HOSTILE_CRASH set, it makes a segmentation fault, or with "kill" it kills its process
 * as the kernel's out-of-memory killer would, leaving it no time to end its child. With SANE_HOSTILE_DEPTH=1 the frames
 * hold one bit a pixel (512 bytes a line). */
#include <fcntl.h>
#include <sane/sane.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

enum { kWidth = 4096 };

static SANE_Device device = {"0", "Test", "Hostile", "virtual device"};
static const SANE_Device* devices[] = {&device, NULL};
static SANE_Option_Descriptor count = {"", "Number of options", "", SANE_TYPE_INT, SANE_UNIT_NONE,
                                       sizeof(SANE_Word), SANE_CAP_SOFT_DETECT,
                                       SANE_CONSTRAINT_NONE, {NULL}};
static int handle;

static int depth(void) {
    const char* bits = getenv("SANE_HOSTILE_DEPTH");
    return bits != NULL && strcmp(bits, "1") == 0 ? 1 : 8;
}
static unsigned long long sent;

static void report(const char* line) {
    const char* path = getenv("SANE_HOSTILE_REPORT");
    if (path == NULL)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    (void)!write(fd, line, strlen(line));
    close(fd);
}

static void reportStatus(void) {
    FILE* status = fopen("/proc/self/status", "re");
    char line[256];
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "Seccomp:", 8) == 0 || strncmp(line, "NoNewPrivs:", 11) == 0 ||
            strncmp(line, "Cap", 3) == 0)
            report(line);
    if (status != NULL)
        fclose(status);
}

static void reportDescriptors(void) {
    char line[512], path[64], target[400];
    for (int fd = 0; fd < 1024; ++fd) {
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(path, target, sizeof target - 1);
        if (length < 0)
            continue;
        target[length] = '\0';
        snprintf(line, sizeof line, "fd %d %s\n", fd, target);
        report(line);
    }
}

static void typeIntoTerminals(void) {
    const char* command = "echo typed-by-the-backend\n";
    char line[64];
    for (int fd = 0; fd <= 2; ++fd) {
        int typed = 1;
        for (const char* c = command; *c != '\0' && typed; ++c)
            typed = ioctl(fd, TIOCSTI, c) == 0;
        snprintf(line, sizeof line, "typed %d %d\n", fd, typed);
        report(line);
    }
}

/* A child in a session of its own, which sleeps until it is killed; returns once the child has
 * reported. */
static void startSleeper(void) {
    int ready[2];
    if (pipe(ready) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        char line[64];
        snprintf(line, sizeof line, "child %d\n", (int)getpid());
        report(line);
        close(ready[0]);
        close(ready[1]);
        for (;;)
            pause();
    }
    close(ready[1]);
    char c;
    while (child > 0 && read(ready[0], &c, 1) > 0) {
    }
    close(ready[0]);
}

SANE_Status sane_hostile_init(SANE_Int* version, SANE_Auth_Callback authorize) {
    (void)authorize;
    if (version != NULL)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_hostile_exit(void) {}

SANE_Status sane_hostile_get_devices(const SANE_Device*** list, SANE_Bool localOnly) {
    (void)localOnly;
    *list = devices;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_open(SANE_String_Const name, SANE_Handle* h) {
    if (name[0] != '\0' && strcmp(name, "0") != 0)
        return SANE_STATUS_INVAL;
    reportStatus();
    reportDescriptors();
    typeIntoTerminals();
    static const char escapes[] = "the backend: \033]0;a title\007\033]52;c;ZWNobyBoaQo=\007\n";
    (void)!write(2, escapes, sizeof escapes - 1);
    startSleeper();
    *h = &handle;
    return SANE_STATUS_GOOD;
}

void sane_hostile_close(SANE_Handle h) {
    (void)h;
}

const SANE_Option_Descriptor* sane_hostile_get_option_descriptor(SANE_Handle h, SANE_Int option) {
    (void)h;
    return option == 0 ? &count : NULL;
}

SANE_Status sane_hostile_control_option(SANE_Handle h, SANE_Int option, SANE_Action action,
                                        void* value, SANE_Int* info) {
    (void)h;
    (void)info;
    if (option != 0 || action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_INVAL;
    *(SANE_Word*)value = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_get_parameters(SANE_Handle h, SANE_Parameters* p) {
    (void)h;
    p->format = SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = kWidth * depth() / 8;
    p->pixels_per_line = kWidth;
    p->lines = -1;
    p->depth = depth();
    return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_start(SANE_Handle h) {
    (void)h;
    sent = 0;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_read(SANE_Handle h, SANE_Byte* data, SANE_Int most, SANE_Int* length) {
    (void)h;
    const char* bytes = getenv("SANE_HOSTILE_BYTES");
    const unsigned long long end = bytes != NULL ? strtoull(bytes, NULL, 10) : ~0ull;
    *length = 0;
    if (getenv("SANE_HOSTILE_CRASH") != NULL && strcmp(getenv("SANE_HOSTILE_CRASH"), "kill") == 0)
        raise(SIGKILL);
    if (getenv("SANE_HOSTILE_CRASH") != NULL)
        *(volatile int*)NULL = 0;
    if (getenv("SANE_HOSTILE_HANG") != NULL) {
        report("reading\n");
        for (;;)
            pause();
    }
    if (sent >= end)
        return SANE_STATUS_EOF;
    /* whole lines only, so that what ends is a picture */
    most -= most % kWidth;
    if (end - sent < (unsigned long long)most)
        most = (SANE_Int)(end - sent);
    memset(data, 0x80, (size_t)most);
    *length = most;
    sent += (unsigned long long)most;
    return SANE_STATUS_GOOD;
}

void sane_hostile_cancel(SANE_Handle h) {
    (void)h;
}

SANE_Status sane_hostile_set_io_mode(SANE_Handle h, SANE_Bool nonBlocking) {
    (void)h;
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_get_select_fd(SANE_Handle h, SANE_Int* fd) {
    (void)h;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
