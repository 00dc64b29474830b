/*
 * Pins down how terse nmcli listings become `WifiNetwork` lists and which command lines
 * `WifiManager` runs. The parsing tests hand text straight to `parse_networks` and start no
 * process. The manager tests use the `Manager` fixture: a test queues replies, calls an operation,
 * then compares its result and often the recorded calls. Replies must be queued in the order of
 * the runs: a scan takes the listing first and the saved names second, and a status takes the
 * radio state before both.
 */
#include "omek_net/wifi.hpp"

#include "omek_base/tests/standin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using omek_net::NetError;
using omek_net::parse_networks;
using omek_net::WifiManager;
using omek_net::WifiNetwork;
using omek_net::WifiStatus;
using omek_test::StandinPath;
using omek_test::StandinReply;
using omek_test::Standins;

namespace {

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

// These lists repeat the literals in wifi.cpp, order included. Changing an argument there, even
// just its position, makes the comparisons here fail.
const Args kScanNoRescan{
    "-t", "-f", "ACTIVE,SSID,SIGNAL,SECURITY", "device", "wifi", "list", "--rescan", "no"};
const Args kSavedConnections{"-t", "-f", "NAME", "connection", "show"};
const Args kRadio{"-t", "radio", "wifi"};

// Builds an expected network with the flags in the order secured, active, saved. The cast wraps,
// so `signal` must lie between 0 and 255; 256 would silently become 0.
WifiNetwork net(std::string ssid, int signal, bool secured = false, bool active = false,
                bool saved = false) {
    return {std::move(ssid), static_cast<std::uint8_t>(signal), secured, active, saved};
}

}  // namespace

namespace omek_net {
// Failure texts that name the networks.
void PrintTo(const WifiNetwork& n, std::ostream* out) {
    *out << "{" << n.ssid << ", " << int(n.signal) << (n.secured ? ", secured" : "")
         << (n.active ? ", active" : "") << (n.saved ? ", saved" : "") << "}";
}
}  // namespace omek_net

namespace {

TEST(ParseNetworks, SkipsUnnamedAndSingleFieldLinesAndReadsTheFields) {
    // `parse_networks` gets no saved names here, so no expected network is marked saved. The
    // comparison covers all five members and the order, which is why the expected lists stand in
    // display order and not in the order of the lines.
    const struct {
        const char* name;
        std::string output;
        std::vector<WifiNetwork> networks;
    } cases[] = {
        {"empty output", "", {}},
        {"empty SSID skipped", "no::80:WPA2\n", {}},
        {"single field skipped", "yes\n", {}},
        {"ACTIVE and SSID only", "no:Nur\n", {net("Nur", 0)}},
        {"escaped colon in the SSID", "no:Net\\:A:50:WPA2\n", {net("Net:A", 50, true)}},
        {"security -- is open", "no:A:50:--\n", {net("A", 50)}},
        {"empty security is open", "no:A:50:\n", {net("A", 50)}},
        {"any other security text", "no:A:50:WEP\n", {net("A", 50, true)}},
        {"active exactly yes",
         "yes:A:50:\nYes:B:40:\nyes :C:30:\n",
         {net("A", 50, false, true), net("B", 40), net("C", 30)}},
        {"CRLF ends lines", "no:A:50:WPA2\r\nno:B:40:\r\n", {net("A", 50, true), net("B", 40)}},
        {"lone CR stays in the last field", "no:A:50:--\r\n", {net("A", 50)}},
        {"lone CR inside a field", "no:A\rB:50:--\n", {net("A\rB", 50)}},
        {"last line without line feed", "no:A:50:--", {net("A", 50)}},
        {"SSID untrimmed", "no: A :50:--\n", {net(" A ", 50)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_networks(c.output, {}), c.networks) << c.name;
    }
}

// Covers the limits of the SIGNAL field. With "255" the value grows 2, 25, 255 and is kept, while
// "256" ends at 256 and gives 0. Leading zeros add nothing to the value, so the long "000...255"
// is still 255. One plus sign is accepted, but not two, nor one without digits.
TEST(ParseNetworks, ReadsTheSignalAsADecimalNumberUpTo255) {
    const struct {
        std::string field;
        int signal;
    } cases[] = {
        {"70", 70},      {"+70", 70},
        {"070", 70},     {"0", 0},
        {"255", 255},    {"0000000000000000000255", 255},
        {"256", 0},      {"-5", 0},
        {" 70", 0},      {"70 ", 0},
        {"+", 0},        {"++70", 0},
        {"", 0},         {"abc", 0},
        {"7a", 0},       {"99999999999999999999999", 0},
        {"\xD9\xA7", 0},  // an Arabic-Indic digit is no decimal digit here
    };
    for (const auto& c : cases) {
        const auto networks = parse_networks("no:A:" + c.field + ":--\n", {});
        // A bad signal must not drop the network, only set its strength to 0. The assertion also
        // guards the access to `networks[0]` below.
        ASSERT_EQ(networks.size(), 1u) << c.field;
        EXPECT_EQ(networks[0].signal, c.signal) << "SIGNAL \"" << c.field << "\"";
    }
}

// No saved name is trimmed or folded in case: "werkstatt" does not mark "Werkstatt", and "Kiln "
// with its final blank does not mark "Kiln". Only "Haus" matches byte for byte.
TEST(ParseNetworks, MarksSavedNetworksByExactName) {
    const Names saved{"Haus", "werkstatt", "Kiln "};
    EXPECT_EQ(parse_networks("no:Haus:50:\nno:Werkstatt:40:\nno:Kiln:30:\n", saved),
              (std::vector<WifiNetwork>{net("Haus", 50, false, false, true), net("Werkstatt", 40),
                                        net("Kiln", 30)}));
}

// In the first case the signal becomes the larger of 40 and 70 and the active flag is taken over
// from the second line, yet the network stays secured, because that flag comes from the first line
// alone.
TEST(ParseNetworks, MergesARepeatedSsidIntoTheFirst) {
    const Names saved{"Lab"};
    // The first is inactive, 40 and secured; the second active, 70 and open.
    EXPECT_EQ(parse_networks("no:Lab:40:WPA2\nyes:Lab:70:--\n", saved),
              std::vector<WifiNetwork>{net("Lab", 70, true, true, true)});
    // A weaker, inactive repeat changes nothing.
    EXPECT_EQ(parse_networks("yes:Lab:70:--\nno:Lab:40:WPA2\n", {}),
              std::vector<WifiNetwork>{net("Lab", 70, false, true)});
    // Names differing in case are two networks.
    EXPECT_EQ(parse_networks("no:Lab:40:\nno:lab:30:\n", {}).size(), 2u);
}

// The active pair comes first by signal, 60 before 10, although the inactive "Strong" has 90. The
// five networks at 50 follow by bytes: "B" before its extensions "Ba" and "Bb", then "a" (0x61),
// then the name that starts with 0xC3.
TEST(ParseNetworks, SortsActiveFirstThenStrongerThenByNameBytes) {
    const auto networks = parse_networks(
        "no:Strong:90:\n"
        "yes:Weak active:10:\n"
        "no:Bb:50:\n"
        "no:B:50:\n"
        "no:\xC3\x84rger:50:\n"  // "Ä": a lead byte above every ASCII byte
        "no:a:50:\n"
        "no:Ba:50:\n"
        "yes:Strong active:60:\n",
        {});
    Names order;
    for (const auto& n : networks) order.push_back(n.ssid);
    EXPECT_EQ(order, (Names{"Strong active", "Weak active", "Strong", "B", "Ba", "Bb", "a",
                            "\xC3\x84rger"}));
}

// The third line merges into the first "A", whose signal stays at the larger of 50 and 40. That
// leaves two networks with equal signals, and "A" comes first.
TEST(ParseNetworks, KeepsTheListingOrderOfEqualNetworks) {
    // Only the SSID would tell these apart, and they are one network; what stays equal
    // for the sort keeps its place.
    const auto networks = parse_networks("no:A:50:WPA2\nno:B:50:\nno:A:40:\n", {});
    ASSERT_EQ(networks.size(), 2u);
    EXPECT_EQ(networks[0], net("A", 50, true));
}

// The manager against the stand-in; nothing but the stand-in can be started.
class Manager : public ::testing::Test {
protected:
    Manager() { standins.install("nmcli"); }

    // Queues one answer for one run. Tests call it once per expected run, in the order of the
    // runs.
    void reply(StandinReply r) { standins.reply("nmcli", std::move(r)); }
    // Returns just the arguments of the recorded runs in call order, so that a test can compare
    // the whole sequence at once and notice a surplus or missing run.
    std::vector<Args> command_lines() const {
        std::vector<Args> lines;
        for (const auto& call : standins.calls("nmcli")) lines.push_back(call.args);
        return lines;
    }

    Standins standins{StandinPath::Only};
    WifiManager manager;
};

TEST_F(Manager, RunsTheToolWithTheseCommandLines) {
    const struct {
        const char* name;
        // The operations return different `expected` types. Each lambda reduces its result to
        // whether it succeeded, so that one table can hold them all.
        std::function<bool(const WifiManager&)> operation;
        std::vector<Args> command_lines;
    } cases[] = {
        {"scan with rescan",
         [](const WifiManager& m) { return m.scan(true).has_value(); },
         {{"-t", "-f", "ACTIVE,SSID,SIGNAL,SECURITY", "device", "wifi", "list", "--rescan", "yes"},
          kSavedConnections}},
        {"scan without rescan",
         [](const WifiManager& m) { return m.scan(false).has_value(); },
         {kScanNoRescan, kSavedConnections}},
        {"saved connections",
         [](const WifiManager& m) { return m.saved_connections().has_value(); },
         {kSavedConnections}},
        {"status",
         [](const WifiManager& m) { return m.status().has_value(); },
         {kRadio, kScanNoRescan, kSavedConnections}},
        {"connect without password",
         [](const WifiManager& m) { return m.connect("Werkstatt", std::nullopt).has_value(); },
         {{"connection", "up", "id", "Werkstatt"}}},
        {"connect with a blank password",
         [](const WifiManager& m) { return m.connect("Werkstatt", " \t ").has_value(); },
         {{"connection", "up", "id", "Werkstatt"}}},
        {"connect with an empty password",
         [](const WifiManager& m) { return m.connect("Werkstatt", "").has_value(); },
         {{"connection", "up", "id", "Werkstatt"}}},
        {"connect with a password",
         [](const WifiManager& m) { return m.connect("Werkstatt", "pw").has_value(); },
         {{"--ask", "device", "wifi", "connect", "Werkstatt"}}},
        {"disconnect",
         [](const WifiManager& m) { return m.disconnect("Werkstatt").has_value(); },
         {{"connection", "down", "id", "Werkstatt"}}},
        {"forget",
         [](const WifiManager& m) { return m.forget("Werkstatt").has_value(); },
         {{"connection", "delete", "id", "Werkstatt"}}},
        {"radio on",
         [](const WifiManager& m) { return m.set_radio(true).has_value(); },
         {{"radio", "wifi", "on"}}},
        {"radio off",
         [](const WifiManager& m) { return m.set_radio(false).has_value(); },
         {{"radio", "wifi", "off"}}},
        {"a name beginning with a blank and a dash passes unchanged",
         [](const WifiManager& m) { return m.disconnect(" -x ").has_value(); },
         {{"connection", "down", "id", " -x "}}},
    };
    for (const auto& c : cases) {
        const Standins fresh(StandinPath::Only);
        fresh.install("nmcli");
        // The default reply answers however many runs an operation makes, one for a disconnect or
        // three for a status. Its exit code counts as success, which `EXPECT_TRUE` below relies
        // on.
        fresh.default_reply("nmcli", {});
        EXPECT_TRUE(c.operation(manager)) << c.name;
        std::vector<Args> lines;
        for (const auto& call : fresh.calls()) {
            lines.push_back(call.args);
            // Only the join with a password feeds the tool's standard input.
            EXPECT_EQ(call.input_was_null_device, call.args.front() != "--ask") << c.name;
        }
        EXPECT_EQ(lines, c.command_lines) << c.name;
    }
}

TEST_F(Manager, RefusesBlankNamesAndNamesBeginningWithADashOrHoldingNulBeforeAnyRun) {
    using namespace std::string_literals;
    // The `s` suffix keeps the bytes after a NUL. Without it "Home\0evil" would convert to just
    // "Home", a valid name, and the row would test nothing. The name of a blank and a NUL is
    // invalid rather than empty, since NUL does not count as blank.
    const struct {
        std::string name;
        bool empty;  // else invalid
    } cases[] = {
        {"", true},    {"   ", true},    {"\t\u00A0", true},
        {"-x", false}, {"--ask", false}, {"-", false},
        // Cut at the NUL byte, the name would address another connection.
        {"Home\0evil"s, false}, {"\0"s, false}, {" \0"s, false},
    };
    // A name that slipped through would get a successful answer here, so the test would fail on
    // `has_value()` and not pass by way of some other error.
    standins.default_reply("nmcli", {});
    for (const auto& c : cases) {
        // `connect` is called with and without a password because its two paths build different
        // command lines, and the name check has to come before both.
        const std::vector<std::expected<void, NetError>> results{
            manager.connect(c.name, std::nullopt), manager.connect(c.name, "pw"),
            manager.disconnect(c.name), manager.forget(c.name)};
        for (const auto& result : results) {
            ASSERT_FALSE(result.has_value()) << "\"" << c.name << "\"";
            EXPECT_EQ(result.error().message(),
                      c.empty ? "Kein Netzwerk ausgewählt" : "Ungültiger Netzwerkname")
                << "\"" << c.name << "\"";
        }
    }
    // Checked once after all rows: nine names times four operations must not have led to a single
    // run.
    EXPECT_TRUE(standins.calls().empty());
}

TEST_F(Manager, ThePasswordGoesTrimmedOnStandardInputOnly) {
    const std::string password = "Kiln sicher 42";
    reply({});
    ASSERT_TRUE(manager.connect("Werkstatt", "  " + password + " \t\n").has_value());
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Compared inside `EXPECT_TRUE`, because `EXPECT_EQ` would print both strings, and with them
    // the password, when the test fails.
    EXPECT_TRUE(calls[0].input == password + "\n") << "standard input is not the trimmed password";
    // Searches for one inner word of the password, so that an argument holding only part of it, or
    // extra text around it, is found too.
    const bool in_args =
        std::any_of(calls[0].args.begin(), calls[0].args.end(),
                    [&](const std::string& a) { return a.find("sicher") != std::string::npos; });
    EXPECT_FALSE(in_args) << "the password is among the arguments";
}

TEST_F(Manager, ThePasswordIsInNoErrorTextAlsoWhenTheToolEchoesIt) {
    const std::string password = "Kiln sicher 42";
    reply({.standard_error = "Password: " + password + "\nError: Connection activation failed.\n",
           .exit_code = 4});
    const auto result = manager.connect("Werkstatt", password);
    ASSERT_FALSE(result.has_value());
    const std::string text = result.error().message();
    EXPECT_TRUE(text.find("sicher") == std::string::npos) << "the password is in the error text";
    EXPECT_TRUE(result.error().debug_string().find("sicher") == std::string::npos)
        << "the password is in the error's debug text";
    EXPECT_TRUE(text == "nmcli fehlgeschlagen (Code 4):\nError: Connection activation failed.")
        << "the error text differs (not shown, it may hold the password)";
}

// Without a password `connect` only tries to activate the saved connection. When the tool does not
// know the name, its error is passed on, and no second run attempts a join instead.
TEST_F(Manager, ConnectingWithoutASavedConnectionReportsTheToolsFailure) {
    reply({.standard_error = "Error: unknown connection 'Neu'.\n", .exit_code = 10});
    const auto result = manager.connect("Neu", std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "nmcli fehlgeschlagen (Code 10):\nError: unknown connection 'Neu'.");
    EXPECT_EQ(command_lines(), (std::vector<Args>{{"connection", "up", "id", "Neu"}}));
}

TEST_F(Manager, ScanMarksSavedNetworks) {
    // "Haus" is listed first but comes last in the result: "Werkstatt" leads because it is active,
    // then "Nachbar" with 90 goes before "Haus" with 40.
    reply({.standard_output = "no:Haus:40:WPA2\nyes:Werkstatt:70:WPA2\nno:Nachbar:90:--\n"});
    // The second reply answers the query for saved names. Its blank line gives no name, and the
    // escaped colon makes "Haus:alt" a name of its own, so "Haus" is marked by the last line only.
    reply({.standard_output = "Werkstatt\n\nHaus\\:alt\nHaus\n"});
    const auto networks = manager.scan(true);
    // The text after `<<` is evaluated only when the assertion fails. That matters, because
    // `error()` may not be called on a result that holds a value.
    ASSERT_TRUE(networks.has_value()) << networks.error();
    EXPECT_EQ(*networks,
              (std::vector<WifiNetwork>{net("Werkstatt", 70, true, true, true), net("Nachbar", 90),
                                        net("Haus", 40, true, false, true)}));
}

TEST_F(Manager, AFailingSavedConnectionsRunLeavesTheScanWithoutSavedFlags) {
    reply({.standard_output = "no:Haus:40:WPA2\n"});
    reply({.standard_error = "Error: NetworkManager is not running.\n", .exit_code = 8});
    const auto networks = manager.scan(false);
    ASSERT_TRUE(networks.has_value()) << networks.error();
    EXPECT_EQ(*networks, std::vector<WifiNetwork>{net("Haus", 40, true)});
    // Both runs must appear: the failure comes from the second run itself, not from the query
    // being left out.
    EXPECT_EQ(command_lines(), (std::vector<Args>{kScanNoRescan, kSavedConnections}));
}

TEST_F(Manager, AFailingListingEndsTheScanBeforeTheSavedConnections) {
    reply({.standard_error = "Error: no Wi-Fi device.\n", .exit_code = 10});
    const auto networks = manager.scan(true);
    ASSERT_FALSE(networks.has_value());
    EXPECT_EQ(networks.error().message(),
              "nmcli fehlgeschlagen (Code 10):\nError: no Wi-Fi device.");
    // A single call shows that the saved connections were not asked for after the listing failed.
    EXPECT_EQ(standins.calls().size(), 1u);
}

TEST_F(Manager, SavedConnectionsAreTheFirstFieldsUntrimmedWithoutEmptyOnes) {
    // Five lines: " Haus " keeps its blanks but loses the "\r\n", the empty line and ":x" have an
    // empty first field and drop out, "Lab:2" loses its second field "y", and "Werkstatt" counts
    // without a final line feed.
    reply({.standard_output = " Haus \r\n\n:x\nLab\\:2:y\nWerkstatt"});
    EXPECT_EQ(manager.saved_connections().value(), (Names{" Haus ", "Lab:2", "Werkstatt"}));
}

TEST_F(Manager, StatusReadsTheRadioAndTheStrongestActiveNetwork) {
    // A radio text other than "enabled" in exactly this case means off, not an error. In the row
    // with several active networks "X" has the highest signal, 99, but is not active, so "Stark"
    // with 80 is reported.
    const struct {
        const char* name;
        std::string radio;
        std::string listing;
        WifiStatus status;
    } cases[] = {
        {"enabled with line feed", "enabled\n", "no:A:50:\n", {true, std::nullopt}},
        {"enabled with blanks", "  enabled \r\n", "", {true, std::nullopt}},
        {"disabled", "disabled\n", "", {false, std::nullopt}},
        {"other case", "Enabled\n", "", {false, std::nullopt}},
        {"empty", "", "", {false, std::nullopt}},
        {"several active: the strongest",
         "enabled\n",
         "yes:Schwach:20:\nno:X:99:\nyes:Stark:80:\n",
         {true, "Stark"}},
        {"equal active: the first by name",
         "enabled\n",
         "yes:Zeta:50:\nyes:Alpha:50:\n",
         {true, "Alpha"}},
    };
    for (const auto& c : cases) {
        Standins fresh(StandinPath::Only);
        fresh.install("nmcli");
        // Three replies for the three runs of one status: radio, listing, saved names. The last is
        // empty, as the saved flags do not show in a `WifiStatus`.
        fresh.reply("nmcli", {.standard_output = c.radio});
        fresh.reply("nmcli", {.standard_output = c.listing});
        fresh.reply("nmcli", {});
        const auto status = manager.status();
        ASSERT_TRUE(status.has_value()) << c.name << ": " << status.error();
        EXPECT_EQ(status->radio_enabled, c.status.radio_enabled) << c.name;
        EXPECT_EQ(status->active_ssid, c.status.active_ssid) << c.name;
        EXPECT_EQ(fresh.calls().size(), 3u) << c.name;
    }
}

TEST_F(Manager, StatusEndsAtTheFirstFailingRun) {
    reply({.standard_error = "radio kaputt\n", .exit_code = 1});
    const auto radio_failed = manager.status();
    ASSERT_FALSE(radio_failed.has_value());
    EXPECT_EQ(radio_failed.error().message(), "nmcli fehlgeschlagen (Code 1):\nradio kaputt");
    EXPECT_EQ(standins.calls().size(), 1u);

    // The second status gets past the radio this time and fails at the listing. That run ends by a
    // signal and has no exit code, so the message says "Signal" in its place, and nothing follows
    // the line feed because there was no error output.
    reply({.standard_output = "enabled\n"});
    reply({.signal = SIGKILL});
    const auto listing_failed = manager.status();
    ASSERT_FALSE(listing_failed.has_value());
    EXPECT_EQ(listing_failed.error().message(), "nmcli fehlgeschlagen (Code Signal):\n");
    // The calls add up over the test: one from the first status and two from the second, which
    // never reached the saved connections.
    EXPECT_EQ(standins.calls().size(), 3u);
}

TEST_F(Manager, WithoutTheToolEveryRunIsASpawnError) {
    const Standins empty(StandinPath::Only);
    const auto status = manager.status();
    ASSERT_FALSE(status.has_value());
    EXPECT_TRUE(std::holds_alternative<NetError::Spawn>(status.error().variant()))
        << status.error();
    const auto radio = manager.set_radio(true);
    ASSERT_FALSE(radio.has_value());
    EXPECT_TRUE(std::holds_alternative<NetError::Spawn>(radio.error().variant())) << radio.error();
}

}  // namespace
