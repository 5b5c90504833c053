// Options, defaults, the length check and buffer allocation of the scsicmd interpreter.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "scanner/scsicmd/Scsicmd.h"
#include "scanner/fsLog.h"

namespace {

// A long option maps to the same letter as its short form, so act handles both spellings alike.
struct LongOption {
    const char* word;
    int letter;
};
constexpr LongOption kLongOptions[] = {
    {"--align", 'a'},   {"--compare", 'c'},   {"--data", 'd'},  {"--from", 'f'},
    {"--help", 'h'},    {"--in", 'i'},        {"--loop", 'l'},  {"--no", 'n'},
    {"--out", 'o'},     {"--please", 'p'},    {"--quiet", 'q'}, {"--to", 't'},
    {"--verbose", 'v'}, {"--whichever", 'w'}, {"--x", 'x'},     {"--X", 'X'},
    {"--yes", 'y'},
};

bool allowedKeyword(const std::string& keyword) {
    // The comparison ignores case, so "sptd" matches SPTD.
    for (const char* k : {"ASPI", "SPT", "SPTD", "SPTX"})
        if (strcasecmp(keyword.c_str(), k) == 0)
            return true;
    return false;
}

// Logs the refused word and returns -1, so a caller can return refuse's result directly.
int refuse(const std::string& what) {
    logPrintf("// scsicmd: \"%s\" is not accepted in a device name or SCSICMD\n", what.c_str());
    return -1;
}

// A file name argument: the next whole word (may be empty).
int takeName(ArgWords& args, std::string& name, bool& have) {
    // Takes the next word whole, even when it starts with a dash: "-f -v" names the file "-v".
    const std::string* word = argsNext(args);
    if (!word)
        return -1;
    name = *word;
    have = true;
    return 0;
}

// Bytes are read from the current position onward, across words, until a word does not begin with
// a hex digit. So "-x12:00:00:00:24:00" and "-x 12 00 00 00 24 00 -v" give the same six bytes.
int takeCdb(SclContext& ctx, ArgWords& args) {
    ctx.cdb.clear();
    int byte;
    while ((byte = argsNextHexByte(args)) >= 0)
        ctx.cdb.push_back(static_cast<uint8_t>(byte));
    ctx.cdbLength = static_cast<long>(ctx.cdb.size());
    // An empty CDB fails the option, with cdbLength left at 0.
    return ctx.cdb.empty() ? -1 : 0;
}

int takeKeyword(SclContext& ctx, ArgWords& args, bool restricted) {
    const std::string* word = argsNext(args);
    if (!word)
        return -1;
    std::string keyword = *word;
    // In restricted mode only the module keywords pass, so "sense" and "time" are refused there.
    if (restricted && !allowedKeyword(keyword))
        return refuse("-X " + keyword);
    if (keyword == "sense") {
        ctx.senseLength = argsNextInt(args);
        return ctx.senseLength < 0 || ctx.senseLength > 255 ? -1 : 0;
    }
    if (keyword == "time") {
        ctx.timeoutSeconds = argsNextInt(args);
        if (ctx.timeoutSeconds < 0)
            return -1;
        ctx.timeoutNanoseconds = 0;
        // The nanoseconds are optional and taken only when the next word begins with a digit. "-X
        // time 5 500" gives 5 s and 500 ns, while "-X time 5 sda" gives 5 s and 0 ns.
        if (!argsAtEnd(args) && !args.words[args.index].empty() &&
            std::isdigit(static_cast<unsigned char>(args.words[args.index][0])))
            ctx.timeoutNanoseconds = argsNextInt(args);
        return ctx.timeoutNanoseconds < 0 ? -1 : 0;
    }
    // Any other keyword is passed to the device as a module selection, and its result is returned.
    return ctx.device.selectModule(keyword);
}

int takeAlign(SclContext& ctx, ArgWords& args) {
    ctx.alignOffset = argsNextInt(args);
    if (ctx.alignOffset < 0)
        return -1;
    if (!argsAtEnd(args) && !args.words[args.index].empty() &&
        std::isdigit(static_cast<unsigned char>(args.words[args.index][0]))) {
        long alignment = argsNextInt(args);
        if (alignment < 0)
            return -1;
        // An alignment of 0 leaves the field unset, so sclAlloc's default applies.
        if (alignment > 0)
            ctx.alignment = alignment;
    }
    return 0;
}

int takeLength(ArgWords& args, long& length) {
    length = argsNextInt(args);
    return length < 0 ? -1 : 0;
}

// Acts on one option letter; 0 or -1.
int act(SclContext& ctx, ArgWords& args, int letter, bool restricted) {
    // A restricted source may only use -v, -q, -w and -X, whether given as a letter or as a long
    // word.
    if (restricted && !std::strchr("vqwX", letter))
        return refuse(std::string("-") + static_cast<char>(letter));
    switch (letter) {
        case 'a':
            return takeAlign(ctx, args);
        case 'c':
            ctx.compare = true;
            return 0;
        case 'd':
            return takeLength(args, ctx.totalLength);
        case 'f':
            return takeName(args, ctx.fromName, ctx.haveFrom);
        case 'h':
            ctx.help = true;
            return 0;
        case 'i':
            return takeLength(args, ctx.inLength);
        case 'l':
            ctx.loop = true;
            // -l and -w drop the names given before them, and a later device name clears loop
            // again. So "sda -l" loops, while "-l sda" opens sda.
            ctx.deviceNames.clear();
            return 0;
        case 'n':
            ctx.no = true;
            return 0;
        case 'o':
            return takeLength(args, ctx.outLength);
        case 'p':
            ctx.please = true;
            return 0;
        case 'q':
            ctx.verbose = 0;
            return 0;
        case 't':
            return takeName(args, ctx.toName, ctx.haveTo);
        case 'v':
            ctx.verbose = 1;
            return 0;
        case 'w':
            ctx.whichever = true;
            ctx.deviceNames.clear();
            return 0;
        case 'x':
            return takeCdb(ctx, args);
        case 'X':
            return takeKeyword(ctx, args, restricted);
        case 'y':
            ctx.yes = true;
            return 0;
        default:
            return -1;
    }
}

}  // namespace

int sclOptionLetter(const std::string& word) {
    for (const LongOption& o : kLongOptions)
        if (word == o.word)
            return o.letter;
    return 0;
}

int sclParseArgs(SclContext& ctx, ArgWords& args, bool restricted) {
    for (;;) {
        if (argsAtEnd(args))
            return 0;
        // Each word is tried first as a letter group, then as a long option, then as an end
        // marker, and last as a device name.
        int letter = argsNextOptionLetter(args);
        if (letter == 0) {
            letter = sclOptionLetter(args.words[args.index]);
            // A long option's word is consumed before its arguments are read.
            if (letter != 0)
                argsNext(args);
        }
        if (letter != 0) {
            if (act(ctx, args, letter, restricted) != 0)
                return -1;
            continue;
        }
        if (argsEndOfOptions(args) != 0)
            continue;
        const std::string* word = argsNext(args);
        // The word here is never null, since the list is not at its end. "--" and "//" were
        // already handled, so a remaining "--" word is an unknown long option.
        if (word->compare(0, 2, "--") == 0)  // no known long option
            return restricted ? refuse(*word) : -1;
        ctx.deviceNames.push_back(*word);
        ctx.loop = false;
    }
}

void sclDefaults(SclContext& ctx) {
    // Without -x the command is a 6-byte INQUIRY asking for 36 bytes (byte 4 is 24h), and
    // defaultCommand enables the identification line.
    if (ctx.cdbLength < 0) {
        ctx.cdb = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00};
        ctx.cdbLength = 6;
        if (ctx.inLength < 0)
            ctx.inLength = 36;
        if (ctx.outLength < 0)
            ctx.outLength = 0;
        ctx.defaultCommand = true;
    }
    if (ctx.inLength < 0)
        ctx.inLength = 0;
    if (ctx.outLength < 0)
        ctx.outLength = 0;
    // The total defaults to the sum, so "-i 8" alone gives a total of 8.
    if (ctx.totalLength < 0)
        ctx.totalLength = ctx.inLength + ctx.outLength;
}

int sclCheckLength(const SclContext& ctx) {
    // -p, like loop mode, skips every check below.
    if (ctx.please || ctx.loop)
        return 0;
    int standard = 0;
    // Opcodes 00h to 1Fh need 6 bytes, 20h to 5Fh need 10, and A0h to BFh need 12. Other opcodes
    // keep a standard of 0 and are always refused, and so is a 12-byte 28h.
    uint8_t op = ctx.cdbLength > 0 ? ctx.cdb[0] : 0;
    if (op <= 0x1F)
        standard = 6;
    else if (op <= 0x5F)
        standard = 10;
    else if (op >= 0xA0 && op <= 0xBF)
        standard = 12;
    if (ctx.cdbLength <= 0 || ctx.cdbLength != standard) {
        logWrite("// say --please (or -p) to say -x ... of a not standard length\n");
        return -1;
    }
    if (op == 0x04) {
        logWrite("// say --please (or -p) to say x04 Format\n");
        return -1;
    }
    if (op == 0x1A && ctx.cdb[4] >= 1 && ctx.cdb[4] <= 7) {
        logWrite("// say --please (or -p) to say x1A ModeSense6 for 1 to 7 bytes\n");
        return -1;
    }
    return 0;
}

int sclAlloc(SclContext& ctx) {
    // Unset values default to offset 0 and alignment 4096. Each of the five values is checked
    // against the cap before anything is allocated.
    long offset = ctx.alignOffset < 0 ? 0 : ctx.alignOffset;
    long alignment = ctx.alignment <= 0 ? 4096 : ctx.alignment;
    for (long value : {ctx.totalLength, ctx.inLength, ctx.outLength, offset, alignment}) {
        if (value > kSclBufferCap) {
            logWrite(kSclLengthMessage);
            return -1;
        }
    }
    // Both buffers hold the largest of the three lengths, so no transfer runs past them.
    long size = std::max({ctx.totalLength, ctx.inLength, ctx.outLength, 0L});
    size_t bytes = static_cast<size_t>(size + offset + alignment);
    auto place = [&](std::vector<uint8_t>& storage) {
        storage.assign(bytes, 0);
        uintptr_t base = reinterpret_cast<uintptr_t>(storage.data());
        // The storage start is rounded up to the alignment, and then the offset is added. With a
        // base at 1010h and an alignment of 4096, the view starts FF0h bytes in, plus the offset.
        // The extra alignment bytes in `bytes` always cover that shift.
        uintptr_t aligned = (base + alignment - 1) / alignment * alignment;
        return storage.data() + (aligned - base) + offset;
    };
    // The two views point into separate vectors, so sclCompare has two distinct buffers. Assigning
    // the storage may move it, which is why the views are recomputed on every call.
    ctx.dataOut = place(ctx.outStorage);
    ctx.dataIn = place(ctx.inStorage);
    return 0;
}
