/*
 * Checks how the engine lists audio devices, both through the C functions and through the C++
 * listing functions. A call to vn_devices_refresh takes a snapshot and returns its size; the
 * vn_device_ functions then answer by index into that snapshot, so the DeviceFunctions tests
 * refresh first. Their backend is shared by the whole process, so a device added in one test stays
 * until it is removed. The Listing fixture instead owns a simulated backend with no default
 * devices, so each of its tests adds just the devices a rule needs and passes the backend in
 * directly.
 */
#include "Devices.h"
#include "hal/SimBackend.h"
#include "vn_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vn::hal;

// The C functions read the process-wide backend: the simulated one with its default devices.
class DeviceFunctions : public ::testing::Test {
protected:
    // Runs once, before the suite's first test, so the variable is set before these tests make
    // their first refresh. The final 1 overwrites a value already in the environment.
    static void SetUpTestSuite() { setenv("FRETVANE_AUDIO", "sim", 1); }
};

TEST_F(DeviceFunctions, ListTheDefaultMachine) {
    ASSERT_EQ(vn_devices_refresh(), 4);
    struct Row {
        const char* uid;
        const char* name;
        int inputs, outputs;
        bool builtin, isVirtual, defaultIn, defaultOut;
    };
    // A row's position is the device index, so the order of the listing is checked along with its
    // contents.
    const Row rows[] = {
        {"sim:interface", "Sim Audio Interface", 2, 2, false, false, false, false},
        {"sim:microphone", "Sim Microphone", 1, 0, true, false, true, false},
        {"sim:speakers", "Sim Speakers", 0, 2, true, false, false, true},
        {"sim:loopback", "Sim Loopback", 2, 2, false, true, false, false},
    };
    for (int i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.uid);
        EXPECT_STREQ(vn_device_uid(i), r.uid);
        EXPECT_STREQ(vn_device_name(i), r.name);
        EXPECT_EQ(vn_device_inputs(i), r.inputs);
        EXPECT_EQ(vn_device_outputs(i), r.outputs);
        EXPECT_EQ(vn_device_sample_rate(i), 48000.0);
        EXPECT_EQ(vn_device_is_builtin(i), r.builtin);
        EXPECT_FALSE(vn_device_is_bluetooth(i));
        EXPECT_EQ(vn_device_is_virtual(i), r.isVirtual);
        EXPECT_EQ(vn_device_is_default(i, true), r.defaultIn);
        EXPECT_EQ(vn_device_is_default(i, false), r.defaultOut);
    }
}

TEST_F(DeviceFunctions, ChannelNamesComeFromTheDevice) {
    ASSERT_EQ(vn_devices_refresh(), 4);
    char name[64];
    // Channels count from zero, so channel 1 of the interface's inputs is the one named "Inst 2".
    EXPECT_TRUE(vn_device_channel_name(0, true, 1, name, sizeof name));
    EXPECT_STREQ(name, "Inst 2");
    EXPECT_TRUE(vn_device_channel_name(2, false, 0, name, sizeof name));
    EXPECT_STREQ(name, "Left");
    // The microphone names no channel; a channel past the last has no name either.
    std::strcpy(name, "x");
    // The "x" written beforehand shows that a valid device without a name for the channel empties
    // the buffer, rather than leaving old text in it.
    EXPECT_FALSE(vn_device_channel_name(1, true, 0, name, sizeof name));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(vn_device_channel_name(0, true, 2, name, sizeof name));
    EXPECT_FALSE(vn_device_channel_name(0, true, -1, name, sizeof name));
    // Truncated like an error text; a length of 0 leaves the buffer alone.
    EXPECT_TRUE(vn_device_channel_name(0, false, 0, name, 3));
    // A length of 3 holds two characters and the terminator.
    EXPECT_STREQ(name, "Ma");
    std::strcpy(name, "keep");
    EXPECT_TRUE(vn_device_channel_name(0, false, 0, name, 0));
    EXPECT_STREQ(name, "keep");
    // A null buffer is accepted even with a nonzero length; the result still says that the channel
    // has a name.
    EXPECT_TRUE(vn_device_channel_name(0, false, 0, nullptr, 10));
}

TEST_F(DeviceFunctions, OfferedRates) {
    ASSERT_EQ(vn_devices_refresh(), 4);
    double rates[16];
    struct Row {
        int index;
        std::vector<double> rates;
    };
    const Row rows[] = {
        {0, {44100, 48000, 88200, 96000, 176400, 192000}},
        {1, {44100, 48000}},
        {2, {44100, 48000, 96000}},
        {3, {44100, 48000, 88200, 96000, 176400, 192000}},
    };
    for (const Row& r : rows) {
        // The return value is the number of rates written, so only the first n entries are
        // compared; the rest may be left over from the previous row.
        const int n = vn_device_sample_rates(r.index, rates, 16);
        EXPECT_EQ(std::vector<double>(rates, rates + n), r.rates) << r.index;
    }
    // A marker just behind the two entries the next call may fill, to show that a short array gets
    // the first rates and no write beyond them.
    rates[2] = -1;
    EXPECT_EQ(vn_device_sample_rates(0, rates, 2), 2);
    EXPECT_EQ(rates[0], 44100.0);
    EXPECT_EQ(rates[1], 48000.0);
    EXPECT_EQ(rates[2], -1.0) << "nothing past max";
    EXPECT_EQ(vn_device_sample_rates(0, rates, 0), 0);
    EXPECT_EQ(vn_device_sample_rates(0, nullptr, 4), 0);
}

TEST_F(DeviceFunctions, InvalidIndicesGiveNeutralResults) {
    const int count = vn_devices_refresh();
    // The valid indices are 0 to count - 1, so count itself is the nearest one past the end.
    for (int index : {-1, count, count + 5, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(vn_device_uid(index), "");
        EXPECT_STREQ(vn_device_name(index), "");
        EXPECT_EQ(vn_device_inputs(index), 0);
        EXPECT_EQ(vn_device_outputs(index), 0);
        EXPECT_EQ(vn_device_sample_rate(index), 0.0);
        EXPECT_FALSE(vn_device_is_builtin(index));
        EXPECT_FALSE(vn_device_is_bluetooth(index));
        EXPECT_FALSE(vn_device_is_virtual(index));
        EXPECT_FALSE(vn_device_is_default(index, true));
        EXPECT_FALSE(vn_device_is_default(index, false));
        char name[8] = "keep";
        EXPECT_FALSE(vn_device_channel_name(index, true, 0, name, sizeof name));
        // An invalid device index leaves the buffer untouched, unlike a missing channel on a valid
        // device, which empties it.
        EXPECT_STREQ(name, "keep");
        double rates[4] = {};
        EXPECT_EQ(vn_device_sample_rates(index, rates, 4), 0);
    }
}

TEST_F(DeviceFunctions, ARefreshReplacesTheSnapshot) {
    ASSERT_EQ(vn_devices_refresh(), 4);
    // This is a copy, so it can still be compared after later refreshes replace the snapshot.
    const std::vector<vn::DeviceInfo> first = vn::deviceSnapshot().devices;
    // Adding and removing devices needs the simulated type; the cast gives null if the process
    // runs on another backend.
    auto* sim = dynamic_cast<SimBackend*>(&systemBackend());
    ASSERT_NE(sim, nullptr);
    ASSERT_EQ(vn_devices_refresh(), 4);
    EXPECT_EQ(vn::deviceSnapshot().devices, first);

    SimDevice guitar;
    guitar.uid = "test:bt";
    guitar.name = "Wireless";
    guitar.transport = Transport::BluetoothLE;
    guitar.outputStreams = {2};
    sim->addDevice(guitar);
    // The new device has two outputs and will take index 4, but the current snapshot still ends at
    // index 3.
    EXPECT_EQ(vn_device_outputs(4), 0) << "the snapshot holds until the next refresh";
    ASSERT_EQ(vn_devices_refresh(), 5);
    EXPECT_STREQ(vn_device_uid(4), "test:bt");
    EXPECT_TRUE(vn_device_is_bluetooth(4));
    // The backend outlives this test, and the other tests of the suite count on exactly four
    // devices.
    sim->removeDevice("test:bt");
    EXPECT_EQ(vn_devices_refresh(), 4);
}

// ---- The listing's rules, on a machine of the test's own ----

class Listing : public ::testing::Test {
protected:
    // config() is static because it runs while the fixture's members are still being constructed.
    Listing() : sim(config()) {}
    static SimConfig config() {
        SimConfig c;
        c.fastClock = true;
        c.defaultDevices = false;
        return c;
    }
    // Each number in ins and outs is one stream's channel count, so {2, 1} means two streams with
    // three channels together. The uid doubles as the name.
    static SimDevice device(const std::string& uid, std::vector<int32_t> ins, std::vector<int32_t> outs) {
        SimDevice d;
        d.uid = uid;
        d.name = uid;
        d.inputStreams = std::move(ins);
        d.outputStreams = std::move(outs);
        return d;
    }
    SimBackend sim;
};

TEST_F(Listing, LeavesOutAggregatesAndSilentDevices) {
    // The aggregate prefix counts only at the start of a uid: the first device is dropped, while
    // the second, with "x." in front, stays. An empty uid or a lack of channels in both directions
    // also keeps a device out.
    sim.addDevice(device("com.fretvane.aggregate.123", {2}, {2}));
    sim.addDevice(device("x.com.fretvane.aggregate.1", {2}, {2}));
    sim.addDevice(device("", {2}, {2}));
    sim.addDevice(device("mute", {}, {}));
    sim.addDevice(device("ins", {2, 1}, {}));
    const auto list = vn::listDevices(sim);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, "x.com.fretvane.aggregate.1");
    EXPECT_EQ(list[1].uid, "ins");
    EXPECT_EQ(list[1].inputs, 3) << "a stereo and a mono stream";
    EXPECT_EQ(list[1].outputs, 0);
}

TEST_F(Listing, TheEnginesOwnAggregateIsNotListed) {
    sim.addDevice(device("a", {1}, {2}));
    sim.addDevice(device("b", {2}, {}));
    AggregateDescription desc;
    desc.uid = std::string(vn::kAggregateUidPrefix) + "42";
    desc.members = {{"a", false}, {"b", true}};
    ObjectId agg = 0;
    // Creation has to succeed, or the count of two below would hold without an aggregate ever
    // having existed.
    ASSERT_EQ(sim.createAggregate(desc, &agg), Status::Ok);
    EXPECT_EQ(vn::listDevices(sim).size(), 2u);
}

TEST_F(Listing, LongTextsAndUnreadableRates) {
    SimDevice d = device("long", {1}, {});
    // The limit lies between 511 and 512 bytes. A name over it comes back empty, and an unreadable
    // rate as 0, but the device itself stays in the list.
    d.name = std::string(512, 'n');
    d.rateReadable = false;
    sim.addDevice(d);
    d = device("fits", {1}, {});
    d.name = std::string(511, 'n');
    sim.addDevice(d);
    const auto list = vn::listDevices(sim);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "") << "512 bytes do not fit";
    EXPECT_EQ(list[0].sampleRate, 0.0);
    EXPECT_EQ(list[1].name.size(), 511u);
}

TEST_F(Listing, CommonRatesWithinHalfAHertz) {
    struct Case {
        std::vector<RateRange> ranges;
        std::vector<double> rates;
    };
    // 47999.6 is 0.4 Hz from 48000 and counts as that rate, while 88199 is 1 Hz from 88200 and
    // gives nothing. A wide range yields the common rates inside it, both ends included.
    const Case cases[] = {
        {{{44100, 48000}, {96000, 96000}}, {44100, 48000, 96000}},
        {{{47999.6, 47999.6}}, {48000}},
        {{{88199, 88199}}, {}},
        {{{8000, 192000}}, {44100, 48000, 88200, 96000, 176400, 192000}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SimDevice d = device("r", {1}, {});
        d.rates = c.ranges;
        const ObjectId id = sim.addDevice(d);
        EXPECT_EQ(vn::deviceSampleRates(sim, id), c.rates);
        // Every round reuses the uid "r", so the device has to go before the next one is added.
        sim.removeDevice("r");
    }
}

} // namespace
