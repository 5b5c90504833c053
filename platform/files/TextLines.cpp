#include "platform/files/TextLines.h"

bool readCutLine(std::istream& in, std::string& line, std::size_t limit, bool* ended) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    bool lineEnd = false;
    // One character beyond the limit is kept for a CR that belongs to a CRLF line end.
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        any = true;
        if (c == '\n') {
            lineEnd = true;
            break;
        }
        if (line.size() <= limit) {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!any) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() > limit) {
        line.resize(limit);
    }
    if (ended != nullptr) {
        *ended = lineEnd;
    }
    return true;
}
