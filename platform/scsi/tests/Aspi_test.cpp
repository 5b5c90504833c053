/*
 * Exercises the ASPI layer against a throwaway sysfs tree and scripted SCSI targets. SetUp builds
 * four sg devices, an sg entry with no device link and one `proc_name`, then installs a config
 * whose `openDevice` records each path and returns one shared scripted target. The tests cover
 * listing order, adapter numbering over host/channel pairs, command routing to kernel devices,
 * registered targets overriding them, how results map to SRB fields, request validation, event
 * signalling, load faults and support status. TearDown clears registrations and config so that no
 * test sees another's state.
 */
#include "platform/scsi/Aspi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/scsi/ScsiTargetRegistry.h"
#include "platform/scsi/SysfsDevices.h"
#include "platform/scsi/tests/support/ScriptedScsiTarget.h"

using namespace scsi;
namespace fs = std::filesystem;

namespace {

struct FakeSgDevice {
    const char* sg;
    // Vendor and model carry trailing spaces as the kernel's attribute files do; the listing is
    // expected to trim them ("CANON").
    const char* address;  // H:C:T:L
    int type;
    const char* vendor;
    const char* model;
};

// Builds a sysfs tree like the kernel's: class/scsi_generic/sgN/device links to H:C:T:L.
class AspiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid and test name keep concurrent runs and separate tests in separate trees, and
        // `remove_all` first clears anything left by an aborted run.
        root_ = fs::temp_directory_path() /
                ("aspi_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        const FakeSgDevice devices[] = {
            {"sg0", "2:0:5:0", 6, "CANON   ", "IX-40015G       "},
            {"sg1", "2:1:0:0", 5, "HL-DT-ST", "DVDRAM          "},
            {"sg2", "5:0:3:1", 0, "ATA     ", "DISK            "},
            {"sg3", "2:0:9:0", 3, "ACME    ", "BRIDGE          "},
        };
        for (const auto& d : devices)
            addDevice(d);
        // Without a device link there is no address, so the listing must skip sg9 and still report
        // four devices.
        fs::create_directories(root_ / "class/scsi_generic/sg9");  // no device link: skipped
        // Only host 2 gets a `proc_name`; adapter 2 (host 5) is expected to fall back to "host5".
        writeFile(root_ / "class/scsi_host/host2/proc_name", "usb-storage\n");
        AspiConfig config;
        config.sysRoot = root_;
        config.devRoot = "/devfake";
        // Recording every open lets a test check that a device is opened once and then kept.
        config.openDevice = [this](const std::string& path) {
            opened_.push_back(path);
            return kernelTarget_;
        };
        aspiConfigure(config);
    }
    void TearDown() override {
        clearAspiTargets();
        aspiResetConfig();
        fs::remove_all(root_);
    }
    static void writeFile(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void addDevice(const FakeSgDevice& d) {
        fs::path dir = root_ / "devices/pci0000:00/usb1" / d.address;
        writeFile(dir / "type", std::to_string(d.type) + "\n");
        writeFile(dir / "vendor", std::string(d.vendor) + "\n");
        writeFile(dir / "model", std::string(d.model) + "\n");
        writeFile(dir / "rev", "1.07\n");
        fs::create_directories(root_ / "class/scsi_generic" / d.sg);
        // The address is read from the link target's last component, as with the kernel's
        // class-to-device link.
        fs::create_directory_symlink(dir, root_ / "class/scsi_generic" / d.sg / "device");
    }
    static uint8_t deviceType(int ha, int target, int lun, uint8_t* status) {
        SRB_GDEVBlock srb;
        srb.SRB_HaId = static_cast<uint8_t>(ha);
        srb.SRB_Target = static_cast<uint8_t>(target);
        srb.SRB_Lun = static_cast<uint8_t>(lun);
        *status = static_cast<uint8_t>(SendASPI32Command(&srb));
        // The return value of SendASPI32Command must equal the status stored in the SRB.
        EXPECT_EQ(*status, srb.SRB_Status);
        return srb.SRB_DeviceType;
    }
    static SRB_HAInquiry inquiry(int ha) {
        SRB_HAInquiry srb;
        srb.SRB_HaId = static_cast<uint8_t>(ha);
        SendASPI32Command(&srb);
        return srb;
    }

    fs::path root_;
    std::vector<std::string> opened_;
    std::shared_ptr<ScriptedScsiTarget> kernelTarget_ = std::make_shared<ScriptedScsiTarget>();
};

TEST_F(AspiTest, SysfsListingSortedByKernelAddress) {
    auto list = listSysfsScsiDevices(root_, "/devfake");
    ASSERT_EQ(list.size(), 4u);
    // Sorted by host, channel, target and lun: 2:0:5:0, 2:0:9:0, 2:1:0:0, 5:0:3:1.
    const char* order[] = {"sg0", "sg3", "sg1", "sg2"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(list[i].name, order[i]);
    EXPECT_EQ(list[0].devicePath, "/devfake/sg0");
    EXPECT_EQ(list[0].host, 2);
    EXPECT_EQ(list[0].target, 5);
    EXPECT_EQ(list[0].type, 6);
    EXPECT_EQ(list[0].vendor, "CANON");
    EXPECT_EQ(list[0].model, "IX-40015G");
    EXPECT_EQ(list[0].revision, "1.07");
    EXPECT_EQ(list[3].lun, 1);
}

TEST_F(AspiTest, AdaptersAreRanksOfHostChannelPairs) {
    // Host/channel pairs (2,0), (2,1) and (5,0) become adapters 0, 1 and 2, so the low byte, the
    // adapter count, is 3.
    EXPECT_EQ(GetASPI32SupportInfo(), 0x0103u);
    SRB_HAInquiry a0 = inquiry(0);
    EXPECT_EQ(a0.SRB_Status, kSsComp);
    EXPECT_EQ(a0.HA_Count, 3);
    EXPECT_EQ(std::string(a0.HA_ManagerId, 16), "Linux SG_IO ASPI");
    EXPECT_STREQ(std::string(a0.HA_Identifier, 16).c_str(), "usb-storage");
    // An adapter reports 16 targets once any target id exceeds 7, and 8 otherwise.
    EXPECT_EQ(a0.HA_Unique[kHaUniqueMaxTargets], 16);  // target 9 lives on (2,0)
    EXPECT_EQ(a0.HA_Unique[kHaUniqueResidualSupport], 1);
    EXPECT_EQ(inquiry(1).HA_Unique[kHaUniqueMaxTargets], 8);
    EXPECT_STREQ(std::string(inquiry(2).HA_Identifier, 16).c_str(), "host5");
    EXPECT_EQ(inquiry(3).SRB_Status, kSsInvalidHa);

    struct {
        int ha, target, lun;
        uint8_t status, type;
    } cases[] = {
        {0, 5, 0, kSsComp, 6},      {0, 9, 0, kSsComp, 3},     {1, 0, 0, kSsComp, 5},
        {2, 3, 1, kSsComp, 0},      {0, 0, 0, kSsNoDevice, 0}, {2, 3, 0, kSsNoDevice, 0},
        {3, 0, 0, kSsInvalidHa, 0},
    };
    for (const auto& c : cases) {
        uint8_t status = 0;
        uint8_t type = deviceType(c.ha, c.target, c.lun, &status);
        EXPECT_EQ(status, c.status) << c.ha << "." << c.target << "." << c.lun;
        if (status == kSsComp) {
            EXPECT_EQ(type, c.type) << c.ha << "." << c.target << "." << c.lun;
        }
    }
}

// Adapter 2 is host 5, so 2.3.1 reaches sg2; only the first `SRB_CDBLen` bytes of the CDB are
// passed on.
TEST_F(AspiTest, CommandsReachKernelDeviceAtItsAdapterAddress) {
    kernelTarget_->reply = {1, 2, 3, 4};
    uint8_t data[4] = {};
    SRB_ExecSCSICmd srb;
    srb.SRB_HaId = 2;
    srb.SRB_Target = 3;
    srb.SRB_Lun = 1;
    srb.SRB_Flags = kSrbDirIn;
    srb.SRB_BufLen = 4;
    srb.SRB_BufPointer = data;
    srb.SRB_CDBLen = 6;
    srb.CDBByte[0] = 0x12;
    srb.CDBByte[4] = 4;
    EXPECT_EQ(SendASPI32Command(&srb), kSsComp);
    EXPECT_EQ(opened_, std::vector<std::string>{"/devfake/sg2"});
    ASSERT_EQ(kernelTarget_->calls().size(), 1u);
    EXPECT_EQ(kernelTarget_->calls()[0].cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 4, 0}));
    EXPECT_EQ(data[3], 4);
    SendASPI32Command(&srb);
    EXPECT_EQ(opened_.size(), 1u);  // opened once, then kept
}

// A target registered without a type has it asked by INQUIRY, and its first reply byte becomes the
// type. Registering at a new adapter 3 raises the count to 4, and registering at 0.5.0 with type 0
// hides the kernel device without any command reaching it.
TEST_F(AspiTest, RegisteredTargetsAddAdaptersAndTakePrecedence) {
    auto scanner = std::make_shared<ScriptedScsiTarget>();
    scanner->reply = {0x06, 0, 2, 2, 31};
    registerAspiTarget({3, 4, 0}, scanner);
    auto disk = std::make_shared<ScriptedScsiTarget>();
    registerAspiTarget({0, 5, 0}, disk, 0);  // over the kernel's scanner at 0.5.0
    EXPECT_EQ(GetASPI32SupportInfo(), 0x0104u);
    EXPECT_STREQ(std::string(inquiry(3).HA_Identifier, 16).c_str(), "emulated");
    uint8_t status = 0;
    EXPECT_EQ(deviceType(3, 4, 0, &status), 6);  // asked by INQUIRY
    EXPECT_EQ(scanner->calls().at(0).cdb[0], 0x12);
    EXPECT_EQ(deviceType(0, 5, 0, &status), 0);  // as registered
    EXPECT_TRUE(disk->calls().empty());
    EXPECT_EQ(deviceType(3, 0, 0, &status), 0);
    EXPECT_EQ(status, kSsNoDevice);
    // A registration made after the last scan is seen without a new support-info call.
    registerAspiTarget({5, 0, 0}, scanner, 6);
    EXPECT_EQ(inquiry(5).SRB_Status, kSsComp);
    // Likewise a target id above 7 on an adapter that had only 8 targets.
    EXPECT_EQ(inquiry(1).HA_Unique[kHaUniqueMaxTargets], 8);
    registerAspiTarget({1, 12, 0}, scanner, 6);
    EXPECT_EQ(inquiry(1).HA_Unique[kHaUniqueMaxTargets], 16);
    EXPECT_EQ(deviceType(1, 12, 0, &status), 6);
}

// How an execute request reports each kind of answer.
struct ExecCase {
    const char* name;
    ScsiResult result;
    uint8_t flags;
    uint8_t status, haStat, targStat;
    uint32_t bufLenAfter;
};

// A check condition carries 14 bytes of fixed-format sense whose byte 2 and byte 12 the execute
// test reads back.
ScsiResult answer(uint8_t status, int residue = 0, uint16_t host = 0, bool io = false,
                  int err = 0) {
    ScsiResult r;
    r.scsiStatus = status;
    r.residue = residue;
    r.hostStatus = host;
    r.ioError = io;
    r.sysErrno = err;
    if (status == kStatusCheckCondition) {
        const uint8_t sense[14] = {0x70, 0, 0x02, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0x3A, 0x00};
        std::memcpy(r.sense.data(), sense, sizeof sense);
        r.senseLength = 14;
    }
    return r;
}

// With the residual flag set, SRB_BufLen becomes the residue itself (6), and without it the length
// stays 36. Non-zero SCSI status goes to TargStat with kSsErr. Host status 7 and EIO map to a
// phase error, host status 1 to a selection timeout, and ETIMEDOUT to a timeout.
TEST_F(AspiTest, ExecuteMapsEveryAnswer) {
    const uint8_t res = kSrbEnableResidualCount;
    const ExecCase cases[] = {
        {"good", answer(0), kSrbDirIn, kSsComp, 0, 0, 36},
        {"good residue counted", answer(0, 6), kSrbDirIn | res, kSsComp, 0, 0, 6},
        {"good residue not counted", answer(0, 6), kSrbDirIn, kSsComp, 0, 0, 36},
        {"check condition", answer(2), kSrbDirIn, kSsErr, 0, 2, 36},
        {"busy", answer(8), kSrbDirIn, kSsErr, 0, 8, 36},
        {"reservation conflict", answer(0x18), kSrbDirIn, kSsErr, 0, 0x18, 36},
        {"host error", answer(2, 0, 7), kSrbDirIn, kSsErr, kHaStatPhaseError, 0, 36},
        {"no connect", answer(0, 0, 1), kSrbDirIn, kSsErr, kHaStatSelectionTimeout, 0, 36},
        {"timeout", answer(0, 0, 0, true, ETIMEDOUT), kSrbDirIn, kSsErr, kHaStatTimeout, 0, 36},
        {"io error", answer(0, 0, 0, true, EIO), kSrbDirIn | res, kSsErr, kHaStatPhaseError, 0, 36},
    };
    auto target = std::make_shared<ScriptedScsiTarget>();
    registerAspiTarget({3, 4, 0}, target, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target->result = c.result;
        uint8_t data[36];
        SRB_ExecSCSICmd srb;
        srb.SRB_HaId = 3;
        srb.SRB_Target = 4;
        srb.SRB_Flags = c.flags;
        srb.SRB_BufLen = sizeof data;
        srb.SRB_BufPointer = data;
        srb.SRB_SenseLen = 14;
        srb.SRB_CDBLen = 6;
        // The 0xEE fill shows whether sense was copied past the requested 14 bytes.
        std::memset(srb.SenseArea, 0xEE, sizeof srb.SenseArea);
        EXPECT_EQ(SendASPI32Command(&srb), c.status);
        EXPECT_EQ(srb.SRB_Status, c.status);
        EXPECT_EQ(srb.SRB_HaStat, c.haStat);
        EXPECT_EQ(srb.SRB_TargStat, c.targStat);
        EXPECT_EQ(srb.SRB_BufLen, c.bufLenAfter);
        if (c.targStat == kStatusCheckCondition) {
            EXPECT_EQ(srb.SenseArea[2] & 0x0F, 0x02);
            EXPECT_EQ(srb.SenseArea[12], 0x3A);
            EXPECT_EQ(srb.SenseArea[14], 0xEE);  // nothing past the asked sense length
        }
    }
}

TEST_F(AspiTest, InvalidRequestsAndEmptyAddresses) {
    auto target = std::make_shared<ScriptedScsiTarget>();
    registerAspiTarget({3, 4, 0}, target, 6);
    uint8_t data[4];
    struct {
        const char* name;
        uint8_t target, cdbLen, flags;
        uint32_t length;
        uint8_t status, haStat;
    } cases[] = {
        {"empty cdb", 4, 0, 0, 0, kSsInvalidSrb, 0},
        {"cdb too long", 4, 17, 0, 0, kSsInvalidSrb, 0},
        {"data without direction", 4, 6, 0, 4, kSsInvalidSrb, 0},
        {"both directions", 4, 6, kSrbDirIn | kSrbDirOut, 4, kSsInvalidSrb, 0},
        {"nobody there", 5, 6, 0, 0, kSsErr, kHaStatSelectionTimeout},
    };
    for (const auto& c : cases) {
        SRB_ExecSCSICmd srb;
        srb.SRB_HaId = 3;
        srb.SRB_Target = c.target;
        srb.SRB_CDBLen = c.cdbLen;
        srb.SRB_Flags = c.flags;
        srb.SRB_BufLen = c.length;
        srb.SRB_BufPointer = data;
        EXPECT_EQ(SendASPI32Command(&srb), c.status) << c.name;
        EXPECT_EQ(srb.SRB_HaStat, c.haStat) << c.name;
    }
    EXPECT_TRUE(target->calls().empty());
    // An unknown command code in the first byte is rejected, and the status is also written to
    // byte 1.
    uint8_t unknown[64] = {0x07};
    EXPECT_EQ(SendASPI32Command(unknown), kSsInvalidCmd);
    EXPECT_EQ(unknown[1], kSsInvalidCmd);
}

TEST_F(AspiTest, CompletionSetsNotifyEvent) {
    registerAspiTarget({3, 4, 0}, std::make_shared<ScriptedScsiTarget>(), 6);
    auto event = aspiCreateEvent(false, false);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->wait(0), kWaitTimeout);
    SRB_ExecSCSICmd srb;
    srb.SRB_HaId = 3;
    srb.SRB_Target = 4;
    srb.SRB_CDBLen = 6;
    srb.SRB_Flags = kSrbEventNotify;
    srb.SRB_PostProc = event.get();
    EXPECT_EQ(SendASPI32Command(&srb), kSsComp);
    EXPECT_EQ(event->wait(kAspiInfinite), kWaitObject0);
    // The auto-reset event is consumed by the first wait, while a manual-reset event created
    // signalled stays signalled.
    EXPECT_EQ(event->wait(0), kWaitTimeout);  // auto-reset
    auto manual = aspiCreateEvent(true, true);
    EXPECT_EQ(manual->wait(0), kWaitObject0);
    EXPECT_EQ(manual->wait(0), kWaitObject0);
}

TEST_F(AspiTest, LoadingFailsAtTheInjectedStep) {
    struct {
        AspiLoadFault fault;
        bool loads, supportInfo, sendCommand;
    } cases[] = {
        {AspiLoadFault::None, true, true, true},
        {AspiLoadFault::LibraryMissing, false, false, false},
        {AspiLoadFault::SupportInfoMissing, true, false, true},
        {AspiLoadFault::SendCommandMissing, true, true, false},
    };
    for (const auto& c : cases) {
        AspiConfig config;
        config.sysRoot = root_;
        config.loadFault = c.fault;
        aspiConfigure(config);
        // Each fault removes exactly one step: the whole library, or one of the two entry points.
        AspiModule* module = aspiLoadLibrary("WNASPI32.DLL");
        EXPECT_EQ(module != nullptr, c.loads);
        EXPECT_EQ(aspiGetProcAddress(module, "GetASPI32SupportInfo") != nullptr, c.supportInfo);
        EXPECT_EQ(aspiGetProcAddress(module, "SendASPI32Command") != nullptr, c.sendCommand);
    }
    aspiResetConfig();
    // After reset, the library also loads under a lowercase name, and entry points resolve to this
    // layer's own functions.
    AspiModule* module = aspiLoadLibrary("wnaspi32.dll");
    ASSERT_TRUE(module);
    auto info = reinterpret_cast<GetASPI32SupportInfoFn>(
        aspiGetProcAddress(module, "GetASPI32SupportInfo"));
    EXPECT_EQ(info, &GetASPI32SupportInfo);
    EXPECT_TRUE(aspiGetProcAddress(module, "TranslateASPI32Address"));
    EXPECT_FALSE(aspiGetProcAddress(module, "LoadAnything"));
    errno = 0;
    // Any other module name fails and sets errno to ENOENT.
    EXPECT_FALSE(aspiLoadLibrary("/tmp/evil.dll"));  // no other module is ever loaded
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(AspiTest, SupportStatusAndEventFaults) {
    for (int status : {0x00, 0xE1, 0xE2, 0xE3, 0x55}) {
        AspiConfig config;
        config.sysRoot = root_;
        config.supportStatus = status;
        aspiConfigure(config);
        // The configured status appears in bits 8-15 of the support info, whatever value it has.
        EXPECT_EQ((GetASPI32SupportInfo() >> 8) & 0xFF, static_cast<uint32_t>(status));
    }
    AspiConfig config;
    config.sysRoot = root_;
    config.eventCreationFails = true;
    aspiConfigure(config);
    // With event creation set to fail, no event object is returned.
    EXPECT_EQ(aspiCreateEvent(true, false), nullptr);
}

}  // namespace
