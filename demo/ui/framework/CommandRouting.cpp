/*
 * Keeps each target's map from ids to handlers and walks a route in order, so the first target
 * with an entry for an id wins. Null targets in a route are skipped. Running a command and
 * updating its state share this one lookup.
 */
#include "demo/ui/framework/CommandRouting.h"

void CommandMap::on(int id, Handler handler, Updater updater) {
    // An id already present has its entry replaced.
    entries_[id] = Entry{std::move(handler), std::move(updater)};
}

const CommandMap::Entry* CommandMap::find(int id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

namespace {

const CommandMap::Entry* firstHandler(const CommandRoute& route, int id) {
    for (CommandTarget* target : route) {
        if (target == nullptr)
            continue;
        if (const CommandMap::Entry* entry = target->commands().find(id))
            return entry;
    }
    return nullptr;
}

}  // namespace

bool routeCommand(const CommandRoute& route, int id) {
    const CommandMap::Entry* entry = firstHandler(route, id);
    // An entry with an empty handler still ends the search, so later targets are not tried and
    // nothing runs.
    if (entry == nullptr || !entry->handler)
        return false;
    // The handler may close the target that holds it: run a copy.
    CommandMap::Handler handler = entry->handler;
    handler();
    return true;
}

void routeUpdate(const CommandRoute& route, CmdUI& ui) {
    const CommandMap::Entry* entry = firstHandler(route, ui.id);
    if (entry == nullptr) {
        ui.enabled = false;
        return;
    }
    // With no updater the command is simply enabled, and check and text stay as the caller set
    // them.
    ui.enabled = true;
    if (entry->updater)
        entry->updater(ui);
}
