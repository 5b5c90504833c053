/*
 * An in-process scanner that acts as a ScsiTarget. execute first numbers the command and reports
 * it to the observer. Under the mutex it then either takes a pending power-on UNIT ATTENTION or
 * picks an injected fault for the opcode. It may wait as that fault asks, runs the command against
 * model_ through runScannerCommand, and records the result. mutex_ guards the model, faults,
 * counters, records and observer. The observer call and fault waits run without it, so test-side
 * setters, fault injection, release and inspection methods can run while commands execute on other
 * threads.
 */
#include "platform/scsi/emulator/EmulatedScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace scsi {
namespace {

// Default clock: whole seconds of the monotonic steady clock.
int64_t steadySeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// Builds 18 bytes of fixed-format sense (8 header bytes plus the 10 given in byte 7), with the
// key, ASC and ASCQ at bytes 2, 12 and 13, where ScsiResult's accessors read them.
void putSense(ScsiResult& result, const SenseData& sense) {
    result.sense.fill(0);
    result.sense[0] = 0x70;  // current error, fixed format
    result.sense[2] = sense.key & 0x0F;
    result.sense[7] = 10;  // additional sense length
    result.sense[12] = sense.asc;
    result.sense[13] = sense.ascq;
    result.senseLength = 18;
}

// The answer of a fault that stops the command before it runs, if it is one.
bool refusedByFault(const InjectedFault& fault, ScsiResult& result) {
    switch (fault.kind) {
        case FaultKind::CheckCondition:
            result.scsiStatus = kStatusCheckCondition;
            putSense(result, fault.sense);
            return true;
        case FaultKind::Busy:
            result.scsiStatus = kStatusBusy;
            return true;
        case FaultKind::ReservationConflict:
            result.scsiStatus = kStatusReservationConflict;
            return true;
        case FaultKind::TransportError:
            result.ioError = true;
            result.sysErrno = fault.sysErrno;
            return true;
        // Delay, Block, ShortTransfer and other kinds do not refuse the command; they change its
        // timing or length instead.
        default:
            return false;
    }
}

}  // namespace

EmulatedScanner::EmulatedScanner(EmulatorConfig config) {
    model_.identity = config.identity;
    model_.state.holder = model_.state.holderAtHand = config.holder;
    model_.state.frameCount = model_.state.framesAtHand = config.frameCount;
    // A null clock falls back to the steady clock, so model_.clock is never empty.
    model_.clock = config.clock ? std::move(config.clock) : steadySeconds;
    unitAttention_ = config.unitAttentionAtPowerOn;
}

void EmulatedScanner::powerOn() {
    std::lock_guard lock(mutex_);
    unitAttention_ = true;
}

// The pending power-on UNIT ATTENTION, taken by the command it is reported to: INQUIRY never
// reports it, REQUEST SENSE clears it silently.
bool EmulatedScanner::takeUnitAttention(uint8_t opcode) {
    // Called with mutex_ held. After power-on, a TEST UNIT READY returns true and clears the flag,
    // so the next command runs normally.
    constexpr uint8_t kInquiry = 0x12, kRequestSense = 0x03;
    if (!unitAttention_ || opcode == kInquiry)
        return false;
    unitAttention_ = false;
    return opcode != kRequestSense;
}

EmulatedScanner::~EmulatedScanner() = default;

ScsiResult EmulatedScanner::execute(const uint8_t* cdb, size_t cdbLength, ScsiDirection direction,
                                    uint8_t* data, size_t length, unsigned timeoutMs) {
    // Without a buffer or a data direction, the command moves no data. The event, residue and
    // record all use length 0.
    if (data == nullptr || direction == ScsiDirection::None)
        length = 0;
    // Runs before the UNIT ATTENTION check, so even a command answered with UNIT ATTENTION gets a
    // sequence number and reaches the observer.
    const CommandEvent event = beginCommand(cdb, cdbLength, direction, length);
    std::optional<InjectedFault> fault;
    bool unitAttention = false;
    {
        std::lock_guard lock(mutex_);
        if (cdb != nullptr && cdbLength > 0) {
            unitAttention = takeUnitAttention(cdb[0]);
            // A command answered with UNIT ATTENTION never consults the fault table.
            if (!unitAttention)
                fault = faults_.match(cdb[0]);
        }
    }
    ScsiResult result;
    if (unitAttention) {
        // Nothing was transferred, so the whole length is the residue.
        result.residue = static_cast<int32_t>(length);
        result.scsiStatus = kStatusCheckCondition;
        putSense(result, SenseData{kSenseUnitAttention, kAscPowerOnReset, 0});
    } else if (fault && !holdForFault(*fault, timeoutMs)) {
        result.ioError = true;
        result.sysErrno = ETIMEDOUT;
        result.residue = static_cast<int32_t>(length);
    } else {
        result = run(fault, cdb, cdbLength, direction, data, length);
    }
    // Every path is recorded, refusals and time-outs included.
    record(event, data, result);
    return result;
}

CommandEvent EmulatedScanner::beginCommand(const uint8_t* cdb, size_t cdbLength,
                                           ScsiDirection direction, size_t length) {
    CommandEvent event;
    if (cdb != nullptr)
        event.cdb.assign(cdb, cdb + cdbLength);
    event.direction = direction;
    event.length = length;
    CommandObserver observer;
    {
        std::lock_guard lock(mutex_);
        event.sequence = sequence_++;
        // Per-opcode counts start at 1; an empty CDB gets 0. The observer is copied and then
        // called without the lock, so it may call back into the scanner without deadlocking on the
        // non-recursive mutex.
        event.opcodeCount = event.cdb.empty() ? 0 : ++opcodeCalls_[event.cdb[0]];
        observer = observer_;
    }
    if (observer)
        observer(event);
    return event;
}

// Waits as a Delay or Block fault asks; false when the caller's time-out ends the wait.
bool EmulatedScanner::holdForFault(const InjectedFault& fault, unsigned timeoutMs) {
    const std::chrono::milliseconds limit(timeoutMs);
    if (fault.kind == FaultKind::Delay) {
        // A time-out of 0 means no limit. A 500 ms delay with a 200 ms time-out sleeps 200 ms and
        // fails; with time-out 0 it sleeps 500 ms and succeeds.
        const bool timesOut = timeoutMs > 0 && fault.delay > limit;
        std::this_thread::sleep_for(timesOut ? limit : fault.delay);
        return !timesOut;
    }
    if (fault.kind != FaultKind::Block)
        return true;
    std::unique_lock lock(mutex_);
    // A waiter is released when releases_ moves past the value it saw on entry. So releaseBlocked
    // frees every command blocked at that moment, and later Block commands wait again.
    const uint64_t generation = releases_;
    ++blocked_;
    // Lets waitForBlocked see the new count.
    blockedChanged_.notify_all();
    auto released = [&] { return releases_ != generation; };
    bool ok = true;
    if (timeoutMs > 0)
        ok = blockedChanged_.wait_for(lock, limit, released);
    else
        blockedChanged_.wait(lock, released);
    --blocked_;
    return ok;
}

ScsiResult EmulatedScanner::run(const std::optional<InjectedFault>& fault, const uint8_t* cdb,
                                size_t cdbLength, ScsiDirection direction, uint8_t* data,
                                size_t length) {
    ScsiResult result;
    // Starts at the full length, so a refused command reports that nothing moved.
    result.residue = static_cast<int32_t>(length);
    if (fault && refusedByFault(*fault, result))
        return result;
    size_t limit = length;
    if (fault && fault->kind == FaultKind::ShortTransfer)
        limit = std::min(length, fault->transferBytes);
    CommandRequest request;
    request.cdb = cdb;
    request.cdbLength = cdbLength;
    if (direction == ScsiDirection::Out) {
        request.dataOut = data;
        request.outLength = limit;
    } else if (direction == ScsiDirection::In) {
        request.dataIn = data;
        request.inCapacity = limit;
    }
    CommandOutcome outcome;
    {
        std::lock_guard lock(mutex_);
        // The model is shared with the setters, so it only runs under the lock.
        outcome = runScannerCommand(model_, request);
    }
    result.scsiStatus = outcome.status;
    if (outcome.status == kStatusCheckCondition)
        putSense(result, outcome.sense);
    if (direction == ScsiDirection::Out) {
        // The residue here ignores the status. With the 4096/100 example above it is 3996.
        result.residue = static_cast<int32_t>(length - limit);
    } else if (direction == ScsiDirection::In && outcome.status == kStatusGood) {
        // Only a GOOD read sets the residue from the bytes moved. For length 36 with 20
        // transferred, the residue is 16 and bytes 20..35 get the marker. Failed reads keep the
        // full length as residue.
        result.residue = static_cast<int32_t>(length - outcome.transferred);
        std::fill(data + outcome.transferred, data + length, kUnusedByteMarker);
    }
    return result;
}

void EmulatedScanner::record(const CommandEvent& event, const uint8_t* data,
                             const ScsiResult& result) {
    RecordedCommand entry;
    entry.cdb = event.cdb;
    // Outgoing data is copied, since the caller's buffer may change after execute returns.
    if (event.direction == ScsiDirection::Out && data != nullptr)
        entry.dataOut.assign(data, data + event.length);
    entry.direction = event.direction;
    entry.length = event.length;
    entry.result = result;
    entry.thread = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(entry));
}

void EmulatedScanner::setIdentity(const EmulatorIdentity& identity) {
    std::lock_guard lock(mutex_);
    model_.identity = identity;
}

void EmulatedScanner::setHolder(HolderType holder, int frameCount) {
    std::lock_guard lock(mutex_);
    model_.state.holder = model_.state.holderAtHand = holder;
    // Without a holder, the frame count is forced to 0.
    model_.state.frameCount = model_.state.framesAtHand =
        holder == HolderType::None ? 0 : frameCount;
}

void EmulatedScanner::setClock(std::function<int64_t()> secondsNow) {
    std::lock_guard lock(mutex_);
    model_.clock = secondsNow ? std::move(secondsNow) : steadySeconds;
}

void EmulatedScanner::overridePageF0(const std::array<uint8_t, 130>& wireBytes) {
    std::lock_guard lock(mutex_);
    model_.pageF0Override = wireBytes;
}

void EmulatedScanner::overrideDataStatus(const DataStatusReply& reply) {
    std::lock_guard lock(mutex_);
    model_.dataStatusOverride = reply;
}

void EmulatedScanner::clearOverrides() {
    std::lock_guard lock(mutex_);
    model_.pageF0Override.reset();
    model_.dataStatusOverride.reset();
}

void EmulatedScanner::injectFault(uint8_t opcode, const InjectedFault& fault) {
    std::lock_guard lock(mutex_);
    faults_.add(opcode, fault);
}

void EmulatedScanner::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void EmulatedScanner::releaseBlocked() {
    std::lock_guard lock(mutex_);
    // Releases every command blocked on a Block fault at this moment.
    ++releases_;
    blockedChanged_.notify_all();
}

bool EmulatedScanner::waitForBlocked(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Counts only commands still blocked, since each one decrements blocked_ when released.
    // Returns false if fewer than count are blocked when the limit runs out.
    return blockedChanged_.wait_for(lock, limit, [&] { return blocked_ >= count; });
}

std::vector<RecordedCommand> EmulatedScanner::commands() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can read it while commands keep being recorded.
    return records_;
}

void EmulatedScanner::clearCommands() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void EmulatedScanner::setObserver(CommandObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

ScannerState EmulatedScanner::state() const {
    std::lock_guard lock(mutex_);
    return model_.state;
}

}  // namespace scsi
