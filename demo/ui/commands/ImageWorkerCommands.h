// The image commands that run on the document's worker thread: one table of id, menu text,
// the dialog that asks the parameters (packed into the worker's five integers) and the kit
// call made with them. The worker takes the undo copy before the call.
#pragma once

#include <array>
#include <optional>
#include <vector>

class CDemoDoc;
class KitImage;

using CommandParams = std::array<int, 5>;

struct ImageWorkerCommand {
    int id;
    const char* text;
    // Asks the parameters on the user-interface thread; nullopt when cancelled. Null for
    // commands without a dialog (all parameters 0).
    std::optional<CommandParams> (*ask)(CDemoDoc& doc);
    // The kit call on the worker thread; throws the kit's last-error text when it fails.
    void (*run)(KitImage& image, const CommandParams& p);
};

const std::vector<ImageWorkerCommand>& imageWorkerCommands();
const ImageWorkerCommand* findImageWorkerCommand(int id);
// Registers every command of the table with the document's worker (once).
void registerImageWorkerCommands();

// The kernels of the Filter commands: size, divisor, offset and size x size weights.
struct FilterKernel {
    int size;
    int divisor;
    int offset;
    std::vector<int> weights;
};
const FilterKernel* filterKernel(int id);
