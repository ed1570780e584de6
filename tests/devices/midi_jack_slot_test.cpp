// SPDX-License-Identifier: GPL-3.0-or-later
// An output port's delivery, cycle by cycle, without a server: the slot is driven as the process
// callback drives it, told each cycle whether the port is connected, and writes into a buffer
// that takes a given number of messages.
#include "devices/midi/midi_jack_slot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Buffer {
    std::size_t room = SIZE_MAX; // messages it takes a cycle
    std::size_t taken = 0;
    std::vector<Bytes> got;

    static bool write(void* self, const uint8_t* bytes, std::size_t size) {
        auto* b = static_cast<Buffer*>(self);
        if (b->taken == b->room) return false;
        ++b->taken;
        b->got.emplace_back(bytes, bytes + size);
        return true;
    }
};

// Message i of a case: a control change that carries i.
uint32_t numbered(std::size_t i) {
    return 0xB0 | uint32_t(i & 0x7F) << 8;
}

struct SlotCase {
    const char* name;
    JackPortSlot::Mode mode;     // what the GUI thread set before the first cycle
    std::size_t queued;          // messages in the ring before the first cycle
    std::size_t stale;           // of which the first ones are for a connection that went
    std::vector<bool> connected; // one a cycle
    std::vector<std::size_t> written;
    std::vector<bool> told;
    JackPortSlot::Mode modeAfter;
    uint64_t droppedAfter;
    std::size_t room = SIZE_MAX;
    uint64_t limit = UINT64_MAX;
};

std::ostream& operator<<(std::ostream& out, const SlotCase& c) {
    return out << c.name;
}

class MidiJackSlotCycles : public ::testing::TestWithParam<SlotCase> {};

TEST_P(MidiJackSlotCycles, DeliverHoldOrDropAsTheConnectionStands) {
    const SlotCase& c = GetParam();
    ASSERT_EQ(c.connected.size(), c.written.size());
    ASSERT_EQ(c.connected.size(), c.told.size());
    JackPortSlot slot;
    slot.ring = std::make_unique<MidiRing>(64);
    slot.ring->push(numbered(100)); // from an earlier open: reset() forgets it
    slot.reset();
    for (std::size_t i = 0; i < c.queued; ++i) {
        if (i == c.stale) slot.staleBefore.store(slot.ring->pushed());
        ASSERT_TRUE(slot.ring->push(numbered(i)));
    }
    if (c.stale == c.queued) slot.staleBefore.store(slot.ring->pushed());
    slot.mode.store(c.mode);
    slot.active.store(true);

    std::vector<Bytes> all;
    for (std::size_t cycle = 0; cycle < c.connected.size(); ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        Buffer buffer;
        buffer.room = c.room;
        const bool told = slot.runCycle(c.connected[cycle], {&buffer, &Buffer::write, c.limit});
        EXPECT_EQ(buffer.got.size(), c.written[cycle]);
        EXPECT_EQ(told, c.told[cycle]);
        all.insert(all.end(), buffer.got.begin(), buffer.got.end());
    }
    EXPECT_EQ(slot.mode.load(), c.modeAfter);
    EXPECT_EQ(slot.dropped.load(), c.droppedAfter);
    EXPECT_EQ(slot.delivered.load(), all.size());
    // What went out is the stream after the stale messages, in order, nothing twice.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], (Bytes{0xB0, static_cast<uint8_t>(c.stale + i), 0})) << "message " << i;
    EXPECT_EQ(slot.ring->size(), c.queued - c.droppedAfter - all.size()) << "still waiting";
}

using M = JackPortSlot::Mode;
static_assert(JackPortSlot::kSettleCycles == 2 && JackPortSlot::kLostCycles == 2,
              "the cases count these cycles");

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiJackSlotCycles,
    ::testing::Values(
        SlotCase{"HeldUntilTheConnectionHasSettled",
                 M::Hold,
                 3,
                 0,
                 {false, true, true},
                 {0, 0, 3},
                 {false, false, true},
                 M::Deliver,
                 0},
        SlotCase{"AFlickeringConnectionStartsTheSettlingAgain",
                 M::Hold,
                 2,
                 0,
                 {true, false, true, true},
                 {0, 0, 0, 2},
                 {false, false, false, true},
                 M::Deliver,
                 0},
        SlotCase{"OneCycleWithoutTheConnectionIsRiddenOut",
                 M::Deliver,
                 2,
                 0,
                 {false, true},
                 {0, 2},
                 {false, false},
                 M::Deliver,
                 0},
        SlotCase{"TheConnectionLostDropsAndTells",
                 M::Deliver,
                 4,
                 0,
                 {false, false},
                 {0, 0},
                 {false, true},
                 M::Lost,
                 4},
        SlotCase{"LostDropsWhateverComes", M::Lost, 3, 0, {true}, {0}, {false}, M::Lost, 3},
        SlotCase{
            "TheVirtualPortWritesUnconnected", M::Free, 2, 0, {false}, {2}, {false}, M::Free, 0},
        SlotCase{"StaleMessagesNeverGoOut", M::Deliver, 3, 2, {true}, {1}, {false}, M::Deliver, 2},
        SlotCase{"AFullBufferLeavesTheRestForTheNextCycle",
                 M::Deliver,
                 5,
                 0,
                 {true, true},
                 {3, 2},
                 {false, false},
                 M::Deliver,
                 0,
                 3},
        SlotCase{"NoMoreThanTheLimitInOneCycle",
                 M::Free,
                 5,
                 0,
                 {false, false},
                 {2, 2},
                 {false, false},
                 M::Free,
                 0,
                 SIZE_MAX,
                 2}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

} // namespace
