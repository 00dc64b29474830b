/*
 * Checks how the network kind and bar count are read from a directory of interfaces and a wireless
 * table, using files in a temporary directory. A test builds the tree with the fixture's helpers,
 * reads it through `status()` or `read_interfaces`, and compares the result. Two tests also make
 * directory reads fail through the globals in `readdir_faults`, which the `readdir` below
 * consults; they must switch the fault off again, since those globals outlive a test.
 */
#include "omek_ui/status.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Directory reads fail where the test says: `readdir` of this program wraps the C
// library's. With a name set, reading that entry fails (the entry is consumed and the call
// reports EIO); with `fail_every_read`, every read fails without moving on.
namespace readdir_faults {
std::string failing_name;
bool fail_every_read = false;
// Counts both kinds of fault; the wrapper does not reset it, so a test sets it to 0 first.
int failed_reads = 0;
}  // namespace readdir_faults

extern "C" dirent* readdir(DIR* dir) {
    using Readdir = dirent* (*)(DIR*);
    // RTLD_NEXT searches after this object, which finds the C library's function instead of
    // calling this one again without end. The static keeps the result, so the lookup runs once.
    static const auto next = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
    if (readdir_faults::fail_every_read) {
        ++readdir_faults::failed_reads;
        // A null return also marks the end of the directory; errno is what tells a failure from
        // it.
        errno = EIO;
        return nullptr;
    }
    // Reading comes before the name check, so a failing entry is already behind the stream and the
    // next call returns the one after it.
    dirent* entry = next(dir);
    if (entry != nullptr && !readdir_faults::failing_name.empty() &&
        readdir_faults::failing_name == entry->d_name) {
        ++readdir_faults::failed_reads;
        errno = EIO;
        return nullptr;
    }
    return entry;
}

namespace {

namespace fs = std::filesystem;
using omek_ui::status::Interface;
using omek_ui::status::NetworkKind;
using omek_ui::status::NetworkStatus;
using omek_ui::status::network_label;
using omek_ui::status::parse_wireless_quality;
using omek_ui::status::read_interfaces;
using omek_ui::status::read_network_status;

// The two header lines the kernel writes above its table.
constexpr const char* kWirelessHeader =
    "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
    " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n";

// `quality` goes in verbatim as the second field after the colon, so the caller decides on sign,
// dots and fraction.
std::string wireless_line(const std::string& quality) {
    return " wlan0: 0000   " + quality + "  -63.  -256        0      0      0      0      0        0\n";
}

// A fake "/sys/class/net" and "/proc/net/wireless" in a fresh temporary directory.
class NetworkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in the buffer itself, so `root_` is taken from `pattern` after
        // the call.
        std::string pattern = (fs::temp_directory_path() / "omek-status-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        class_net_ = root_ / "class_net";
        wireless_ = root_ / "wireless";
        fs::create_directory(class_net_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // A null `operstate` leaves that file out, which stands for a state that cannot be read.
    void add_interface(const std::string& name, const char* operstate, bool wireless) {
        const fs::path dir = class_net_ / name;
        fs::create_directory(dir);
        if (operstate != nullptr) write(dir / "operstate", operstate);
        if (wireless) fs::create_directory(dir / "wireless");
    }
    void write_wireless(const std::string& table) { write(wireless_, table); }

    static void write(const fs::path& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next read.
        std::ofstream(path, std::ios::binary) << text;
    }

    NetworkStatus status() const { return read_network_status(class_net_, wireless_); }

    fs::path root_;
    fs::path class_net_;
    fs::path wireless_;
};

TEST(NetworkLabel, NamesEveryKind) {
    EXPECT_EQ(network_label(NetworkKind::Undetermined), "—");
    EXPECT_EQ(network_label(NetworkKind::NoNetwork), "kein Netz");
    EXPECT_EQ(network_label(NetworkKind::Wireless), "WLAN");
    EXPECT_EQ(network_label(NetworkKind::Wired), "LAN");
}

TEST_F(NetworkFixture, OnlyLoopbackUpIsNoNetwork) {
    add_interface("lo", "unknown\n", false);
    add_interface("eth0", "down\n", false);
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::NoNetwork, 0}));
    EXPECT_EQ(read_interfaces(class_net_), (std::vector<Interface>{{false, false}}));
}

TEST_F(NetworkFixture, LoopbackIsNeverCounted) {
    add_interface("lo", "up\n", false);
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::NoNetwork, 0}));
    EXPECT_TRUE(read_interfaces(class_net_).empty());
}

// The blanks around `up` must be trimmed for eth0 to count. wlan0 is down, so its quality of 70
// must not turn the result into Wireless.
TEST_F(NetworkFixture, EthernetUpIsWiredWithThreeBars) {
    add_interface("lo", "unknown\n", false);
    add_interface("eth0", "  up \n", false);
    add_interface("wlan0", "down\n", true);
    write_wireless(std::string(kWirelessHeader) + wireless_line("70."));
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::Wired, 3}));
}

// eth0 is up as well, so wireless wins over wired. The cases sit on both sides of each step: 23 of
// 70 gives one bar and 24 two, 46 gives two and 47 three.
TEST_F(NetworkFixture, WirelessBarsFollowTheLinkQuality) {
    add_interface("eth0", "up\n", false);
    add_interface("wlan0", "up\n", true);
    struct Case {
        const char* quality;
        std::uint8_t bars;
    };
    const Case cases[] = {
        {"47.", 3},  // 47 / 70 = 0.671
        {"24.", 2},  // 0.343
        {"23.", 1},  // 0.329
        {"0.", 1},
        {"-5.", 1},  // clamped to 0
        {"140.", 3}, // clamped to 1
        {"46", 2},   // 0.657, no dot at all
        {"47...", 3},
    };
    for (const Case& c : cases) {
        write_wireless(std::string(kWirelessHeader) + wireless_line(c.quality));
        EXPECT_EQ(status(), (NetworkStatus{NetworkKind::Wireless, c.bars})) << c.quality;
    }
}

TEST_F(NetworkFixture, WirelessWithoutQualityHasTwoBars) {
    add_interface("wlan0", "up\n", true);
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::Wireless, 2}));  // no file
    write_wireless(kWirelessHeader);                                 // header only
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::Wireless, 2}));
}

TEST_F(NetworkFixture, UnreadableOperstateCountsAsDown) {
    add_interface("eth0", nullptr, false);
    add_interface("wlan0", nullptr, true);
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::NoNetwork, 0}));
    EXPECT_EQ(read_interfaces(class_net_).size(), 2u);
}

// The byte 0xff cannot occur in UTF-8. The interface is up, so the result would be Wired if it
// were counted.
TEST_F(NetworkFixture, NameThatIsNotUtf8IsSkipped) {
    add_interface(std::string("eth\xff"), "up\n", false);
    EXPECT_TRUE(read_interfaces(class_net_).empty());
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::NoNetwork, 0}));
}

TEST_F(NetworkFixture, AnEntryThatCannotBeReadIsSkippedAndTheListingGoesOn) {
    for (const char* name : {"eth0", "eth1", "eth2", "eth3"}) add_interface(name, "down\n", false);
    add_interface("wlan0", "up\n", true);
    readdir_faults::failed_reads = 0;
    readdir_faults::failing_name = "eth1";
    const auto interfaces = read_interfaces(class_net_);
    const auto status = read_network_status(class_net_, wireless_);
    // TearDown walks the same directory, so the fault has to be off by then. The two failures
    // expected below are one per listing.
    readdir_faults::failing_name.clear();
    EXPECT_EQ(readdir_faults::failed_reads, 2);
    EXPECT_EQ(interfaces.size(), 4u);
    EXPECT_EQ(status, (NetworkStatus{NetworkKind::Wireless, 2}));
}

TEST_F(NetworkFixture, ADirectoryThatKeepsFailingEndsTheListing) {
    add_interface("eth0", "up\n", false);
    readdir_faults::failed_reads = 0;
    readdir_faults::fail_every_read = true;
    const auto interfaces = read_interfaces(class_net_);
    readdir_faults::fail_every_read = false;
    EXPECT_TRUE(interfaces.empty());
    // More than one failure shows that the reader tries again after an error, the upper bound that
    // it gives up in the end.
    EXPECT_GT(readdir_faults::failed_reads, 1);
    EXPECT_LT(readdir_faults::failed_reads, 100);
}

TEST_F(NetworkFixture, MissingClassNetIsUndetermined) {
    fs::remove_all(class_net_);
    write_wireless(std::string(kWirelessHeader) + wireless_line("47."));
    // Undetermined, not NoNetwork, although the interface list is empty in both cases; the valid
    // wireless table does not help.
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::Undetermined, 0}));
    EXPECT_TRUE(read_interfaces(class_net_).empty());
}

TEST_F(NetworkFixture, ClassNetAsAFileIsUndetermined) {
    fs::remove_all(class_net_);
    write(class_net_, "not a directory");
    EXPECT_EQ(status(), (NetworkStatus{NetworkKind::Undetermined, 0}));
}

TEST(WirelessQuality, TakesTheFirstParseableLineAfterTheHeaders) {
    struct Case {
        const char* name;
        std::string table;
        std::optional<float> quality;
    };
    // The value is the second field between the first colon and the next one. In ` wlan0: 0000 :
    // 40.` that stretch holds just `0000`, so the line is passed over and wlan1 supplies 41. The
    // first two lines are dropped by count, not by content, so ` a: 0 1.` and ` b: 0 2.` are
    // ignored and 3 is the result.
    const Case cases[] = {
        {"empty", "", std::nullopt},
        {"header only", kWirelessHeader, std::nullopt},
        {"one line", std::string(kWirelessHeader) + wireless_line("47."), 47.0f},
        {"headers are skipped even when they parse", " a: 0 1.\n b: 0 2.\n c: 0 3.\n", 3.0f},
        {"unparseable line passed over",
         std::string(kWirelessHeader) + " wlan0: 0000 x. -1.\n wlan1: 0000 12. -1.\n", 12.0f},
        {"line without colon passed over",
         std::string(kWirelessHeader) + " wlan0 0000 30.\n wlan1: 0000 31.\n", 31.0f},
        {"field ends at the next colon",
         std::string(kWirelessHeader) + " wlan0: 0000 : 40.\n wlan1: 0000 41. : 9\n", 41.0f},
        {"one field only", std::string(kWirelessHeader) + " wlan0: 0000\n", std::nullopt},
        {"carriage returns", "h1\r\nh2\r\n wlan0: 0000 55.\r\n", 55.0f},
        {"plus sign", std::string(kWirelessHeader) + " wlan0: 0000 +20.\n", 20.0f},
        {"double sign", std::string(kWirelessHeader) + " wlan0: 0000 +-20.\n", std::nullopt},
        {"fraction", std::string(kWirelessHeader) + " wlan0: 0000 33.5\n", 33.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_wireless_quality(c.table), c.quality) << c.name;
    }
}

}  // namespace
