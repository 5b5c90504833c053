/*
 * Keeps one table from command id to command, created on first call so registrations from any
 * start-up code find it ready.
 */
#include "demo/ui/framework/WorkerCommands.h"

#include <unordered_map>

namespace {

std::unordered_map<int, WorkerCommand>& registry() {
    static std::unordered_map<int, WorkerCommand> commands;
    return commands;
}

}  // namespace

void registerWorkerCommand(int id, WorkerCommand command) {
    // Registering an id again replaces its command.
    registry()[id] = std::move(command);
}

void unregisterWorkerCommand(int id) {
    registry().erase(id);
}

const WorkerCommand* findWorkerCommand(int id) {
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : &it->second;
}
