/*
 * Pins how a ProtocolLog is filled over the life of a run and what its ProtocolEvent values carry.
 * ProtocolLog::start() makes a log with a fresh id and its first event, push() appends to it, and
 * finish() closes it; the tests read the result straight from the public run member. Times that
 * start() and finish() take from the clock are checked against bounds or against each other, while
 * hand-made events use a fixed time so that they can be compared exactly.
 */
#include "omek_core/protocol.hpp"

#include "omek_core/program.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using omek_base::UtcTime;
using omek_core::ProtocolEvent;
using omek_core::ProtocolLog;
using omek_core::ProtocolStatus;

namespace {

// 5 March 2024, 10:00:00.123456789 UTC. The digits go down to the nanosecond, so an event that
// kept its time more coarsely would no longer compare equal.
const UtcTime kTime = UtcTime{std::chrono::sys_days{2024y / 3 / 5} + 10h + 123456789ns};

TEST(ProtocolLog, ABegunProtocolHoldsOnlyItsStartedEvent) {
    const omek_base::Uuid program_id = omek_base::Uuid::new_v4();
    // The start time comes from the real clock, so it can't be compared with a fixed value. It is
    // enclosed between a reading before and one after the call instead.
    const UtcTime before = omek_base::now_utc();
    const ProtocolLog log = ProtocolLog::start(program_id, "Beispiel Glasur");
    const UtcTime after = omek_base::now_utc();

    EXPECT_EQ(log.run.program_id, program_id);
    EXPECT_EQ(log.run.program_name, "Beispiel Glasur");
    EXPECT_EQ(log.run.status, ProtocolStatus::Running);
    EXPECT_FALSE(log.run.finished_at.has_value());
    EXPECT_GE(log.run.started_at, before);
    EXPECT_LE(log.run.started_at, after);
    ASSERT_EQ(log.run.events.size(), 1u);
    EXPECT_EQ(log.run.events[0], ProtocolEvent(ProtocolEvent::Started{log.run.started_at}));
}

TEST(ProtocolLog, EveryRunGetsANewRandomVersion4Id) {
    const omek_base::Uuid program_id = omek_base::Uuid::new_v4();
    const ProtocolLog first = ProtocolLog::start(program_id, "A");
    const ProtocolLog second = ProtocolLog::start(program_id, "A");
    EXPECT_NE(first.run.id, second.run.id);
    EXPECT_NE(first.run.id, program_id);
    // A version 4 UUID carries its version in the upper four bits of byte 6 and the variant,
    // binary 10, in the top two bits of byte 8. Shifting by 4 and by 6 leaves 4 and 2.
    EXPECT_EQ(first.run.id.bytes()[6] >> 4, 4);
    EXPECT_EQ(first.run.id.bytes()[8] >> 6, 2);
}

TEST(ProtocolLog, PushAppendsInOrderAndChangesNothingElse) {
    ProtocolLog log = ProtocolLog::start(omek_base::Uuid::new_v4(), "A");
    const omek_core::ProtocolRun begun = log.run;
    const std::vector<ProtocolEvent> pushed = {
        ProtocolEvent::StepStarted{kTime, 0, "Start"},
        ProtocolEvent::WaitingAck{kTime + 1s, 0, "Schritt „Start“ bestätigen"},
        ProtocolEvent::AckConfirmed{kTime + 2s, 0},
        ProtocolEvent::TempSample{kTime + 3s, 20.5, true},
    };
    for (const ProtocolEvent& event : pushed) log.push(event);

    // The Started event from start() plus the four pushed ones. This is why the pushed event i is
    // looked up at position i + 1.
    ASSERT_EQ(log.run.events.size(), 5u);
    for (std::size_t i = 0; i < pushed.size(); ++i) EXPECT_EQ(log.run.events[i + 1], pushed[i]);
    EXPECT_EQ(log.run.status, ProtocolStatus::Running);
    EXPECT_FALSE(log.run.finished_at.has_value());
    // With the event list put back to its earlier state, one comparison of the whole run shows
    // that push() touched no other field.
    log.run.events = begun.events;
    EXPECT_EQ(log.run, begun);
}

TEST(ProtocolLog, FinishEndsTheRunWithAFinishedEventAtTheEndTime) {
    ProtocolLog log = ProtocolLog::start(omek_base::Uuid::new_v4(), "A");
    log.push(ProtocolEvent::StepSkipped{log.run.started_at, 0});
    const UtcTime started_at = log.run.started_at;
    log.finish();

    EXPECT_EQ(log.run.status, ProtocolStatus::Finished);
    ASSERT_TRUE(log.run.finished_at.has_value());
    EXPECT_GE(*log.run.finished_at, started_at);
    EXPECT_EQ(log.run.started_at, started_at);
    // Started, the pushed StepSkipped and Finished. The size is asserted because the two checks
    // below index into the list.
    ASSERT_EQ(log.run.events.size(), 3u);
    EXPECT_EQ(log.run.events.back(), ProtocolEvent(ProtocolEvent::Finished{*log.run.finished_at}));
    EXPECT_EQ(log.run.events[1], ProtocolEvent(ProtocolEvent::StepSkipped{started_at, 0}));
}

TEST(ProtocolLog, KeepsACopyOfTheProgramName) {
    omek_core::Program program = omek_core::Program::create("Beispiel Glasur");
    const ProtocolLog log = ProtocolLog::start(program.id, program.name);
    // The log must not follow a later rename: a protocol shows the name the program had when the
    // run began.
    program.name = "Umbenannt";
    EXPECT_EQ(log.run.program_name, "Beispiel Glasur");
    EXPECT_EQ(log.run.program_id, program.id);
}

TEST(ProtocolEvent, EveryKindCarriesItsTime) {
    const std::vector<ProtocolEvent> events = {
        ProtocolEvent::Started{kTime},
        ProtocolEvent::StepStarted{kTime + 1ns, 1, "Heizen"},
        ProtocolEvent::WaitingAck{kTime + 2ns, 1, "x"},
        ProtocolEvent::AckConfirmed{kTime + 3ns, 1},
        ProtocolEvent::TempSample{kTime + 4ns, 20.0, false},
        ProtocolEvent::StepFinished{kTime + 5ns, 1},
        ProtocolEvent::StepSkipped{kTime + 6ns, 2},
        ProtocolEvent::Finished{kTime + 7ns},
        ProtocolEvent::Aborted{kTime + 8ns, "Vom Benutzer gestoppt"},
        ProtocolEvent::Error{kTime + 9ns, "Fehler"},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The list names the kinds in the order of the variant's alternatives, so position and
        // index must agree. A kind inserted or moved in the variant shifts the indices and has to
        // be matched here.
        EXPECT_EQ(events[i].variant().index(), i);
        EXPECT_EQ(events[i].at(), kTime + std::chrono::nanoseconds(i));
    }
    // Both hold the same time and the same step index, so only the kind can tell them apart.
    EXPECT_NE(ProtocolEvent(ProtocolEvent::StepFinished{kTime, 1}),
              ProtocolEvent(ProtocolEvent::StepSkipped{kTime, 1}));
    ASSERT_NE(events[8].get_if<ProtocolEvent::Aborted>(), nullptr);
    EXPECT_EQ(events[8].get_if<ProtocolEvent::Aborted>()->reason, "Vom Benutzer gestoppt");
    EXPECT_EQ(events[8].get_if<ProtocolEvent::Error>(), nullptr);
}

}  // namespace
