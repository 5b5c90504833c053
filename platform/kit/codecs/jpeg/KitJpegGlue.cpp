// libjpeg's error, progress, source and destination hooks over a KitFile.
#include "platform/kit/codecs/jpeg/KitJpegPrivate.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

namespace {

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<KitJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Nothing is printed: errors and warnings become our error text.
void outputMessage(j_common_ptr) {}

// A warning while decoding the pixels (corrupt data, a premature end) fails the decode with
// its text: libjpeg would go on and pass the damaged picture off as good. A warning about the
// markers before the first scan does not, unless the file ended there. Trace messages are
// ignored.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) {
        return;
    }
    cinfo->err->num_warnings++;
    if (!cinfo->is_decompressor) {
        return;
    }
    auto* error = reinterpret_cast<KitJpegError*>(cinfo->err);
    const auto* source =
        reinterpret_cast<const KitJpegSource*>(reinterpret_cast<j_decompress_ptr>(cinfo)->src);
    if (error->inHeader && (source == nullptr || !source->truncated)) {
        return;
    }
    if (source != nullptr && source->truncated) {
        std::snprintf(error->message, sizeof error->message, "%s", kJpegTruncatedText);
    } else {
        (*cinfo->err->format_message)(cinfo, error->message);
    }
    std::longjmp(error->jump, 1);
}

// Called before each row of coded data libjpeg reads and each row it puts out; a new scan
// number means libjpeg has just read that scan's header, so the scan is counted before any of
// its data is decoded.
void progressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) {
        return;
    }
    auto* error = reinterpret_cast<KitJpegError*>(cinfo->err);
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    KitJpegWork& work = error->work;
    if (work.pictureBlocks == 0) {
        for (int c = 0; c < dinfo->num_components; ++c) {
            const jpeg_component_info& component = dinfo->comp_info[c];
            work.addBlocks(size_t(c),
                           uint64_t{component.width_in_blocks} * component.height_in_blocks);
        }
    }
    size_t components[MAX_COMPS_IN_SCAN] = {};
    uint64_t blocks[MAX_COMPS_IN_SCAN] = {};
    const size_t count = size_t(std::clamp(dinfo->comps_in_scan, 0, MAX_COMPS_IN_SCAN));
    for (size_t c = 0; c < count; ++c) {
        const jpeg_component_info* component = dinfo->cur_comp_info[c];
        components[c] = size_t(component->component_index);
        blocks[c] = uint64_t{component->width_in_blocks} * component->height_in_blocks;
    }
    const uint64_t blockWork =
        dinfo->progressive_mode
            ? kitJpegScanBlockWork(uint32_t(std::max(dinfo->Ss, 0)),
                                   uint32_t(std::max(dinfo->Se, 0)),
                                   uint32_t(std::max(dinfo->Ah, 0)), dinfo->arith_code != 0)
            : kitJpegScanBlockWork(0, 63, 0, dinfo->arith_code != 0);
    while (work.scans < uint64_t(std::max(dinfo->input_scan_number, 0))) {
        if (!work.addScan(count, components, blocks, blockWork)) {
            std::snprintf(error->message, sizeof error->message, "%s", work.refusal().c_str());
            std::longjmp(error->jump, 1);
        }
    }
}

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<KitJpegSource*>(cinfo->src);
    size_t got = source->file->Read(source->buffer, 1, kJpegBufferBytes);
    if (got == 0) {
        // Hand libjpeg an end-of-image marker so that it stops; the caller sees `truncated`.
        source->truncated = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<KitJpegSource*>(cinfo->src);
    if (count <= 0) {
        return;
    }
    auto remaining = static_cast<size_t>(count);
    while (remaining > source->pub.bytes_in_buffer) {
        remaining -= source->pub.bytes_in_buffer;
        fillInputBuffer(cinfo);
        if (source->truncated) {
            return;
        }
    }
    source->pub.next_input_byte += remaining;
    source->pub.bytes_in_buffer -= remaining;
}

void termSource(j_decompress_ptr) {}

void initDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<KitJpegDestination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kJpegBufferBytes;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<KitJpegDestination*>(cinfo->dest);
    if (!destination->file->WriteExact(destination->buffer, kJpegBufferBytes)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    initDestination(cinfo);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<KitJpegDestination*>(cinfo->dest);
    size_t used = kJpegBufferBytes - destination->pub.free_in_buffer;
    if (!destination->file->WriteExact(destination->buffer, used)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

}  // namespace

void kitJpegInitError(j_common_ptr cinfo, KitJpegError& error, jpeg_progress_mgr& progress) {
    cinfo->err = jpeg_std_error(&error.pub);
    error.pub.error_exit = errorExit;
    error.pub.output_message = outputMessage;
    error.pub.emit_message = emitMessage;
    error.message[0] = '\0';
    error.work = KitJpegWork();
    error.inHeader = false;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = progressMonitor;
}

void kitJpegUseSource(j_decompress_ptr cinfo, KitJpegSource& source, KitFile& file) {
    source.pub.init_source = initSource;
    source.pub.fill_input_buffer = fillInputBuffer;
    source.pub.skip_input_data = skipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termSource;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    source.file = &file;
    source.truncated = false;
    cinfo->src = &source.pub;
}

void kitJpegUseDestination(j_compress_ptr cinfo, KitJpegDestination& destination, KitFile& file) {
    destination.pub.init_destination = initDestination;
    destination.pub.empty_output_buffer = emptyOutputBuffer;
    destination.pub.term_destination = termDestination;
    destination.file = &file;
    cinfo->dest = &destination.pub;
}

std::string kitJpegErrorText(const KitJpegError& error) {
    return std::string("JPEG: ") + (error.message[0] ? error.message : "unknown error");
}
