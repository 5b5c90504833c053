// libopenjp2 streams over KitFile and its error messages.
#include <algorithm>
#include <cstdio>

#include "platform/kit/codecs/jp2/KitJp2Private.h"

namespace jp2 {

namespace {

// A read of nothing returns (OPJ_SIZE_T)-1, which libopenjp2 takes as the end of the stream.
OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* target = static_cast<StreamTarget*>(user);
    const size_t got = target->file->Read(buffer, 1, size);
    return got > 0 ? got : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* target = static_cast<StreamTarget*>(user);
    return target->file->Write(buffer, 1, size);
}

// Reports either the whole skip or -1; there is no partial skip.
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user) {
    auto* target = static_cast<StreamTarget*>(user);
    return target->file->Seek(count, SEEK_CUR) ? count : -1;
}

// The library's positions count from the stream's start: for a stream opened at byte 40, position
// 0 seeks to byte 40.
OPJ_BOOL seekTo(OPJ_OFF_T position, void* user) {
    auto* target = static_cast<StreamTarget*>(user);
    return target->file->Seek(target->start + position, SEEK_SET) ? OPJ_TRUE : OPJ_FALSE;
}

// Keeps only the latest error, with trailing line breaks removed; a null message leaves the sink
// empty.
void keepMessage(const char* message, void* user) {
    auto* sink = static_cast<std::string*>(user);
    *sink = message != nullptr ? message : "";
    while (!sink->empty() && (sink->back() == '\n' || sink->back() == '\r'))
        sink->pop_back();
}

void dropMessage(const char*, void*) {}

// Only info messages of the form "Tile i/n has been decoded" count; done is capped at n so
// progress never passes 100 (the third of four notes gives 75).
void noteTile(const char* message, void* user) {
    auto* notes = static_cast<TileNotes*>(user);
    unsigned tile = 0, tiles = 0;
    if (message == nullptr || std::sscanf(message, "Tile %u/%u has been decoded", &tile, &tiles) != 2 ||
        tiles == 0) {
        return;
    }
    notes->done = std::min<uint64_t>(notes->done + 1, tiles);
    notes->image->SetProgress(int(100 * notes->done / tiles));
}

}  // namespace

// No free function is given, so the target must outlive the stream; an input's length is the bytes
// from start to the end of the file, or 0.
Stream openStream(StreamTarget& target, bool input) {
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), &target, nullptr);
    if (input) {
        const int64_t size = target.file->Size();
        opj_stream_set_user_data_length(stream.get(),
                                        size > target.start ? uint64_t(size - target.start) : 0);
        opj_stream_set_read_function(stream.get(), readBytes);
    } else {
        opj_stream_set_write_function(stream.get(), writeBytes);
    }
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);
    return stream;
}

// The sink must outlive the codec; followTileNotes replaces the info handler, so it has to come
// after this call.
void collectErrors(opj_codec_t* codec, std::string& sink) {
    opj_set_error_handler(codec, keepMessage, &sink);
    opj_set_warning_handler(codec, dropMessage, nullptr);
    opj_set_info_handler(codec, dropMessage, nullptr);
}

void followTileNotes(opj_codec_t* codec, TileNotes& notes) {
    opj_set_info_handler(codec, noteTile, &notes);
}

// Always returns false, so callers can return its result directly.
bool fail(KitImage& image, const std::string& what, const std::string& library) {
    image.SetLastError("JPEG-2000: " + what + (library.empty() ? "" : " (" + library + ")"));
    return false;
}

}  // namespace jp2
