#include <algorithm>
#include <ctime>
#include <vector>

#include "scanner/RawScanFiles.h"
#include "scanner/job/ScanJobContext.h"
#include "scanner/job/ScanPassGeometry.h"
#include "scanner/commands/fsCommands.h"

namespace fs = std::filesystem;

namespace {

int createFolder(const ScanJobContext& context, const ScanTarget& target) {
    const ScanParameters& p = context.parameters;
    return context.calibration ? createRawScanCalibrationFolder(context.folder, p.resolution)
                               : createRawScanFrameFolder(context.folder, p.prefix, target.number);
}

int writeDescriptor(const ScanJobContext& context, const ScanTarget& target) {
    const ScanParameters& p = context.parameters;
    const RawScanDescriptorFields fields{p.copyright, p.author, target.name, p.description,
                                         p.medium};
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return writeRawScanDescriptor(target.descriptor, fields, when);
}

// Reads the announced lines block by block into the raw file; stops at a failed READ or write.
// True when every line was stored.
bool transferLines(ScanJobContext& context, int lines, int bytesPerLine, const ScanTarget& target,
                   bool infrared, RawScanSampleWriter& raw, const fs::path& rawPath) {
    const int blockLines = scanLinesPerBlock(bytesPerLine);
    std::vector<uint8_t> buffer(static_cast<size_t>(blockLines) * bytesPerLine);
    for (int done = 0; done < lines;) {
        context.notify(infrared ? SP_IR_LINES : SP_VISIBLE_LINES, done);
        const int count = std::min(blockLines, lines - done);
        const int bytes = count * bytesPerLine;
        const int result = fsRead(bytes, buffer.data());
        if (result != 0) {
            context.deviceFail(scanPassLabel(target, infrared) + "READ failed at line " +
                                   std::to_string(done) + " of " + std::to_string(lines),
                               result);
            return false;
        }
        const int written = raw.append(buffer.data(), static_cast<size_t>(bytes));
        if (written != 0) {
            context.storageFail(
                scanPassLabel(target, infrared) + "cannot write " + rawPath.string(), written);
            return false;
        }
        done += count;
    }
    return true;
}

// The name as messages show it: a calibration run's "Cal\Cal1000" (its descriptor line) with
// the '/' of the paths beside it.
std::string shownName(const ScanTarget& target) {
    std::string name = target.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

std::string scanPassLabel(const ScanTarget& target, bool infrared) {
    return "frame " + std::to_string(target.holderFrame) + " (" + shownName(target) + "), " +
           (infrared ? "infrared" : "visible") + " pass: ";
}

std::string scanFrameLabel(const ScanTarget& target) {
    return "frame " + std::to_string(target.holderFrame) + " (" + shownName(target) + "): ";
}

ScanPassOutcome fsWriteScanPass(ScanJobContext& context, int lines, int bytesPerLine,
                                const ScanTarget& target, bool infrared) {
    const std::string label = scanPassLabel(target, infrared);
    int code = createFolder(context, target);
    if (code != 0) {
        context.createFail(label + "cannot create " + target.folder.string(), code);
        return ScanPassOutcome::NotStored;
    }
    const std::string kind = infrared ? "ir" : "vs";
    const fs::path rawPath = target.folder / (kind + ".raw");
    const fs::path textPath = target.folder / (kind + ".txt");
    RawScanSampleWriter raw;
    code = raw.open(rawPath);
    if (code != 0) {
        context.createFail(label + "cannot create " + rawPath.string(), code);
        return ScanPassOutcome::NotStored;
    }
    context.notify(infrared ? SP_IR_START : SP_VISIBLE_START, lines);
    // A pass that was not read whole puts no samples in place: the writer, not closed, drops
    // them and leaves any earlier raw file as it was.
    if (!transferLines(context, lines, bytesPerLine, target, infrared, raw, rawPath))
        return ScanPassOutcome::Short;
    code = raw.close();
    if (code != 0) {
        context.storageFail(label + "cannot write " + rawPath.string(), code);
        return ScanPassOutcome::Short;
    }
    // The description follows its samples, so a pass stopped on the way (a full disk, a failed
    // READ) leaves no description of samples that are not there; an earlier calibration scan
    // keeps its own pair. Samples whose description cannot be written go, and the earlier
    // description with them: the samples it told of are already replaced.
    code =
        writeRawScanPassDescription(textPath, lines, bytesPerLine, context.parameters.resolution);
    if (code != 0) {
        std::error_code ignored;
        fs::remove(rawPath, ignored);
        fs::remove(textPath, ignored);
        context.storageFail(label + "cannot write " + textPath.string(), code);
        return ScanPassOutcome::Short;
    }
    return ScanPassOutcome::Complete;
}

namespace {

// What a failed frame leaves of its passes goes; the folder too when nothing else is in it.
void removeFrameFiles(const ScanTarget& target) {
    std::error_code ec;
    for (const char* name : {"vs.raw", "vs.txt", "vs.tif", "ir.raw", "ir.txt", "Cal.raw"})
        fs::remove(target.folder / name, ec);
    fs::remove(target.folder, ec);  // only when empty
    fs::remove(target.descriptor, ec);
}

}  // namespace

bool fsPlaceFrameDescriptor(ScanJobContext& context, const ScanTarget& target,
                            ScanPassOutcome visible, ScanPassOutcome infrared) {
    auto any = [&](ScanPassOutcome o) { return visible == o || infrared == o; };
    if (any(ScanPassOutcome::Short) || any(ScanPassOutcome::NotStored)) {
        if (!context.calibration)
            removeFrameFiles(target);
        return false;
    }
    if (!any(ScanPassOutcome::Complete))
        return false;
    const int code = writeDescriptor(context, target);
    if (code != 0) {
        context.storageFail(scanFrameLabel(target) + "cannot write " + target.descriptor.string(),
                            code);
        if (!context.calibration)
            removeFrameFiles(target);
        return false;
    }
    return true;
}
