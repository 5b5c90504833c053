// Commands as the program routes them: a command id goes to the first target of a route
// (active view, its document, its child frame, the main frame, the application) whose map
// has a handler for it. Update handlers decide whether a command is enabled, checked and
// what its menu text says; a command that no target handles is disabled.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// What an update handler may say about one command.
struct CmdUI {
    int id = 0;
    bool enabled = true;
    std::optional<bool> checked;  // unset: not a check item
    std::optional<QString> text;  // unset: the text of the command table
    bool visible = true;
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
    void SetText(const QString& t) { text = t; }
};

class CommandMap {
  public:
    using Handler = std::function<void()>;
    using Updater = std::function<void(CmdUI&)>;
    struct Entry {
        Handler handler;
        Updater updater;  // may be empty: always enabled
    };

    // Adds or replaces the handler of `id`.
    void on(int id, Handler handler, Updater updater = {});
    void remove(int id) { entries_.erase(id); }
    const Entry* find(int id) const;

  private:
    std::unordered_map<int, Entry> entries_;
};

class CommandTarget {
  public:
    virtual ~CommandTarget() = default;
    CommandMap& commands() { return commands_; }
    const CommandMap& commands() const { return commands_; }

  private:
    CommandMap commands_;
};

using CommandRoute = std::vector<CommandTarget*>;

// Runs the first handler of `id` along the route; false when no target handles it.
bool routeCommand(const CommandRoute& route, int id);
// Fills `ui` from the first target handling `id`; without one the command is disabled.
void routeUpdate(const CommandRoute& route, CmdUI& ui);
