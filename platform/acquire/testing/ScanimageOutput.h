// What scanimage writes for SANE's test backend, read back for comparison: the outside
// check of the acquisition tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct Pnm {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;  // 8-bit samples (16-bit: high byte), 255 = white
};

// Reads scanimage's PNM output: P4 (1 = black), P5, P6 at maxval 255 or 65535.
inline Pnm readPnm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    in >> magic;
    auto next = [&in] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string skip;
            std::getline(in, skip);
            in >> std::ws;
        }
        int v = 0;
        in >> v;
        return v;
    };
    Pnm pnm;
    pnm.width = next();
    pnm.height = next();
    const int maxval = magic == "P4" ? 1 : next();
    in.get();
    pnm.channels = magic == "P6" ? 3 : 1;
    const size_t samples = size_t(pnm.width) * pnm.height * pnm.channels;
    if (magic == "P4") {
        const int rowBytes = (pnm.width + 7) / 8;
        std::string row(size_t(rowBytes), '\0');
        for (int y = 0; y < pnm.height; ++y) {
            in.read(row.data(), rowBytes);
            for (int x = 0; x < pnm.width; ++x)
                pnm.pixels.push_back((uint8_t(row[size_t(x / 8)]) & (0x80 >> (x % 8))) ? 0 : 255);
        }
        return pnm;
    }
    const int bytesPerSample = maxval > 255 ? 2 : 1;
    std::string data(samples * size_t(bytesPerSample), '\0');
    in.read(data.data(), std::streamsize(data.size()));
    for (size_t i = 0; i < samples; ++i)
        pnm.pixels.push_back(uint8_t(data[i * size_t(bytesPerSample)]));  // big-endian high byte
    return pnm;
}

// Runs scanimage on `device` with `args`; its PNM output, empty when it failed.
inline std::string runScanimage(const std::string& args, const std::string& device = "test:0") {
    const std::string command = "scanimage -d " + device + " --format=pnm " + args + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}
