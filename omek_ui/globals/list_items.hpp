#pragma once

#include <QString>

#include <tuple>

#include "omek_ui/globals/record_list_model.hpp"

// The records of the lists that the controller fills and the screens show. Every field is
// display-ready: the controller composes the texts, the screens show them as given. QML
// delegates read a field by its name; the names `id`, `index`, `x`, `width` and `active`
// clash with a delegate's own names and must be read as `model.<name>`.

namespace omek_ui {

// One stored program.
struct ProgramListItem {
    QString details;  // step count and planned duration
    QString id;       // the program's id; the argument of ProgramList.open/remove/start
    QString name;
    bool operator==(const ProgramListItem&) const = default;
};

// One step of the program open in the editor.
struct StepListItem {
    QString details;  // the step's one-line description
    QString kind;     // "start", "heat", "hold", "cool" or "end"
    QString title;    // 1-based position and kind label
    int index = 0;    // 0-based; the argument of ProgramEditor.select_step
    bool editable = false;  // an interior step: may be copied, moved and deleted
    bool notify = false;    // the step asks for a confirmation
    bool operator==(const StepListItem&) const = default;
};

// One stored firing protocol.
struct ProtocolListItem {
    QString details;  // start time and event count
    QString id;       // the run's id; the argument of ProtocolView.open
    QString title;    // program name and status
    bool operator==(const ProtocolListItem&) const = default;
};

// One network of the last Wi-Fi scan.
struct WifiListItem {
    QString details;
    QString ssid;           // the argument of WifiView.select
    int bars = 0;           // signal bars, 1 to 3
    bool active = false;    // connected now
    bool saved = false;     // a saved connection exists
    bool secured = false;   // needs a password
    bool operator==(const WifiListItem&) const = default;
};

// One branch of the version mirror, or the pseudo-branch "releases".
struct BranchListItem {
    QString details;  // always empty
    QString name;     // the argument of VersionView.select_branch
    bool operator==(const BranchListItem&) const = default;
};

// One commit or release offered for switching.
struct CommitListItem {
    QString details;  // short hash, date and author
    QString hash;     // full hash or release version; the argument of VersionView.select_commit
    QString subject;  // commit subject or release file name
    bool operator==(const CommitListItem&) const = default;
};

// One tick of a graph axis.
struct GraphTick {
    QString label;
    float pos = 0.0f;  // 0 to 1 along the axis: temperature ticks from the top, time ticks from the left
    bool operator==(const GraphTick&) const = default;
};

// One step band of the graph, in fractions of the time axis.
struct GraphBand {
    QString kind;  // step kind key; chooses the band colour
    float width = 0.0f;
    float x = 0.0f;
    bool operator==(const GraphBand&) const = default;
};

template <>
struct RecordFields<ProgramListItem> {
    static constexpr std::tuple fields{
        RecordField{"details", &ProgramListItem::details},
        RecordField{"id", &ProgramListItem::id},
        RecordField{"name", &ProgramListItem::name},
    };
};

template <>
struct RecordFields<StepListItem> {
    static constexpr std::tuple fields{
        RecordField{"details", &StepListItem::details},
        RecordField{"kind", &StepListItem::kind},
        RecordField{"title", &StepListItem::title},
        RecordField{"index", &StepListItem::index},
        RecordField{"editable", &StepListItem::editable},
        RecordField{"notify", &StepListItem::notify},
    };
};

template <>
struct RecordFields<ProtocolListItem> {
    static constexpr std::tuple fields{
        RecordField{"details", &ProtocolListItem::details},
        RecordField{"id", &ProtocolListItem::id},
        RecordField{"title", &ProtocolListItem::title},
    };
};

template <>
struct RecordFields<WifiListItem> {
    static constexpr std::tuple fields{
        RecordField{"details", &WifiListItem::details},
        RecordField{"ssid", &WifiListItem::ssid},
        RecordField{"bars", &WifiListItem::bars},
        RecordField{"active", &WifiListItem::active},
        RecordField{"saved", &WifiListItem::saved},
        RecordField{"secured", &WifiListItem::secured},
    };
};

template <>
struct RecordFields<BranchListItem> {
    static constexpr std::tuple fields{
        RecordField{"details", &BranchListItem::details},
        RecordField{"name", &BranchListItem::name},
    };
};

template <>
struct RecordFields<CommitListItem> {
    static constexpr std::tuple fields{
        RecordField{"details", &CommitListItem::details},
        RecordField{"hash", &CommitListItem::hash},
        RecordField{"subject", &CommitListItem::subject},
    };
};

template <>
struct RecordFields<GraphTick> {
    static constexpr std::tuple fields{
        RecordField{"label", &GraphTick::label},
        RecordField{"pos", &GraphTick::pos},
    };
};

template <>
struct RecordFields<GraphBand> {
    static constexpr std::tuple fields{
        RecordField{"kind", &GraphBand::kind},
        RecordField{"width", &GraphBand::width},
        RecordField{"x", &GraphBand::x},
    };
};

}  // namespace omek_ui
