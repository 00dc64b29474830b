import QtQuick
import QtQuick.Controls.Basic
import Omek

// The scrolling body of the step panel: the rows of the selected step, one under the
// other, and last the confirmation check box. Which rows exist follows the step's kind and
// ramp mode and the two notice texts; a row that is absent takes no room. The content is
// as wide and as high as the visible area, or larger when its rows need it, and then
// scrolls with the wheel and the scroll bars (dragging the content does not).
//
// Every touch that asks the controller for something first ends the entry going on in a
// text input (TextEntry), so a value typed but not ended with "Fertig" reaches the step
// and unit it was typed for before the touch's own request. Only "−" and "+" leave the
// entry alone.
Item {
    id: body

    property var kind_options: []
    property var ramp_mode_options: []
    property var time_unit_options: []

    readonly property real spacing: Metrics.spacing_s

    // The rows in their order; the present ones are laid out.
    readonly property var slots: [kind_slot, target_slot, ramp_mode_slot, rate_slot,
                                  duration_slot, hold_note_slot, hold_slot, time_unit_slot,
                                  note_slot, band_slot, warning_slot, notify_slot]
    readonly property var present: slots.filter(slot => slot.active && slot.item !== null)
    readonly property var cells: present.map(slot => {
        const item = slot.item
        const minimum = item.minimum_height !== undefined ? item.minimum_height : item.implicitHeight
        return { minimum: minimum, preferred: Math.max(minimum, item.implicitHeight), stretch: 0 }
    })
    readonly property real content_minimum_width: Math.max(0, ...present.map(
        slot => slot.item.minimum_width !== undefined ? slot.item.minimum_width : 0))
    // The rows end where a shown bar begins, at the right and at the bottom, so that no bar
    // covers a button or a character.
    readonly property real content_width: Math.max(width - vertical_bar.occupied,
                                                   content_minimum_width)
    readonly property real bottom_room: horizontal_bar.occupied
    readonly property real content_height: Math.max(height,
                                                    BoxLayout.preferred_length(cells, 0, spacing)
                                                    + bottom_room)
    readonly property var placements: BoxLayout.solve(cells, content_height - bottom_room, 0,
                                                      spacing)

    // Where a present row lies in the content; nothing for an absent one.
    function placement_of(slot) {
        const index = present.indexOf(slot)
        return index >= 0 && index < placements.length ? placements[index]
                                                        : { position: 0, size: 0 }
    }

    Flickable {
        id: view
        objectName: "scrollView"
        x: 0
        y: 0
        width: body.width
        height: body.height
        interactive: false
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        contentWidth: body.content_width
        contentHeight: shown_height

        // The content's height as the view scrolls it: it follows the rows at once when
        // they grow, and when they shrink only once the change is over. A step of another
        // kind loses its old rows before the new ones come; the content is smaller only in
        // between, and the view, which pulls its position back into a smaller content at
        // once, would lose the place the operator had scrolled to.
        property real shown_height: 0
        function show_content_height() {
            shown_height = body.content_height
        }
        Connections {
            target: body
            function onContent_heightChanged() {
                if (body.content_height >= view.shown_height) {
                    view.show_content_height()
                } else {
                    Qt.callLater(view.show_content_height)
                }
            }
        }
        Component.onCompleted: show_content_height()

        // The position stays when the rows change (another step selected, a row gone);
        // only content that shrank below it pulls it back.
        function clamp() {
            contentY = Math.max(0, Math.min(contentY, contentHeight - height))
            contentX = Math.max(0, Math.min(contentX, contentWidth - width))
        }
        onContentHeightChanged: clamp()
        onContentWidthChanged: clamp()
        onHeightChanged: clamp()
        onWidthChanged: clamp()

        ScrollBar.vertical: OverflowScrollBar {
            id: vertical_bar
            objectName: "verticalScrollBar"
        }
        ScrollBar.horizontal: OverflowScrollBar {
            id: horizontal_bar
            objectName: "horizontalScrollBar"
        }

        WheelScroller {
            flickable: view
        }
        WheelScroller {
            flickable: view
            orientation: Qt.Horizontal
        }

        Loader {
            id: kind_slot
            objectName: "kindSlot"
            active: !ProgramEditor.show_marker
            visible: active
            x: 0
            y: body.placement_of(kind_slot).position
            width: body.content_width
            height: body.placement_of(kind_slot).size
            sourceComponent: Component {
                SegmentedControl {
                    objectName: "kindSelector"
                    options: body.kind_options
                    value: ProgramEditor.step_kind
                    onSelected: (key) => {
                        TextEntry.end(body)
                        ProgramEditor.set_step_kind(key)
                    }
                }
            }
        }

        Loader {
            id: target_slot
            objectName: "targetSlot"
            active: ProgramEditor.show_ramp
            visible: active
            x: 0
            y: body.placement_of(target_slot).position
            width: body.content_width
            height: body.placement_of(target_slot).size
            sourceComponent: Component {
                NumberField {
                    objectName: "targetField"
                    label: "Zieltemperatur"
                    unit: "°C"
                    text: ProgramEditor.step_target_text
                    onEdited: (text) => ProgramEditor.step_target_text = text
                    onCommit: (text) => ProgramEditor.commit_value("target", text)
                    onStep: (delta) => ProgramEditor.adjust_value("target", delta)
                }
            }
        }

        Loader {
            id: ramp_mode_slot
            objectName: "rampModeSlot"
            active: ProgramEditor.show_ramp
            visible: active
            x: 0
            y: body.placement_of(ramp_mode_slot).position
            width: body.content_width
            height: body.placement_of(ramp_mode_slot).size
            sourceComponent: Component {
                OptionGroup {
                    objectName: "rampModeGroup"
                    label: "Vorgabe"
                    options: body.ramp_mode_options
                    value: ProgramEditor.step_ramp_mode
                    onSelected: (key) => {
                        TextEntry.end(body)
                        ProgramEditor.set_ramp_mode(key)
                    }
                }
            }
        }

        Loader {
            id: rate_slot
            objectName: "rateSlot"
            active: ProgramEditor.show_ramp && ProgramEditor.step_ramp_mode === "rate"
            visible: active
            x: 0
            y: body.placement_of(rate_slot).position
            width: body.content_width
            height: body.placement_of(rate_slot).size
            sourceComponent: Component {
                NumberField {
                    objectName: "rateField"
                    label: "Rate"
                    unit: "°C / " + ProgramEditor.step_unit_suffix
                    text: ProgramEditor.step_rate_text
                    onEdited: (text) => ProgramEditor.step_rate_text = text
                    onCommit: (text) => ProgramEditor.commit_value("rate", text)
                    onStep: (delta) => ProgramEditor.adjust_value("rate", delta)
                }
            }
        }

        Loader {
            id: duration_slot
            objectName: "durationSlot"
            active: ProgramEditor.show_ramp && ProgramEditor.step_ramp_mode === "duration"
            visible: active
            x: 0
            y: body.placement_of(duration_slot).position
            width: body.content_width
            height: body.placement_of(duration_slot).size
            sourceComponent: Component {
                NumberField {
                    objectName: "durationField"
                    label: "Gesamtzeit bis Zieltemperatur"
                    unit: ProgramEditor.step_unit_suffix
                    text: ProgramEditor.step_duration_text
                    onEdited: (text) => ProgramEditor.step_duration_text = text
                    onCommit: (text) => ProgramEditor.commit_value("duration", text)
                    onStep: (delta) => ProgramEditor.adjust_value("duration", delta)
                }
            }
        }

        Loader {
            id: hold_note_slot
            objectName: "holdNoteSlot"
            active: ProgramEditor.show_hold
            visible: active
            x: 0
            y: body.placement_of(hold_note_slot).position
            width: body.content_width
            height: body.placement_of(hold_note_slot).size
            sourceComponent: Component {
                PlainText {
                    objectName: "holdNote"
                    text: "Gehalten wird die Temperatur, die der Schritt davor erreicht."
                    color: Theme.text_muted
                    font.pixelSize: Math.round(Metrics.font_xs)
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignTop
                    wrapMode: Text.WordWrap
                }
            }
        }

        Loader {
            id: hold_slot
            objectName: "holdSlot"
            active: ProgramEditor.show_hold
            visible: active
            x: 0
            y: body.placement_of(hold_slot).position
            width: body.content_width
            height: body.placement_of(hold_slot).size
            sourceComponent: Component {
                NumberField {
                    objectName: "holdField"
                    label: "Haltedauer"
                    unit: ProgramEditor.step_unit_suffix
                    text: ProgramEditor.step_hold_text
                    onEdited: (text) => ProgramEditor.step_hold_text = text
                    onCommit: (text) => ProgramEditor.commit_value("hold", text)
                    onStep: (delta) => ProgramEditor.adjust_value("hold", delta)
                }
            }
        }

        Loader {
            id: time_unit_slot
            objectName: "timeUnitSlot"
            active: !ProgramEditor.show_marker
            visible: active
            x: 0
            y: body.placement_of(time_unit_slot).position
            width: body.content_width
            height: body.placement_of(time_unit_slot).size
            sourceComponent: Component {
                OptionGroup {
                    objectName: "timeUnitGroup"
                    label: "Zeiteinheit"
                    options: body.time_unit_options
                    value: ProgramEditor.step_time_unit
                    onSelected: (key) => {
                        TextEntry.end(body)
                        ProgramEditor.set_time_unit(key)
                    }
                }
            }
        }

        Loader {
            id: note_slot
            objectName: "noteSlot"
            active: ProgramEditor.show_marker
            visible: active
            x: 0
            y: body.placement_of(note_slot).position
            width: body.content_width
            height: body.placement_of(note_slot).size
            sourceComponent: Component { NoteGroup { objectName: "noteGroup" } }
        }

        Loader {
            id: band_slot
            objectName: "bandSlot"
            active: ProgramEditor.step_band_text !== ""
            visible: active
            x: 0
            y: body.placement_of(band_slot).position
            width: body.content_width
            height: body.placement_of(band_slot).size
            sourceComponent: Component {
                NoticeBox {
                    objectName: "bandBox"
                    text: ProgramEditor.step_band_text
                }
            }
        }

        Loader {
            id: warning_slot
            objectName: "warningSlot"
            active: ProgramEditor.step_warning !== ""
            visible: active
            x: 0
            y: body.placement_of(warning_slot).position
            width: body.content_width
            height: body.placement_of(warning_slot).size
            sourceComponent: Component {
                NoticeBox {
                    objectName: "warningBox"
                    text: ProgramEditor.step_warning
                    warning: true
                }
            }
        }

        Loader {
            id: notify_slot
            objectName: "notifySlot"
            active: true
            x: 0
            y: body.placement_of(notify_slot).position
            width: body.content_width
            height: body.placement_of(notify_slot).size
            sourceComponent: Component {
                TouchCheckBox {
                    objectName: "notifyCheckBox"
                    text: "Vor diesem Schritt bestätigen lassen"
                    checked: ProgramEditor.step_notify
                    onToggled: (state) => {
                        TextEntry.end(body)
                        ProgramEditor.set_notify(state)
                    }
                }
            }
        }
    }
}
