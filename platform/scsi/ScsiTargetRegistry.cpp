/*
 * Keeps two process-wide tables behind one mutex: named factories for emulated devices, and
 * targets placed at ASPI addresses, each with an optional device type. Every function takes the
 * lock, reads or edits one table, and returns copies (vectors, shared pointers). A caller can
 * therefore keep using a target or factory after it has been unregistered. The registry lives in a
 * function-local static, so it exists before any caller uses it.
 */
#include "platform/scsi/ScsiTargetRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace scsi {
namespace {

// Orders addresses lexicographically by host, then target, then LUN. The map therefore yields
// registeredAspiAddresses in that order; for example, 0:7:0 comes before 1:0:0.
struct AddressLess {
    bool operator()(const AspiAddress& a, const AspiAddress& b) const {
        return std::tie(a.host, a.target, a.lun) < std::tie(b.host, b.target, b.lun);
    }
};

// Function-local statics so registration from other files' static initialisers is safe.
struct Registry {
    std::mutex mutex;
    std::map<std::string, ScsiTargetFactory> factories;
    struct Entry {
        std::shared_ptr<ScsiTarget> target;
        // -1 means no type was given, so the ASPI layer asks the target by INQUIRY.
        int deviceType = -1;
    };
    std::map<AspiAddress, Entry, AddressLess> targets;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void registerEmulatedFactory(const std::string& name, ScsiTargetFactory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A second registration under the same name replaces the first. A stored null factory is later
    // treated by makeEmulatedTarget as unknown.
    r.factories[name] = std::move(factory);
}

void unregisterEmulatedFactory(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.erase(name);
}

std::shared_ptr<ScsiTarget> makeEmulatedTarget(const std::string& name) {
    ScsiTargetFactory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(name);
        if (it == r.factories.end() || !it->second)
            return nullptr;
        // The function object is copied, so it stays callable even if another thread unregisters
        // the name once the lock is released.
        factory = it->second;
    }
    return factory();  // called unlocked: a factory may consult the registry itself
}

std::vector<std::string> emulatedFactoryNames() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    // std::map iterates in key order, so the names come out sorted. openScsiDevice relies on that
    // for binary_search.
    for (const auto& [name, factory] : r.factories)
        names.push_back(name);
    return names;
}

void registerAspiTarget(const AspiAddress& address, std::shared_ptr<ScsiTarget> target,
                        int deviceType) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Replaces the target and the device type together. A type given earlier is not kept.
    r.targets[address] = {std::move(target), deviceType};
}

void unregisterAspiTarget(const AspiAddress& address) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.targets.erase(address);
}

void clearAspiTargets() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.targets.clear();
}

std::shared_ptr<ScsiTarget> findAspiTarget(const AspiAddress& address) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(address);
    // The returned shared pointer keeps the target alive even if it is unregistered meanwhile.
    return it == r.targets.end() ? nullptr : it->second.target;
}

int registeredAspiDeviceType(const AspiAddress& address) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(address);
    return it == r.targets.end() ? -1 : it->second.deviceType;
}

std::vector<AspiAddress> registeredAspiAddresses() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<AspiAddress> out;
    for (const auto& [address, target] : r.targets)
        out.push_back(address);
    return out;
}

}  // namespace scsi
