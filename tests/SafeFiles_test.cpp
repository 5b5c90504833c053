// Every writer of the suite replaces its file the same safe way, and every reader refuses what
// is not a regular file. One table of writers, one of readers, each run over the hostile cases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/ByteImage.h"
#include "scanner/job/FrameProcessing.h"
#include "scanner/job/FrameTiff.h"
#include "platform/ui/IniProfile.h"
#include "platform/kit/KitImage.h"
#include "demo/rawscan/NbxDescriptor.h"
#include "demo/rawscan/NbxSettings.h"
#include "inpaint/model/files/OpenJpegInterface.h"
#include "inpaint/model/images/RGBImage.h"
#include "demo/rawscan/RawScanError.h"
#include "scanner/RawScanFiles.h"
#include "demo/rawscan/RawScanLoad.h"
#include "demo/rawscan/RawSamples.h"
#include "demo/rawscan/RawTiff.h"
#include "platform/files/RegularFile.h"
#include "platform/files/ReplacingFile.h"
#include "scanner/settings/ScanSettings.h"
#include "platform/files/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The common result of every writer: whether it succeeded and, if not, the text it gave.
struct Outcome {
    bool ok = true;
    std::string message;
};

// Turns an errno-style code into an Outcome: zero is success, and any other code takes strerror's
// text as the message.
Outcome fromCode(int code) {
    return {code == 0, code == 0 ? "" : std::strerror(code)};
}

// Wraps a writer that reports failure by throwing: a normal return gives success, and a
// std::exception gives failure with its what() text.
template <typename Write>
Outcome fromThrow(Write write) {
    try {
        write();
        return {};
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
}

// A fixed timestamp handed to the writers that stamp a time, so every run gets the same input.
const std::tm kWhen = [] {
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 2;
    when.tm_mday = 7;
    return when;
}();

// Builds a 16 by 8, 24-bit picture in the given kit format and saves it. The red value x * 16
// reaches at most 240 and the green value y * 32 at most 224, so both fit in a byte. A failed save
// reports the kit's last error text.
Outcome saveKit(const fs::path& target, uint32_t format) {
    KitImage image;
    uint8_t* bits = image.Create(16, 8, 24, format);
    if (bits == nullptr) {
        return {false, "cannot create the picture"};
    }
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            image.SetPixelColor(x, y, KitRGBQuad{uint8_t(x * 16), uint8_t(y * 32), 7, 0});
        }
    }
    const bool ok = image.Save(target.c_str(), format);
    return {ok, ok ? "" : image.GetLastError()};
}

// The library's writers report nothing; what they leave on disk is judged instead.
template <typename Image>
Outcome writeLibrary(const fs::path& target, void (AnImageWriter::*write)(const char*, AnImage*)) {
    Image image(12, 9, static_cast<unsigned char>(40));
    AnImageWriter writer;
    (writer.*write)(target.c_str(), &image);
    return {};
}

Outcome writeLibraryJpeg(const fs::path& target) {
    std::vector<unsigned char> samples(24 * 16 * 3, 90);
    // A 24 by 16, three-channel buffer of a single grey level, saved at quality 75; save returning
    // 1 counts as success.
    return {OpenJpegInterface::save(target.c_str(), samples.data(), 24, 16, 0, 3, 75) == 1, ""};
}

Outcome writeFrameTiff(const fs::path& target) {
    ScanFrame frame;
    frame.width = 4;
    frame.height = 3;
    frame.dpi = 1000;
    // Four by three pixels with three samples each gives 36 samples.
    frame.samples.assign(4 * 3 * 3, 1234);
    std::string error;
    const int code = frameWriteTiff(target, frame, 1, {}, kWhen, error);
    return {code == 0, error};
}

// A raw scan whose 48-bit TIFF or ".tmp" copy lands at `target` (which ends in `suffix`).
RawScanState rawScanFor(const fs::path& target, const std::string& suffix, bool folderStem) {
    RawScanState s;
    s.width = s.loadedWidth = 5;
    s.height = s.loadedHeight = 4;
    s.dpi = 2000;
    // Five by four pixels with three channels gives 60 samples; at two bytes each, bufferBytes
    // comes to 120.
    s.samples = allocateRawSamples(5 * 4 * 3, "no memory");
    std::fill(s.samples.get(), s.samples.get() + 60, uint16_t(321));
    s.bufferBytes = 5 * 4 * 3 * 2;
    std::string stem = target.string();
    // Removes the suffix from the target path. For example, ".../out/Roll1.tif" with ".tif" leaves
    // ".../out/Roll1", and with folderStem the stem becomes ".../out/Roll1/vs".
    stem.resize(stem.size() - suffix.size());
    s.stemPath = folderStem ? (fs::path(stem) / "vs").string() : stem;
    return s;
}

// Writes four 6000-byte blocks, 24000 bytes in all, and stops at the first failing append. The
// close is always attempted, but its code is reported only when every append succeeded.
Outcome writeSamples(const fs::path& target) {
    RawScanSampleWriter raw;
    int code = raw.open(target);
    const std::vector<uint8_t> block(6000, 0x5a);
    for (int i = 0; i < 4 && code == 0; ++i) {
        code = raw.append(block.data(), block.size());
    }
    const int closed = raw.close();
    return fromCode(code != 0 ? code : closed);
}

// The calibration scan that the Cal.raw copy reads lives outside the folder under test.
Outcome copyCalibration(const fs::path& target, const fs::path& sources) {
    // Places a 5000-byte ir.raw in the calibration folder for 4000 under the sources tree. The
    // copy is then made into the folder that holds the target.
    const fs::path calibration = rawScanCalibrationFolder(sources, 4000);
    fs::create_directories(calibration);
    std::ofstream(calibration / "ir.raw", std::ios::binary) << std::string(5000, 'c');
    return fromCode(copyRawScanCalibration(sources, 4000, target.parent_path()));
}

// One row per writer. Its flags tell each test which outcome to expect: whether the writer reports
// at all, whether its refusal names the read-only file, whether it leaves an existing target
// alone, and whether it replaces a link or FIFO at its own name.
struct Writer {
    const char* name;
    const char* fileName;
    std::function<Outcome(const fs::path& target, const fs::path& sources)> write;
    bool reports = true;         // false: the writer returns nothing, only the disk is judged
    bool explains = false;       // its refusal is a text that says the file is read-only
    bool keepsExisting = false;  // an existing target is left as it is by design (Cal.raw)
    bool ownsName = false;  // a scratch copy: a link or FIFO at its name is replaced, not followed
};

// Lets googletest print a parameter by its name alone, instead of dumping its bytes.
void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

std::vector<Writer> writers() {
    using S = const fs::path&;
    // The trailing booleans fill reports, explains, keepsExisting and ownsName in that order. The
    // library rows pass false and so are judged only by the disk. ".tmp copy" ends with true to
    // set ownsName, and "Cal.raw copy" passes true, false, true, which sets keepsExisting.
    std::vector<Writer> table = {
        {"kit BMP", "k.bmp", [](S t, S) { return saveKit(t, KIT_FORMAT_BMP); }, true, true},
        {"kit GIF", "k.gif", [](S t, S) { return saveKit(t, KIT_FORMAT_GIF); }, true, true},
        {"kit JPEG", "k.jpg", [](S t, S) { return saveKit(t, KIT_FORMAT_JPG); }, true, true},
        {"kit PNG", "k.png", [](S t, S) { return saveKit(t, KIT_FORMAT_PNG); }, true, true},
        {"kit TIFF", "k.tif", [](S t, S) { return saveKit(t, KIT_FORMAT_TIF); }, true, true},
        {"library BMP 8", "l8.bmp",
         [](S t, S) { return writeLibrary<ByteImage>(t, &AnImageWriter::writeBitmap8); }, false},
        {"library BMP 24", "l24.bmp",
         [](S t, S) { return writeLibrary<RGBImage>(t, &AnImageWriter::writeBitmap24); }, false},
        {"library RLE8", "lr.bmp",
         [](S t, S) { return writeLibrary<ByteImage>(t, &AnImageWriter::writeBitmapGreyRLE8); },
         false},
        {"library JPEG", "l.jpg", [](S t, S) { return writeLibraryJpeg(t); }},
        {"settings file", "mine.nbxss",
         [](S t, S) {
             std::string error;
             const int code = saveScanSettings(t, scanSettingsDefaults(), error);
             return Outcome{code == 0, error};
         },
         true, true},
        {"profile", "demo.ini",
         [](S t, S) {
             IniProfile profile(t);
             profile.setText("[Options]\nJpegQuality=80\n");
             std::string error;
             return Outcome{profile.save(&error), error};
         },
         true, true},
        {"raw-scan defaults", kNbxDefaultsFile,
         [](S t, S) {
             const std::string error = writeNbxDefaults(t, builtInNbxDefaults());
             return Outcome{error.empty(), error};
         },
         true, true},
        {"scratch and dust settings", kNbxScratchDustFile,
         [](S t, S) {
             const std::string error = writeNbxScratchDust(t, builtInNbxScratchDust());
             return Outcome{error.empty(), error};
         },
         true, true},
        {"frame TIFF", "vs.tif", [](S t, S) { return writeFrameTiff(t); }, true, true},
        {"48-bit TIFF", "Roll1.tif",
         [](S t, S) {
             RawScanState s = rawScanFor(t, ".tif", true);
             return fromThrow([&] { saveRawScanTiff(s, systemRawScanClock()); });
         },
         true, true},
        {".tmp copy", "vs.tmp",
         [](S t, S) {
             RawScanState s = rawScanFor(t, ".tmp", false);
             return fromThrow([&] { writeRawScanReloadCopy(s); });
         },
         true, true, false, true},
        {"frame descriptor", "Roll1.nbx",
         [](S t, S) { return fromCode(writeRawScanDescriptor(t, {"(c)", "me", "Roll1", "", kMediumPositive}, kWhen)); }},
        {"pass description", "vs.txt",
         [](S t, S) { return fromCode(writeRawScanPassDescription(t, 4, 6000, 4000)); }},
        {"raw samples", "vs.raw", [](S t, S) { return writeSamples(t); }},
        {"Cal.raw copy", "Cal.raw", [](S t, S s) { return copyCalibration(t, s); }, true, false,
         true},
    };
    return table;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the mode after writing, so the planted file's mode does not depend on the umask.
void plant(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
}

// Sorted names, so each test can compare them against a sorted expected list; any leftover
// temporary file shows up as an extra entry.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// stat follows links, so for a link this is the mode of the file it names. The mask keeps the
// permission bits together with the setuid, setgid and sticky bits.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

const std::string kOld = "old contents";

class SafeFiles : public ::testing::TestWithParam<Writer> {
  protected:
    void SetUp() override {
        // The process id in the name keeps concurrent runs from sharing a tree, and anything a
        // previous run left behind is removed first.
        root_ = fs::temp_directory_path() / ("safe_files_" + std::to_string(getpid()));
        fs::remove_all(root_);
        folder_ = root_ / "out";
        sources_ = root_ / "sources";
        fs::create_directories(folder_);
        fs::create_directories(sources_);
    }
    void TearDown() override {
        // Restores the default temporary names after a test that installed its own chooser.
        setReplacingFileNames({});
        if (mounted_) {
            // The small tmpfs is detached first so that remove_all clears the real folder rather
            // than the mount.
            umount2(folder_.c_str(), MNT_DETACH);
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path target() const { return folder_ / GetParam().fileName; }
    Outcome write() const { return GetParam().write(target(), sources_); }

    fs::path root_, folder_, sources_;
    bool mounted_ = false;
};

// An existing target with mode 0600 must keep that mode. Its contents are replaced unless the
// writer keeps existing files, and the single folder entry shows that no temporary file is left
// over.
TEST_P(SafeFiles, AnExistingTargetKeepsItsMode) {
    plant(target(), kOld, fs::perms(0600));
    const Outcome outcome = write();
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(modeOf(target()), 0600u);
    EXPECT_EQ(slurp(target()) == kOld, GetParam().keepsExisting);
    EXPECT_EQ(entries(folder_), std::vector<std::string>{GetParam().fileName});
}

TEST_P(SafeFiles, ALinkTargetIsWrittenThrough) {
    plant(folder_ / "real", kOld, fs::perms(0640));
    fs::create_symlink("real", target());
    const Outcome outcome = write();
    EXPECT_TRUE(outcome.ok) << outcome.message;
    // A scratch copy replaces the link itself and leaves the file it named alone.
    EXPECT_NE(fs::is_symlink(target()), GetParam().ownsName);
    // The file the link names keeps its old text only for writers that keep existing targets or
    // own their name; every other writer writes through the link into it. In every case its 0640
    // mode stays.
    EXPECT_EQ(slurp(folder_ / "real") == kOld, GetParam().keepsExisting || GetParam().ownsName);
    EXPECT_EQ(slurp(target()) == kOld, GetParam().keepsExisting);
    EXPECT_EQ(modeOf(folder_ / "real"), 0640u);
    std::vector<std::string> expected = {GetParam().fileName, "real"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(folder_), expected);
}

// A chain of two links in which "hop" names the missing "made". Writers that follow links must
// create "made" at the end of the chain, while Cal.raw and scratch copies must not.
TEST_P(SafeFiles, ADanglingLinkCreatesTheFileItNames) {
    fs::create_symlink("hop", target());
    fs::create_symlink(folder_ / "made", folder_ / "hop");
    const Outcome outcome = write();
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_NE(fs::is_symlink(target()), GetParam().ownsName);
    EXPECT_TRUE(fs::is_symlink(folder_ / "hop"));
    EXPECT_NE(fs::exists(folder_ / "made"), GetParam().keepsExisting || GetParam().ownsName);
}

TEST_P(SafeFiles, ATargetThatIsNotARegularFileIsRefused) {
    ASSERT_EQ(mkfifo(target().c_str(), 0644), 0);
    // If a writer blocks opening the FIFO, SIGALRM ends the process after 20 seconds instead of
    // leaving the run hanging.
    alarm(20);  // a writer that opens the FIFO would wait for a reader for ever
    const Outcome outcome = write();
    alarm(0);
    if (GetParam().reports) {
        // A writer that keeps existing files, or that owns its name, succeeds; every other
        // reporting writer must fail.
        EXPECT_EQ(outcome.ok, GetParam().keepsExisting || GetParam().ownsName) << outcome.message;
    }
    // A scratch copy replaces the FIFO without opening it; everything else leaves it.
    EXPECT_NE(fs::is_fifo(target()), GetParam().ownsName);
    EXPECT_EQ(entries(folder_), std::vector<std::string>{GetParam().fileName});
}

TEST_P(SafeFiles, AReadOnlyTargetIsRefusedAndKept) {
    // Mode 0444 must stop the write even where permission checks would not, so the writers are
    // expected to look at the mode bits themselves.
    plant(target(), kOld, fs::perms(0444));  // the superuser too: the mode bits are checked
    const Outcome outcome = write();
    if (GetParam().keepsExisting) {
        EXPECT_TRUE(outcome.ok) << outcome.message;
    } else if (GetParam().reports) {
        EXPECT_FALSE(outcome.ok);
        if (GetParam().explains) {
            // For a writer that explains, the message must say "read-only" and name the file.
            EXPECT_NE(outcome.message.find("read-only"), std::string::npos) << outcome.message;
            EXPECT_NE(outcome.message.find(GetParam().fileName), std::string::npos)
                << outcome.message;
        }
    }
    EXPECT_EQ(slurp(target()), kOld);
    EXPECT_EQ(modeOf(target()), 0444u);
    EXPECT_EQ(entries(folder_), std::vector<std::string>{GetParam().fileName});
}

TEST_P(SafeFiles, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
    plant(root_ / "victim", "victim");
    // The fixed name earlier versions wrote to, and the first names the writer will try.
    const std::string fixed = std::string(GetParam().fileName) + ".part";
    // A link to a real file at the ".part" name must be left untouched.
    fs::create_symlink(root_ / "victim", folder_ / fixed);
    fs::create_symlink(root_ / "victim", folder_ / "tmp-0");
    fs::create_symlink(root_ / "ghost", folder_ / "tmp-1");
    const fs::path folder = folder_;
    // Makes the writer's temporary names predictable: attempt n uses tmp-n. Attempt 0 then meets a
    // link to the victim and attempt 1 a dangling link to "ghost". The writer must pass over both
    // without following them, so the victim stays intact and no ghost is created.
    setReplacingFileNames([folder](const std::string&, int attempt) {
        return (folder / ("tmp-" + std::to_string(attempt))).string();
    });
    const Outcome outcome = write();
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(slurp(root_ / "victim"), "victim");
    EXPECT_FALSE(fs::exists(root_ / "ghost"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "tmp-0"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "tmp-1"));
    std::vector<std::string> expected = {GetParam().fileName, fixed, "tmp-0", "tmp-1"};
    std::sort(expected.begin(), expected.end());
    // Only the target and the three planted links may remain, so the temporary file of the attempt
    // that succeeded must have been renamed onto the target.
    EXPECT_EQ(entries(folder_), expected);
    EXPECT_NE(slurp(target()), "");
}

TEST(SafeFileNames, ATargetNameNearTheLimitStillGetsATemporary) {
    const fs::path folder = fs::temp_directory_path() / ("safe_names_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // A name of 254 characters, so adding any suffix to it would exceed the usual 255-byte name
    // limit. The single entry afterwards shows that the temporary file was renamed away.
    const fs::path target = folder / (std::string(250, 'n') + ".txt");
    std::string message;
    EXPECT_EQ(replaceFileContents(target.string(), "x", 1, &message), 0) << message;
    EXPECT_EQ(slurp(target), "x");
    EXPECT_EQ(entries(folder).size(), 1u);
    fs::remove_all(folder);
}

// Fills the file system under `folder` to the last byte.
void fill(const fs::path& folder) {
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    // Unbuffered, so each write reaches the file system at once and a short write is seen as soon
    // as space runs out.
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'f');
    // Whole 4096-byte blocks first, then single bytes, until the last free byte is used.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    while (std::fputc('f', filler) != EOF) {
    }
    std::fclose(filler);
}

TEST_P(SafeFiles, AFullFileSystemFailsTheWriteAndKeepsTheTarget) {
    // Mounting needs privilege; where the mount fails the test is skipped.
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        GTEST_SKIP() << "no small tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
    std::vector<std::string> expected = {"filler"};
    // Writers that keep existing files get no planted target; for them the folder must end up
    // holding only the filler.
    if (!GetParam().keepsExisting) {
        plant(target(), kOld, fs::perms(0644));
        expected.push_back(GetParam().fileName);
    }
    fill(folder_);
    const Outcome outcome = write();
    if (GetParam().reports) {
        // On a full file system the write must fail and must leave the old target bytes in place.
        EXPECT_FALSE(outcome.ok);
    }
    if (!GetParam().keepsExisting) {
        EXPECT_EQ(slurp(target()), kOld);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(folder_), expected);
}

// googletest accepts only letters, digits and underscores in a test name, so every other character
// becomes '_'; for example, ".tmp copy" becomes "_tmp_copy".
INSTANTIATE_TEST_SUITE_P(Writers, SafeFiles, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Each reader given a FIFO, a folder and a device under its file's name: refused at once.
struct Reader {
    const char* name;
    std::function<bool(const fs::path& path)> read;  // true when it took the file
};

// True when the read returns normally and false on RawScanError; any other exception passes
// through to the caller.
bool throwsRawScanError(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const RawScanError&) {
        return false;
    }
}

std::vector<Reader> readers() {
    using P = const fs::path&;
    return {
        {"kit load", [](P p) { return KitImage().Load(p.c_str(), KIT_FORMAT_UNKNOWN); }},
        {"kit load JPEG", [](P p) { return KitImage().Load(p.c_str(), KIT_FORMAT_JPG); }},
        {"library JPEG",
         [](P p) {
             int w = 0, h = 0, c = 0;
             J_COLOR_SPACE space{};
             unsigned char* samples = OpenJpegInterface::read(p.c_str(), &w, &h, &c, &space);
             // Deleting a null result is harmless, so the pointer can be tested after the delete.
             delete[] samples;
             return samples != nullptr;
         }},
        {"library BMP",
         [](P p) {
             AnImage* image = AnImageReader().readImage(p.c_str());
             delete image;
             return image != nullptr;
         }},
        {"settings file",
         [](P p) {
             ScanSettings settings = scanSettingsDefaults();
             return openScanSettings(p, settings);
         }},
        {"profile", [](P p) { return IniProfile(p).load(); }},
        {"raw-scan defaults",
         [](P p) {
             NbxDefaults values;
             return readNbxDefaults(p, values);
         }},
        {"scratch and dust settings",
         [](P p) {
             NbxScratchDust values;
             return readNbxScratchDust(p, values);
         }},
        {"frame descriptor", [](P p) { return throwsRawScanError([&] { readNbxDescriptor(p); }); }},
        {"pass description",
         [](P p) { return throwsRawScanError([&] { readPassDescription(p, false); }); }},
        {"raw samples",
         [](P p) {
             std::vector<uint16_t> samples(12);
             return throwsRawScanError([&] { readRawSamples(p, samples.data(), 2, 12); });
         }},
        {"frame raw",
         [](P p) {
             ScanFrame frame;
             std::string error;
             return frameReadRaw(p, p, false, frame, error) == 0;
         }},
    };
}

TEST(SafeReaders, OpenOnlyRegularFiles) {
    const fs::path root = fs::temp_directory_path() / ("safe_readers_" + std::to_string(getpid()));
    fs::remove_all(root);
    // A folder whose name looks like a JPEG, used as one of the inputs no reader may accept.
    fs::create_directories(root / "folder.jpg");
    ASSERT_EQ(mkfifo((root / "x.jpg").c_str(), 0600), 0);
    // A reader that waits on the FIFO ends the test here instead of hanging it.
    alarm(20);
    for (const Reader& reader : readers()) {
        // A FIFO, a folder and /dev/zero, a character device that never runs out of zero bytes;
        // every reader must refuse all three.
        for (const fs::path& path : {root / "x.jpg", root / "folder.jpg", fs::path("/dev/zero")}) {
            EXPECT_FALSE(reader.read(path)) << reader.name << " took " << path;
        }
    }
    alarm(0);
    fs::remove_all(root);
}

// Settings files are small; a reader takes at most the start of one. A sparse 8 GB file and
// 50 MB of line feeds under a settings file's name are read in a child process whose address
// space may grow by no more than 256 MB (the sanitizer build, which reserves terabytes of
// shadow, runs without the limit but still under the alarm).
struct SettingsReader {
    const char* name;
    std::function<bool(const fs::path& path)> read;  // true when the reader took the file
    bool takesHugeFile;  // a profile over the limit is refused; the others read its start
};

std::vector<SettingsReader> settingsReaders() {
    using P = const fs::path&;
    return {
        {"profile", [](P p) { return IniProfile(p).load(); }, false},
        {"raw-scan defaults",
         [](P p) {
             NbxDefaults values = builtInNbxDefaults();
             // The huge input holds only zero bytes or line feeds, so reading its start must leave
             // the built-in defaults unchanged; anything else counts as failure.
             return readNbxDefaults(p, values) && values == builtInNbxDefaults();
         },
         true},
        {"scratch and dust settings",
         [](P p) {
             NbxScratchDust values;
             return readNbxScratchDust(p, values) && values == NbxScratchDust{};
         },
         true},
        {"scan settings",
         [](P p) {
             ScanSettings settings = scanSettingsDefaults();
             return openScanSettings(p, settings);
         },
         true},
    };
}

#if !defined(__SANITIZE_ADDRESS__)
// The first field of /proc/self/statm is the total size of the program in pages; multiplied by the
// page size it gives bytes.
uint64_t addressSpaceBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}
#endif

// 0 when the reader ended within the bounds and took the file as expected.
int readInChild(const SettingsReader& reader, const fs::path& path) {
    const pid_t child = fork();
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // The cap is the current size plus 256 MB, so a reader that tries to load all 8 GB fails
        // its allocation instead.
        const rlim_t cap = addressSpaceBytes() + (rlim_t(256) << 20);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
#endif
        alarm(60);
        bool took = false;
        try {
            took = reader.read(path);
        } catch (...) {
            _exit(3);
        }
        _exit(took == reader.takesHugeFile ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SafeReaders, SettingsReadersTakeABoundedStart) {
    const fs::path root = fs::temp_directory_path() / ("safe_settings_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path sparse = root / "sparse.txt";
    std::ofstream(sparse, std::ios::binary).put('\0');
    // One written byte, then an extension to 8 GiB; the extended part is a hole and takes almost
    // no disk space.
    fs::resize_file(sparse, uint64_t(8) << 30);
    const fs::path feeds = root / "feeds.txt";
    {
        std::ofstream out(feeds, std::ios::binary);
        // Fifty blocks of 1 MiB of line feeds, 50 MiB in all.
        const std::string block(1 << 20, '\n');
        for (int i = 0; i < 50; ++i) {
            out << block;
        }
    }
    for (const SettingsReader& reader : settingsReaders()) {
        for (const fs::path& path : {sparse, feeds}) {
            EXPECT_EQ(readInChild(reader, path), 0) << reader.name << " on " << path;
        }
    }
    fs::remove_all(root);
}

TEST(SafeReaders, AProfileAtTheLimitIsReadWhole) {
    const fs::path root = fs::temp_directory_path() / ("safe_profile_" + std::to_string(getpid()));
    fs::create_directories(root);
    const fs::path path = root / "demo.ini";
    const std::string head = "[Options]\nJpegQuality=81\n";
    // The head plus padding comes to exactly kSettingsFileLimit bytes, which must load in full;
    // one byte more must be refused, and the refusal leaves no lines behind.
    plant(path, head + std::string(kSettingsFileLimit - head.size(), '\n'));
    IniProfile profile(path);
    EXPECT_TRUE(profile.load());
    EXPECT_EQ(profile.getInt("Options", "JpegQuality", 0), 81);
    plant(path, head + std::string(kSettingsFileLimit + 1 - head.size(), '\n'));
    EXPECT_FALSE(profile.load());
    EXPECT_TRUE(profile.lines().empty());
    fs::remove_all(root);
}

}  // namespace
