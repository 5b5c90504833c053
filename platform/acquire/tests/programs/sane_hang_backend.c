/* A SANE backend for the tests, loaded by SANE's dll backend as "hang" (dll.conf names it, and
 * LD_LIBRARY_PATH leads to this library). It offers one device, "hang:0", a flatbed that scans a
 * 4 x 3 grey picture whose samples are 20 times their index. The environment variable
 * SANE_HANG_AT makes it go wrong as a backend stuck on a lock would:
 *   cancel  every read reports a jammed feeder, and sane_cancel never returns;
 *   read    sane_read never returns;
 *   list    sane_get_devices never returns.
 * Anything else, or nothing, scans normally. Where it hangs, it first makes the file named by
 * SANE_HANG_SIGNAL, if any, so that a test knows that it is there.
 * SANE_HANG_FEED makes it a document feeder (its option "source" says so) that gives that many
 * pages, or never runs out with "endless"; page p's samples are 20 times their index plus
 * p - 1; SANE_HANG_JAM, a page number, makes the reads of that page report a jammed feeder.
 * SANE_HANG_PACE names a FIFO that paces the scan: each line waits for one byte from
 * it, so that a test decides how far a scan gets; meanwhile a read gives no data, and a cancel
 * is seen between reads as with a slow scanner. */
#include <fcntl.h>
#include <poll.h>
#include <sane/sane.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kWidth = 4, kLines = 3 };

static SANE_Device device = {"0", "Test", "Hanging", "virtual device"};
static const SANE_Device* devices[] = {&device, NULL};
static SANE_Option_Descriptor count = {"", "Number of options", "", SANE_TYPE_INT, SANE_UNIT_NONE,
                                       sizeof(SANE_Word), SANE_CAP_SOFT_DETECT,
                                       SANE_CONSTRAINT_NONE, {NULL}};
static SANE_Option_Descriptor source = {"source", "Scan source", "", SANE_TYPE_STRING,
                                        SANE_UNIT_NONE, 32, SANE_CAP_SOFT_DETECT,
                                        SANE_CONSTRAINT_NONE, {NULL}};
static int handle;
static int position;
static int page;     /* pages started since the device was opened */
static int paced;    /* bytes of the current line allowed by the pace */
static int paceFd = -1;

static int hangsAt(const char* where) {
    const char* at = getenv("SANE_HANG_AT");
    return at != NULL && strcmp(at, where) == 0;
}

static void hang(void) {
    const char* signal = getenv("SANE_HANG_SIGNAL");
    if (signal != NULL && signal[0] != '\0')
        close(open(signal, O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    for (;;)
        pause();
}

SANE_Status sane_hang_init(SANE_Int* version, SANE_Auth_Callback authorize) {
    (void)authorize;
    if (version != NULL)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_hang_exit(void) {}

SANE_Status sane_hang_get_devices(const SANE_Device*** list, SANE_Bool localOnly) {
    (void)localOnly;
    if (hangsAt("list"))
        hang();
    *list = devices;
    return SANE_STATUS_GOOD;
}

/* The pages a feeder gives: -1 for no end, 0 when the device is a flatbed. */
static int feederPages(void) {
    const char* feed = getenv("SANE_HANG_FEED");
    if (feed == NULL || feed[0] == '\0')
        return 0;
    return strcmp(feed, "endless") == 0 ? -1 : atoi(feed);
}

/* Waits a little for the pace's next byte; true when it came. */
static int paceAllows(void) {
    const char* pace = getenv("SANE_HANG_PACE");
    if (pace == NULL || pace[0] == '\0')
        return 1;
    if (paceFd < 0)
        paceFd = open(pace, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (paceFd < 0)
        return 0;
    struct pollfd readable = {paceFd, POLLIN, 0};
    char byte;
    return poll(&readable, 1, 50) == 1 && read(paceFd, &byte, 1) == 1;
}

SANE_Status sane_hang_open(SANE_String_Const name, SANE_Handle* h) {
    if (name[0] != '\0' && strcmp(name, "0") != 0)
        return SANE_STATUS_INVAL;
    page = 0;
    *h = &handle;
    return SANE_STATUS_GOOD;
}

void sane_hang_close(SANE_Handle h) {
    (void)h;
}

const SANE_Option_Descriptor* sane_hang_get_option_descriptor(SANE_Handle h, SANE_Int option) {
    (void)h;
    if (option == 1 && feederPages() != 0)
        return &source;
    return option == 0 ? &count : NULL;
}

SANE_Status sane_hang_control_option(SANE_Handle h, SANE_Int option, SANE_Action action,
                                     void* value, SANE_Int* info) {
    (void)h;
    (void)info;
    if (action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_INVAL;
    if (option == 1 && feederPages() != 0) {
        strcpy((char*)value, "Automatic Document Feeder");
        return SANE_STATUS_GOOD;
    }
    if (option != 0)
        return SANE_STATUS_INVAL;
    *(SANE_Word*)value = feederPages() != 0 ? 2 : 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_hang_get_parameters(SANE_Handle h, SANE_Parameters* p) {
    (void)h;
    p->format = SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = kWidth;
    p->pixels_per_line = kWidth;
    p->lines = kLines;
    p->depth = 8;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_hang_start(SANE_Handle h) {
    (void)h;
    const int pages = feederPages();
    if (pages > 0 && page >= pages)
        return SANE_STATUS_NO_DOCS;
    ++page;
    position = 0;
    paced = 0;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_hang_read(SANE_Handle h, SANE_Byte* data, SANE_Int most, SANE_Int* length) {
    (void)h;
    *length = 0;
    if (hangsAt("read"))
        hang();
    if (hangsAt("cancel"))
        return SANE_STATUS_JAMMED;
    if (getenv("SANE_HANG_JAM") != NULL && atoi(getenv("SANE_HANG_JAM")) == page)
        return SANE_STATUS_JAMMED;
    if (position == kWidth * kLines)
        return SANE_STATUS_EOF;
    if (paced == 0) {
        if (!paceAllows())
            return SANE_STATUS_GOOD; /* nothing yet */
        paced = kWidth;
    }
    while (*length < most && position < kWidth * kLines && paced > 0) {
        data[(*length)++] = (SANE_Byte)(20 * position++ + page - 1);
        --paced;
    }
    return SANE_STATUS_GOOD;
}

void sane_hang_cancel(SANE_Handle h) {
    (void)h;
    if (hangsAt("cancel"))
        hang();
}

SANE_Status sane_hang_set_io_mode(SANE_Handle h, SANE_Bool nonBlocking) {
    (void)h;
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_hang_get_select_fd(SANE_Handle h, SANE_Int* fd) {
    (void)h;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
